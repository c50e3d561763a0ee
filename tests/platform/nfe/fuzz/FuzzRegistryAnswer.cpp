// Fuzz target: the state registry's SOAP answer (its retConsCad taken out as text) takes any
// bytes. Errors are expected; a crash, a sanitizer report or a reply that is not well-formed XML
// is a fault.
#include "nfe/RegistryQuery.h"

#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString reply;
    try {
        reply = nfe::registryReply(body, 200, "OK", QStringLiteral("https://sefaz.example/cad"));
    } catch (const nfe::Error &) {
        return 0;
    }
    // What the look-up reads its tags from is one well-formed element.
    QXmlStreamReader xml(reply);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError()) std::abort();
    return 0;
}
