// Fuzz target: the return readers take any bytes as a file's lines. Errors are expected
// (std::exception with the user's message); anything else, a crash or a sanitizer report, is a
// fault. FUZZ_LAYOUT picks the reader: 1 bank 104 CNAB 240, 2 bank 104 CNAB 400, 3 bank 341.
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCob104_p.h"
#include "billing/banks/bsCobranca.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool registered = (RegisterBancos(), true);
    (void)registered;
    const QStringList lines = billing::decodeLines(QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    TbsCobranca cobranca;
    cobranca.NomeArquivo = QStringLiteral("fuzz.ret");
    try {
        QStringList copy = lines; // the readers empty the lines they read
#if FUZZ_LAYOUT == 1
        TbsBanco104::LerRetornoCNAB240(cobranca, copy);
#elif FUZZ_LAYOUT == 2
        TbsBanco104::LerRetornoCNAB400(cobranca, copy);
#else
        billing::findBankClass(QStringLiteral("TbsBanco341"))
            ->find<billing::LerRetornoOp>(QStringLiteral("LerRetorno"))(cobranca, copy);
#endif
    } catch (const std::exception &) {
    }
    // Whatever was read must report.
    try {
        (void)cobranca.Relatorio();
    } catch (const std::exception &) {
    }
    return 0;
}
