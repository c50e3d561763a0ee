/*
 * Supplies the SQL texts, bind types and text limits that differ between Oracle and PostgreSQL,
 * through two stateless dialect objects shared by the whole program. When a recording folder is
 * set in the environment, each text the PostgreSQL dialect passes to twinned() is stored with its
 * Oracle counterpart in one shared table. A PostgreSQL statement that ran is later turned into
 * Oracle's by replacing those fragments, and written once per process as a line of JSON. The
 * fragments must therefore be remembered before the statement holding them is rendered.
 * CharacterSet, at the end, counts the bytes a text takes in the server's encoding.
 */
#include "db/Dialect.h"
#include "db/DbError.h"
#include "db/OracleText.h"
#include "text/Characters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <utility>

namespace db {
namespace {

// Guards names that go into SQL unescaped: a bad one throws instead of being quoted. The name
// comes back unchanged, so the call can stand inside the expression that builds the text.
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

// The Oracle twins of the PostgreSQL dialect's texts, for oracletext (see Dialect.h).
class Twins {
public:
    // Built at the first call, which is when the environment is read; changing the folder variable
    // later has no effect in this process.
    static Twins &instance()
    {
        static Twins t;
        return t;
    }
    bool on() const { return !m_folder.isEmpty(); }

    void remember(const QString &postgresql, const QString &oracle)
    {
        // Equal texts need no replacement. For a PostgreSQL text already in the map, emplace()
        // keeps the first Oracle twin and drops the new one.
        if (postgresql == oracle) return;
        QMutexLocker lock(&m_mutex);
        m_twins.emplace(Key { postgresql }, oracle);
    }

    // Hands back the previous observer so that the caller can restore it afterwards.
    oracletext::Observer exchangeObserver(oracletext::Observer observer)
    {
        return std::exchange(m_observer, std::move(observer));
    }

    // Longest first, so that a point made of other points is replaced whole.
    QString render(QString text) const
    {
        QMutexLocker lock(&m_mutex);
        // Replacements apply one after another to the same text. For "SELECT nextval('s')
        // SEQUENCIAL FROM DUAL" the whole query is tried before the shorter "nextval('s')"; in the
        // other order the inner part would change first and the longer key would no longer match.
        for (const auto &[key, oracle] : m_twins)
            if (text.contains(key.text)) text.replace(key.text, oracle);
        return text;
    }

    void ran(const QString &sql, const oracletext::BindKinds &binds, const char *from)
    {
        // The mutex is not recursive: render() takes and releases it here, before write() takes it
        // again.
        const QString oracle = render(sql);
        if (oracle.trimmed().isEmpty()) return; // what Oracle does not send at all
        // Called for every statement that renders to something, including repeats that write()
        // leaves out of the file.
        if (m_observer) m_observer(oracle);
        QJsonObject line;
        line.insert(QStringLiteral("text"), oracle);
        line.insert(QStringLiteral("from"), sourceFile(from));
        if (!binds.isEmpty()) {
            QJsonObject kinds;
            // Lower case names, together with the sorted keys of a JSON object, give the same line
            // for the same binds, so that write() recognises a repeat.
            for (const auto &[name, kind] : binds)
                kinds.insert(name.toLower(), kind);
            line.insert(QStringLiteral("binds"), kinds);
        }
        write(line);
    }

