// PathFind's trip release through the form's Envia, Resolve and Cancela, against a fake peer.
#include "tests/monitoring/integracao/MonitoringFixture.h"
#include "tests/support/ChildProcess.h"

#include <QThread>

using namespace monitoringtest;

namespace {

// Drives the monitoring form's three buttons against a fake HTTP peer and checks the trip's state,
// the progress lines, the log rows and the requests sent. Envia confirms the loading (0 to 1) and
// then asks for the release (1 to 2), Resolve moves a loaded trip to 2 or a requested one to 3,
// and Cancela takes a released trip back to 0. The state lives in the database, so tests set it
// there, press a button and read it back. Answers must be routed on the peer before the press that
// needs them.
class PathFind : public MonitoringTest {
protected:
    void SetUp() override
    {
        MonitoringTest::SetUp();
        peer.route("POST", "/login", respostaJson(200, R"({"token":"pf-token"})"));
        parametros(u"P"_s, 2);
        api(2, peer.url(), u"pf"_s, u"uuid-1"_s);
        // The :idRoute part is filled from the orders' rota_monitoramento_id, so 77 gives
        // /routes/77/release. Two names differ by one letter but not in their paths' meaning:
        // consultarliberacaoViagem leads to release, consultaliberacaoViagem to status.
        recurso(2, u"confirmarCarregamento"_s, u"loading"_s);
        recurso(2, u"consultarliberacaoViagem"_s, u"routes/:idRoute/release"_s);
        recurso(2, u"liberarViagem"_s, u"routes/:idRoute/release"_s);
        recurso(2, u"consultaliberacaoViagem"_s, u"routes/:idRoute/status"_s);
        recurso(2, u"reverterliberacaoViagem"_s, u"routes/:idRoute/revert"_s);
        host->exec(u"INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa, "
                   u"status_monitoramento) VALUES (500, 1, NULL)"_s);
        // Orders 1 and 3 share point 5 while order 2 has point 9, all on route 77. The
        // confirmation must therefore carry one route with each point once, ["5","9"], which the
        // tests below compare as exact text.
        for (auto [pedido, poi] : { std::pair { 1, "5" }, { 2, "9" }, { 3, "5" } })
            host->exec(
                u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, "
                u"sequencial_romaneio, rota_monitoramento_id, rota_monitoramento_poi, "
                u"codigo_cliente, data_emissao) "
                u"VALUES (%1, 1, 500, '77', '%2', 8, TIMESTAMP '2026-12-10 08:00:00')"_s.arg(pedido)
                    .arg(QString::fromLatin1(poi)));
        // The trip number is set and every row above is in place before the form is shown. A test
        // that changes the company's parameters afterwards has to call reshow().
        form->vSequencialRomaneio = 500;
        form->show();
    }
    // Reads without a WHERE because the fixture inserts a single romaneio; a second row would make
    // the result ambiguous. COALESCE turns the NULL of a trip that was not yet sent into 0, so
    // NULL and a stored 0 look the same to the tests.
    int estado()
    {
        return scalar(u"SELECT COALESCE(status_monitoramento, 0) FROM velka_ven.romaneio"_s)
            .toInt();
    }
    // Updates every romaneio, which is just trip 500 here. It writes the state directly, so a test
    // can start in the middle of the process without the requests that normally lead there.
    void setEstado(int e)
    {
        host->exec(u"UPDATE velka_ven.romaneio SET status_monitoramento = %1"_s.arg(e));
    }

    // A member of the fixture, which the framework builds anew for each test, so routes and
    // recorded requests do not carry over from one test to the next.
    fake::HttpPeer peer;
};

TEST_F(PathFind, EnviaConfirmsTheLoadingAndRequestsTheRelease)
{
    peer.route("POST", "/loading", respostaJson(200, R"({"ok":true})"));
    peer.route("POST", "/routes/77/release", respostaJson(202, R"({"accepted":true})"));
    form->btn_EnviaClick();
    const auto reqs = peer.requests();
    // The first request is the login, so the confirmation is at index 1 and the release at 2. The
    // log rows further down follow the same order. ASSERT stops the test here, as indexing a
    // shorter list would be invalid.
    ASSERT_EQ(reqs.size(), 3);
    EXPECT_EQ(reqs[1].body, R"([{"idRoute":"77","pois":["5","9"]}])");
    EXPECT_EQ(reqs[1].header("Authorization"), "Bearer pf-token");
    EXPECT_EQ(estado(), 2);
    EXPECT_TRUE(lines().contains(u"Carregamento de Pedidos confirmado"_s));
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].identificador, u"Confirmação de Careregamento Concluído INCLUSÃO"_s);
    EXPECT_EQ(rows[1].chave, u"500"_s);
    EXPECT_EQ(rows[2].identificador, u"Liberação de Viagem Concluído INCLUSÃO"_s);
    EXPECT_TRUE(rows[2].envio.endsWith(u"/routes/77/release"_s)) << rows[2].envio.toStdString();
}

