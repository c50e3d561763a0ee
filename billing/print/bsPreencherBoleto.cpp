// Filling the four slip forms from one slip. The four layouts share their steps; where they
// differ, the step asks which layout it fills.
#include "billing/print/bsImpressao_p.h"

#include "billing/banks/BankRegistry.h"

#include <qrencode.h>

using namespace Qt::StringLiterals;

namespace billing {
namespace {

// The value is fixed when one of the four PreencherBoleto functions builds the filler. Some
// settings of the bank's row count for Generico alone, so a further layout must be weighed at each
// comparison with this type.
enum class Forma { Generico, B021, B104, SemRegistro };

// What the bank's row says of its printed slip; a code without a row prints by the form's rules.
const ImpressaoBanco &impressaoDe(const QString &codigo)
{
    // Static because a reference is returned, and Preenchedor holds on to it for its whole life.
    static const ImpressaoBanco kPadrao;
    const Banco *b = bancoDoCodigo(codigo);
    return b ? b->impressao : kPadrao;
}

// A date of 0 ("not set") prints empty rather than as 30/12/1899.
QString data(DayCount d)
{
    return d == 0 ? QString() : text::formatDateTime(u"dd/mm/yyyy"_s, d);
}

QString valor(Currency c)
{
    // The zeros in the mask force a units digit and two decimals, so an amount of zero still
    // prints; valorPositivo is the variant that leaves it out.
    return c.format(u"#,##0.00"_s);
}

QString valorInstrucao(Currency c)
{
    return c.format(u"R$ #,##0.00"_s);
}

QString valorPositivo(Currency c)
{
    // Zero and negative amounts leave the box empty.
    return c > Currency() ? valor(c) : QString();
}

// Lets documentoAvalista count digits whatever the punctuation: "000.000.000-00" has 14 characters
// but yields 11 digits.
QString somenteDigitos(const QString &s)
{
    QString d;
    for (QChar c : s)
        if (c.isDigit()) d += c;
    return d;
}

// The numeric check of the host's integer conversion: blanks around and a sign are accepted.
void conferirNossoNumero(const QString &nn)
{
    const QString t = nn.trimmed();
    // Steps over one sign. A sign with nothing after it is already at the end and is refused as a
    // non-integer, while blank text goes on to the zero check.
    qsizetype i = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    // Stays true for blank text as well as for "000" or "-0"; these raise the EBoletoError below,
    // not the conversion error.
    bool zero = true;
    if (i == t.size() && !t.isEmpty())
        throw text::ConvertError(u"'%1' não é um valor inteiro válido"_s.arg(nn).toStdString());
    // The digits are looked at one by one and never converted, so a number of 20 digits cannot
    // overflow.
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            throw text::ConvertError(u"'%1' não é um valor inteiro válido"_s.arg(nn).toStdString());
        zero = zero && t[i] == u'0';
    }
    if (zero) throw EBoletoError(u"Nosso Número em branco ou Inválido (%1)!"_s.arg(nn));
}

// Assignor block positions: name label y with and without the address line, address line y, caption
// y with and without.
struct PosicaoEndereco {
    double nomeCom, nomeSem, endereco, legendaCom, legendaSem;
};
// Only parteDaGrade leads here, through enderecoCedente, and it never runs for the delivery slip;
// the default row is therefore the compensation slip's.
PosicaoEndereco posicaoEndereco(Parte p)
{
    switch (p) {
    case Parte::Recibo:
        return { 61, 71, 74, 63, 61 };
    case Parte::Ficha:
        return { 59, 68, 72, 61, 59 };
    default:
        return { 63, 72, 76, 65, 61 };
    }
}

// Fills one form from one slip. It keeps references to both, so they must outlive it, and it
// serves for a single call of preencher, since the instruction lines are only ever appended.
// Working values are computed once and then shared by all parts, which keeps the parts of a slip
// consistent with each other.
class Preenchedor {
public:
    Preenchedor(TbsTitulo &t, FormularioBoleto &f, Forma forma)
        : t(t)
        , f(f)
        , forma(forma)
        , conta(t.Cedente().ContaBancaria())
        , banco(conta.Banco.Codigo())
        , correspondente(correspondenteDe(conta.BancoCorrespondente))
        , impressao(impressaoDe(banco))
        , generico(forma == Forma::Generico)
    {
    }

