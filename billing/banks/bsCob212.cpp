// Bank 212: Banco Original.
#include "billing/banks/bsCobRegras_p.h"

using namespace billing;

namespace {

struct TbsBanco212 : RegrasAgenciaCarteiraConvenio, ImpressaoAgencia5 { };

} // namespace

namespace billing {
extern const RegrasBanco kRegras212 = regrasDe<TbsBanco212>();
} // namespace billing
