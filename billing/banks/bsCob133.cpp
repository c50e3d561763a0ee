// Bank 133: Cresol.
#include "billing/banks/bsCobRegras_p.h"

using namespace billing;

namespace {

// Joins two shared bases and overrides nothing, so a change to either base reaches this bank.
struct TbsBanco133 : RegrasCarteiraNumero11, ImpressaoCarteiraNumero11 { };

} // namespace

namespace billing {
extern const RegrasBanco kRegras133 = regrasDe<TbsBanco133>();
} // namespace billing
