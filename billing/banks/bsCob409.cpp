// Bank 409: Unibanco.
#include "billing/banks/bsCobRegras_p.h"

#include <QDate>

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// The due date as "yymmdd", as text::formatDateTime writes it, without reading a mask; a year
// before 1, which it writes with its sign, is left to it.
CampoCurto anoMesDia(DayCount data)
{
    const QDate d = text::toDate(data);
    int ano = 0, mes = 0, dia = 0;
    d.getDate(&ano, &mes, &dia); // all 0 for an invalid date, which formatDateTime writes so too
    if (ano < 0) return CampoCurto(text::formatDateTime(u"yymmdd"_s, data));
    const int partes[3] = { ano % 100, mes, dia };
    char16_t c[6];
    for (int i = 0; i < 3; ++i) {
        c[2 * i] = char16_t(u'0' + partes[i] / 10);
        c[2 * i + 1] = char16_t(u'0' + partes[i] % 10);
    }
    return CampoCurto(QStringView(c, 6));
}

struct TbsBanco409 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return M11(Num(t.NossoNumero, 10), 9);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const CampoCurto n = Num(t.NossoNumero, 10);
        const QChar d1 = Digito11(n, 9);
        return u"04"_s + anoMesDia(t.DataVencimento) + Num(a.CodigoAgencia, 4)
            + Num(a.DigitoAgencia, 1) + n + d1 + Digito11(u"1"_s + n + d1, 9);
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
