// Authentication with the token cache, the registry checks, the integration log and the
// progress log, against fake Ravex and PathFind peers.
#include "monitoring/RavexRotas.h"
#include "tests/monitoring/integracao/MonitoringFixture.h"

#include <QScopeGuard>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace monitoringtest;

namespace {

// The tests run logins and single calls against local fake HTTP peers and a real test database,
// then read back what is left behind: the form's token, the registry rows, the log rows and the
// coloured progress lines. A login case registers the peer's routes, writes the company's
// parameters and API row, shows the form so that it reads them, and then authenticates. Form,
// database and clock are shared state, so a loop over several cases must reset them between
// rounds. The later groups drive the call, the log writer, the parameter query and the progress
// pane directly, without a login.
const QByteArray kToken = "tok-ABC.123/xyz";
// The moment at which the tests' clock stands when a token is issued. Expected texts such as
// 15/12/2026 10:00:00 and the offsets of the expiry test are tied to it, so a change here must be
// carried over to them.
const QDateTime kEmitido(QDate(2026, 12, 15), QTime(10, 0, 0));

// Fixture for the login cases. The form keeps its token, its lines and vErro from one login to the
// next within a test, which is why the looping tests reset those by hand.
class Autenticacao : public MonitoringTest {
protected:
    void ravexLogin(fake::HttpPeer &peer)
    {
        // The body is joined as plain text, which works because kToken holds no quote or
        // backslash. A token that needs escaping must go through a JSON writer, as the tests
        // further down do.
        peer.route("POST", "/login",
            respostaJson(200, R"({"access_token":")" + kToken + R"(","token_type":"bearer"})"));
    }
    monitoring::Resultado autenticar(int api = 1, const QString &recurso = u"Authenticate"_s)
    {
        // Works on a local context whose API id is replaced, so a test picks the API row directly.
        // The form's own tokens object is handed over, and the tests read the outcome back through
        // form->tokens().
        monitoring::Contexto contexto = form->contexto();
        contexto.idApi = api;
        return monitoring::Autenticador(*form, contexto, form->tokens()).Autenticacao(recurso);
    }
    // A case of its own: no log row, registry, API or company parameters left by the one before.
    void semCadastro()
    {
        // Clears the database side only. The form still holds the layout it read, its progress
        // lines and vErro, so callers also reset vErro, empty the pane where they search it, and
        // call reshow() once the new rows are in.
        host->exec(u"DELETE FROM velka_mat.integracao_log"_s);
        host->exec(u"DELETE FROM velka_mat.integracao_recurso"_s);
        host->exec(u"DELETE FROM velka_mat.integracao_api"_s);
        host->exec(u"DELETE FROM velka_ven.parametros"_s);
    }
    int logins(const fake::HttpPeer &peer)
    {
        // Each comparison adds 0 or 1. The count tells a reused token (no login made) from a
        // renewed one, which the result of autenticar() alone cannot show.
        int n = 0;
        for (const auto &r : peer.requests())
            n += r.path == "/login";
        return n;
    }
};

TEST_F(Autenticacao, RavexLogsInWithThePasswordGrantAndStoresTheToken)
{
    fake::HttpPeer peer;
    ravexLogin(peer);
    parametros(u"X"_s, 1);
    api(1, peer.url());
    form->show();
    // The clock must be fixed before the login, because the login writes the current time as the
    // resource's pointer, compared below to the second. That pointer is later the token's issue
    // time.
    monitoring::definirRelogio([] { return kEmitido; });

    ASSERT_TRUE(autenticar());
    const auto req = peer.lastRequest();
    // The exact text pins the field order and the percent-encoding: the @ of the password has to
    // travel as %40, or a form decoder could read another value.
    EXPECT_EQ(req.body, "password=s3nh%40Secreta&username=usuario&grant_type=password");
    EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(form->tokens().accessToken, QString::fromLatin1(kToken));
    EXPECT_EQ(scalar(u"SELECT token FROM velka_mat.integracao_api"_s), QString::fromLatin1(kToken));
    EXPECT_EQ(scalar(u"SELECT ponteiro_integracao FROM velka_mat.integracao_recurso "
                     u"WHERE nome_recurso = 'Authenticate'"_s),
        u"15/12/2026 10:00:00"_s);
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].identificador, u"Atualização Token INCLUSÃO"_s);
    EXPECT_EQ(rows[0].situacao, u"Integração Concluida"_s);
    EXPECT_EQ(rows[0].resolve, u"0"_s);
    // Neither the password nor the token reaches the log.
    for (const QString &field : { rows[0].envio, rows[0].retorno, rows[0].mensagemRetorno }) {
        // The search is for the piece before the @, so it finds the password both as typed
        // (s3nh@Secreta) and as sent (s3nh%40Secreta).
        EXPECT_FALSE(field.contains(u"s3nh"_s)) << field.toStdString();
        EXPECT_FALSE(field.contains(u"tok-ABC"_s)) << field.toStdString();
    }
    EXPECT_TRUE(rows[0].envio.contains(u"password=******"_s)) << rows[0].envio.toStdString();
}

