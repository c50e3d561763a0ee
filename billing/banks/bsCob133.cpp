// Bank 133: Cresol.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco133 : SemArquivos, RegrasCarteiraNumero11, ImpressaoCarteiraNumero11 {
    static constexpr char16_t kCodigo[] = u"133";
    static QString GetNomeBanco() { return u"CRESOL"_s; }
};

} // namespace

void RegisterbsCob133()
{
    registerBank<TbsBanco133>();
}
