// Bank 021: Banestes.
#include "billing/banks/bsCob021.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

// First digit of the ASBACE key: weights 2, 1, ... from the right, 9 off every product above 9.
QString PrimeiroDigitoASBACE(QStringView Chave)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = Chave.size() - 1; i >= 0; --i) {
        int p = ValorDigito(Chave[i]) * peso;
        if (p > 9) p -= 9;
        soma += p;
        peso = peso == 2 ? 1 : 2;
    }
    const int r = soma % 10;
    return TextoDigito(r == 0 ? 0 : 10 - r);
}

// Second digit: a remainder of 1 moves the first digit up by one and the step runs again.
QString SegundoDigitoASBACE(QStringView Chave, QString &PrimeiroDigito)
{
    int d1 = PrimeiroDigito.toInt();
    for (int tentativa = 0; tentativa < 10; ++tentativa) {
        const QString primeiro = TextoDigito(d1);
        const int r = Modulo11De(CampoCurto(Chave + primeiro).view(), 7, true).toInt();
        if (r != 1) {
            PrimeiroDigito = primeiro;
            return TextoDigito(r == 0 ? 0 : 11 - r);
        }
        d1 = (d1 + 1) % 10;
    }
    PrimeiroDigito = TextoDigito(d1); // not reached: only one first digit leaves 1
    return u"0"_s;
}

QString DigitosChaveASBACE(QStringView Chave)
{
    QString d1 = PrimeiroDigitoASBACE(Chave);
    const QString d2 = SegundoDigitoASBACE(Chave, d1);
    return d1 + d2;
}

namespace {

struct TbsBanco021 {
    // Two digits: the second is taken over the number followed by the first.
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        const CampoCurto n = Num(t.NossoNumero, 8);
        const QString d1 = M11(n, 9);
        return d1 + M11(n + d1, 10);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const CampoCurto chave = Num(t.NossoNumero, 8)
            + Num(CampoCurto(QStringView(a.NumeroConta).left(11) + a.DigitoConta).view(), 11)
            + u"4"_s + u"021"_s;
        return chave + DigitosChaveASBACE(chave.view());
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + Num(t.Cedente().CodigoCedente, 11)
            + u'-' + t.Cedente().DigitoCodigoCedente;
        ANossoNumero = Num(t.NossoNumero, 8) + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 2);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras021 = regrasDe<TbsBanco021>();
} // namespace billing
