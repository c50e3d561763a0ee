// Bank 224: Banco Fibra.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Inherits its rules from a shared base and replaces only the printed slip fields. The printed
// number is built by NossoNumeroAgenciaCarteira from the agency at 4 digits, without the agency's
// own digit.
struct TbsBanco224 : RegrasAgenciaCarteiraConvenio {
    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        // No hyphen before the assignor's digit: code 123456789 with digit 4 prints as 1234567894.
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + Num(t.Cedente().CodigoCedente, 9)
            + t.Cedente().DigitoCodigoCedente;
        ANossoNumero = NossoNumeroAgenciaCarteira(t, Num(a.CodigoAgencia, 4));
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco;
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras224 = regrasDe<TbsBanco224>();
} // namespace billing
