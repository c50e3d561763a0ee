/*
 * Builds fixed-width records field by field and reads fields back from lines by position. When
 * writing, each value is trimmed, formatted, cut or refused, and padded before it joins the
 * record's text; a cursor steps past constant fields by itself, so values must come in table
 * order, with the finish last. When reading, the line's length is checked once, at construction,
 * and the typed readers then work on views into it. Failures on both sides raise a RecordError.
 */
#include "text/FixedWidth.h"
#include "text/Characters.h"
#include "text/ShownValue.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace text {
namespace {

// The UTF-16 length of the first `chars` characters.
qsizetype unitsOfFirst(QStringView s, qsizetype chars)
{
    qsizetype i = 0;
    // An unpaired surrogate counts as one character of one unit; text shorter than `chars` gives
    // its full length.
    for (; i < s.size() && chars > 0; --chars)
        i += s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
    return i;
}

// The integer part of a number as text: up to its decimal point or comma.
qsizetype integerPart(QStringView s)
{
    // A leading sign counts too: "-120,00" gives 4. Without a separator the whole text is the
    // integer part.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u'.' || s[i] == u',') return i;
    return s.size();
}

} // namespace

RecordError::RecordError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString shownValue(QStringView value)
{
    QString shown;
    shown.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            shown += u"\\x"_s + QString::number(u, 16).rightJustified(2, u'0');
        else
            shown += c;
    }
    return shown;
}

// ---------------------------------------------------------------------------------------------
// Writing

RecordWriter::RecordWriter(const Layout &layout)
    : m_layout(layout)
{
    m_text.reserve(layout.width);
    constants();
}

RecordWriter::RecordWriter(const Layout &layout, QStringView key)
    : RecordWriter(layout)
{
    m_key = key;
    // Kept apart from the key's text: an empty key still adds the blank to the name.
    m_keyed = true;
}

void RecordWriter::fail(const QString &what) const
{
    // The record's name is made only for the message.
    QString name = QString::fromUtf8(m_layout.name);
    if (m_keyed) name += u' ' + m_key.toString();
    throw RecordError(u"Registro %1: %2"_s.arg(name, what));
}

void RecordWriter::constants()
{
    // Leaves m_next on a field that takes a value or past the end, which operator<< relies on when
    // it picks its field.
    while (m_next < m_layout.fields.size()) {
        const Field &f = m_layout.fields[m_next];
        if (!f.constant) return;
        const QStringView c(f.constant);
        // An empty text means a run of the fill character over the field's width; a non-empty one
        // goes in at its own length.
        if (c.isEmpty())
            m_text.append(QString(f.width, QChar(f.fill)));
        else
            m_text.append(c);
        ++m_next;
    }
}

RecordWriter &RecordWriter::operator<<(QStringView value)
{
    if (m_next >= m_layout.fields.size())
        fail(u"o valor \"%1\" excede os campos do registro"_s.arg(value));
    const Field &f = m_layout.fields[m_next];
    if (f.trim) {
        qsizetype b = 0;
        qsizetype e = value.size();
        while (b < e && value[b].unicode() <= 0x20)
            ++b;
        while (e > b && value[e - 1].unicode() <= 0x20)
            --e;
        value = value.mid(b, e - b);
    }
    // Declared outside the `if` because `value` views it until the append below. The format sees
    // the trimmed text, and its result is not trimmed again.
    QString formatted;
    if (f.format) {
        formatted = f.format(value);
        value = formatted;
    }
    const qsizetype w = f.width;
    // Widths count characters: a pair of UTF-16 units is one byte in the file's code page.
    qsizetype chars = codePointCount(value);
    if (chars > w) {
        const bool fits = f.overflow == Overflow::DecimalsFirst && integerPart(value) <= w;
        if (f.overflow == Overflow::Error || (f.overflow == Overflow::DecimalsFirst && !fits))
            fail(u"o valor \"%1\" do campo %2 não cabe em %3 posições"_s.arg(value)
                     .arg(QString::fromUtf8(f.name))
                     .arg(w));
        switch (f.overflow) {
        // fail() does not return, so only a number whose integer part fits gets here. The cut
        // drops decimals without rounding: 1.99 in 3 positions is 1.9.
        case Overflow::Error:
        case Overflow::DecimalsFirst:
            value = value.first(w);
            break;
        case Overflow::KeepLeft:
            value = value.first(unitsOfFirst(value, w));
            break;
        case Overflow::KeepRight:
            // Skips the surplus at the front: 12345 in 3 positions skips 2 characters and leaves
            // 345.
            value = value.sliced(unitsOfFirst(value, chars - w));
            break;
        }
        chars = w;
    }
    const qsizetype pad = w - chars;
    if (f.align == Align::Right && pad > 0) m_text.append(QString(pad, QChar(f.fill)));
    m_text.append(value);
    if (f.align == Align::Left && pad > 0) m_text.append(QString(pad, QChar(f.fill)));
    ++m_next;
    constants();
    return *this;
}

