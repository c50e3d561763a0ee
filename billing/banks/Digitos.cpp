/*
 * Turns decimal text into check digits, dates into due-date factors, and free text into
 * fixed-width or masked fields. The global QString functions mostly forward to billing:: routines
 * that work on views and numbers, and digitoTexto makes the text at the end. The modulo 11
 * variants share one weighted sum and differ in how they map its remainder. A character that is
 * not a digit ends the check-digit routines with DigitoInvalido's exception. No state is kept
 * between calls apart from constant digit texts, but AplicarMascara also depends on the separators
 * in text::formatSettings().
 */
#include "billing/banks/Digitos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

using namespace Qt::StringLiterals;

// Fails as the host's integer conversion does.
void billing::DigitoInvalido(QChar c)
{
    throw text::ConvertError(u"'%1' não é um valor inteiro válido"_s.arg(c).toStdString());
}

namespace {

// Day counts of 07/10/1997 (factor 0) and 22/02/2025 (factor 1000 again, 10 000 days later).
constexpr DayCount kPrimeiroDiaFator = 35'710;
constexpr DayCount kReinicioFator = 45'710;

int digito(QChar c)
{
    return billing::ValorDigito(c);
}

// Sum of the digits walked from the right with the weights 2, 3, ..., pesoMaximo, 2, ...
int somaModulo11(QStringView digitos, int pesoMaximo)
{
    // For "1234" and pesoMaximo 9 the sum is 4*2 + 3*3 + 2*4 + 1*5 = 30; with pesoMaximo 3 the
    // weights run 2, 3, 2, 3 and give 24. Empty text gives 0.
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += digito(digitos[i]) * peso;
        peso = peso >= pesoMaximo ? 2 : peso + 1;
    }
    return soma;
}

} // namespace

// Upper-cases one character (the simple mapping, so "ß" stays one character) and folds it to
// what a fixed-width field may hold.
QChar billing::DobrarNaoAscii(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (u >= 0x20 && u <= 0x7E)
        return QChar(u); // a letter such as the dotless i upper-cases to ASCII
    // Only the listed accented capitals have a letter to fall back on. Anything else, such as "Æ",
    // "Ø" or half of a surrogate pair, becomes one blank, so the length never changes.
    if (u >= 0xC0 && u <= 0xC4) return u'A';
    if (u == 0xC7) return u'C';
    if (u >= 0xC8 && u <= 0xCB) return u'E';
    if (u >= 0xCC && u <= 0xCF) return u'I';
    if (u == 0xD1) return u'N';
    if (u >= 0xD2 && u <= 0xD6) return u'O';
    if (u >= 0xD9 && u <= 0xDC) return u'U';
    return u' ';
}

