#pragma once
// CPU time beside wall time, for a machine that others share: this process and a server
// backend of the test cluster, which runs on this machine. A
// backend's time is what the kernel counts on the CPU for it (/proc/PID/schedstat), in
// nanoseconds.

#include "bench/support/Psql.h"

#include <QFile>
#include <QStringList>

#include <ctime>
#include <stdexcept>
#include <string>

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

} // namespace bench
