// The integration registry, authentication with its token cache, the one shape of a REST call
// and the integration log of the trip-monitoring form.
#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "monitoring/IntegracaoRest.h"

#include "framework/U_Funcoes.h"
#include "net/HttpClient.h"
#include "net/Json.h"
#include "text/Numbers.h"
#include "ui/Application.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// clang-format off
// One resource of one API; names compare in capitals.
constexpr auto kParametrosIntegracao = uR"(
    SELECT a.id_integracao_api, a.nome AS integracao, TRIM(a.dominio) AS operador,
           TRIM(a.usuario) AS usuario, TRIM(a.senha) AS senha, TRIM(a.token) AS token,
           UPPER(r.nome_recurso) AS nome_recurso,
           COALESCE(a.url, '') || COALESCE(r.stored_procedure, '') AS recurso,
           r.id_integracao_recurso, r.ponteiro_integracao AS dataInicial
      FROM velka_mat.integracao_api a
      JOIN velka_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api
     WHERE a.id_integracao_api = :id_integracao_api
       AND UPPER(r.nome_recurso) = UPPER(:nome_recurso))";

// The API's stored token and the issue time of it (the login resource's pointer).
constexpr auto kValidaToken = uR"(
    SELECT a.nome AS integracao, UPPER(r.nome_recurso) AS nome_recurso, TRIM(a.token) AS token,
           r.ponteiro_integracao AS ponteiro, r.frequencia
      FROM velka_mat.integracao_api a
      JOIN velka_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api
     WHERE a.id_integracao_api = :id_integracao_api
       AND UPPER(r.nome_recurso) = UPPER(:nome_recurso))";

// The token sits on the API's row, while its issue time is the pointer of the login resource. A
// new token therefore needs this update and kMovePonteiro, or its age would be measured from the
// previous issue.
constexpr auto kGravaToken = uR"(
    UPDATE velka_mat.integracao_api SET token = :token
     WHERE id_integracao_api = :id_integracao_api)";

// One row per logged exchange, tied to the resource's registry row. resolve_integracao is 0 for a
// 2xx status and 1 for the rest.
constexpr auto kInsereLog = uR"(
    INSERT INTO velka_mat.integracao_log
           (id_integracao_log, id_integracao_recurso, timestamp_log, identificador, chave,
            situacao, json_envio, json_retorno, mensagem_retorno, resolve_integracao)
    VALUES (:id_integracao_log, :id_integracao_recurso, :timestamp_log, :identificador, :chave,
            :situacao, :json_envio, :json_retorno, :mensagem_retorno, :resolve_integracao))";

// For the login resource this pointer is the token's issue time, which kValidaToken reads back.
constexpr auto kMovePonteiro = uR"(
    UPDATE velka_mat.integracao_recurso SET ponteiro_integracao = :ponteiro
     WHERE id_integracao_recurso = :id_integracao_recurso)";

constexpr auto kStatusRomaneio = uR"(
    UPDATE velka_ven.romaneio SET status_monitoramento = :status_monitoramento
     WHERE sequencial_romaneio = :sequencial_romaneio)";
// clang-format on

bool vazio(db::Field &f)
{
    // A value of blanks counts as missing, the same as null.
    return f.isNull() || f.asString().trimmed().isEmpty();
}

} // namespace

// Opens the one registry row the form works on. recurso(), verificarRegistro and Autenticacao read
// their fields from this shared dataset, and each call replaces the row, the call made by
// GravarLogIntegracao included.
void TF_IntegracaoMonitoramentoViagens::abrirRegistro(double AIdAPI, const QString &nome)
{
    Q_ParametrosIntegracao->close();
    Q_ParametrosIntegracao->setSql(QString::fromUtf16(kParametrosIntegracao));
    Q_ParametrosIntegracao->param(u"id_integracao_api"_s).setFloat(AIdAPI);
    Q_ParametrosIntegracao->param(u"nome_recurso"_s).setString(nome);
    Q_ParametrosIntegracao->open();
    // The password joins the masked secrets before any request or answer that may repeat it is
    // logged.
    if (!Q_ParametrosIntegracao->isEmpty())
        lembrarSegredo(Q_ParametrosIntegracao->fieldByName(u"senha"_s).asString());
}

