// Bank 104: Caixa Econômica Federal. Its CNAB 240 and CNAB 400 files are a layout of their own
// (files/bsCob104Arquivos.cpp).
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

QString codigoCedente(const TbsCedente &c)
{
    // The flag chooses the width, not the length of the stored code. The code's own digit is not
    // included; FormatarBoleto adds it.
    return c.Cedente7posicoes ? Num(c.CodigoCedente, 7) : Num(c.CodigoCedente, 6);
}

QString especie(TEspecieDocumento e)
{
    using enum TEspecieDocumento;
    switch (e) {
    case edApoliceSeguro:
        return u"AP"_s;
    case edCheque:
        return u"CH"_s;
    case edDuplicataMercantil:
        return u"DM"_s;
    case edDuplicataMercantialIndicacao:
        return u"DMI"_s;
    case edDuplicataRural:
        return u"DR"_s;
    case edDuplicataServico:
        return u"DS"_s;
    case edDuplicataServicoIndicacao:
        return u"DSI"_s;
    case edFatura:
        return u"FAT"_s;
    case edLetraCambio:
        return u"LC"_s;
    case edMensalidadeEscolar:
        return u"ME"_s;
    case edNotaCreditoComercial:
        return u"NCC"_s;
    case edNotaCreditoExportacao:
        return u"NCE"_s;
    case edNotaCreditoIndustrial:
        return u"NCI"_s;
    case edNotaCreditoRural:
        return u"NCR"_s;
    case edNotaDebito:
        return u"ND"_s;
    case edNotaPromissoria:
        return u"NP"_s;
    case edNotaPromissoriaRural:
        return u"NPR"_s;
    case edNotaSeguro:
        return u"NS"_s;
    case edParcelaConsorcio:
        return u"PC"_s;
    case edRecibo:
        return u"RC"_s;
    case edTriplicataMercantil:
        return u"TM"_s;
    case edTriplicataServico:
        return u"TS"_s;
    default:
        // Kinds without an abbreviation above give a null string, so the slip's kind field stays
        // empty instead of failing.
        return QString();
    }
}

struct TbsBanco104 {
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return M11(Num(t.NossoNumero, 17), 9);
    }

    // The assignor part, then the 17-digit number with its third to fifth digits first.
    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        const TbsCedente &c = t.Cedente();
        const CampoCurto numero = Num(t.NossoNumero, 17);
        // A view into `numero`, which must therefore stay a named local until the field is built.
        const QStringView n = numero.view();
        // Both forms take 7 positions: a 7-digit code leaves no room for its digit, while a
        // 6-digit code is followed by it. The rest of the field relies on this equal width.
        const CampoCurto cedente = c.Cedente7posicoes
            ? Num(c.CodigoCedente, 7)
            : CampoCurto(Num(c.CodigoCedente, 6) + Num(c.DigitoCodigoCedente, 1));
        // The number "12345678901234567" is laid out as "345", "1", "678", "2", "901234567". With
        // the 7 positions before it that makes 24.
        CampoCurto campo
            = cedente + n.mid(2, 3) + n.mid(0, 1) + n.mid(5, 3) + n.mid(1, 1) + n.mid(8, 9);
        // Must come last: the digit covers the 24 characters already in the field and becomes the
        // 25th.
        campo.acrescentar(Digito11(campo, 9));
        return campo;
    }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        // The code's digit is printed for both widths, although the barcode leaves it out for
        // 7-digit codes.
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + codigoCedente(t.Cedente()) + u'-'
            + t.Cedente().DigitoCodigoCedente;
        // The digit is asked of the slip itself, not computed by a direct call to
        // CalcularDigitoNossoNumero.
        ANossoNumero = Num(t.NossoNumero, 17) + u'-' + t.DigitoNossoNumero();
        ACarteira = Esq(t.Carteira, 2);
        AEspecieDocumento = especie(t.EspecieDocumento);
        AUsoBanco = a.UsoBanco.trimmed();
    }
};

} // namespace

namespace billing {
extern const RegrasBanco kRegras104 = regrasDe<TbsBanco104>();
} // namespace billing
