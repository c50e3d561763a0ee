#pragma once
// Trafegus, for one load list: the registry of its vehicle, driver, first assistant and carrier
// (look-ups that register what Trafegus lacks, registrations, updates), and its trip (create,
// effect, cancel). Calls carry the installation's application code ("X-App-Trafegus", the key
// codigoAplicacao of the section [trafegus] of the library's settings).

#include "monitoring/ClienteIntegracao.h"
#include "monitoring/OperacoesProvedor.h"

#include <memory>
#include <vector>

namespace db {
class Query;
}

namespace monitoring {

class Trafegus : public ClienteIntegracao {
public:
    Trafegus(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens);
    ~Trafegus() override;

    // Registry: look-ups (which register what Trafegus does not know), registrations and
    // updates (no caller).
    bool BuscarVeiculoTrafegus(double AIdAPI, const QString &ARecurso);
    bool EnviarVeiculoTrafegus(double AIdAPI, const QString &ARecurso);
    bool BuscarMotorista(double AIdAPI, const QString &ARecurso);
    bool EnviarMotorista(double AIdAPI, const QString &ARecurso);
    bool BuscarAjudante(double AIdAPI, const QString &ARecurso);
    bool EnviarAjudante(double AIdAPI, const QString &ARecurso);
    bool BuscarTransportador(double AIdAPI, const QString &ARecurso);
    bool EnviarTransportador(double AIdAPI, const QString &ARecurso);
    bool AtualizarVeiculo(double AIdAPI, const QString &ARecurso);
    bool AtualizarMotorista(double AIdAPI, const QString &ARecurso);
    bool AtualizarAjudante(double AIdAPI, const QString &ARecurso);

    // Trips.
    bool InserirViagem(double AIdAPI, const QString &ARecurso);
    bool AtualizarViagem(double AIdAPI, const QString &ARecurso);
    bool CancelarViagem(double AIdAPI, const QString &ARecurso);

    // The Envia operation: the parties, then the trip and its effect.
    void operacaoEnviaTrafegus(double AIdAPI);

    // The differences between the parties (vehicle, driver, assistant, carrier).
    struct CadastroTrafegus;

private:
    bool buscarCadastro(const CadastroTrafegus &c, double AIdAPI, const QString &ARecurso);
    bool enviarCadastro(const CadastroTrafegus &c, double AIdAPI, const QString &ARecurso);
    bool atualizarCadastro(const CadastroTrafegus &c, double AIdAPI, const QString &ARecurso);
    QString campoCadastro(const CadastroTrafegus &c, const char16_t *coluna) const;
    // The trip header, its assistants and the trip's row, read anew.
    void CarregaDadosRomaneio();
    void abrirQuerysTrafegus();
    // Trafegus' rows carry the outcome ("Sucesso", "Falha") as their message.
    bool GravarLogIntegracao(const QString &resource, int kind, const QString &identifier,
        const QString &response, const QString &request, const QString &key, int status,
        double AIdAPI);
    QString &vMsgRetorno();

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
