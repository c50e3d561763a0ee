// Bank 594: ASA SCD.
#include "billing/banks/bsCobRegras_p.h"

using namespace billing;

namespace {

struct TbsBanco594 : RegrasAgenciaCarteiraConvenio, ImpressaoNumero11<TbsBanco594> { };

} // namespace

namespace billing {
extern const RegrasBanco kRegras594 = regrasDe<TbsBanco594>();
} // namespace billing
