#pragma once
// The check-digit and fixed-width formatting routines that the slips and every bank rule share.

#include "text/DateTime.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>

using text::DayCount; // days since 30/12/1899; 0 means "not set" everywhere in billing

// Due-date factor of the barcode, not widened; restarts at 1000 on 22/02/2025.
QString CalcularFatorVencimento(DayCount data);
// The check-digit routines take decimal digits only and raise text::ConvertError on any other
// character, changing nothing.
QString Modulo10(const QString &digitos);
QString Modulo11(const QString &digitos, int pesoMaximo = 9, bool resto = false);
QString Modulo11Peso9(const QString &digitos);
QString Modulo10Pesos(const QString &digitos); // meant for 21 digits; extra digits count 0
QString Modulo11ZeroUm(const QString &digitos, int pesoMaximo = 9, bool resto = false);
// Every fixed-width text of the component goes through here: upper-cased, folded to unaccented
// ASCII capitals, cut or filled to exactly `largura` characters.
QString FormatarCampo(const QString &texto, int largura, bool alinharEsquerda, QChar preenchimento);
// The host's edit-mask formatter (see docs/billing.md for the rules).
QString AplicarMascara(const QString &mascara, const QString &valor);
QString SemZerosAEsquerda(const QString &texto);

// Masks of printed and reported documents.
inline const QString kMascaraCPF = QStringLiteral("!###\\.###\\.###\\-##;0; ");
inline const QString kMascaraCNPJ = QStringLiteral("!##\\.###\\.###\\/####\\-##;0; ");
inline const QString kMascaraCEP = QStringLiteral("#####\\-###;0; ");

namespace billing {

// Fails as the host's integer conversion does.
[[noreturn]] void DigitoInvalido(QChar c);
// The value of a decimal digit; any other character raises text::ConvertError.
inline int ValorDigito(QChar c)
{
    const unsigned d = unsigned(c.unicode()) - u'0';
    if (d > 9) DigitoInvalido(c);
    return int(d);
}

// The check-digit routines over digits in place.
QString Modulo10De(QStringView digitos);
// Raises for the first non-digit from the right, as the routines walk their digits (digits
// alone raise nothing).
void DigitosInvalidos(QStringView digitos);
// Modulo 10's sum over digits walked from the right, two a step, with the weights 2 and 1 (1 and
// 2 when the last digit is not doubled); a doubled digit over 9 counts its two digits (9 less).
// Sets `foraDosDigitos` when a character is not a digit. Inline: the typeable line's fields have
// fixed lengths.
template<bool DobrarUltimo> inline unsigned SomaModulo10(QStringView digitos, bool &foraDosDigitos)
{
    const char16_t *const p = digitos.utf16();
    unsigned soma = 0;
    const auto valor = [&](qsizetype k) {
        const unsigned d = unsigned(p[k]) - u'0';
        foraDosDigitos |= d > 9;
        return d;
    };
    const auto dobro = [&](qsizetype k) {
        const unsigned x = 2 * valor(k);
        return x > 9 ? x - 9 : x;
    };
    qsizetype i = digitos.size() - 1;
    if constexpr (!DobrarUltimo)
        if (i >= 0) soma += valor(i--);
    for (; i >= 1; i -= 2)
        soma += dobro(i) + valor(i - 1);
    if (i == 0) soma += dobro(0);
    return soma;
}
inline int DigitoDaSomaModulo10(unsigned soma)
{
    const unsigned dv = 10 - soma % 10;
    return dv == 10 ? 0 : int(dv);
}
// Modulo10De's digit as a number.
inline int DigitoModulo10(QStringView digitos)
{
    bool foraDosDigitos = false;
    const unsigned soma = SomaModulo10<true>(digitos, foraDosDigitos);
    if (foraDosDigitos) DigitosInvalidos(digitos);
    return DigitoDaSomaModulo10(soma);
}
// The same digit of `a` followed by `b`, without joining them.
inline int DigitoModulo10(QStringView a, QStringView b)
{
    bool foraDeB = false, foraDeA = false;
    const unsigned soma = SomaModulo10<true>(b, foraDeB)
        + (b.size() % 2 == 0 ? SomaModulo10<true>(a, foraDeA) : SomaModulo10<false>(a, foraDeA));
    if (foraDeB) DigitosInvalidos(b);
    if (foraDeA) DigitosInvalidos(a);
    return DigitoDaSomaModulo10(soma);
}
QString Modulo11De(QStringView digitos, int pesoMaximo, bool resto);
// The routines' results as numbers, for the fields that join them.
int DigitoModulo11(QStringView digitos, int pesoMaximo);       // Modulo11De's digit
int RestoModulo11(QStringView digitos, int pesoMaximo);        // Modulo11De's remainder
int DigitoModulo11ZeroUm(QStringView digitos, int pesoMaximo); // Modulo11ZeroUm's digit
QString Modulo10PesosDe(QStringView digitos);
int DigitoModulo10Pesos(QStringView digitos); // Modulo10PesosDe's digit
// One decimal digit (0..9) as text: shared texts, no allocation.
QString TextoDigito(int d);

// The due-date factor's days (negative before 07/10/1997), as CalcularFatorVencimento counts.
double DiasFatorVencimento(DayCount data);
// Upper-cases one character (the simple mapping, so "ß" stays one character) and folds it to
// what a fixed-width field may hold: ASCII by table (small letters to capitals; controls, DEL
// and "?" to a blank), other characters to their unaccented ASCII capital or a blank.
QChar DobrarNaoAscii(QChar c);
inline constexpr auto kDobraAscii = [] {
    std::array<char16_t, 0x80> t {};
    for (char16_t u = 0; u < 0x80; ++u)
        t[u] = u >= u'a' && u <= u'z'             ? char16_t(u - 0x20)
            : u >= 0x20 && u <= 0x7E && u != u'?' ? u
                                                  : u' ';
    return t;
}();
inline QChar Dobrar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 ? QChar(kDobraAscii[u]) : DobrarNaoAscii(c);
}

// FormatarCampo into `o`, which holds `largura` (> 0) characters. Inline: the bank rules' fields
// come with their alignment and filler fixed, which then fold away.
inline void FormatarEm(
    QStringView texto, qsizetype largura, bool alinharEsquerda, QChar preenchimento, char16_t *o)
{
    const char16_t p = preenchimento.unicode();
    const bool alfanumerico
        = (p >= u'0' && p <= u'9') || (p >= u'A' && p <= u'Z') || (p >= u'a' && p <= u'z');
    const char16_t fill = !alfanumerico ? u' ' : p >= u'a' ? char16_t(p - 0x20) : p;
    // Trim first: the characters trimmed (blanks and controls) are the same before and after
    // upper-casing, and the simple per-character mapping keeps the length.
    const char16_t *const t = texto.utf16();
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && t[inicio] <= 0x20)
        ++inicio;
    while (fim > inicio && t[fim - 1] <= 0x20)
        --fim;
    const qsizetype k = std::min(fim - inicio, largura);
    // Left-aligned, the first k characters and the filler after them; otherwise the filler
    // and the last k.
    const qsizetype de = alinharEsquerda ? inicio : fim - k;
    char16_t *const campo = alinharEsquerda ? o : o + (largura - k);
    std::fill_n(alinharEsquerda ? o + k : o, largura - k, fill);
    for (qsizetype i = 0; i < k; ++i)
        campo[i] = Dobrar(QChar(t[de + i])).unicode();
}
// Upper-cased and folded as FormatarCampo folds, the length kept.
QString DobrarCampo(QStringView texto);

} // namespace billing