// Opens the row and checks it twice: the credentials are filled in, and the row found carries the
// asked name. With `todas` false the first refusal returns at once. With it true both lines can
// show, and the second refusal overwrites vIdentificador: with no row at all it ends as "Recurso
// Pendente".
bool TF_IntegracaoMonitoramentoViagens::verificarRegistro(
    double AIdAPI, const QString &nome, const QString &rotulo, bool todas)
{
    abrirRegistro(AIdAPI, nome);
    bool ok = true;
    // Leaves the failure in the form's v* fields with status 999, which situacaoIntegracao words
    // as "Integração Pendente (Falha)". The request is cleared because nothing was sent.
    auto recusa = [&](const QString &identificador, const QString &linha) {
        vStatusCode = 999;
        vRecurso = rotulo;
        vJsonEnvio.clear();
        vIdentificador = identificador;
        exibirLog(linha, clVermelho());
        ok = false;
    };
    // Tested first, so that the short circuit keeps the field reads away from an empty dataset.
    const bool semLinha = Q_ParametrosIntegracao->isEmpty();
    if (semLinha || vazio(Q_ParametrosIntegracao->fieldByName(u"usuario"_s))
        || vazio(Q_ParametrosIntegracao->fieldByName(u"senha"_s))) {
        recusa(u"Autenticação Pendente"_s,
            u"Atenção, recurso login não parametrizado no Console de Integração"_s);
        if (!todas) return false;
    }
    // The query already matches the name in capitals, so a missing row, read here as an empty
    // name, is what this second check catches.
    const QString registrado
        = semLinha ? QString() : Q_ParametrosIntegracao->fieldByName(u"nome_recurso"_s).asString();
    if (registrado.toUpper() != nome.toUpper())
        recusa(u"Recurso Pendente"_s,
            u"Atenção, recurso "_s + nome + u" não parametrizado na API "_s
                + text::floatToStr(AIdAPI) + u", verifique no console de Integração."_s);
    return ok;
}

// The query joined the API's url and the resource's own part with nothing between them, so any
// slash must come from the registry. The row must have been opened by abrirRegistro.
QString TF_IntegracaoMonitoramentoViagens::recurso() const
{
    return Q_ParametrosIntegracao->fieldByName(u"recurso"_s).asString().trimmed();
}

// Sends one request with the credentials chosen by Autenticacao and returns the answer without
// judging it: callers test the status and the text themselves. The status is also kept in
// m_ultimoStatus.
TF_IntegracaoMonitoramentoViagens::Resposta TF_IntegracaoMonitoramentoViagens::executar(
    const QByteArray &metodo, const QString &endereco, const QByteArray &corpo,
    const QByteArray &tipoConteudo)
{
    Resposta r;
    // Reset first, so that an address refused below does not leave the status of the call before
    // it.
    m_ultimoStatus = 0;
    // An address without a scheme is an https one: credentials travel over plain http only
    // where the registry says http:// itself.
    const QUrl url = monitoring::urlDoRegistro(endereco);
    // Schemes other than http and https stop here, before any credentials are attached.
    if (!url.isValid() || !monitoring::credenciaisPermitidas(endereco)) {
        r.falha = u"Endereço inválido: "_s + endereco;
        return r;
    }
    net::Request req;
    req.method = metodo;
    req.url = url;
    req.body = corpo;
    req.contentType = tipoConteudo;
    req.timeoutMs = tempoLimiteMs;
    req.followRedirects = true;
    // Trafegus knows the installation by its application code, a setting of three digits.
    if (layoutIntegracao() == u"T"_s)
        req.headers.append({ "X-App-Trafegus",
            ValorConfiguracao(u"CODIGO_APLICACAO_TRAFEGUS"_s).toString().trimmed().toUtf8() });
    // With Autenticador::Nenhum neither branch runs and the request goes without credentials, as
    // the token login needs.
    if (m_autenticador == Autenticador::Basico)
        req.setBasicAuth(m_usuario, m_senha);
    else if (m_autenticador == Autenticador::Portador)
        req.setBearerToken(accessToken);
    const net::Response resp = net::send(req);
    r.status = resp.status;
    r.texto = resp.text();
    r.falha = resp.errorString;
    // An answer nested past any real one is no answer: no reader of this form gets to walk it.
    if (net::jsonTooDeep(r.texto.toStdString())) {
        // The provider by the company's layout, else by the registry's name of the API.
        QString servico = monitoring::nomeProvedor(layoutIntegracao());
        if (servico.isEmpty() && Q_ParametrosIntegracao->active()
            && !Q_ParametrosIntegracao->isEmpty())
            servico = Q_ParametrosIntegracao->fieldByName(u"integracao"_s).asString().trimmed();
        // Status 0 overrides what the server sent, so an answer of 200 nested too deep fails the
        // callers' success tests. The text is dropped so that no later field search reads it.
        r.falha = net::JsonTooDeep(servico).message();
        r.status = 0;
        r.texto.clear();
    }
    // Copied after the depth check, so both places agree on 0 for a refused answer.
    m_ultimoStatus = r.status;
    return r;
}