// The release counts as accepted with 202 only. The confirmation has already succeeded by then, so
// the trip stops at 1 rather than returning to 0, and Resolve can continue from there.
TEST_F(PathFind, AReleaseAnsweredWith200InsteadOf202LeavesTheTripLoaded)
{
    peer.route("POST", "/loading", respostaJson(200, "{}"));
    peer.route("POST", "/routes/77/release", respostaJson(200, R"({"accepted":false})"));
    form->btn_EnviaClick();
    EXPECT_EQ(estado(), 1);
    EXPECT_TRUE(lines().contains(u"Atenção! Falha na Liberação da Viagem - {\"accepted\":false}"_s))
        << lines().join(u" / "_s).toStdString();
    const auto rows = logRows();
    ASSERT_FALSE(rows.isEmpty());
    // The row of the failed release still carries the confirmation's resource; the identificador
    // is what tells the two steps apart.
    EXPECT_EQ(rows.last().recurso, u"confirmarCarregamento"_s);
    EXPECT_EQ(rows.last().identificador, u"Liberação de Viagem Pendente INCLUSÃO"_s);
    EXPECT_TRUE(rows.last().envio.startsWith(u"Apenas url: "_s));
}

// One failing status and the extra line expected after the failure text. An empty handlerLine
// means that no further line follows, as for 500, so the failure text itself must be the last.
struct StatusCase {
    int status;
    const char16_t *handlerLine;
};
const StatusCase kFalhas[] = {
    { 400, u"Falha de Comunicação, verifique a URL no Cadastro de API" },
    { 404, u"Falha de Comunicação, verifique a URL no Cadastro de API" },
    { 401, u"Acesso não Autorizado, verifique as Credenciais no Cadastro de API" },
    { 403, u"Falha de Comunicação, verifique as regras de Acesso a Internet" },
    { 500, u"" },
};

// Each round can press Envia again because a failed confirmation leaves the trip at 0. The pane
// and the log are emptied first, so that last() cannot find a line or row of the round before, and
// routing the same path again replaces its answer.
TEST_F(PathFind, AFailedConfirmationShowsThePartsTextsPerStatus)
{
    for (const auto &c : kFalhas) {
        SCOPED_TRACE(c.status);
        form->memoRetorno->clear();
        host->exec(u"TRUNCATE velka_mat.integracao_log"_s);
        peer.route("POST", "/loading", respostaJson(c.status, R"({"erro":"x"})"));
        form->btn_EnviaClick();
        const QString falha = u"Atenção! Falha na Confirmação do Carregamento de Pedidos - "
                              u"{\"erro\":\"x\"}, verique no console de integração"_s;
        EXPECT_TRUE(lines().contains(falha));
        // The handler's line: the status in words, or nothing after a plain abort.
        const QString handler = QString::fromUtf16(c.handlerLine);
        EXPECT_EQ(lines().last(), handler.isEmpty() ? falha : handler);
        EXPECT_EQ(estado(), 0);
        const auto rows = logRows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.last().identificador, u"Confirmação de Careregamento Pendente INCLUSÃO"_s);
        // On failure the row keeps the body that was sent, so support can see which route and
        // points were refused.
        EXPECT_EQ(rows.last().envio, u"[{\"idRoute\":\"77\",\"pois\":[\"5\",\"9\"]}]"_s);
    }
}

