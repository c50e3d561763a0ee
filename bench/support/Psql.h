#pragma once
// psql on the test cluster's database, as the database benchmarks run their limits: a script
// fed on standard input to one session kept for the whole benchmark, with psql's own \timing,
// so that neither its start-up nor a fresh backend's is counted. A psql that fails or does not
// finish is an error, never a figure.

#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// What every psql session of the benchmark runs first: the planner settings the library's
// statements run under (plannedAsTheLibrary), or nothing.
inline QString &sessionSettings()
{
    static QString settings;
    return settings;
}

inline QStringList psqlArguments()
{
    return { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
        QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
        testdb::socketDir(), QStringLiteral("-p"), QStringLiteral("5432"), QStringLiteral("-U"),
        QStringLiteral("postgres"), QStringLiteral("-d"), testdb::databaseName() };
}

// One psql session for the whole benchmark, as the library keeps its connection open: a fresh
// backend's first statements pay for loading the catalog (126-230 ms of CPU against 35-76 for
// the same SELECT the second time), which made a limit run in a session of its own generous.
// Each script runs in it with \timing on, its output read up to a line of our own; the query
// output is reset to psql's standard output after each script.
class PsqlSession {
public:
    PsqlSession()
    {
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        // psql's \timing line is read by its English words ("Time: ... ms"); under the users'
        // locale it is translated.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LANGUAGE"));
        p_.setProcessEnvironment(env);
        p_.start(
            QStringLiteral("psql"), psqlArguments() << QStringLiteral("-f") << QStringLiteral("-"));
        if (!p_.waitForStarted(30'000)) throw std::runtime_error("psql did not start");
        p_.write(sessionSettings().toUtf8()); // untimed
        p_.write("\\timing on\n");
    }
    ~PsqlSession()
    {
        p_.closeWriteChannel();
        if (!p_.waitForFinished(30'000)) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    PsqlSession(const PsqlSession &) = delete;
    PsqlSession &operator=(const PsqlSession &) = delete;

    // What psql prints running the script. Throws when psql fails (the session then ends: the
    // next script starts another) or the script does not finish in five minutes.
    QString run(const QString &script)
    {
        const QByteArray end = "vk-end-" + QByteArray::number(++scripts_);
        p_.write((script + QStringLiteral("\n\\o\n\\echo ")).toUtf8() + end + '\n');
        QByteArray out;
        QElapsedTimer t;
        t.start();
        for (;;) {
            const qsizetype at = out.indexOf(end + '\n');
            if (at >= 0 && (at == 0 || out[at - 1] == '\n')) {
                out.truncate(at);
                return QString::fromUtf8(out);
            }
            if (p_.state() == QProcess::NotRunning)
                throw std::runtime_error(
                    "psql failed: " + QString::fromUtf8(p_.readAllStandardError()).toStdString());
            if (t.elapsed() > 300'000)
                throw std::runtime_error("the psql limit did not finish in 300 s");
            p_.waitForReadyRead(1000);
            out += p_.readAllStandardOutput();
        }
    }

private:
    QProcess p_;
    int scripts_ = 0;
};

// The benchmark's session, started at its first script (or by a call with nothing to run, where
// the library's connection opens) and started again after a failure.
inline QString psqlTimedOutput(const QString &script)
{
    static std::unique_ptr<PsqlSession> session;
    if (!session) session = std::make_unique<PsqlSession>();
    try {
        return session->run(script);
    } catch (...) {
        session.reset();
        throw;
    }
}

// The benchmark's psql sessions planned as the library's statements are on `database`: the
// settings of the planner the library sets (cursor_tuple_fraction, which plans a cursor such as
// psql's FETCH_COUNT for its whole result or for its first rows) read through a query of the
// library on that database, as its own statements run whatever way the library sets them (on
// its session, or on its statements only), and set on the session now and on any started later.
inline void plannedAsTheLibrary(db::Database &database)
{
    db::Query setting(database);
    setting.setSql(QStringLiteral(
        "SELECT CAST(current_setting('cursor_tuple_fraction') AS varchar(32)) AS valor"));
    setting.open();
    const QString value = setting.fieldByName(QStringLiteral("valor")).asString();
    bool number = false;
    value.toDouble(&number);
    if (!number) throw std::runtime_error("cursor_tuple_fraction is not a number");
    sessionSettings() = QStringLiteral("SET cursor_tuple_fraction = %1;\n").arg(value);
    psqlTimedOutput(sessionSettings());
}

// The milliseconds of each statement in psql's \timing output, in order.
inline std::vector<double> timingsOf(const QString &out)
{
    static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
    std::vector<double> ms;
    for (auto it = time.globalMatch(out); it.hasNext();)
        ms.push_back(it.next().captured(1).toDouble());
    return ms;
}

// The milliseconds psql's \timing gives each statement of the script, in order. Throws when
// psql fails or does not finish in five minutes.
inline std::vector<double> psqlTimings(const QString &script)
{
    return timingsOf(psqlTimedOutput(script));
}

// The script's statements (one a line, each ended by ";\n") explained instead of run, the rest
// left out (psql's own commands on the lines before a statement too): a session warmed as a
// library connection that has run other statements on the same tables is (the catalog and the
// plans loaded), nothing written or read.
inline QString explained(const QString &script)
{
    static const QRegularExpression statement(
        QStringLiteral("^(?:\\s*\\\\[^\\n]*\\n)*\\s*((SELECT|INSERT|UPDATE|DELETE|WITH)\\b.*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    for (const QString &s : script.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
        if (const QRegularExpressionMatch m = statement.match(s); m.hasMatch())
            out += QStringLiteral("EXPLAIN ") + m.captured(1) + QStringLiteral(";\n");
    return out;
}

} // namespace bench