    // A text the library made for whoever runs it (a dialect's choice, a statement handed to a
    // caller): recorded as the library's, from the file and line that made it.
    void built(const QString &text, const SourceLocation &from)
    {
        // An Oracle text is rendered too, because the caller may have put fragments from the
        // PostgreSQL dialect into it.
        const QString oracle = render(text);
        if (oracle.trimmed().isEmpty()) return;
        QJsonObject line;
        line.insert(QStringLiteral("text"), oracle);
        line.insert(QStringLiteral("from"), sourceFile(from.file_name()));
        // With the line number in the record, the same text made at two places in one file is kept
        // twice; ran() records the file alone.
        line.insert(QStringLiteral("line"), static_cast<qint64>(from.line()));
        line.insert(QStringLiteral("built"), true);
        write(line);
    }

private:
    void write(const QJsonObject &line)
    {
        // Compact JSON escapes line breaks inside strings, so the newline added here is the only
        // one and each record stays on one line.
        const QByteArray json = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        QMutexLocker lock(&m_mutex);
        if (m_written.contains(json)) return;
        m_written.insert(json);
        // Opened with the first record, so a process that records nothing creates no file.
        if (!m_file.isOpen()) {
            QDir().mkpath(m_folder);
            // A file of this process's own, only added to: a child process of a test (the same
            // program, the same folder) keeps its statements beside its parent's, and neither
            // empties the other's. The suite empties the folder before its first database test.
            // Named after the test program that ran it (VK_ORACLE_SQL_PROGRAM, which its children
            // inherit: the host program a test starts records as that test), else this program.
            QString program = QString::fromLocal8Bit(std::getenv("VK_ORACLE_SQL_PROGRAM"));
            // An unset variable also ends here, since the null from getenv() becomes an empty
            // string. The link target is the running executable, and its last path component
            // serves as the name.
            if (program.isEmpty())
                program = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget())
                              .fileName();
            m_file.setFileName(QDir(m_folder).filePath(
                QStringLiteral("%1.%2.jsonl")
                    .arg(program.isEmpty() ? QStringLiteral("program") : program)
                    .arg(QCoreApplication::applicationPid())));
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                return;
        }
        // One write per line: a process stopped between two statements leaves whole lines.
        m_file.write(json);
    }

    Twins()
        : m_folder(QString::fromLocal8Bit(std::getenv("VK_ORACLE_SQL_DIR")))
    {
    }
    // A source file's path from the top of the source tree, which this file's own path gives.
    static QString sourceFile(const char *path)
    {
        // Worked out once. If __FILE__ is "/src/platform/db/Dialect.cpp", the root is "/src/" and
        // "/src/platform/db/DbError.cpp" is recorded as "platform/db/DbError.cpp". With a relative
        // __FILE__ the root may be empty, and paths are then only cleaned.
        static const QString root = [] {
            const QString self = QDir::cleanPath(QString::fromUtf8(__FILE__));
            const QString tail = QStringLiteral("platform/db/Dialect.cpp");
            return self.endsWith(tail) ? self.chopped(tail.size()) : QString();
        }();
        const QString file = QDir::cleanPath(QString::fromUtf8(path));
        return !root.isEmpty() && file.startsWith(root) ? file.mid(root.size()) : file;
    }
    // Sorts longer texts first, which render() depends on. Texts of equal length fall back to
    // plain comparison, so two different ones never count as the same key.
    struct Key {
        QString text;
        bool operator<(const Key &o) const
        {
            return text.size() != o.text.size() ? text.size() > o.text.size() : text < o.text;
        }
    };
    QString m_folder;
    // Guards the twins, the set of written lines and the file. Mutable because render() is const
    // but still has to lock.
    mutable QMutex m_mutex;
    std::map<Key, QString> m_twins;
    QSet<QByteArray> m_written;
    QFile m_file;
    oracletext::Observer m_observer;
};

// What the PostgreSQL dialect returns, with its Oracle twin remembered when recording.
template<typename Oracle> QString twinned(const QString &postgresql, Oracle oracle)
{
    // The Oracle text comes from a callable so that nothing is built when recording is off. It is
    // evaluated before remember() locks the mutex; the callables may call render(), which needs
    // that same lock.
    if (Twins::instance().on()) Twins::instance().remember(postgresql, oracle());
    return postgresql;
}

// Turns an argument that may already hold PostgreSQL fragments into Oracle's form. For
// truncDate(now()) the argument renders to SYSDATE, so the twin becomes TRUNC(SYSDATE) and not a
// mixture of both dialects.
QString tw(const QString &postgresql)
{
    return Twins::instance().on() ? Twins::instance().render(postgresql) : postgresql;
}

QStringList tw(const QStringList &postgresql)
{
    QStringList out;
    for (const QString &s : postgresql)
        out << tw(s);
    return out;
}

// Serves Oracle connections directly and, while recording, provides the twins of the PostgreSQL
// dialect. It must not call twinned() itself, since its texts are the target of the replacement.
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
    // Oracle counts a number added to a date as days. The outer parentheses keep the sum whole
    // when the caller puts it into a larger expression.
    QString addDays(const QString &expr, const QString &days) const override
    {
        return QStringLiteral("(%1 + %2)").arg(expr, days);
    }
    // Takes the needle first, but INSTR expects the text to search first, hence the swapped
    // arguments.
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
        // A call without arguments is the bare name, with no empty parentheses; the PostgreSQL
        // dialect writes them even then.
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
    // Upper case because Oracle's dictionary stores unquoted names that way. The parts stand
    // inside literals, which is possible because a checked name cannot contain a quote.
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
            // A UNION ALL takes its column names from the first SELECT, so only that row gets
            // aliases. Rows {1, 2} and {3, 4} with names a and b give "SELECT 1 AS a, 2 AS b FROM
            // DUAL UNION ALL SELECT 3, 4 FROM DUAL". No rows give an empty text.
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
    QString releaseSavepoint(const QString &savepoint) const override
    {
        // The name is still checked although nothing is sent, so a bad savepoint name throws with
        // either dialect.
        checked(savepoint);
        return {};
    }
    QString characterSetQuery() const override
    {
        return QStringLiteral("SELECT VALUE FROM NLS_DATABASE_PARAMETERS "
                              "WHERE PARAMETER = 'NLS_CHARACTERSET'");
    }
    // Oracle plans a fetched query for its whole result (optimizer mode ALL_ROWS by default):
    // nothing is set on its sessions (docs/oracle.md).
    QString sessionSetting() const override { return {}; }
    QString sessionSettingState() const override { return {}; }
    QString sessionSettingMade() const override { return {}; }
    QString sessionSettingRestore(const QStringList &) const override { return {}; }
    // Under auto-commit each statement is committed: no transaction stays open.
    QString transactionStartQuery() const override { return {}; }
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
        // Both values go through a single arg() call: with two chained calls, a password
        // containing "%1" or "%2" could itself be taken for a placeholder.
        return QStringLiteral("SET ROLE %1 IDENTIFIED BY \"%2\"").arg(checked(role), password);
    }
    QString routineName(const QString &name) const override { return checked(name); }
    short blobSqlType() const override { return SQL_LONGVARBINARY; }
    // The driver takes SQL_WVARCHAR for NVARCHAR2: compared with a VARCHAR2 column it would be
    // converted (no index), and beside one in a union or CASE refused (ORA-12704).
    short textSqlType(bool longText) const override
    {
        return longText ? SQL_LONGVARCHAR : SQL_VARCHAR;
    }
    // Counted in bytes of the server's character set, not in characters; checkTextBind() compares
    // it with a byte count.
    qsizetype textBindLimit(bool plsqlBlock) const override { return plsqlBlock ? 32767 : 4000; }
    short wideIntegerSqlType() const override { return SQL_NUMERIC; } // NUMBER(19)
    QChar textDecimalSeparator(QChar processSeparator) const override { return processSeparator; }
};

