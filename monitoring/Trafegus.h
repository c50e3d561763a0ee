#pragma once
// Trafegus, for one load list: the registry of its vehicle, driver, first assistant and carrier
// (look-ups that register what Trafegus lacks, registrations, updates), and its trip (create,
// effect, cancel). Calls carry the installation's application code ("X-App-Trafegus", the key
// codigoAplicacao of the section [trafegus] of the library's settings).

#include "monitoring/ClienteIntegracao.h"
#include "monitoring/OperacoesProvedor.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <vector>

namespace db {
class Query;
}

namespace monitoring {

// The load list's monitoring state as Trafegus' trip steps move it: sent nothing, scheduled
// (created), effected, cancelled.
enum class EstadoTrafegus : int { NaoEnviada = 0, Agendada = 1, Efetivada = 2, Cancelada = 3 };

class Trafegus : public ClienteIntegracao {
public:
    Trafegus(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens);
    ~Trafegus() override;

    // Registry: look-ups (which register what Trafegus does not know), registrations and
    // updates (no caller).
    Resultado BuscarVeiculoTrafegus(const QString &ARecurso);
    Resultado EnviarVeiculoTrafegus(const QString &ARecurso);
    Resultado BuscarMotorista(const QString &ARecurso);
    Resultado EnviarMotorista(const QString &ARecurso);
    Resultado BuscarAjudante(const QString &ARecurso);
    Resultado EnviarAjudante(const QString &ARecurso);
    Resultado BuscarTransportador(const QString &ARecurso);
    Resultado EnviarTransportador(const QString &ARecurso);
    Resultado AtualizarVeiculo(const QString &ARecurso);
    Resultado AtualizarMotorista(const QString &ARecurso);
    Resultado AtualizarAjudante(const QString &ARecurso);

    // Trips.
    Resultado InserirViagem(const QString &ARecurso);
    Resultado AtualizarViagem(const QString &ARecurso);
    Resultado CancelarViagem(const QString &ARecurso);

    // The Envia operation: the parties, then the trip and its effect.
    Resultado operacaoEnviaTrafegus();
    // A failure with the outcome message of the rows ("Falha" unless it carries its own).
    Resultado comMensagem(Resultado r) const;

    // The differences between the parties (vehicle, driver, assistant, carrier).
    struct CadastroTrafegus;

private:
    Resultado buscarCadastro(const CadastroTrafegus &c, const QString &ARecurso);
    Resultado enviarCadastro(const CadastroTrafegus &c, const QString &ARecurso);
    Resultado atualizarCadastro(const CadastroTrafegus &c, const QString &ARecurso);
    QString campoCadastro(const CadastroTrafegus &c, const char16_t *coluna) const;
    // The trip header, its assistants and the trip's row, read anew.
    void CarregaDadosRomaneio();
    void abrirQuerysTrafegus();
    // Trafegus' rows carry the outcome ("Sucesso", "Falha", or a text of its own) as their
    // message.
    bool GravarLogIntegracao(const QString &resource, int kind, const QString &identifier,
        const QString &response, const QString &request, const QString &key, int status,
        const QString &mensagemRetorno);
    inline static const QString kSucesso = QStringLiteral("Sucesso");
    inline static const QString kFalha = QStringLiteral("Falha");
    // The trip's body: the load list, its vehicle, driver, origin, stops and destination.
    QByteArray corpoDaViagem();
    // The CT-e of a stop (or of the destination) in `q`, each with its invoices.
    nlohmann::ordered_json conhecimentosDoLocal(db::Query &q);
    // Records the trip Trafegus created on the load list, with its row; a trip it cannot record
    // ends the operation with a line and a row that name it.
    Resultado gravarViagem(const QString &codigo, const QString &ARecurso,
        const QString &identificador, const QString &resposta, const QString &envio, int status);
    // The trip Trafegus created for the load list that it could not record (empty: none).
    QString viagemNaoGravada();

    db::Query *consulta();
    std::vector<std::unique_ptr<db::Query>> m_consultas;
    db::Query *Q_Romaneio, *Q_BuscaAjudanteRomaneio, *Q_InserirViagemTrafegus,
        *Q_OrigemEmpresaTrafegus, *Q_LocalEntregaTrafegus, *Q_ConhecimentosTrafegus,
        *Q_VeiculoTrafegus, *Q_MotoristaTrafegus, *Q_NFeConhecimentosTrafegus,
        *Q_ClienteUltimaEntregaTrafegus, *Q_ConhecimentoUltimaEntregaTrafegus;
};

// The form's buttons for Trafegus.
const OperacoesProvedor &operacoesTrafegus();

} // namespace monitoring