// A token lives 120 minutes from the pointer of its login resource, the limit included. Issued at
// 10:00:00, it is still used at 12:00:00 without a request, and at 12:00:01 a new login replaces
// it.
TEST_F(Autenticacao, ReusesTheTokenAtItsLimitAndRenewsItOneSecondLater)
{
    fake::HttpPeer peer;
    ravexLogin(peer);
    peer.route("GET", "/rotas", respostaJson(200, R"({"success":true,"data":[]})"));
    parametros(u"X"_s, 1);
    // The last two arguments are the stored token and its issue time. Together they stand for an
    // earlier login, so this test needs none of its own to fill the cache.
    api(1, peer.url(), u"usuario"_s, u"senha1"_s, u"guardado-token"_s, u"15/12/2026 10:00:00"_s);
    form->show();

    monitoring::definirRelogio([] { return kEmitido.addSecs(120 * 60); });
    ASSERT_TRUE(autenticar());
    EXPECT_EQ(logins(peer), 0);
    EXPECT_EQ(form->tokens().accessToken, u"guardado-token"_s);

    // The stored token goes as the bearer of the next call.
    recurso(1, u"obterRotas"_s, u"rotas?"_s, u"14/12/2026 00:00:00"_s);
    // Only the request matters here, whatever the return makes of the answer.
    (void)monitoring::RavexRotas(*form, form->contexto(), form->tokens())
        .obterRotas(u"obterRotas"_s, QString());
    // No login has been made up to here, so the last request is the routes call and its header
    // shows the cached token in use.
    EXPECT_EQ(peer.lastRequest().header("Authorization"), "Bearer guardado-token");

    monitoring::definirRelogio([] { return kEmitido.addSecs(120 * 60 + 1); });
    ASSERT_TRUE(autenticar());
    EXPECT_EQ(logins(peer), 1);
    EXPECT_EQ(form->tokens().accessToken, QString::fromLatin1(kToken));
}

TEST_F(Autenticacao, PathFindSendsItsCodesAsJson)
{
    fake::HttpPeer peer;
    peer.route("POST", "/login", respostaJson(200, R"({"token":"pf-token-77"})"));
    parametros(u"P"_s, 2);
    api(2, peer.url(), u"user-pf"_s, u"uuid-secret-1"_s);
    form->show();

    ASSERT_TRUE(autenticar(2, u"AUTHENTICATE"_s));
    // The third argument of api(), a password for the other layout, is sent here as uuid. The
    // comparison is byte for byte, so key order and the absence of spaces count too.
    EXPECT_EQ(peer.lastRequest().body,
        R"({"operationCode":"OPR","userCode":"user-pf","uuid":"uuid-secret-1"})");
    EXPECT_EQ(peer.lastRequest().header("Content-Type"), "application/json");
    EXPECT_EQ(form->tokens().accessToken, u"pf-token-77"_s);
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 1);
    // Masking replaces the value and leaves the key, so the row still shows which fields were
    // sent.
    EXPECT_TRUE(rows[0].envio.contains(u"\"uuid\":\"******\""_s)) << rows[0].envio.toStdString();
    EXPECT_FALSE(rows[0].retorno.contains(u"pf-token-77"_s));
}

TEST_F(Autenticacao, AFailedLoginIsReportedAndDoesNotExtendTheStoredToken)
{
    fake::HttpPeer peer;
    peer.route(
        "POST", "/login", respostaJson(401, R"({"error":"invalid_grant","senha":"senha1"})"));
    parametros(u"X"_s, 1);
    api(1, peer.url(), u"usuario"_s, u"senha1"_s, u"velho-token-1"_s, u"15/12/2026 07:00:00"_s);
    form->show();
    // The stored token was issued at 07:00 and the clock says 10:00, which is 180 minutes against
    // a limit of 120. The login is therefore attempted; with a fresher token the peer's 401 would
    // never be met.
    monitoring::definirRelogio([] { return kEmitido; });

    // The login's failure ends the operation: its line and its row are written here.
    const auto r = autenticar();
    EXPECT_EQ(r.estado, monitoring::Resultado::Estado::Encerrado);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.identificador, u"Validação Token Pendente"_s);
    EXPECT_EQ(r.recurso, u"Authenticate"_s);
    EXPECT_TRUE(
        lines().contains(u"Erro ao executar {\"error\":\"invalid_grant\",\"senha\":\"******\"}"_s))
        << lines().join(u" / "_s).toStdString();
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 1);
    // The row and the result name the same failure differently: the row records the token update
    // that failed, the result tells the caller that validation is pending. Resolve is 1 on this
    // row and 0 on that of a successful login.
    EXPECT_EQ(rows[0].identificador, u"Atualização Token Falha INCLUSÃO"_s);
    EXPECT_EQ(rows[0].situacao, u"Integração Pendente (Falha)"_s);
    EXPECT_EQ(rows[0].resolve, u"1"_s);
    // The pointer has to stay at 07:00:00. Moved to the time of the failed attempt, it would make
    // the expired token count as fresh for another 120 minutes.
    EXPECT_EQ(scalar(u"SELECT ponteiro_integracao FROM velka_mat.integracao_recurso "
                     u"WHERE nome_recurso = 'Authenticate'"_s),
        u"15/12/2026 07:00:00"_s);
}

// A login answered by another host is no login: a redirect away from the login's host is not
// followed, and no token of another host is kept or stored.
TEST_F(Autenticacao, ALoginRedirectedToAnotherHostFails)
{
    struct Caso {
        const char *layoutIntegracao;
        int status;
    };
    for (const Caso &c : { Caso { "X", 302 }, Caso { "X", 301 }, Caso { "P", 303 } }) {
        SCOPED_TRACE(std::string(c.layoutIntegracao) + " " + std::to_string(c.status));
        semCadastro();
        form->vErro = false; // each case a fresh operation
        fake::HttpPeer outro;
        // The second peer answers any path with a token under both field names, so a followed
        // redirect would look like a successful login in either layout. Only then does the failure
        // expected below prove that it was not followed.
        outro.setFallback([](const fake::RecordedRequest &) {
            return respostaJson(
                200, R"({"access_token":"tok-OUTRO-0123456","token":"tok-OUTRO-0123456"})");
        });
        fake::HttpPeer peer;
        peer.route("POST", "/login",
            fake::Reply(c.status, { { "Location", outro.url(u"/login"_s).toEncoded() } }));
        parametros(QString::fromLatin1(c.layoutIntegracao), 1);
        api(1, peer.url());
        reshow(); // the company's layout read anew
        EXPECT_FALSE(autenticar());
        EXPECT_TRUE(outro.requests().isEmpty());
        EXPECT_NE(form->tokens().accessToken, u"tok-OUTRO-0123456"_s);
        // COALESCE shows a NULL token as a dash, so the comparison holds just when the column was
        // left unset; a stored token would appear as itself.
        EXPECT_EQ(scalar(u"SELECT COALESCE(token, '-') FROM velka_mat.integracao_api"_s), u"-"_s);
        EXPECT_TRUE(lines().contains(u"Erro ao executar Falha de Comunicação, o serviço respondeu "
                                     u"com um redirecionamento (HTTP %1) que não foi seguido, "
                                     u"verifique a URL no Cadastro de API"_s.arg(c.status)))
            << lines().join(u'\n').toStdString();
        ASSERT_EQ(logRows().size(), 1);
        EXPECT_EQ(logRows()[0].identificador, u"Atualização Token Falha INCLUSÃO"_s);
    }
}