// Each text that has an Oracle counterpart goes through twinned(), and the lambda repeats the call
// on the Oracle dialect with rendered arguments. A new method must do the same, or its PostgreSQL
// text stays unchanged in the recorded Oracle statements.
class PostgreSqlDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::PostgreSQL; }
    QString name() const override { return QStringLiteral("PostgreSQL"); }

    // Like SYSDATE: the wall clock at the start of the statement (not of the transaction),
    // whole seconds, no time zone.
    QString now() const override
    {
        return twinned(
            QStringLiteral("CAST(date_trunc('second', statement_timestamp()) AS timestamp)"),
            [] { return oracle().now(); });
    }
    QString nextValue(const QString &sequence) const override
    {
        // The sequence is named inside a literal, so the check also keeps a quote from ending that
        // literal early.
        return twinned(QStringLiteral("nextval('%1')").arg(checked(sequence).toLower()),
            [&] { return oracle().nextValue(sequence); });
    }
    // SET ROLE changes current_user; Oracle's user stays the login user, which is
    // PostgreSQL's session_user.
    QString currentUser() const override
    {
        return twinned(QStringLiteral("session_user"), [] { return oracle().currentUser(); });
    }
    QString currentUserId() const override
    {
        // The parentheses make this a scalar subquery that can stand wherever an expression can.
        return twinned(QStringLiteral("(SELECT CAST(oid AS integer) FROM pg_catalog.pg_roles "
                                      "WHERE rolname = session_user)"),
            [] { return oracle().currentUserId(); });
    }
    QString truncDate(const QString &expr) const override
    {
        return twinned(QStringLiteral("date_trunc('day', %1)").arg(expr),
            [&] { return oracle().truncDate(tw(expr)); });
    }
    QString addDays(const QString &expr, const QString &days) const override
    {
        // The days have parentheses of their own because the multiplication binds tighter than a
        // sum: "n - 1" becomes "(n - 1) * interval '1 day'", where without them only the 1 would
        // be multiplied.
        return twinned(QStringLiteral("(%1 + (%2) * interval '1 day')").arg(expr, days),
            [&] { return oracle().addDays(tw(expr), tw(days)); });
    }
    QString position(const QString &needle, const QString &haystack) const override
    {
        return twinned(QStringLiteral("STRPOS(%1, %2)").arg(haystack, needle),
            [&] { return oracle().position(tw(needle), tw(haystack)); });
    }
    QString sessionContext(const QString &attribute) const override
    {
        return twinned(context(attribute), [&] { return oracle().sessionContext(attribute); });
    }
    QString functionCall(const QString &name, const QStringList &args) const override
    {
        // The PostgreSQL side uses the name mapped by routineName(), while the twin keeps the name
        // as the caller gave it.
        return twinned(QStringLiteral("%1(%2)").arg(routineName(name), joined(args)),
            [&] { return oracle().functionCall(name, tw(args)); });
    }

    QString serverClockQuery() const override
    {
        // PostgreSQL has no DUAL of its own, so this query and the others that select from it need
        // a relation of that name in the database.
        return twinned(QStringLiteral(R"(SELECT %1 "Data" FROM DUAL)").arg(now()),
            [] { return oracle().serverClockQuery(); });
    }
    QString nextValueQuery(const QString &sequence) const override
    {
        // The inner nextValue() remembers its own shorter twin first. Both stay in the map, and
        // the length order makes the whole query win when it was used as it stands.
        return twinned(QStringLiteral("SELECT %1 SEQUENCIAL FROM DUAL").arg(nextValue(sequence)),
            [&] { return oracle().nextValueQuery(sequence); });
    }
    QString currentUserQuery() const override
    {
        return twinned(
            QStringLiteral(R"(select CAST(session_user AS varchar(128)) "USER" from dual)"),
            [] { return oracle().currentUserQuery(); });
    }
    QString currentUserIdQuery() const override
    {
        return twinned(QStringLiteral(R"(select %1 "CODIGO_USER" from dual)").arg(currentUserId()),
            [] { return oracle().currentUserIdQuery(); });
    }
    QString columnExistsQuery(const QString &column) const override
    {
        const QStringList p = columnParts(column);
        // Lower case because PostgreSQL folds unquoted names that way before storing them, the
        // opposite of Oracle.
        return twinned(QStringLiteral("SELECT COUNT(*) AS existe FROM information_schema.columns "
                                      "WHERE table_schema = '%1' AND table_name = '%2' "
                                      "AND column_name = '%3'")
                           .arg(p[0].toLower(), p[1].toLower(), p[2].toLower()),
            [&] { return oracle().columnExistsQuery(column); });
    }
    QString rowsQuery(const QList<QStringList> &rows, const QStringList &names) const override
    {
        // Rows {1, 2} and {3, 4} with names a and b give "SELECT * FROM (VALUES (1, 2), (3, 4))
        // v(a, b)"; the names are listed once, after the alias.
        QStringList tuples;
        tuples.reserve(rows.size());
        for (const QStringList &values : rows)
            tuples << u'(' + values.join(QStringLiteral(", ")) + u')';
        return twinned(
            QStringLiteral("SELECT * FROM (VALUES %1) v(%2)")
                .arg(tuples.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))),
            [&] {
                // Each value is rendered on its own, because a value may be an expression made by
                // this dialect, such as now().
                QList<QStringList> twins;
                twins.reserve(rows.size());
                for (const QStringList &values : rows)
                    twins << tw(values);
                return oracle().rowsQuery(twins, names);
            });
    }
    QString procedureCall(const QString &name, const QStringList &args) const override
    {
        // CALL needs the parentheses even when there are no arguments.
        return twinned(QStringLiteral("CALL %1(%2)").arg(routineName(name), joined(args)),
            [&] { return oracle().procedureCall(name, tw(args)); });
    }
    QString releaseSavepoint(const QString &savepoint) const override
    {
        return twinned(QStringLiteral("RELEASE SAVEPOINT ") + checked(savepoint),
            [&] { return oracle().releaseSavepoint(savepoint); });
    }
    QString characterSetQuery() const override
    {
        return twinned(QStringLiteral("SELECT CAST(current_setting('server_encoding') AS "
                                      "varchar(64)) AS value"),
            [] { return oracle().characterSetQuery(); });
    }
    // (No twins: Oracle has none of these to run.)
    QString sessionSetting() const override
    {
        // Makes the planner optimise a cursor for reading all its rows; the server's default
        // favours getting the first ones quickly.
        return QStringLiteral("SET cursor_tuple_fraction = 1");
    }
    QString sessionSettingState() const override
    {
        return QStringLiteral("SELECT CAST(setting AS varchar(64)) AS setting, CAST(source AS "
                              "varchar(64)) AS source FROM pg_settings "
                              "WHERE name = 'cursor_tuple_fraction'");
    }
    // The same value that sessionSetting() sets, so the two must change together.
    QString sessionSettingMade() const override { return QStringLiteral("1"); }
    // A value the session set is set again; any other (the server's, the database's or the
    // role's default, the connection's own option) is what RESET gives back, with its source.
    QString sessionSettingRestore(const QStringList &before) const override
    {
        static const QRegularExpression number(
            QStringLiteral("^[0-9]+(\\.[0-9]+)?(e[-+]?[0-9]+)?$"),
            QRegularExpression::CaseInsensitiveOption);
        // Expects the setting and its source, in the column order of sessionSettingState().
        // {"0.5", "session"} gives "SET cursor_tuple_fraction = 0.5", while {"0.1", "default"}, a
        // list of another size or a value that is not a number gives RESET. The number check
        // matters because the value is put into the statement as text.
        if (before.size() != 2 || before.at(1) != u"session"
            || !number.match(before.at(0)).hasMatch())
            return QStringLiteral("RESET cursor_tuple_fraction");
        return QStringLiteral("SET cursor_tuple_fraction = ") + before.at(0);
    }
    QString transactionStartQuery() const override
    {
        // This time stays fixed while a transaction is open, so a different answer means that
        // another transaction has begun.
        return QStringLiteral("SELECT CAST(transaction_timestamp() AS varchar(64)) AS inicio");
    }
    // Membership of the role is what PostgreSQL checks; it has no role passwords. (No twin: the
    // Oracle text holds the password.)
    QString setRole(const QString &role, const QString &) const override
    {
        return QStringLiteral("SET ROLE %1").arg(checked(role).toLower());
    }
    QString routineName(const QString &name) const override
    {
        // PostgreSQL has no packages, so the package becomes a prefix of the routine:
        // "APP.PKG.PROC" turns into "app.pkg__proc". A name of one or two parts is only put in
        // lower case, and the first of two then reads as the schema.
        const QStringList parts = checked(name).toLower().split(u'.');
        if (parts.size() == 3) return parts[0] + u'.' + parts[1] + QStringLiteral("__") + parts[2];
        return parts.join(u'.');
    }
    short blobSqlType() const override { return SQL_VARBINARY; } // bytea
    // psqlODBC sends a wide text untyped whichever character type names it; with the non-national
    // ones it leaks a buffer at every statement that fails (psqlODBC 13.02), so these stay.
    short textSqlType(bool longText) const override
    {
        return longText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    }
    // Negative means no limit, which checkTextBind() tests before comparing.
    qsizetype textBindLimit(bool) const override { return -1; }
    short wideIntegerSqlType() const override { return SQL_BIGINT; }
    // A point whatever separator the process uses, whereas the Oracle dialect hands the process's
    // own back.
    QChar textDecimalSeparator(QChar) const override { return u'.'; }

