/*
 * Checks the text of Pix BR Codes, static and dynamic, down to the QR picture drawn from it. The
 * tests fill a code object or call TPixCDLoc, take the finished text and split it with a small
 * parser of ID-length-value fields. Field order and contents are then compared one by one, so a
 * failure points at the field and not just at a long string. The CRC routine is first tied to
 * known values, because the layout test uses it to recompute the checksum of each code.
 */
#include "billing/pix/PixBRCode.h"

#include "billing/pix/PixBase.h"
#include "billing/pix/PixCDLoc.h"
#include "tests/billing/pix/PixTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// One parsed field; its length is not kept, being the size of the value.
struct Field {
    QString id;
    QString value;
};

// Top-level ID-length-value fields of a BR Code; fails the test on a malformed length.
QList<Field> fields(const QString &code)
{
    // Each field is two characters of ID, two of decimal length, then the value: "5303986" gives
    // ID 53 and value 986, and the next field starts 4 + 3 characters on.
    QList<Field> out;
    for (qsizetype i = 0; i < code.size();) {
        const QString id = code.mid(i, 2);
        bool ok = false;
        const int len = code.mid(i + 2, 2).toInt(&ok);
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded here and the loop left by hand; going on with length 0 would read the next IDs
        // from the wrong place.
        EXPECT_TRUE(ok) << code.toStdString();
        if (!ok) break;
        out.append({ id, code.mid(i + 4, len) });
        i += 4 + len;
    }
    return out;
}

// Keeps the order and any repeated ID, so comparing lists also catches a field written twice.
QStringList ids(const QString &code)
{
    QStringList out;
    for (const auto &f : fields(code))
        out.append(f.id);
    return out;
}

QString value(const QString &code, const QString &id)
{
    for (const auto &f : fields(code))
        if (f.id == id) return f.value;
    return u"<none>"_s;
}

TEST(BRCode, CrcIsCcittFalse)
{
    // 0x29B1 is the usual check value of this CRC for "123456789"; empty input shows the start
    // value 0xFFFF unchanged.
    EXPECT_EQ(CRC16CCITT("123456789"), 0x29B1);
    EXPECT_EQ(CRC16CCITT(""), 0xFFFF);
}

// The static example of the Central Bank's BR Code manual.
TEST(BRCode, StaticMatchesThePublishedExample)
{
    // No amount, postal code or TxID is set, so fields 54 and 61 are absent and 62 carries "***".
    // Field 26 nests two fields: 4 + 14 for the domain and 4 + 36 for the key make its length 58.
    TPIXQRCodeEstatico qr;
    qr.NomeRecebedor = u"Fulano de Tal"_s;
    qr.CidadeRecebedor = u"BRASILIA"_s;
    qr.ChavePix = u"123e4567-e12b-12d1-a456-426655440000"_s;
    EXPECT_EQ(qr.QRCode(),
        u"00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-42665544000052"
        u"04000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D"_s);
}

// The code is built by a function, called only once the label's trace is in place, so that an
// error while building is reported with its label.
struct LayoutCase {
    const char *label;
    std::function<QString()> make;
    QStringList ids;
};

