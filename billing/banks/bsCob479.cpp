// Bank 479: BankBoston.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// The number's digit, over its 8 digits (the field carries 14).
int digitoNumero(const TbsTitulo &t)
{
    // Both the barcode and the printed slip take this digit, so a change of width here alters
    // both.
    return DigitoModulo11(Num(t.NossoNumero, 8).view(), 9);
}

// The number appears in two widths: 14 characters in the barcode and in print, 8 digits for its
// digit.
struct TbsBanco479 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return TextoDigito(digitoNumero(t));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        // Assignor code 9, number 14, digit 1 and a fixed 8 fill the 25 positions.
        return Num(t.Cedente().CodigoCedente, 9) + Num(t.NossoNumero, 14)
            + Caractere(digitoNumero(t)) + u"8"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = a.CodigoAgencia + u'/' + t.Cedente().CodigoCedente; // as stored
        // The digit is still that of the 8-digit form, not of the 14 characters printed before it.
        ANossoNumero = Dir(t.NossoNumero, 14) + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Esq(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras479 = regrasDe<TbsBanco479>();
} // namespace billing