namespace {

// A check digit as text: the ten texts are static, so handing one out allocates nothing.
QString digitoTexto(int d)
{
    static const QString k[10]
        = { u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s };
    // Values outside 0 to 9 must not index the table; a remainder of 10 takes this way out and
    // becomes the two characters "10".
    return d >= 0 && d <= 9 ? k[d] : QString::number(d);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Check digits and field formatting

double billing::DiasFatorVencimento(DayCount data)
{
    // Day 45'709 gives 9999 and day 45'710 gives 1000. Truncation drops a time of day, and an
    // unset date (0) gives -35710.
    return data >= kReinicioFator ? std::trunc(data - kReinicioFator) + 1000
                                  : std::trunc(data - kPrimeiroDiaFator);
}

QString CalcularFatorVencimento(DayCount data)
{
    return QString::number(static_cast<qint64>(billing::DiasFatorVencimento(data)));
}

QString Modulo10(const QString &digitos)
{
    return billing::Modulo10De(digitos);
}

QString billing::Modulo10De(QStringView digitos)
{
    // For "1234" the doubled digits give 8 and 4, the others 3 and 1; the sum 16 leaves 6, so the
    // digit is "4".
    return digitoTexto(DigitoModulo10(digitos));
}

void billing::DigitosInvalidos(QStringView digitos)
{
    // SomaModulo10 only flags a bad character, so this second walk finds the one that the
    // exception names: for "1a2b" it is "b".
    for (qsizetype k = digitos.size() - 1; k >= 0; --k)
        digito(digitos[k]);
}

QString Modulo11(const QString &digitos, int pesoMaximo, bool resto)
{
    return billing::Modulo11De(digitos, pesoMaximo, resto);
}

QString billing::Modulo11De(QStringView digitos, int pesoMaximo, bool resto)
{
    // The raw remainder can be 10, so this form may return two characters; the digit form returns
    // one.
    if (resto) return digitoTexto(somaModulo11(digitos, pesoMaximo) % 11);
    return digitoTexto(DigitoModulo11(digitos, pesoMaximo));
}

int billing::DigitoModulo11(QStringView digitos, int pesoMaximo)
{
    // The subtraction gives 1 to 11, and both 10 and 11 become 0. Remainders 0 and 1 therefore
    // share the digit 0, as does empty text.
    const int dv = 11 - somaModulo11(digitos, pesoMaximo) % 11;
    return dv > 9 ? 0 : dv;
}

int billing::RestoModulo11(QStringView digitos, int pesoMaximo)
{
    // Callers that must tell remainder 1 from remainder 0 need this, since DigitoModulo11 merges
    // the two.
    return somaModulo11(digitos, pesoMaximo) % 11;
}

QString Modulo11Peso9(const QString &digitos)
{
    return Modulo11(digitos, 9, false);
}

QString Modulo10Pesos(const QString &digitos)
{
    return billing::Modulo10PesosDe(digitos);
}

QString billing::TextoDigito(int d)
{
    return digitoTexto(d);
}

QString billing::Modulo10PesosDe(QStringView digitos)
{
    return digitoTexto(DigitoModulo10Pesos(digitos));
}

int billing::DigitoModulo10Pesos(QStringView digitos)
{
    // These weights run from the left, unlike the other routines. The first digit weighs 0, so it
    // must be a digit but cannot alter the result.
    static constexpr int kPesos[]
        = { 0, 1, 9, 7, 3, 1, 9, 7, 3, 1, 9, 7, 3, 1, 9, 7, 3, 1, 9, 7, 3 };
    int soma = 0;
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        // Converted before the position test, so that a non-digit past the weighted positions
        // still raises.
        const int d = digito(digitos[i]);
        if (i < qsizetype(std::size(kPesos))) // digits past the 21st weigh nothing
            soma += d * kPesos[i];
    }
    // The last digit of the sum is the result itself, not its complement to 10: "123" gives 0 + 2
    // + 27 = 29, so 9.
    return soma % 10;
}

QString Modulo11ZeroUm(const QString &digitos, int pesoMaximo, bool resto)
{
    if (resto) return digitoTexto(somaModulo11(digitos, pesoMaximo) % 11);
    return digitoTexto(billing::DigitoModulo11ZeroUm(digitos, pesoMaximo));
}

int billing::DigitoModulo11ZeroUm(QStringView digitos, int pesoMaximo)
{
    const int r = somaModulo11(digitos, pesoMaximo) % 11;
    // Here remainders 0 and 1 stay apart, as 1 and 0; remainders 2 to 10 give 9 down to 1, so the
    // result is one digit.
    return r == 0 ? 1 : r == 1 ? 0 : 11 - r;
}

QString FormatarCampo(const QString &texto, int largura, bool alinharEsquerda, QChar preenchimento)
{
    // FormatarEm requires a positive width, so zero and negative widths stop here.
    if (largura <= 0) return QString();
    // May start uninitialized because FormatarEm writes all `largura` characters, text plus
    // filler. With width 5 and filler "0", right-aligned "123" becomes "00123" and "1234567" keeps
    // its end, "34567"; left-aligned it keeps "12345".
    QString out(largura, Qt::Uninitialized);
    billing::FormatarEm(
        texto, largura, alinharEsquerda, preenchimento, reinterpret_cast<char16_t *>(out.data()));
    return out;
}

QString billing::DobrarCampo(QStringView texto)
{
    // Dobrar maps one character to one, so the size is known beforehand. Blanks at the ends stay,
    // unlike in FormatarCampo.
    QString out(texto.size(), Qt::Uninitialized);
    QChar *o = out.data();
    for (QChar c : texto)
        *o++ = billing::Dobrar(c);
    return out;
}

QString SemZerosAEsquerda(const QString &texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        // Everything before the first minus or nonzero digit is dropped, not just zeros: "00A12"
        // gives "12" and "0-05" gives "-05". Text without either gives a null string.
        if (c == u'-' || (c >= u'1' && c <= u'9')) return texto.mid(i);
    }
    return QString();
}

