/*
 * Reads and writes the JSON of the Pix messages. parseJson feeds parser events to a builder that
 * makes an ordered document, and the readers then pick members out of it by name, treating an
 * absent or unsuitable member as empty. The writers add members in call order, which is the order
 * dumpJson prints.
 */
#include "billing/pix/PixJson_p.h"

#include "billing/pix/PixBase.h"

#include "net/Json.h"

#include <QRegularExpression>

#include <vector>

using namespace Qt::StringLiterals;

namespace pix {

namespace {

// Builds the document as nlohmann's own DOM parser does, but keeps decimal numbers as text.
class TextKeepingBuilder : public nlohmann::json_sax<Json> {
public:
    Json root;

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    // The parsed double is dropped and the source text kept, so 10.50 stays "10.50". Integers too
    // large for 64 bits also arrive here and become text.
    bool number_float(number_float_t, const string_t &s) override { return put(s); }
    bool string(string_t &v) override { return put(v); }
    bool binary(binary_t &v) override { return put(Json::binary(v)); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t &k) override
    {
        m_key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    // The parser's own text is English: where the text stops being JSON is what helps.
    bool parse_error(
        std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        // Throwing ends the parse at once, so parseJson cannot return a half-built root.
        throw EPixException(
            u"Os dados recebidos estão em formato inválido (erro no caractere %1)."_s.arg(
                position));
    }

private:
    // Stores a value in the innermost open container, or as root when none is open, and returns
    // its address for open. A repeated key overwrites the earlier value, so the last one wins.
    Json *place(Json value)
    {
        if (m_stack.empty()) {
            root = std::move(value);
            return &root;
        }
        Json &top = *m_stack.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        Json &slot = top[m_key];
        slot = std::move(value);
        return &slot;
    }
    bool put(Json value)
    {
        place(std::move(value));
        return true;
    }
    bool open(Json value)
    {
        m_stack.push_back(place(std::move(value)));
        return true;
    }
    bool close()
    {
        m_stack.pop_back();
        return true;
    }
    // The open containers, outermost first. The pointers stay valid because only the last
    // container grows, and nothing inside it is on the stack at that time.
    std::vector<Json *> m_stack;
    std::string m_key;
};

// One lasting null for member to return by reference, so lookups can be chained through missing
// parents.
const Json kNull;

} // namespace

Json parseJson(const QByteArray &text)
{
    TextKeepingBuilder builder;
    try {
        net::saxParseJson<Json>(
            std::string_view(text.constData(), size_t(text.size())), &builder, u"Pix"_s);
    } catch (const net::JsonTooDeep &e) {
        throw EPixException(e.message());
    }
    return std::move(builder.root);
}

QByteArray dumpJson(const Json &j)
{
    // Compact output; invalid UTF-8 is replaced with U+FFFD, where the default handler would
    // throw.
    const std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// The result refers into j or to kNull, so j must outlive it.
const Json &member(const Json &j, const char *name)
{
    if (!j.is_object()) return kNull;
    const auto it = j.find(name);
    return it == j.end() ? kNull : *it;
}

QString text(const Json &j, const char *name)
{
    const Json &m = member(j, name);
    if (m.is_string()) return QString::fromStdString(m.get_ref<const std::string &>());
    if (m.is_number_integer()) return QString::number(m.get<qint64>());
    return {};
}

qint64 integer(const Json &j, const char *name)
{
    const Json &m = member(j, name);
    if (m.is_number_integer()) return m.get<qint64>();
    // Text that is not a whole number gives 0, so "2.5" reads as 0.
    if (m.is_string()) // a decimal number kept as text, or digits in quotes
        return QString::fromStdString(m.get_ref<const std::string &>()).toLongLong();
    return 0;
}

Currency amount(const Json &j, const char *name)
{
    const QString t = text(j, name).trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression re(u"^(-?)(\\d+)(?:\\.(\\d*))?$"_s);
    const auto m = re.match(t);
    if (!m.hasMatch())
        throw EPixException(u"Valor inválido em \"%1\": %2"_s.arg(QLatin1StringView(name), t));
    QString fraction = m.captured(3);
    // Beyond four places the digits are rounded half away from zero, as Currency keeps them.
    const bool up = fraction.size() > 4 && fraction[4] >= u'5';
    // Padding on the right makes "5" into 5000 ten-thousandths. For "1.23456" the fraction becomes
    // 2345 and the fifth digit rounds up, giving 12346 at a scale of 10000; the sign is applied
    // last.
    fraction = fraction.left(4).leftJustified(4, u'0');
    qint64 raw
        = m.captured(2).toLongLong() * Currency::kScale + fraction.toLongLong() + (up ? 1 : 0);
    return Currency::fromRaw(m.captured(1).isEmpty() ? raw : -raw);
}

QDateTime timestamp(const Json &j, const char *name)
{
    const QString t = text(j, name);
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // Text that fits neither format gives an invalid time without throwing.
    if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
    return dt;
}

QDate date(const Json &j, const char *name)
{
    return QDate::fromString(text(j, name), Qt::ISODate);
}

void putText(Json &j, const char *name, const QString &value)
{
    if (!value.isEmpty()) j[name] = utf8(value);
}

void putAmount(Json &j, const char *name, Currency value)
{
    const qint64 cents = value.cents();
    // The sign is written apart because -5 / 100 is 0 and would lose it: -5 cents gives "-0.05".
    // Zero is written as "0.00", not left out.
    const qint64 whole = cents < 0 ? -cents : cents;
    j[name] = utf8(u"%1%2.%3"_s.arg(cents < 0 ? u"-"_s : QString())
                       .arg(whole / 100)
                       .arg(whole % 100, 2, 10, QLatin1Char('0')));
}

void putTimestamp(Json &j, const char *name, const QDateTime &value)
{
    if (value.isValid()) j[name] = utf8(value.toString(Qt::ISODateWithMs));
}

void putDate(Json &j, const char *name, const QDate &value)
{
    if (value.isValid()) j[name] = utf8(value.toString(Qt::ISODate));
}

} // namespace pix
