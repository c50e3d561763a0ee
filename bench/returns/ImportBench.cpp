// PathFind returns imported into load lists, at several sizes (orders; routes of 50 orders,
// orders spread over a quarter as many customers, one in ten with a delivery place), beside psql
// doing the same work set-based on the same data: the return, its load lists, the order rows,
// the IN-clause rows, the orders' links, the coordinates, the stored file and the renumbering.
// Both are taken wall to wall (psql's own timing of its statements, so that its start-up is not
// counted) and CPU to CPU (the benchmark's process with its server backend against psql with
// its own, over the same work). Prints each size's runs on each clock (bench/support/Runs.h:
// median, worst, ratio and its spread), the medians of the CPU figures' two parts, and how the
// medians grow from the smallest size to the largest. Each size runs again right after the
// tables the import fills were emptied and analysed, which fails when its median passes three
// times the plain case's (bench::nearPlain).
//
// Then the memory of importing a PathFind return of about 200 MB (routes of 50 orders, each with
// a polyline of 50,000 characters) and a Roadnet return of about 50 MB (37 bytes an order: 1.4
// million orders) whole, each in a child process on its own connection: the file read, every
// order checked and linked, the file stored and the load lists renumbered, one commit; the peak
// above what the child held once connected with the form made, beside the file's size.
//
//   bench_returns_import [--runs N] [--memory-mb MB] [--roadnet-mb MB] [--odbc OPTIONS]
//                        [orders...]
//   (default: 3 runs, 200 and 50 MB, 1000 5000 10000 orders; --runs 0 measures the memory alone,
//   --memory-mb 0 leaves the PathFind return out, --roadnet-mb 0 the Roadnet one; --odbc appends
//   driver options to the connection, e.g. "Protocol=7.4-1")
#include "routing/returns/U_ImportacaoPathFindRotas.h"
#include "routing/returns/U_ImportacaoRoadnetRotas.h"

#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include "bench/support/ChildMemory.h"
#include "bench/support/Cpu.h"
#include "bench/support/Psql.h"
#include "bench/support/Runs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int kPerRoute = 50;
// The vehicles: routes beyond these share their plates.
constexpr int kPlates = 10000;

struct Size {
    int orders;
    int routes() const { return (orders + kPerRoute - 1) / kPerRoute; }
    int customers() const { return std::max(1, orders / 4); }
    int customer(int i) const { return 1 + static_cast<int>((i * 7919LL) % customers()); }
};

QString at(QString line, int from, const QString &value)
{
    if (line.size() < from - 1 + value.size()) line = line.leftJustified(from - 1 + value.size());
    line.replace(from - 1, value.size(), value);
    return line;
}

QString plate(int route)
{
    return QStringLiteral("BEN-%1").arg(route % kPlates, 4, 10, QChar(u'0'));
}

// A PathFind return of `size` orders, a route at a time; each route with a polyline of
// `polyline` characters when that is not 0 (a long route's polyline is what makes a large file).
void writePathFind(QIODevice &out, const Size &size, int polyline = 0)
{
    QByteArray points;
    while (points.size() < polyline)
        points += "_p~iF~ps|U_ulLnnqC";
    points.truncate(polyline);
    for (int r = 0; r < size.routes(); ++r) {
        QString h = at(QString(90, u' '), 1, QStringLiteral("HEADER"));
        h = at(h, 8, plate(r).leftJustified(8));
        h = at(h, 25, QStringLiteral("50"));
        h = at(h, 76, QStringLiteral("   120.5"));
        h = at(h, 84, QStringLiteral("      0"));
        QByteArray bytes = h.toLatin1() + "\r\n";
        if (polyline > 0)
            bytes += at(QStringLiteral("POLY"), 17, QString()).toLatin1() + points + "\r\n";
        for (int i = r * kPerRoute; i < std::min(size.orders, (r + 1) * kPerRoute); ++i) {
            QString d = at(QString(), 1, QStringLiteral("DETALHE"));
            d = at(d, 8, plate(r).leftJustified(8));
            d = at(d, 17, QString::number(kPerRoute - i % kPerRoute).rightJustified(3, u'0'));
            d = at(d, 20, QString::number(size.customer(i)).rightJustified(15, u'0'));
            d = at(d, 44, QString::number(100000 + i).rightJustified(15, u'0'));
            d = at(d, 62, QStringLiteral("-23.550520"));
            d = at(d, 73, QStringLiteral("-46.633308"));
            bytes += d.toLatin1() + "\r\n";
        }
        out.write(bytes);
    }
}