private:
    static QString context(const QString &attribute)
    {
        // Upper case makes the comparisons below independent of how the caller wrote the
        // attribute. One that is not listed throws while the PostgreSQL text is being built,
        // before any twin is remembered.
        const QString a = checked(attribute).toUpper();
        if (a == u"SESSIONID") return QStringLiteral("CAST(pg_backend_pid() AS text)");
        if (a == u"SESSION_USER" || a == u"OS_USER")
            return QStringLiteral("CAST(session_user AS text)");
        // The server reports no client address for a connection over a local socket; COALESCE
        // turns that null into 'localhost'.
        if (a == u"HOST" || a == u"TERMINAL" || a == u"IP_ADDRESS")
            return QStringLiteral("COALESCE(host(inet_client_addr()), 'localhost')");
        if (a == u"SERVER_HOST")
            return QStringLiteral("COALESCE(host(inet_server_addr()), 'localhost')");
        if (a == u"DB_NAME") return QStringLiteral("CAST(current_database() AS text)");
        if (a == u"CURRENT_SCHEMA") return QStringLiteral("CAST(current_schema() AS text)");
        throw std::invalid_argument(("atributo de sessão desconhecido: " + a).toStdString());
    }
};

} // namespace

bool isPlainName(const QString &name)
{
    // One to three parts joined by dots, each starting with a letter or underscore. "APP.PKG.PROC"
    // passes; "1abc", "a..b", a fourth part, or a name with a space or a quote does not.
    static const QRegularExpression re(
        QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$#]*(\.[A-Za-z_][A-Za-z0-9_$#]*){0,2}$)"));
    return re.match(name).hasMatch();
}

// A quoted name is matched exactly, so each part is first folded as the server folds unquoted
// names: "App.Users" becomes "APP"."USERS" for Oracle and "app"."users" for PostgreSQL. More parts
// than maxParts throw.
QString Dialect::quotedName(const QString &name, int maxParts) const
{
    const QStringList parts = checked(name).split(u'.');
    if (parts.size() > maxParts)
        throw std::invalid_argument(("nome SQL com partes demais: " + name).toStdString());
    QStringList quoted;
    for (const QString &part : parts)
        quoted << u'"' + (kind() == Kind::Oracle ? part.toUpper() : part.toLower()) + u'"';
    if (kind() == Kind::Oracle) return quoted.join(u'.');
    return twinned(quoted.join(u'.'), [&] { return oracle().quotedName(name, maxParts); });
}

// Oracle's driver would send a longer text as a LONG, which a VARCHAR2 column and the SQL
// functions refuse (ORA-01461 and others), after the statement began.
void Dialect::checkTextBind(const QString &field, qsizetype bytes, bool plsqlBlock) const
{
    const qsizetype limit = textBindLimit(plsqlBlock);
    // The limit itself still fits: outside a PL/SQL block Oracle takes 4000 bytes, and 4001
    // throws.
    if (limit < 0 || bytes <= limit) return;
    // A fixed locale, so that the digits are grouped the Brazilian way, 5000 as "5.000", whatever
    // the process's own locale is.
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    throw Error(Error::Parameter,
        QStringLiteral("O texto do campo \"%1\" tem %2 bytes, mais do que os %3 que o banco de "
                       "dados %4 aceita em um campo de texto; nada foi enviado.")
            .arg(field, brasil.toString(static_cast<qlonglong>(bytes)),
                brasil.toString(static_cast<qlonglong>(limit)), name()));
}

bool Dialect::isPlsqlBlock(QStringView sql)
{
    qsizetype i = 0;
    for (;;) {
        while (i < sql.size() && sql[i].isSpace())
            ++i;
        if (sql.mid(i).startsWith(u"--")) {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? sql.size() : end + 1;
        } else if (sql.mid(i).startsWith(u"/*")) {
            const qsizetype end = sql.indexOf(u"*/", i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    // Matches a whole word: "BEGIN" at the end of the text or before a blank or semicolon counts,
    // "BEGINNING" and "BEGIN_X" do not. The test for the end comes first because it keeps the
    // index below in range.
    const auto word = [&](QStringView w) {
        return sql.mid(i).startsWith(w, Qt::CaseInsensitive)
            && (i + w.size() == sql.size()
                || !(sql[i + w.size()].isLetterOrNumber() || sql[i + w.size()] == u'_'));
    };
    return word(u"BEGIN") || word(u"DECLARE");
}

QString Dialect::choose(
    const QString &oracleText, const QString &postgresqlText, SourceLocation from) const
{
    if (Twins::instance().on()) {
        // The pair is remembered only when the PostgreSQL text is the one returned and may turn up
        // in a later statement. The Oracle text is recorded as built with either dialect.
        if (kind() == Kind::PostgreSQL) Twins::instance().remember(postgresqlText, oracleText);
        Twins::instance().built(oracleText, from);
    }
    return kind() == Kind::Oracle ? oracleText : postgresqlText;
}

QStringList Dialect::choose(
    const QStringList &oracleTexts, const QStringList &postgresqlTexts, SourceLocation from) const
{
    if (Twins::instance().on()) {
        // Texts are paired by position, which makes sense only for lists of equal length. With
        // different lengths the Oracle texts are still recorded, but no pair is remembered.
        if (kind() == Kind::PostgreSQL && oracleTexts.size() == postgresqlTexts.size())
            for (qsizetype i = 0; i < oracleTexts.size(); ++i)
                Twins::instance().remember(postgresqlTexts[i], oracleTexts[i]);
        for (const QString &text : oracleTexts)
            Twins::instance().built(text, from);
    }
    return kind() == Kind::Oracle ? oracleTexts : postgresqlTexts;
}

namespace {

// Oracle's multi-byte sets by the converter that counts their bytes (ICU's names, which Qt's
// converters take); AL32UTF8 and UTF8 (CESU-8) are counted without one.
struct Encoded {
    const char16_t *oracle;
    // Null where the table gives no PostgreSQL name for the set; named() skips such a row for that
    // dialect.
    const char16_t *postgresql;
    const char *converter;
};
constexpr Encoded kEncodedSets[] = {
    { u"ZHS16GBK", nullptr, "GBK" },
    { u"ZHS32GB18030", nullptr, "GB18030" },
    { u"ZHS16CGB231280", u"EUC_CN", "GB2312" },
    { u"JA16SJIS", nullptr, "Shift_JIS" },
    { u"JA16SJISTILDE", nullptr, "Shift_JIS" },
    { u"JA16EUC", u"EUC_JP", "EUC-JP" },
    { u"JA16EUCTILDE", nullptr, "EUC-JP" },
    { u"KO16MSWIN949", nullptr, "windows-949" },
    { u"KO16KSC5601", u"EUC_KR", "EUC-KR" },
    { u"ZHT16BIG5", nullptr, "Big5" },
    { u"ZHT16MSWIN950", nullptr, "windows-950" },
    { u"ZHT16HKSCS", nullptr, "Big5-HKSCS" },
};

// Counts the characters that take two UTF-16 units. Size minus this count is the number of
// characters; a surrogate without its partner is not counted here and stays one unit.
qsizetype supplementary(QStringView text)
{
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            ++pairs;
            // Steps over the low half, which has already been counted with its pair.
            ++i;
        }
    return pairs;
}

} // namespace

// Picks how bytes() will count from the name the server reports, ignoring case and outer blanks. A
// name that fits no rule is not an error: it gets the widest count.
CharacterSet CharacterSet::named(Dialect::Kind kind, const QString &name)
{
    CharacterSet set;
    set.m_name = name.trimmed().toUpper();
    const QString &n = set.m_name;
    const bool oracle = kind == Dialect::Kind::Oracle;
    // Oracle names a single-byte set after its region and its 7 or 8 bits (WE8MSWIN1252,
    // US7ASCII); PostgreSQL's are the Latin, Windows, ISO 8859 and KOI8 code pages.
    static const QRegularExpression oracleSingle(QStringLiteral("^[A-Z]+[78][A-Z]"));
    static const QRegularExpression postgresqlSingle(
        QStringLiteral("^(LATIN\\d+|WIN\\d+|ISO_8859_\\d+|KOI8[RU])$"));
    // "UTF8" means different things: in PostgreSQL it is ordinary UTF-8, in Oracle it is CESU-8,
    // which the next branch handles.
    if (oracle ? n == u"AL32UTF8" : (n == u"UTF8" || n == u"SQL_ASCII")) {
        // PostgreSQL's SQL_ASCII stores the bytes as the client sends them: UTF-8 from the
        // Unicode driver.
        set.m_form = Form::Utf8;
    } else if (oracle && n == u"UTF8") {
        set.m_form = Form::Cesu8; // a character past the basic plane as two of three bytes
    } else if ((oracle ? oracleSingle : postgresqlSingle).match(n).hasMatch()) {
        // In WE8MSWIN1252 the letters are followed by 8 and another letter, so it matches.
        // JA16SJIS does not, because its first digit is 1, and goes on to the table below.
        set.m_form = Form::SingleByte;
    } else {
        // Set first as the fallback: it also stays when the table knows the set but this Qt build
        // has no converter for it.
        set.m_form = Form::Widest;
        for (const Encoded &e : kEncodedSets) {
            const char16_t *known = oracle ? e.oracle : e.postgresql;
            if (known && n == QStringView(known) && QStringEncoder(e.converter).isValid()) {
                set.m_form = Form::Encoded;
                set.m_encoder = QString::fromLatin1(e.converter);
            }
        }
    }
    return set;
}

qsizetype CharacterSet::bytes(QStringView text) const
{
    switch (m_form) {
    case Form::Utf8:
        return text::utf8Length(text);
    case Form::Cesu8:
        // A character past the basic plane takes four bytes in UTF-8 but six in CESU-8, two
        // surrogates of three bytes each, hence two more per pair.
        return text::utf8Length(text) + 2 * supplementary(text);
    case Form::SingleByte:
        // One byte for each character, with a surrogate pair counted as one character and not as
        // two.
        return text.size() - supplementary(text);
    case Form::Encoded: {
        // An encoder keeps state between calls, so each text gets a fresh one and nothing is
        // carried over from the text before.
        QStringEncoder encoder(m_encoder.toLatin1().constData());
        return QByteArray(encoder.encode(text)).size();
    }
    case Form::Widest:
        break;
    }
    // Assumes four bytes for each character. A text of two letters and one surrogate pair has four
    // units and one pair, so three characters and 12 bytes.
    return 4 * (text.size() - supplementary(text));
}

// The object is created at the first call and lives until the program ends, so references and
// pointers to it can be kept. The PostgreSQL dialect also calls this to build its twins.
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

// Matches part of the name without regard to case, so "PostgreSQL" is found by "postgres". An
// unknown system gives null, which the caller has to test; the pointers refer to static objects
// and must not be deleted.
const Dialect *Dialect::forDbmsName(const QString &dbmsName)
{
    if (dbmsName.contains(QStringLiteral("oracle"), Qt::CaseInsensitive)) return &oracle();
    if (dbmsName.contains(QStringLiteral("postgres"), Qt::CaseInsensitive)) return &postgresql();
    return nullptr;
}

namespace oracletext {

bool recording()
{
    return Twins::instance().on();
}

// Replaces the one observer of the process and returns the previous one.
Observer setObserver(Observer observer)
{
    return Twins::instance().exchangeObserver(std::move(observer));
}

// Gives the text back unchanged when recording is off, since no twins are stored then.
QString render(const QString &postgresqlText)
{
    return tw(postgresqlText);
}

// Returns the text unchanged, recording or not, so a call can be wrapped around an expression that
// makes a statement.
QString built(const QString &text, SourceLocation from)
{
    if (recording()) Twins::instance().built(text, from);
    return text;
}

// Records only what ran on PostgreSQL, where the Oracle form has to be derived from the twins;
// under the Oracle dialect nothing is written here.
void ranStatement(
    const Dialect &dialect, const QString &sql, const BindKinds &binds, SourceLocation from)
{
    if (recording() && dialect.kind() == Dialect::Kind::PostgreSQL)
        Twins::instance().ran(sql, binds, from.file_name());
}

// Reduces the bind types to kinds that agree across the dialects: a short text is SQL_WVARCHAR for
// PostgreSQL and SQL_VARCHAR for Oracle, yet both are "text", just as SQL_BIGINT and SQL_NUMERIC
// are both "number". A type that is not listed also comes out as "number".
QString kindOf(short sqlType)
{
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return QStringLiteral("text");
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
        return QStringLiteral("date");
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return QStringLiteral("bytes");
    default:
        return QStringLiteral("number");
    }
}

} // namespace oracletext

} // namespace db
