#pragma once
// CPU time, for limits taken CPU to CPU on a loaded machine: the library's process with the
// server backend that serves it, against psql with its own backend. A backend reads its own
// figure (the kernel's run time of the process, in nanoseconds), so the connection's start-up
// is never counted on either side.

#include "tests/support/database/TestDatabase.h"

#include <QProcess>
#include <QStringList>

#include <time.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// This process's CPU time, every thread, in milliseconds.
inline double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// One row, one column: the CPU nanoseconds of the backend that runs it (superuser only).
inline QString backendCpuNsQuery()
{
    return QStringLiteral("SELECT split_part(pg_read_file('/proc/self/schedstat'), ' ', 1)");
}

struct PsqlCpu {
    double backendMs = 0; // the script's backend, from before its first statement to its end
    double psqlMs = 0;    // the psql process, over the same span (its start-up left out)
};

// Runs `script` in one psql session and gives the CPU its backend and psql spent on it. psql
// reads its own figure through a shell it starts (\!), whose parent it is. Throws when psql
// fails or does not finish in five minutes.
inline PsqlCpu psqlCpu(const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), testdb::socketDir(),
            QStringLiteral("-p"), QStringLiteral("5432"), QStringLiteral("-U"),
            QStringLiteral("postgres"), QStringLiteral("-d"), testdb::databaseName(),
            QStringLiteral("-f"), QStringLiteral("-") });
    const QString cpu = QStringLiteral("\\! echo \"P $(cut -d' ' -f1 /proc/$PPID/schedstat)\"\n"
                                       "SELECT 'B ' || (%1);\n")
                            .arg(backendCpuNsQuery());
    p.write((cpu + script + QStringLiteral("\n") + cpu).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(300'000)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("psql did not finish in 300 s");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(
            "psql failed: " + QString::fromUtf8(p.readAllStandardError()).toStdString());
    // Each side's figures only grow: the span is the largest less the smallest, whatever order
    // psql and its shell wrote them in.
    std::vector<double> psql, backend;
    for (const QString &line :
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"P ")) psql.push_back(line.mid(2).toDouble());
        if (line.startsWith(u"B ")) backend.push_back(line.mid(2).toDouble());
    }
    if (psql.size() < 2 || backend.size() < 2) throw std::runtime_error("psql gave no CPU figures");
    const auto spanMs = [](const std::vector<double> &v) {
        return (*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()))
            / 1e6;
    };
    return { spanMs(backend), spanMs(psql) };
}

} // namespace bench