    void preencher()
    {
        // Comes first so that a bad number raises before the form has been changed.
        conferirNossoNumero(t.NossoNumero);
        valoresDeTrabalho();
        linhasDeInstrucao();
        nomeBanco = conta.Banco.Nome(); // raises for a bank without rules
        // The layouts differ in separators: the unregistered slip gives "Cobrança - 15 - Banco -
        // Sacado: Nome", the others start with a blank and put two blanks, not a dash, before the
        // bank's name.
        f.reportTitle = forma == Forma::SemRegistro ? u"Cobrança - "_s + t.NumeroDocumento
                + u" - "_s + nomeBanco + u" - Sacado: "_s + t.Sacado.Nome
                                                    : u" Cobrança - "_s + t.NumeroDocumento
                + u"  "_s + nomeBanco + u" - Sacado: "_s + t.Sacado.Nome;
        // Read once, before any part: bank 021's key line then shows the key of the very
        // barcode that the slip prints.
        codigoBarra = t.CodigoBarra();

        // Both optional bands are switched on or off explicitly on each filling. A part that is
        // off is skipped, so its controls keep whatever they held before.
        f.QRBandComprovanteEntrega.enabled
            = t.ImprimeComprovanteEntrega == TImprimeComprovanteEntrega::aSim;
        if (f.QRBandComprovanteEntrega.enabled) entrega();
        parteDaGrade(Parte::Recibo);
        f.QRFichaRegistro.enabled = t.ImprimeFichaRegistro == TImprimeFichaRegistro::tSim;
        if (f.QRFichaRegistro.enabled) parteDaGrade(Parte::Ficha);
        parteDaGrade(Parte::Compensacao);
    }

private:
    Control &c(Parte p, const QString &base) { return f.da(p, base); }
    void texto(Parte p, const QString &base, const QString &v) { c(p, base).caption = v; }

    // Sets the defaults first and then hands them to the bank's own formatting operation, if it
    // has one. Must run before any part is filled, because the parts print these members.
    void valoresDeTrabalho()
    {
        // With agency 1234 and assignor code 56789 the box reads "1234/56789"; the unregistered
        // slip, and on the generic form the banks flagged for it, show "56789" alone.
        if (forma == Forma::SemRegistro)
            agenciaCodigo = t.Cedente().CodigoCedente;
        else if (generico && impressao.agenciaSoCodigoCedente)
            agenciaCodigo = t.Cedente().CodigoCedente;
        else
            agenciaCodigo = conta.CodigoAgencia + u'/' + t.Cedente().CodigoCedente;
        // With the account's flag at 1, number 00012345 and digit 6 print as "00012345-6". The
        // unregistered slip leaves the digit out whatever the flag says.
        nossoNumero = forma != Forma::SemRegistro && conta.ImprimirDigitoBoleto == 1
            ? t.NossoNumero + u'-' + t.DigitoNossoNumero()
            : t.NossoNumero;
        carteira = t.Carteira;
        cip = conta.CIP;
        // Banks without printing rules keep the defaults.
        const BankClass *classe
            = findBankClass(u"TbsBanco"_s + FormatarCampo(banco, 3, false, u'0'));
        // especieDocumento and usoBanco are assigned nowhere else in this class, so without this
        // operation they stay empty.
        if (const auto op = classe ? classe->find<FormatarBoletoOp>(u"FormatarBoleto"_s) : nullptr)
            op(t, agenciaCodigo, nossoNumero, carteira, especieDocumento, usoBanco);
    }

