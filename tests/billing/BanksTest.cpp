// Each bank's check digit, free field, barcode, typeable line and printed texts.
#include "billing/banks/bsCob021.h"
#include "tests/billing/SlipCase.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// One row of the table below: a bank, the slip fields that matter to the case, and the two results
// expected. A row names only the fields it changes, so { .Conv = u"123456"_s } leaves the rest of
// SlipIn at its defaults.
struct BankCase {
    const char *label;
    // Three digits with their leading zeros, since the barcode has to begin with exactly this
    // text.
    QString banco;
    SlipIn in;
    // Text rather than a number: bank 021 expects the two digits 90, and bank 237 can expect the
    // letter P.
    QString digit;
    // The 25 digits that close the barcode. The worked example of bank 341 reads 109, 12345678, 0,
    // 0057, 12345, 7, 000: carteira, number, the number's digit, agency, account, a digit over
    // agency and account, and filling.
    QString freeField;
};

// Inputs chosen to reach every branch of each bank's rules; the expected values were worked out
// from the banks' rules apart from this code, and the examples the banks publish are marked
// "worked example".
const BankCase kBankCases[] = {
    { "convenio of 7 digits: 17-digit number", u"001"_s, {}, u"9"_s,
        u"0000000000000001234567809"_s },
    { "convenio of 6 digits: 11-digit number", u"001"_s, { .Conv = u"123456"_s }, u"9"_s,
        u"0001234567812340765432109"_s },
    { "convenio of 8 digits counts as not 7", u"001"_s, { .Conv = u"12345678"_s }, u"9"_s,
        u"0001234567812340765432109"_s },
    { "base", u"004"_s, {}, u"7"_s, u"1234006789012345678709000"_s },
    { "base", u"021"_s, {}, u"90"_s, u"1234567800000678901402181"_s },
    { "worked example", u"021"_s,
        { .Conta = u"1234567"_s, .DigConta = u"8"_s, .NN = u"12345678"_s }, u"90"_s,
        u"1234567800012345678402103"_s },
    { "stored number longer than 7: 12 digits", u"033"_s, { .NN = u"123456789"_s }, u"7"_s,
        u"9765432100012345678970009"_s },
    { "stored number of 7: 7 digits", u"033"_s, { .NN = u"1234567"_s }, u"9"_s,
        u"9765432100000123456790009"_s },
    { "leading zeros count as long", u"033"_s, { .NN = u"00001234"_s }, u"3"_s,
        u"9765432100000000123430009"_s },
    { "base", u"094"_s, {}, u"6"_s, u"0000076543210012345678093"_s },
    { "short number", u"094"_s, { .Cart = u"09"_s, .NN = u"7"_s }, u"9"_s,
        u"0000076543210000000007093"_s },
    { "base", u"133"_s, {}, u"8"_s, u"1234090001234567800678900"_s },
    { "base", u"274"_s, {}, u"8"_s, u"1234090001234567800678900"_s },
    { "base", u"329"_s, {}, u"8"_s, u"1234090001234567800678900"_s },
    { "base", u"457"_s, {}, u"8"_s, u"1234090001234567800678900"_s },
    { "base", u"212"_s, {}, u"9"_s, u"1234009123456700123456789"_s },
    { "base", u"224"_s, {}, u"9"_s, u"1234009123456700123456789"_s },
    { "base", u"246"_s, {}, u"9"_s, u"1234009123456700123456789"_s },
    { "base", u"594"_s, {}, u"9"_s, u"1234009123456700123456789"_s },
    { "base", u"604"_s, {}, u"9"_s, u"1234009123456700123456789"_s },
    { "base", u"643"_s, {}, u"9"_s, u"1234009123456700123456789"_s },
    { "base", u"707"_s, {}, u"9"_s, u"1234009123456700123456789"_s },
    { "no correspondent, carteira 19", u"237"_s, { .Cart = u"19"_s, .NN = u"2"_s }, u"8"_s,
        u"1234190000000000200678900"_s },
    { "no correspondent, letter P", u"237"_s, { .Cart = u"09"_s, .NN = u"2"_s }, u"P"_s,
        u"1234090000000000200678900"_s },
    { "correspondent 320", u"237"_s, { .BC = u"320"_s, .AgCorr = u"45"_s }, u"3"_s,
        u"1234090001234567800678900"_s },
    { "correspondent 229", u"237"_s, { .BC = u"229"_s }, u"8"_s, u"1234090001234567876543210"_s },
    { "correspondent 707", u"237"_s, { .BC = u"707"_s }, u"8"_s, u"1234090001234567876543210"_s },
    { "base", u"275"_s, {}, u"6"_s, u"1234006789010000012345678"_s },
    { "base", u"356"_s, {}, u"6"_s, u"1234006789060000012345678"_s },
    { "printing type 0", u"336"_s, {}, u"6"_s, u"0000076543210012345678093"_s },
    { "printing type 1", u"336"_s, { .TipoImp = 1 }, u"6"_s, u"0000076543210012345678094"_s },
    { "worked example", u"341"_s,
        { .Ag = u"0057"_s, .Conta = u"12345"_s, .Cart = u"109"_s, .NN = u"12345678"_s }, u"0"_s,
        u"1091234567800057123457000"_s },
    { "base", u"341"_s, {}, u"9"_s, u"0091234567891234678900000"_s },
    { "base", u"347"_s, {}, u"6"_s, u"1234765432160000012345678"_s },
    { "registered", u"399"_s, {}, u"5"_s, u"0012345678512346789001001"_s },
    { "registered, correspondent 637, one-digit account digit", u"399"_s,
        { .DigConta = u"1"_s, .BC = u"637"_s }, u"5"_s, u"0012345678512340678901001"_s },
    { "registered, correspondent 637, two-digit account digit", u"399"_s,
        { .DigConta = u"12"_s, .BC = u"637"_s }, u"5"_s, u"0012345678512346789012001"_s },
    { "unregistered", u"399"_s, { .NN = u"1234567890"_s, .CobReg = 0 }, u"0"_s,
        u"7654321000000123456732552"_s },
    { "unregistered, short number", u"399"_s, { .NN = u"12"_s, .CobReg = 0 }, u"4"_s,
        u"7654321000000000000032552"_s },
    { "base", u"409"_s, {}, u"9"_s, u"0425031012345001234567892"_s },
    { "base", u"422"_s, {}, u"9"_s, u"7012340006789031234567892"_s },
    { "base", u"453"_s, {}, u"9"_s, u"0234123456789423456789000"_s },
    { "base", u"479"_s, {}, u"9"_s, u"0076543210000001234567898"_s },
    { "base", u"653"_s, {}, u"2"_s, u"3000012345678876543210000"_s },
    { "base", u"745"_s, {}, u"9"_s, u"3009001234567000123456789"_s },
    { "registered", u"748"_s, {}, u"5"_s, u"1912345678512340254321103"_s },
    { "unregistered", u"748"_s, { .CobReg = 0 }, u"5"_s, u"3912345678512340254321107"_s },
    { "zero assignor code takes the account", u"748"_s, { .CodCed = u"00000"_s }, u"0"_s,
        u"1912345678012340267890103"_s },
    { "worked example", u"756"_s,
        { .Ag = u"4321"_s, .CodCed = u"12345678"_s, .DigCed = u"9"_s, .NN = u"1234567"_s }, u"8"_s,
        u"9432109345678912345678001"_s },
    { "instalment 1 is zero-filled on the left", u"756"_s, { .Parcela = u"1"_s }, u"4"_s,
        u"9123409654321323456784001"_s },
    { "instalment 001", u"756"_s, { .Parcela = u"001"_s }, u"4"_s, u"9123409654321323456784001"_s },
    { "base", u"104"_s, {}, u"9"_s, u"6543213000000000123456780"_s },
    { "7-digit assignor", u"104"_s, { .Ced7 = true }, u"9"_s, u"7654321000000000123456780"_s },
    { "number 1", u"104"_s, { .NN = u"1"_s }, u"9"_s, u"6543213000000000000000010"_s },
};

