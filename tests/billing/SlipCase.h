#pragma once
// A slip described by the few values the bank rules read, and the barcode standard's own checks.

#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobranca.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

struct SlipIn {
    QString Ag = u"1234"_s;
    QString DigAg = u"5"_s;
    QString Conta = u"67890"_s;
    QString DigConta = u"1"_s;
    QString CodCed = u"7654321"_s;
    QString DigCed = u"3"_s;
    QString Conv = u"1234567"_s;
    QString Cart = u"09"_s;
    QString NN = u"12345678"_s;
    QString Posto = u"02"_s;
    QString CodEmp = u"87654321"_s;
    QString TipoContrato = u"12"_s;
    QString NumContrato = u"3456789"_s;
    QString DigContrato = u"4"_s;
    QString BC {};
    QString AgCorr {};
    int CobReg = 1;
    QString DataJuliana = u"3255"_s;
    QString Parcela = u"1"_s;
    int TipoImp = 0;
    bool Ced7 = false;
    QString Uso = u" 12 "_s;
    int Imp = 0;
    int Regra = 0;
};

// The message of the error f raises.
inline QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return u"<no error>"_s;
}

// Registers the banks once per test program.
inline void ensureBancos()
{
    static const bool once = (RegisterBancos(), true);
    (void)once;
}

inline TbsTitulo makeSlip(const QString &banco, const SlipIn &in)
{
    ensureBancos();
    TbsTitulo t;
    TbsContaBancaria &a = t.Cedente().ContaBancaria();
    a.Banco.setCodigo(banco);
    a.CodigoAgencia = in.Ag;
    a.DigitoAgencia = in.DigAg;
    a.NumeroConta = in.Conta;
    a.DigitoConta = in.DigConta;
    a.PostoAgencia = in.Posto;
    a.TipoContrato = in.TipoContrato;
    a.NumeroContrato = in.NumContrato;
    a.DigitoContrato = in.DigContrato;
    a.BancoCorrespondente = in.BC;
    a.CodigoAgenciaCorrespondente = in.AgCorr;
    a.UsoBanco = in.Uso;
    a.ImprimirDigitoBoleto = in.Imp;
    a.NossoNumeroRegraPadrao = in.Regra;
    t.Cedente().CodigoCedente = in.CodCed;
    t.Cedente().DigitoCodigoCedente = in.DigCed;
    t.Cedente().CodigoConvenio = in.Conv;
    t.Cedente().CodigoEmpresaBanco = in.CodEmp;
    t.Cedente().Cedente7posicoes = in.Ced7;
    t.Carteira = in.Cart;
    t.NossoNumero = in.NN;
    t.CobrancaRegistrada = in.CobReg;
    t.DataJuliana = in.DataJuliana;
    t.Parcela = in.Parcela;
    t.TipoImpressaoBoleto = in.TipoImp;
    t.DataVencimento = text::encodeDate(2025, 3, 10);
    t.ValorDocumento = Currency::fromCents(123456);
    return t;
}

// The barcode standard's check digits, written here apart from the component's routines.
namespace standard {

inline int mod10(const QString &digits)
{
    int sum = 0;
    bool two = true;
    for (auto it = digits.crbegin(); it != digits.crend(); ++it, two = !two) {
        int p = (it->unicode() - '0') * (two ? 2 : 1);
        sum += p > 9 ? p - 9 : p;
    }
    return (10 - sum % 10) % 10;
}

// General digit of a bank-slip barcode: weights 2..9 from the right over the 43 other digits;
// remainders giving 0, 10 or 11 give 1.
inline int barcodeDigit(const QString &code44)
{
    const QString rest = code44.left(4) + code44.mid(5);
    int sum = 0, w = 2;
    for (auto it = rest.crbegin(); it != rest.crend(); ++it) {
        sum += (it->unicode() - '0') * w;
        w = w == 9 ? 2 : w + 1;
    }
    const int d = 11 - sum % 11;
    return (d == 0 || d == 10 || d == 11) ? 1 : d;
}

// Checks a barcode and its typeable line against the standard; returns the line's digits.
inline void expectValidBarcode(const QString &code, const QString &line)
{
    ASSERT_EQ(code.size(), 44) << qPrintable(code);
    for (QChar c : code)
        ASSERT_TRUE(c.isDigit()) << qPrintable(code);
    EXPECT_EQ(code[3], u'9');
    EXPECT_EQ(code[4].unicode() - '0', barcodeDigit(code)) << qPrintable(code);
    ASSERT_EQ(line.size(), 54) << qPrintable(line);
    QString digits = line;
    digits.remove(u'.').remove(u' ');
    ASSERT_EQ(digits.size(), 47);
    const QString f1 = digits.left(10), f2 = digits.mid(10, 11), f3 = digits.mid(21, 11);
    EXPECT_EQ(f1[9].unicode() - '0', mod10(f1.left(9)));
    EXPECT_EQ(f2[10].unicode() - '0', mod10(f2.left(10)));
    EXPECT_EQ(f3[10].unicode() - '0', mod10(f3.left(10)));
    // The line carries the barcode's digits, rearranged.
    EXPECT_EQ(
        f1.left(4) + digits.at(32) + digits.mid(33, 14) + f1.mid(4, 5) + f2.left(10) + f3.left(10),
        code);
}

} // namespace standard
