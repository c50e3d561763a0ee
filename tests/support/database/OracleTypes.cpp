#include "tests/support/database/OracleTypes.h"

#include <QSet>

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

namespace testdb {
namespace {

// The C types of the driver's guide (the conversions it lists); SQL_C_SBIGINT and
// SQL_C_UBIGINT are among those it lists as unsupported.
bool takesCType(short cType)
{
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
    case SQL_C_BIT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BINARY:
    case SQL_C_NUMERIC:
    case SQL_C_TYPE_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TYPE_TIMESTAMP:
        return true;
    default:
        return false;
    }
}

// Every bind and fetch of the test executable, from its first test to its last; a statement's
// refused use is reported once.
class OracleTypeCheck : public ::testing::Environment {
public:
    void SetUp() override { db::setOdbcTypeSink(&check); }
    void TearDown() override { db::setOdbcTypeSink({}); }

private:
    static void check(const db::OdbcTypeUse &use)
    {
        const QString why = oracleRefusal(use);
        if (why.isEmpty()) return;
        static QSet<QString> seen;
        const QString where
            = QStringLiteral("%1 %2 (%3) of: %4")
                  .arg(use.kind == db::OdbcTypeUse::Bind ? QStringLiteral("parameter")
                                                         : QStringLiteral("column"))
                  .arg(use.position)
                  .arg(use.name.toString(), use.sql.toString().simplified());
        if (seen.contains(where)) return;
        seen.insert(where);
        ADD_FAILURE() << qPrintable(why) << ": " << qPrintable(where);
    }
};

} // namespace

void holdToOracleTypes()
{
    static ::testing::Environment *const held
        = ::testing::AddGlobalTestEnvironment(new OracleTypeCheck);
    (void)held;
}

bool isKeyName(QStringView name)
{
    const QString n = name.toString().toLower();
    return n == u"id" || n.startsWith(u"id_") || n.endsWith(u"_id") || n.startsWith(u"sequencial")
        || n.startsWith(u"codigo_") || n == u"chave" || n == u"romaneio" || n == u"pedido";
}

QString oracleRefusal(const db::OdbcTypeUse &use)
{
    if (use.cType == SQL_C_SBIGINT || use.cType == SQL_C_UBIGINT)
        return QStringLiteral("C type %1: a 64-bit integer, which Oracle's ODBC driver does not "
                              "support")
            .arg(use.cType);
    if (!takesCType(use.cType))
        return QStringLiteral("C type %1 is not among those Oracle's ODBC driver converts")
            .arg(use.cType);
    if (use.kind == db::OdbcTypeUse::Bind
        && (use.sqlType == SQL_DOUBLE || use.sqlType == SQL_FLOAT || use.sqlType == SQL_REAL)
        && isKeyName(use.name))
        return QStringLiteral("a key bound as a double (BINARY_DOUBLE on Oracle: the NUMBER "
                              "column's index cannot serve)");
    return {};
}

} // namespace testdb