    // Builds the one list that each grid part prints. The order of the appends is the order on
    // paper: the slip's own lines before or after the standard ones, then those for the
    // correspondent bank.
    void linhasDeInstrucao()
    {
        // The two tests of this flag exclude each other, so the slip's own lines go in exactly
        // once.
        const bool primeiroAsDoTitulo = generico && impressao.instrucoesDoTituloPrimeiro;
        if (primeiroAsDoTitulo) instrucoes += t.Instrucoes;
        // Governs only the standard sentences; the slip's own lines and the correspondent's are
        // added regardless. Within the block a date of 0 or an amount of zero means that there is
        // nothing to say.
        if (t.GeraObsevacaoPadraoVariaveis == 1) {
            if (t.DataProtesto != 0) instrucoes += u"Protestar em "_s + data(t.DataProtesto);
            // Without a rebate date the sentence falls back on the due date, so it always names a
            // limit. The discount below has no such fallback and simply ends after the amount.
            if (t.ValorAbatimento != Currency())
                instrucoes += u"Conceder abatimento de "_s + valorInstrucao(t.ValorAbatimento)
                    + u" para pagamento até "_s
                    + data(t.DataAbatimento != 0 ? t.DataAbatimento : t.DataVencimento);
            if (t.ValorDesconto != Currency())
                instrucoes += u"Conceder desconto de "_s + valorInstrucao(t.ValorDesconto)
                    + (t.DataDesconto != 0 ? u" para pagamento até "_s + data(t.DataDesconto)
                                           : QString());
            // The amount is worded as a sum per day of delay; the starting date is added only when
            // one is set.
            if (t.ValorMoraJuros != Currency())
                instrucoes += u"Cobrar juros de "_s + valorInstrucao(t.ValorMoraJuros)
                    + u" por dia de atraso"_s
                    + (t.DataMoraJuros != 0
                            ? u" para pagamento a partir de "_s + data(t.DataMoraJuros)
                            : QString());
        }
        if (!primeiroAsDoTitulo) instrucoes += t.Instrucoes;
        // The account's correspondent bank's lines.
        if (!correspondente || forma == Forma::B021) return;
        const TbsCedente &ced = t.Cedente();
        const TbsEndereco &e = ced.Endereco();
        // The row's text is a template whose placeholder takes the assignor's company name. The
        // unregistered slip skips this sentence but can still receive the two assignor lines
        // below.
        if (correspondente->instrucao && forma != Forma::SemRegistro)
            instrucoes += QString::fromUtf16(correspondente->instrucao).arg(ced.RazaoSocial);
        if (!correspondente->instrucoesCedente) return;
        instrucoes += ced.RazaoSocial + u" CNPJ: "_s + ced.NumeroCPFCGC;
        instrucoes += e.Rua + u", "_s + e.Numero + u" - "_s + e.CEP.str() + u' ' + e.Bairro + u' '
            + e.Cidade + u' ' + e.Estado.str();
    }

    // The bank box: the form's logo of the bank, its short name or its name. Returns the name
    // the label received before any logo replaced it.
    QString caixaBanco(Parte p)
    {
        Control *logo = nullptr;
        bool atrasDoNome = false;
        // Each logo of this part is blanked, not just the matching one, so that a form filled
        // earlier for another bank does not show two. The match is put back only after the loop,
        // when no more blanking can follow.
        for (const LogoForm &l : f.layout.logos) {
            Control &img = f[l.nomes[size_t(p)]];
            img.picture = QImage();
            if (l.codigo == banco) {
                logo = &img;
                atrasDoNome = l.atrasDoNome;
            }
        }
        if (logo) logo->putBack();
        // Such a layout must leave here, before the name label is asked for. The bank's name is
        // still returned because the local-payment caption needs it.
        if (!f.layout.nomeBanco) { // the logo alone
            if (logo) f.bringToFront(*logo);
            return nomeBanco;
        }
        Control &nome = c(p, u"txtNomeBanco"_s);
        nome.caption = nomeBanco;
        if (logo) {
            if (!atrasDoNome) { // in the label's place; otherwise the label stays in front of it
                f.bringToFront(*logo);
                nome.caption.clear();
            }
            // The label may just have been emptied, so the name comes from the member and not from
            // the caption.
            return nomeBanco;
        }
        // Reached only without a logo. The short name replaces the full one in the return value
        // too, and so ends up in the default local-payment caption.
        if (impressao.nomeCurto) {
            nome.caption = QString::fromUtf16(impressao.nomeCurto);
            nome.setFontPt(impressao.pontosNome);
            f.bringToFront(nome);
            // The short name gets its own height in each part: 4 on the receipt, 1 on the
            // registration slip, 5 elsewhere. A full name stays where it is.
            nome.rect.moveTop(p == Parte::Recibo ? 4 : p == Parte::Ficha ? 1 : 5);
        } else {
            nome.setFontPt(impressao.pontosNome);
        }
        return nome.caption;
    }

