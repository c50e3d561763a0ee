// Bank 329: QI SCD.
#include "billing/banks/bsCobRegras_p.h"

using namespace billing;

namespace {

struct TbsBanco329 : RegrasCarteiraNumero11, ImpressaoNumero11<TbsBanco329> { };

} // namespace

namespace billing {
extern const RegrasBanco kRegras329 = regrasDe<TbsBanco329>();
} // namespace billing
