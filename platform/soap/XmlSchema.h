#pragma once
// XML Schema documents of the requests of a document/literal interface, made from its
// registrations alone: one file per namespace and an envelope schema that imports them, so
// that an independent validator (xmllint --schema) can check what the writer sends.

#include "soap/Invokable.h"

#include <QString>

namespace soap {

// Writes the files into directory and returns the path of the envelope schema. Throws
// std::logic_error when the interface is not registered or reaches a type that is not.
QString writeSchemas(const InterfaceMeta &meta, const QString &directory);

} // namespace soap
