// The route-planning form with N pending orders of five items each (sizes from the command
// line, default 1000 10000):
// - listing (Localizar: the statement, every row into the grid) beside the same SELECT through
//   psql in the same run;
// - Gerar of all N (generic files and bookkeeping in one transaction) beside its limit: psql
//   doing the same bookkeeping set-based (the orders into the IN-clause, the update and the
//   insert, in one transaction; psql's own \timing, so its start-up is not counted) plus
//   writing the same bytes.
// Best of three runs each; a limit that does not finish is an error. Prints how the figures grow
// from the smallest size to the largest.
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/plannerfiles/PlannerTextFiles.h"

#include "db/Query.h"
#include "framework/U_Library.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;

// Orders of company 1 over the last 20 days, five items each, 2,000 customers.
constexpr auto kData = R"(
INSERT INTO velka_fis.empresa VALUES (1, 'Frigorífico São João Ltda', 'São João') ON CONFLICT DO NOTHING;
INSERT INTO velka_ven.parametros (codigo_empresa, layout_exportacao_dados, caminho_gravacao_arquivo_exp,
    roteirizar_pedidos, roteirizar_pedidos_filtro, identif_envio_cliente_roter)
    VALUES (1, 1, '%2', 'L', 'E', 'R') ON CONFLICT DO NOTHING;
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
  FROM generate_series(1, 2000) g ON CONFLICT DO NOTHING;
INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente,
    sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, situacao)
    SELECT g, 1, 1 + g % 2000, 1, 1, current_date - g % 20, 1, 'L'
      FROM generate_series(1, %1) g ON CONFLICT DO NOTHING;
INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, codigo_produto, quantidade,
    valor_unitario)
    SELECT p, k, 1 + (p + k) % 50, 1 + (p * k) % 30, 12.5
      FROM generate_series(1, %1) p, generate_series(1, 5) k ON CONFLICT DO NOTHING;
ANALYZE;)";

double best(std::vector<double> times)
{
    return *std::min_element(times.begin(), times.end());
}

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The sum of psql's \timing lines for the script; throws when psql fails or does not finish.
double psqlTimed(const QString &script, int statements)
{
    QProcess p;
    p.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), testdb::socketDir(),
            QStringLiteral("-p"), QStringLiteral("5432"), QStringLiteral("-U"),
            QStringLiteral("postgres"), QStringLiteral("-d"), testdb::databaseName(),
            QStringLiteral("-f"), QStringLiteral("-") });
    p.write((QStringLiteral("\\timing on\n") + script).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(300'000)) {
        p.kill();
        throw std::runtime_error("the psql limit did not finish in 300 s");
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0)
        throw std::runtime_error(
            "psql failed: " + QString::fromUtf8(p.readAllStandardError()).toStdString());
    static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
    double ms = 0;
    int n = 0;
    for (auto it = time.globalMatch(out); it.hasNext(); ++n)
        ms += it.next().captured(1).toDouble();
    if (n != statements)
        throw std::runtime_error("psql timed " + std::to_string(n) + " statements of "
            + std::to_string(statements) + ": " + out.toStdString());
    return ms;
}

// The bookkeeping of a Gerar of every order 1..n into `file`, set-based, as psql runs it.
QString bookkeeping(int n, const QString &file)
{
    return QStringLiteral(
        "BEGIN;\n"
        "DELETE FROM velka.clausula_in WHERE chave = 1;\n"
        "INSERT INTO velka.clausula_in (chave, numero) SELECT 1, g FROM generate_series(1, %1) g;\n"
        "UPDATE velka_ven.pedido_integracao pi SET situacao_pedido = (SELECT p.situacao FROM "
        "velka_ven.pedido p WHERE p.sequencial_pedido = pi.sequencial_pedido), "
        "situacao_integracao = 'E', nome_arquivo = '%2' WHERE pi.sequencial_pedido IN (SELECT "
        "ci.numero FROM velka.clausula_in ci WHERE ci.chave = 1);\n"
        "INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido, "
        "situacao_pedido, situacao_integracao, nome_arquivo) SELECT "
        "nextval('velka_ven.sq_pedido_integracao'), p.sequencial_pedido, p.situacao, 'E', '%2' "
        "FROM velka_ven.pedido p WHERE p.sequencial_pedido IN (SELECT ci.numero FROM "
        "velka.clausula_in ci WHERE ci.chave = 1) AND NOT EXISTS (SELECT 1 FROM "
        "velka_ven.pedido_integracao x WHERE x.sequencial_pedido = p.sequencial_pedido);\n"
        "COMMIT;\n")
        .arg(n)
        .arg(file);
}