// The letter rule worked out here: weights 2 to 7 from the right, remainder 0 gives 0, 1 gives P.
QString DigitoPOf(const QString &digits)
{
    // Example with 0900000000002: the last 2 has weight 2 and gives 4, the 9 is twelfth from the
    // right, has weight 7 and gives 63. The sum 67 leaves remainder 1, so the digit is P, as the
    // "letter P" row of bank 237 expects.
    int sum = 0, w = 2;
    for (auto it = digits.crbegin(); it != digits.crend(); ++it) {
        sum += (it->unicode() - '0') * w;
        // After 7 the weights start again at 2, so the seventh digit from the right weighs the
        // same as the first.
        w = w == 7 ? 2 : w + 1;
    }
    const int r = sum % 11;
    // Remainders 2 to 10 give 9 down to 1. Remainders 0 and 1 would give 11 and 10, which do not
    // fit in one character, hence their own cases.
    return r == 0 ? u"0"_s : r == 1 ? u"P"_s : QString::number(11 - r);
}

// Gets the free field straight from the bank's class, looked up by name, without building a
// barcode. The tests can so compare it alone before they look for it inside the barcode. The
// slip's bank code must belong to a class named TbsBanco plus that code.
QString freeFieldOf(const TbsTitulo &t)
{
    const billing::BankClass *c = billing::findBankClass(u"TbsBanco"_s + t.CodigoBancoCedente());
    return c->find<billing::GetCampoLivreCodigoBarraOp>(u"GetCampoLivreCodigoBarra"_s)(t);
}