// A token that is JSON null or false is none: the login fails and stores nothing.
TEST_F(Autenticacao, ANullOrFalseTokenIsNoToken)
{
    struct Caso {
        const char *layoutIntegracao;
        QByteArray resposta;
    };
    // The general field search gives JSON null and false as the texts "null" and "false". Taken as
    // they come, those would be non-empty tokens, stored and sent as a bearer, so the login has to
    // refuse them.
    for (const Caso &c : { Caso { "X", R"({"access_token":null,"token_type":"bearer"})" },
             Caso { "P", R"({"token":false})" } }) {
        SCOPED_TRACE(c.layoutIntegracao);
        semCadastro();
        form->vErro = false; // each case a fresh operation
        fake::HttpPeer peer;
        peer.route("POST", "/login", respostaJson(200, c.resposta));
        parametros(QString::fromLatin1(c.layoutIntegracao), 1);
        api(1, peer.url());
        reshow(); // the company's layout read anew
        const auto r = autenticar();
        EXPECT_FALSE(r);
        EXPECT_EQ(scalar(u"SELECT COALESCE(token, '-') FROM velka_mat.integracao_api"_s), u"-"_s);
        EXPECT_EQ(r.identificador, u"Validação Token Pendente"_s);
        EXPECT_EQ(logRows().last().identificador, u"Atualização Token Falha INCLUSÃO"_s);
    }
}

// A token goes in a header of every later call: one holding a control character, or longer than
// its column, fails the login with the reason and stores nothing.
TEST_F(Autenticacao, AHostileTokenFailsTheLoginAndStoresNothing)
{
    struct Caso {
        const char *label;
        const char *layoutIntegracao;
        std::string token;
        QString linha;
    };
    // The placeholder takes the provider's name, so the expected line also checks that the refusal
    // names the service whose layout the case uses.
    const QString controle = u"O token recebido do serviço %1 contém caracteres de controle e foi "
                             u"recusado; nada foi gravado."_s;
    const QString longo = u"O token recebido do serviço %1 é longo demais para o Cadastro de API "
                          u"(até 4000 caracteres) e foi recusado; nada foi gravado."_s;
    // The NUL case passes its length, 15: eleven characters, the NUL and three more. Built from a
    // plain C string it would end at the NUL and become an ordinary token of eleven. The last case
    // is one character past the 4000 that the column takes.
    const Caso casos[] = {
        { "CR and LF", "X", "tok-0123456\r\nX-Injetado: 1", controle.arg(u"Ravex"_s) },
        { "a lone LF", "P", "tok-0123456\nGET /smuggled", controle.arg(u"PathFind"_s) },
        { "NUL", "X", std::string("tok-0123456\0abc", 15), controle.arg(u"Ravex"_s) },
        { "a tab", "P", "tok-0123456\tabc", controle.arg(u"PathFind"_s) },
        { "DEL", "X", "tok-0123456\x7f", controle.arg(u"Ravex"_s) },
        { "past its column", "X", std::string(4001, 'a'), longo.arg(u"Ravex"_s) },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.label);
        semCadastro();
        form->vErro = false; // each case a fresh operation
        // Several cases expect the very same line, for example CR and LF and NUL in layout X. A
        // line left from an earlier round would satisfy the search even if the current one showed
        // nothing.
        form->memoRetorno->clear();
        // The field is chosen by the provider's kind of login, so the token lands where that login
        // looks for it. The JSON writer escapes CR, LF, tab and NUL, which keeps the body valid;
        // the characters become real ones again when the answer is parsed.
        nlohmann::json answer;
        answer[monitoring::provedor(QString::fromLatin1(c.layoutIntegracao)).login
                    == monitoring::Login::TokenFormulario
                ? "access_token"
                : "token"]
            = c.token;
        fake::HttpPeer peer;
        peer.route("POST", "/login", respostaJson(200, QByteArray::fromStdString(answer.dump())));
        parametros(QString::fromLatin1(c.layoutIntegracao), 1);
        api(1, peer.url());
        reshow(); // the company's layout read anew
        const auto r = autenticar();
        EXPECT_FALSE(r);
        EXPECT_EQ(scalar(u"SELECT COALESCE(token, '-') FROM velka_mat.integracao_api"_s), u"-"_s);
        EXPECT_TRUE(lines().contains(c.linha)) << lines().join(u'\n').toStdString();
        EXPECT_EQ(colourOf(c.linha), TF_IntegracaoMonitoramentoViagens::clVermelho());
        EXPECT_EQ(r.identificador, u"Validação Token Pendente"_s);
        EXPECT_EQ(logRows().last().identificador, u"Atualização Token Falha INCLUSÃO"_s);
    }
}