struct Figures {
    int orders;
    double list, listLimit, gerar, gerarLimit;
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = { 1'000, 10'000 };
    std::sort(sizes.begin(), sizes.end());
    if (sizes.front() <= 0) {
        std::fprintf(stderr, "usage: %s [orders ...]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings, out;
    qputenv(
        "R40718_KP63925_SETTINGS", (settings.path() + QStringLiteral("/lib.ini")).toLocal8Bit());
    testdb::psql(QString::fromUtf8(kData).arg(sizes.front()).arg(out.path()));

    registerRouting();
    LibraryLoad();
    auto host = std::make_unique<testdb::HostConnection>();
    host->exec(QStringLiteral("CALL velka.pkg_velka__set_empresa(1)"));
    DBSyncImpl(host->handle());
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    TF_IntegracaoPedidosRoteirizacao *form = F_IntegracaoPedidosRoteirizacao;
    if (!form) return 1;
    ui::DialogScript script;

    std::vector<Figures> figures;
    try {
        for (const int orders : sizes) {
            testdb::psql(QString::fromUtf8(kData).arg(orders).arg(out.path()));
            Figures f { orders, 0, 0, 0, 0 };
            // Listing beside psql with the same statement, values written in.
            QString sql
                = routing::orderListSql(routing::OrderList::Pendentes, db::Dialect::postgresql());
            const QString from = form->edtDataInicial->text(), to = form->edtDataFinal->text();
            auto isoDate = [](const QString &dmy) {
                return QStringLiteral("DATE '%1-%2-%3'")
                    .arg(dmy.mid(6, 4), dmy.mid(3, 2), dmy.left(2));
            };
            sql.replace(QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral("1"))
                .replace(QStringLiteral(":DATA_INICIAL"), isoDate(from))
                .replace(QStringLiteral(":DATA_FINAL"), isoDate(to))
                .replace(QStringLiteral(":ID_JANELA_ENTREGA"), QStringLiteral("0"));
            host->exec(QStringLiteral("DELETE FROM velka_ven.pedido_integracao"));
            std::vector<double> listMs, psqlMs;
            for (int run = 0; run < kRuns; ++run) {
                QElapsedTimer t;
                t.start();
                form->B_Localizar->click();
                listMs.push_back(msSince(t));
                if (form->Q_Pedidos->recordCount() != orders)
                    throw std::runtime_error(
                        "listed " + std::to_string(form->Q_Pedidos->recordCount()) + " orders");
                psqlMs.push_back(
                    psqlTimed(QStringLiteral("\\o /dev/null\n") + sql + QStringLiteral(";\n"), 1));
            }
            f.list = best(listMs);
            f.listLimit = best(psqlMs);

            // Gerar of every order, three times (the orders move to Enviados: put back between).
            std::vector<double> gerarMs, limitMs;
            for (int run = 0; run < kRuns; ++run) {
                host->exec(QStringLiteral("DELETE FROM velka_ven.pedido_integracao"));
                for (const QString &file : QDir(out.path()).entryList(QDir::Files))
                    QFile::remove(out.filePath(file));
                form->B_Localizar->click();
                form->b_SelecionarTodos->click();
                script.answer(ui::Button::Yes);
                QElapsedTimer t;
                t.start();
                form->B_Gerar->click();
                gerarMs.push_back(msSince(t));
                const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
                if (files.size() != 2
                    || host->scalar(
                           QStringLiteral("SELECT count(*) FROM velka_ven.pedido_integracao"))
                        != QString::number(orders))
                    throw std::runtime_error("Gerar wrote " + std::to_string(files.size())
                        + " files or recorded another number of orders");
                QByteArray bytes;
                for (const QString &file : files) {
                    QFile in(out.filePath(file));
                    if (!in.open(QIODevice::ReadOnly)) return 1;
                    bytes += in.readAll();
                }
                // The limit: the same bookkeeping set-based in psql, the same bytes written.
                host->exec(QStringLiteral("DELETE FROM velka_ven.pedido_integracao"));
                const double statements = psqlTimed(bookkeeping(orders, files.last()), 6);
                t.restart();
                QFile copy(out.filePath(QStringLiteral("alone.bin")));
                if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()
                    || !copy.flush())
                    return 1;
                copy.close();
                limitMs.push_back(statements + msSince(t));
                QFile::remove(copy.fileName());
                if (host->scalar(QStringLiteral("SELECT count(*) FROM velka_ven.pedido_integracao"))
                    != QString::number(orders))
                    throw std::runtime_error("the psql limit recorded another number of orders");
            }
            f.gerar = best(gerarMs);
            f.gerarLimit = best(limitMs);
            figures.push_back(f);
            std::printf("%6d orders: Localizar %8.1f ms, psql SELECT %8.1f ms, ratio %.2f\n",
                orders, f.list, f.listLimit, f.list / f.listLimit);
            std::printf("%6d orders: Gerar     %8.1f ms, limit      %8.1f ms, ratio %.2f\n", orders,
                f.gerar, f.gerarLimit, f.gerar / f.gerarLimit);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    const Figures &a = figures.front(), &b = figures.back();
    if (figures.size() > 1)
        std::printf("from %d to %d orders (x%.1f): Localizar x%.1f, its limit x%.1f; Gerar x%.1f, "
                    "its limit x%.1f\n",
            a.orders, b.orders, double(b.orders) / a.orders, b.list / a.list,
            b.listLimit / a.listLimit, b.gerar / a.gerar, b.gerarLimit / a.gerarLimit);
    std::printf("best of %d runs each; limits measured in the same run on the same clock\n", kRuns);

    LibExitImpl();
    LibraryUnload();
    return 0;
}
