// Bank 356: Banco Real ABN AMRO.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Puts agency, account, a modulo 10 digit and the 13-digit number in the barcode, and prints a
// 7-digit form of the same number. The digit from CalcularDigitoNossoNumero enters neither of
// these; each calculates its own.
struct TbsBanco356 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return DigitoNumeroAgenciaConta(t);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsContaBancaria &a = Conta(t);
        const CampoCurto agenciaConta = Num(a.CodigoAgencia, 4) + Num(a.NumeroConta, 7);
        const CampoCurto numero = Num(t.NossoNumero, 13);
        // The digit is taken over the number first and then agency and account, although it stands
        // between them in the field. Agency 4, account 7, digit 1 and number 13 make 25.
        return agenciaConta + Digito10(numero, agenciaConta) + numero;
    }

    // The printed account digit is taken over a 7-digit number, not the barcode's 13 digits.
    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + Num(a.NumeroConta, 7) + u'-'
            + M10(Num(t.NossoNumero, 7) + Num(a.CodigoAgencia, 4) + Num(a.NumeroConta, 7));
        ANossoNumero = Num(t.NossoNumero, 7);
        ACarteira = Num(t.Carteira, 2);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras356 = regrasDe<TbsBanco356>();
} // namespace billing
