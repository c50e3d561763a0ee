#pragma once
// What the user reads when a file fails: Portuguese, naming the file, never the system's or
// Qt's English text.

#include <QString>

namespace net {

enum class FileAction { Read, Write, Create, Remove };

// "Não foi possível gravar o arquivo <path>: <reason>." `err` is the errno of the failed call
// (0 when unknown); the reason is also found by looking at the path itself, since a later call
// may have overwritten errno.
QString fileFailure(FileAction action, const QString &path, int err);
// The reason alone: "a pasta /x não existe".
QString fileFailureReason(FileAction action, const QString &path, int err);

} // namespace net
