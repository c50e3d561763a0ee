// Bank 246: ABC do Brasil.
#include "billing/banks/bsCobRegras_p.h"

using namespace billing;

namespace {

struct TbsBanco246 : RegrasAgenciaCarteiraConvenio, ImpressaoAgencia5 { };

} // namespace

namespace billing {
extern const RegrasBanco kRegras246 = regrasDe<TbsBanco246>();
} // namespace billing
