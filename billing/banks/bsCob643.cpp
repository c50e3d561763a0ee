// Bank 643: Banco Pine.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Overrides the printed fields and leaves the other rules to the shared base, whose digit is
// appended to the printed number.
struct TbsBanco643 : RegrasAgenciaCarteiraConvenio {
    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + Num(t.Cedente().CodigoCedente, 7);
        // Agency 1234, carteira 121, number 1234567890 and digit 5 print as 1234/121/12345678905.
        ANossoNumero = Num(a.CodigoAgencia, 4) + u'/' + Num(t.Carteira, 3) + u'/'
            + Num(t.NossoNumero, 10) + CalcularDigitoNossoNumero(t); // the digit follows at once
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        // Copied as stored, without trimming.
        AUsoBanco = a.UsoBanco;
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras643 = regrasDe<TbsBanco643>();
} // namespace billing
