#pragma once
// Ravex, for one company: the route return (planned routes become load lists with their orders)
// and the route cancel, the orders selected for planning (with their customers and products),
// the fleet (a vehicle's type, its owner as a carrier, the vehicle), and the invoiced trip of a
// load list (its deliveries and invoices) and its cancellation.

#include "monitoring/ClienteIntegracao.h"
#include "monitoring/OperacoesProvedor.h"

#include <memory>
#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace monitoring {

class Ravex : public ClienteIntegracao {
public:
    Ravex(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens);
    ~Ravex() override;

    // Route return and route cancel. The return makes load lists: sequencialRomaneio() and
    // idRota() are those of the last route it took.
    bool obterRotas(double AIdAPI, const QString &ARecurso);
    bool obterItensRota(
        double AIdAPI, const QString &ARecurso, const QString &APlaca, double idRetornoRoterizador);
    int GravarInconsistenciaRoteirizador(const QString &plate, double company, double romaneio);
    bool ValidaPedidoEmpresa(const QString &plate, double company, double order, double romaneio);
    bool ValidaPedidoRomaneio(const QString &plate, double company, double order, double romaneio);
    bool ValidaPedidoCancelado(const QString &plate, double company, double order, double romaneio);
    bool cancelarRota(double AIdAPI, const QString &ARecurso);
    bool cancelarPedido(double AIdAPI, const QString &ARecurso);
    // The route return a cancel names, and the vehicle of the last fleet hand-off (empty for
    // none), which keys the cancel's rows when there is one.
    void setRoteirizacao(double idRetorno, const QString &veiculo);
    double sequencialRomaneio() const { return vSequencialRomaneio; }
    const QString &idRota() const { return vIdRota; }
    void setIdRota(const QString &id) { vIdRota = id; }

    // Orders: the orders selected for planning, each with what the platform still lacks of it.
    // `pedido` is the order the opener named (the selection decides what is sent).
    void setPedido(double pedido) { vSequencialPedido = pedido; }
    void enviarPedidos(double AIdAPI);
    bool enviarGrupoReferencia(double AIdAPI, const QString &ARecurso);
    bool ObterEstado(double AIdAPI, const QString &ARecurso);
    bool ObterCidade(double AIdAPI, const QString &ARecurso);
    bool validarPontoReferencia(double AIdAPI, const QString &ARecurso);
    bool enviarPontoReferencia(double AIdAPI, const QString &ARecurso);
    bool enviarProdutos(double AIdAPI, const QString &ARecurso);
    bool enviarPedido(double AIdAPI, const QString &ARecurso);
    bool enviarItensPedido(double AIdAPI, const QString &ARecurso);

    // Invoiced trips, deliveries, invoices.
    void operacaoEnviaRavex(double AIdAPI);
    bool localizarViagemFaturadaIdentificador(double AIdAPI, const QString &ARecurso);
    bool enviarViagemFaturada(double AIdAPI, const QString &ARecurso);
    bool localizarEntrega(double AIdAPI, const QString &ARecurso);
    bool enviarEntrega(double AIdAPI, const QString &ARecurso);
    bool enviarNotasFiscais(double AIdAPI, const QString &ARecurso);
    bool enviarItensNotasFiscais(double AIdAPI, const QString &ARecurso);
    bool cancelarViagemFaturada(double AIdAPI, const QString &ARecurso);

    // Opens the queries of one process ("EnviaPedidoRavex", "MonitoramentoRavex").
    void openQuerys(const QString &vProcesso);

    // Fleet: the vehicle (equipment code) the route-planning form hands off, with its type and
    // carrier where the platform lacks them.
    void enviarCarga(double AIdAPI, double codigoVeiculo);
    bool enviarTipoVeiculo(double AIdAPI, const QString &ARecurso);
    bool localizarTransportadora(double AIdAPI, const QString &ARecurso);
    bool enviarVeiculoRavex(double AIdAPI, const QString &ARecurso);
    bool alterarVeiculoRavex(double AIdAPI, const QString &ARecurso);
    // The vehicle's equipment code as the fleet hand-off read it (empty when it found none);
    // nothing when it stopped before reading it.
    std::optional<QString> veiculoLido() const;

    // Success of a platform answer: status 200 and "success" = "true".
    static bool sucessoRavex(const Resposta &r);

private:
    db::Query *consulta();
    // The company's parameters, read on first use.
    db::Query *parametros();
    std::vector<std::unique_ptr<db::Query>> m_consultas;
    db::Query *Q_Parametros = nullptr;
    db::Query *Q_TipoVeiculo, *Q_Veiculo;
    db::Query *Q_Pedido, *Q_ValidaClienteRavex, *Q_ItemPedido, *Q_Peso, *Q_PedidoIntegracao;
    db::Query *Q_ViagemFaturada, *Q_Entregas, *Q_NotasFiscais, *Q_ItensNotasFiscais;

    void openQuerysEnviaPedido();
    // Order sending: the parts of one order, false when the run stops.
    bool enviarUmPedido(double AIdAPI);
    void abrirPesos(); // Q_Peso: the weights of each item of the order
    double vSequencialPedido = 0;
    double vCodigoCliente = 0, vSequencialTipoCliente = 0, vSequencialProduto = 0,
           vSequencialItemPedido = 0, vSequencialNota = 0, vSequencialItemNota = 0;
    bool vExistePontoReferencia = false;

    void openQuerysMonitoramento();
    void abrirItensNota(double idNota);
    bool enviarItensDaNota(double AIdAPI); // the items of vSequencialNota still without an id
    bool m_entregaEncontrada = false;      // the last delivery look-up found (and kept) its id
    bool vExisteTransportadora = false;

    void gravarLogsRota(double AIdAPI); // the route's pending rows, after its transaction
    QString chaveCancelamento() const;
    double vSequencialRomaneio = 0;
    QString vIdRota;
    double vidRetornoRoteirizador = 0;
    QString m_veiculoCancelamento;
    int m_pedidosVinculados = 0;
    struct LogPendente {
        QString recurso, identificador, resposta, envio, chave;
        int status;
    };
    QList<LogPendente> m_logsRota;
};

// The form's buttons for Ravex.
const OperacoesProvedor &operacoesRavex();

} // namespace monitoring
