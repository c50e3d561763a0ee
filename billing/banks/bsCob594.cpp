// Bank 594: ASA SCD.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco594 : ArquivosIndisponiveis<TbsBanco594>,
                     RegrasAgenciaCarteiraConvenio,
                     ImpressaoNumero11<TbsBanco594> {
    static constexpr char16_t kCodigo[] = u"594";
    static QString GetNomeBanco() { return u"ASA SCD."_s; }
};

} // namespace

void RegisterbsCob594()
{
    registerBank<TbsBanco594>();
}