// Records a step's failure in the form's fields and shows its red line. The abort comes last, so
// the fields are already set for whoever handles the end of the operation.
void TF_IntegracaoMonitoramentoViagens::falhar(int status, const QString &rotulo,
    const QString &envio, const QString &identificador, const QString &linha, bool abortar)
{
    vStatusCode = status;
    vRecurso = rotulo;
    vJsonEnvio = mascarar(envio);
    vIdentificador = identificador;
    exibirLog(linha, clVermelho());
    if (abortar) ui::silentAbort();
}

// Both conditions must hold: a 201 fails, and so does a 200 whose success is false or absent. The
// field search returns a JSON true as the text "true", hence the text comparison.
bool TF_IntegracaoMonitoramentoViagens::sucessoRavex(const Resposta &r)
{
    return r.status == 200 && monitoring::getCamposJsonString(r.texto, u"success"_s) == u"true"_s;
}

// Hides only what lembrarSegredo has collected so far, so a secret must be remembered before a
// text holding it is masked.
QString TF_IntegracaoMonitoramentoViagens::mascarar(const QString &texto) const
{
    return monitoring::mascararSegredos(texto, m_segredos);
}

// Blanks are trimmed and empty values skipped, so an unset password or token adds no entry. A
// repeated secret is kept once, though abrirRegistro offers the same password on every call.
void TF_IntegracaoMonitoramentoViagens::lembrarSegredo(const QString &segredo)
{
    const QString s = segredo.trimmed();
    if (!s.isEmpty() && !m_segredos.contains(s)) m_segredos << s;
}

// Uses a query of its own, which leaves the registry row open in Q_ParametrosIntegracao untouched.
void TF_IntegracaoMonitoramentoViagens::atualizarStatusRomaneio(int estado)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kStatusRomaneio));
    q.param(u"status_monitoramento"_s).setInteger(estado);
    q.param(u"sequencial_romaneio"_s).setFloat(vSequencialRomaneio);
    q.execSql();
}

double TF_IntegracaoMonitoramentoViagens::Sequence(const QString &ANome_Sequence)
{
    return ProximoSequencial(ANome_Sequence);
}