namespace {

enum class MaskKind { Place, Literal };
// `literal` has a meaning only for Literal elements; a Place takes its character from the value.
struct MaskElement {
    MaskKind kind;
    QChar literal;
};

} // namespace

QString AplicarMascara(const QString &mascara, const QString &valor)
{
    // Split off the two trailing fields: ";<save literals>;<blank>". A ';' after '\' is text.
    QString mask = mascara;
    bool salvaLiterais = true;
    QChar branco = u' ';
    {
        QList<qsizetype> separadores;
        for (qsizetype i = 0; i < mascara.size(); ++i) {
            if (mascara[i] == u'\\')
                ++i;
            else if (mascara[i] == u';')
                separadores << i;
        }
        // Only the last two separators count, so an earlier unescaped ";" stays in the mask as a
        // literal.
        if (separadores.size() >= 2) {
            const qsizetype s1 = separadores[separadores.size() - 2];
            const qsizetype s2 = separadores.last();
            mask = mascara.left(s1);
            // Exactly "0" turns literal saving off; any other text, even none, leaves it on.
            salvaLiterais = mascara.mid(s1 + 1, s2 - s1 - 1) != u"0"_s;
            if (s2 + 1 < mascara.size()) branco = mascara[s2 + 1];
        } else if (separadores.size() == 1) {
            mask = mascara.left(separadores[0]);
            salvaLiterais = mascara.mid(separadores[0] + 1) != u"0"_s;
        }
    }

    bool direita = false; // '!': the value fills the places from the right
    QList<MaskElement> elementos;
    const auto &fs = text::formatSettings();
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case u'!':
            direita = true;
            break;
        case u'>':
        case u'<':
            break; // case directives take no place
        case u'\\':
            // Consuming the next character here keeps it from its special meaning: "\/" is a plain
            // slash, not the date separator. A lone "\" at the end adds nothing.
            if (i + 1 < mask.size()) elementos.append({ MaskKind::Literal, mask[++i] });
            break;
        case u'L':
        case u'l':
        case u'A':
        case u'a':
        case u'C':
        case u'c':
        case u'0':
        case u'9':
        case u'#':
            // The place codes are all equal here: the value's characters are not checked against
            // them.
            elementos.append({ MaskKind::Place, QChar() });
            break;
        case u':':
            elementos.append({ MaskKind::Literal, fs.timeSeparator });
            break;
        case u'/':
            elementos.append({ MaskKind::Literal, fs.dateSeparator });
            break;
        case u'_':
            elementos.append({ MaskKind::Literal, QChar(u' ') });
            break;
        default:
            elementos.append({ MaskKind::Literal, c });
            break;
        }
    }

    if (salvaLiterais) {
        // The value already holds its literals: only pad it to the mask's length.
        const qsizetype n = elementos.size();
        // A value as long as the mask or longer is returned uncut.
        if (valor.size() >= n) return valor;
        return direita ? QString(n - valor.size(), branco) + valor
                       : valor + QString(n - valor.size(), branco);
    }

    // Literals go between the value's characters; missing places become the blank character and
    // characters beyond the places stay at the far end.
    QString out;
    // With the CEP mask "12345678" becomes "12345-678", and "1234" becomes "1234 -" followed by
    // three blanks.
    if (!direita) {
        qsizetype v = 0;
        for (const MaskElement &e : elementos) {
            if (e.kind == MaskKind::Literal)
                out += e.literal;
            else
                out += v < valor.size() ? valor[v++] : branco;
        }
        out += valor.mid(v);
    } else {
        // Both the mask and the value are read backwards, so missing characters leave blanks at
        // the left: the CPF mask turns "678901" into "   .  6.789-01".
        qsizetype v = valor.size();
        for (qsizetype i = elementos.size() - 1; i >= 0; --i) {
            const MaskElement &e = elementos[i];
            if (e.kind == MaskKind::Literal)
                out.prepend(e.literal);
            else
                out.prepend(v > 0 ? valor[--v] : branco);
        }
        out.prepend(valor.left(v));
    }
    return out;
}
