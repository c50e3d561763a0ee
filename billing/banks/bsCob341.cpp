// Bank 341: Itaú.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

CampoCurto agenciaConta(const TbsTitulo &t)
{
    return Num(Conta(t).CodigoAgencia, 4) + Num(Conta(t).NumeroConta, 5);
}

struct TbsBanco341 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return M10(agenciaConta(t) + Num(t.Carteira, 3) + Num(t.NossoNumero, 8));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        return Num(t.Carteira, 3) + Num(t.NossoNumero, 8) + CalcularDigitoNossoNumero(t)
            + agenciaConta(t) + M10(agenciaConta(t)) + u"000"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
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
