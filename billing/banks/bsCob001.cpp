// Bank 001: Banco do Brasil.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// A 7-character agreement code (whatever its value) selects the 17-digit number.
bool convenio7(const TbsTitulo &t)
{
    // The length is compared on the stored text, so leading zeros count towards the 7.
    return t.Cedente().CodigoConvenio.size() == 7;
}

struct TbsBanco001 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        // The digit covers the same width that FormatarBoleto prints, 17 or 11; the two choices
        // must change together.
        return M11(Num(t.NossoNumero, convenio7(t) ? 17 : 11), 9);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        // Both layouts must fill the 25 positions of the barcode's free field: 6 + 17 + 2 here, 11
        // + 4 + 8 + 2 below.
        if (convenio7(t)) return u"000000"_s + Num(t.NossoNumero, 17) + Num(t.Carteira, 2);
        return Num(t.NossoNumero, 11) + Num(Conta(t).CodigoAgencia, 4)
            + Num(t.Cedente().CodigoCedente, 8) + Num(t.Carteira, 2);
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'-' + a.DigitoAgencia + u'/'
            + Num(t.Cedente().CodigoCedente, 8) + u'-' + t.Cedente().DigitoCodigoCedente;
        ANossoNumero = Num(t.NossoNumero, convenio7(t) ? 17 : 11);
        // The number's digit is printed only when the account's setting is exactly 1.
        if (a.ImprimirDigitoBoleto == 1) ANossoNumero += u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 2);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
// A namespace-scope const is local to its source file by default; extern gives the table external
// linkage.
extern const RegrasBanco kRegras001 = regrasDe<TbsBanco001>();
} // namespace billing
