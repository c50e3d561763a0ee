#include "db/Dialect.h"

#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <stdexcept>

namespace db {
namespace {

QString checked(const QString &name)
{
    if (!isPlainName(name))
        throw std::invalid_argument(("nome SQL inválido: " + name).toStdString());
    return name;
}

// SCHEMA.TABLE.COLUMN, each part a plain identifier (so it may stand in a literal).
QStringList columnParts(const QString &column)
{
    const QStringList parts = checked(column).split(u'.');
    if (parts.size() != 3)
        throw std::invalid_argument(
            ("a coluna deve ser ESQUEMA.TABELA.COLUNA: " + column).toStdString());
    return parts;
}

QString joined(const QStringList &args)
{
    return args.join(QStringLiteral(", "));
}

class OracleDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::Oracle; }
    QString name() const override { return QStringLiteral("Oracle"); }

    QString now() const override { return QStringLiteral("SYSDATE"); }
    QString nextValue(const QString &sequence) const override
    {
        return checked(sequence) + QStringLiteral(".NEXTVAL");
    }
    QString currentUser() const override { return QStringLiteral("user"); }
    QString currentUserId() const override { return QStringLiteral("uid"); }
    QString truncDate(const QString &expr) const override
    {
        return QStringLiteral("TRUNC(%1)").arg(expr);
    }
    QString addDays(const QString &expr, const QString &days) const override
    {
        return QStringLiteral("(%1 + %2)").arg(expr, days);
    }
    QString position(const QString &needle, const QString &haystack) const override
    {
        return QStringLiteral("INSTR(%1, %2)").arg(haystack, needle);
    }
    QString sessionContext(const QString &attribute) const override
    {
        return QStringLiteral("SYS_CONTEXT('USERENV', '%1')").arg(checked(attribute).toUpper());
    }
    QString functionCall(const QString &name, const QStringList &args) const override
    {
        checked(name);
        return args.isEmpty() ? name : QStringLiteral("%1(%2)").arg(name, joined(args));
    }

    QString serverClockQuery() const override
    {
        return QStringLiteral(R"(SELECT SYSDATE "Data" FROM DUAL)");
    }
    QString nextValueQuery(const QString &sequence) const override
    {
        return QStringLiteral("SELECT %1 SEQUENCIAL FROM DUAL").arg(nextValue(sequence));
    }
    QString currentUserQuery() const override
    {
        return QStringLiteral(R"(select user "USER" from dual)");
    }
    QString currentUserIdQuery() const override
    {
        return QStringLiteral(R"(select uid "CODIGO_USER" from dual)");
    }
    QString columnExistsQuery(const QString &column) const override
    {
        const QStringList p = columnParts(column);
        return QStringLiteral("SELECT COUNT(*) EXISTE FROM ALL_TAB_COLUMNS WHERE OWNER = '%1' "
                              "AND TABLE_NAME = '%2' AND COLUMN_NAME = '%3'")
            .arg(p[0].toUpper(), p[1].toUpper(), p[2].toUpper());
    }
    QString rowsQuery(const QList<QStringList> &rows, const QStringList &names) const override
    {
        QStringList selects;
        selects.reserve(rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QStringList values = rows.at(r);
            if (r == 0)
                for (qsizetype c = 0; c < values.size() && c < names.size(); ++c)
                    values[c] += QStringLiteral(" AS ") + names.at(c);
            selects << QStringLiteral("SELECT ") + values.join(QStringLiteral(", "))
                    + QStringLiteral(" FROM DUAL");
        }
        return selects.join(QStringLiteral(" UNION ALL "));
    }
    QString procedureCall(const QString &name, const QStringList &args) const override
    {
        checked(name);
        return args.isEmpty() ? QStringLiteral("BEGIN %1; END;").arg(name)
                              : QStringLiteral("BEGIN %1(%2); END;").arg(name, joined(args));
    }
    QString setRole(const QString &role, const QString &password) const override
    {
        // Quoted, a password may hold any character but the quote that would end it; control
        // characters are refused too (nobody types them, and a NUL would cut the text).
        const bool unfit = password.isEmpty()
            || std::any_of(password.begin(), password.end(),
                [](QChar c) { return c == u'"' || c.unicode() < 0x20 || c.unicode() == 0x7f; });
        if (unfit)
            throw std::invalid_argument(
                "senha de papel vazia ou com aspas ou caracteres de controle");
        return QStringLiteral("SET ROLE %1 IDENTIFIED BY \"%2\"").arg(checked(role), password);
    }
    QString routineName(const QString &name) const override { return checked(name); }
    short blobSqlType() const override { return SQL_LONGVARBINARY; }
    short wideIntegerSqlType() const override { return SQL_NUMERIC; } // NUMBER(19)
    QChar textDecimalSeparator(QChar processSeparator) const override { return processSeparator; }
};

class PostgreSqlDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::PostgreSQL; }
    QString name() const override { return QStringLiteral("PostgreSQL"); }

    // Like SYSDATE: the wall clock at the start of the statement (not of the transaction),
    // whole seconds, no time zone.
    QString now() const override
    {
        return QStringLiteral("CAST(date_trunc('second', statement_timestamp()) AS timestamp)");
    }
    QString nextValue(const QString &sequence) const override
    {
        return QStringLiteral("nextval('%1')").arg(checked(sequence).toLower());
    }
    // SET ROLE changes current_user; Oracle's user stays the login user, which is
    // PostgreSQL's session_user.
    QString currentUser() const override { return QStringLiteral("session_user"); }
    QString currentUserId() const override
    {
        return QStringLiteral(
            "(SELECT CAST(oid AS integer) FROM pg_catalog.pg_roles WHERE rolname = session_user)");
    }
    QString truncDate(const QString &expr) const override
    {
        return QStringLiteral("date_trunc('day', %1)").arg(expr);
    }
    QString addDays(const QString &expr, const QString &days) const override
    {
        return QStringLiteral("(%1 + (%2) * interval '1 day')").arg(expr, days);
    }
    QString position(const QString &needle, const QString &haystack) const override
    {
        return QStringLiteral("STRPOS(%1, %2)").arg(haystack, needle);
    }
    QString sessionContext(const QString &attribute) const override
    {
        const QString a = checked(attribute).toUpper();
        if (a == u"SESSIONID") return QStringLiteral("CAST(pg_backend_pid() AS text)");
        if (a == u"SESSION_USER" || a == u"OS_USER")
            return QStringLiteral("CAST(session_user AS text)");
        if (a == u"HOST" || a == u"TERMINAL" || a == u"IP_ADDRESS")
            return QStringLiteral("COALESCE(host(inet_client_addr()), 'localhost')");
        if (a == u"SERVER_HOST")
            return QStringLiteral("COALESCE(host(inet_server_addr()), 'localhost')");
        if (a == u"DB_NAME") return QStringLiteral("CAST(current_database() AS text)");
        if (a == u"CURRENT_SCHEMA") return QStringLiteral("CAST(current_schema() AS text)");
        throw std::invalid_argument(("atributo de sessão desconhecido: " + a).toStdString());
    }
    QString functionCall(const QString &name, const QStringList &args) const override
    {
        return QStringLiteral("%1(%2)").arg(routineName(name), joined(args));
    }

    QString serverClockQuery() const override
    {
        return QStringLiteral(R"(SELECT %1 "Data" FROM DUAL)").arg(now());
    }
    QString nextValueQuery(const QString &sequence) const override
    {
        return QStringLiteral("SELECT %1 SEQUENCIAL FROM DUAL").arg(nextValue(sequence));
    }
    QString currentUserQuery() const override
    {
        return QStringLiteral(R"(select CAST(session_user AS varchar(128)) "USER" from dual)");
    }
    QString currentUserIdQuery() const override
    {
        return QStringLiteral(R"(select %1 "CODIGO_USER" from dual)").arg(currentUserId());
    }
    QString columnExistsQuery(const QString &column) const override
    {
        const QStringList p = columnParts(column);
        return QStringLiteral("SELECT COUNT(*) AS existe FROM information_schema.columns "
                              "WHERE table_schema = '%1' AND table_name = '%2' "
                              "AND column_name = '%3'")
            .arg(p[0].toLower(), p[1].toLower(), p[2].toLower());
    }
    QString rowsQuery(const QList<QStringList> &rows, const QStringList &names) const override
    {
        QStringList tuples;
        tuples.reserve(rows.size());
        for (const QStringList &values : rows)
            tuples << u'(' + values.join(QStringLiteral(", ")) + u')';
        return QStringLiteral("SELECT * FROM (VALUES %1) v(%2)")
            .arg(tuples.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
    }
    QString procedureCall(const QString &name, const QStringList &args) const override
    {
        return QStringLiteral("CALL %1(%2)").arg(routineName(name), joined(args));
    }
    // Membership of the role is what PostgreSQL checks; it has no role passwords.
    QString setRole(const QString &role, const QString &) const override
    {
        return QStringLiteral("SET ROLE %1").arg(checked(role).toLower());
    }
    QString routineName(const QString &name) const override
    {
        const QStringList parts = checked(name).toLower().split(u'.');
        if (parts.size() == 3) return parts[0] + u'.' + parts[1] + QStringLiteral("__") + parts[2];
        return parts.join(u'.');
    }
    short blobSqlType() const override { return SQL_VARBINARY; } // bytea
    short wideIntegerSqlType() const override { return SQL_BIGINT; }
    QChar textDecimalSeparator(QChar) const override { return u'.'; }
};

} // namespace

bool isPlainName(const QString &name)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$#]*(\.[A-Za-z_][A-Za-z0-9_$#]*){0,2}$)"));
    return re.match(name).hasMatch();
}

QString Dialect::quotedName(const QString &name, int maxParts) const
{
    const QStringList parts = checked(name).split(u'.');
    if (parts.size() > maxParts)
        throw std::invalid_argument(("nome SQL com partes demais: " + name).toStdString());
    QStringList quoted;
    for (const QString &part : parts)
        quoted << u'"' + (kind() == Kind::Oracle ? part.toUpper() : part.toLower()) + u'"';
    return quoted.join(u'.');
}

const Dialect &Dialect::oracle()
{
    static const OracleDialect d;
    return d;
}

const Dialect &Dialect::postgresql()
{
    static const PostgreSqlDialect d;
    return d;
}

const Dialect *Dialect::forDbmsName(const QString &dbmsName)
{
    if (dbmsName.contains(QStringLiteral("oracle"), Qt::CaseInsensitive)) return &oracle();
    if (dbmsName.contains(QStringLiteral("postgres"), Qt::CaseInsensitive)) return &postgresql();
    return nullptr;
}

} // namespace db
