// Bank 004: Banco do Nordeste.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco004 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return M11(Num(t.NossoNumero, 7), 9);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const CampoCurto numero = Num(t.NossoNumero, 7); // with CalcularDigitoNossoNumero's digit
        return Num(a.CodigoAgencia, 4) + Num(a.NumeroConta, 7) + Num(a.DigitoConta, 1) + numero
            + Digito11(numero, 9) + Num(t.Carteira, 2) + u"000"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'-' + a.DigitoAgencia + u'/'
            + Num(t.Cedente().CodigoCedente, 7) + u'-' + t.Cedente().DigitoCodigoCedente;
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
