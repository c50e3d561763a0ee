// Bank 604: Banco Industrial do Brasil.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Overrides the printed fields and leaves the other rules to the shared base. Agency and agency
// digit are joined once and used in both the printed code and the printed number.
struct TbsBanco604 : RegrasAgenciaCarteiraConvenio {
    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        const QString agencia = Num(a.CodigoAgencia, 4) + Num(a.DigitoAgencia, 1);
        // Neither digit is set off by a hyphen: agency 1234 with digit 5 prints as 12345.
        AAgenciaCodigoCedente = agencia + u'/' + Num(t.Cedente().CodigoCedente, 8)
            + Num(t.Cedente().DigitoCodigoCedente, 1);
        ANossoNumero = NossoNumeroAgenciaCarteira(t, agencia);
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras604 = regrasDe<TbsBanco604>();
} // namespace billing
