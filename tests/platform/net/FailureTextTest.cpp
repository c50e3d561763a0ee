// What the user reads of a failed file or exchange: Portuguese, with its subject.
#include "net/FailureText.h"

#include "tests/support/English.h"
#include "tests/support/http/FakePeer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cerrno>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using testsupport::hasEnglish;

// Checks two levels of the same message: fileFailureReason gives only the cause, while fileFailure
// wraps it in a full sentence that must also carry the path. The errno is handed in as an
// argument, so a full or read-only disk can be tested without having one.
TEST(FailureText, FilesNameTheFileAndWhyInPortuguese)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The table below depends on what is on disk here: pasta.txt is a plain file and sub is a
    // folder, while falta and nada.txt are left uncreated. Creating either of those would
    // contradict the reasons expected for them.
    QFile plain(root + u"/pasta.txt"_s);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir(root).mkdir(u"sub"_s);

    struct Case {
        const char *label;
        net::FileAction action;
        QString path;
        int err;
        QString reason;
    };
    // For falta/x/a.txt both falta and falta/x are missing, and the reason must name falta, the
    // outermost missing folder, since that is where the path first breaks. Likewise
    // pasta.txt/a.txt must blame pasta.txt, the part that is a file. An errno of 0 carries no
    // cause and must still give a readable reason.
    const Case cases[] = {
        { "missing folder", net::FileAction::Write, root + u"/falta/x/a.txt"_s, ENOENT,
            u"a pasta %1 não existe"_s.arg(QDir::toNativeSeparators(root + u"/falta"_s)) },
        { "file where a folder should be", net::FileAction::Write, root + u"/pasta.txt/a.txt"_s,
            ENOTDIR, u"%1 é um arquivo, não uma pasta"_s.arg(root + u"/pasta.txt"_s) },
        { "a folder as the file", net::FileAction::Write, root + u"/sub"_s, EISDIR,
            u"%1 é uma pasta"_s.arg(root + u"/sub"_s) },
        { "missing file read", net::FileAction::Read, root + u"/nada.txt"_s, ENOENT,
            u"o arquivo não existe"_s },
        { "permission", net::FileAction::Write, root + u"/sub/a.txt"_s, EACCES,
            u"sem permissão de gravação"_s },
        { "disk full", net::FileAction::Write, root + u"/sub/a.txt"_s, ENOSPC,
            u"não há espaço livre no disco"_s },
        { "read-only disk", net::FileAction::Create, root + u"/sub/a.txt"_s, EROFS,
            u"o disco está protegido contra gravação"_s },
        { "unknown", net::FileAction::Remove, root + u"/sub/a.txt"_s, 0, u"motivo desconhecido"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(net::fileFailureReason(c.action, c.path, c.err), c.reason);
        const QString text = net::fileFailure(c.action, c.path, c.err);
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(c.path))) << text.toStdString();
        EXPECT_FALSE(hasEnglish(text)) << text.toStdString();
    }
    // The opening words depend on the action, so Write is pinned here; the loop checks only the
    // path and the language of the sentence.
    EXPECT_TRUE(net::fileFailure(net::FileAction::Write, root + u"/falta/a.txt"_s, ENOENT)
                    .startsWith(u"Não foi possível gravar o arquivo "_s));

    // A real failed write: the system's errno of a full device.
    QFile full(u"/dev/full"_s);
    // Where /dev/full cannot be opened this part is skipped without failing. Unbuffered matters:
    // with QFile's buffer the single byte would be accepted in memory and write would return 1
    // instead of meeting the device's error.
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // Cleared first so that a value left by an earlier call cannot pass for the error of this
        // write.
        errno = 0;
        EXPECT_EQ(full.write("x", 1), -1);
        EXPECT_EQ(net::fileFailureReason(net::FileAction::Write, full.fileName(), errno),
            u"não há espaço livre no disco"_s);
    }
}

