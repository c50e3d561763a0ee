/*
 * Builds the text of a Pix QR code by nesting and joining ID-length-value fields. Each QRCode()
 * prepares the merchant account value and passes it to montar(), which adds the common fields and
 * ends with a checksum over everything before it. Nothing is cached, so a changed member shows in
 * the next call.
 */
#include "billing/pix/PixBRCode.h"

#include "billing/pix/PixBase.h"

using namespace Qt::StringLiterals;

namespace {

constexpr auto kGUIPix = "br.gov.bcb.pix";

// One ID-length-value field. EMV lengths are two digits.
QString campo(const char *id, const QString &valor)
{
    // campo("53", "986") gives "5303986". Nested fields count in full: the identifier takes 18
    // characters of field 26, leaving 81 for its other sub-fields, headers included.
    if (valor.size() > 99)
        throw EPixException(
            u"BR Code: o campo %1 tem %2 caracteres, o máximo é 99"_s.arg(QLatin1StringView(id))
                .arg(valor.size()));
    return QLatin1StringView(id) + u"%1"_s.arg(valor.size(), 2, 10, QLatin1Char('0')) + valor;
}

QString valorBRCode(Currency valor)
{
    // 5 cents gives "0.05". montar() calls this only above zero, so neither part carries a sign.
    const qint64 cents = valor.cents();
    return u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

quint16 CRC16CCITT(const QByteArray &dados)
{
    quint16 crc = 0xFFFF;
    for (const char byte : dados) {
        crc ^= static_cast<quint16>(static_cast<unsigned char>(byte) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021)
                                 : static_cast<quint16>(crc << 1);
    }
    return crc;
}

QString TPIXQRCode::montar(bool dinamico, const QString &contaRecebedor) const
{
    QString texto = campo("00", u"01"_s);
    if (dinamico) texto += campo("01", u"12"_s);
    texto += campo("26", contaRecebedor) + campo("52", u"0000"_s) + campo("53", u"986"_s);
    if (Valor > Currency()) texto += campo("54", valorBRCode(Valor));
    texto += campo("58", u"BR"_s) + campo("59", RemoverAcentosPix(NomeRecebedor.trimmed().left(25)))
        + campo("60", RemoverAcentosPix(CidadeRecebedor.trimmed().left(15)));
    if (const QString cep = SomenteDigitos(CEPRecebedor); !cep.isEmpty()) texto += campo("61", cep);
    // The checksum also covers its own ID and length, so "6304" must be in the text before the CRC
    // is taken.
    texto += campo("62", campo("05", TxId.isEmpty() ? u"***"_s : TxId)) + u"6304"_s;
    // toUpper() applies to the checksum alone; the key and URL keep their case.
    return texto + u"%1"_s.arg(CRC16CCITT(texto.toUtf8()), 4, 16, QLatin1Char('0')).toUpper();
}

QString TPIXQRCodeEstatico::QRCode() const
{
    QString conta = campo("00", QLatin1StringView(kGUIPix)) + campo("01", ChavePix.trimmed());
    if (const QString info = infoAdicional.trimmed(); !info.isEmpty()) conta += campo("02", info);
    return montar(false, conta);
}

QString TPIXQRCodeDinamico::QRCode() const
{
    QString url = URL.trimmed();
    if (url.startsWith(u"https://"_s, Qt::CaseInsensitive)) url.remove(0, 8);
    return montar(true, campo("00", QLatin1StringView(kGUIPix)) + campo("25", url));
}