// Prepares the credentials that executar attaches. Layout T takes Basic from the registry, P and X
// take a bearer token, stored or newly requested, and other layouts return true after the registry
// check alone. A refused check aborts, while a failed token request returns false with vErro set.
bool TF_IntegracaoMonitoramentoViagens::Autenticacao(double AIdAPI, const QString &ARecurso)
{
    exibirLog(u"Executando Autenticação"_s, clPreto());
    // `todas` is true so that the user sees both missing settings in one run. An vErro already
    // raised before this call aborts on the next line too.
    if (!verificarRegistro(AIdAPI, ARecurso, u"Authenticate"_s, true)) vErro = true;
    if (vErro) ui::silentAbort();

    const QString layout = layoutIntegracao();
    const QString usuario = Q_ParametrosIntegracao->fieldByName(u"usuario"_s).asString();
    const QString senha = Q_ParametrosIntegracao->fieldByName(u"senha"_s).asString();
    // No request is made here; wrong credentials only show in the answer to the first real call.
    if (layout == u"T"_s) {
        m_usuario = usuario;
        m_senha = senha;
        m_autenticador = Autenticador::Basico;
        return true;
    }
    if (layout != u"P"_s && layout != u"X"_s) return true;

    bool result = true;
    Q_ValidaToken->close();
    Q_ValidaToken->setSql(QString::fromUtf16(kValidaToken));
    Q_ValidaToken->param(u"id_integracao_api"_s).setFloat(AIdAPI);
    Q_ValidaToken->param(u"nome_recurso"_s).setString(ARecurso);
    Q_ValidaToken->open();
    const QString guardado
        = Q_ValidaToken->isEmpty() ? QString() : Q_ValidaToken->fieldByName(u"token"_s).asString();
    // Remembered even when it has expired, since it may still turn up in a logged text.
    lembrarSegredo(guardado);
    // A missing or unreadable pointer gives an invalid date, which counts as expired and leads to
    // a new login.
    const QDateTime emitido = Q_ValidaToken->isEmpty()
        ? QDateTime()
        : monitoring::lerPonteiro(Q_ValidaToken->fieldByName(u"ponteiro"_s).asString());
    // The token lives 120 minutes from its issue, the limit itself included.
    if (!guardado.isEmpty() && emitido.isValid()
        && monitoring::agoraLocal() <= emitido.addSecs(120 * 60)) {
        accessToken = guardado;
    } else {
        // The login must go without the credentials of an earlier operation, and executar would
        // otherwise attach them.
        m_autenticador = Autenticador::Nenhum;
        QByteArray corpo;
        QByteArray tipo;
        QString chave;
        if (layout == u"X"_s) {
            corpo = net::formEncode({ { u"password"_s, senha }, { u"username"_s, usuario },
                { u"grant_type"_s, u"password"_s } });
            tipo = "application/x-www-form-urlencoded";
            chave = u"access_token"_s;
        } else {
            // ordered_json writes the members in the order they are set here.
            Json body;
            body["operationCode"]
                = Q_ParametrosIntegracao->fieldByName(u"operador"_s).asString().toStdString();
            body["userCode"] = usuario.toStdString();
            body["uuid"] = senha.toStdString();
            corpo = QByteArray::fromStdString(body.dump());
            tipo = "application/json";
            chave = u"token"_s;
        }
        const QString envio = QString::fromUtf8(corpo);
        Resposta r;
        r = executar("POST", recurso(), corpo, tipo);
        // An empty or malformed answer yields an empty text, which the test below treats as a
        // failed login.
        const QString novo = monitoring::getCamposJsonString(r.texto, chave);
        // Done before the answer is logged, so that the new token is masked in the row.
        lembrarSegredo(novo);
        // A 2xx status alone is not enough: an answer without the token field is a failure too.
        if (r.status >= 200 && r.status <= 299 && !novo.isEmpty()) {
            accessToken = novo;
            db::Query q(u"Data_Base"_s);
            q.setSql(QString::fromUtf16(kGravaToken));
            q.setSensitive(true);
            q.param(u"token"_s).setString(accessToken);
            q.param(u"id_integracao_api"_s).setFloat(AIdAPI);
            q.execSql();
            // Besides the log row, this moves the login resource's pointer to now, which starts
            // the new token's 120 minutes.
            GravarLogIntegracao(ARecurso, 0, u"Atualização Token"_s, r.texto, envio,
                textoRomaneio(), r.status, AIdAPI);
        } else {
            // The fields describe the failure for the caller; no abort happens here, so the row
            // below still gets written.
            vStatusCode = r.status;
            vRecurso = u"Authenticate"_s;
            vJsonEnvio = mascarar(envio);
            vIdentificador = u"Validação Token Pendente"_s;
            exibirLog(u"Erro ao executar "_s + r.mensagem(), clVermelho());
            result = false;
            vErro = true;
            // A failed login must not restart the stored token's 120 minutes.
            GravarLogIntegracao(ARecurso, 0, u"Atualização Token Falha"_s, r.mensagem(), envio,
                textoRomaneio(), 999, AIdAPI, false);
        }
    }
    // Set only after the login request, which had to travel with no bearer header.
    m_autenticador = Autenticador::Portador;
    return result;
}

