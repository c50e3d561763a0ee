// Bank 748: Sicredi.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// The assignor part: its code, or the account when the code is all zeros.
CampoCurto cedente(const TbsTitulo &t)
{
    const CampoCurto c = Num(t.Cedente().CodigoCedente, 5);
    // The test runs on the formatted text, so an empty code or "0" also becomes "00000" and gives
    // way to the account.
    return c.view() == u"00000" ? Num(Conta(t).NumeroConta, 5) : c;
}

CampoCurto agenciaPosto(const TbsTitulo &t)
{
    return Num(Conta(t).CodigoAgencia, 4) + Num(Conta(t).PostoAgencia, 2);
}

// The number's digit over the agency and post, the assignor part and the number.
int digitoNumero(const TbsTitulo &t, const CampoCurto &agenciaPosto, const CampoCurto &cedente)
{
    // 19 digits: agency 4, post 2, assignor part 5, number 8.
    return DigitoModulo11(CampoCurto(agenciaPosto + cedente + Num(t.NossoNumero, 8)).view(), 9);
}

struct TbsBanco748 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return TextoDigito(digitoNumero(t, agenciaPosto(t), cedente(t)));
    }

    // CodigoBarra() refuses a free field that is not 25 characters long: 1 + 1 + 9 + 6 + 5 + 2
    // make 24 here, and the closing digit is the 25th.
    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const CampoCurto ap = agenciaPosto(t);
        const CampoCurto ced = cedente(t);
        const QChar dv = Caractere(digitoNumero(t, ap, ced));
        // The digit is joined to the raw number before the cut to nine, so "123" with digit 4
        // gives "000001234", the same eight number digits the check digit was taken over.
        CampoCurto campo = (t.CobrancaRegistrada == 1 ? u"1"_s : u"3"_s) + Num(t.Carteira, 1)
            + Num(CampoCurto(t.NossoNumero + dv).view(), 9) + ap + ced + u"10"_s;
        // Must come last, as it is taken over the 24 characters already in the field.
        campo.acrescentar(Digito11(campo, 9));
        return campo;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'.' + a.PostoAgencia + u'.'
            + Num(t.Cedente().CodigoCedente, 5);
        // "12345678" prints as "12/345678-" followed by its digit.
        ANossoNumero = Num(t.NossoNumero.mid(0, 2), 2) + u'/' + Num(t.NossoNumero.mid(2, 6), 6)
            + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        UsoBanco7SePreenchido(t, AUsoBanco);
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras748 = regrasDe<TbsBanco748>();
} // namespace billing
