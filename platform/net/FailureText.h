#pragma once
// What the user reads when a file or a service fails: Portuguese, naming the file or the server,
// never the system's or Qt's English text.

#include "net/FileFailure.h"
#include "net/HttpClient.h"

#include <QString>
#include <QUrl>

class QXmlStreamReader;

namespace net {

// Why an exchange failed, without its subject: "o servidor recusou a conexão".
QString failureReason(const Response &r);
// "Falha na comunicação com <service> (<host:port>): <reason>." An empty service names the
// server alone. A request refused before it went (Failure::Unsafe) says that nothing was sent.
QString failureText(const QString &service, const QUrl &url, const Response &r);

// Why a text could not be read as XML, with where: "o documento está incompleto (termina antes do
// esperado) (linha 3, coluna 7)". The reader's own text is English and is never used.
QString xmlFailureReason(const QXmlStreamReader &reader);
// The same for a parser other than Qt's: the answer ended before its document did (cut), or is
// not well-formed at that line and column.
QString xmlFailureReason(bool cut, qint64 line, qint64 column);

} // namespace net