// A token the login's answer brings is masked wherever its answer lands, whole or cut: a short
// one, one that the excerpt's cut at 2,000 characters parts, and one longer than its column
// (refused); in an answer the login accepts and in one it refuses.
TEST_F(Autenticacao, ATokenInTheAnswerIsMaskedWhereverTheAnswerIsCut)
{
    // Letters in no repeating pattern, so that any run of them shown betrays it; each case's its
    // own (the form's log keeps the tokens it has met).
    const auto tokenOf = [](qsizetype length, quint32 seed) {
        const QString letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
        QString token = u"tok-"_s;
        // A linear congruential generator in 32-bit unsigned arithmetic, where overflow wraps by
        // definition. The letter comes from the top eight bits, since the low bits of such a
        // generator repeat quickly. The same seed gives the same token, so a failure can be
        // repeated. The length counts the prefix: 36 means four fixed characters and 32 generated
        // ones.
        for (quint32 x = seed; token.size() < length;) {
            x = x * 1664525u + 1013904223u;
            token += letters[int((x >> 24) % quint32(letters.size()))];
        }
        return token;
    };
    // Whether `texto` shows a run of the token's characters (any run of 23 holds one of these).
    const auto mostraParte = [](const QString &texto, const QString &token) {
        // Looks for the token's blocks of 12 at positions 0, 12, 24 and so on. The longest run
        // that can miss them all has 22 characters; one from 1 to 23 already holds the block from
        // 12 to 23. Shorter remains can pass unnoticed.
        for (qsizetype i = 0; i + 12 <= token.size(); i += 12)
            if (texto.contains(QStringView(token).sliced(i, 12))) return true;
        return false;
    };
    struct Caso {
        const char *label;
        qsizetype tamanho;
        int status;
    };
    // In the answer the token begins after 17 characters, so one of 2000 fills positions 17 to
    // 2016 and an excerpt of 2000 characters holds just 1983 of it. Masking applied after the cut
    // would search for the whole token and not find it.
    const Caso casos[] = {
        { "short, accepted", 36, 200 },
        { "short, refused", 36, 401 },
        { "at the cut, accepted", 2000, 200 },
        { "at the cut, refused", 2000, 401 },
        { "past its column, accepted", 4001, 200 },
        { "past its column, refused", 4001, 401 },
    };
    quint32 seed = 1;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.label);
        semCadastro();
        form->vErro = false; // each case a fresh operation
        form->memoRetorno->clear();
        const QString token = tokenOf(c.tamanho, seed++);
        nlohmann::json answer;
        answer["access_token"] = token.toStdString();
        fake::HttpPeer peer;
        peer.route(
            "POST", "/login", respostaJson(c.status, QByteArray::fromStdString(answer.dump())));
        parametros(u"X"_s, 1);
        api(1, peer.url());
        reshow(); // the company's layout read anew
        const auto r = autenticar();
        // Two conditions decide: the status, and the column's limit of 4000. The token of 4001
        // therefore fails even with a 200, by the refusal and not by the peer's answer.
        EXPECT_EQ(bool(r), c.status == 200 && c.tamanho <= 4000);
        const QList<LogRow> rows = logRows();
        ASSERT_FALSE(rows.isEmpty());
        // Shows that the answer did reach the row in masked form. With an empty column the checks
        // below would pass without having tested anything.
        EXPECT_TRUE(rows.last().retorno.contains(u"******"_s)) << rows.last().retorno.toStdString();
        const std::pair<const char *, QString> lugares[] = {
            { "the progress lines", lines().join(u'\n') },
            { "json_retorno", rows.last().retorno },
            { "mensagem_retorno", rows.last().mensagemRetorno },
        };
        for (const auto &[lugar, texto] : lugares)
            EXPECT_FALSE(mostraParte(texto, token)) << lugar << ": " << texto.toStdString();
    }
}

// A token in any letters is the one the login's answer holds, raw or escaped: it is stored, sent
// as the bearer of the next call and masked in the progress lines and the log row, though the
// answer echoes it.
TEST_F(Autenticacao, ATokenInAnyLettersIsTheOneStoredSentAndMasked)
{
    struct Caso {
        const char *label;
        const char *layoutIntegracao;
        const char *chave;  // the login answer's field that holds the token
        // The routes call belongs to the Ravex layout, so the PathFind case stops after the stored
        // token and the masking have been checked.
        bool consultaRotas; // whether the layout's next call (the routes) is made and its bearer
                            // read
        QString token;
        QByteArray resposta; // empty: {chave: token, "eco": token}, the token as UTF-8
    };
    const Caso casos[] = {
        { "accented letters", "X", "access_token", true, u"tok-çãoQ81aZ7xW"_s, {} },
        { "beyond the first plane", "P", "token", false, u"tok-😀𝔱-5kq2Lm"_s, {} },
        { "escaped in the answer", "X", "access_token", true, u"tok-ção-99xQrT"_s,
            R"({"access_token":"tok-\u00e7\u00e3o-99xQrT","eco":"tok-\u00e7\u00e3o-99xQrT"})" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.label);
        semCadastro();
        form->vErro = false; // each case a fresh operation
        form->memoRetorno->clear();
        QByteArray resposta = c.resposta;
        if (resposta.isEmpty()) {
            nlohmann::json answer;
            answer[c.chave] = c.token.toStdString();
            answer["eco"] = c.token.toStdString();
            resposta = QByteArray::fromStdString(answer.dump());
        }
        fake::HttpPeer peer;
        peer.route("POST", "/login", respostaJson(200, resposta));
        peer.route("GET", "/rotas", respostaJson(200, R"({"success":true,"data":[]})"));
        parametros(QString::fromLatin1(c.layoutIntegracao), 1);
        api(1, peer.url());
        reshow(); // the company's layout read anew
        ASSERT_TRUE(autenticar());
        EXPECT_EQ(form->tokens().accessToken, c.token);
        EXPECT_EQ(scalar(u"SELECT token FROM velka_mat.integracao_api"_s), c.token);
        const QList<LogRow> rows = logRows();
        ASSERT_EQ(rows.size(), 1);
        const std::pair<const char *, QString> lugares[] = {
            { "the progress lines", lines().join(u'\n') },
            { "json_retorno", rows.last().retorno },
            { "mensagem_retorno", rows.last().mensagemRetorno },
        };
        for (const auto &[lugar, texto] : lugares) {
            EXPECT_FALSE(texto.contains(c.token)) << lugar << ": " << texto.toStdString();
            // Six UTF-16 units from just after the prefix, for example "çãoQ81" of the first
            // token. They catch a mask that spoils part of the token, so that the whole no longer
            // matches, but leaves its special letters readable.
            EXPECT_FALSE(texto.contains(c.token.mid(4, 6))) << lugar << ": " << texto.toStdString();
        }
        EXPECT_TRUE(rows.last().retorno.contains(u"******"_s)) << rows.last().retorno.toStdString();
        if (!c.consultaRotas) continue;
        recurso(1, u"obterRotas"_s, u"rotas?"_s, u"14/12/2026 00:00:00"_s);
        (void)monitoring::RavexRotas(*form, form->contexto(), form->tokens())
            .obterRotas(u"obterRotas"_s, QString());
        EXPECT_EQ(peer.lastRequest().header("Authorization"), "Bearer " + c.token.toUtf8());
    }
}

