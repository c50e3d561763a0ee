// Bank 457: UY3.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco457 : SemArquivos, RegrasCarteiraNumero11, ImpressaoCarteiraNumero11 {
    static constexpr char16_t kCodigo[] = u"457";
    static QString GetNomeBanco() { return u"UY3"_s; }
};

} // namespace

void RegisterbsCob457()
{
    registerBank<TbsBanco457>();
}
