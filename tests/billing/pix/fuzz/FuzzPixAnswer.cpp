// Fuzz target: every JSON answer the Pix client reads takes any bytes: a token reply, a problem,
// a location, immediate and due-date charges as created and as consulted. Each record read is
// written back, as the slip's consultation stores it. Errors are expected; a crash or a
// sanitizer report is a fault.
#include "billing/pix/PixBase.h"
#include "billing/pix/PixJson_p.h"
#include "billing/pix/PixSchemas.h"

#include <cstddef>
#include <cstdint>

namespace {

template<class Record> void readAndWrite(const QByteArray &json)
{
    Record r;
    try {
        r.SetAsJSON(json);
    } catch (const EPixException &) {
        return;
    }
    (void)r.AsJSON();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try { // as the Itaú provider reads its token reply
        const pix::Json token = pix::parseJson(json);
        (void)pix::text(token, "access_token");
        (void)pix::integer(token, "expires_in");
        (void)pix::text(token, "refresh_token");
    } catch (const EPixException &) {
    }
    try {
        TPIXProblema p;
        p.SetAsJSON(json);
        (void)p.Descricao();
        (void)p.AsJSON();
    } catch (const EPixException &) {
    }
    for (const bool bacen : { true, false }) {
        TPIXLocationCompleta loc(bacen);
        try {
            loc.SetAsJSON(json);
            (void)loc.AsJSON();
        } catch (const EPixException &) {
        }
    }
    readAndWrite<TPIXCobSolicitada>(json);
    readAndWrite<TPIXCobGerada>(json);
    readAndWrite<TPIXCobCompleta>(json);
    readAndWrite<TPIXCobVSolicitada>(json);
    readAndWrite<TPIXCobVGerada>(json);
    return 0;
}
