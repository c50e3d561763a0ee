// Bank 004: Banco do Nordeste.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// The number's digit over the number formatted to 7 digits.
int digitoNumero(const CampoCurto &numero)
{
    // Weights run from 2 to 9, and remainders 0 and 1 both give 0, so the result fits one
    // character. For "0000001" the sum is 2 and the digit 9.
    return DigitoModulo11(numero.view(), 9);
}

struct TbsBanco004 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return TextoDigito(digitoNumero(Num(t.NossoNumero, 7)));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        // Formatted once, so the field and its check digit are built from the same 7 digits.
        const CampoCurto numero = Num(t.NossoNumero, 7);
        // The widths 4 + 7 + 1 + 7 + 1 + 2 + 3 make the 25 positions of the free field; the digit
        // directly follows its number.
        return Num(a.CodigoAgencia, 4) + Num(a.NumeroConta, 7) + Num(a.DigitoConta, 1) + numero
            + Caractere(digitoNumero(numero)) + Num(t.Carteira, 2) + u"000"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'-' + a.DigitoAgencia + u'/'
            + Num(t.Cedente().CodigoCedente, 7) + u'-' + t.Cedente().DigitoCodigoCedente;
        // The digit comes from the same 7-digit form, so the slip and the barcode agree: "0000001"
        // prints as "0000001-9".
        ANossoNumero = Num(t.NossoNumero, 7) + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 2);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras004 = regrasDe<TbsBanco004>();
} // namespace billing
