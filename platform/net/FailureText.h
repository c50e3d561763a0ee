#pragma once
// What the user reads when a file or a service fails: Portuguese, naming the file or the server,
// never the system's or Qt's English text.

#include "net/HttpClient.h"

#include <QString>
#include <QUrl>

class QXmlStreamReader;

namespace net {

// Why an exchange failed, without its subject: "o servidor recusou a conexão".
QString failureReason(const Response &r);
// "Falha na comunicação com <service> (<host:port>): <reason>." An empty service names the
// server alone.
QString failureText(const QString &service, const QUrl &url, const Response &r);

enum class FileAction { Read, Write, Create, Remove };

// "Não foi possível gravar o arquivo <path>: <reason>." `err` is the errno of the failed call
// (0 when unknown); the reason is also found by looking at the path itself, since a later call
// may have overwritten errno.
QString fileFailure(FileAction action, const QString &path, int err);
// The reason alone: "a pasta /x não existe".
QString fileFailureReason(FileAction action, const QString &path, int err);

// Why a text could not be read as XML, with where: "o documento termina antes do fim (linha 3,
// coluna 7)". The reader's own text is English and is never used.
QString xmlFailureReason(const QXmlStreamReader &reader);

} // namespace net
