#pragma once
// Fixed-width records: the bank files, the planner files and the route returns. A record type is
// a layout table (one row per field, in file order); RecordWriter fills it value by value and
// checks the record when it is finished; LinhaRetorno reads the fields of one line of a file at
// the positions of the table. Every failure raises RecordError with a message for the user that
// names the record or the file, the line and the field.

#include "text/DateTime.h"

#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace text {

class RecordError : public std::runtime_error {
public:
    explicit RecordError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// ---------------------------------------------------------------------------------------------
// Writing

enum class Align : std::uint8_t { Left, Right };

// What a value longer than its field does.
enum class Overflow : std::uint8_t {
    Error,     // RecordError naming the record and the field
    KeepLeft,  // the first `width` characters stay (the file format cuts the end)
    KeepRight, // the last `width` characters stay
    // A number: its decimals give way first (120.00 in 5 positions is 120.0, 12345678.00 in 9 is
    // "12345678."); only a value whose integer part does not fit is an error.
    DecimalsFirst
};

// Widths count characters: a character outside the BMP (two UTF-16 units) takes one position,
// as it takes one byte in the 8-bit code pages the files are written in.
//
// Applied to a value (after trimming) before its width is checked. nullptr: the value as is.
using FieldFormat = QString (*)(QStringView);

struct Field {
    const char *name; // in messages
    int width;
    Align align = Align::Left;
    char16_t fill = u' ';
    Overflow overflow = Overflow::Error;
    bool trim = true; // blanks and control characters at both ends removed first
    FieldFormat format = nullptr;
    // A constant field (blanks, zeros, a record type) takes no value: the writer puts it in
    // itself. nullptr for a field that takes a value.
    const char16_t *constant = nullptr;
};

// Left-aligned, filled with blanks.
constexpr Field alpha(
    const char *name, int width, Overflow overflow = Overflow::Error, FieldFormat format = nullptr)
{
    return { name, width, Align::Left, u' ', overflow, true, format, nullptr };
}
// Right-aligned, filled with zeros.
constexpr Field numeric(
    const char *name, int width, Overflow overflow = Overflow::Error, FieldFormat format = nullptr)
{
    return { name, width, Align::Right, u'0', overflow, true, format, nullptr };
}
// A constant text of its own width.
constexpr Field constant(const char *name, const char16_t *text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    return { name, n, Align::Left, u' ', Overflow::Error, false, nullptr, text };
}
constexpr Field blanks(int width)
{
    return { "brancos", width, Align::Left, u' ', Overflow::Error, false, nullptr, u"" };
}
constexpr Field zeros(int width)
{
    return { "zeros", width, Align::Right, u'0', Overflow::Error, false, nullptr, u"" };
}

// A record type: its name in messages, its width and its fields.
struct Layout {
    const char *name;
    int width;
    std::span<const Field> fields;
};

// The sum of the widths: static_assert(text::widthOf(kTable) == 240) checks a table at compile
// time.
constexpr int widthOf(std::span<const Field> fields)
{
    int w = 0;
    for (const Field &f : fields)
        w += f.width;
    return w;
}

// Writes one record of a layout: each value goes to the next field that takes one; constant
// fields are written as they are reached. finish() writes the constants left at the end and
// raises unless every field was written and the record has the layout's width.
class RecordWriter {
public:
    explicit RecordWriter(const Layout &layout);
    // A record that messages name by the layout's name, a blank and `key` ("do pedido" and
    // "1001": "Registro do pedido 1001: ..."); the key's text must outlive the writer.
    RecordWriter(const Layout &layout, QStringView key);

    RecordWriter &operator<<(QStringView value);
    RecordWriter &operator<<(const QString &value) { return *this << QStringView(value); }
    RecordWriter &operator<<(const char16_t *value) { return *this << QStringView(value); }
    // A whole number in decimal digits ("-" in front when negative).
    template<std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char16_t> && !std::same_as<T, char>)
        RecordWriter &
        operator<<(T value)
    {
        return number(static_cast<long long>(value));
    }

    QString finish();
    // Appends the finished record to `out` (a line made of several records).
    void finishInto(QString &out);

private:
    RecordWriter &number(long long value);
    void constants();
    [[noreturn]] void fail(const QString &what) const;
    const Layout &m_layout;
    QStringView m_key;
    bool m_keyed = false;
    std::size_t m_next = 0;
    QString m_text;
};

// ---------------------------------------------------------------------------------------------
// Reading

// A field of a read layout: positions 1-based and inclusive, as the layout tables give them.
struct Campo {
    const char *nome;
    int de;
    int ate;
};

// The place of the field named `name` in a record table, as a read field: a reader's field
// stands where the table writes it. {name, 0, -1} when the table has no field of that name.
constexpr Campo campoDe(std::span<const Field> fields, const char *name)
{
    const auto iguais = [](const char *a, const char *b) {
        for (; *a != 0 && *a == *b; ++a, ++b) { }
        return *a == *b;
    };
    int de = 1;
    for (const Field &f : fields) {
        if (iguais(f.name, name)) return { name, de, de + f.width - 1 };
        de += f.width;
    }
    return { name, 0, -1 };
}
constexpr bool mesmoLugar(const Campo &a, const Campo &b)
{
    return a.de == b.de && a.ate == b.ate;
}

// One line of a fixed-width file. It views the line (the caller keeps it alive) and names the
// file and the 1-based line number in every failure.
class LinhaRetorno {
public:
    // Raises when the line is shorter than the layout's `tamanho`.
    LinhaRetorno(const QString &arquivo, int numero, QStringView linha, int tamanho);

    QStringView vista(const Campo &c) const { return m_linha.mid(c.de - 1, c.ate - c.de + 1); }
    QString texto(const Campo &c) const { return vista(c).toString(); }
    // Without the blanks around it.
    QString aparado(const Campo &c) const { return vista(c).trimmed().toString(); }
    QChar caractere(int pos) const { return m_linha[pos - 1]; }
    // Decimal digits (blanks around allowed, at most 18): "um valor numérico".
    std::int64_t digitos(const Campo &c) const;
    // Decimal digits (blanks around allowed) of an int: "um número inteiro".
    int inteiro(const Campo &c) const;
    // "ddmmyy" (two-digit years above 69 are 19yy) or "ddmmyyyy"; a blank or all-zero field is
    // "not set" (0), any other impossible date raises.
    DayCount data(const Campo &c) const;

    int numero() const { return m_numero; }
    QStringView linha() const { return m_linha; }
    [[noreturn]] void falha(const Campo &c, const QString &oque) const;
    // The same failure with its own reason after the field ("… (posições 395 a 400): motivo").
    [[noreturn]] void recusa(const Campo &c, const QString &motivo) const;

private:
    const QString &m_arquivo;
    QStringView m_linha;
    int m_numero;
};

} // namespace text