    // The code box.
    QString caixaCodigo(Parte p) const
    {
        // From the most specific to the least: the correspondent's code, the bank's code for the
        // delivery slip, the bank's printed code. Failing these, and on the other three layouts,
        // number and digit are joined, so 021 with digit 3 gives "021-3".
        if (generico) {
            if (const CorrespondenteImpresso *c = doCorrespondente())
                return QString::fromUtf16(c->codigo);
            if (p == Parte::Entrega && impressao.codigoEntrega)
                return QString::fromUtf16(impressao.codigoEntrega);
            if (impressao.codigo) return QString::fromUtf16(impressao.codigo);
        }
        return banco + u'-' + conta.Banco.Digito();
    }

    // What the bank prints for the account's correspondent, nullptr when it prints nothing own.
    const CorrespondenteImpresso *doCorrespondente() const
    {
        // The loop variable is a reference, so the pointer returned leads to the row's own entry
        // and stays valid after the loop.
        for (const CorrespondenteImpresso &c : impressao.correspondentes)
            if (conta.BancoCorrespondente == QStringView(c.correspondente)) return &c;
        return nullptr;
    }

    // The local-payment caption; the bank-021 form keeps its captions as laid out.
    void legendaLocalPagamento(Parte p, const QString &nomeNoRotulo)
    {
        QString l;
        if (forma == Forma::B021) return;
        // The correspondent's caption wins over the bank's, and either wins over the default
        // sentence with the bank's name. Unlike in caixaCodigo, this lookup is not limited to the
        // generic form.
        const CorrespondenteImpresso *corr = doCorrespondente();
        if (forma == Forma::B104)
            l = u"Local de Pagamento"_s;
        else if (corr && corr->legendaLocalPagamento)
            l = QString::fromUtf16(corr->legendaLocalPagamento);
        else if (impressao.legendaLocalPagamento)
            l = QString::fromUtf16(impressao.legendaLocalPagamento);
        else
            l = u"Local de Pagamento (Pagável preferencialmente em qualquer Agência "_s
                + nomeNoRotulo + u')';
        texto(p, u"lblLocalPagamento"_s, l);
    }

    // The local-payment value.
    void localPagamento(Parte p)
    {
        Control &v = c(p, u"txtLocalPagamento"_s);
        // Text is put in capitals unless the bank's row asks for it as typed, which only the
        // generic form honours.
        v.caption = generico && impressao.localPagamentoComoEsta ? t.LocalPagamento
                                                                 : t.LocalPagamento.toUpper();
        // The delivery slip keeps the font size of its layout; the sizes below are for the grid
        // parts.
        if (p == Parte::Entrega) return;
        if (generico) v.setFontPt(impressao.pontosLocalPagamento);
        if (forma == Forma::B021) v.setFontPt(8);
    }

    // The assignor name with the correspondent bank's suffix or the CNPJ.
    QString nomeCedente(Parte p) const
    {
        const QString nome = t.Cedente().Nome.toUpper();
        const QString &cnpj = t.Cedente().NumeroCPFCGC;
        // Bank 021 adds the suffixes on the registration slip only.
        if (forma == Forma::B021 && p != Parte::Ficha) return nome;
        // A suffix takes precedence over the CNPJ, and the two are never combined. Since this
        // stands before the test for the delivery slip, that slip can carry a suffix but no CNPJ.
        if (correspondente && correspondente->sufixoNome)
            return nome + QString::fromUtf16(correspondente->sufixoNome);
        if (p == Parte::Entrega) return nome;
        const bool comCnpj
            = forma == Forma::SemRegistro || (correspondente && correspondente->cnpjNoNome);
        return comCnpj && !cnpj.isEmpty() ? nome + u"      CNPJ: "_s + cnpj : nome;
    }

