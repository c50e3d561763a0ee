#pragma once
// What the SOAP benchmarks share: a value written once as the request of an interface's first
// operation, kept in memory and in a file (for xmllint), and read back the way the client reads a
// document answer; the runs every such benchmark has (write, read, write and read back) and its
// main: the runs at each size beside xmllint, then the closing lines.

#include "soap/Envelope_p.h"
#include "soap/Registry.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "bench/support/XmlThroughput.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {

template<class Interface, class T> struct SoapRoundTrip {
    std::unique_ptr<T> value;
    QByteArray bytes;
    QString file;
    QTemporaryDir dir;

    SoapRoundTrip(std::unique_ptr<T> v, const QString &fileName)
        : value(std::move(v))
    {
        bytes = write();
        file = dir.filePath(fileName);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    QByteArray write() const
    {
        const soap::InterfaceRecord &record
            = *soap::InvRegistry().find(Interface::soapInterface().guid);
        const soap::OperationSpec &op = Interface::soapInterface().operations[0];
        const soap::envelope::Call call { record, record.method(op.name), op, 0, {} };
        const void *args[] = { static_cast<const soap::TRemotable *>(value.get()) };
        return soap::envelope::writeRequest(call, args);
    }

    // Straight from the parser into the objects: Envelope/Body/Op/value.
    static std::unique_ptr<T> read(const QByteArray &bytes)
    {
        std::unique_ptr<T> out;
        soap::envelope::readValue(soap::typeOf<T>(), &out, bytes, 4);
        return out;
    }
};

// One fixture per size, made when first asked for: F(items).
template<class F> F &fixtureOf(int items)
{
    static std::map<int, std::unique_ptr<F>> made;
    auto &f = made[items];
    if (!f) f = std::make_unique<F>(items);
    return *f;
}

// F: a SoapRoundTrip with `items` and `static std::size_t records(const T &)`.
template<class F> void bmWrite(benchmark::State &state, F &f)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(f.write());
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

template<class F> void bmRead(benchmark::State &state, F &f)
{
    for (auto _ : state) {
        auto value = F::read(f.bytes);
        if (F::records(*value) != static_cast<std::size_t>(f.items))
            state.SkipWithError("read back a different number of records");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

template<class F> void bmWriteAndRead(benchmark::State &state, F &f)
{
    for (auto _ : state) {
        const QByteArray bytes = f.write();
        benchmark::DoNotOptimize(F::read(bytes));
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

template<class F> using Run = std::pair<const char *, void (*)(benchmark::State &, F &)>;

// The benchmark's main: the binding registered, the runs at each size (--sizes=, 1000 and 10000
// by default; five repetitions of each unless --benchmark_repetitions says) beside `xmllint
// --stream` over the same bytes, `describe` (extra lines), then the closing lines of `report`
// for the read and the write and read back, per `unit`.
template<class F>
int runRoundTrips(int argc, char **argv, void (*registerBinding)(), const std::vector<Run<F>> &runs,
    const std::function<void(const RepetitionsReporter &, const std::vector<int> &)> &describe,
    const char *unit)
{
    QCoreApplication app(argc, argv);
    const std::vector<int> sizes = sizesFromCommandLine(argc, argv, { 1000, 10000 });
    registerBinding();
    QTemporaryDir dir;
    const double startup = xmllintStartup(dir.path());
    for (const int n : sizes) {
        F &f = fixtureOf<F>(n);
        const std::string suffix = sizeSuffix(n);
        for (const auto &[name, run] : runs)
            benchmark::RegisterBenchmark((name + suffix).c_str(), run, std::ref(f))
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("xmllint" + suffix).c_str(),
            [&f, startup](benchmark::State &s) { xmllintStream(s, f.file, f.bytes, startup); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    std::vector<char *> args = withRepetitions(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    RepetitionsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    describe(reporter, sizes);
    const int status = report(
        reporter, sizes, [](int n) { return fixtureOf<F>(n).bytes.size(); },
        { { "read", "read" }, { "write and read back", "write_and_read" } }, startup, unit);
    benchmark::Shutdown();
    return status;
}

} // namespace bench