// A service may echo the password in any form it travelled in; a password too short to mask
// keeps the service's whole text out of the pane and the log.
TEST_F(Autenticacao, AnEchoedPasswordIsMaskedInEveryFormOrTheAnswerLeftOut)
{
    struct Caso {
        QString senha;
        QByteArray resposta;
        QString linha;
    };
    // The first password needs escaping in both notations: & becomes &amp; in HTML and %26 in a
    // URL. The second has ten bytes, three full Base64 groups and one byte over. The third has
    // three characters, too few to mask, so a fixed notice takes the place of the whole answer.
    const QList<Caso> casos = {
        { u"p&ss<word>1"_s, R"({"html":"p&amp;ss&lt;word&gt;1","url":"p%26ss%3Cword%3E1"})",
            u"Erro ao executar {\"html\":\"******\",\"url\":\"******\"}"_s },
        // The last group's bits depend on what follows the secret; its stable part goes.
        { u"segredo-77"_s, R"({"b64":"c2VncmVkby03Nw=="})",
            u"Erro ao executar {\"b64\":\"******"_s },
        { u"abc"_s, R"({"error":"abc"})",
            u"Erro ao executar (resposta do serviço não exibida: a senha ou o token desta "
            u"integração é curto demais para ser ocultado com segurança)"_s },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.senha.toStdString());
        semCadastro();
        // A new form, not a reshown one: the form's log remembers secrets, and one from an earlier
        // case could mask text in this one. The global pointer must follow at once, since it would
        // otherwise still point to the deleted form. The company is set before show(), which reads
        // its parameters.
        delete form;
        form = new TF_IntegracaoMonitoramentoViagens;
        F_IntegracaoMonitoramentoViagens = form;
        form->vCodigoEmpresa = 1;
        form->tempoLimiteMs = 1500;
        fake::HttpPeer peer;
        peer.route("POST", "/login", respostaJson(401, c.resposta));
        parametros(u"X"_s, 1);
        api(1, peer.url(), u"usuario"_s, c.senha);
        form->show();
        EXPECT_FALSE(autenticar());
        const QStringList mostradas = lines();
        // Compares the start of a line, because in the Base64 case the characters after the mask
        // are left open; the expected text stops right at the asterisks.
        EXPECT_TRUE(std::any_of(mostradas.begin(), mostradas.end(), [&](const QString &l) {
            return l.startsWith(c.linha);
        })) << mostradas.join(u" / "_s).toStdString();
        for (const LogRow &row : logRows()) {
            EXPECT_FALSE(row.retorno.contains(u"c2VncmVkby03Nw"_s)) << row.retorno.toStdString();
            EXPECT_FALSE(row.retorno.contains(u"&amp;ss"_s)) << row.retorno.toStdString();
        }
    }
}

TEST_F(Autenticacao, AMissingLoginResourceShowsBothRefusalsAndAborts)
{
    parametros(u"X"_s, 1);
    // The API row is inserted by hand because api() also registers the login resource, whose
    // absence is the point here.
    host->exec(u"INSERT INTO velka_mat.integracao_api (id_integracao_api, usuario, senha, url) "
               u"VALUES (1, 'u', 's', 'http://127.0.0.1:9/')"_s);
    form->show();
    // Both checks show their lines; the operation stops at the second.
    const auto r = autenticar();
    EXPECT_EQ(r.estado, monitoring::Resultado::Estado::Parado);
    // mid(1) drops the line shown ahead of the two refusals. The comparison is of the whole
    // remaining list, so a third line, such as one from an attempted request, would fail it.
    EXPECT_EQ(lines().mid(1),
        QStringList({ u"Atenção, recurso login não parametrizado no Console de Integração"_s,
            u"Atenção, recurso Authenticate não parametrizado na API 1, verifique no console de "
            u"Integração."_s }));
    EXPECT_EQ(r.identificador, u"Recurso Pendente"_s);
    // The three ways to fail stay distinguishable by status: 999 for a stop at the registry check,
    // 0 for a timeout, and the HTTP status when the peer did answer.
    EXPECT_EQ(r.status, 999);
    EXPECT_EQ(colourOf(lines()[1]), TF_IntegracaoMonitoramentoViagens::clVermelho());
}

