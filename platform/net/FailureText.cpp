/*
 * Turns a finished exchange or an XML read error into Portuguese text for the user. failureText()
 * names the service and server, then sets the reason from failureReason() into one of two
 * sentences. failureReason() looks at the failure kind first, then at the cause for connection
 * failures, and at the HTTP status only when no failure is set. Both XML overloads share one
 * wording and append the position. Nothing here keeps state.
 */
#include "net/FailureText.h"

#include <QXmlStreamReader>

namespace net {

namespace {

// A header name as it may be shown: its control characters as "?".
QString printable(const QByteArray &name)
{
    QString out = QString::fromLatin1(name);
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
    return out;
}

QString placed(const QString &what, qint64 line, qint64 column)
{
    // Each chained arg() fills the lowest marker left, so `what` must hold no %1 of its own; the
    // callers pass fixed texts.
    return QStringLiteral("%1 (linha %2, coluna %3)").arg(what).arg(line).arg(column);
}

} // namespace

QString failureReason(const Response &r)
{
    switch (r.failure) {
    case Response::Failure::None:
        break;
    case Response::Failure::Timeout:
        return QStringLiteral("o servidor não respondeu a tempo");
    case Response::Failure::Tls:
        return QStringLiteral("a conexão segura foi recusada (verifique o certificado digital e a "
                              "data e a hora do computador)");
    case Response::Failure::TooLarge:
        return QStringLiteral("a resposta excede o tamanho máximo permitido");
    case Response::Failure::Other:
        return QStringLiteral("a resposta do servidor não pôde ser lida");
    case Response::Failure::Unsafe:
        // unsafeRequest() leaves the header empty when it refuses the method or the URL.
        if (r.unsafeHeader.isEmpty())
            return QStringLiteral("o método ou o endereço (caminho ou consulta) tem caracteres de "
                                  "controle (quebra de linha ou outros), que nenhuma requisição "
                                  "pode levar");
        return QStringLiteral("o cabeçalho %1 tem caracteres de controle (quebra de linha ou "
                              "outros), que nenhuma requisição pode levar")
            .arg(printable(r.unsafeHeader));
    case Response::Failure::Connection:
        switch (r.cause) {
        case Response::Cause::HostNotFound:
            return QStringLiteral("o servidor não foi encontrado (confira o endereço do serviço)");
        case Response::Cause::Refused:
            return QStringLiteral("o servidor recusou a conexão");
        case Response::Cause::Closed:
            return QStringLiteral("o servidor encerrou a conexão sem responder");
        // causeOf() singles out three errors; another connection failure, such as
        // TemporaryNetworkFailureError, gets the general sentence below.
        case Response::Cause::Other:
            break;
        }
        return QStringLiteral("não foi possível conectar ao servidor");
    }
    // Reached when no failure was set. A redirect that send() did not follow counts here too: 302
    // gives "código HTTP 302".
    if (r.arrived() && (r.status < 200 || r.status > 299))
        return QStringLiteral("o servidor recusou ou não conseguiu atender a solicitação (código "
                              "HTTP %1)")
            .arg(r.status);
    return QStringLiteral("motivo desconhecido");
}

QString failureText(const QString &service, const QUrl &url, const Response &r)
{
    QString where = url.host();
    // QUrl::port() is -1 when the URL names no port, so only an explicit one is shown, as in
    // "host:8443".
    if (url.port() > 0) where += u':' + QString::number(url.port());
    const QString subject = service.isEmpty() ? QStringLiteral("o servidor %1").arg(where)
                                              : QStringLiteral("%1 (%2)").arg(service, where);
    // The same request would be refused again, so this sentence does not advise trying again.
    // Passing both strings to one arg() call keeps a "%2" inside the subject from being taken as a
    // marker.
    if (r.failure == Response::Failure::Unsafe)
        return QStringLiteral("Nada foi enviado para %1: %2. Confira de onde veio esse valor (um "
                              "token recebido do serviço, um cadastro).")
            .arg(subject, failureReason(r));
    return QStringLiteral("Falha na comunicação com %1: %2. Tente novamente; se o problema "
                          "continuar, contate o suporte.")
        .arg(subject, failureReason(r));
}

QString xmlFailureReason(const QXmlStreamReader &reader)
{
    switch (reader.error()) {
    case QXmlStreamReader::NoError:
        return {};
    case QXmlStreamReader::UnexpectedElementError:
        return placed(QStringLiteral("há um elemento inesperado"), reader.lineNumber(),
            reader.columnNumber());
    case QXmlStreamReader::PrematureEndOfDocumentError:
    case QXmlStreamReader::NotWellFormedError:
    case QXmlStreamReader::CustomError:
        break;
    }
    // A custom error raised on the reader is worded as malformed XML; only a premature end counts
    // as cut.
    return xmlFailureReason(reader.error() == QXmlStreamReader::PrematureEndOfDocumentError,
        reader.lineNumber(), reader.columnNumber());
}

QString xmlFailureReason(bool cut, qint64 line, qint64 column)
{
    return placed(cut ? QStringLiteral("o documento está incompleto (termina antes do esperado)")
                      : QStringLiteral("o texto recebido não está no formato XML esperado"),
        line, column);
}

} // namespace net
