// Bank 094: Banco Finaxis.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco094 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        // The digit covers the wallet as well as the number, so the same number in another wallet
        // can have another digit.
        return DigitoP(Num(t.Carteira, 2) + Num(t.NossoNumero, 10));
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        // The widths 12 + 10 + 2 and the fixed "3" fill the 25 positions; the number's own digit
        // is not part of them.
        return Num(t.Cedente().CodigoCedente, 12) + Num(t.NossoNumero, 10) + Num(t.Carteira, 2)
            + u"3"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        AAgenciaCodigoCedente = AgenciaDigitoCedente(t);
        ANossoNumero = Num(t.NossoNumero.left(10), 10) + u'-' + CalcularDigitoNossoNumero(t);
        ACarteira = Num(t.Carteira, 2);
        AEspecieDocumento = u"DM"_s;
        // The helper receives the output text by reference instead of returning a value to assign.
        UsoBanco7SePreenchido(t, AUsoBanco);
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras094 = regrasDe<TbsBanco094>();
} // namespace billing