// The peer waits 800 ms against a limit of 300 ms; the wait has to stay clearly above the limit or
// the answer would arrive in time. No status was received, hence vStatusCode 0.
TEST_F(PathFind, AConfirmationThatTimesOutFailsTheSameWay)
{
    peer.route("POST", "/loading", [](const fake::RecordedRequest &) {
        QThread::msleep(800);
        return respostaJson(200, "{}");
    });
    form->tempoLimiteMs = 300;
    form->btn_EnviaClick();
    EXPECT_EQ(estado(), 0);
    EXPECT_EQ(form->vStatusCode, 0);
    EXPECT_EQ(logRows().last().identificador, u"Confirmação de Careregamento Pendente INCLUSÃO"_s);
}

// Two presses from state 2: PENDING shows a line and changes neither the state nor the log beyond
// the login's row, then DONE moves the trip to 3 and writes the operation's row.
TEST_F(PathFind, ResolveAsksForTheReleaseUntilItIsDone)
{
    setEstado(2);
    peer.route("GET", "/routes/77/status", respostaJson(200, R"({"status":"PENDING"})"));
    form->btnCorrigeClick();
    EXPECT_EQ(estado(), 2);
    EXPECT_TRUE(lines().contains(u"Processo de Liberação Viagem pendente no Pathfind"_s));
    EXPECT_EQ(logRows().size(), 1); // the login only

    peer.route("GET", "/routes/77/status", respostaJson(200, R"({"status":"DONE"})"));
    form->btnCorrigeClick();
    EXPECT_EQ(estado(), 3);
    EXPECT_EQ(
        logRows().last().identificador, u"Processo de Liberação de Viagem Concluído INCLUSÃO"_s);
}

// A trip at 1 has its loading confirmed already, so Resolve goes on with the release alone and a
// 202 takes it to 2.
TEST_F(PathFind, ResolveFromLoadedRequestsTheRelease)
{
    setEstado(1);
    peer.route("POST", "/routes/77/release", respostaJson(202, "{}"));
    form->btnCorrigeClick();
    EXPECT_EQ(estado(), 2);
}

TEST_F(PathFind, CancelaRevertsAReleasedTrip)
{
    setEstado(3);
    peer.route("POST", "/routes/77/revert", respostaJson(409, R"({"status":"LOCKED"})"));
    // The answer to the confirmation box is queued before the click, since the click does not
    // return until the box has been answered. Each press that asks needs its own answer.
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    EXPECT_EQ(estado(), 3);
    EXPECT_TRUE(lines().contains(u"statuscode: 409 error: {\"status\":\"LOCKED\"}"_s));
    EXPECT_EQ(logRows().size(), 1);

    peer.route("POST", "/routes/77/revert", respostaJson(200, R"({"status":"REVERTED"})"));
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    EXPECT_EQ(estado(), 0);

    script.answer(ui::Button::No);
    // The peer still holds the requests of the two earlier presses, so the check compares counts
    // before and after instead of expecting an empty list.
    const int before = peer.requests().size();
    form->btnCancelaClick();
    EXPECT_EQ(peer.requests().size(), before);
}

// A release query or revert answered with a failing status changes nothing, whatever its body
// says: only the provider's own answer moves the trip.
TEST_F(PathFind, AFailingStatusNeitherReleasesNorReverts)
{
    for (int status : { 500, 401, 404, 302 }) {
        SCOPED_TRACE(status);
        // Builds the same misleading reply for both operations: a failing status with a body that
        // claims success. The Location header matters for 302, where following it would leave the
        // peer.
        const auto resposta = [status](const QByteArray &body) {
            return fake::Reply(status,
                { { "Content-Type", "application/json" },
                    { "Location", "http://127.0.0.2:9/elsewhere" } },
                body);
        };
        // The state is set again in each round and before each operation, because Resolve is tried
        // from 2 and Cancela from 3.
        setEstado(2);
        form->memoRetorno->clear();
        peer.route("GET", "/routes/77/status", resposta(R"({"status":"DONE"})"));
        form->btnCorrigeClick();
        EXPECT_EQ(estado(), 2);
        EXPECT_TRUE(linhaVermelha(u"Atenção! Falha na Liberação da Viagem - "_s))
            << lines().join(u'\n').toStdString();
        EXPECT_NE(logRows().last().situacao, u"Integração Concluida"_s);

        setEstado(3);
        peer.route("POST", "/routes/77/revert", resposta(R"({"status":"REVERTED"})"));
        script.answer(ui::Button::Yes);
        form->btnCancelaClick();
        EXPECT_EQ(estado(), 3);
        EXPECT_TRUE(linhaVermelha(u"statuscode: %1 error: "_s.arg(status)))
            << lines().join(u'\n').toStdString();
    }
}

