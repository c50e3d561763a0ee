// The memory a service's answer costs, beside its size: a JSON answer of N MB (a list of routes,
// as a planner or a monitoring provider sends it) read by the HTTP layer alone, and by the one
// call of the monitoring clients with a field looked up in it, as every client step does, with a
// token held for masking (also with the token echoed in the answer, which is masked); and a cargo
// SOAP answer of N MB (a page of loads) read by the SOAP client into its objects, which the peak
// includes. Each run is a child process whose peak resident memory above what it held before is the
// run's; what the path takes for an answer of 1 kB (the network stack's own, the same whatever the
// answer) is measured the same way and taken out. The worst of the runs is printed beside the size
// and the limit (3 times the size). A fake peer in a process of its own serves the answers on
// 127.0.0.1.
//
//   bench_net_answers [--runs N] [MB...]   (default: 3 runs, 20 and 60 MB)
// Prints, per path and size, the fixed part, the worst and the median peak, and the worst above
// the fixed part in times the answer's size, marked OVER past the limit. Exits with 1 when a run
// failed.
#include "monitoring/ClienteIntegracao.h"
#include "monitoring/IntegracaoRest.h"
#include "monitoring/IntegrationLog.h"

#include "net/CoreApplication.h"
#include "net/HttpClient.h"
#include "tests/support/http/FakePeer.h"

#include "soap/HTTPRIO.h"

#include "bench/support/CargoAnswer.h"
#include "bench/support/ChildMemory.h"
#include "bench/support/Sizes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kLimit = 3.0; // times the answer's size

// Routes of a planner's answer until the text reaches `bytes`.
QByteArray routesOf(qint64 bytes)
{
    QByteArray out = "{\"success\":true,\"data\":[";
    for (int i = 0; out.size() < bytes; ++i) {
        if (i) out += ',';
        out += "{\"id\":" + QByteArray::number(i) + ",\"placa\":\"ABC1D23\",\"motorista\":"
            + "\"Jos\\u00e9 da Silva\",\"cliente\":\"Frigor\u00edfico S\u00e3o Jo\u00e3o Ltda\","
            + "\"lat\":-23.5505,\"lng\":-46.6333,\"peso\":1250.5,\"entregue\":false}";
    }
    return out + "]}";
}

const QByteArray kToken = "token-de-acesso-0123456789";

// The answer with the token echoed once near its start, as a failing service echoes a request.
QByteArray echoed(QByteArray routes)
{
    return routes.insert(routes.indexOf("\"motorista\":"), "\"eco\":\"" + kToken + "\",");
}

// A cargo answer page of as many loads as make `bytes` (one at least), as the service sends it
// (`wcf`: every member) or with the members the benchmark sets alone.
QByteArray cargoAnswerOf(qint64 bytes, bool wcf)
{
    const qsizetype perLoad
        = bench::cargo::answerBytes(*bench::cargo::makeAnswer(1000, wcf)).size() / 1000;
    return bench::cargo::answerBytes(
        *bench::cargo::makeAnswer(int(std::max<qint64>(1, bytes / perLoad)), wcf));
}

// The fake peer, in a process of its own started before any thread: the measured children then
// hold nothing of it. Returns its port; `pid` ends it.
quint16 startPeer(const std::vector<int> &sizes, pid_t &pid)
{
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        net::ensureCoreApplication();
        fake::HttpPeer peer;
        for (const int mb : sizes)
            peer.route("GET", "/rotas/" + QByteArray::number(mb),
                fake::Reply(200, { { "Content-Type", "application/json; charset=utf-8" } },
                    routesOf(qint64(mb) << 20)));
        peer.route("GET", "/rotas/0",
            fake::Reply(
                200, { { "Content-Type", "application/json; charset=utf-8" } }, routesOf(1024)));
        // The same answers with the token echoed near their start.
        for (const int mb : sizes)
            peer.route("GET", "/eco/" + QByteArray::number(mb),
                fake::Reply(200, { { "Content-Type", "application/json; charset=utf-8" } },
                    echoed(routesOf(qint64(mb) << 20))));
        peer.route("GET", "/eco/0",
            fake::Reply(200, { { "Content-Type", "application/json; charset=utf-8" } },
                echoed(routesOf(1024))));
        for (const bool wcf : { false, true }) {
            const QByteArray at = wcf ? "/cargas-wcf/" : "/cargas/";
            for (const int mb : sizes)
                peer.route("POST", at + QByteArray::number(mb),
                    fake::Reply(200, { { "Content-Type", "text/xml; charset=utf-8" } },
                        cargoAnswerOf(qint64(mb) << 20, wcf)));
            peer.route("POST", at + "0",
                fake::Reply(
                    200, { { "Content-Type", "text/xml; charset=utf-8" } }, cargoAnswerOf(1, wcf)));
        }
        const quint16 port = peer.port();
        (void)!write(fds[1], &port, sizeof port);
        close(fds[1]);
        pause();
        _exit(0);
    }
    close(fds[1]);
    quint16 port = 0;
    const bool ok = read(fds[0], &port, sizeof port) == sizeof port;
    close(fds[0]);
    return ok ? port : 0;
}

