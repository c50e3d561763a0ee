// Bank 745: Citibank.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// The number's digit over the number formatted to 11 digits.
int digitoNumero(const CampoCurto &numero)
{
    return DigitoModulo11(numero.view(), 9);
}

struct TbsBanco745 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return TextoDigito(digitoNumero(Num(t.NossoNumero, 11)));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const CampoCurto numero = Num(t.NossoNumero, 11);
        return u"3"_s + Num(t.Carteira, 3) + Num(t.Cedente().CodigoConvenio, 9) + numero
            + Caractere(digitoNumero(numero));
    }

    // The carteira stays as the filler set it; the kind changes only for the two duplicates.
    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString & /*ACarteira*/, QString &AEspecieDocumento,
        QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + Num(t.Cedente().CodigoConvenio, 9);
        ANossoNumero = Num(t.NossoNumero, 10) + u'-' + CalcularDigitoNossoNumero(t);
        if (t.EspecieDocumento == TEspecieDocumento::edDuplicataMercantil)
            AEspecieDocumento = u"DM"_s;
        else if (t.EspecieDocumento == TEspecieDocumento::edDuplicataMercantialIndicacao)
            AEspecieDocumento = u"DMI"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras745 = regrasDe<TbsBanco745>();
} // namespace billing
