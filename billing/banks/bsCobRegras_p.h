#pragma once
// What the bank units share: the field notations of their rules, the letter check digit and the
// rule groups that several banks use alike; and what the file layouts share.

#include "billing/banks/BankRegistry.h"
#include "billing/banks/CampoCurto.h"
#include "billing/banks/Digitos.h"
#include "billing/banks/TextosEmBlocos.h"
#include "billing/banks/bsCobranca.h"

#include "text/FixedWidth.h"

#include <QStringBuilder>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace billing {

// X:n, the last n characters filled on the left with zeros.
inline CampoCurto Num(const QString &x, int n)
{
    return CampoCurto(x, n, false, u'0');
}
inline CampoCurto Num(QStringView x, int n)
{
    return CampoCurto(x, n, false, u'0');
}
// The first n characters filled on the right with zeros.
inline CampoCurto NumEsq(const QString &x, int n)
{
    return CampoCurto(x, n, true, u'0');
}
// The last n characters filled on the left with blanks.
inline CampoCurto Dir(const QString &x, int n)
{
    return CampoCurto(x, n, false, u' ');
}
// The first n characters filled on the right with blanks.
inline CampoCurto Esq(const QString &x, int n)
{
    return CampoCurto(x, n, true, u' ');
}

inline QString M10(const QString &t)
{
    return Modulo10De(t);
}
inline QString M10(const CampoCurto &t)
{
    return Modulo10De(t.view());
}
// Over pieces joined on the stack.
template<typename A, typename B> QString M10(const QStringBuilder<A, B> &t)
{
    return M10(CampoCurto(t));
}
inline QString M11(const QString &t, int b)
{
    return Modulo11De(t, b, false);
}
inline QString M11(const CampoCurto &t, int b)
{
    return Modulo11De(t.view(), b, false);
}
template<typename A, typename B> QString M11(const QStringBuilder<A, B> &t, int b)
{
    return M11(CampoCurto(t), b);
}

// A digit (0 to 9) as a character.
inline QChar Caractere(int digito)
{
    return QChar(char16_t(u'0' + digito));
}
// The same digits as characters, for the fields that join them.
inline QChar Digito10(QStringView t)
{
    return Caractere(DigitoModulo10(t));
}
inline QChar Digito10(const CampoCurto &t)
{
    return Digito10(t.view());
}
// The digit of `a` followed by `b`, without joining them.
inline QChar Digito10(const CampoCurto &a, const CampoCurto &b)
{
    return Caractere(DigitoModulo10(a.view(), b.view()));
}
inline QChar Digito11(QStringView t, int b)
{
    return Caractere(DigitoModulo11(t, b));
}
inline QChar Digito11(const CampoCurto &t, int b)
{
    return Digito11(t.view(), b);
}
template<typename A, typename B> QChar Digito11(const QStringBuilder<A, B> &t, int b)
{
    return Digito11(CampoCurto(t), b);
}

// The letter rule: remainder 0 gives "0", remainder 1 gives "P", otherwise 11 minus it.
QString DigitoPDe(QStringView digitos);
inline QString DigitoP(const QString &t)
{
    return DigitoPDe(t);
}
template<typename A, typename B> QString DigitoP(const QStringBuilder<A, B> &t)
{
    return DigitoPDe(CampoCurto(t).view());
}
// Last two digits of the current year: some banks put the year of the call in their numbers.
QString AnoAtual2();
// At least 7 places, or the assignor code's own length when longer.
int LarguraCedente(const TbsTitulo &t);
// The printed agency and assignor "AAAA-D/CCCCCCC-D", the assignor code at LarguraCedente.
QString AgenciaDigitoCedente(const TbsTitulo &t);
// UsoBanco:7 when UsoBanco holds more than blanks; otherwise the text that came in stays.
void UsoBanco7SePreenchido(const TbsTitulo &t, QString &AUsoBanco);
inline const TbsContaBancaria &Conta(const TbsTitulo &t)
{
    return t.Cedente().ContaBancaria();
}

