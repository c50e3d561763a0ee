// Bank 653: Banco Indusval (Voiter).
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Places the 8-digit number and the company's code at the bank between fixed digits in the
// barcode. The slip prints the same 8 digits alone; the modulo 10 digit is available through
// CalcularDigitoNossoNumero but enters neither text.
struct TbsBanco653 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return M10(Num(t.NossoNumero, 8));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        // Fixed prefix 5, number 8, company code 8 and four zeros make 25.
        return u"30000"_s + Num(t.NossoNumero, 8) + Num(t.Cedente().CodigoEmpresaBanco, 8)
            + u"0000"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + Num(t.Cedente().CodigoCedente, 9)
            + u'-' + t.Cedente().DigitoCodigoCedente;
        ANossoNumero = Num(t.NossoNumero, 8);
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras653 = regrasDe<TbsBanco653>();
} // namespace billing