TEST_F(Autenticacao, TimesOutWithTheTransportsReason)
{
    fake::HttpPeer peer;
    peer.setNeverAnswer(true);
    parametros(u"X"_s, 1);
    api(1, peer.url());
    form->show();
    // Shortened after show() and before the login, so the silent peer costs the test 300 ms. A
    // timeout still has to leave its log row, although there is no answer to record.
    form->tempoLimiteMs = 300;
    const auto r = autenticar();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.falhaHttp, net::Response::Failure::Timeout);
    ASSERT_EQ(logRows().size(), 1);
    EXPECT_EQ(logRows()[0].situacao, u"Integração Pendente (Falha)"_s);
}

TEST_F(Autenticacao, WorksOverVerifiedHttpsOnly)
{
    // The trusted peer goes first to show that the setup works over TLS. The second login then
    // differs in the certificate, so its failure can be put down to that.
    fake::HttpPeer trusted({ fake::HttpPeer::Tls::Trusted });
    ravexLogin(trusted);
    parametros(u"X"_s, 1);
    api(1, trusted.url());
    form->show();
    ASSERT_TRUE(trusted.url().toString().startsWith(u"https://"_s));
    EXPECT_TRUE(autenticar());

    fake::HttpPeer untrusted({ fake::HttpPeer::Tls::Untrusted });
    ravexLogin(untrusted);
    // The token must be cleared with the address. The first login has just stored a valid one, and
    // with it the second call would succeed from the cache without ever contacting the untrusted
    // peer.
    host->exec(u"UPDATE velka_mat.integracao_api SET url = '%1', token = NULL"_s.arg(
        untrusted.url().toString()));
    EXPECT_FALSE(autenticar());
    for (const auto &r : untrusted.requests())
        EXPECT_TRUE(r.body.isEmpty()) << "a request reached a peer that was not verified";
}

TEST_F(Autenticacao, AnAddressWithoutSchemeIsTakenAsHttps)
{
    fake::HttpPeer plain;
    ravexLogin(plain);
    parametros(u"X"_s, 1);
    api(1, QUrl(u"127.0.0.1:%1/"_s.arg(plain.port())));
    form->show();
    // The listener speaks plain HTTP and cannot complete a TLS handshake. The limit bounds the
    // wait in case neither side gives up first.
    form->tempoLimiteMs = 1000;
    EXPECT_FALSE(autenticar());
    // No request with the password ever reached the plain-http listener.
    for (const auto &r : plain.requests())
        EXPECT_FALSE(r.body.contains("senha")) << r.body.toStdString();
}

// The one call keeps the whole answer for the step that reads it, and masks only what a line
// shows of it: its start, cut and marked, whatever the answer's size and wherever a secret echoes.
class Chamada : public MonitoringTest { };

TEST_F(Chamada, MasksOnlyTheStartOfTheAnswerThatALineShows)
{
    struct Caso {
        const char *label;
        qsizetype bytes;
        const char16_t *sinal;
    };
    // The first case stays below 2,000 characters and so has no sign. In the others the sign gives
    // the length of the answer as received, with the digits grouped by dots.
    const Caso casos[] = {
        { "1 KB", 1 << 10, u"" },
        { "64 KB", 64 << 10, u" […] (texto cortado: exibidos 2.000 de 65.536 caracteres)" },
        { "1 MB", 1 << 20, u" […] (texto cortado: exibidos 2.000 de 1.048.576 caracteres)" },
        { "10 MB", 10 << 20, u" […] (texto cortado: exibidos 2.000 de 10.485.760 caracteres)" },
    };
    const QByteArray token = "tk-0123456789";
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.label);
        const QByteArray inicio = R"({"eco":")" + token + R"(","dados":")";
        const QByteArray fim = R"(","fim":")" + token + R"("})";
        // The filler makes up the exact size: start and end take 32 and 24 bytes, so the 1 KB body
        // has 968 bytes between them. All of it is ASCII, hence bytes and characters count the
        // same. A token at each end shows that the far one does not disturb the excerpt.
        const QByteArray corpo
            = inicio + QByteArray(c.bytes - inicio.size() - fim.size(), 'd') + fim;
        fake::HttpPeer peer;
        peer.route("GET", "/status", respostaJson(200, corpo));
        TestLog log;
        log.lembrarSegredo(QString::fromLatin1(token));
        const monitoring::Resposta r = monitoring::executarChamada(
            { "GET", peer.url(u"/status"_s).toString(), {} }, {}, {}, u"Ravex"_s, 5000, log);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.texto, QString::fromLatin1(corpo));
        // The expected text is masked first and cut afterwards. The mask is seven characters
        // shorter than the token, so cutting first would end the excerpt elsewhere, while the sign
        // still counts the unmasked answer.
        QString masked
            = QString::fromLatin1(corpo).replace(QString::fromLatin1(token), u"******"_s);
        EXPECT_EQ(r.textoExibivel(), masked.left(2000) + QString::fromUtf16(c.sinal));
    }
}

class Log : public MonitoringTest { };

TEST_F(Log, CutsTheAnswerAtTwoThousandCharactersAndKeepsTheRequestWhole)
{
    parametros(u"X"_s, 1);
    api(1, QUrl(u"http://127.0.0.1:9/"_s));
    recurso(1, u"enviarPedido"_s, u"pedido"_s);
    form->show();
    const QString answer = QString(2500, u'x');
    const QString request = QString(3000, u'y');
    // The resource is registered as enviarPedido and logged in capitals, so the look-up must
    // ignore case. No message is passed, and the answer fills that column as well, cut to the same
    // 2000.
    form->GravarLogIntegracao(u"ENVIARPEDIDO"_s, 0, {}, answer, request, u"12"_s, 415, 1);
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].retorno.size(), 2000);
    EXPECT_EQ(rows[0].mensagemRetorno.size(), 2000);
    EXPECT_EQ(rows[0].envio.size(), 3000);
    EXPECT_EQ(rows[0].identificador, u"INCLUSÃO"_s);
    EXPECT_EQ(rows[0].situacao, u"ERRO DESCONHECIDO"_s);
    EXPECT_EQ(rows[0].resolve, u"1"_s);
    EXPECT_EQ(rows[0].chave, u"12"_s);
}

