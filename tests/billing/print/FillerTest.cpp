// What the fillers write into the slip forms, read back from the forms' controls.
#include "tests/billing/print/PrintCase.h"

#include <gtest/gtest.h>

using namespace billing;

namespace {

// The slip is taken by non-const reference because filling can write back to it: the bank 021 test
// sees ChaveASBACE replaced. The caller owns the returned form, and where a test dereferences the
// result directly, the form lives only until the end of that expression.
std::unique_ptr<FormularioBoleto> preenchido(TbsTitulo &t)
{
    return formularioPreenchido(t);
}

// The processing date printed on the slip is the day of the run, so its expected text has to be
// computed and cannot be a constant like the other dates.
QString hoje()
{
    return text::formatDateTime(u"dd/mm/yyyy"_s, text::today());
}

// The part's logo images that show a picture.
QStringList logosVisiveis(const FormularioBoleto &f, Parte p)
{
    // A logo counts as shown when its control holds a picture; the control's visible flag is not
    // consulted. Each layout entry has one control name per part, picked by using the part as an
    // index, and the result follows the layout's order.
    QStringList out;
    for (const LogoForm &l : f.layout.logos)
        if (!f[l.nomes[size_t(p)]].picture.isNull()) out << l.nomes[size_t(p)];
    return out;
}

// The form class depends on the bank and, for 399, also on whether the slip is registered: the
// same bank gives TBoletoSemRegistro with 0 and the generic TBoleto with 1.
TEST(Preencher, FormIsChosenByBank)
{
    struct Case {
        const char *label;
        QString banco;
        int registrada;
        bool (*eh)(FormularioBoleto &);
    };
    // The generic cases compare typeid because a dynamic_cast to TBoleto would also accept a class
    // derived from it. The bank-specific cases use dynamic_cast, where a null result means another
    // form was chosen. The lambdas capture nothing, which lets them be stored as plain function
    // pointers.
    const Case cases[] = {
        { "399 unregistered", u"399"_s, 0,
            [](FormularioBoleto &f) { return dynamic_cast<TBoletoSemRegistro *>(&f) != nullptr; } },
        { "399 registered is generic", u"399"_s, 1,
            [](FormularioBoleto &f) { return typeid(f) == typeid(TBoleto); } },
        { "104", u"104"_s, 1,
            [](FormularioBoleto &f) { return dynamic_cast<TBoleto104 *>(&f) != nullptr; } },
        { "021", u"021"_s, 1,
            [](FormularioBoleto &f) { return dynamic_cast<TBoleto021 *>(&f) != nullptr; } },
        { "341 is generic", u"341"_s, 0,
            [](FormularioBoleto &f) { return typeid(f) == typeid(TBoleto); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SlipIn in;
        in.CobReg = c.registrada;
        TbsTitulo t = slipCompleto(c.banco, in);
        EXPECT_TRUE(c.eh(*preenchido(t)));
    }
}

TEST(Preencher, CodeBoxAndBankBox)
{
    struct Case {
        const char *label;
        QString banco, correspondente;
        QString codigo, codigoEntrega;
        QString nome;       // the name label of the compensation slip
        QString logo;       // the compensation slip's logo shown, if any
        QString localPagto; // the compensation slip's local-payment caption
    };
    // The digit after the dash is not fixed per bank: 237 prints 237-2 for correspondent 229 but
    // 237-4 for 707, and 094 prints 094-1 on the slip and 094-9 on the delivery receipt. An empty
    // name with a logo means that the logo replaces the name, while 399 and 356 keep both.
    const Case cases[] = {
        { "237 for 229", u"237"_s, u"229"_s, u"237-2"_s, u"237-2"_s, u"BRADESCO S.A."_s, {},
            u"Local de Pagamento"_s },
        { "237 for 707", u"237"_s, u"707"_s, u"237-4"_s, u"237-4"_s, u"BRADESCO S.A."_s, {},
            u"Local de Pagamento"_s },
        { "094 differs on the delivery receipt", u"094"_s, {}, u"094-1"_s, u"094-9"_s, {},
            u"imgNomeBancoFinaxis3"_s,
            u"Local de Pagamento (Pagável preferencialmente em qualquer Agência Banco FINAXIS)"_s },
        { "748 logo; caption still names the bank", u"748"_s, {}, u"748-X"_s, u"748-X"_s, {},
            u"imgNomeBancoSicredi3"_s,
            u"Local de Pagamento (Pagável preferencialmente em qualquer Agência SICREDI)"_s },
        { "329", u"329"_s, {}, u"329-8"_s, u"329-8"_s, {}, u"imgNomeBancoQI3"_s,
            u"Local de Pagamento"_s },
        { "341", u"341"_s, {}, u"341-7"_s, u"341-7"_s, {}, u"imgNomeBancoItau3"_s,
            u"Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)"_s },
        { "399 plain logo behind its name", u"399"_s, {}, u"399-9"_s, u"399-9"_s, u"HSBC"_s,
            u"imgNomeBanco03"_s,
            u"Local de Pagamento (Pagar preferencialmente em agência do HSBC)"_s },
        { "356 Real logo behind its name", u"356"_s, {}, u"356-5"_s, u"356-5"_s,
            u"Banco Real ABN AMRO"_s, u"imgNomeBancoReal3"_s,
            u"Local de Pagamento (Pagável preferencialmente em qualquer Agência Banco Real ABN AMRO)"_s },
        { "594 shows ASA", u"594"_s, {}, u"594-0"_s, u"594-0"_s, u"ASA"_s, {},
            u"Local de Pagamento (Pagável preferencialmente em qualquer Agência ASA)"_s },
        { "409", u"409"_s, {}, u"409-0"_s, u"409-0"_s, u"UNIBANCO"_s, {},
            u"Local de Pagamento:   Até o vencimento pagável em qualquer Banco."_s },
        { "001", u"001"_s, {}, u"001-9"_s, u"001-9"_s, u"Banco do Brasil SA"_s, {},
            u"Local de Pagamento"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SlipIn in;
        in.BC = c.correspondente;
        TbsTitulo t = slipCompleto(c.banco, in);
        // The delivery receipt is switched on because its code box is checked below, and for bank
        // 094 it differs from the other two boxes.
        t.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        const auto f = preenchido(t);
        EXPECT_EQ((*f)[u"txtCodigoBanco3"_s].caption, c.codigo);
        EXPECT_EQ((*f)[u"txtCodigoBanco"_s].caption, c.codigo);
        EXPECT_EQ((*f)[u"txtCodigoBancoEntrega"_s].caption, c.codigoEntrega);
        EXPECT_EQ((*f)[u"txtNomeBanco3"_s].caption, c.nome);
        // The whole list is compared, so a second logo left showing fails the case just as a
        // missing one does. A bank without a logo must give an empty list.
        EXPECT_EQ(logosVisiveis(*f, Parte::Compensacao),
            c.logo.isEmpty() ? QStringList() : QStringList { c.logo });
        EXPECT_EQ((*f)[u"lblLocalPagamento3"_s].caption, c.localPagto);
        // Only banks whose logo stands in for the name are checked for stacking order. Where both
        // are expected, as for 399 and 356, the case makes no demand on which one is in front.
        if (!c.logo.isEmpty() && c.nome.isEmpty()) {
            EXPECT_GT((*f)[c.logo].z, (*f)[u"txtNomeBanco3"_s].z); // the logo is in front
        }
    }
}

TEST(Preencher, BankNameSizesAndAsaPositions)
{
    TbsTitulo asa = slipCompleto(u"594"_s);
    // The registration slip is switched on so that txtNomeBanco2 is filled and moved too. The
    // name's top differs in each part: 5 on the compensation slip, 4 on the payer's receipt and 1
    // on the registration slip.
    asa.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    const auto f = preenchido(asa);
    // Font sizes are set in points but stored in pixels as floating-point values, hence the
    // tolerance. The name's size depends on the bank: 19 points for 594, 8 for 004 and 10 for 422.
    EXPECT_NEAR((*f)[u"txtNomeBanco3"_s].fontPx, pointsToPixels(19), 1e-9);
    EXPECT_EQ((*f)[u"txtNomeBanco3"_s].rect.top(), 5);
    EXPECT_EQ((*f)[u"txtNomeBanco"_s].rect.top(), 4);
    EXPECT_EQ((*f)[u"txtNomeBanco2"_s].rect.top(), 1);
    TbsTitulo bb = slipCompleto(u"004"_s);
    EXPECT_NEAR((*preenchido(bb))[u"txtNomeBanco3"_s].fontPx, pointsToPixels(8), 1e-9);
    TbsTitulo outro = slipCompleto(u"422"_s);
    EXPECT_NEAR((*preenchido(outro))[u"txtNomeBanco3"_s].fontPx, pointsToPixels(10), 1e-9);
}

// Checks the full text and order of the instruction box, which joins the slip's own instruction
// with lines generated from its protest date, rebate, discount and interest, and with the
// fiduciary lines.
TEST(Preencher, InstructionLines)
{
    const DayCount d1 = text::encodeDate(2025, 3, 1), d2 = text::encodeDate(2025, 3, 5);
    struct Case {
        const char *label;
        QString banco, correspondente;
        int gera;
        Currency abatimento, desconto, juros;
        DayCount dataDesconto, dataJuros;
        QStringList linhas;
    };
    // In the first case a discount of -250 cents still gives a line, "-R$ 2,50", so a negative
    // amount is printed here, although the value grid leaves it blank. In the second, the zero
    // rebate gives no line and the zero dates drop the "para pagamento" ending. In the third,
    // option 2 gives no generated lines although amounts and a protest date are set.
    const Case cases[] = {
        { "generated lines come before the slip's", u"341"_s, {}, 1, Currency::fromCents(1000),
            Currency::fromCents(-250), Currency::fromCents(33), d1, d2,
            { u"Protestar em 20/03/2025"_s,
                u"Conceder abatimento de R$ 10,00 para pagamento até 10/03/2025"_s,
                u"Conceder desconto de -R$ 2,50 para pagamento até 01/03/2025"_s,
                u"Cobrar juros de R$ 0,33 por dia de atraso para pagamento a partir de 05/03/2025"_s,
                u"Não receber após 30 dias do vencimento"_s } },
        { "bank 329 puts the slip's first; no dates", u"329"_s, {}, 1, {}, Currency::fromCents(100),
            Currency::fromCents(5), 0, 0,
            { u"Não receber após 30 dias do vencimento"_s, u"Protestar em 20/03/2025"_s,
                u"Conceder desconto de R$ 1,00"_s,
                u"Cobrar juros de R$ 0,05 por dia de atraso"_s } },
        { "no generated lines unless asked", u"341"_s, {}, 2, Currency::fromCents(100),
            Currency::fromCents(100), {}, 0, 0, { u"Não receber após 30 dias do vencimento"_s } },
        { "fiduciary lines of correspondent 320", u"341"_s, u"320"_s, 0, {}, {}, {}, 0, 0,
            { u"Não receber após 30 dias do vencimento"_s,
                u"Titulo cedido fiduciariamente, não pagar diretamente a FRIGORIFICO MODELO LTDA"_s,
                u"FRIGORIFICO MODELO LTDA CNPJ: 12345678000195"_s,
                u"Rua das Indústrias, 500 - 89800000 Distrito Industrial Chapecó SC"_s } },
        { "bank 021 has no fiduciary lines", u"021"_s, u"320"_s, 0, {}, {}, {}, 0, 0,
            { u"Não receber após 30 dias do vencimento"_s } },
        { "bank 104 has them", u"104"_s, u"320"_s, 0, {}, {}, {}, 0, 0,
            { u"Não receber após 30 dias do vencimento"_s,
                u"Titulo cedido fiduciariamente, não pagar diretamente a FRIGORIFICO MODELO LTDA"_s,
                u"FRIGORIFICO MODELO LTDA CNPJ: 12345678000195"_s,
                u"Rua das Indústrias, 500 - 89800000 Distrito Industrial Chapecó SC"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SlipIn in;
        in.BC = c.correspondente;
        TbsTitulo t = slipCompleto(c.banco, in);
        t.GeraObsevacaoPadraoVariaveis = c.gera;
        // The protest date is set in every case, including those that expect no protest line. This
        // proves that the line depends on GeraObsevacaoPadraoVariaveis being 1 and not on the date
        // alone.
        t.DataProtesto = text::encodeDate(2025, 3, 20);
        t.ValorAbatimento = c.abatimento;
        t.ValorDesconto = c.desconto;
        t.DataDesconto = c.dataDesconto;
        t.ValorMoraJuros = c.juros;
        t.DataMoraJuros = c.dataJuros;
        const auto f = preenchido(t);
        // The payer's receipt and the compensation slip must carry the same lines in the same
        // order, so a change to one box has to reach the other.
        EXPECT_EQ((*f)[u"txtInstrucoes"_s].lines, c.linhas);
        EXPECT_EQ((*f)[u"txtInstrucoes3"_s].lines, c.linhas);
    }
    // The unregistered form: two lines of its own for correspondent 320.
    SlipIn in;
    // An unregistered slip of bank 399 uses another form class, so it has its own path for these
    // lines. It leaves out the "Titulo cedido fiduciariamente" sentence and keeps the assignor's
    // document and address.
    in.CobReg = 0;
    in.BC = u"320"_s;
    TbsTitulo t = slipCompleto(u"399"_s, in);
    EXPECT_EQ((*preenchido(t))[u"txtInstrucoes"_s].lines,
        (QStringList { u"Não receber após 30 dias do vencimento"_s,
            u"FRIGORIFICO MODELO LTDA CNPJ: 12345678000195"_s,
            u"Rua das Indústrias, 500 - 89800000 Distrito Industrial Chapecó SC"_s }));
}

// A number that is empty, zero or not numeric, or a bank without rules, must stop the filling with
// a message for the user. The message quotes the value as it was given, so "0000" appears with all
// its zeros.
TEST(Preencher, NossoNumeroChecksAndUnknownBank)
{
    struct Case {
        const char *label;
        QString banco, nn, mensagem;
    };
    const Case cases[] = {
        { "empty", u"341"_s, {}, u"Nosso Número em branco ou Inválido ()!"_s },
        { "zero", u"341"_s, u"0000"_s, u"Nosso Número em branco ou Inválido (0000)!"_s },
        { "not a number", u"341"_s, u"12A4"_s, u"'12A4' não é um valor inteiro válido"_s },
        { "bank without rules", u"998"_s, u"123"_s, u"O banco 998 não está disponível"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SlipIn in;
        in.NN = c.nn;
        TbsTitulo t = slipCompleto(c.banco, in);
        // The form is created here and filled directly, instead of through the helper, so that it
        // still exists after the exception and its controls can be inspected.
        TBoleto form;
        // Keeps the text the form was laid out with. For an empty number the control must still
        // hold it afterwards, which shows that the check comes before anything is written to that
        // control.
        const QString antes = form[u"txtNossoNumero3"_s].caption;
        EXPECT_EQ(messageOf([&] { PreencherBoleto(t, form); }), c.mensagem);
        if (c.nn.isEmpty()) {
            EXPECT_EQ(form[u"txtNossoNumero3"_s].caption, antes);
        }
    }
}

// Follows one slip of bank 748 through the compensation slip's controls, to fix how dates, money,
// documents and names are formatted.
TEST(Preencher, GridValuesOfTheGenericForm)
{
    SlipIn in;
    in.Imp = 1;
    TbsTitulo t = slipCompleto(u"748"_s, in);
    t.AceiteDocumento = TAceiteDocumento::adSim;
    // The amounts cover the sign and size limits of the money format: -5 cents prints nothing,
    // 123456 cents prints "1.234,56", and 1 cent prints "0,01", with its leading zero.
    t.DescontoAbatimento = Currency::fromCents(-5);
    t.ValorCobrado = Currency::fromCents(123456);
    t.ValorOutrosCreditos = Currency::fromCents(1);
    // The person type is set along with an 11-digit number, so the document is printed with the
    // CPF label and mask: 12345678909 becomes 123.456.789-09.
    t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    t.Sacado.NumeroCPFCGC = u"12345678909"_s;
    const auto f = preenchido(t);
    // Returns the caption by value, so two results can be compared or searched without keeping a
    // reference into the form. It captures the form by reference and must not outlive it.
    const auto v = [&](const char16_t *n) { return (*f)[QStringView(n).toString()].caption; };
    EXPECT_EQ(v(u"txtDataVencimento3"), u"10/03/2025"_s);
    EXPECT_EQ(v(u"txtDataDocumento3"), u"28/02/2025"_s);
    EXPECT_EQ(v(u"txtDataProcessamento3"), hoje());
    EXPECT_EQ(v(u"txtAceite3"), u"S"_s);
    EXPECT_EQ(v(u"txtEspecieMoeda3"), u"R$"_s);
    EXPECT_EQ(v(u"txtValorDocumento3"), u"1.234,56"_s);
    EXPECT_EQ(v(u"txtValorDescontoAbatimento3"), QString()); // negative: not greater than 0
    EXPECT_EQ(v(u"txtValorCobrado3"), u"1.234,56"_s);
    EXPECT_EQ(v(u"txtValorMoraMultaB3"), u"0,01"_s);
    EXPECT_EQ(v(u"txtValorMoraMulta3"), QString());
    EXPECT_EQ(v(u"txtValorDescontoAbatimentoB3"), QString());
    EXPECT_EQ(v(u"txtQuantidadeMoeda3"), QString());
    EXPECT_EQ(v(u"txtSacadoCPFCGC3"), u"CPF: 123.456.789-09"_s);
    EXPECT_EQ(v(u"txtSacadoNome3"), u"MERCADO SÃO JOÃO"_s);
    EXPECT_EQ(v(u"txtSacadoRuaNumeroComplemento3"), u"AVENIDA BRASIL, 1200   LOJA 3"_s);
    EXPECT_EQ(v(u"txtSacadoCEPBairroCidadeEstado3"), u"80010-000    CENTRO    CURITIBA    PR"_s);
    // The write-off code box repeats the bank's number for the slip exactly, so both must come
    // from the same formatted text, including the dash.
    EXPECT_EQ(v(u"txtCodigoBaixa3"), v(u"txtNossoNumero3"));
    EXPECT_TRUE(v(u"txtNossoNumero3").contains(u'-'));
    EXPECT_EQ(v(u"lblInstrucoes3"),
        u"Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)"_s);
    EXPECT_EQ(v(u"txtLocalPagamento3"), u"PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"_s);
    EXPECT_NEAR((*f)[u"txtLocalPagamento3"_s].fontPx, pointsToPixels(8), 1e-9);
    // The title keeps the payer's name in the case in which it was entered, while the control on
    // the slip shows it in capitals. The leading space and the double space before the bank's name
    // are part of the expected text.
    EXPECT_EQ(f->reportTitle, u" Cobrança - NF4711  SICREDI - Sacado: Mercado São João"_s);
    // No guarantor: its caption and values are empty.
    EXPECT_EQ(v(u"lblSacadorAvalista3"), QString());
    EXPECT_EQ(v(u"txtSacadoAvalistaNome3"), QString());
    // The compensation slip carries the typeable line and the bar picture.
    EXPECT_EQ(v(u"txtLinhaDigitavel3"), t.CodigoBarra().LinhaDigitavel());
    EXPECT_EQ((*f)[u"imgCodigoBarras3"_s].picture, t.CodigoBarra().Imagem());
}

// Collects the places where one bank departs from the generic grid, so a change to the shared code
// cannot silently flatten these exceptions.
TEST(Preencher, BankSpecificGridValues)
{
    SlipIn semRegistro;
    semRegistro.CobReg = 0;
    TbsTitulo itau = slipCompleto(u"341"_s, semRegistro);
    // Both amounts are positive and would be printed by the generic rule. Their boxes must still
    // be empty on this unregistered slip of bank 341, together with the wallet and the two
    // captions.
    itau.DescontoAbatimento = Currency::fromCents(100);
    itau.ValorCobrado = Currency::fromCents(100);
    const auto f341 = preenchido(itau);
    for (const auto *n : { u"txtCarteira3", u"txtValorDescontoAbatimento3", u"txtValorCobrado3",
             u"lblOutrasDeducoes3", u"lblOutrosAcrescimos3" })
        EXPECT_EQ((*f341)[QStringView(n).toString()].caption, QString())
            << QStringView(n).toString().toStdString();

    SlipIn rcr;
    // Bank 033 prints a short name in place of the wallet's number: 101 becomes RCR.
    rcr.Cart = u"101"_s;
    TbsTitulo santander = slipCompleto(u"033"_s, rcr);
    EXPECT_EQ((*preenchido(santander))[u"txtCarteira3"_s].caption, u"RCR"_s);

    TbsTitulo hsbc = slipCompleto(u"399"_s);
    const auto f399 = preenchido(hsbc);
    // A registered slip of bank 399 uses the generic form but prints its own fixed texts, PD and
    // REAL. The unregistered form leaves the document kind empty and shares only REAL.
    EXPECT_EQ((*f399)[u"txtEspecieDocumento3"_s].caption, u"PD"_s);
    EXPECT_EQ((*f399)[u"txtEspecieMoeda3"_s].caption, u"REAL"_s);
    EXPECT_EQ((*f399)[u"txtAgenciaCodigoCedente3"_s].caption.isEmpty(), false);

    TbsTitulo bb = slipCompleto(u"001"_s);
    // Bank 001 prints the payment place at 7 points, one point smaller than the 8 that bank 748
    // uses.
    EXPECT_NEAR((*preenchido(bb))[u"txtLocalPagamento3"_s].fontPx, pointsToPixels(7), 1e-9);
}

TEST(Preencher, AssignorNameAndAddressLine)
{
    struct Case {
        const char *label;
        QString correspondente;
        QString nome, nomeEntrega;
    };
    // The correspondent decides what follows the assignor's name. The suffix for 707 is printed on
    // both parts, but the CNPJ added for 637 is left off the delivery receipt, so the two names
    // cannot be copied from one another.
    const Case cases[] = {
        { "plain", {}, u"FRIGORÍFICO MODELO LTDA"_s, u"FRIGORÍFICO MODELO LTDA"_s },
        { "707 Daycoval", u"707"_s, u"FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A"_s,
            u"FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A"_s },
        { "637 with the CNPJ, not on the delivery receipt", u"637"_s,
            u"FRIGORÍFICO MODELO LTDA      CNPJ: 12345678000195"_s, u"FRIGORÍFICO MODELO LTDA"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SlipIn in;
        in.BC = c.correspondente;
        TbsTitulo t = slipCompleto(u"422"_s, in);
        t.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        const auto f = preenchido(t);
        EXPECT_EQ((*f)[u"txtNomeCedente3"_s].caption, c.nome);
        EXPECT_EQ((*f)[u"txtNomeCedenteEntrega"_s].caption, c.nomeEntrega);
    }

    // With an address line the name moves right and the line shows; without, it is hidden.
    TbsTitulo com = slipCompleto(u"422"_s);
    // The address is set after the slip is built and before it is filled, since the filler chooses
    // the layout from it. The registration slip is switched on so that its name is moved as well.
    com.Cedente().EnderecoCedente = u"Rua das Indústrias, 500"_s;
    com.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    const auto f = preenchido(com);
    EXPECT_TRUE((*f)[u"txtEnderecoCedente3"_s].visible);
    // The three parts place the name at the same left edge but at different heights: 63, 61 and
    // 59. On the compensation slip it goes from (8, 72) to (48, 63) and its label goes down from
    // 61 to 65.
    EXPECT_EQ((*f)[u"txtNomeCedente3"_s].rect.topLeft(), QPointF(48, 63));
    EXPECT_EQ((*f)[u"txtNomeCedente"_s].rect.topLeft(), QPointF(48, 61));
    EXPECT_EQ((*f)[u"txtNomeCedente2"_s].rect.topLeft(), QPointF(48, 59));
    EXPECT_EQ((*f)[u"lblNomeCedente3"_s].rect.top(), 65);
    TbsTitulo sem = slipCompleto(u"422"_s);
    const auto g = preenchido(sem);
    EXPECT_FALSE((*g)[u"txtEnderecoCedente3"_s].visible);
    EXPECT_EQ((*g)[u"txtNomeCedente3"_s].rect.topLeft(), QPointF(8, 72));
    EXPECT_EQ((*g)[u"lblNomeCedente3"_s].rect.top(), 61);
}

TEST(Preencher, GuarantorDocument)
{
    struct Case {
        const char *label;
        QString numero, texto;
    };
    // The guarantor's kind is not read: the number's length tells a CPF from a CNPJ.
    const Case cases[] = {
        { "CNPJ", u"11222333000181"_s, u"CNPJ: 11.222.333/0001-81"_s },
        { "CPF", u"12345678909"_s, u"CPF: 123.456.789-09"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TbsTitulo t = slipCompleto(u"341"_s);
        t.SacadoAvalista().Nome = u"Distribuidora Oeste"_s;
        // Only the number is set, not the kind: 14 digits give the CNPJ mask and 11 digits the CPF
        // mask. The payer's receipt and the compensation slip must show the same text.
        t.SacadoAvalista().NumeroCPFCGC = c.numero;
        const auto f = preenchido(t);
        EXPECT_EQ((*f)[u"txtSacadoAvalistaCPFCGC3"_s].caption, c.texto);
        EXPECT_EQ((*f)[u"txtSacadoAvalistaCPFCGC"_s].caption, c.texto);
        EXPECT_EQ((*f)[u"txtSacadoAvalistaNome3"_s].caption, u"DISTRIBUIDORA OESTE"_s);
        EXPECT_EQ((*f)[u"lblSacadorAvalista3"_s].caption, u"Sacador / Avalista "_s);
    }
}

TEST(Preencher, TypeableLineOnThePayersReceipt)
{
    // Only the exact text "1" turns the line on. "0", an empty value and "S" all count as off, so
    // the option must not be read as a general yes or no.
    for (const QString &opcao : { u"1"_s, u"0"_s, QString(), u"S"_s }) {
        SCOPED_TRACE(qPrintable(opcao));
        TbsTitulo t = slipCompleto(u"341"_s);
        t.Cedente().LinhaDigitavelRecibPagador = opcao;
        const auto f = preenchido(t);
        // The line and the lblReciboSacado caption exclude each other: when one is visible the
        // other is hidden. With the option off, the line's caption is emptied as well, so the text
        // it was laid out with does not remain.
        const bool naLinha = opcao == u"1"_s;
        EXPECT_EQ((*f)[u"txtLinhaDigitavel"_s].visible, naLinha);
        EXPECT_EQ((*f)[u"txtLinhaDigitavel"_s].caption,
            naLinha ? t.CodigoBarra().LinhaDigitavel() : QString());
        EXPECT_EQ((*f)[u"lblReciboSacado"_s].visible, !naLinha);
        EXPECT_EQ((*f)[u"lblReciboPagador"_s].caption, naLinha ? u"Recibo Pagador"_s : QString());
    }
    // Bank 104 always prints it.
    TbsTitulo caixa = slipCompleto(u"104"_s);
    // Sets the option to off explicitly, to show that this bank ignores it. Its form also uses a
    // control of its own, txtLinhaDigitavel4, for the line.
    caixa.Cedente().LinhaDigitavelRecibPagador = u"0"_s;
    EXPECT_EQ((*preenchido(caixa))[u"txtLinhaDigitavel4"_s].caption,
        caixa.CodigoBarra().LinhaDigitavel());
}

TEST(Preencher, PixQrCode)
{
    struct Case {
        const char *label;
        int gerar;
        QString qr;
        bool mostra;
    };
    // The code is printed only if it is both asked for and present. Asking without a code is not
    // an error: the slip falls back to the layout without a QR code.
    const Case cases[] = {
        { "asked, with a code", 1, brCodeEstatico(), true },
        { "asked, without a code", 1, {}, false },
        { "not asked", 0, brCodeEstatico(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TbsTitulo t = slipCompleto(u"341"_s);
        t.EmissaoQrCode().Gerar = c.gerar;
        t.QRCodePix().QrCode = c.qr;
        const auto f = preenchido(t);
        // The empty suffix stands for the payer's receipt and "3" for the compensation slip. With
        // the code shown, the instruction box gives up 134 of its 502 units of width and its font
        // drops from 7 to 6 points, so the picture and the text must switch together.
        for (const QString &sufixo : { QString(), u"3"_s }) {
            EXPECT_EQ((*f)[u"ImgQRCode"_s + sufixo].visible, c.mostra);
            EXPECT_EQ((*f)[u"txtInstrucoes"_s + sufixo].rect.width(), c.mostra ? 368 : 502);
            EXPECT_NEAR(
                (*f)[u"txtInstrucoes"_s + sufixo].fontPx, pointsToPixels(c.mostra ? 6 : 7), 1e-9);
        }
    }
    // One pixel per module with a quiet zone of one module; no byte-order mark in the data.
    const QImage img = imagemQrCode(brCodeEstatico());
    EXPECT_EQ(img.width(), img.height());
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::black)); // the finder pattern's corner
    // The opposite corner shows that the quiet zone also exists on the right and bottom edges, not
    // just at the origin.
    EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() - 1), QColor(Qt::white));
}

TEST(Preencher, Bank021)
{
    TbsTitulo t = slipCompleto(u"021"_s);
    t.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
    t.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    t.Cedente().EnderecoCedente = u"Rua das Indústrias, 500"_s;
    // The correspondent is set on the bank account directly, after the slip was built, so it only
    // matters if the filler reads the account while filling.
    t.Cedente().ContaBancaria().BancoCorrespondente = u"637"_s;
    // An old key is stored first so the test can tell a key recomputed while filling from one that
    // was merely kept.
    t.ChaveASBACE = u"antiga"_s;
    const auto f = preenchido(t);
    for (Parte p : kPartes)
        EXPECT_EQ(logosVisiveis(*f, p).size(), 1);
    EXPECT_FALSE(f->has(u"txtNomeBanco3"_s));
    // The key printed is the one of the barcode printed.
    const QString chave = t.CodigoBarra().Codigo.right(25);
    // Filling writes the new key back to the slip: the last 25 characters of the barcode replace
    // "antiga". A caller that reads ChaveASBACE before filling would get the old value.
    EXPECT_EQ(t.ChaveASBACE, chave);
    for (const char16_t *n : { u"txtChaveASBACE1", u"txtChaveASBACE2", u"txtChaveASBACE3" })
        EXPECT_EQ((*f)[QStringView(n).toString()].caption, u"CHAVE ASBACE: "_s + chave);
    EXPECT_TRUE((*f)[u"txtEnderecoCedente"_s].visible);
    EXPECT_TRUE((*f)[u"txtEnderecoCedente2"_s].visible);
    // On this form the compensation slip never shows the address given above, so its name stays at
    // (8, 72), the position other banks use when there is no address.
    EXPECT_FALSE((*f)[u"txtEnderecoCedente3"_s].visible);
    EXPECT_EQ((*f)[u"txtNomeCedente3"_s].rect.topLeft(), QPointF(8, 72));
    // The correspondent's suffix only on the registration slip.
    EXPECT_EQ((*f)[u"txtNomeCedente3"_s].caption, u"FRIGORÍFICO MODELO LTDA"_s);
    EXPECT_EQ(
        (*f)[u"txtNomeCedente2"_s].caption, u"FRIGORÍFICO MODELO LTDA      CNPJ: 12345678000195"_s);
    EXPECT_EQ((*f)[u"lblLocalPagamento3"_s].caption,
        u"Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)"_s);
    EXPECT_EQ((*f)[u"lblLocalPagamentoEntrega"_s].caption, u"Local de Pagamento"_s);
    EXPECT_EQ((*f)[u"txtAgenciaCodigoCedente3"_s].caption.left(5), u"1234/"_s);
}

TEST(Preencher, Bank104)
{
    TbsTitulo t = slipCompleto(u"104"_s);
    t.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    // "S" puts the responsibility text into the instruction captions. The registration slip's
    // caption has a full stop before the closing parenthesis and the receipt's does not, so the
    // two texts are compared separately.
    t.Cedente().ContaBancaria().BoletoResponsabilidade = u"S"_s;
    const auto f = preenchido(t);
    EXPECT_EQ((*f)[u"lblInstrucoes"_s].caption,
        u"Instruções (Texto de Responsabilidade do Sacador/Avalista)"_s);
    EXPECT_EQ((*f)[u"lblInstrucoes2"_s].caption,
        u"Instruções (Texto de Responsabilidade do Sacador/Avalista.)"_s);
    EXPECT_EQ((*f)[u"lblLocalPagamento3"_s].caption, u"Local de Pagamento"_s);
    EXPECT_EQ((*f)[u"txtNomeBanco3"_s].caption, QString());
    EXPECT_EQ(logosVisiveis(*f, Parte::Compensacao), QStringList { u"imgNomeBanco3"_s });
    // This bank's form lacks these controls altogether, so shared filling code has to ask whether
    // a control exists before it writes to it.
    EXPECT_FALSE(f->has(u"txtCIP3"_s));
    EXPECT_FALSE(f->has(u"ImgQRCode3"_s));
    EXPECT_EQ((*f)[u"QRMemo1"_s].lines.last(), u"Ouvidoria: 0800 725 7474    www.caixa.gov.br"_s);
    // The receipt is taller than that of the generic form, whose compensation slip starts 367
    // units below it.
    EXPECT_EQ(f->QRSubDetail1.height, 390);
}

TEST(Preencher, UnregisteredBank399)
{
    SlipIn in;
    in.CobReg = 0;
    // Set as in the generic grid test, where the number comes out with a dash. Here the same
    // setting must have no effect.
    in.Imp = 1;
    TbsTitulo t = slipCompleto(u"399"_s, in);
    t.Parcela = u"2/5"_s;
    const auto f = preenchido(t);
    EXPECT_EQ((*f)[u"txtNossoNumero3"_s].caption, t.NossoNumero); // no digit, whatever asked
    for (const char16_t *n :
        { u"txtEspecieDocumento3", u"txtAceite3", u"txtDataProcessamento3", u"txtCodigoBaixa3" })
        EXPECT_EQ((*f)[QStringView(n).toString()].caption, QString());
    EXPECT_EQ((*f)[u"txtEspecieMoeda3"_s].caption, u"REAL"_s);
    EXPECT_EQ((*f)[u"txtParcela3"_s].caption, u"2/5"_s);
    EXPECT_EQ((*f)[u"txtParcela"_s].caption, u"2/5"_s);
    // The box holds the assignor's code alone, without a branch in front, unlike bank 021, where
    // the text starts with "1234/".
    EXPECT_EQ((*f)[u"txtAgenciaCodigoCedente3"_s].caption, u"7654321"_s);
    EXPECT_EQ((*f)[u"txtNomeBanco3"_s].caption, u"HSBC"_s);
    EXPECT_EQ(logosVisiveis(*f, Parte::Compensacao), QStringList { u"imgNomeBanco03"_s });
    EXPECT_EQ((*f)[u"txtCedenteRuaNumeroComplementoBairro"_s].caption, u"Rua das Indústrias"_s);
    EXPECT_EQ((*f)[u"txtCedenteCEPEstado"_s].caption, u"Galpão 2"_s);
    EXPECT_EQ(
        (*f)[u"txtNomeCedente3"_s].caption, u"FRIGORÍFICO MODELO LTDA      CNPJ: 12345678000195"_s);
    EXPECT_EQ(f->reportTitle, u"Cobrança - NF4711 - HSBC - Sacado: Mercado São João"_s);
}

// Nothing the form was laid out with ("txtNomeBanco", "000-0", "Linha 1", ...) is left in a
// data control of an enabled part.
TEST(Preencher, DesignTextsNeverReachPaper)
{
    // Five banks, each registered and unregistered, give ten forms. They cover the generic form
    // and the classes special to 104, 021 and unregistered 399, each with its own set of controls
    // to fill.
    for (const QString &banco : { u"341"_s, u"104"_s, u"021"_s, u"399"_s, u"422"_s }) {
        for (int registrada : { 0, 1 }) {
            SCOPED_TRACE(qPrintable(banco + u'/' + QString::number(registrada)));
            SlipIn in;
            in.CobReg = registrada;
            TbsTitulo t = slipCompleto(banco, in);
            // Both optional parts are switched on because the loop skips disabled bands; otherwise
            // their controls would go unchecked.
            t.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
            t.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
            const auto f = preenchido(t);
            for (const Control &c : f->controls()) {
                if (!c.visible || !c.band->enabled) continue;
                // Captions and multi-line texts are joined so that one check covers both kinds of
                // control. For a control without lines the second half is empty.
                const QString texto = c.caption + c.lines.join(u' ');
                EXPECT_FALSE(texto.startsWith(u"txt"_s) || texto.startsWith(u"lbl"_s)
                    || texto == u"000-0"_s || texto == u"Linha 1"_s || texto.startsWith(u"00000."_s)
                    || texto == u"00/00/0000"_s)
                    << qPrintable(c.name + u": "_s + texto);
            }
        }
    }
}

// A zero day count means that no date was given, and it must leave the box empty rather than print
// day zero of the calendar as a date.
TEST(Preencher, DatesOfZeroPrintEmpty)
{
    TbsTitulo t = slipCompleto(u"341"_s);
    t.DataDocumento = 0;
    t.DataVencimento = 0;
    const auto f = preenchido(t);
    EXPECT_EQ((*f)[u"txtDataDocumento3"_s].caption, QString());
    EXPECT_EQ((*f)[u"txtDataVencimento3"_s].caption, QString());
}

TEST(Preencher, PartsSwitchedByTheSlipsFlags)
{
    TbsTitulo t = slipCompleto(u"341"_s);
    // No print flag is set on this slip, so the delivery receipt and the registration slip must be
    // off by default.
    auto f = preenchido(t);
    EXPECT_FALSE(f->QRBandComprovanteEntrega.enabled);
    EXPECT_FALSE(f->QRFichaRegistro.enabled);
    // The payer's receipt starts at the top margin; the compensation slip follows right under.
    const auto &pages = f->prepare();
    // These checks stop the test because the lines below index the first page and its first two
    // bands.
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].bands.size(), 2u);
    EXPECT_EQ(pages[0].bands[0].first, &f->QRSubDetail1);
    // The top margin is 5 mm at 96 pixels per inch: 5 * 96 / 25.4 gives about 18.9 pixels. The
    // second band starts 367 lower, which leaves no gap for the parts that are switched off.
    EXPECT_NEAR(pages[0].bands[0].second.y(), 5 * 96 / 25.4, 1e-9);
    EXPECT_NEAR(pages[0].bands[1].second.y() - pages[0].bands[0].second.y(), 367, 1e-9);
    EXPECT_EQ(pages[0].bands[1].first, &f->bandDetalhe);
}

} // namespace