// Rule groups shared by several banks.
// 212, 224, 246, 594, 604, 643, 707: Modulo 10 over agency, carteira and number.
QString DigitoAgenciaCarteiraNumero(const TbsTitulo &t);
CampoCurto CampoLivreAgenciaCarteiraConvenio(const TbsTitulo &t);
// Their printed number: the agency as the bank prints it, "/CCC/NNNNNNNNNN-D".
QString NossoNumeroAgenciaCarteira(const TbsTitulo &t, const QString &agencia);
// 133, 274, 329, 457: the letter rule over carteira and an 11-digit number.
QString DigitoCarteiraNumero11(const TbsTitulo &t);
CampoCurto CampoLivreAgenciaCarteiraConta(const TbsTitulo &t);
// 275, 356: Modulo 10 over number, agency and account.
QString DigitoNumeroAgenciaConta(const TbsTitulo &t);

} // namespace billing

namespace billing {

// Printed texts of 133, 274 and 457.
void FormatarBoletoCarteiraNumero11(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco);
// Printed texts of 329 and 594, with the bank's digit.
void FormatarBoletoNumero11(const TbsTitulo &t, const QString &dv, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco);
// Printed texts of 212 and 246.
void FormatarBoletoAgencia5(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco);

} // namespace billing

namespace billing {

// Rule groups as bases: a bank struct inherits the operations it shares with other banks.
#define BS_FORMATAR_BOLETO_PARAMS                                                                  \
    const TbsTitulo &t, QString &AAgenciaCodigoCedente, QString &ANossoNumero, QString &ACarteira, \
        QString &AEspecieDocumento, QString &AUsoBanco

struct RegrasAgenciaCarteiraConvenio { // 212, 224, 246, 594, 604, 643, 707
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return DigitoAgenciaCarteiraNumero(t);
    }
    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        return CampoLivreAgenciaCarteiraConvenio(t);
    }
};

struct RegrasCarteiraNumero11 { // 133, 274, 329, 457
    static QString CalcularDigitoNossoNumero(const TbsTitulo &t)
    {
        return DigitoCarteiraNumero11(t);
    }
    static CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &t)
    {
        return CampoLivreAgenciaCarteiraConta(t);
    }
};

