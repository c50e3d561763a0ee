// Bank 409: Unibanco.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco409 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return M11(Num(t.NossoNumero, 10), 9);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const QString n = Num(t.NossoNumero, 10);
        const QString d1 = M11(n, 9);
        return u"04"_s + text::formatDateTime(u"yymmdd"_s, t.DataVencimento)
            + Num(a.CodigoAgencia, 4) + Num(a.DigitoAgencia, 1) + n + d1 + M11(u"1"_s + n + d1, 9);
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Dir(a.CodigoAgencia, 4) + u'-' + Num(a.DigitoAgencia, 1) + u'/'
            + Num(t.Cedente().CodigoCedente, 6) + u'-' + Num(t.Cedente().DigitoCodigoCedente, 1);
        const QString n = Num(t.NossoNumero, 10) + CalcularDigitoNossoNumero(t);
        ANossoNumero = u"1/"_s + n + u'/' + M11(u"1"_s + n, 9);
        ACarteira = Esq(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras409 = regrasDe<TbsBanco409>();
} // namespace billing
