// Bank 457: UY3.
#include "billing/banks/bsCobRegras_p.h"

using namespace billing;

namespace {

// Shares both bases with the other carteira-and-number banks and adds no rule itself.
struct TbsBanco457 : RegrasCarteiraNumero11, ImpressaoCarteiraNumero11 { };

} // namespace

namespace billing {
extern const RegrasBanco kRegras457 = regrasDe<TbsBanco457>();
} // namespace billing
