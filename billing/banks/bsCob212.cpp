// Bank 212: Banco Original.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco212 : ArquivosIndisponiveis<TbsBanco212>,
                     RegrasAgenciaCarteiraConvenio,
                     ImpressaoAgencia5 {
    static constexpr char16_t kCodigo[] = u"212";
    static QString GetNomeBanco()
    {
        return u" Banco Original S/A"_s;
    } // the leading blank is the bank's
};

} // namespace

void RegisterbsCob212()
{
    registerBank<TbsBanco212>();
}
