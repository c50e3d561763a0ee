// Bank 274: Banco BMP.
#include "billing/banks/bsCobRegras_p.h"

using namespace billing;

namespace {

struct TbsBanco274 : RegrasCarteiraNumero11, ImpressaoCarteiraNumero11 { };

} // namespace

namespace billing {
extern const RegrasBanco kRegras274 = regrasDe<TbsBanco274>();
} // namespace billing