TEST(FailureText, ExchangesNameTheServerAndWhyInPortuguese)
{
    // A port where nothing listens: the real refusal.
    QTcpServer closed;
    // With no port given, the system picks a free one, so the test does not clash with a fixed
    // port already in use.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Must be read before close, because a server that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    net::Request req;
    req.url = QUrl(u"http://127.0.0.1:%1/rotas"_s.arg(port));
    req.timeoutMs = 5000;
    const net::Response refused = net::send(req);
    // Stops the test here if the failure is of another kind, since the cause and text below only
    // make sense for a failed connection.
    ASSERT_EQ(refused.failure, net::Response::Failure::Connection);
    EXPECT_EQ(refused.cause, net::Response::Cause::Refused);
    EXPECT_EQ(net::failureText(u"o serviço de rotas"_s, req.url, refused),
        u"Falha na comunicação com o serviço de rotas (127.0.0.1:%1): o servidor recusou a "
        u"conexão. Tente novamente; se o problema continuar, contate o suporte."_s.arg(port));

    // These responses are filled in by hand, with no network involved. The cause tells rows apart
    // only under F::Connection; the other failures carry C::Other. The last row has F::None with
    // status 503: the exchange itself worked, and the status alone makes it a failure.
    struct Case {
        const char *label;
        net::Response::Failure failure;
        net::Response::Cause cause;
        int status;
        QString reason;
    };
    using F = net::Response::Failure;
    using C = net::Response::Cause;
    const Case cases[] = {
        { "host not found", F::Connection, C::HostNotFound, 0,
            u"o servidor não foi encontrado (confira o endereço do serviço)"_s },
        { "closed", F::Connection, C::Closed, 0, u"o servidor encerrou a conexão sem responder"_s },
        { "other connection", F::Connection, C::Other, 0,
            u"não foi possível conectar ao servidor"_s },
        { "time-out", F::Timeout, C::Other, 0, u"o servidor não respondeu a tempo"_s },
        { "tls", F::Tls, C::Other, 0,
            u"a conexão segura foi recusada (verifique o certificado digital e a data e a hora do "
            u"computador)"_s },
        { "too large", F::TooLarge, C::Other, 200,
            u"a resposta excede o tamanho máximo permitido"_s },
        { "unreadable", F::Other, C::Other, 200, u"a resposta do servidor não pôde ser lida"_s },
        { "HTTP error", F::None, C::Other, 503,
            u"o servidor recusou ou não conseguiu atender a solicitação (código HTTP 503)"_s },
    };
    const QUrl url(u"https://visilog.example.invalid/Visilog_Rotas_PR_G/Service"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        net::Response r;
        r.failure = c.failure;
        r.cause = c.cause;
        r.status = c.status;
        // Every row gets an English error string, so the hasEnglish check below fails if the text
        // ever passes it through to the user.
        r.errorString = u"Host visilog.example.invalid not found"_s;
        EXPECT_EQ(net::failureReason(r), c.reason);
        // With an empty subject the sentence falls back to "o servidor" followed by the host from
        // the URL.
        const QString text = net::failureText({}, url, r);
        EXPECT_TRUE(
            text.startsWith(u"Falha na comunicação com o servidor visilog.example.invalid: "_s))
            << text.toStdString();
        EXPECT_FALSE(hasEnglish(text)) << text.toStdString();
    }
}

