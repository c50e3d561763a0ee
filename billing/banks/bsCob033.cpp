// Bank 033: Santander.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// The stored number's length (not its value) selects the 12-digit form: "00001234" is long.
bool numeroLongo(const TbsTitulo &t)
{
    return t.NossoNumero.size() > 7;
}

// The number as its digit is taken: 12 digits when long, else 7.
CampoCurto numeroDoDigito(const TbsTitulo &t)
{
    return Num(t.NossoNumero, numeroLongo(t) ? 12 : 7);
}

// The number's digit over numeroDoDigito.
int digitoNumero(const CampoCurto &numero)
{
    return DigitoModulo11(numero.view(), 9);
}

struct TbsBanco033 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return TextoDigito(digitoNumero(numeroDoDigito(t)));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const CampoCurto numero = numeroDoDigito(t);
        // A short number takes five zeros before it in the field.
        const CampoCurto n = numeroLongo(t) ? numero : CampoCurto(u"00000"_s + numero);
        return u"9"_s + Num(t.Cedente().CodigoCedente, 7) + n + Caractere(digitoNumero(numero))
            + u"0"_s + Num(t.Carteira, 3);
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        const QString &cedente = t.Cedente().CodigoCedente;
        AAgenciaCodigoCedente
            = Num(a.CodigoAgencia, 4) + u'/' + Num(cedente, cedente.size() > 7 ? 9 : 7);
        ANossoNumero
            = Num(t.NossoNumero, numeroLongo(t) ? 12 : 7) + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras033 = regrasDe<TbsBanco033>();
} // namespace billing
