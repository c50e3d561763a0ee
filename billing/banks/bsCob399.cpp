// Bank 399: HSBC.
#include "billing/banks/bsCobRegras_p.h"

#include <QDate>

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

bool registrada(const TbsTitulo &t)
{
    return t.CobrancaRegistrada != 0;
}

// Account and digit of the free field: correspondent 637 takes a 6-digit account when the digit
// has one character, and then the digit as stored.
CampoCurto contaCampoLivre(const TbsContaBancaria &a)
{
    if (a.BancoCorrespondente != u"637"_s) return Num(a.NumeroConta, 5) + Num(a.DigitoConta, 2);
    if (a.DigitoConta.size() == 1) return Num(a.NumeroConta, 6) + a.DigitoConta;
    return Num(a.NumeroConta, 5) + a.DigitoConta;
}

// A registered slip's digit over the number formatted to 10 digits.
int digitoRegistrada(const CampoCurto &numero)
{
    return DigitoModulo11(numero.view(), 7);
}

struct TbsBanco399 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return registrada(t) ? TextoDigito(digitoRegistrada(Num(t.NossoNumero, 10)))
                             : M11(t.NossoNumero, 9);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        if (registrada(t)) {
            const CampoCurto numero = Num(t.NossoNumero, 10);
            return numero + Caractere(digitoRegistrada(numero)) + Num(Conta(t).CodigoAgencia, 4)
                + contaCampoLivre(Conta(t)) + u"001"_s;
        }
        // Unregistered: the number without its last three characters and the Julian date that
        // the slip's owner supplies.
        const QString &n = t.NossoNumero;
        return Num(t.Cedente().CodigoCedente, 7)
            + Num(QStringView(n).left(std::max<qsizetype>(n.size() - 3, 0)), 13)
            + Num(t.DataJuliana, 4) + u"2"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString & /*ACarteira: never changed*/, QString &AEspecieDocumento,
        QString &AUsoBanco)
    {
        AEspecieDocumento.clear();
        if (t.CobrancaRegistrada != 1) return;
        const TbsContaBancaria &a = Conta(t);
        const bool conta6 = a.BancoCorrespondente == u"637"_s && a.DigitoConta.size() == 1;
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/'
            + (conta6 ? QString(Num(a.NumeroConta, 6) + u'-' + a.DigitoConta)
                      : QString(Num(a.NumeroConta, 5) + u'-' + Num(a.DigitoConta, 2)));
        ANossoNumero = Num(t.NossoNumero, 10) + u'-' + CalcularDigitoNossoNumero(t);
        AUsoBanco = a.UsoBanco.trimmed();
    }

    // Nothing looks this up. The Julian date as the bank writes it: day of the year followed by
    // the last digit of the year (3255 for 21/11/2025).
    static int DataJuliano(DayCount DT)
    {
        const QDate d = text::toDate(DT);
        return d.dayOfYear() * 10 + d.year() % 10;
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras399 = regrasDe<TbsBanco399>();
} // namespace billing