    // The assignor address line and the name's place beside or under its caption.
    void enderecoCedente(Parte p)
    {
        // This layout shows the assignor's address in controls of its own, filled by
        // linhaDoRecibo.
        if (forma == Forma::SemRegistro) return;
        const PosicaoEndereco pos = posicaoEndereco(p);
        Control &nome = c(p, u"txtNomeCedente"_s);
        Control &legenda = c(p, u"lblNomeCedente"_s);
        Control &endereco = c(p, u"txtEnderecoCedente"_s);
        // Bank 021's compensation slip is laid out as if there were no address, even when one is
        // given.
        const bool com = !t.Cedente().EnderecoCedente.isEmpty()
            && !(forma == Forma::B021 && p == Parte::Compensacao);
        // Both branches set text, visibility and position in full, so a form can go from one case
        // to the other. On the receipt with an address, the name sits at (48, 61) beside its
        // caption at 63 and the address at 74; without one, the name drops to (8, 71) under a
        // caption at 61.
        if (com) {
            endereco.caption = t.Cedente().EnderecoCedente;
            endereco.visible = true;
            endereco.rect.moveTop(pos.endereco);
            nome.rect.moveTo(48, pos.nomeCom);
            legenda.rect.moveTop(pos.legendaCom);
        } else {
            endereco.caption.clear();
            endereco.visible = false;
            f.sendToBack(endereco);
            nome.rect.moveTo(8, pos.nomeSem);
            legenda.rect.moveTop(pos.legendaSem);
        }
    }

    // The Pix QR code; the other layouts have no QR image.
    void qrCode(Parte p)
    {
        Control &memo = c(p, u"txtInstrucoes"_s);
        // A code needs the generic form, the request flag at 1 and a Pix text that is not empty;
        // if one is lacking, the instructions get the full width.
        const bool mostrar = forma == Forma::Generico && t.EmissaoQrCode().Gerar == 1
            && !t.QRCodePix().QrCode.isEmpty();
        // Asked first because not every layout has the image, whereas the memo below is resized on
        // all of them.
        if (f.has(nomeControle(u"ImgQRCode"_s, p))) {
            Control &img = c(p, u"ImgQRCode"_s);
            img.visible = mostrar;
            img.picture = mostrar ? imagemQrCode(t.QRCodePix().QrCode) : QImage();
        }
        // The image takes 134 units from the 502 of the memo, leaving 368, and the smaller font
        // makes up for the narrower lines. Both values are set each time, which undoes the effect
        // of an earlier slip.
        memo.rect.setWidth(mostrar ? 368 : 502);
        memo.setFontPt(mostrar ? 6 : 7);
    }

    // The declared kind, not the number's length, selects label and mask; any other kind prints
    // the number as it stands, without a label.
    QString documento(const TbsPessoa &pessoa) const
    {
        switch (pessoa.TipoInscricao) {
        case TTipoInscricao::tiPessoaFisica:
            return u"CPF: "_s + AplicarMascara(kMascaraCPF, pessoa.NumeroCPFCGC);
        case TTipoInscricao::tiPessoaJuridica:
            return u"CNPJ: "_s + AplicarMascara(kMascaraCNPJ, pessoa.NumeroCPFCGC);
        case TTipoInscricao::tiOutro:
            break;
        }
        return pessoa.NumeroCPFCGC;
    }

    // The guarantor's kind is not kept by callers: an 11-digit number is a CPF, anything else
    // prints as a CNPJ.
    static QString documentoAvalista(const QString &numero)
    {
        return somenteDigitos(numero).size() == 11
            ? u"CPF: "_s + AplicarMascara(kMascaraCPF, numero)
            : u"CNPJ: "_s + AplicarMascara(kMascaraCNPJ, numero);
    }

    // Only an exact "S" on the account names the guarantor as the responsible party; any other
    // value names the assignor.
    QString legendaInstrucoes(Parte p) const
    {
        const bool avalista = conta.BoletoResponsabilidade == u"S"_s;
        if (forma == Forma::B104) {
            if (!avalista) return u"Instruções (Texto de Responsabilidade do Beneficiário)"_s;
            return p == Parte::Ficha
                ? u"Instruções (Texto de Responsabilidade do Sacador/Avalista.)"_s
                : u"Instruções (Texto de Responsabilidade do Sacador/Avalista)"_s;
        }
        return avalista
            ? u"Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do Sacador/Avalista.)"_s
            : u"Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)"_s;
    }

