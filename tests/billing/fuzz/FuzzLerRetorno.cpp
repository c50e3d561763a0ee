// Fuzz target: the return readers take any bytes as a file's lines. Errors are expected
// (std::exception with the user's message); anything else, a crash or a sanitizer report, is a
// fault. FUZZ_LAYOUT picks the reader: 1 bank 104 CNAB 240, 2 bank 104 CNAB 400, 3 bank 341 (the
// bank's reader tells CNAB 240 from CNAB 400 by the first line; each corpus holds one layout).
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobranca.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool registered = (RegisterBancos(), true);
    (void)registered;
    QStringList lines = billing::decodeLines(QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    TbsCobranca cobranca;
    cobranca.NomeArquivo = QStringLiteral("fuzz.ret");
    try {
#if FUZZ_LAYOUT == 3
        const char16_t *banco = u"341";
#else
        const char16_t *banco = u"104";
#endif
        billing::findBankClassOfCode(banco)->find<billing::LerRetornoOp>(
            billing::BankOp::LerRetorno)(cobranca, lines);
    } catch (const std::exception &) {
    }
    // Whatever was read must report.
    try {
        (void)cobranca.Relatorio();
    } catch (const std::exception &) {
    }
    return 0;
}
