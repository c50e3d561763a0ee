#pragma once
// CPU time beside wall time, for a machine that others share: this process and a server
// backend of the test cluster, which runs on this machine. A
// backend's time is what the kernel counts on the CPU for it (/proc/PID/schedstat), in
// nanoseconds. Either side of a limit taken CPU to CPU may read it: the library's process with
// its backend, or psql with its own.

#include "bench/support/Psql.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

inline double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A process of this machine (a backend: SELECT pg_backend_pid()).
inline double processCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the CPU time of process " + std::to_string(pid));
    return f.readAll().split(' ').value(0).toDouble() / 1e6;
}

// psql running the script: the \timing of its statements and the CPU of its backend while it
// ran them (the backend reads its own schedstat; the bench logs in as the cluster's superuser).
// psql's own CPU is left out: it is its start-up and connection, not the statements' work
// (sending their text costs it next to nothing).
struct PsqlCpuRun {
    std::vector<double> ms;
    double cpuMs = 0; // its backend
};

inline PsqlCpuRun psqlTimingsWithCpu(const QString &script)
{
    const QString mark = QStringLiteral(
        "SELECT 'vk-cpu ' || split_part(pg_read_file('/proc/self/schedstat'), ' ', 1);\n");
    const QString out = psqlTimedOutput(mark + script + mark);
    PsqlCpuRun r;
    r.ms = timingsOf(out);
    if (r.ms.size() < 2) throw std::runtime_error("psql did not time its marks");
    r.ms.erase(r.ms.begin());
    r.ms.pop_back();
    QList<double> marks;
    for (const QString &line : out.split(u'\n'))
        if (line.startsWith(QStringLiteral("vk-cpu "))) marks << line.mid(7).toDouble() / 1e6;
    if (marks.size() != 2) throw std::runtime_error("psql did not print its backend's CPU time");
    r.cpuMs = marks[1] - marks[0];
    return r;
}

// One row, one column: the CPU nanoseconds of the backend that runs it (superuser only).
inline QString backendCpuNsQuery()
{
    return QStringLiteral("SELECT split_part(pg_read_file('/proc/self/schedstat'), ' ', 1)");
}

struct PsqlCpu {
    double backendMs = 0;   // the script's backend, from before its first statement to its end
    double psqlMs = 0;      // the psql process, over the same span (its start-up left out)
    std::vector<double> ms; // psql's \timing of each of the script's statements
};

// Runs `script` in one psql session and gives the CPU its backend and psql spent on it. psql
// reads its own figure through a shell it starts (\!), whose parent it is. Throws when psql
// fails or does not finish in five minutes.
inline PsqlCpu psqlCpu(const QString &script)
{
    const QString cpu = QStringLiteral("\\! echo \"P $(cut -d' ' -f1 /proc/$PPID/schedstat)\"\n"
                                       "SELECT 'B ' || (%1);\n")
                            .arg(backendCpuNsQuery());
    const QString out = psqlTimedOutput(cpu + script + QStringLiteral("\n") + cpu);
    // Each side's figures only grow: the span is the largest less the smallest, whatever order
    // psql and its shell wrote them in.
    std::vector<double> psql, backend;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"P ")) psql.push_back(line.mid(2).toDouble());
        if (line.startsWith(u"B ")) backend.push_back(line.mid(2).toDouble());
    }
    if (psql.size() < 2 || backend.size() < 2) throw std::runtime_error("psql gave no CPU figures");
    const auto spanMs = [](const std::vector<double> &v) {
        return (*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()))
            / 1e6;
    };
    // The two marks' SELECTs are timed too: the first and the last.
    std::vector<double> ms = timingsOf(out);
    if (ms.size() >= 2) ms = std::vector<double>(ms.begin() + 1, ms.end() - 1);
    return { spanMs(backend), spanMs(psql), ms };
}

} // namespace bench