// One button pressed in a state that does not allow it, with the line that must explain why. The
// acao text selects the button in the test below; anything other than Envia or Resolve presses
// Cancela.
struct Recusa {
    const char *label;
    int estado;
    const char16_t *acao;
    const char16_t *linha;
};
const Recusa kRecusas[] = {
    { "sent trip in release", 2, u"Envia", u"Viagem em Liberação, utilize a opção Resolve" },
    { "released trip", 3, u"Envia", u"Viagem Liberada" },
    { "resolve before sending", 0, u"Resolve",
        u"Atenção, viagem não enviada, utilize o botão Envia" },
    { "cancel before the release", 1, u"Cancela", u"Atenção viagem não liberada!" },
};

TEST_F(PathFind, TheStateChecksRefuseWithoutARequest)
{
    for (const auto &c : kRecusas) {
        SCOPED_TRACE(c.label);
        setEstado(c.estado);
        form->memoRetorno->clear();
        // Clears what earlier rounds recorded, so that an empty list proves this press sent
        // nothing, not even a login.
        peer.clearRequests();
        script.answer(ui::Button::Yes);
        const QString acao = QString::fromUtf16(c.acao);
        if (acao == u"Envia"_s)
            form->btn_EnviaClick();
        else if (acao == u"Resolve"_s)
            form->btnCorrigeClick();
        else
            form->btnCancelaClick();
        EXPECT_TRUE(peer.requests().isEmpty());
        EXPECT_TRUE(lines().contains(QString::fromUtf16(c.linha)))
            << lines().join(u" / "_s).toStdString();
        // A refusal before any request leaves 999 here, unlike the 0 left by a request that timed
        // out.
        EXPECT_EQ(form->vStatusCode, 999);
    }
    EXPECT_TRUE(logRows().isEmpty());
}

// One order without a route id stops the whole trip before the login. The list is compared as a
// whole, so no other line may appear, and the trailing space is part of the expected text.
TEST_F(PathFind, AnOrderWithoutRouteIdIsNamed)
{
    host->exec(
        u"UPDATE velka_ven.pedido SET rota_monitoramento_id = NULL WHERE sequencial_pedido = 2"_s);
    form->btn_EnviaClick();
    EXPECT_EQ(
        lines(), QStringList { u"Atenção, pedido 2 não possui id de monitoramento informado "_s });
    EXPECT_TRUE(peer.requests().isEmpty());
}

TEST_F(PathFind, ACompanyWithoutTheApiIsRefused)
{
    host->exec(u"UPDATE velka_ven.parametros SET id_api_carga_pathfind = NULL"_s);
    // SetUp has already shown the form with the API configured, so it is shown again to take up
    // the emptied parameter.
    reshow();
    form->btn_EnviaClick();
    EXPECT_TRUE(lines().contains(u"Atenção, API para comunicação com sistema de monitoramento não "
                                 u"parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema "
                                 u"Monitoramento"_s));
    EXPECT_EQ(form->vIdentificador, u"API não encontrada"_s);
}

TEST_F(PathFind, TheCaptionNamesTheProvider)
{
    EXPECT_EQ(form->windowTitle(), u"Integração Monioramento de Viagem - PathFind"_s);
    EXPECT_EQ(form->vIdApi, 2);
}

// A failing answer of any size, through the form's progress pane and through the host's
// console: the red line shows the start of the answer, masked, with a sign that it was cut, so the
// console lays out a short line however long the answer; the rows keep what their column holds.
struct RespostaGrande {
    const char *label;
    qsizetype bytes;
    const char16_t *sinal; // after the cut start; none for an answer shown whole
};
// The sign counts the characters of the answer before masking: 64 << 10 is 65,536, although
// masking pf-token with six asterisks makes the text two characters shorter. 1 KB is 1,024
// characters, below the limit of 2,000, and so has no sign.
const RespostaGrande kRespostasGrandes[] = {
    { "1 KB", 1 << 10, u"" },
    { "64 KB", 64 << 10, u" […] (texto cortado: exibidos 2.000 de 65.536 caracteres)" },
    { "1 MB", 1 << 20, u" […] (texto cortado: exibidos 2.000 de 1.048.576 caracteres)" },
    { "10 MB", 10 << 20, u" […] (texto cortado: exibidos 2.000 de 10.485.760 caracteres)" },
};

