// Bank 422: Safra.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// The number's digit over the number formatted to 8 digits.
int digitoNumero(const CampoCurto &numero)
{
    // Left as an int because the callers need it in two forms: text for the printed slip and a
    // character for the barcode.
    return DigitoModulo11ZeroUm(numero.view(), 9);
}

// Barcode and printed slip format the number to 8 digits before asking for its digit, so both
// carry the same one.
struct TbsBanco422 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return TextoDigito(digitoNumero(Num(t.NossoNumero, 8)));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const CampoCurto numero = Num(t.NossoNumero, 8);
        // The 25 positions are a fixed 7, agency 5, account 8, assignor digit 1, number 8, its
        // digit 1 and a fixed 2.
        return u"7"_s + Num(a.CodigoAgencia, 5) + Num(a.NumeroConta, 8)
            + Num(t.Cedente().DigitoCodigoCedente, 1) + numero + Caractere(digitoNumero(numero))
            + u"2"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        // Print uses the assignor code at 8 digits, the barcode the account at 8 digits; both are
        // followed by the assignor's digit.
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 5) + u'/' + Num(t.Cedente().CodigoCedente, 8)
            + u'-' + Num(t.Cedente().DigitoCodigoCedente, 1);
        ANossoNumero = Num(t.NossoNumero, 8) + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 2);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras422 = regrasDe<TbsBanco422>();
} // namespace billing
