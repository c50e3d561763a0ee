// Fuzz target: the SOAP client's answer reader takes any bytes as a service's answer. Errors are
// expected (soap::Error with the user's message); anything else, a crash or a sanitizer report,
// is a fault. FUZZ_STYLE picks the binding: 1 document/literal, 2 rpc/encoded with href/id.
#include "tests/platform/soap/LojaBinding.h"

#include "soap/Envelope_p.h"
#include "soap/Errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace {

template<class Interface, class Result>
void readAnswer(int operation, const QByteArray &bytes, bool failed)
{
    const soap::InterfaceMeta &meta = Interface::soapInterface();
    const soap::InterfaceRecord &record = *soap::InvRegistry().find(meta.guid);
    const soap::OperationSpec &op = meta.operations[std::size_t(operation)];
    const soap::envelope::Call call { record, record.method(op.name), op, 0, {} };
    std::unique_ptr<Result> result;
    const void *args[8] = {};
    try {
        // The client's own order: the streaming reader first, the tree when it declines.
        QByteArray answer = bytes; // shared with the caller's: read as a whole
        if (!failed && soap::envelope::readDocumentResponse(call, answer, {}, &result, args))
            return;
        const soap::xml::Document doc = soap::xml::Document::parse(bytes, {});
        soap::envelope::readResponse(call, doc, failed ? nullptr : &result, args, failed);
    } catch (const soap::Error &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool registered = (Loja::initialization(), true);
    (void)registered;
    if (size == 0) return 0;
    // The first byte says whether the answer came with an HTTP error status (faults only).
    const bool failed = data[0] & 1;
    const QByteArray bytes(
        reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
#if FUZZ_STYLE == 1
    readAnswer<Loja::ILoja, Loja::RetornoOfPedido2>(0, bytes, failed);
#else
    readAnswer<Loja::ILojaRpc, Loja::Endereco2>(0, bytes, failed);
#endif
    return 0;
}
