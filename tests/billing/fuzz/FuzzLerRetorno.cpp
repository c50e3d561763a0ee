// Fuzz target: the return readers take any bytes as a file's lines. Errors are expected
// (std::exception with the user's message); anything else, a crash or a sanitizer report, is a
// fault. FUZZ_BANCO is the bank whose reader it drives, from the target's row in CMakeLists.txt
// (its three digits as written there: a leading zero is no octal number, the token is quoted).
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobranca.h"

#include <cstddef>
#include <cstdint>

#define BANCO_(codigo) u## #codigo
#define BANCO(codigo) BANCO_(codigo)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool registered = (RegisterBancos(), true);
    (void)registered;
    QStringList lines = billing::decodeLines(QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    TbsCobranca cobranca;
    cobranca.NomeArquivo = QStringLiteral("fuzz.ret");
    try {
        const char16_t *banco = BANCO(FUZZ_BANCO);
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
