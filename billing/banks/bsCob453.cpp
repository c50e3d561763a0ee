// Bank 453: Banco Rural.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

CampoCurto contrato(const TbsContaBancaria &a)
{
    return Num(a.TipoContrato, 2) + Num(a.NumeroContrato, 7) + Num(a.DigitoContrato, 1);
}

struct TbsBanco453 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const int d = Modulo10PesosDe(
            CampoCurto(Num(a.CodigoAgencia, 4) + contrato(a) + Num(t.NossoNumero, 7)).view())
                          .toInt();
        return TextoDigito(d == 0 ? 0 : 10 - d);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        return u"0"_s + Num(a.CodigoAgencia, 3) + contrato(a) + Num(t.NossoNumero, 7)
            + CalcularDigitoNossoNumero(t) + u"000"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u' ' + Num(a.TipoConta, 2) + u'.'
            + Num(a.NumeroConta, 7) + u'-' + a.DigitoConta;
        ANossoNumero = Num(t.NossoNumero, 7) + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = u"CV"_s;
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = Num(a.UsoBanco, 10);
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras453 = regrasDe<TbsBanco453>();
} // namespace billing
