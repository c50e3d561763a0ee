#include "db/Odbc_p.h"

#include <algorithm>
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
            fromWide(text.data(), static_cast<qsizetype>(end - text.begin())) });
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
