#pragma once
// A reader of requests that behaves as the cargo service's own: it walks the body by the
// registrations (operation, parameters, members in wire order, namespaces, item names) and
// passes over, without error, every element that is unknown, in another namespace or out of
// order, as the service does; values that the service refuses (nil or empty for a value type,
// an unknown enumeration text, a malformed number) are a fault. What it kept and what it
// passed over are returned, so that a test sees data that the service would lose.

#include "soap/Invokable.h"

#include <QByteArray>
#include <QStringList>

namespace strict {

struct Reading {
    QString operation;
    QStringList kept;    // "path=value" for every value kept, "path=nil" for nil
    QStringList dropped; // "path: why" for every element passed over
    QString fault;       // the first value the service would refuse; empty when none
};

Reading readRequest(const QByteArray &envelope, const soap::InterfaceMeta &meta);

} // namespace strict