struct ImpressaoCarteiraNumero11 { // 133, 274, 457
    static void FormatarBoleto(BS_FORMATAR_BOLETO_PARAMS)
    {
        FormatarBoletoCarteiraNumero11(
            t, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
    }
};

struct ImpressaoAgencia5 { // 212, 246
    static void FormatarBoleto(BS_FORMATAR_BOLETO_PARAMS)
    {
        FormatarBoletoAgencia5(
            t, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
    }
};

template<typename Banco> struct ImpressaoNumero11 { // 329, 594, each with its own digit
    static void FormatarBoleto(BS_FORMATAR_BOLETO_PARAMS)
    {
        FormatarBoletoNumero11(t, Banco::CalcularDigitoNossoNumero(t), AAgenciaCodigoCedente,
            ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
    }
};

#undef BS_FORMATAR_BOLETO_PARAMS

} // namespace billing

namespace billing {

// ---------------------------------------------------------------------------------------------
// Remittance and return files

// A date field of a remittance ("ddmmyy", "ddmmyyyy", "hhmmss"); a date of 0 (not set) is
// written as zeros, as the banks read an absent date.
QString CampoData(DayCount data, const QString &mascara);
// An amount in whole cents, `largura` digits. A negative amount or one too wide for the field
// raises EBoletoError naming the slip: the field would otherwise carry another amount.
QString CampoValor(Currency valor, int largura, const TbsTitulo &t);
// Fields of the remittance layouts in the banks' notation: the value is folded as
// FormatarCampo folds it, and a value longer than its field keeps the part that notation keeps.
// X:n, the last n characters filled on the left with zeros.
constexpr text::Field num(const char *nome, int largura)
{
    return { nome, largura, text::Align::Right, u'0', text::Overflow::KeepRight, true,
        DobrarCampo };
}
// The first n characters filled on the right with zeros.
constexpr text::Field numEsq(const char *nome, int largura)
{
    return { nome, largura, text::Align::Left, u'0', text::Overflow::KeepLeft, true, DobrarCampo };
}
// The last n characters filled on the left with blanks.
constexpr text::Field dir(const char *nome, int largura)
{
    return { nome, largura, text::Align::Right, u' ', text::Overflow::KeepRight, true,
        DobrarCampo };
}
// The first n characters filled on the right with blanks.
constexpr text::Field esq(const char *nome, int largura)
{
    return { nome, largura, text::Align::Left, u' ', text::Overflow::KeepLeft, true, DobrarCampo };
}
// Inscription codes of the files.
QString CodigoInscricao(
    TTipoInscricao tipo, const QString &fisica, const QString &juridica, const QString &outro);
TTipoInscricao TipoInscricaoDe(QStringView codigo, QStringView fisica, QStringView juridica);
// Joined address of the payer as the files carry it.
QString EnderecoSacado(const TbsPessoa &p);
QString InstrucoesTexto(const TbsTitulo &t);
// A remittance asked for an occurrence the bank's layout has no code for.
[[noreturn]] void OcorrenciaInvalida(const TbsTitulo &t);

// Return fields of digits alone, as the banks write them, are read in one pass; any other (blanks
// around the digits, a blank or zero date, a non-digit) goes to the line's own reading, which
// gives its value or its message.

// Four characters that are all decimal digits, as their number; false otherwise. The four
// 16-bit units are read as one word and summed in pairs, without a step per digit.
inline bool QuatroDigitos(const char16_t *p, std::uint64_t &valor)
{
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    // Every unit 0x30-0x39: 0x30-0x3F, and still so with 6 added.
    constexpr std::uint64_t k30 = 0x0030'0030'0030'0030, kAlto = 0xFFF0'FFF0'FFF0'FFF0;
    if ((x & kAlto) != k30 || ((x + 0x0006'0006'0006'0006) & kAlto) != k30) return false;
    std::uint64_t d = x & 0x000F'000F'000F'000F;      // the first character in the lowest unit
    d = (d * 10 + (d >> 16)) & 0x0000'00FF'0000'00FF; // two pairs, each in 32 bits
    valor = (d & 0xFFFF'FFFF) * 100 + (d >> 32);
    return true;
}

// An amount in cents of a return field, as a currency amount: "um valor numérico" otherwise.
inline Currency Valor(const text::LinhaRetorno &l, const text::Campo &c)
{
    const QStringView v = l.vista(c);
    const char16_t *p = v.utf16();
    qsizetype n = v.size();
    if (n == 0 || n > 18) return Currency::fromCents(l.digitos(c));
    std::uint64_t centavos = 0;
    for (std::uint64_t quatro = 0; n >= 4; n -= 4, p += 4) {
        if (!QuatroDigitos(p, quatro)) return Currency::fromCents(l.digitos(c));
        centavos = centavos * 10'000 + quatro;
    }
    for (; n > 0; --n, ++p) {
        const unsigned d = unsigned(*p) - u'0';
        if (d > 9) return Currency::fromCents(l.digitos(c));
        centavos = centavos * 10 + d;
    }
    return Currency::fromCents(static_cast<std::int64_t>(centavos));
}

// A date of a return field ("ddmmyy", two-digit years above 69 of the 1900s, or "ddmmyyyy");
// blank or zeros is "not set" (0), any other impossible date raises "uma data válida".
DayCount Data(const text::LinhaRetorno &l, const text::Campo &c);

// A field that consecutive entries mostly carry alike (a carteira, an occurrence): the same
// text is held once for all of them.
class TextoRepetido {
public:
    const QString &operator()(QStringView v)
    {
        if (!m_lido || v != m_texto) {
            m_texto = v.toString();
            m_lido = true;
        }
        return m_texto;
    }

private:
    QString m_texto;
    bool m_lido = false;
};

// A return without lines.
[[noreturn]] void RetornoVazio();
// What a return of another bank than the reader's is told.
QString RetornoDeOutroBanco(const Banco &banco);

} // namespace billing
