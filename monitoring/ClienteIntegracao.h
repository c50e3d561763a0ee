#pragma once
// What every monitoring provider client shares: the registry row of a resource, the one shape of
// a REST call (request in, answer out), the token cache with its authentication, and the base of
// the clients (the operation they work on, the registry checks, the log they write through).

#include "monitoring/IntegrationLog.h"
#include "monitoring/RegistroRecurso.h"
#include "monitoring/Resultado.h"

#include "net/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace monitoring {

// The trip header of a load list (:codigo_empresa, :sequencial_romaneio): one row per order.
QString sqlRomaneio();

// One REST exchange.
struct Chamada {
    QByteArray metodo;
    QString endereco;
    QByteArray corpo;
    QByteArray tipoConteudo = "application/json";
    // A redirect to another host comes back as it is (a login must be answered by its own host).
    bool soNaOrigem = false;
    // The answer's field that holds a secret the step learns (a login's token): held for masking
    // before anything of the answer is cut, shown or stored.
    QString segredoNaResposta {};
};
struct Resposta {
    int status = 0;   // 0 when nothing arrived
    QString texto;    // the answer's text
    QString motivo;   // why nothing arrived
    QString segredo;  // the value of the call's segredoNaResposta, held for masking
    QString exibivel; // what may be shown or logged of the two: secrets taken out, an answer cut
    bool redigida = false;
    // Why nothing arrived, as the HTTP layer tells it.
    net::Response::Failure falhaHttp = net::Response::Failure::None;
    QString textoExibivel() const { return redigida ? exibivel : status != 0 ? texto : motivo; }
};

// One step of a client as its base runs it: the call, and what its failure records and shows.
// Built with named fields (`Passo { .chamada = ..., .rotulo = ..., .encerra = true }`).
struct Passo {
    // What the failure's red line gives as the reason of an answer the step refused (an error
    // raised on the way always gives its own text).
    enum class Motivo {
        Resposta,    // the answer's text, or why nothing arrived
        SemResposta, // only why nothing arrived; nothing for an answer
        Nenhum,      // no reason: the line says it all
        // The answer's text alone is the red line (the platform's words say what failed); without
        // an answer, the line with why nothing arrived, as for Resposta.
        SoResposta,
    };
    Chamada chamada;
    QString rotulo;       // the failure's resource label
    QString envio;        // the request as the failure's row logs it
    QString pendente;     // the failure's identifier ("... Pendente")
    QString linha;        // the failure's red line, before the reason
    QString depois {};    // the red line after the reason
    bool encerra = false; // a failure (an error too) ends the operation with its line only
    Motivo motivo = Motivo::Resposta;
};

// How the calls of one API authenticate; kept by the form from one operation to the next.
struct TokenCache {
    enum class Tipo { Nenhum, Basico, Portador };
    Tipo tipo = Tipo::Nenhum;
    QString usuario, senha; // Basic
    QString accessToken;    // Bearer
};

// How a provider's login goes (its row of the provider table says which).
enum class Login {
    Nenhum,          // the registry check only
    Basico,          // the registry's user and password as Basic credentials on every call
    TokenJson,       // POST of {operationCode, userCode, uuid}; the answer's "token"
    TokenFormulario, // POST of a form (password, username, grant_type); the answer's "access_token"
};

// What an operation works on, as the form's opener and parameters set it.
struct Contexto {
    int codigoEmpresa = 0;
    double sequencialRomaneio = 0;
    int idApi = 0;
    QString layoutIntegracao;  // the company's provider letter (velka_ven.parametros)
    QString acao;              // the button's action ("Envia", "Resolve", ...)
    int tempoLimiteMs = 30000; // of one exchange, the whole of it
    // What the provider's row (monitoring/Provedores.h) gives the base: its login and its name
    // (empty: none).
    Login login = Login::Nenhum;
    QString nomeProvedor;
};

// The one call of every client: the registry's address taken as https when it has no scheme,
// the credentials of the cache, `cabecalhos` added; an answer nested past any real one is no
// answer (status 0, the reason naming `nomeProvedor`). The failure text goes through the log.
Resposta executarChamada(const Chamada &chamada, const TokenCache &tokens,
    const QList<QPair<QByteArray, QByteArray>> &cabecalhos, const QString &nomeProvedor,
    int tempoLimiteMs, IntegrationLog &log);

// A raised error as a failure: its text as its user reads it, and what support reads of it in the
// log row (the driver's message, the SQLSTATE, the statement), both masked.
Resultado falhaDoErro(const IntegrationLog &log, const std::exception &e);

// A refusal before any call: its red line shown; status 999, no request.
Resultado recusa(
    IntegrationLog &log, const QString &rotulo, const QString &identificador, const QString &linha);

class ClienteIntegracao {
public:
    ClienteIntegracao(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens);
    virtual ~ClienteIntegracao() = default;

