// Bank 274: Banco BMP.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco274 : SemArquivos, RegrasCarteiraNumero11, ImpressaoCarteiraNumero11 {
    static constexpr char16_t kCodigo[] = u"274";
    static QString GetNomeBanco() { return u"Banco BMP"_s; }
};

} // namespace

void RegisterbsCob274()
{
    registerBank<TbsBanco274>();
}
