#pragma once
// The registry check of the customers of the ticked pending orders, run from Gerar: each
// company customer is looked up in the state registry, the outcome is recorded with the
// customer (occurrence, block history) and the order (SITUACAO_SINTEGRA), blocked orders are
// unticked so they are not sent, and the outcomes are listed. No statement here commits.

#include "framework/C_Form5.h"

#include "routing/lookups/U_SEFAZ.h"

#include "db/DataSet.h"

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

namespace db {
class Dialect;
class Query;
} // namespace db
namespace ui {
class DataGrid;
}

class TF_ConsultaClienteSefazMultiSelecao : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ConsultaClienteSefazMultiSelecao(QWidget *parent = nullptr);
    ~TF_ConsultaClienteSefazMultiSelecao() override;

    // The pending orders (the route-planning form's Q_Pedidos), whose SELECIONADO the check
    // clears for blocked orders. Not owned.
    void setPedidos(db::DataSet *pedidos) { pedidos_ = pedidos; }

    // Shows the form, which runs the check, when a ticked order asks for it.
    void gerenciaConsultaClienteSefaz();
    // Whether the session user may release orders without the check and confirms it with the
    // account's password.
    bool validarPedidosSemConsulta();

    bool bloqueado = false;
    double pedidoConsulta = 0;
    double qtdeNaoConsultado = 0;
    QString sMsg;
    // The window was closed during the check, which stopped before its next order: the orders
    // after it were not checked, and Gerar sends nothing.
    bool interrompida = false;

    QLabel *lblConsultandoPedido;
    QProgressBar *barraProgressoConsulta;
    ui::DataGrid *cxGridConsultaView;
    db::DataSet memPedidos;
    TF_SEFAZ *F_SEFAZ = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Escrita;
    class Lote;
    class Ritmo;
    Escrita &escrita();
    // The check the show handler leaves for when the window is on the screen, once.
    void runPendingCheck();
    bool existePedidoParaConsulta();
    // The walk over the orders: its batch (Lote), its pace (Ritmo) and its stop.
    void consultarDadosSefaz();
    // Whether the current order asks for the check (CONSULTA_SEFAZ > 0, ticked).
    bool aConsultar();
    // The current order looked up and its outcome written and listed; a failure is its row
    // "***ERRO NA CONSULTA A SEFAZ***", with nothing written for the order.
    void consultaPedido(Ritmo &ritmo);
    // An asked order's writes, all or nothing: the reply its look-up left to keep in the cache,
    // the occurrence, the block history when `bloqueia`, the order's situation.
    void gravaConsulta(const QString &cnpj, const QString &historico, const QStringList &xml,
        double cliente, bool bloqueia, const QString &situacao, double pedido);
    void gravaEmUmComando(const QString &cnpj, const QString &historico, const QStringList &xml,
        double cliente, bool bloqueia, const QString &situacao, double pedido,
        const std::optional<TF_SEFAZ::RespostaAGuardar> &guarda);
    void limpaResultadoConsulta();
    void adicionaResultadoConsulta(double pedido, const QString &cliente, const QString &situacao,
        const QString &cor, const QString &bloqueadoTexto);
    void insereOcorrenciaCliente(const QString &cnpj, const QString &historico,
        const QString &tipoConsulta, const QStringList &xml, double cliente);
    // The occurrence's own values (its kind, text, file name and reply) on `q`.
    static void ocorrenciaParams(db::Query &q, const QString &cnpj, const QString &historico,
        const QString &tipoConsulta, const QStringList &xml);
    void insereHistoricoBloqueio(double cliente);
    void atualizaSituacaoSintegra(const QString &situacao, double pedido);

    db::DataSet *pedidos_ = nullptr;
    bool checkPending_ = false;
    std::unique_ptr<Escrita> escrita_; // during the check
};

extern TF_ConsultaClienteSefazMultiSelecao *F_ConsultaClienteSefazMultiSelecao;

// The statements that write an asked order's outcome, as the dialect chooses them: on Oracle the
// occurrence and the block history, which a unit of work holds together with the order's
// situation (the same statement on both databases); on PostgreSQL one statement that writes them
// all and the reply kept in the cache.
QStringList gravacaoConsultaSql(const db::Dialect &dialect);
