// Bank 237: Bradesco, also carrying the slips of its correspondent banks.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// With correspondent 422 the year of the call (not of the slip) enters the number, so the digit,
// the free field and the printed number change with the calendar year.
struct TbsBanco237 {
    // The digits handed to DigitoP depend on the correspondent. Each form comes to 13 characters
    // after the 2-digit carteira is counted: 320 adds the correspondent agency at 2 and the number
    // at 9, 422 adds the year at 2, the number at 8 and that number's own digit, and the rest add
    // the number at 11.
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        const QString &correspondente = Conta(t).BancoCorrespondente;
        if (correspondente == u"320"_s)
            return DigitoP(Num(t.Carteira, 2) + Num(Conta(t).CodigoAgenciaCorrespondente, 2)
                + Num(t.NossoNumero, 9));
        if (correspondente == u"422"_s)
            return DigitoP(Num(t.Carteira, 2) + AnoAtual2() + Num(t.NossoNumero, 8)
                + Modulo11ZeroUm(Num(t.NossoNumero, 8), 9));
        return DigitoP(Num(t.Carteira, 2) + Num(t.NossoNumero, 11));
    }

    // Each branch fills the 25 positions of the free field: agency 4, carteira 2, number 11, a
    // 7-digit code and a closing 0. For 422 the 11 number positions are made of year 2, number 8
    // and its digit 1. Correspondents 229 and 707 differ from the default in putting the assignor
    // code where the account number would go.
    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const CampoCurto inicio = Num(a.CodigoAgencia, 4) + Num(t.Carteira, 2);
        const QString &correspondente = a.BancoCorrespondente;
        if (correspondente == u"229"_s || correspondente == u"707"_s)
            return inicio + Num(t.NossoNumero, 11) + Num(t.Cedente().CodigoCedente, 7) + u"0"_s;
        if (correspondente == u"422"_s)
            return inicio + AnoAtual2() + Num(t.NossoNumero, 8)
                + Modulo11ZeroUm(Num(t.NossoNumero, 8), 9) + Num(a.NumeroConta, 7) + u"0"_s;
        return inicio + Num(t.NossoNumero, 11) + Num(a.NumeroConta, 7) + u"0"_s;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = AgenciaDigitoCedente(t);
        AEspecieDocumento = u"DM"_s;
        const QString dv = CalcularDigitoNossoNumero(t);
        // This layout needs both an empty correspondent and rule 1. The digit still comes from the
        // 2-digit carteira and the 11-digit number, although the printed groups are 3, 4 and 7
        // digits wide.
        if (a.BancoCorrespondente.isEmpty() && a.NossoNumeroRegraPadrao == 1) {
            ANossoNumero = Num(t.Carteira, 3) + u'/' + Num(t.NossoNumero.left(4), 4) + u'/'
                + Num(t.NossoNumero, 7) + u'-' + dv;
            ACarteira = Num(t.Carteira, 3);
            UsoBanco7SePreenchido(t, AUsoBanco);
        } else if (a.BancoCorrespondente == u"422"_s) {
            // This printed digit is taken over the stored number, not its 8-digit form.
            ANossoNumero = Num(t.Carteira, 2) + u'/' + Num(AnoAtual2(), 2) + Num(t.NossoNumero, 8)
                + Modulo11ZeroUm(t.NossoNumero, 9, false) + u'-' + dv;
            ACarteira = Num(t.Carteira, 2);
            AUsoBanco = a.UsoBanco.trimmed();
            // Trimming comes first so that a text of spaces also falls back to CIP130.
            if (AUsoBanco.isEmpty()) AUsoBanco = u"CIP130"_s;
        } else {
            ANossoNumero = Num(t.Carteira, 2) + u'/' + Num(t.NossoNumero, 11) + u'-' + dv;
            ACarteira = Num(t.Carteira, 2);
            AUsoBanco = a.UsoBanco;
        }
    }
};

} // namespace

namespace billing {
// A const object at namespace scope has internal linkage by default; extern lets other units refer
// to the table.
extern const RegrasBanco kRegras237 = regrasDe<TbsBanco237>();
} // namespace billing
