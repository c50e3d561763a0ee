#pragma once
// A fake SOAP peer that answers a request only when it is the one the test expects: a POST to
// its path with Content-Type "text/xml; charset=utf-8", the quoted SOAPAction and a SOAP body
// whose first element is the operation that action names. Anything else gets HTTP 400 without
// a fault, which the client reports as a transport error, so the test sees it.

#include "tests/support/http/FakePeer.h"

#include <QByteArray>
#include <QString>

namespace strict {

inline const QByteArray kEnvelopeOpen
    = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>";
inline const QByteArray kEnvelopeClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

class SoapPeer {
public:
    // action: the SOAP action expected; operation: the local name of the body's first element.
    void expect(const QByteArray &action, const QString &operation, const QByteArray &body,
        int status = 200);

    QString url() const { return peer.url(QStringLiteral("/soap")).toString(); }
    QByteArray lastBody() const { return peer.lastRequest().body; }

    fake::HttpPeer peer;
};

// The body's first element's local name, empty when the bytes are no SOAP envelope.
QString operationOf(const QByteArray &envelope);

} // namespace strict