RecordWriter &RecordWriter::number(long long value)
{
    // The temporary string lives until the full expression ends, after its text was copied into
    // the record.
    return *this << QStringView(QString::number(value));
}

void RecordWriter::finishInto(QString &out)
{
    constants();
    if (m_next < m_layout.fields.size())
        fail(u"o campo %1 não foi escrito"_s.arg(QString::fromUtf8(m_layout.fields[m_next].name)));
    // Catches a table whose widths do not add up to the layout's; `out` is untouched until both
    // checks pass.
    if (const qsizetype chars = codePointCount(m_text); chars != m_layout.width)
        fail(u"o registro tem %1 caracteres, mas o layout exige %2"_s.arg(chars).arg(
            m_layout.width));
    out.append(m_text);
}

QString RecordWriter::finish()
{
    QString out;
    finishInto(out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading

LinhaRetorno::LinhaRetorno(const QString &arquivo, int numero, QStringView linha, int tamanho)
    : m_arquivo(arquivo)
    , m_linha(linha)
    , m_numero(numero)
{
    // A minimum only: a longer line passes, and its surplus raises nothing.
    if (m_linha.size() < tamanho)
        throw RecordError(
            u"Arquivo %1, linha %2: o registro tem %3 caracteres, mas o layout exige %4"_s
                .arg(m_arquivo)
                .arg(m_numero)
                .arg(m_linha.size())
                .arg(tamanho));
}

void LinhaRetorno::falha(const Campo &c, const QString &oque) const
{
    // A blank field is said to be empty: '"      " não é …' reads as a riddle.
    const QStringView valor = vista(c);
    recusa(c,
        valor.trimmed().isEmpty() ? u"o campo está vazio (deveria conter %1)"_s.arg(oque)
                                  : u"\"%1\" não é %2"_s.arg(shownValue(valor), oque));
}

void LinhaRetorno::recusa(const Campo &c, const QString &motivo) const
{
    const QString posicoes
        = c.de == c.ate ? u"posição %1"_s.arg(c.de) : u"posições %1 a %2"_s.arg(c.de).arg(c.ate);
    // One pass over the pattern: a file name holding "%2" is no place for the next value.
    throw RecordError(u"Arquivo %1, linha %2, campo %3 (%4): %5"_s.arg(
        m_arquivo, QString::number(m_numero), QString::fromUtf8(c.nome), posicoes, motivo));
}

namespace {

bool soDigitos(QStringView s)
{
    // Refuses an empty text, so a blank field fails in the numeric readers instead of reading as
    // 0.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

std::int64_t valorDigitos(QStringView s)
{
    // Needs digits only and at most 18 of them, which the callers check first: 18 nines still fit
    // in 64 bits.
    std::int64_t v = 0;
    for (QChar c : s)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

} // namespace

std::int64_t LinhaRetorno::digitos(const Campo &c) const
{
    const QStringView s = vista(c).trimmed();
    if (!soDigitos(s) || s.size() > 18) falha(c, u"um valor numérico"_s);
    return valorDigitos(s);
}

int LinhaRetorno::inteiro(const Campo &c) const
{
    const QStringView s = vista(c).trimmed();
    if (!soDigitos(s) || s.size() > 18) falha(c, u"um número inteiro"_s);
    const std::int64_t v = valorDigitos(s);
    // Ten digits can exceed an int: 2147483648 passes the check above and fails here.
    if (v > std::numeric_limits<int>::max()) falha(c, u"um número inteiro"_s);
    return static_cast<int>(v);
}

DayCount LinhaRetorno::data(const Campo &c) const
{
    // Not trimmed, unlike the numbers: a date with blanks beside its digits fails the digit check.
    const QStringView s = vista(c);
    const auto todos = [s](QChar x) {
        return std::all_of(s.begin(), s.end(), [x](QChar ch) { return ch == x; });
    };
    if (todos(u' ') || todos(u'0'))
        return 0; // real returns carry blank or zero dates for entries that have none
    if (!soDigitos(s) || (s.size() != 6 && s.size() != 8)) falha(c, u"uma data válida"_s);
    const int dia = static_cast<int>(valorDigitos(s.first(2)));
    const int mes = static_cast<int>(valorDigitos(s.sliced(2, 2)));
    int ano = static_cast<int>(valorDigitos(s.sliced(4)));
    // 69 gives 2069 and 70 gives 1970.
    if (s.size() == 6) ano += ano > 69 ? 1900 : 2000;
    const auto d = tryEncodeDate(ano, mes, dia);
    if (!d) falha(c, u"uma data válida"_s);
    return *d;
}

} // namespace text