// Takes each row through the digit, the free field and the whole barcode, so a wrong free field
// shows up by itself and again in its place in the barcode.
TEST(BankRules, DigitFreeFieldBarcodeAndLine)
{
    for (const auto &c : kBankCases) {
        // Many rows are labelled just "base", so the bank code is needed to tell which one failed.
        SCOPED_TRACE(std::string(c.label) + " / " + qPrintable(c.banco));
        // A new slip for each row, so that nothing computed for one bank can reach the next.
        TbsTitulo t = makeSlip(c.banco, c.in);
        EXPECT_EQ(t.DigitoNossoNumero(), c.digit);
        EXPECT_EQ(freeFieldOf(t), c.freeField);
        const TbsCobCodBar cb = t.CodigoBarra();
        standard::expectValidBarcode(cb.Codigo, cb.LinhaDigitavel());
        // Positions count from 0: the bank fills 0 to 2, the due date factor 5 to 8, the amount in
        // cents 9 to 18, and the free field 19 to 43. The currency and the general check digit, at
        // 3 and 4, are not compared with a fixed value here.
        EXPECT_EQ(cb.Codigo.left(3), c.banco);
        // The factor counts days and started again at 1000 after reaching 9999. This due date lies
        // 16 days after that restart, so 1000 + 16 = 1016.
        EXPECT_EQ(cb.Codigo.mid(5, 4), u"1016"_s);        // due 10/03/2025
        EXPECT_EQ(cb.Codigo.mid(9, 10), u"0000123456"_s); // 1.234,56
        // Taken to the end of the code, so surplus or absent digits fail here as well as wrong
        // ones.
        EXPECT_EQ(cb.Codigo.mid(19), c.freeField);
        // The key is compared last, after the free field and the barcode have been built. It must
        // equal the whole free field where the bank's row has chaveAsbace set, and stay empty
        // where the flag is off or the bank has no row.
        const billing::Banco *row = billing::bancoDoCodigo(c.banco);
        EXPECT_EQ(
            t.ChaveASBACE, row && row->codigos.chaveAsbace ? c.freeField : QString()); // 021's key
    }
}

