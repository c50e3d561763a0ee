#pragma once
// The namespaces of the transport-management service: the service namespace and the
// data-contract root are settings of the library ([transportService] serviceNamespace and
// dataContractRoot, see framework/LibrarySettings.h) with WCF's defaults, read once; the arrays
// of simple values and the stream body live in WCF's own fixed namespaces.

#include <QString>

namespace WSTransporte {

QString serviceNamespace();                                 // "http://tempuri.org/" by default
QString dataContractRoot();                                 // ".../2004/07/" by default
QString dataContractNamespace(const QString &clrNamespace); // root + CLR namespace
QString serializationArraysNamespace();
// WCF's namespace of the stream-body type StreamBody.
QString messageNamespace();

} // namespace WSTransporte
