#include "db/Odbc_p.h"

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
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, nullptr, 0, &length);
        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc)) break;
        std::vector<SQLWCHAR> text(static_cast<size_t>(length) + 1);
        rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
            static_cast<SQLSMALLINT>(text.size()), &length);
        if (!SQL_SUCCEEDED(rc)) break;
        out.push_back(
            { fromWide(state, 5), static_cast<int>(native), fromWide(text.data(), length) });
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
