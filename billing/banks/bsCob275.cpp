// Bank 275: Banco Real.
#include "billing/banks/bsCobRegras_p.h"

using namespace billing;

namespace {

// Takes the number's digit from a shared helper and shows it on the printed slip, after the number
// at 15 digits. The barcode instead carries the number at 13 digits without that digit.
struct TbsBanco275 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return DigitoNumeroAgenciaConta(t);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        // Agency 4, account 7, account digit 1 and number 13 fill the 25 positions.
        return Num(a.CodigoAgencia, 4) + Num(a.NumeroConta, 7) + Num(a.DigitoConta, 1)
            + Num(t.NossoNumero, 13);
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente
            = Num(a.CodigoAgencia, 4) + u'/' + Num(a.NumeroConta, 7) + u'-' + a.DigitoConta;
        ANossoNumero = Num(t.NossoNumero, 15) + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 1);
        // Cleared so that no earlier text in the caller's string stays on the slip.
        AEspecieDocumento.clear();
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras275 = regrasDe<TbsBanco275>();
} // namespace billing