TEST(FailureText, XmlReasonsInPortugueseWithWhere)
{
    struct Case {
        const char *label;
        QByteArray xml;
        QString reason;
    };
    const Case cases[] = {
        { "cut short", "<a><b>",
            u"o documento está incompleto (termina antes do esperado) (linha 1, coluna 6)"_s },
        { "tags that do not match", "<a>\n<b></a>",
            u"o texto recebido não está no formato XML esperado (linha 2, coluna 7)"_s },
        { "not XML", "Connection refused",
            u"o texto recebido não está no formato XML esperado (linha 1, coluna 1)"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QXmlStreamReader reader(c.xml);
        // The reader finds errors only as it reads, so it has to be driven to the end. atEnd also
        // turns true on an error, which ends the loop for malformed input.
        while (!reader.atEnd())
            reader.readNext();
        ASSERT_TRUE(reader.hasError());
        EXPECT_EQ(net::xmlFailureReason(reader), c.reason);
    }
}

// A reply the client cancels at its own deadline, wherever the peer stalls, is told as a
// time-out naming the server: never as Qt's cancelled operation or a silent abort.
TEST(FailureText, AStalledPeerIsATimeOutNamingTheServer)
{
    fake::HttpPeer peer;
    // Promises 100 bytes but starts with one, and the 60000 ms pause is far longer than the
    // client's 400 ms deadline, so the body cannot complete in time.
    fake::Reply headersOnly { 200, { { "Content-Length", "100" } }, "{" };
    headersOnly.more = [] { return std::optional<QByteArray>("x"); };
    headersOnly.pauseMs = 60000;
    fake::Reply toStall { 302, { { "Location", "/parado" } }, {} };
    struct Case {
        const char *label;
        std::function<void()> arrange;
    };
    // The cases share one peer and run in order: the first silences it, the second lifts that, and
    // the third relies on it staying lifted while giving /rotas a new reply. Moving the first case
    // later would silence the peer for whatever follows it.
    const Case cases[] = {
        { "no byte after the request", [&] { peer.setNeverAnswer(true); } },
        { "the body stops after its first byte",
            [&] {
                peer.setNeverAnswer(false);
                peer.route("GET", "/rotas", headersOnly);
            } },
        { "the redirect's target stalls",
            [&] {
                peer.route("GET", "/rotas", toStall);
                // The redirect itself is answered at once and only its target stalls, so the
                // deadline has to hold after the redirect is followed too.
                peer.route("GET", "/parado", headersOnly);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        net::Request req;
        req.url = peer.url(u"/rotas"_s);
        req.timeoutMs = 400;
        const net::Response r = net::send(req);
        EXPECT_EQ(r.failure, net::Response::Failure::Timeout);
        // The fragment "cancel" matches both the "canceled" and "cancelled" spellings, in any
        // letter case.
        EXPECT_FALSE(r.errorString.contains(u"cancel"_s, Qt::CaseInsensitive))
            << r.errorString.toStdString();
        // The address comes from the URL first requested, so the text is the same in all three
        // cases, the redirected one included.
        EXPECT_EQ(net::failureText(u"o serviço de rotas"_s, req.url, r),
            u"Falha na comunicação com o serviço de rotas (127.0.0.1:%1): o servidor não "
            u"respondeu a tempo. Tente novamente; se o problema continuar, contate o suporte."_s
                .arg(peer.port()));
    }
}

// A request refused before it went says so, naming the header, in Portuguese.
TEST(FailureText, ARefusedRequestNamesTheHeader)
{
    net::Response header;
    // This failure gets its own sentence: it says nothing was sent and points to the origin of the
    // value, rather than reporting failed communication and advising a retry.
    header.failure = net::Response::Failure::Unsafe;
    header.unsafeHeader = "Authorization";
    EXPECT_EQ(
        net::failureText(u"o serviço de monitoramento"_s, QUrl(u"https://api.x.com"_s), header),
        u"Nada foi enviado para o serviço de monitoramento (api.x.com): o cabeçalho Authorization "
        u"tem caracteres de controle (quebra de linha ou outros), que nenhuma requisição pode "
        u"levar. Confira de onde veio esse valor (um token recebido do serviço, um cadastro)."_s);
    net::Response name = header;
    name.unsafeHeader = "X-A\r\nX-B";
    EXPECT_TRUE(net::failureReason(name).contains(u"o cabeçalho X-A??X-B tem"_s));
    net::Response url = header;
    // An empty header name means the fault lies in the method or the address, so the reason names
    // those instead of a header.
    url.unsafeHeader.clear();
    EXPECT_EQ(net::failureReason(url),
        u"o método ou o endereço (caminho ou consulta) tem caracteres de controle (quebra de "
        u"linha ou outros), que nenhuma requisição pode levar"_s);
}

} // namespace