// With correspondent 422, bank 237 puts the current year into its number.
TEST(BankRules, Bank237WithCorrespondent422UsesTheCurrentYear)
{
    TbsTitulo t = makeSlip(u"237"_s, { .BC = u"422"_s });
    // The expected year is taken from the clock too, so the expectations below move along with the
    // number instead of being tied to one year.
    const QString yy = QDate::currentDate().toString(u"yy"_s);
    // Modulo11ZeroUm of 12345678 is 9 (remainder 2).
    EXPECT_EQ(freeFieldOf(t), u"123409"_s + yy + u"12345678"_s + u"9"_s + u"0067890"_s + u"0"_s);
    // The eleven places that hold 00012345678 in the "base" style rows hold the year, 12345678 and
    // its digit 9 here, so the free field keeps its 25 digits and the barcode must still be valid.
    const TbsCobCodBar cb = t.CodigoBarra();
    standard::expectValidBarcode(cb.Codigo, cb.LinhaDigitavel());
    const QString digit = t.DigitoNossoNumero();
    // The bank's digit covers the carteira 09, the year and the number with its own digit 9
    // already attached, thirteen digits in all. DigitoPOf works it out independently, because the
    // result changes with the year and may be P.
    EXPECT_EQ(digit, DigitoPOf(u"09"_s + yy + u"123456789"_s));
    QString ag, nn, ca, es, ub;
    t.FormatarBoleto(ag, nn, ca, es, ub);
    // Two digits follow the number in print: the modulo 11 digit, with weights up to 9, directly
    // after it, and the bank's digit after the hyphen.
    EXPECT_EQ(
        nn, u"09/"_s + yy + u"12345678"_s + Modulo11ZeroUm(u"12345678"_s, 9, false) + u'-' + digit);
    EXPECT_EQ(ub, u"12"_s);
    // Blanks alone count as no bank-use text, and CIP130 is then printed in its place. ub still
    // holds "12" from the call before, so the check also shows that the text is replaced.
    t.Cedente().ContaBancaria().UsoBanco = u"   "_s;
    t.FormatarBoleto(ag, nn, ca, es, ub);
    EXPECT_EQ(ub, u"CIP130"_s);
}

// One row of the printed texts: a bank, the slip fields changed, and the five texts expected after
// FormatarBoleto, in the order of its parameters.
struct PrintCase {
    QString banco;
    SlipIn in;
    // A value equal to the filler (AG, NN, CA, ES, UB) expects that text to be left alone, while
    // an empty one expects it to be cleared. Bank 399 with CobReg 0 has both: four fillers stay
    // and the kind of document becomes empty.
    QString agencia, nossoNumero, carteira, especie, usoBanco;
};

