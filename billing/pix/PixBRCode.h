#pragma once
// BR Code texts: the copy-and-paste payload behind a Pix QR code, in the Central Bank's BR Code
// layout over EMV QRCPS merchant-presented mode. Fields in this order: 00 payload format "01",
// 01 point of initiation "12" (dynamic only), 26 merchant account (the Pix identifier, then the
// key and additional information, or the location URL), 52 category "0000", 53 currency "986",
// 54 amount (only above 0), 58 "BR", 59 name, 60 city, 61 postal code, 62 TxID ("***" when none),
// 63 CRC-16/CCITT-FALSE in four upper-case hexadecimal digits.
//
// Plain values, no network. QRCode() raises EPixException when a field would not fit the two
// digits of its length.

#include "billing/banks/Currency.h"

#include <QByteArray>
#include <QString>

// What both kinds carry: the receiver, the TxID ("***" when empty) and the amount (field 54
// only above 0).
class TPIXQRCode {
public:
    QString NomeRecebedor;   // trimmed, cut to 25 characters, accents removed
    QString CidadeRecebedor; // trimmed, cut to 15 characters, accents removed
    QString CEPRecebedor;    // digits only; field 61 only when some are left
    QString TxId;
    Currency Valor;

protected:
    // The payload format, the merchant account given, fields 52 to 62 and the checksum.
    QString montar(bool dinamico, const QString &contaRecebedor) const;
};

// A static BR Code: the receiver's key, with an optional amount and TxID.
class TPIXQRCodeEstatico : public TPIXQRCode {
public:
    QString ChavePix;      // trimmed
    QString infoAdicional; // trimmed; sub-field 02 only when not empty

    QString QRCode() const;
};

// A dynamic BR Code: the payload location that the payer's app reads the charge from.
class TPIXQRCodeDinamico : public TPIXQRCode {
public:
    QString URL; // trimmed, without a leading "https://"

    QString QRCode() const;
};

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR).
quint16 CRC16CCITT(const QByteArray &dados);