// A Roadnet return of `size` orders in routes of 50, as the planner writes it.
void writeRoadnet(QIODevice &out, const Size &size)
{
    QByteArray chunk;
    for (int i = 0; i < size.orders; ++i) {
        chunk += plate(i / kPerRoute).toLatin1() + ";12,5;" + QByteArray::number(i % kPerRoute + 1)
            + ";2026-12-15;" + QByteArray::number(100000 + i) + ";"
            + QByteArray::number(i / kPerRoute + 1) + "\r\n";
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
}

// psql with the benchmarks' long wait: seeding and resetting a million orders take minutes.
// A script run in the benchmark's psql session: its last statement ended, so that it does not
// run into the next script's first.
void psql(const QString &sql)
{
    bench::psqlTimings(sql.trimmed().endsWith(u';') ? sql : sql + u';');
}

void seed(const Size &size)
{
    psql(QStringLiteral(
        "TRUNCATE velka_ven.retorno_roteirizador, velka_ven.retorno_roteirizador_pedido, "
        "velka_ven.romaneio, velka_ven.pedido, velka_fro.equipamento, velka_fin.cliente, "
        "velka_fin.local_entrega, velka_ven.parametros CASCADE; "
        "INSERT INTO velka_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Bench') "
        "ON CONFLICT DO NOTHING; "
        "INSERT INTO velka_ven.parametros (codigo_empresa, frete_padrao, "
        "atualizar_coordenadas_cliente) VALUES (1, '1', 1); "
        "INSERT INTO velka_fin.cliente (codigo_cliente, razao_social) "
        "SELECT g, 'Cliente ' || g FROM generate_series(1, %3) g; "
        "INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, ativo_inativo) "
        "SELECT g + 1, 'BEN-' || lpad(CAST(g AS text), 4, '0'), 'A' "
        "FROM generate_series(0, %1 - 1) g; "
        "INSERT INTO velka_fin.local_entrega (sequencial_local_entrega, codigo_cliente) "
        "SELECT 500000 + g, 1 + (g * CAST(7919 AS bigint)) % %3 FROM generate_series(0, %2 - 1, "
        "10) g; "
        "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
        "situacao, data_emissao, sequencial_local_entrega) "
        "SELECT 100000 + g, 1, 1 + (g * CAST(7919 AS bigint)) % %3, 'F', now(), "
        "CASE WHEN g % 10 = 0 THEN 500000 + g END FROM generate_series(0, %2 - 1) g; "
        "ANALYZE")
             .arg(std::min(size.routes(), kPlates))
             .arg(size.orders)
             .arg(size.customers()));
}

std::string caseLabel(const Size &size, bool emptied)
{
    return bench::grouped(size.orders) + " orders (" + bench::grouped(size.routes())
        + " load lists)" + (emptied ? ", tables emptied and analysed" : "");
}

// `emptied`: the tables the import fills (the return and its rows, the load lists, the
// rejections, the key rows) analysed once emptied, so that their statistics say they are empty
// while the run fills them, as after a purge.
void reset(bool emptied = false)
{
    psql(QStringLiteral(
        "UPDATE velka_ven.pedido SET sequencial_romaneio = NULL, usuario_inclusao_romaneio = "
        "NULL, data_inclusao_romaneio = NULL, ordem_carregamento = NULL, ordem_entrega = NULL "
        "WHERE sequencial_romaneio IS NOT NULL; "
        "UPDATE velka_fin.cliente SET latitude = NULL, longitude = NULL; "
        "UPDATE velka_fin.local_entrega SET latitude = NULL, longitude = NULL; "
        "DELETE FROM velka_ven.retorno_roteirizador; DELETE FROM velka_ven.romaneio; "
        "ANALYZE velka_ven.pedido%1")
             .arg(emptied
                     ? QStringLiteral("; DELETE FROM velka_ven.retorno_roteirizador_pedido; "
                                      "DELETE FROM velka_ven.retorno_roteirizador_inconsis; "
                                      "DELETE FROM velka_sessao.clausula_in; "
                                      "ANALYZE velka_ven.retorno_roteirizador, "
                                      "velka_ven.retorno_roteirizador_pedido, velka_ven.romaneio, "
                                      "velka_ven.retorno_roteirizador_inconsis, "
                                      "velka_sessao.clausula_in")
                     : QString()));
}

// The same rows, set-based, in one psql session and one transaction.
QString setBased(const Size &size, const QString &file)
{
    return QStringLiteral(
        "BEGIN;"
        "INSERT INTO velka_ven.retorno_roteirizador (id_retorno_roteirizador, codigo_empresa, "
        " data_importacao, nome_arquivo, situacao) "
        " VALUES (nextval('velka_ven.sq_retorno_roteirizador'), 1, now(), 'b.txt', 'F');"
        "INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa, tipo_transporte, "
        " codigo_veiculo, km_final, km_total_viagem_roteirizacao, valor_pedagio, usuario_visto, "
        " data, data_saida) "
        " SELECT 900000 + r, 1, 'PR', r + 1, 120.5, 120.5, 0, 'bench', now(), now() "
        " FROM generate_series(0, %1 - 1) r;"
        "INSERT INTO velka.clausula_in (chave, numero) "
        " SELECT 2, 900000 + r FROM generate_series(0, %1 - 1) r;"
        "INSERT INTO velka_ven.retorno_roteirizador_pedido (id_retorno_roteirizador_pedido, "
        " id_retorno_roteirizador, codigo_empresa, placa, ordem_carregamento, sequencial_pedido) "
        " SELECT nextval('velka_ven.sq_retorno_roteirizador_pedido'), "
        " currval('velka_ven.sq_retorno_roteirizador'), 1, "
        " 'BEN-' || lpad(CAST(g / %3 AS text), 4, '0'), %3 - g % %3, 100000 + g "
        " FROM generate_series(0, %2 - 1) g;"
        "INSERT INTO velka.clausula_in (chave, numero) "
        " SELECT 3, 100000 + g FROM generate_series(0, %2 - 1) g;"
        "UPDATE velka_ven.pedido SET sequencial_romaneio = 900000 + (sequencial_pedido - 100000) "
        " / %3, usuario_inclusao_romaneio = 'bench', data_inclusao_romaneio = now() "
        " WHERE sequencial_pedido BETWEEN 100000 AND 100000 + %2 - 1;"
        "UPDATE velka_fin.local_entrega SET latitude = -23.550520, longitude = -46.633308 "
        " WHERE sequencial_local_entrega IN (SELECT sequencial_local_entrega FROM "
        " velka_ven.pedido WHERE sequencial_pedido BETWEEN 100000 AND 100000 + %2 - 1);"
        "UPDATE velka_fin.cliente SET latitude = -23.550520, longitude = -46.633308 "
        " WHERE codigo_cliente IN (SELECT codigo_cliente FROM velka_ven.pedido WHERE "
        " sequencial_pedido BETWEEN 100000 AND 100000 + %2 - 1 AND sequencial_local_entrega IS "
        " NULL);"
        "UPDATE velka_ven.retorno_roteirizador SET arquivo = pg_read_binary_file('%4');"
        "DO $$ BEGIN FOR r IN 0 .. %1 - 1 LOOP "
        " CALL velka_ven.pkg_romaneio__ajusta_sequencia_pedidos(900000 + r); END LOOP; END $$;"
        "COMMIT;")
        .arg(size.routes())
        .arg(size.orders)
        .arg(kPerRoute)
        .arg(file);
}

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The server reads the stored file of the limit from the folder too.
void readableByAll(const QString &path)
{
    QFile::setPermissions(path,
        QFile::permissions(path) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
}

enum class Planner { PathFind, Roadnet };

// The peak resident memory of importing the file whole in a child process (on a connection of
// its own, the peak taken from once it is connected and the import's form is made) above what
// the child then held; false when the import did not finish or did not succeed.
bool importPeak(Planner planner, const QString &path, double &peakMb)
{
    std::array<long, 2> result { -1, -1 };
    const bool ok = bench::inChild(
        [&](long) {
            std::array<long, 2> out { -1, -1 };
            try {
                db::Database own(QStringLiteral("Bench_Memoria"));
                own.params() = testdb::params();
                own.open();
                TF_ImportacaoPathFindRotas pathFind;
                TF_ImportacaoRoadnetRotas roadnet;
                pathFind.setDatabase(&own);
                roadnet.setDatabase(&own);
                const long before = bench::resetPeak();
                const double id = planner == Planner::PathFind ? pathFind.processaRetorno(path, 1)
                                                               : roadnet.processaRetorno(path, 1);
                out = { bench::statusKb("VmHWM") - before, static_cast<long>(id) };
            } catch (const std::exception &e) {
                std::fprintf(stderr, "the import failed: %s\n", e.what());
            }
            return out;
        },
        result);
    peakMb = static_cast<double>(result[0]) / 1024.0;
    return ok && result[0] >= 0 && result[1] > 0;
}

// The CPU nanoseconds of the backend serving `database`.
double backendCpuNs(db::Database &database)
{
    db::Query q(database);
    q.setSql(bench::backendCpuNsQuery());
    q.open();
    return q.field(0).asString().toDouble();
}

// Imports a return of about `mb` MB whole in a child and prints its peak beside the file's
// size; checks that every order was linked and the whole file stored. False when not.
bool memoryOfImport(Planner planner, const QString &dir, int mb, ui::DialogScript &script)
{
    const bool pathFind = planner == Planner::PathFind;
    // PathFind: a polyline of 50,000 characters per route (about 54 kB a route); Roadnet: about
    // 37 bytes an order.
    constexpr int kPolyline = 50000;
    const double perOrder = pathFind ? (kPolyline + 92.0 + kPerRoute * 84.0) / kPerRoute : 37.0;
    const Size size { static_cast<int>(mb * 1e6 / perOrder) };
    const QString path
        = dir + (pathFind ? QStringLiteral("/grande.txt") : QStringLiteral("/grande.csv"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        if (pathFind)
            writePathFind(f, size, kPolyline);
        else
            writeRoadnet(f, size);
    }
    seed(size);
    const qint64 bytes = QFile(path).size();
    const double fileMb = static_cast<double>(bytes) / (1 << 20);
    double peakMb = 0;
    QElapsedTimer t;
    t.start();
    const bool ok = importPeak(planner, path, peakMb);
    const double seconds = msSince(t) / 1000;
    QFile::remove(path);
    const char *name = pathFind ? "PathFind" : "Roadnet";
    const QString linked = testdb::psql(QStringLiteral(
        "SELECT (SELECT count(*) FROM velka_ven.pedido WHERE sequencial_romaneio IS NOT NULL) "
        "|| ' ' || (SELECT octet_length(arquivo) FROM velka_ven.retorno_roteirizador)"));
    reset();
    if (!ok || linked != QStringLiteral("%1 %2").arg(size.orders).arg(bytes)) {
        std::fprintf(stderr,
            "the %s import of %.0f MB did not finish whole (orders linked and "
            "bytes stored: %s of %d %lld): %s\n",
            name, fileMb, qPrintable(linked), size.orders, static_cast<long long>(bytes),
            script.messages.isEmpty() ? "" : qPrintable(script.messages.last().text));
        return false;
    }
    std::printf("%s return of %.0f MiB (%s orders) imported whole in %.0f s: peak %.0f MiB, %.2f "
                "x the file\n",
        name, fileMb, bench::grouped(size.orders).c_str(), seconds, peakMb, peakMb / fileMb);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    ui::ensureApplication();
    int runs = 3;
    int memoryMb = 200, roadnetMb = 50;
    QString odbc;
    std::vector<Size> sizes;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        bool ok = false;
        if (a == u"--runs" && i + 1 < argc) {
            runs = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
        } else if (a == u"--odbc" && i + 1 < argc) {
            odbc = QString::fromLocal8Bit(argv[++i]);
            ok = true;
        } else if ((a == u"--memory-mb" || a == u"--roadnet-mb") && i + 1 < argc) {
            int &mb = a == u"--memory-mb" ? memoryMb : roadnetMb;
            mb = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            ok = ok && mb >= 0;
        } else {
            sizes.push_back({ a.toInt(&ok) });
            ok = ok && sizes.back().orders > 0;
        }
        if (!ok || runs < 0) {
            std::fprintf(stderr,
                "usage: %s [--runs N] [--memory-mb MB] [--roadnet-mb MB] [--odbc OPTIONS] "
                "[orders...]\n",
                argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = { { 1000 }, { 5000 }, { 10000 } };
    std::sort(sizes.begin(), sizes.end(), [](Size a, Size b) { return a.orders < b.orders; });

    db::Database database(QStringLiteral("Data_Base"));
    database.params() = testdb::params();
    if (!odbc.isEmpty())
        database.params().setValue(
            QStringLiteral("ODBC CONNECTION"), testdb::odbcAttributes() + u';' + odbc);
    database.open();
    ui::DialogScript script;
    QTemporaryDir dir;
    readableByAll(dir.path());
    bench::Report report;
    // Each size twice: as analysed, then right after the tables the import fills were emptied
    // and analysed, both sides alike.
    std::vector<std::pair<Size, bool>> cases;
    for (const Size &size : runs > 0 ? sizes : std::vector<Size> {})
        for (const bool emptied : { false, true })
            cases.push_back({ size, emptied });
    for (const auto &[size, emptied] : cases) {
        if (!emptied) seed(size);
        const QString path = dir.filePath(QStringLiteral("retorno_%1.txt").arg(size.orders));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        writePathFind(f, size);
        f.close();
        f.setPermissions(f.permissions() | QFile::ReadGroup | QFile::ReadOther);
        const std::string label = caseLabel(size, emptied);
        std::vector<double> client, backend, psqlOwn, psqlBackend;
        for (int run = 0; run < runs; ++run) {
            reset(emptied);
            const double backendBefore = backendCpuNs(database);
            const double clientBefore = bench::processCpuMs();
            QElapsedTimer timer;
            timer.start();
            TF_ImportacaoPathFindRotas form;
            form.setDatabase(&database);
            const double id = form.processaRetorno(path, 1);
            const double importMs = msSince(timer);
            client.push_back(bench::processCpuMs() - clientBefore);
            backend.push_back((backendCpuNs(database) - backendBefore) / 1e6);
            if (id <= 0) {
                std::fprintf(stderr, "import of %d orders failed: %s\n", size.orders,
                    script.messages.isEmpty() ? "" : qPrintable(script.messages.last().text));
                return 1;
            }
            try {
                reset(emptied);
                const std::vector<double> ms = bench::psqlTimings(setBased(size, path));
                // (report() may move its cases: asked for each time)
                report(label).add(importMs, std::accumulate(ms.begin(), ms.end(), 0.0));
                reset(emptied);
                const bench::PsqlCpu limit = bench::psqlCpu(setBased(size, path));
                psqlOwn.push_back(limit.psqlMs);
                psqlBackend.push_back(limit.backendMs);
                report(label, bench::Clock::Cpu)
                    .add(client.back() + backend.back(), limit.psqlMs + limit.backendMs);
            } catch (const std::exception &e) {
                std::fprintf(
                    stderr, "the limit did not finish at %d orders: %s\n", size.orders, e.what());
                return 1;
            }
        }
        std::printf("%s, CPU medians: the benchmark %.1f ms and its backend %.1f ms; psql %.1f ms "
                    "and its backend %.1f ms\n",
            label.c_str(), bench::median(client), bench::median(backend), bench::median(psqlOwn),
            bench::median(psqlBackend));
    }
    reset();
    int status = 0;
    if (runs > 0) {
        std::printf("PathFind return import beside psql set-based\n");
        status = report.print();
        for (const Size &size : sizes)
            for (const bench::Clock clock : { bench::Clock::Wall, bench::Clock::Cpu }) {
                const bench::Runs *a = report.find(caseLabel(size, false), clock),
                                  *b = report.find(caseLabel(size, true), clock);
                if (a && b && !bench::nearPlain(*b, *a)) status = 1;
            }
    }
    const std::vector<bench::Runs> &measured = report.cases();
    if (measured.size() > 4) {
        // The analysed cases on the wall clock (each size: wall, CPU, then the emptied ones).
        const bench::Runs &a = measured.front(), &b = measured[measured.size() - 4];
        std::printf("growth %d -> %d orders (x%.1f, medians): import x%.2f, psql x%.2f\n",
            sizes.front().orders, sizes.back().orders,
            static_cast<double>(sizes.back().orders) / sizes.front().orders,
            b.median() / a.median(), b.limitMedian() / a.limitMedian());
    }
    for (const auto &[planner, mb] :
        { std::pair { Planner::PathFind, memoryMb }, { Planner::Roadnet, roadnetMb } })
        if (mb > 0 && !memoryOfImport(planner, dir.path(), mb, script)) status = 1;
    return status;
}