// Writes one log row for the resource and, unless told otherwise, moves its pointer to the same
// moment. Reopening the registry leaves the shared dataset on `resource`, so a caller working on
// another one must open its row again.
void TF_IntegracaoMonitoramentoViagens::GravarLogIntegracao(const QString &resource, int kind,
    const QString &identifier, const QString &response, const QString &request, const QString &key,
    int status, double AIdAPI, bool moverPonteiro)
{
    // Stays false when the resource is not registered or the insert raises an error.
    m_ultimoLogGravado = false;
    abrirRegistro(AIdAPI, resource);
    if (Q_ParametrosIntegracao->isEmpty()) return;
    const double idRecurso
        = Q_ParametrosIntegracao->fieldByName(u"id_integracao_recurso"_s).asFloat();
    // One text serves both the log row and the pointer, so the two show the same time to the
    // second.
    const QString agora = monitoring::textoPonteiro(monitoring::agoraLocal());
    // Masked before the cut, so that no part of a secret survives at the edge.
    const QString resposta = mascarar(response).left(2000);

    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kInsereLog));
    q.param(u"id_integracao_log"_s).setFloat(Sequence(u"velka_mat.sq_integracao_log"_s));
    q.param(u"id_integracao_recurso"_s).setFloat(idRecurso);
    q.param(u"timestamp_log"_s).setString(agora);
    // The kind adds its word to the identifier: "Atualização Token" with kind 0 is stored as
    // "Atualização Token INCLUSÃO".
    q.param(u"identificador"_s).setString(monitoring::identificadorComTipo(identifier, kind));
    q.param(u"chave"_s).setString(key);
    // For example, 404 gives "Integração Pendente (Cliente)", 999 gives "Integração Pendente
    // (Falha)" and 0 gives "ERRO DESCONHECIDO"; all three leave resolve_integracao at 1.
    q.param(u"situacao"_s).setString(monitoring::situacaoIntegracao(status));
    // The request goes in whole as a CLOB, unlike the answer, which is cut to 2000 characters.
    q.param(u"json_envio"_s).setClob(mascarar(request));
    q.param(u"json_retorno"_s).setString(resposta);
    // Layout T stores the message held in vMsgRetorno; the others repeat the masked and cut
    // answer.
    q.param(u"mensagem_retorno"_s).setString(layoutIntegracao() == u"T"_s ? vMsgRetorno : resposta);
    q.param(u"resolve_integracao"_s).setInteger(status >= 200 && status <= 299 ? 0 : 1);
    q.execSql();
    // Set before the pointer moves: it speaks for the inserted row only.
    m_ultimoLogGravado = true;

    // The route return moves its own pointer, and only after a complete pass: a row logged
    // under its name in any case (a failure included) leaves the date window where it is.
    if (!moverPonteiro || resource.compare(u"obterRotas"_s, Qt::CaseInsensitive) == 0) return;
    db::Query u(u"Data_Base"_s);
    u.setSql(QString::fromUtf16(kMovePonteiro));
    u.param(u"ponteiro"_s).setString(agora);
    u.param(u"id_integracao_recurso"_s).setFloat(idRecurso);
    u.execSql();
}
