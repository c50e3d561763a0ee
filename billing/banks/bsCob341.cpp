// Bank 341: Itaú.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"
#include "billing/files/bsCobItau_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

CampoCurto agenciaConta(const TbsTitulo &t)
{
    return Num(Conta(t).CodigoAgencia, 4) + Num(Conta(t).NumeroConta, 5);
}

struct TbsBanco341 : ArquivosItau<TbsBanco341> {
    static constexpr char16_t kCodigo[] = u"341";
    static QString GetNomeBanco() { return u"Banco Itaú S.A."_s; }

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

void RegisterbsCob341()
{
    registerBank<TbsBanco341>();
}
