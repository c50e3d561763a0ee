#pragma once
// ApisulLog: the second binding unit of its SMP service, and the client of that service for one
// load list.
//
// The binding unit has the same interface (same GUID), classes, arrays, XML names and namespaces
// as ApisulLogProd, registered at load in another order. It has no factory and nothing calls it;
// since the registrations are identical, the runtime keeps the first and messages are written and
// read the same whichever unit came first.

#include "monitoring/ApisulLogProd.h"
#include "monitoring/ClienteIntegracao.h"
#include "monitoring/OperacoesProvedor.h"

#include <functional>
#include <memory>

namespace db {
class DataSet;
class Query;
} // namespace db

namespace ApisulLog {

using namespace ApisulLogProd;

void initialization();
void finalization();

} // namespace ApisulLog

namespace monitoring {

// The load list's monitoring request (SMP): its send, its look-up and its cancellation. Works on
// the registry row the authentication read (its access code, its resource for the log rows) and
// the shipper's tax id of the company; the request's number and year are kept on the load list.
class ApisulLog : public ClienteIntegracao {
public:
    ApisulLog(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens,
        const RegistroRecurso &registro, const QString &cnpjEmbarcador,
        std::function<db::DataSet &()> statusRomaneio);
    ~ApisulLog() override;

    // The request's send (its number and year, once sent), look-up and cancellation.
    Resultado enviarSmp();
    Resultado buscarSmp();
    Resultado cancelarSmp();

    // The last request sent, access code masked.
    const QString &pedidoApisul() const { return m_pedidoApisul; }

private:
    // The request is copied for the log before it goes, the access code masked.
    void HTTPRIOBeforeExecute(const QString &MethodName, QByteArray &SOAPRequest);
    int lerTokenApisul() const;
    // The request's parts, each from its query (:codigo_empresa, :sequencial_romaneio): the trip,
    // its vehicles with the tractor's tracker, its drivers, its points (origin first).
    void abrir(db::Query &q, const QString &sql) const;
    void lerViagem(ApisulLogProd::SMPModeloIntegracao &smp);
    void lerVeiculos(ApisulLogProd::SMPModeloIntegracao &smp);
    void lerMotoristas(ApisulLogProd::SMPModeloIntegracao &smp);
    void lerPontos(ApisulLogProd::SMPModeloIntegracao &smp);
    // The accepted request: its messages shown, its number and year kept on the load list and
    // returned ("number/year").
    QString registrarSmp(const ApisulLogProd::RetornoInsereSMP2 &retorno);
    void abrirStatusRomaneio();
    QString campoStatus(const char16_t *coluna) const;
    // A call that failed before answering: shown, logged with `status`; the failure stops the
    // operation.
    Resultado falhaChamadaApisul(const std::exception &e, int status, const QString &recurso,
        const QString &operacao, const QString &envio,
        const std::function<void(const QString &, int)> &log);
    // A client of its own for the look-up and the cancel: the same transport, no request copy.
    void configurarCliente(soap::THTTPRIO &rio, QString &resposta) const;
    void liberarSmp();
    // The log rows go under the registry row the authentication found.
    QString recursoLog(const QString &semRegistro) const;
    int apiLog() const; // the rows' API id: none without the registry row

    QString m_cnpjEmbarcador;
    soap::THTTPRIO HTTPRIO;
    QString m_pedidoApisul;   // the last request, access code masked
    QString m_respostaApisul; // the last answer of the service, as it came
    int token = 0;
    // The form's Q_ValidaStatusRomaneio, opened anew for the trip; the last one opened.
    std::function<db::DataSet &()> m_abrirStatusRomaneio;
    db::DataSet *Q_ValidaStatusRomaneio = nullptr;
    std::unique_ptr<db::Query> Q_VeiculoApisul, Q_MotoristaApisul, Q_LocalEntregaApisul,
        Q_RomaneioApisul, Q_CargaApisul, Q_TipoOPeracaoApisul;
};

// The form's buttons for ApisulLog.
const OperacoesProvedor &operacoesApisul();

} // namespace monitoring
