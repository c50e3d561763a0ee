// Bank 336: C6 Bank.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Builds the digit, the free field and the printed number from the same carteira and 10-digit
// number. The carteira is 3 digits wide in the digit and in print but 2 in the barcode, so the
// widths are not interchangeable.
struct TbsBanco336 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return DigitoP(Num(t.Carteira, 3) + Num(t.NossoNumero, 10));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        // Widths 12, 10, 2 and 1 give 25. The last position is 3 when TipoImpressaoBoleto is zero
        // and 4 for any other value.
        return Num(t.Cedente().CodigoCedente, 12) + Num(t.NossoNumero, 10) + Num(t.Carteira, 2)
            + (t.TipoImpressaoBoleto != 0 ? u"4"_s : u"3"_s);
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = AgenciaDigitoCedente(t);
        ANossoNumero = Num(t.Carteira, 3) + Num(t.NossoNumero, 10) + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco;
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras336 = regrasDe<TbsBanco336>();
} // namespace billing
