// Bank 246: ABC do Brasil.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco246 : ArquivosIndisponiveis<TbsBanco246>,
                     RegrasAgenciaCarteiraConvenio,
                     ImpressaoAgencia5 {
    static constexpr char16_t kCodigo[] = u"246";
    static QString GetNomeBanco() { return u"ABC do Brasil"_s; }
};

} // namespace

void RegisterbsCob246()
{
    registerBank<TbsBanco246>();
}