// GoogleTest finds this overload through the type's namespace. Without it a parameter is printed
// as raw bytes, which here include pointers.
void PrintTo(const RespostaGrande &c, std::ostream *os)
{
    *os << c.label;
}

class PathFindRespostaGrande : public PathFind,
                               public ::testing::WithParamInterface<RespostaGrande> {
protected:
    // An answer of that many characters and no blank: the password and the token echoed at its
    // start, then letters.
    static QByteArray resposta(qsizetype bytes)
    {
        // These two values must match the password given to api() and the token answered by /login
        // in SetUp, otherwise there would be nothing to mask.
        QByteArray b = "erro:uuid-1;pf-token;";
        const QByteArray letras = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        b.reserve(bytes);
        // Adds whole alphabets and then the part that fits. For 1,024 bytes, 21 at the start plus
        // 38 alphabets make 1,009, and left(15) fills the rest.
        while (b.size() < bytes)
            b += letras.left(bytes - b.size());
        return b;
    }
    // The answer as the line shows it: the secrets masked, at most 2,000 characters, the sign.
    static QString mostrada(qsizetype bytes, const QString &sinal)
    {
        QString masked = QString::fromLatin1(resposta(bytes))
                             .replace(u"uuid-1"_s, u"******"_s)
                             .replace(u"pf-token"_s, u"******"_s);
        // Masking comes before the cut, so the limit applies to the masked text: 19 characters of
        // the start and 1,981 letters.
        return masked.left(2000) + sinal;
    }
};

TEST_P(PathFindRespostaGrande, TheLineShowsACutOfTheAnswerAndTheRowsKeepTheirColumn)
{
    const RespostaGrande &c = GetParam();
    const QString sinal = QString::fromUtf16(c.sinal);

    // A release status answered 200 with a body that is no JSON, in the progress pane.
    setEstado(2);
    peer.route("GET", "/routes/77/status",
        fake::Reply(200, { { "Content-Type", "text/plain" } }, resposta(c.bytes)));
    form->btnCorrigeClick();
    EXPECT_EQ(estado(), 2);
    const QString linha = u"Atenção! Falha na Liberação da Viagem - "_s + mostrada(c.bytes, sinal);
    EXPECT_TRUE(lines().contains(linha)) << lines().join(u'\n').left(3000).toStdString();
    EXPECT_EQ(colourOf(linha), TF_IntegracaoMonitoramentoViagens::clVermelho());
    // The operation's row is the stop's, as for any failed step.
    LogRow row = logRows().last();
    EXPECT_EQ(row.identificador, u"Processo de Liberação de Viagem Pendente INCLUSÃO"_s);
    EXPECT_EQ(row.retorno, u"Operation aborted"_s);

    // A login refused with such a body, in the host's console and its box.
    host->exec(u"TRUNCATE velka_mat.integracao_log"_s);
    // The first half of the test logged in, so the stored token is removed to make Envia log in
    // again and meet the refusal.
    host->exec(u"UPDATE velka_mat.integracao_api SET token = NULL"_s);
    host->exec(u"UPDATE velka.config_velka SET codigo_pais_empresa = 5860"_s);
    setEstado(0);
    peer.route("POST", "/login",
        fake::Reply(500, { { "Content-Type", "text/plain" } }, resposta(c.bytes)));
    QTextEdit console;
    console.show();
    registrarConsoleIntegracao(&console);
    form->btn_EnviaClick();
    // The console is a local widget, so it is unregistered before any ASSERT can leave the test
    // and destroy it while the host still points to it.
    registrarConsoleIntegracao(nullptr);
    const QString login = u"Erro ao executar "_s + mostrada(c.bytes, sinal);
    EXPECT_TRUE(console.toPlainText().split(u'\n').contains(login))
        << console.toPlainText().left(3000).toStdString();
    ASSERT_FALSE(script.messages.isEmpty());
    EXPECT_TRUE(script.messages.last().text.endsWith(u'\r' + login));
    // The failed login's row keeps the answer's first 2,000 characters, masked.
    row = logRows().last();
    EXPECT_EQ(row.identificador, u"Atualização Token Falha INCLUSÃO"_s);
    EXPECT_EQ(row.retorno, mostrada(c.bytes, {}));
    EXPECT_EQ(row.mensagemRetorno, row.retorno);
}