    // Shared by the delivery slip and the grid so that both show the same currency text.
    QString especieMoeda() const
    {
        if (forma == Forma::SemRegistro) return u"REAL"_s;
        return generico ? QString::fromUtf16(impressao.especieMoeda) : u"R$"_s;
    }

    // The grid values of the payer's receipt, registration slip and compensation slip.
    void valoresDaGrade(Parte p)
    {
        texto(p, u"txtAgenciaCodigoCedente"_s, agenciaCodigo);
        // Only some layouts have this box, so the flag must be tested before the control is asked
        // for.
        if (f.layout.cip) texto(p, u"txtCIP"_s, cip);
        texto(p, u"txtNossoNumero"_s, nossoNumero);
        texto(p, u"txtUsoBanco"_s, usoBanco);
        texto(p, u"txtNumeroDocumento"_s, t.NumeroDocumento);
        texto(p, u"txtDataDocumento"_s, data(t.DataDocumento));
        texto(p, u"txtDataVencimento"_s, data(t.DataVencimento));
        const bool semRegistro = forma == Forma::SemRegistro;
        // The day of printing, not a date of the slip: a reprint shows a new one.
        texto(p, u"txtDataProcessamento"_s, semRegistro ? QString() : data(text::today()));
        // Works on a copy, so the bank row's fixed text overrides what the bank's operation
        // supplied without altering the shared member.
        QString especie = especieDocumento;
        if (semRegistro)
            especie.clear();
        else if (generico && impressao.especieDocumento)
            especie = QString::fromUtf16(impressao.especieDocumento);
        texto(p, u"txtEspecieDocumento"_s, especie);
        texto(p, u"txtAceite"_s,
            semRegistro                                        ? QString()
                : t.AceiteDocumento == TAceiteDocumento::adSim ? u"S"_s
                                                               : u"N"_s);
        texto(p, u"txtEspecieMoeda"_s, especieMoeda());
        // Boxes that carry no value are cleared explicitly, so no text from the layout or an
        // earlier slip gets printed.
        texto(p, u"txtQuantidadeMoeda"_s, {});
        texto(p, u"txtValorMoeda"_s, {});
        texto(p, u"txtValorDocumento"_s, valor(t.ValorDocumento));
        texto(p, u"lblInstrucoes"_s, legendaInstrucoes(p));
        c(p, u"txtInstrucoes"_s).lines = instrucoes;

        // Unregistered collection on the generic form, which is something other than the
        // SemRegistro layout. The bank's row decides whether it empties wallet and amounts here,
        // the write-off code further down, or neither.
        const bool naoRegistrada = generico && t.CobrancaRegistrada == 0;
        if (naoRegistrada && impressao.naoRegistrada == NaoRegistrada::SemCarteiraEValores) {
            for (const auto *n :
                { u"txtCarteira", u"txtValorDescontoAbatimento", u"txtValorCobrado",
                    u"txtValorMoraMultaB", u"lblOutrasDeducoes", u"lblOutrosAcrescimos" })
                texto(p, QStringView(n).toString(), {});
        } else {
            // A bank can have one wallet printed under another text; every other wallet prints
            // unchanged.
            texto(p, u"txtCarteira"_s,
                generico && impressao.carteira && carteira == QStringView(impressao.carteira)
                    ? QString::fromUtf16(impressao.carteiraImpressa)
                    : carteira);
            texto(p, u"txtValorDescontoAbatimento"_s, valorPositivo(t.DescontoAbatimento));
            texto(p, u"txtValorCobrado"_s, valorPositivo(t.ValorCobrado));
            texto(p, u"txtValorMoraMultaB"_s, valorPositivo(t.ValorOutrosCreditos));
        }
        texto(p, u"txtValorDescontoAbatimentoB"_s, {});
        texto(p, u"txtValorMoraMulta"_s, {});

        const TbsPessoa &s = t.Sacado;
        const TbsEndereco &e = s.Endereco();
        texto(p, u"txtSacadoNome"_s, s.Nome.toUpper());
        texto(p, u"txtSacadoCPFCGC"_s, documento(s));
        // Separators are written even around empty parts; "Rua A", "10", "Casa 2" becomes "RUA A,
        // 10   CASA 2".
        texto(p, u"txtSacadoRuaNumeroComplemento"_s,
            (e.Rua + u", "_s + e.Numero + u"   "_s + e.Complemento).toUpper());
        texto(p, u"txtSacadoCEPBairroCidadeEstado"_s,
            (AplicarMascara(kMascaraCEP, e.CEP) + u"    "_s + e.Bairro + u"    "_s + e.Cidade
                + u"    "_s + e.Estado.str())
                .toUpper());
        const bool semBaixa = semRegistro
            || (naoRegistrada && impressao.naoRegistrada == NaoRegistrada::FormularioSemRegistro);
        texto(p, u"txtCodigoBaixa"_s, semBaixa ? QString() : nossoNumero);

        // The registration slip is left out because this step has no guarantor fields to fill
        // there.
        if (p != Parte::Ficha) {
            const TbsPessoa &a = t.SacadoAvalista();
            const bool com = !a.Nome.isEmpty();
            if (!com) texto(p, u"lblSacadorAvalista"_s, {});
            texto(p, u"txtSacadoAvalistaNome"_s, com ? a.Nome.toUpper() : QString());
            texto(p, u"txtSacadoAvalistaCPFCGC"_s,
                com ? documentoAvalista(a.NumeroCPFCGC) : QString());
        }
        // The receipt's control ends in 1 here, while the other parts use the suffix that
        // nomeControle gives them.
        if (forma == Forma::B021)
            f[u"txtChaveASBACE"_s + (p == Parte::Recibo ? u"1"_s : nomeControle({}, p))].caption
                = u"CHAVE ASBACE: "_s + t.ChaveASBACE;
        if (semRegistro) texto(p, u"txtParcela"_s, t.Parcela);
    }

