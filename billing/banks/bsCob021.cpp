// Bank 021: Banestes.
#include "billing/banks/bsCob021.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// First digit of the ASBACE key: weights 2, 1, ... from the right, 9 off every product above 9.
int primeiroDigito(QStringView chave)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = chave.size() - 1; i >= 0; --i) {
        int p = ValorDigito(chave[i]) * peso;
        if (p > 9) p -= 9;
        soma += p;
        peso = peso == 2 ? 1 : 2;
    }
    const int r = soma % 10;
    return r == 0 ? 0 : 10 - r;
}

// Second digit: the remainder modulo 11 (weights 2 to 7 from the right) of the key followed by
// the first digit's text; a remainder of 1 moves the first digit up by one and the step runs
// again. For a first digit of one digit the key's part of the sum is the same at every step.
int segundoDigito(QStringView chave, int &d1)
{
    int somaChave = -1;
    for (int tentativa = 0; tentativa < 10; ++tentativa) {
        int r;
        if (d1 >= 0 && d1 <= 9) {
            if (somaChave < 0) {
                somaChave = 0;
                int peso = 3; // the first digit, at the right, weighs 2
                for (qsizetype i = chave.size() - 1; i >= 0; --i) {
                    somaChave += ValorDigito(chave[i]) * peso;
                    peso = peso >= 7 ? 2 : peso + 1;
                }
            }
            r = (somaChave + 2 * d1) % 11;
        } else {
            r = RestoModulo11(CampoCurto(chave + TextoDigito(d1)).view(), 7);
        }
        if (r != 1) return r == 0 ? 0 : 11 - r;
        d1 = (d1 + 1) % 10;
    }
    return 0; // not reached: only one first digit leaves 1
}

} // namespace

QString PrimeiroDigitoASBACE(QStringView Chave)
{
    return TextoDigito(primeiroDigito(Chave));
}

QString SegundoDigitoASBACE(QStringView Chave, QString &PrimeiroDigito)
{
    int d1 = PrimeiroDigito.toInt();
    const int d2 = segundoDigito(Chave, d1);
    PrimeiroDigito = TextoDigito(d1);
    return TextoDigito(d2);
}

QString DigitosChaveASBACE(QStringView Chave)
{
    int d1 = primeiroDigito(Chave);
    const int d2 = segundoDigito(Chave, d1);
    return TextoDigito(d1) + TextoDigito(d2);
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

    // The key and its two digits (DigitosChaveASBACE).
    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        CampoCurto campo = Num(t.NossoNumero, 8)
            + Num(CampoCurto(QStringView(a.NumeroConta).left(11) + a.DigitoConta).view(), 11)
            + u"4"_s + u"021"_s;
        int d1 = primeiroDigito(campo.view());
        const int d2 = segundoDigito(campo.view(), d1);
        campo.acrescentar(Caractere(d1));
        campo.acrescentar(Caractere(d2));
        return campo;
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
