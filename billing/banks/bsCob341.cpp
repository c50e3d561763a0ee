// Bank 341: Itaú.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Two fixed-width blocks, agency with account (4 + 5) and carteira with number (3 + 8), feed the
// number's digit. Barcode and printed slip both obtain that digit through digitoNumero, so they
// agree for the same slip. Changing a width here alters the digit and the barcode together.
CampoCurto agenciaConta(const TbsTitulo &t)
{
    return Num(Conta(t).CodigoAgencia, 4) + Num(Conta(t).NumeroConta, 5);
}

CampoCurto carteiraNumero(const TbsTitulo &t)
{
    return Num(t.Carteira, 3) + Num(t.NossoNumero, 8);
}

// The number's digit over agency and account, carteira and number.
int digitoNumero(const CampoCurto &agenciaConta, const CampoCurto &carteiraNumero)
{
    return DigitoModulo10(agenciaConta.view(), carteiraNumero.view());
}

struct TbsBanco341 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return TextoDigito(digitoNumero(agenciaConta(t), carteiraNumero(t)));
    }

    // Carteira and number with their digit, agency and account with theirs.
    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const CampoCurto ac = agenciaConta(t);
        const CampoCurto cn = carteiraNumero(t);
        // The 25 positions are 11 for carteira and number, 1 for their digit, 9 for agency and
        // account, 1 for their digit and three zeros. The first digit covers both blocks, the
        // second agency and account alone.
        return cn + Caractere(digitoNumero(ac, cn)) + ac + Digito10(ac) + u"000"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        // The slip shows the assignor code with its stored digit here, while the barcode uses the
        // account number.
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + Num(t.Cedente().CodigoCedente, 5)
            + u'-' + t.Cedente().DigitoCodigoCedente;
        ANossoNumero = Num(t.Carteira, 3) + u'/' + Num(t.NossoNumero, 8) + u'-'
            + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras341 = regrasDe<TbsBanco341>();
} // namespace billing