class SilentLog : public monitoring::IntegrationLog {
protected:
    void mostrarLinha(const QString &, const QColor &) override { }
};

struct Path {
    const char *name;
    const char *at; // the peer's path for its answers, the size in MB appended
    // What the path reads of the answer at the URL: its size in bytes, 0 when it failed.
    std::function<long(const QUrl &)> read;
};

// A cargo answer page read by the SOAP client into its objects, which stay held: its size is the
// body's, as the HTTP layer's path counts it; 0 when the call failed.
long readCargo(const QUrl &url)
{
    long size = 0;
    soap::THTTPRIO rio;
    rio.URL = url.toString();
    rio.OnAfterExecute
        = [&size](const QString &, const QByteArray &body) { size = long(body.size()); };
    const auto r = rio.as<WSCargas::ICargas>()->BuscarCarregamentosPendentesIntegracao(0, 100000);
    return r && r->Objeto.value() && !r->Objeto->Itens->empty() ? size : 0L;
}

// The one call of the monitoring clients with a token held for masking, and a field of the
// answer looked up, as every client step does; the answer's size, 0 when the call failed.
long readMonitoring(const QUrl &url)
{
    SilentLog log;
    log.lembrarSegredo(QString::fromLatin1(kToken));
    monitoring::TokenCache tokens;
    tokens.tipo = monitoring::TokenCache::Tipo::Portador;
    tokens.accessToken = QString::fromLatin1(kToken);
    const monitoring::Resposta r = monitoring::executarChamada(
        { "GET", url.toString(), {} }, tokens, {}, QStringLiteral("Bench"), 120000, log);
    const bool ok = r.status == 200
        && monitoring::getCamposJsonString(r.texto, QStringLiteral("success"))
            == QStringLiteral("true")
        && !r.textoExibivel().contains(QString::fromLatin1(kToken));
    return ok ? long(r.texto.size()) : 0L;
}

const Path kPaths[] = {
    { "the HTTP layer", "/rotas/",
        [](const QUrl &url) {
            net::Request r;
            r.url = url;
            const net::Response res = net::send(r);
            return res.status == 200 ? long(res.body.size()) : 0L;
        } },
    { "a monitoring call and a field of it", "/rotas/", &readMonitoring },
    { "the same, the token echoed in the answer", "/eco/", &readMonitoring },
    { "cargo SOAP answer, every member", "/cargas-wcf/", &readCargo },
    { "cargo SOAP answer, members set", "/cargas/", &readCargo },
};

} // namespace

int main(int argc, char **argv)
{
    const auto [runs, sizes] = bench::runsAndSizesFromArguments(argc, argv, 3, { 20, 60 }, 63);
    bench::cargo::registerBinding();
    pid_t peer = 0;
    const quint16 port = startPeer(sizes, peer);
    if (port == 0) {
        std::fprintf(stderr, "the fake peer did not start\n");
        return 1;
    }
    // The worst peak of the runs of a path at an address, in MB; negative when a run failed.
    const auto worstPeak = [&](const Path &path, const QUrl &url, double &median) {
        std::vector<double> peaks;
        for (int run = 0; run < runs; ++run) {
            std::array<long, 2> out { -1, 0 };
            const bool ok = bench::inChild(
                [&](long before) {
                    const long size = path.read(url);
                    return std::array<long, 2> { bench::statusKb("VmHWM") - before, size };
                },
                out);
            if (!ok || out[1] <= 0) return -1.0;
            peaks.push_back(double(out[0]) / 1024.0);
        }
        std::sort(peaks.begin(), peaks.end());
        median = peaks[peaks.size() / 2];
        return peaks.back();
    };
    const auto at = [&](const Path &path, int mb) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2%3")
                        .arg(port)
                        .arg(QString::fromLatin1(path.at))
                        .arg(mb));
    };
    int status = 0;
    std::printf("%-42s %8s %11s %11s %11s %7s %6s\n", "path", "answer", "fixed", "worst", "median",
        "ratio", "limit");
    for (const Path &path : kPaths) {
        double ignored = 0;
        const double fixed = worstPeak(path, at(path, 0), ignored);
        for (const int mb : sizes) {
            double median = 0;
            const double worst = fixed < 0 ? -1 : worstPeak(path, at(path, mb), median);
            if (worst < 0) {
                std::fprintf(stderr, "%s failed at %d MB\n", path.name, mb);
                status = 1;
                continue;
            }
            const double ratio = (worst - fixed) / mb;
            std::printf("%-42s %5d MB %8.1f MB %8.1f MB %8.1f MB %6.2fx %5.1fx%s\n", path.name, mb,
                fixed, worst, median, ratio, kLimit, ratio > kLimit ? "  OVER" : "");
        }
    }
    kill(peer, SIGTERM);
    waitpid(peer, nullptr, 0);
    return status;
}
