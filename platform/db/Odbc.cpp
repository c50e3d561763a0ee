#include "db/Odbc_p.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <utility>

namespace db {
namespace {

OdbcTypeSink &sinkSlot()
{
    static OdbcTypeSink sink;
    return sink;
}

bool sinkSet = false; // read at every bind and fetch: cheaper than asking the std::function

} // namespace

OdbcTypeSink setOdbcTypeSink(OdbcTypeSink sink)
{
    OdbcTypeSink old = std::exchange(sinkSlot(), std::move(sink));
    sinkSet = static_cast<bool>(sinkSlot());
    return old;
}

} // namespace db

namespace db::odbc {

const OdbcTypeSink *typeSink()
{
    return sinkSet ? &sinkSlot() : nullptr;
}

namespace {

// The whole characters at the start of `bytes` as UTF-8, when nothing but a character cut at
// the end keeps them from being UTF-8; nullopt otherwise.
std::optional<QString> wholeUtf8(QByteArrayView bytes)
{
    for (qsizetype cut = 0; cut < 4 && cut <= bytes.size(); ++cut) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes.chopped(cut));
        if (!utf8.hasError()) return text;
    }
    return std::nullopt;
}

// The message of record `i` as the driver keeps it, in its letters. psqlODBC keeps at most
// 4,095 bytes of a message, cut wherever that falls, and a text it cannot read as UTF-8 (one cut
// inside a character, or any in a locale other than UTF-8's) it hands over a byte to a
// character: "ação" as "aÃ§Ã£o". A message of only such characters is read again in the
// driver's own bytes: when they are the same bytes, and UTF-8 but for a character cut at the
// end, they are the message, that character left out.
QString inItsOwnLetters(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT i, QString message)
{
    // A pair of UTF-16 units cut by the buffer's end leaves half of it.
    if (!message.isEmpty() && message.back().isHighSurrogate()) message.chop(1);
    bool high = false;
    for (const QChar c : message) {
        if (c.unicode() > 0xFF) return message; // read in its letters
        high = high || c.unicode() >= 0x80;
    }
    if (!high) return message; // plain ASCII reads alike in every encoding
    std::vector<SQLCHAR> bytes(static_cast<size_t>(message.size()) + 1);
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, bytes.data(),
        static_cast<SQLSMALLINT>(bytes.size()), &length);
    if (rc != SQL_SUCCESS) return message;
    const auto end = std::find(bytes.begin(), bytes.end() - 1, SQLCHAR(0));
    const QByteArrayView driver(bytes.data(), end - bytes.begin());
    if (driver.size() != message.size()) return message;
    for (qsizetype k = 0; k < driver.size(); ++k)
        if (static_cast<unsigned char>(driver[k]) != message[k].unicode()) return message;
    return wholeUtf8(driver).value_or(message);
}

} // namespace

std::vector<DiagnosticRecord> records(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<DiagnosticRecord> out;
    if (!handle) return out;
    constexpr SQLSMALLINT kLargest = 32766; // the most a SQLSMALLINT length can ask for
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, nullptr, 0, &length);
        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc)) break;
        // A driver may count the length in its own units (bytes of UTF-8, say) rather than in
        // characters, or cap the length it reports without a buffer (psqlODBC: 511): the text is
        // what the buffer holds up to its terminator, never past it, in a buffer of at least
        // 4,096 characters, and one the driver finds too short is asked for again at the length
        // it names.
        std::vector<SQLWCHAR> text(
            static_cast<size_t>(std::clamp<SQLSMALLINT>(length, 4095, kLargest)) + 1);
        for (int asked = 0; asked < 2; ++asked) {
            std::fill(text.begin(), text.end(), SQLWCHAR(0));
            length = 0;
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                static_cast<SQLSMALLINT>(text.size()), &length);
            if (rc != SQL_SUCCESS_WITH_INFO || length < static_cast<SQLSMALLINT>(text.size())
                || text.size() > static_cast<size_t>(kLargest))
                break;
            text.resize(static_cast<size_t>(std::min(length, kLargest)) + 1);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        const auto end = std::find(text.begin(), text.end() - 1, SQLWCHAR(0));
        out.push_back({ fromWide(state, 5), static_cast<int>(native),
            inItsOwnLetters(handleType, handle, i,
                fromWide(text.data(), static_cast<qsizetype>(end - text.begin()))) });
    }
    return out;
}

void raise(Error::Kind kind, SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback,
    Diagnostics context)
{
    context.records = records(handleType, handle);
    QString message = fallback;
    if (!context.records.empty() && !context.records.front().message.isEmpty())
        message = context.records.front().message;
    throw Error(kind, message, std::move(context));
}

QString dbmsName(SQLHDBC dbc)
{
    SQLWCHAR buffer[128] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfoW(dbc, SQL_DBMS_NAME, buffer, sizeof buffer, &length);
    if (!SQL_SUCCEEDED(rc)) return {};
    return fromWide(buffer, length / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)));
}

} // namespace db::odbc