    // The delivery slip takes a short set of values and no instructions, address or barcode. It
    // reuses the same box helpers as the grid, which is why several of them test for
    // Parte::Entrega.
    void entrega()
    {
        const Parte p = Parte::Entrega;
        legendaLocalPagamento(p, caixaBanco(p));
        texto(p, u"txtCodigoBanco"_s, caixaCodigo(p));
        localPagamento(p);
        texto(p, u"txtDataVencimento"_s, data(t.DataVencimento));
        texto(p, u"txtNomeCedente"_s, nomeCedente(p));
        texto(p, u"txtAgenciaCodigoCedente"_s, agenciaCodigo);
        texto(p, u"txtNumeroDocumento"_s, t.NumeroDocumento);
        texto(p, u"txtDataProcessamento"_s, data(text::today()));
        texto(p, u"txtNossoNumero"_s, nossoNumero);
        texto(p, u"txtEspecieMoeda"_s, especieMoeda());
        texto(p, u"txtValorDocumento"_s, valor(t.ValorDocumento));
        texto(p, u"txtSacadoNome"_s, t.Sacado.Nome.toUpper());
    }

    // The bank box comes first because the name it returns goes into the local-payment caption.
    // The steps after it are the same for each part; only the receipt's top line and the
    // compensation slip's barcode are extra.
    void parteDaGrade(Parte p)
    {
        const QString nomeNoRotulo = caixaBanco(p);
        qrCode(p);
        legendaLocalPagamento(p, nomeNoRotulo);
        texto(p, u"txtCodigoBanco"_s, caixaCodigo(p));
        localPagamento(p);
        texto(p, u"txtNomeCedente"_s, nomeCedente(p));
        enderecoCedente(p);
        valoresDaGrade(p);
        if (p == Parte::Recibo) linhaDoRecibo();
        if (p == Parte::Compensacao) {
            // Digits and bars come from the one codigoBarra read in preencher, so they cannot
            // disagree.
            f[u"txtLinhaDigitavel3"_s].caption = codigoBarra.LinhaDigitavel();
            f[u"imgCodigoBarras3"_s].picture = codigoBarra.Imagem();
        }
    }

