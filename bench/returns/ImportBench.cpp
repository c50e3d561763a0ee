// PathFind returns imported into load lists, at several sizes (orders; routes of 50 orders,
// orders spread over a quarter as many customers, one in ten with a delivery place), beside psql
// doing the same work set-based on the same data: the return, its load lists, the order rows,
// the IN-clause rows, the orders' links, the coordinates, the stored file and the renumbering.
// Both are taken wall to wall (psql's own timing of its statements, so that its start-up is not
// counted) and CPU to CPU (the benchmark's process and its server backend against psql and its
// backend, over the same work). Prints the best of the runs at each size, the ratios, and how
// both grow from the smallest size to the largest.
//
// Then the memory that reading a Roadnet return of 200 MB takes (the file read whole, its lines
// read one at a time as the import reads them), in a child process, beside the file's size.
//
//   bench_returns_import [--runs N] [--roadnet-mb MB] [--odbc OPTIONS] [orders...]
//   (default: 3 runs, 200 MB, 1000 5000 10000 orders; --roadnet-mb 0 leaves the memory out;
//   --odbc appends driver options to the connection, e.g. "Protocol=7.4-1")
#include "routing/returns/ReturnFiles.h"
#include "routing/returns/U_ImportacaoPathFindRotas.h"

#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include "bench/support/ChildMemory.h"
#include "bench/support/Cpu.h"
#include "bench/support/Psql.h"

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
    return QStringLiteral("BEN-%1").arg(route, 4, 10, QChar(u'0'));
}

QByteArray returnFile(const Size &size)
{
    QByteArray bytes;
    for (int r = 0; r < size.routes(); ++r) {
        QString h = at(QString(90, u' '), 1, QStringLiteral("HEADER"));
        h = at(h, 8, plate(r).leftJustified(8));
        h = at(h, 25, QStringLiteral("50"));
        h = at(h, 76, QStringLiteral("   120.5"));
        h = at(h, 84, QStringLiteral("      0"));
        bytes += h.toLatin1() + "\r\n";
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
    }
    return bytes;
}

void seed(const Size &size)
{
    testdb::psql(QStringLiteral(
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
        "SELECT 500000 + g, 1 + (g * 7919) % %3 FROM generate_series(0, %2 - 1, 10) g; "
        "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
        "situacao, data_emissao, sequencial_local_entrega) "
        "SELECT 100000 + g, 1, 1 + (g * 7919) % %3, 'F', now(), "
        "CASE WHEN g % 10 = 0 THEN 500000 + g END FROM generate_series(0, %2 - 1) g; "
        "ANALYZE")
                     .arg(size.routes())
                     .arg(size.orders)
                     .arg(size.customers()));
}

