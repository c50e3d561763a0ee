// Bank 453: Banco Rural.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Joins contract type, number and digit into the 10-character block shared by the number's digit
// and the free field. The digit runs over 21 characters: agency 4, contract 10 and number 7. The
// contract therefore influences the printed digit even though the slip does not show the contract
// itself.
CampoCurto contrato(const TbsContaBancaria &a)
{
    return Num(a.TipoContrato, 2) + Num(a.NumeroContrato, 7) + Num(a.DigitoContrato, 1);
}

// The number's digit over the agency, the contract and the number, these two given formatted.
int digitoNumero(const TbsContaBancaria &a, const CampoCurto &contrato, const CampoCurto &numero)
{
    // Returns the weighted remainder, not yet the digit: a remainder of 3 gives 7. Zero is kept as
    // 0, since 10 would not fit in the single position.
    const int d
        = DigitoModulo10Pesos(CampoCurto(Num(a.CodigoAgencia, 4) + contrato + numero).view());
    return d == 0 ? 0 : 10 - d;
}

struct TbsBanco453 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        return TextoDigito(digitoNumero(a, contrato(a), Num(t.NossoNumero, 7)));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const CampoCurto c = contrato(a);
        const CampoCurto numero = Num(t.NossoNumero, 7);
        const QChar dv = Caractere(digitoNumero(a, c, numero));
        // A fixed 0, agency 3, contract 10, number 7, digit 1 and three zeros make 25. The agency
        // is 3 digits wide here, but 4 in the digit's calculation.
        return u"0"_s + Num(a.CodigoAgencia, 3) + c + numero + dv + u"000"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u' ' + Num(a.TipoConta, 2) + u'.'
            + Num(a.NumeroConta, 7) + u'-' + a.DigitoConta;
        ANossoNumero = Num(t.NossoNumero, 7) + u'-' + CalcularDigitoNossoNumero(t);
        // Fixed text: the slip's own carteira is not consulted.
        ACarteira = u"CV"_s;
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = Num(a.UsoBanco, 10);
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras453 = regrasDe<TbsBanco453>();
} // namespace billing