    void linhaDoRecibo()
    {
        if (forma == Forma::SemRegistro) {
            const TbsEndereco &e = t.Cedente().Endereco();
            f[u"txtCedenteRuaNumeroComplementoBairro"_s].caption = e.Rua;
            f[u"txtCedenteCEPEstado"_s].caption = e.Complemento;
            return;
        }
        if (forma == Forma::B104) {
            f[u"txtLinhaDigitavel4"_s].caption = codigoBarra.LinhaDigitavel();
            return;
        }
        Control &linha = f[u"txtLinhaDigitavel"_s];
        Control &titulo = f[u"lblReciboSacado"_s];
        Control &pequeno = f[u"lblReciboPagador"_s];
        // Generic and bank 021 receipts show either the digitable line with a small title or the
        // large title alone. Visibility and stacking order are set together in both cases, so the
        // control not in use never covers the other.
        const bool naLinha = t.Cedente().LinhaDigitavelRecibPagador == u"1"_s;
        linha.caption = naLinha ? codigoBarra.LinhaDigitavel() : QString();
        linha.visible = naLinha;
        titulo.visible = !naLinha;
        pequeno.caption = naLinha ? u"Recibo Pagador"_s : QString();
        pequeno.visible = naLinha;
        if (naLinha) {
            f.bringToFront(linha);
            f.sendToBack(titulo);
        } else {
            f.sendToBack(linha);
            f.bringToFront(titulo);
        }
    }

    TbsTitulo &t;
    FormularioBoleto &f;
    const Forma forma;
    // Members are initialised in the order declared here, not in that of the constructor's list:
    // conta must stay ahead of banco and correspondente, and banco ahead of impressao.
    const TbsContaBancaria &conta;
    const QString banco;
    const Correspondente *correspondente; // the account's correspondent bank's row, if any
    const ImpressaoBanco &impressao;
    const bool generico;
    QString agenciaCodigo, nossoNumero, carteira, especieDocumento, usoBanco, cip;
    // Grows with each run of linhasDeInstrucao and is never cleared.
    QStringList instrucoes;
    QString nomeBanco;
    TbsCobCodBar codigoBarra;
};

} // namespace

// Each of these four functions uses a temporary filler, so no working value passes from one slip
// to the next; errors reach the caller as exceptions.
void PreencherBoleto(TbsTitulo &titulo, TBoleto &Form)
{
    Preenchedor(titulo, Form, Forma::Generico).preencher();
}

void PreencherBoleto021(TbsTitulo &titulo, TBoleto021 &Form)
{
    Preenchedor(titulo, Form, Forma::B021).preencher();
}

void PreencherBoleto104(TbsTitulo &titulo, TBoleto104 &Form)
{
    Preenchedor(titulo, Form, Forma::B104).preencher();
}

void PreencherBoletoSemRegistro(TbsTitulo &titulo, TBoletoSemRegistro &Form)
{
    Preenchedor(titulo, Form, Forma::SemRegistro).preencher();
}

QImage imagemQrCode(const QString &texto)
{
    const QByteArray utf8 = texto.toUtf8(); // no byte-order mark: payers' apps read "000201..."
    // The smart pointer releases the code on every way out, including an exception while the image
    // is built. Version 0 lets the library choose the smallest symbol that holds the text.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.data()), 0,
            QR_ECLEVEL_M),
        &QRcode_free);
    if (!qr)
        throw EBoletoError(
            u"Não foi possível gerar o QR Code do Pix: o texto do Pix é longo demais (%1 bytes)."_s
                .arg(utf8.size()));
    const int w = qr->width;
    // One pixel per module plus a white border of one pixel on each side: a symbol 21 modules wide
    // gives an image of 23 by 23.
    QImage img(w + 2, w + 2, QImage::Format_Grayscale8);
    img.fill(255);
    // Modules are stored row by row and only the lowest bit tells black from white; the other bits
    // must be masked off. Module (0, 0) lands on pixel (1, 1) because of the border.
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            if (qr->data[y * w + x] & 1) img.scanLine(y + 1)[x + 1] = 0;
    return img;
}

} // namespace billing
