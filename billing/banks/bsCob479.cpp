// Bank 479: BankBoston.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco479 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return M11(Num(t.NossoNumero, 8), 9);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        // CalcularDigitoNossoNumero's digit, over 8 digits of the number.
        return Num(t.Cedente().CodigoCedente, 9) + Num(t.NossoNumero, 14)
            + Digito11(Num(t.NossoNumero, 8), 9) + u"8"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = a.CodigoAgencia + u'/' + t.Cedente().CodigoCedente; // as stored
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