// Test names may hold only letters, digits and underscores, so the blank is dropped: "64 KB"
// becomes 64KB.
INSTANTIATE_TEST_SUITE_P(Tamanhos, PathFindRespostaGrande, ::testing::ValuesIn(kRespostasGrandes),
    [](const ::testing::TestParamInfo<RespostaGrande> &i) {
        return QByteArray(i.param.label).replace(' ', "").toStdString();
    });

} // namespace

namespace {

// These texts must stay above the table that joins them: objects of one source file are
// initialised in the order of their definition, and the table would otherwise be built from
// strings not yet constructed.
const QString kProfundo
    = u"A resposta do serviço PathFind foi recusada porque veio em formato inesperado (mais de 256 "
      u"níveis). Tente novamente; se continuar, contate o suporte."_s;
const QString kConfirmacao = u"Atenção! Falha na Confirmação do Carregamento de Pedidos - "_s;
const QString kLiberacao = u"Atenção! Falha na Liberação da Viagem - "_s;

// Answers of a failing or hostile PathFind. Each one leaves the trip in its state with the
// reason shown.
struct PathFindHostil {
    const char *label;
    int estado;   // of the trip before and after
    bool resolve; // Resolve, else Envia
    QByteArray metodo, caminho;
    fake::Reply resposta;
    QString linha; // the start of a red line
};

// The nested answers contain a valid token or status at their centre, or are well-formed arrays,
// so it is the depth that gets them refused. The redirect has no body, hence a line of just the
// prefix.
const PathFindHostil kPathFindHostil[] = {
    { "a login of 20,000 nested objects", 0, false, "POST", "/login",
        respostaJson(200, childtest::nested(20000, R"({"token":)", R"("pf")", "}")),
        u"Erro ao executar "_s + kProfundo },
    { "a confirmation of 50,000 nested arrays", 0, false, "POST", "/loading",
        respostaJson(200, childtest::nested(50000, "[", "", "]")), kConfirmacao + kProfundo },
    { "a release of 200,000 nested arrays", 1, true, "POST", "/routes/77/release",
        respostaJson(202, childtest::nested(200000, "[", "", "]")), kLiberacao + kProfundo },
    { "a status deep inside 20,000 objects", 2, true, "GET", "/routes/77/status",
        respostaJson(200, childtest::nested(20000, R"({"status":)", R"("DONE")", "}")),
        kLiberacao + kProfundo },
    { "a confirmation redirected to another host", 0, false, "POST", "/loading",
        fake::Reply(302, { { "Location", "http://127.0.0.2:9/loading" } }), kConfirmacao },
    { "a release answered by a server error page", 1, true, "POST", "/routes/77/release",
        fake::Reply(500, { { "Content-Type", "text/html" } }, "<html>Erro</html>"),
        kLiberacao + u"<html>Erro</html>"_s },
    { "a status that is no JSON", 2, true, "GET", "/routes/77/status",
        fake::Reply(200, { { "Content-Type", "text/plain" } }, "DONE"), kLiberacao + u"DONE"_s },
};

class PathFindCaso : public PathFind, public ::testing::WithParamInterface<size_t> { };

// The DISABLED_ prefix keeps this out of an ordinary run; the test below starts it in a child
// process.
TEST_P(PathFindCaso, DISABLED_HostileAnswer)
{
    const PathFindHostil &c = kPathFindHostil[GetParam()];
    setEstado(c.estado);
    peer.route("POST", "/loading", respostaJson(200, "{}"));
    peer.route("POST", "/routes/77/release", respostaJson(202, "{}"));
    // Routed last on purpose: it replaces the good answer of the same path, be it one of the two
    // above or SetUp's login. Routed earlier, the good answer would win.
    peer.route(c.metodo, c.caminho, c.resposta);
    if (c.resolve)
        form->btnCorrigeClick();
    else
        form->btn_EnviaClick();
    EXPECT_EQ(estado(), c.estado);
    EXPECT_TRUE(linhaVermelha(c.linha)) << lines().join(u'\n').toStdString();
    ASSERT_FALSE(logRows().isEmpty());
    EXPECT_NE(logRows().last().situacao, u"Integração Concluida"_s);
}

// The parameter is an index into the table, and the range excludes its end: seven rows give 0 to
// 6.
INSTANTIATE_TEST_SUITE_P(
    Casos, PathFindCaso, ::testing::Range<size_t>(0, std::size(kPathFindHostil)));

// A parser that exhausted the stack on deep nesting would end the child and fail this test, not
// the whole run. The filter repeats the names Casos, PathFindCaso and DISABLED_HostileAnswer, so
// renaming one of them means changing it here too.
TEST(PathFindHostil, EachAnswerLeavesTheTripInAChildProcess)
{
    childtest::expectPasses(
        "Casos/PathFindCaso.DISABLED_HostileAnswer/*", std::size(kPathFindHostil));
}

} // namespace

