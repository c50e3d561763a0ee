// Bank 756: Sicoob.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// The assignor code from its first "-" or non-zero digit on, as SemZerosAEsquerda cuts it.
CampoCurto cedenteSemZeros(const TbsTitulo &t)
{
    const QStringView c = t.Cedente().CodigoCedente;
    qsizetype i = 0;
    while (i < c.size() && c[i] != u'-' && (c[i] < u'1' || c[i] > u'9'))
        ++i;
    return Num(c.mid(i), 6);
}

struct TbsBanco756 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return TextoDigito(digitoNumero(t, Num(Conta(t).CodigoAgencia, 4),
            Num(t.Cedente().DigitoCodigoCedente, 1), Num(t.NossoNumero, 7)));
    }

    // The instalment is zero-filled on the left ("1" gives "001"), as the bank reads the field.
    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const CampoCurto agencia = Num(Conta(t).CodigoAgencia, 4);
        const CampoCurto digitoCedente = Num(t.Cedente().DigitoCodigoCedente, 1);
        const CampoCurto numero = Num(t.NossoNumero, 7);
        const QChar dv = Caractere(digitoNumero(t, agencia, digitoCedente, numero));
        return Num(t.Carteira, 1) + agencia + Num(t.Carteira, 2) + cedenteSemZeros(t)
            + digitoCedente + numero + dv + Num(t.Parcela, 3);
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente
            = Num(a.CodigoAgencia, 4) + u'/' + cedenteSemZeros(t) + t.Cedente().DigitoCodigoCedente;
        ANossoNumero = Num(t.NossoNumero, 7);
        if (a.ImprimirDigitoBoleto == 1) ANossoNumero += u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 1);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }

private:
    // The number's digit over the agency, the assignor code with its digit and the number, the
    // pieces given formatted (agency 4, assignor digit 1, number 7).
    static int digitoNumero(const TbsTitulo &t, const CampoCurto &agencia,
        const CampoCurto &digitoCedente, const CampoCurto &numero)
    {
        return CalcularDigitoPesos3197(agencia.view(),
            CampoCurto(Num(t.Cedente().CodigoCedente, 9) + digitoCedente).view(), numero.view());
    }

    // 21 digits weighed 3, 1, 9, 7, ... from the left; 10 and 11 give 0.
    static int CalcularDigitoPesos3197(
        QStringView Agencia, QStringView Cliente, QStringView NossoNumero)
    {
        static constexpr int kPesos[] = { 3, 1, 9, 7 };
        const CampoCurto digitos = Num(Agencia, 4) + Num(Cliente, 10) + Num(NossoNumero, 7);
        const QStringView v = digitos.view();
        int soma = 0;
        for (qsizetype i = 0; i < digitos.size(); ++i)
            soma += ValorDigito(v[i]) * kPesos[i % 4];
        const int d = 11 - soma % 11;
        return d >= 10 ? 0 : d;
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras756 = regrasDe<TbsBanco756>();
} // namespace billing
