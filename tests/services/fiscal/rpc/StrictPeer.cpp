/*
 * Registers a route that compares each request with what the test expects and answers with the
 * prepared body or a 400 naming the first mismatch. Content type and action are compared first,
 * then operationOf() reads the operation out of the envelope.
 */
#include "tests/services/fiscal/rpc/StrictPeer.h"

#include <QXmlStreamReader>

namespace strict {

QString operationOf(const QByteArray &envelope)
{
    static const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    QXmlStreamReader r(envelope);
    int depth = 0;
    bool inBody = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Depth counts open elements: Envelope is 1, Body 2, the operation 3. A Header's
            // children are also at 3, but inBody is still false there.
            ++depth;
            if (depth == 1 && (r.name() != u"Envelope" || r.namespaceUri() != kEnvelopeNs))
                return {};
            if (depth == 2 && r.name() == u"Body" && r.namespaceUri() == kEnvelopeNs)
                inBody = true;
            else if (depth == 3 && inBody)
                return r.name().toString();
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    return {};
}

void SoapPeer::expect(
    const QByteArray &action, const QString &operation, const QByteArray &body, int status)
{
    // Complete envelopes go out unchanged; anything else is wrapped.
    const QByteArray answer = body.startsWith("<SOAP-ENV:Envelope") || body.startsWith("<?xml")
        ? body
        : kEnvelopeOpen + body + kEnvelopeClose;
    // Captures by copy, because the route is used after expect() has returned.
    peer.route("POST", "/soap", [=](const fake::RecordedRequest &r) {
        const auto refuse = [](const QByteArray &why) {
            return fake::Reply { 400, { { "Content-Type", "text/plain" } }, why };
        };
        if (r.header("Content-Type") != "text/xml; charset=utf-8")
            return refuse("bad content type " + r.header("Content-Type"));
        if (r.header("SOAPAction") != '"' + action + '"')
            return refuse("bad SOAPAction " + r.header("SOAPAction"));
        if (operationOf(r.body) != operation) return refuse("not the operation " + action);
        return fake::Reply { status, { { "Content-Type", "text/xml; charset=utf-8" } }, answer };
    });
}

} // namespace strict
