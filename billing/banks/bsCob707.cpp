// Bank 707: Daycoval.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Overrides the printed fields and leaves the other rules to the shared base. The agency's digit
// is printed in both the assignor text and the number.
struct TbsBanco707 : RegrasAgenciaCarteiraConvenio {
    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'-' + a.DigitoAgencia + u'/'
            + Num(t.Cedente().CodigoCedente, 7) + u'-' + t.Cedente().DigitoCodigoCedente;
        // Here the agency digit follows without the hyphen used above: agency 1234 with digit 5 is
        // passed as 12345.
        ANossoNumero = NossoNumeroAgenciaCarteira(t, Num(a.CodigoAgencia, 4) + a.DigitoAgencia);
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco;
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras707 = regrasDe<TbsBanco707>();
} // namespace billing
