// The route-planning form's pending list (Localizar: the statement, every row into the grid) at
// several sizes, beside psql running the same statement, values written in, on the same
// database in the same run. psql's own start-up (a trivial statement) is measured and taken
// out, so both figures are the statement's and the rows' time on the same wall clock; psql runs
// without JIT, which only slows this statement down.
//
//   bench_routing_listing [ORDERS...]     (default 1000 5000 10000)
//
// Five items per order, 2,000 customers with a telephone each, 50 products. Best of three runs
// of each. A psql run that fails or does not finish within five minutes is an error.
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "db/Query.h"
#include "framework/U_Library.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 3;

constexpr auto kReference = R"(
INSERT INTO velka_fis.empresa VALUES (1, 'Frigorífico São João Ltda', 'São João') ON CONFLICT DO NOTHING;
INSERT INTO velka_ven.parametros (codigo_empresa, layout_exportacao_dados, caminho_gravacao_arquivo_exp,
    roteirizar_pedidos, roteirizar_pedidos_filtro, identif_envio_cliente_roter)
    VALUES (1, 1, '/tmp', 'L', 'E', 'R') ON CONFLICT DO NOTHING;
INSERT INTO velka_mat.estado VALUES ('SP', 'São Paulo') ON CONFLICT DO NOTHING;
INSERT INTO velka_fin.representante VALUES (1, 'João Batista', 'João') ON CONFLICT DO NOTHING;
INSERT INTO velka_ven.categoria_pedido VALUES (1, 'Venda', 1) ON CONFLICT DO NOTHING;
INSERT INTO velka_ven.produto (codigo_produto, descricao, tipo_unidade_medida, codigo_unidade_medida,
    peso_liquido, peso_medio_estoque)
    SELECT g, 'Produto ' || g, CASE WHEN g % 2 = 0 THEN 'U' ELSE 'P' END, 'KG', 2.5, 3
      FROM generate_series(1, 50) g ON CONFLICT DO NOTHING;
INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, nome_fantazia, endereco, numero, bairro,
    cidade, uf, cep, id_entidade)
    SELECT g, 'Açougue São João ' || g || ' Ltda', 'São João ' || g, 'Rua Conceição', g::text,
           'Centro', 'São Paulo', 'SP', '01010-000', g
      FROM generate_series(1, 2000) g ON CONFLICT DO NOTHING;
INSERT INTO velka_fin.entidade_telefone SELECT g, 1, '(11) 3333-' || lpad(g::text, 4, '0')
  FROM generate_series(1, 2000) g ON CONFLICT DO NOTHING;)";

// %1 orders of company 1 over the last 20 days.
constexpr auto kOrders = R"(
TRUNCATE velka_ven.item_pedido, velka_ven.pedido_integracao, velka_ven.pedido CASCADE;
INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente,
    sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, situacao)
    SELECT g, 1, 1 + g % 2000, 1, 1, current_date - g % 20, 1, 'L'
      FROM generate_series(1, %1) g;
INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, codigo_produto, quantidade,
    valor_unitario)
    SELECT p, k, 1 + (p + k) % 50, 1 + (p * k) % 30, 12.5
      FROM generate_series(1, %1) p, generate_series(1, 5) k;
ANALYZE;)";

double best(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// psql running one statement to /dev/null: its wall time, or nothing when it failed or did not
// finish.
std::optional<double> psqlMs(const QString &sql)
{
    QProcess psql;
    psql.setStandardOutputFile(QProcess::nullDevice());
    // Without JIT: compiling the plan costs psql's literal-valued statement a few hundred
    // milliseconds that the bound statement of the library does not pay.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c jit=off"));
    psql.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), testdb::socketDir(),
            QStringLiteral("-p"), QStringLiteral("5432"), QStringLiteral("-U"),
            QStringLiteral("postgres"), QStringLiteral("-d"), testdb::databaseName(),
            QStringLiteral("-c"), sql });
    if (!psql.waitForFinished(300'000)) {
        psql.kill();
        psql.waitForFinished();
        std::fprintf(stderr, "psql did not finish within five minutes\n");
        return std::nullopt;
    }
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        std::fprintf(stderr, "psql failed: %s\n", psql.readAllStandardError().constData());
        return std::nullopt;
    }
    return msSince(t);
}

struct Figures {
    int orders;
    double listing, limit;
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || n <= 0) {
            std::fprintf(stderr, "usage: %s [ORDERS...]\n", argv[0]);
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty()) sizes = { 1000, 5000, 10000 };
    std::sort(sizes.begin(), sizes.end());

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv(
        "R40718_KP63925_SETTINGS", (settings.path() + QStringLiteral("/lib.ini")).toLocal8Bit());
    testdb::psql(QString::fromUtf8(kReference));

    registerRouting();
    LibraryLoad();
    auto host = std::make_unique<testdb::HostConnection>();
    host->exec(QStringLiteral("CALL velka.pkg_velka__set_empresa(1)"));
    DBSyncImpl(host->handle());
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    TF_IntegracaoPedidosRoteirizacao *form = F_IntegracaoPedidosRoteirizacao;
    if (!form) return 1;
    ui::DialogScript script;

    // The form's own statement with the values it binds written in.
    QString sql = routing::orderListSql(routing::OrderList::Pendentes, db::Dialect::postgresql());
    const QString from = form->edtDataInicial->text(), to = form->edtDataFinal->text();
    auto isoDate = [](const QString &dmy) {
        return QStringLiteral("DATE '%1-%2-%3'").arg(dmy.mid(6, 4), dmy.mid(3, 2), dmy.left(2));
    };
    sql.replace(QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral("1"))
        .replace(QStringLiteral(":DATA_INICIAL"), isoDate(from))
        .replace(QStringLiteral(":DATA_FINAL"), isoDate(to))
        .replace(QStringLiteral(":ID_JANELA_ENTREGA"), QStringLiteral("0"));

    std::vector<Figures> figures;
    for (const int n : sizes) {
        testdb::psql(QString::fromUtf8(kOrders).arg(n));
        std::vector<double> listMs, limitMs, startMs;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            form->B_Localizar->click();
            listMs.push_back(msSince(t));
            if (form->Q_Pedidos->recordCount() != n) {
                std::fprintf(stderr, "listed %d orders of %d\n", form->Q_Pedidos->recordCount(), n);
                return 1;
            }
            const auto start = psqlMs(QStringLiteral("SELECT 1"));
            const auto whole = psqlMs(sql);
            if (!start || !whole) return 1;
            startMs.push_back(*start);
            limitMs.push_back(*whole);
        }
        const double limit = best(limitMs) - best(startMs);
        if (limit <= 0) {
            std::fprintf(stderr, "psql's figure for %d orders is not above its start-up\n", n);
            return 1;
        }
        figures.push_back({ n, best(listMs), limit });
    }

    std::printf(
        "pending list, five items per order, best of %d runs; psql without its start-up\n", kRuns);
    std::printf("%8s %12s %12s %7s\n", "orders", "listing ms", "psql ms", "ratio");
    for (const Figures &f : figures)
        std::printf("%8d %12.1f %12.1f %7.2f\n", f.orders, f.listing, f.limit, f.listing / f.limit);
    if (figures.size() > 1) {
        const Figures &a = figures.front(), &b = figures.back();
        const double rows = static_cast<double>(b.orders) / a.orders;
        std::printf("from %d to %d orders (x%.1f): listing x%.1f, psql x%.1f\n", a.orders, b.orders,
            rows, b.listing / a.listing, b.limit / a.limit);
    }

    LibExitImpl();
    LibraryUnload();
    return 0;
}