namespace {

// A database that fails each write of the integration log with an error of its own words (not
// one the library or the database's code raised).
class PathFindSemLog : public PathFind {
protected:
    void SetUp() override
    {
        PathFind::SetUp();
        // The trigger divides by zero before each insert, which PostgreSQL reports as SQLSTATE
        // 22012. OR REPLACE is needed because TearDown drops the trigger but keeps the function.
        host->exec(u"CREATE OR REPLACE FUNCTION public.falhar_log() RETURNS trigger AS $$ "
                   u"BEGIN PERFORM 1 / 0; RETURN NEW; END $$ LANGUAGE plpgsql; "
                   u"CREATE TRIGGER falhar_log BEFORE INSERT ON velka_mat.integracao_log "
                   u"FOR EACH ROW EXECUTE FUNCTION public.falhar_log()"_s);
    }
    void TearDown() override
    {
        // Dropped before the base class cleans up, so later tests can write log rows again.
        host->exec(u"DROP TRIGGER IF EXISTS falhar_log ON velka_mat.integracao_log"_s);
        PathFind::TearDown();
    }
};

} // namespace

// The driver's own text ("division by zero", "SQLExecDirectW unable due to the connection lost")
// never reaches the progress lines: the operation's failure and the failure of its row read as
// the imports word a database error.
TEST_F(PathFindSemLog, ADatabaseErrorReadsInPortuguese)
{
    form->btn_EnviaClick();
    const QString texto
        = u"O comando no banco de dados falhou. Contate o suporte com as informações técnicas do "
          u"erro."_s;
    // The operation's failure and the failure of its row.
    EXPECT_GE(lines().filter(texto).size(), 2) << lines().join(u'\n').toStdString();
    // Looks for the three traces of the raw error: its English words, the severity prefix and the
    // SQLSTATE.
    for (const QString &l : lines())
        EXPECT_FALSE(l.contains(u"division"_s, Qt::CaseInsensitive) || l.contains(u"ERROR"_s)
            || l.contains(u"22012"_s))
            << l.toStdString();
}

