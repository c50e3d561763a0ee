#pragma once
// psql on the test cluster's database, as the database benchmarks run their limits: a script
// fed on standard input with psql's own \timing, so that its start-up is not counted, or one
// statement timed on the wall clock. A psql that fails or does not finish is an error, never a
// figure.

#include "tests/support/database/TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

inline QStringList psqlArguments()
{
    return { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
        QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
        testdb::socketDir(), QStringLiteral("-p"), QStringLiteral("5432"), QStringLiteral("-U"),
        QStringLiteral("postgres"), QStringLiteral("-d"), testdb::databaseName() };
}

// What psql prints running the script with \timing on. Throws when psql fails or does not
// finish in five minutes.
inline QString psqlTimedOutput(const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("psql"), psqlArguments() << QStringLiteral("-f") << QStringLiteral("-"));
    p.write((QStringLiteral("\\timing on\n") + script).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(300'000)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("the psql limit did not finish in 300 s");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(
            "psql failed: " + QString::fromUtf8(p.readAllStandardError()).toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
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

// The wall milliseconds of psql running one statement, its rows to /dev/null; `options` go to
// the server (PGOPTIONS). Throws when psql fails or does not finish in five minutes.
inline double psqlWallMs(const QString &sql, const QString &options = {})
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!options.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGOPTIONS"), options);
        p.setProcessEnvironment(env);
    }
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("psql"), psqlArguments() << QStringLiteral("-c") << sql);
    if (!p.waitForFinished(300'000)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("psql did not finish within five minutes");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(
            "psql failed: " + QString::fromUtf8(p.readAllStandardError()).toStdString());
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace bench
