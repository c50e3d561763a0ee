// Bank 329: QI SCD.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco329 : SemArquivos, RegrasCarteiraNumero11, ImpressaoNumero11<TbsBanco329> {
    static constexpr char16_t kCodigo[] = u"329";
    static QString GetNomeBanco() { return u"QI SCD"_s; }
};

} // namespace

void RegisterbsCob329()
{
    registerBank<TbsBanco329>();
}