TEST(BRCode, FieldsComeInTheStatedOrder)
{
    const LayoutCase cases[] = {
        { "static with amount, info and TxID",
            [] {
                TPIXQRCodeEstatico q;
                q.NomeRecebedor = u"Frigorífico São João Ltda e Filhos"_s;
                q.CidadeRecebedor = u"São José do Rio Preto"_s;
                q.CEPRecebedor = u"15025-000"_s;
                q.ChavePix = u" 11144477735 "_s;
                q.infoAdicional = u"Pedido 77"_s;
                q.TxId = u"BOLETO123"_s;
                q.Valor = Currency::fromCents(12345);
                return q.QRCode();
            },
            { u"00"_s, u"26"_s, u"52"_s, u"53"_s, u"54"_s, u"58"_s, u"59"_s, u"60"_s, u"61"_s,
                u"62"_s, u"63"_s } },
        { "dynamic without amount or TxID",
            [] {
                // A dynamic code adds field 01 after 00. Without an amount 54 is left out, but 62
                // is written even without a TxID.
                TPIXQRCodeDinamico q;
                q.NomeRecebedor = u"Loja"_s;
                q.CidadeRecebedor = u"Curitiba"_s;
                q.URL = u"https://pix.example.com.br/qr/v2/9d36b84f"_s;
                return q.QRCode();
            },
            { u"00"_s, u"01"_s, u"26"_s, u"52"_s, u"53"_s, u"58"_s, u"59"_s, u"60"_s, u"62"_s,
                u"63"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString code = c.make();
        EXPECT_EQ(ids(code), c.ids);
        const QString crc = value(code, u"63"_s);
        EXPECT_EQ(crc.size(), 4);
        EXPECT_EQ(crc, crc.toUpper());
        // The CRC covers all but its own four digits, so the header "6304" before them is
        // included. Padding to four places matters for small values: 0xAB must read 00AB.
        EXPECT_EQ(crc,
            u"%1"_s.arg(CRC16CCITT(code.left(code.size() - 4).toUtf8()), 4, 16, QLatin1Char('0'))
                .toUpper());
    }
}

TEST(BRCode, FoldsTheReceiverAndFillsTheAccount)
{
    TPIXQRCodeEstatico s;
    s.NomeRecebedor = u"  Frigorífico São João Ltda e Filhos"_s; // 34 characters once trimmed
    s.CidadeRecebedor = u"São José do Rio Preto"_s;
    s.CEPRecebedor = u"15025-000"_s;
    s.ChavePix = u" 11144477735 "_s;
    s.infoAdicional = u" Pedido 77 "_s;
    s.TxId = u"BOLETO123"_s;
    s.Valor = Currency::fromCents(12345);
    const QString code = s.QRCode();
    // Name and city are cut after trimming and folding, at 25 and 15 characters; capitals and
    // small letters stay as given.
    EXPECT_EQ(value(code, u"59"_s), u"Frigorifico Sao Joao Ltda"_s);
    EXPECT_EQ(value(code, u"60"_s), u"Sao Jose do Rio"_s);
    EXPECT_EQ(value(code, u"61"_s), u"15025000"_s);
    EXPECT_EQ(value(code, u"54"_s), u"123.45"_s);
    EXPECT_EQ(value(code, u"52"_s), u"0000"_s);
    EXPECT_EQ(value(code, u"53"_s), u"986"_s);
    EXPECT_EQ(value(code, u"58"_s), u"BR"_s);
    // Inside 26 the key goes under 01 and the extra text under 02, both trimmed before their
    // lengths, 11 and 9, are taken.
    EXPECT_EQ(value(code, u"26"_s), u"0014br.gov.bcb.pix0111111444777350209Pedido 77"_s);
    EXPECT_EQ(value(code, u"62"_s), u"0509BOLETO123"_s);

    TPIXQRCodeDinamico d;
    d.NomeRecebedor = u"Loja"_s;
    d.CidadeRecebedor = u"Curitiba"_s;
    d.URL = u" https://pix.example.com.br/qr/v2/9d36b84f "_s;
    d.TxId = u"ABC"_s;
    d.Valor = Currency::fromRaw(15); // 0.0015: above zero, shown in cents
    const QString dyn = d.QRCode();
    EXPECT_EQ(value(dyn, u"01"_s), u"12"_s);
    // The scheme and outer blanks are removed from the URL first, so the length 33 counts only
    // what is written.
    EXPECT_EQ(value(dyn, u"26"_s), u"0014br.gov.bcb.pix2533pix.example.com.br/qr/v2/9d36b84f"_s);
    EXPECT_EQ(value(dyn, u"54"_s), u"0.00"_s);
    EXPECT_EQ(value(dyn, u"62"_s), u"0503ABC"_s);
}

TEST(BRCode, RefusesAFieldLongerThanItsLength)
{
    TPIXQRCodeEstatico s;
    s.NomeRecebedor = u"Loja"_s;
    s.CidadeRecebedor = u"Curitiba"_s;
    s.ChavePix = u"fulano@example.com"_s;
    // Each nested field fits by itself; their sum does not: 18 for the domain, 4 + 18 for the key
    // and 4 + 70 for the text make 114, and a two-digit length ends at 99.
    s.infoAdicional = QString(70, u'x'); // 26 would need 114 characters
    EXPECT_EQ(
        messageOf([&] { s.QRCode(); }), u"BR Code: o campo 26 tem 114 caracteres, o máximo é 99"_s);
}

// Every BR Code the component builds, drawn as a QR code, reads back as the same text.
TEST(BRCode, EveryCodeDecodesFromItsQrPicture)
{
    TPixCDLoc pix;
    pix.Recebedor().setNome(u"Frigorífico Modelo"_s);
    pix.Recebedor().setCidade(u"Goiânia"_s);
    pix.Recebedor().setCEP(u"74000-000"_s);
    // The cases mix kinds of key, codes with and without amount or TxID, and a URL with and
    // without its scheme.
    const QString codes[] = {
        pix.GerarQRCodeEstatico(
            u"+5562999998888"_s, Currency::fromCents(99), u"Nota 1"_s, u"TX1"_s),
        pix.GerarQRCodeEstatico(u"11222333000181"_s, Currency(), QString(), QString()),
        pix.GerarQRCodeEstatico(
            u"fulano@example.com"_s, Currency::fromCents(1'000'000'00), u"x"_s, QString()),
        pix.GerarQRCodeDinamico(
            u"https://qrpix.example.com/v2/cobv/3f1a9a4e5c"_s, QString(), Currency()),
        pix.GerarQRCodeDinamico(
            u"qrpix.example.com/v2/3f1a"_s, u"E12345678202311011200"_s, Currency::fromCents(5050)),
    };
    for (const QString &code : codes) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(decodeQrPicture(code), code);
    }
}

} // namespace
