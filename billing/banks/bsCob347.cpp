// Bank 347: Sudameris.
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

// Joins agency and assignor code into the 11-character block that both the barcode and the
// assignor's digit rely on. That digit is taken over the 13-digit number followed by this block,
// and it appears in the barcode as well as in the printed agency and code. The number's own digit
// is a separate calculation that neither of them uses.
CampoCurto agenciaCedente(const TbsTitulo &t)
{
    return Num(Conta(t).CodigoAgencia, 4) + Num(t.Cedente().CodigoCedente, 7);
}

// The assignor's digit over the number, the agency and the assignor code.
QChar digitoCedente(const CampoCurto &numero, const CampoCurto &agenciaCedente)
{
    return Digito10(numero, agenciaCedente);
}

// Formats the number exactly as the free field does, at 13 digits, so the printed digit matches
// the one in the barcode.
QChar digitoCedente(const TbsTitulo &t)
{
    return digitoCedente(Num(t.NossoNumero, 13), agenciaCedente(t));
}

struct TbsBanco347 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        // Works on a 6-digit number, unlike the 13 digits used elsewhere for this bank.
        return M11(Num(t.Carteira, 2) + Num(t.NossoNumero, 6), 9);
    }

    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const CampoCurto ac = agenciaCedente(t);
        const CampoCurto numero = Num(t.NossoNumero, 13);
        // Block 11, digit 1 and number 13 fill the 25 positions.
        return ac + digitoCedente(numero, ac) + numero;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        using enum TEspecieDocumento;
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'.' + Num(t.Cedente().CodigoCedente, 7)
            + u'.' + digitoCedente(t);
        ANossoNumero = Num(t.NossoNumero, 13);
        ACarteira = Esq(t.Carteira, 2);
        switch (t.EspecieDocumento) {
        case edDuplicataMercantil:
        case edDuplicataMercantialIndicacao:
            AEspecieDocumento = u"01"_s;
            break;
        case edDuplicataServico:
        case edDuplicataServicoIndicacao:
            AEspecieDocumento = u"08"_s;
            break;
        case edNotaSeguro:
            AEspecieDocumento = u"03"_s;
            break;
        case edRecibo:
            AEspecieDocumento = u"05"_s;
            break;
        default:
            // Any other species clears the text, so the caller's earlier value does not remain.
            AEspecieDocumento.clear();
            break;
        }
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras347 = regrasDe<TbsBanco347>();
} // namespace billing
