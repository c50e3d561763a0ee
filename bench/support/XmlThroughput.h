#pragma once
// What the XML benchmarks share: the independent reader they are measured against, and the
// throughputs each run reports for the closing lines.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace bench {

// `xmllint --stream` over the file that holds `bytes`, a process per run as one would use it.
inline void xmllintStream(benchmark::State &state, const QString &file, const QByteArray &bytes)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("xmllint"),
            { QStringLiteral("--stream"), QStringLiteral("--noout"), file });
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            state.SkipWithError("xmllint --stream failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Keeps each benchmark's throughput for the closing lines.
class ThroughputReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.counters.count("bytes_per_second"))
                m_bytesPerSecond[r.benchmark_name()] = r.counters.at("bytes_per_second");
        ConsoleReporter::ReportRuns(runs);
    }

    // MB/s of the benchmark of that name (with or without its "/..." suffix), 0 when it did not
    // run.
    double mb(const char *name) const
    {
        for (const auto &[run, value] : m_bytesPerSecond)
            if (run == name || run.rfind(std::string(name) + "/", 0) == 0) return value / 1e6;
        return 0.0;
    }

private:
    std::map<std::string, double> m_bytesPerSecond;
};

} // namespace bench