// The filler's defaults come in as AG, NN, CA, ES and UB, so an untouched text shows.
const PrintCase kPrintCases[] = {
    { u"001"_s, {}, u"1234-5/07654321-3"_s, u"00000000012345678"_s, u"09"_s, u"DM"_s, u"12"_s },
    { u"004"_s, {}, u"1234-5/7654321-3"_s, u"2345678-7"_s, u"09"_s, u"DM"_s, u"12"_s },
    { u"021"_s, {}, u"1234/00007654321-3"_s, u"12345678-90"_s, u"09"_s, u"DM"_s, u"12"_s },
    { u"033"_s, {}, u"1234/7654321"_s, u"000012345678-9"_s, u"009"_s, u"DM"_s, u"12"_s },
    { u"094"_s, {}, u"1234-5/7654321-3"_s, u"0012345678-6"_s, u"09"_s, u"DM"_s, u"0000012"_s },
    { u"104"_s, {}, u"1234/654321-3"_s, u"00000000012345678-9"_s, u"09"_s, u"RC"_s, u"12"_s },
    { u"133"_s, {}, u"1234-5/7654321-3"_s, u"09/00012345678-8"_s, u"09"_s, u"DM"_s, u" 12 "_s },
    { u"212"_s, {}, u"01234/076543213"_s, u"12345/009/0012345678-9"_s, u"009"_s, u"DM"_s, u"12"_s },
    { u"224"_s, {}, u"1234/0076543213"_s, u"1234/009/0012345678-9"_s, u"009"_s, u"DM"_s,
        u" 12 "_s },
    { u"237"_s, {}, u"1234-5/7654321-3"_s, u"09/00012345678-8"_s, u"09"_s, u"DM"_s, u" 12 "_s },
    { u"246"_s, {}, u"01234/076543213"_s, u"12345/009/0012345678-9"_s, u"009"_s, u"DM"_s, u"12"_s },
    { u"274"_s, {}, u"1234-5/7654321-3"_s, u"09/00012345678-8"_s, u"09"_s, u"DM"_s, u" 12 "_s },
    { u"275"_s, {}, u"1234/0067890-1"_s, u"000000012345678-6"_s, u"9"_s, u""_s, u"12"_s },
    { u"329"_s, {}, u"1234/7654321-3"_s, u"00012345678-8"_s, u"009"_s, u"DM"_s, u"0000012"_s },
    { u"336"_s, {}, u"1234-5/7654321-3"_s, u"00900123456786"_s, u"009"_s, u"DM"_s, u" 12 "_s },
    { u"341"_s, {}, u"1234/54321-3"_s, u"009/12345678-9"_s, u"009"_s, u"DM"_s, u"12"_s },
    { u"347"_s, {}, u"1234.7654321.6"_s, u"0000012345678"_s, u"09"_s, u"05"_s, u"12"_s },
    { u"356"_s, {}, u"1234/0067890-8"_s, u"2345678"_s, u"09"_s, u"DM"_s, u"12"_s },
    { u"399"_s, {}, u"1234/67890-01"_s, u"0012345678-5"_s, u"CA"_s, u""_s, u"12"_s },
    { u"409"_s, {}, u"1234-5/654321-3"_s, u"1/00123456789/2"_s, u"09 "_s, u"DM"_s, u"12"_s },
    { u"422"_s, {}, u"01234/07654321-3"_s, u"12345678-9"_s, u"09"_s, u"DM"_s, u"12"_s },
    { u"453"_s, {}, u"1234 00.0067890-1"_s, u"2345678-9"_s, u"CV"_s, u"DM"_s, u"0000000012"_s },
    { u"457"_s, {}, u"1234-5/7654321-3"_s, u"09/00012345678-8"_s, u"09"_s, u"DM"_s, u" 12 "_s },
    { u"479"_s, {}, u"1234/7654321"_s, u"      12345678-9"_s, u"09 "_s, u"DM"_s, u"12"_s },
    { u"594"_s, {}, u"1234/7654321-3"_s, u"00012345678-9"_s, u"009"_s, u"DM"_s, u"0000012"_s },
    { u"604"_s, {}, u"12345/076543213"_s, u"12345/009/0012345678-9"_s, u"009"_s, u"DM"_s, u"12"_s },
    { u"643"_s, {}, u"1234/7654321"_s, u"1234/009/00123456789"_s, u"009"_s, u"DM"_s, u" 12 "_s },
    { u"653"_s, {}, u"1234/007654321-3"_s, u"12345678"_s, u"009"_s, u"DM"_s, u"12"_s },
    { u"707"_s, {}, u"1234-5/7654321-3"_s, u"12345/009/0012345678-9"_s, u"009"_s, u"DM"_s,
        u" 12 "_s },
    { u"745"_s, {}, u"1234/001234567"_s, u"0012345678-9"_s, u"CA"_s, u"ES"_s, u"12"_s },
    { u"748"_s, {}, u"1234.02.54321"_s, u"12/345678-5"_s, u"009"_s, u"DM"_s, u"0000012"_s },
    { u"756"_s, {}, u"1234/6543213"_s, u"2345678"_s, u"9"_s, u"DM"_s, u"12"_s },
    { u"001"_s, { .Imp = 1 }, u"1234-5/07654321-3"_s, u"00000000012345678-9"_s, u"09"_s, u"DM"_s,
        u"12"_s },
    { u"756"_s, { .Imp = 1 }, u"1234/6543213"_s, u"2345678-4"_s, u"9"_s, u"DM"_s, u"12"_s },
    { u"237"_s, { .Regra = 1 }, u"1234-5/7654321-3"_s, u"009/1234/2345678-8"_s, u"009"_s, u"DM"_s,
        u"0000012"_s },
    { u"237"_s, { .Regra = 2 }, u"1234-5/7654321-3"_s, u"09/00012345678-8"_s, u"09"_s, u"DM"_s,
        u" 12 "_s },
    { u"399"_s, { .CobReg = 0 }, u"AG"_s, u"NN"_s, u"CA"_s, u""_s, u"UB"_s },
    { u"237"_s, { .Uso = u"  "_s, .Regra = 1 }, u"1234-5/7654321-3"_s, u"009/1234/2345678-8"_s,
        u"009"_s, u"DM"_s, u"UB"_s },
    { u"399"_s, { .DigConta = u"1"_s, .BC = u"637"_s }, u"1234/067890-1"_s, u"0012345678-5"_s,
        u"CA"_s, u""_s, u"12"_s },
};