namespace {

// A step whose write the database refuses, and what the user and support then read.
struct EscritaRecusada {
    const char *label;
    const char16_t *recusar;  // SQL that makes the write fail
    const char16_t *desfazer; // SQL that undoes it
    const char16_t *linha;    // what the user reads of the failure
    const char16_t *doBanco;  // what the database said, for support
    const char16_t *recurso;  // the resource of the failure's row
};
// Text raised by the database's own code (P0001) reaches the user as written, while a constraint
// or a division by zero gives the general line. The last trigger refuses only the row of a
// concluded confirmation, so the failure's row, with another identificador, can still be stored.
const EscritaRecusada kEscritasRecusadas[] = {
    { "the loading's state, refused by the database's own code",
        u"CREATE FUNCTION public.recusar() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        u"IF NEW.status_monitoramento = 1 THEN RAISE EXCEPTION 'Romaneio bloqueado pela "
        u"expedição'; END IF; RETURN NEW; END $$; CREATE TRIGGER recusar BEFORE UPDATE ON "
        u"velka_ven.romaneio FOR EACH ROW EXECUTE FUNCTION public.recusar()",
        u"DROP TRIGGER recusar ON velka_ven.romaneio; DROP FUNCTION public.recusar()",
        u"Romaneio bloqueado pela expedição", u"P0001", u"confirmarCarregamento" },
    { "the release's state, refused by a constraint",
        u"ALTER TABLE velka_ven.romaneio ADD CONSTRAINT romaneio_sem_liberacao "
        u"CHECK (status_monitoramento <> 2)",
        u"ALTER TABLE velka_ven.romaneio DROP CONSTRAINT romaneio_sem_liberacao",
        u"O comando no banco de dados falhou. Contate o suporte com as informações técnicas do "
        u"erro.",
        u"romaneio_sem_liberacao", u"confirmarCarregamento" },
    { "the login's token, by a trigger that fails",
        u"CREATE FUNCTION public.recusar() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        u"PERFORM 1 / 0; RETURN NEW; END $$; CREATE TRIGGER recusar BEFORE UPDATE ON "
        u"velka_mat.integracao_api FOR EACH ROW EXECUTE FUNCTION public.recusar()",
        u"DROP TRIGGER recusar ON velka_mat.integracao_api; DROP FUNCTION public.recusar()",
        u"O comando no banco de dados falhou. Contate o suporte com as informações técnicas do "
        u"erro.",
        u"22012", u"Authenticate" },
    { "the loading's own log row, refused by the database's own code",
        u"CREATE FUNCTION public.recusar() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        u"IF NEW.identificador LIKE 'Confirmação de Careregamento Concluído%' THEN "
        u"RAISE EXCEPTION 'Log de integração cheio'; END IF; RETURN NEW; END $$; "
        u"CREATE TRIGGER recusar BEFORE INSERT ON velka_mat.integracao_log FOR EACH ROW "
        u"EXECUTE FUNCTION public.recusar()",
        u"DROP TRIGGER recusar ON velka_mat.integracao_log; DROP FUNCTION public.recusar()",
        u"Log de integração cheio", u"P0001", u"confirmarCarregamento" },
};

} // namespace

// The user reads the failure once, in Portuguese and without the database's English prefix;
// support finds what the database said in the failure's row.
TEST_F(PathFind, AStepsRefusedWriteIsReadOnceAndDetailedInTheRow)
{
    peer.route("POST", "/loading", respostaJson(200, R"({"ok":true})"));
    peer.route("POST", "/routes/77/release", respostaJson(202, R"({"accepted":true})"));
    for (const EscritaRecusada &c : kEscritasRecusadas) {
        SCOPED_TRACE(c.label);
        setEstado(0);
        // Must run before recusar: the login case's trigger would refuse this very update. Without
        // a token each round logs in and writes a new one, which that case depends on.
        host->exec(u"UPDATE velka_mat.integracao_api SET token = NULL; "
                   u"TRUNCATE velka_mat.integracao_log"_s);
        form->memoRetorno->clear();
        host->exec(QString::fromUtf16(c.recusar));
        form->btn_EnviaClick();
        // Undone before the checks, because the ASSERT below could leave the test with the refusal
        // still in force. The next rounds also create a function of the same name, which fails if
        // the old one remains.
        host->exec(QString::fromUtf16(c.desfazer));

        const QString linha = QString::fromUtf16(c.linha);
        const QStringList shown = lines();
        EXPECT_EQ(shown.filter(linha).size(), 1) << shown.join(u'\n').toStdString();
        // value(0) gives an empty string when no line matched, where indexing an empty list would
        // be invalid.
        EXPECT_TRUE(linhaVermelha(shown.filter(linha).value(0))) << shown.join(u'\n').toStdString();
        for (const QString &l : shown)
            EXPECT_FALSE(l.contains(u"ERROR"_s) || l.contains(QString::fromUtf16(c.doBanco)))
                << l.toStdString();
        const auto rows = logRows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.last().recurso, QString::fromUtf16(c.recurso));
        EXPECT_TRUE(rows.last().retorno.startsWith(linha)) << rows.last().retorno.toStdString();
        EXPECT_TRUE(rows.last().retorno.contains(QString::fromUtf16(c.doBanco)))
            << rows.last().retorno.toStdString();
    }
}