// Each text fits its column whether Oracle counts it in characters or in UTF-8 bytes: accented
// letters take two bytes, and the passed message is cut too.
TEST_F(Log, CutsEachTextToItsColumnInBytes)
{
    parametros(u"X"_s, 1);
    api(1, QUrl(u"http://127.0.0.1:9/"_s));
    recurso(1, u"enviarPedido"_s, u"pedido"_s);
    form->show();
    struct Case {
        const char *label;
        QString answer;
        std::optional<QString> message;
        QString key;
        int answerBytes, messageBytes, keyBytes;
    };
    // The byte counts follow from two bytes per accented letter. 2500 é are cut to 1000 letters,
    // 2000 bytes. With a leading "a", 999 ç give 1999 bytes and one more would make 2001, so the
    // odd byte stays unused. The key has 300 bytes and keeps 50 letters, 100 bytes.
    const Case cases[] = {
        { "an accented answer", QString(2500, u'é'), std::nullopt, u"1"_s, 2000, 2000, 1 },
        { "an accented message passed", u"ok"_s, QString(2500, u'ã'), u"2"_s, 2, 2000, 1 },
        { "an odd edge keeps whole letters", u"a"_s + QString(2500, u'ç'), std::nullopt,
            QString(150, u'õ'), 1999, 1999, 100 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        host->exec(u"DELETE FROM velka_mat.integracao_log"_s);
        form->GravarLogIntegracao(
            u"ENVIARPEDIDO"_s, 0, {}, c.answer, u"{}"_s, c.key, 415, 1, false, c.message);
        EXPECT_EQ(scalar(u"SELECT octet_length(json_retorno) || '|' || "
                         "octet_length(mensagem_retorno) || '|' || octet_length(chave) FROM "
                         "velka_mat.integracao_log"_s),
            u"%1|%2|%3"_s.arg(c.answerBytes).arg(c.messageBytes).arg(c.keyBytes));
        const auto rows = logRows();
        ASSERT_EQ(rows.size(), 1);
        // A letter cut in half could not be read back as the same letter, so the prefix check also
        // proves that the cut falls between letters.
        EXPECT_TRUE(c.answer.startsWith(rows[0].retorno));
        EXPECT_TRUE(c.message.value_or(c.answer).startsWith(rows[0].mensagemRetorno));
    }
}

TEST_F(Log, WritesNothingForAResourceTheRegistryLacks)
{
    parametros(u"X"_s, 1);
    api(1, QUrl(u"http://127.0.0.1:9/"_s));
    form->show();
    // No resource of this name is registered, and a log row needs one. The call has to return
    // quietly, without an error and without a row.
    form->GravarLogIntegracao(u"Parametrização"_s, 0, {}, {}, {}, {}, 999, 1);
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(Log, TheRouteReturnPointerMovesOnlyWithTheReturnItself)
{
    parametros(u"X"_s, 1);
    api(1, QUrl(u"http://127.0.0.1:9/"_s));
    recurso(1, u"obterRotas"_s, u"rotas?"_s, u"01/12/2026 00:00:00"_s);
    form->show();
    // Logged once as a success and once as a failure, in two spellings, so neither status nor case
    // makes the log writer move the pointer. A login's pointer, by contrast, does change when the
    // login succeeds.
    form->GravarLogIntegracao(u"obterRotas"_s, 0, {}, {}, {}, {}, 200, 1);
    form->GravarLogIntegracao(u"OBTERROTAS"_s, 0, {}, {}, {}, {}, 500, 1);
    EXPECT_EQ(logRows().size(), 2);
    EXPECT_EQ(scalar(u"SELECT ponteiro_integracao FROM velka_mat.integracao_recurso "
                     u"WHERE nome_recurso = 'obterRotas'"_s),
        u"01/12/2026 00:00:00"_s);
}

class Parametros : public MonitoringTest { };

// A provider whose API id column comes with an upgrade script: until the script runs, its companies
// read which upgrade is missing, and every other provider's parameters still open.
TEST_F(Parametros, AProviderColumnAnUpgradeAddsIsNamedUntilTheUpgradeRuns)
{
    static constexpr monitoring::ColunaDeAtualizacao kAtualizacoes[] = {
        { u"id_api_vigia", u"hostdb/upgrade/009_id_api_vigia" },
    };
    const monitoring::Provedor vigia { .layoutIntegracao = u"V",
        .colunaApi = u"id_api_vigia",
        .nome = u"Vigia",
        .atualizacoes = kAtualizacoes };
    parametros(u"T"_s, 1);
    // Runs the statement against the real table, so a column that does not exist fails in the
    // database. For the new provider it can be called only after the column is added; until then
    // just the text of its statement is compared.
    const auto abre = [](const monitoring::Provedor &p) {
        db::Query q(u"Data_Base"_s);
        q.setSql(monitoring::sqlParametros(p));
        q.param(u"codigo_empresa"_s).setInteger(1);
        q.open();
        return q.fieldByName(u"layout_integracao"_s).asString();
    };

    EXPECT_EQ(monitoring::parametrosPendentes(vigia),
        u"O banco de dados precisa ser atualizado: falta a coluna "
        u"VELKA_VEN.PARAMETROS.ID_API_VIGIA. Peça ao administrador do sistema que aplique a "
        u"atualização hostdb/upgrade/009_id_api_vigia (.oracle.sql no Oracle, .postgresql.sql no "
        u"PostgreSQL)."_s);
    EXPECT_EQ(monitoring::sqlParametros(vigia),
        u"SELECT layout_integracao, id_api_vigia FROM velka_ven.parametros "
        u"WHERE codigo_empresa = :codigo_empresa"_s);
    // Each provider's statement has to name its own API column alone. If one statement listed the
    // columns of all, a single missing upgrade would keep every company from opening its
    // parameters.
    for (const monitoring::Provedor &p : monitoring::provedores()) {
        SCOPED_TRACE(p.nome.toString().toStdString());
        EXPECT_TRUE(monitoring::parametrosPendentes(p).isEmpty());
        EXPECT_EQ(abre(p), u"T"_s);
    }

    host->exec(u"ALTER TABLE velka_ven.parametros ADD COLUMN id_api_vigia integer"_s);
    // The guard drops the column however the test ends, even through an exception, so later tests
    // meet the table without it. It is created after the ALTER, so there is a column to drop.
    const auto remove = qScopeGuard(
        [&] { host->exec(u"ALTER TABLE velka_ven.parametros DROP COLUMN id_api_vigia"_s); });
    EXPECT_TRUE(monitoring::parametrosPendentes(vigia).isEmpty());
    EXPECT_EQ(abre(vigia), u"T"_s);
}

class Progresso : public MonitoringTest { };

TEST_F(Progresso, ColoursEachKindOfLineAndLeavesAnEmptyLineAfterIt)
{
    form->exibirLog(u"passo"_s, TF_IntegracaoMonitoramentoViagens::clPreto());
    form->exibirLog(u"falha"_s, TF_IntegracaoMonitoramentoViagens::clVermelho());
    // Each call adds its line and an empty one, so the text ends in a single line break after the
    // last message.
    EXPECT_EQ(form->memoRetorno->toPlainText(), u"passo\n\nfalha\n"_s);
    EXPECT_EQ(colourOf(u"falha"_s), TF_IntegracaoMonitoramentoViagens::clVermelho());
    QTextBlock b = form->memoRetorno->document()->begin();
    EXPECT_EQ(b.begin().fragment().charFormat().fontWeight(), QFont::Normal);
}

// A line longer than any other is cut between two characters, never inside a surrogate pair, and
// its sign counts characters.
TEST_F(Progresso, ALongLineIsCutBetweenCharacters)
{
    const QString face = u"\U0001F600"_s;
    struct Caso {
        const char *label;
        QString linha;
        QString mostrado;
    };
    // The limit is 3000 UTF-16 units, while the sign counts characters. 2999 x and five faces are
    // 3009 units but 3004 characters; a cut at 3000 would split the first face, so 2999 are shown.
    // 2000 faces are 4000 units, of which 3000 hold exactly 1500 faces. A line of exactly 3000
    // gets no sign.
    const Caso casos[] = {
        { "as long as a line may be", QString(3000, u'x'), QString(3000, u'x') },
        { "a cut inside a pair", QString(2999, u'x') + face.repeated(5),
            QString(2999, u'x') + u" […] (texto cortado: exibidos 2.999 de 3.004 caracteres)"_s },
        { "pairs only", face.repeated(2000),
            face.repeated(1500) + u" […] (texto cortado: exibidos 1.500 de 2.000 caracteres)"_s },
        { "accented letters", QString(3500, u'é'),
            QString(3000, u'é') + u" […] (texto cortado: exibidos 3.000 de 3.500 caracteres)"_s },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.label);
        form->memoRetorno->clear();
        form->exibirLog(c.linha, TF_IntegracaoMonitoramentoViagens::clVermelho());
        const QString shown = form->memoRetorno->toPlainText().section(u'\n', 0, 0);
        EXPECT_EQ(shown.size(), c.mostrado.size());
        EXPECT_EQ(shown, c.mostrado);
    }
}

TEST_F(Progresso, TheConsoleShowsItsBoxForFailuresOnlyIn5860)
{
    // The box depends on this country code, so it is set before the first line. With a console
    // registered the lines go there and the form's own pane stays empty; of the three colours just
    // the red one opens a box.
    host->exec(u"UPDATE velka.config_velka SET codigo_pais_empresa = 5860"_s);
    QTextEdit console;
    console.show();
    registrarConsoleIntegracao(&console);
    form->exibirLog(u"Executando Autenticação"_s, TF_IntegracaoMonitoramentoViagens::clPreto());
    form->exibirLog(u"Produto enviado"_s, TF_IntegracaoMonitoramentoViagens::clVerde());
    form->exibirLog(u"Atenção! Falha"_s, TF_IntegracaoMonitoramentoViagens::clVermelho());
    // Unregistered before the checks, because the console is a local widget: an ASSERT that leaves
    // the test early would otherwise leave a pointer to a destroyed object behind.
    registrarConsoleIntegracao(nullptr);
    EXPECT_TRUE(form->memoRetorno->toPlainText().isEmpty());
    EXPECT_TRUE(console.toPlainText().contains(u"Produto enviado"_s));
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].text,
        u"Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro "
        u"retornado.\rAtenção! Falha"_s);
}

TEST_F(Progresso, ASecondClickWhileAnOperationRunsDoesNothing)
{
    fake::HttpPeer peer;
    int logins = 0;
    peer.route("POST", "/login", [&](const fake::RecordedRequest &) {
        ++logins;
        return respostaJson(500, "{}");
    });
    parametros(u"X"_s, 1);
    api(1, peer.url());
    form->show();
    // Queued before the first click, it fires inside the event loop that the first operation runs
    // while it waits for the peer. If the second click were let through, it would log in as well
    // and the count would be 2. The 500 ends the operation at its login, and stepRunning() must be
    // false again after that failure.
    QTimer::singleShot(0, form, [this] { form->btnEnviaCargaClick(); });
    form->btnEnviaCargaClick();
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(form->stepRunning());
}

} // namespace