void reset()
{
    testdb::psql(QStringLiteral(
        "UPDATE velka_ven.pedido SET sequencial_romaneio = NULL, usuario_inclusao_romaneio = "
        "NULL, data_inclusao_romaneio = NULL, ordem_carregamento = NULL, ordem_entrega = NULL "
        "WHERE sequencial_romaneio IS NOT NULL; "
        "UPDATE velka_fin.cliente SET latitude = NULL, longitude = NULL; "
        "UPDATE velka_fin.local_entrega SET latitude = NULL, longitude = NULL; "
        "DELETE FROM velka_ven.retorno_roteirizador; DELETE FROM velka_ven.romaneio; "
        "ANALYZE velka_ven.pedido"));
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

// A Roadnet return of about `mb` MB: routes of 50 lines, as the planner writes them.
QString writeRoadnet(const QString &path, int mb)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const qint64 target = static_cast<qint64>(mb) * 1000 * 1000;
    QByteArray chunk;
    qint64 written = 0;
    for (int i = 0; written < target; ++i) {
        chunk += plate(i / kPerRoute % 10000).toLatin1() + ";12,5;"
            + QByteArray::number(i % kPerRoute + 1) + ";2026-12-15;"
            + QByteArray::number(100000 + i) + ";" + QByteArray::number(i / kPerRoute + 1) + "\r\n";
        if (chunk.size() > (1 << 20)) {
            written += f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return path;
}

// The peak resident memory of reading the file (its bytes and its lines, one at a time) above
// what the child held before, and the lines read.
bool roadnetPeak(const QString &path, double &peakMb, long &lines)
{
    std::array<long, 2> result { -1, 0 };
    const bool ok = bench::inChild(
        [&](long before) {
            std::array<long, 2> out { -1, 0 };
            try {
                QFile f(path);
                f.open(QIODevice::ReadOnly);
                const QByteArray bytes = f.readAll();
                routing::RoadnetReader reader(bytes, QStringLiteral("roadnet.csv"));
                routing::RoadnetLine line;
                while (reader.next(line))
                    ++out[1];
                out[0] = bench::statusKb("VmHWM") - before;
            } catch (const std::exception &e) {
                std::fprintf(stderr, "reading the Roadnet return failed: %s\n", e.what());
            }
            return out;
        },
        result);
    peakMb = static_cast<double>(result[0]) / 1024.0;
    lines = result[1];
    return ok && result[0] >= 0;
}

struct Result {
    int orders;
    double import, limit;
    double importCpu, limitCpu;
    double clientCpu, psqlCpu; // the client's and psql's parts of the CPU figures
};

// The CPU nanoseconds of the backend serving `database`.
double backendCpuNs(db::Database &database)
{
    db::Query q(database);
    q.setSql(bench::backendCpuNsQuery());
    q.open();
    return q.field(0).asString().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    ui::ensureApplication();
    int runs = 3;
    int roadnetMb = 200;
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
        } else if (a == u"--roadnet-mb" && i + 1 < argc) {
            roadnetMb = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            ok = ok && roadnetMb >= 0;
        } else {
            sizes.push_back({ a.toInt(&ok) });
            ok = ok && sizes.back().orders > 0;
        }
        if (!ok || runs < 1) {
            std::fprintf(stderr,
                "usage: %s [--runs N] [--roadnet-mb MB] [--odbc OPTIONS] [orders...]\n", argv[0]);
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
    // The server reads the stored file from here too.
    QFile::setPermissions(dir.path(),
        QFile::permissions(dir.path()) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    std::vector<Result> results;
    for (const Size &size : sizes) {
        seed(size);
        const QString path = dir.filePath(QStringLiteral("retorno_%1.txt").arg(size.orders));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(returnFile(size));
        f.close();
        f.setPermissions(f.permissions() | QFile::ReadGroup | QFile::ReadOther);
        std::vector<double> importMs, limitMs, importCpu, limitCpu, clientCpu, psqlCpu;
        for (int run = 0; run < runs; ++run) {
            reset();
            const double serverBefore = backendCpuNs(database);
            const double clientBefore = bench::processCpuMs();
            QElapsedTimer timer;
            timer.start();
            TF_ImportacaoPathFindRotas form;
            form.setDatabase(&database);
            const double id = form.processaRetorno(path, 1);
            importMs.push_back(msSince(timer));
            clientCpu.push_back(bench::processCpuMs() - clientBefore);
            importCpu.push_back(clientCpu.back() + (backendCpuNs(database) - serverBefore) / 1e6);
            if (id <= 0) {
                std::fprintf(stderr, "import of %d orders failed: %s\n", size.orders,
                    script.messages.isEmpty() ? "" : qPrintable(script.messages.last().text));
                return 1;
            }
            reset();
            try {
                // psql's own timing of each statement: its start-up is not counted.
                const std::vector<double> ms = bench::psqlTimings(setBased(size, path));
                limitMs.push_back(std::accumulate(ms.begin(), ms.end(), 0.0));
            } catch (const std::exception &e) {
                std::fprintf(
                    stderr, "the limit did not finish at %d orders: %s\n", size.orders, e.what());
                return 1;
            }
            // The same work again, CPU to CPU.
            reset();
            try {
                const bench::PsqlCpu cpu = bench::psqlCpu(setBased(size, path));
                psqlCpu.push_back(cpu.psqlMs);
                limitCpu.push_back(cpu.backendMs + cpu.psqlMs);
            } catch (const std::exception &e) {
                std::fprintf(
                    stderr, "the limit did not finish at %d orders: %s\n", size.orders, e.what());
                return 1;
            }
        }
        const auto at = [](const std::vector<double> &v) {
            return std::min_element(v.begin(), v.end()) - v.begin();
        };
        const Result r { size.orders, importMs[at(importMs)], limitMs[at(limitMs)],
            importCpu[at(importCpu)], limitCpu[at(limitCpu)], clientCpu[at(importCpu)],
            psqlCpu[at(limitCpu)] };
        results.push_back(r);
        std::printf("%6d orders (%4d load lists): import %9.1f ms, psql set-based %8.1f ms, "
                    "ratio %.2f (best of %d)\n",
            r.orders, sizes[results.size() - 1].routes(), r.import, r.limit, r.import / r.limit,
            runs);
        std::printf(
            "       CPU to CPU: import %9.1f ms (client %.1f, its backend %.1f), psql %8.1f "
            "ms (psql %.1f, its backend %.1f), ratio %.2f (best of %d)\n",
            r.importCpu, r.clientCpu, r.importCpu - r.clientCpu, r.limitCpu, r.psqlCpu,
            r.limitCpu - r.psqlCpu, r.importCpu / r.limitCpu, runs);
        std::fflush(stdout);
    }
    reset();
    if (results.size() > 1) {
        const Result &a = results.front(), &b = results.back();
        std::printf("growth %d -> %d orders (x%.1f): import x%.2f, psql x%.2f\n", a.orders,
            b.orders, static_cast<double>(b.orders) / a.orders, b.import / a.import,
            b.limit / a.limit);
    }
    if (roadnetMb > 0) {
        const QString path = writeRoadnet(dir.filePath(QStringLiteral("roadnet.csv")), roadnetMb);
        const double fileMb = static_cast<double>(QFile(path).size()) / (1 << 20);
        double peakMb = 0;
        long lines = 0;
        if (!roadnetPeak(path, peakMb, lines)) {
            std::fprintf(stderr, "the Roadnet memory measurement did not finish\n");
            return 1;
        }
        std::printf("Roadnet return of %.0f MB (%ld lines) read: peak %.0f MB, %.2f x the file\n",
            fileMb, lines, peakMb, peakMb / fileMb);
    }
    return 0;
}