    // Reads the registry row of one resource of one API.
    void abrirRegistro(const QString &nome);
    // Registry check of a resource: done, or the refusal that stops the operation (status 999,
    // its red line shown). With `todas` both checks run and show their lines.
    Resultado checarRegistro(const QString &recurso, const QString &rotulo, bool todas = false);
    const RegistroRecurso &registro() const { return m_registro; }
    QString recurso() const { return m_registro.recurso.trimmed(); }
    // The provider as texts name it: its row's name, else the registry's name of the API.
    QString nomeProvedor() const;

    // Sends one request with the cache's credentials.
    Resposta executar(const Chamada &chamada);
    // A refusal before any call (status 999, no request): the red line shown, the failure
    // (stopping the operation) returned.
    Resultado recusa(const QString &rotulo, const QString &identificador, const QString &linha);

    // Runs one step: makes its call and hands the answer to `tratar`, which does what the answer
    // asks and returns the step's end. A failure of the step's own is said in one of these words,
    // never built by hand: falha() where the answer does not hold what the step needs,
    // falha(texto) where the user must read a text of its own, falhaMostrada() where `tratar` has
    // shown (and logged) the failure itself, falha(interno) for the failure of a step it ran
    // inside its own. The base fills the failure in from the step (status, label, identifier,
    // request) and shows the step's red line. A failure that already names its resource (an
    // inner step's that ended the operation) passes as it is. An error raised on the way (a
    // database that refused a write) is the step's failure too, its line and its text the error's
    // as its user reads it, and what support needs of it kept for the row.
    template<typename Tratar> Resultado executarPasso(const Passo &passo, Tratar &&tratar)
    {
        Resposta r;
        try {
            r = executar(passo.chamada);
            Resultado fim = tratar(r);
            if (fim.ok() || !fim.recurso.isEmpty()) return fim;
            return falhaDoPasso(passo, r, linhaDaRecusa(passo, r), std::move(fim));
        } catch (const std::exception &e) {
            return falhaDoErroNoPasso(passo, r, e);
        }
    }
    // What `tratar` returns for the step's failure (see executarPasso).
    static Resultado falha() { return Resultado::parado(0, {}, {}); }
    static Resultado falha(QString texto) { return Resultado::erro(std::move(texto)); }
    static Resultado falhaMostrada() { return falha().encerrado(); }
    static Resultado falha(const Resultado &interno);

    void exibirLog(const QString &texto, const QColor &cor) { m_log.exibirLog(texto, cor); }
    bool GravarLogIntegracao(const QString &resource, int kind, const QString &identifier,
        const QString &response, const QString &request, const QString &key, int status,
        bool moverPonteiro = true, const std::optional<QString> &mensagemRetorno = std::nullopt);
    // The load list as the log rows key it.
    QString textoRomaneio() const;
    // Moves the load list's monitoring state (a provider's Estado* enum, beside its client).
    template<typename Estado> void atualizarStatusRomaneio(Estado e)
    {
        gravarStatusRomaneio(static_cast<int>(e));
    }

    static QColor clPreto() { return IntegrationLog::clPreto(); }
    static QColor clVerde() { return IntegrationLog::clVerde(); }
    static QColor clVermelho() { return IntegrationLog::clVermelho(); }
    static QColor clDestaque() { return IntegrationLog::clDestaque(); }
    static QColor clAzul() { return IntegrationLog::clAzul(); }

protected:
    void gravarStatusRomaneio(int estado);
    // The step's failure `fim` filled in from the step and its answer, its red line `linha`
    // shown (none for a failure the step showed itself).
    Resultado falhaDoPasso(
        const Passo &passo, const Resposta &r, const QString &linha, Resultado fim);
    Resultado falhaDoErroNoPasso(const Passo &passo, const Resposta &r, const std::exception &e);
    // The red line of an answer the step refused.
    static QString linhaDaRecusa(const Passo &passo, const Resposta &r);
    // Headers every call of this client carries.
    QList<QPair<QByteArray, QByteArray>> m_cabecalhos;
    // Why no call may go (a missing setting): every call fails with it.
    QString m_semChamada;

    IntegrationLog &m_log;
    Contexto m_ctx;
    TokenCache &m_tokens;
    RegistroRecurso m_registro;
};

// The login of an API and its token cache, of the kind its provider's row gives: Basic, or a token
// (reused for 120 minutes from its issue), or nothing.
// A refused registry check stops the operation; a failed login ends it (its line and its row
// written here).
class Autenticador : public ClienteIntegracao {
public:
    using ClienteIntegracao::ClienteIntegracao;
    Resultado Autenticacao(const QString &ARecurso);

private:
    // The login's request for a new token; the token kept, or the failed login's line and row.
    Resultado pedirToken(const QString &ARecurso);
};

} // namespace monitoring