// Compares the five texts that FormatarBoleto hands back through its reference parameters with
// each row of the table.
TEST(BankRules, PrintedTexts)
{
    for (const auto &c : kPrintCases) {
        SCOPED_TRACE(qPrintable(c.banco));
        const TbsTitulo t = makeSlip(c.banco, c.in);
        // Filled again for each row. Declared outside the loop, they would carry the last bank's
        // texts into a row that expects its filler untouched.
        QString ag = u"AG"_s, nn = u"NN"_s, ca = u"CA"_s, es = u"ES"_s, ub = u"UB"_s;
        t.FormatarBoleto(ag, nn, ca, es, ub);
        EXPECT_EQ(ag, c.agencia);
        EXPECT_EQ(nn, c.nossoNumero);
        EXPECT_EQ(ca, c.carteira);
        EXPECT_EQ(es, c.especie);
        EXPECT_EQ(ub, c.usoBanco);
    }
}

// Checks that the same kind of document is printed by each bank in its own way: numeric codes for
// 347, letters for 745 and 104.
TEST(BankRules, KindOfDocumentPrintedBy347And745And104)
{
    using enum TEspecieDocumento;
    // The text expected from each of the three banks for one kind. An empty one means that the
    // bank clears the text, as 347 does for a cheque; ES in b745 is the value es starts with, so
    // it stands for a kind that 745 does not print.
    struct Case {
        TEspecieDocumento kind;
        QString b347, b745, b104;
    };
    const Case cases[] = {
        { edDuplicataMercantil, u"01"_s, u"DM"_s, u"DM"_s },
        { edDuplicataMercantialIndicacao, u"01"_s, u"DMI"_s, u"DMI"_s },
        { edDuplicataServico, u"08"_s, u"ES"_s, u"DS"_s },
        { edDuplicataServicoIndicacao, u"08"_s, u"ES"_s, u"DSI"_s },
        { edNotaSeguro, u"03"_s, u"ES"_s, u"NS"_s },
        { edRecibo, u"05"_s, u"ES"_s, u"RC"_s },
        { edCheque, u""_s, u"ES"_s, u"CH"_s },
        { edWarrant, u""_s, u"ES"_s, u""_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Only the first pair spells out its type; the two in bare braces take theirs from it, so
        // it has to stay in front.
        for (const auto &[banco, expected] :
            { std::pair { u"347"_s, c.b347 }, { u"745"_s, c.b745 }, { u"104"_s, c.b104 } }) {
            TbsTitulo t = makeSlip(banco, {});
            // Set after makeSlip, so that it replaces the kind the slip was made with.
            t.EspecieDocumento = c.kind;
            // Only es is compared in this test, so only es needs a filler; the other four are
            // there to complete the call.
            QString ag, nn, ca, es = u"ES"_s, ub;
            t.FormatarBoleto(ag, nn, ca, es, ub);
            // The trace above gives only the number of the kind, so the bank is added to the
            // message.
            EXPECT_EQ(es, expected) << qPrintable(banco);
        }
    }
}

// Checks the two digits that close bank 021's free field, first on a known key and then by their
// rule over a run of generated keys.
TEST(BankRules, Bank021KeyDigits)
{
    // The first 23 digits of 021's worked example, whose free field ends in 03. The modulo 10 sum
    // is 80, which gives 0; with that 0 attached, the modulo 11 sum is 371, remainder 8, and 11 -
    // 8 = 3.
    EXPECT_EQ(DigitosChaveASBACE(u"12345678000123456784021"_s), u"03"_s);
    // A first digit whose remainder is 1 moves up by one.
    for (int i = 0; i < 200; ++i) {
        // Two hundred keys from 10000000 to 11575881, filled with zeros on the left to the 23
        // digits of a real key.
        const QString key = QString::number(10'000'000 + i * 7919).rightJustified(23, u'0');
        QString d1 = PrimeiroDigitoASBACE(key);
        // Kept before the next call, because SegundoDigitoASBACE may change d1 through its
        // parameter.
        const int first = d1.toInt();
        const QString d2 = SegundoDigitoASBACE(key, d1);
        // Worked out over the key with d1 as it stands after the call, so this is the remainder
        // that the second digit has to agree with.
        const int r = Modulo11(key + d1, 7, true).toInt();
        // Remainder 1 would need 11 - 1 = 10, which is not a single digit. The first digit has
        // weight 2, so moving it up by one turns remainder 1 into 3 and makes the second digit 8.
        EXPECT_NE(r, 1);
        EXPECT_EQ(d2.toInt(), r == 0 ? 0 : 11 - r);
        // The first digit is either unchanged or one higher, and the modulo 10 lets a 9 move on to
        // 0.
        EXPECT_TRUE(d1.toInt() == first || d1.toInt() == (first + 1) % 10);
    }
}

// The slip accepts a number with a letter in it; the error is raised when the digit or the barcode
// is worked out, and by both calls alike.
TEST(BankRules, NonDigitInputsRaiseConversionErrors)
{
    TbsTitulo t = makeSlip(u"341"_s, { .NN = u"1234A678"_s });
    EXPECT_THROW(t.DigitoNossoNumero(), text::ConvertError);
    EXPECT_THROW(t.CodigoBarra(), text::ConvertError);
}

// Bank 409 writes the due date into its free field as "yymmdd".
TEST(BankRules, Bank409DueDateInTheFreeField)
{
    // DayCount holds whole days with the time of day as a fraction, so + 0.75 is 18:00 of the same
    // day. Day 0 is 30 December 1899, which is why a slip without a due date yields 991230.
    struct Case {
        const char *label;
        DayCount due;
        QString yymmdd;
    };
    const Case cases[] = {
        { "base", text::encodeDate(2025, 3, 10), u"250310"_s },
        { "last day of a century", text::encodeDate(1999, 12, 31), u"991231"_s },
        { "first day of the next", text::encodeDate(2000, 1, 1), u"000101"_s },
        { "time of day left out", text::encodeDate(2031, 11, 5) + 0.75, u"311105"_s },
        { "no due date is the day count 0", 0, u"991230"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TbsTitulo t = makeSlip(u"409"_s, {});
        // Replaces the due date that makeSlip gave the slip, so it has to come before the free
        // field is built.
        t.DataVencimento = c.due;
        // After 04 and the six digits of the date come the agency 1234 with its digit 5, the
        // number 00123456789 and the closing 2, which do not depend on the date: 2 + 6 + 17 = 25.
        EXPECT_EQ(freeFieldOf(t), u"04"_s + c.yymmdd + u"12345001234567892"_s);
    }
}

// A character that is not a digit raises where the digits are summed, naming the first one found
// from the right.
TEST(BankRules, NonDigitsNamedFromTheRight)
{
    // Each row puts two wrong characters into the number, so the message tells from which side the
    // digits were read.
    struct Case {
        const char *label;
        QString banco;
        SlipIn in;
        QString message;
    };
    // In 1x3y5678 the reading passes 8, 7, 6 and 5 and stops at the y, before it gets to the x.
    // The message shows the letter in upper case although it was given in lower case.
    const Case cases[] = {
        { "modulo 10 of the bank's digit", u"341"_s, { .NN = u"1x3y5678"_s },
            u"'Y' não é um valor inteiro válido"_s },
        { "modulo 11 of the bank's digit", u"004"_s, { .NN = u"1?3a567"_s },
            u"'A' não é um valor inteiro válido"_s },
        { "general digit over a free field that is not checked", u"001"_s, { .NN = u"12X45Y78"_s },
            u"'Y' não é um valor inteiro válido"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TbsTitulo t = makeSlip(c.banco, c.in);
        // Only the error's text is wanted, so the lambda drops the barcode.
        EXPECT_EQ(messageOf([&] { t.CodigoBarra(); }), c.message);
    }
}

} // namespace
