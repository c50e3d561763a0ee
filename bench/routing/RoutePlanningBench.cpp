// The route-planning form with 10,000 pending orders of 50,000 items:
// - listing (Localizar: the statement, every row into the grid) beside the same SELECT through
//   psql in the same run;
// - Gerar of all 10,000 (files and bookkeeping) beside writing the same bytes alone.
// Best of three runs each.
#include "routing/PlannerTextFiles.h"
#include "routing/RoutingRegistration.h"
#include "routing/U_IntegracaoPedidosRoteirizacao.h"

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
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kOrders = 10'000;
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings, out;
    qputenv(
        "R40718_KP63925_SETTINGS", (settings.path() + QStringLiteral("/lib.ini")).toLocal8Bit());
    testdb::psql(QString::fromUtf8(kData).arg(kOrders).arg(out.path()));

    registerRouting();
    LibraryLoad();
    auto host = std::make_unique<testdb::HostConnection>();
    host->exec(QStringLiteral("CALL velka.pkg_velka__set_empresa(1)"));
    DBSyncImpl(host->handle());
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    TF_IntegracaoPedidosRoteirizacao *form = F_IntegracaoPedidosRoteirizacao;
    if (!form) return 1;
    ui::DialogScript script;

    // Listing beside psql with the same statement, values written in.
    QString sql = routing::orderListSql(routing::OrderList::Pendentes, db::Dialect::postgresql());
    const QString from = form->edtDataInicial->text(), to = form->edtDataFinal->text();
    auto isoDate = [](const QString &dmy) {
        return QStringLiteral("DATE '%1-%2-%3'").arg(dmy.mid(6, 4), dmy.mid(3, 2), dmy.left(2));
    };
    sql.replace(QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral("1"))
        .replace(QStringLiteral(":DATA_INICIAL"), isoDate(from))
        .replace(QStringLiteral(":DATA_FINAL"), isoDate(to))
        .replace(QStringLiteral(":ID_JANELA_ENTREGA"), QStringLiteral("0"));
    std::vector<double> listMs, psqlMs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        form->B_Localizar->click();
        listMs.push_back(msSince(t));
        if (form->Q_Pedidos->recordCount() != kOrders) {
            std::fprintf(stderr, "listed %d orders\n", form->Q_Pedidos->recordCount());
            return 1;
        }
        QProcess psql;
        psql.setStandardOutputFile(QProcess::nullDevice());
        t.restart();
        psql.start(QStringLiteral("psql"),
            { QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-h"),
                testdb::socketDir(), QStringLiteral("-p"), QStringLiteral("5432"),
                QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"),
                testdb::databaseName(), QStringLiteral("-c"), sql });
        if (!psql.waitForFinished(300'000) || psql.exitCode() != 0) return 1;
        psqlMs.push_back(msSince(t));
    }

    // Gerar of every order, three times (the orders move to Enviados: put them back between).
    std::vector<double> gerarMs, bytesMs;
    for (int run = 0; run < kRuns; ++run) {
        host->exec(QStringLiteral("DELETE FROM velka_ven.pedido_integracao"));
        for (const QString &f : QDir(out.path()).entryList(QDir::Files))
            QFile::remove(out.filePath(f));
        form->B_Localizar->click();
        form->b_SelecionarTodos->click();
        script.answer(ui::Button::Yes);
        QElapsedTimer t;
        t.start();
        form->B_Gerar->click();
        gerarMs.push_back(msSince(t));
        const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
        if (files.size() != 2
            || host->scalar(QStringLiteral("SELECT count(*) FROM velka_ven.pedido_integracao"))
                != QString::number(kOrders)) {
            std::fprintf(stderr, "Gerar wrote %lld files\n", static_cast<long long>(files.size()));
            return 1;
        }
        // The same bytes written alone.
        QByteArray bytes;
        for (const QString &f : files) {
            QFile in(out.filePath(f));
            if (!in.open(QIODevice::ReadOnly)) return 1;
            bytes += in.readAll();
        }
        t.restart();
        QFile copy(out.filePath(QStringLiteral("alone.bin")));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()) return 1;
        copy.close();
        bytesMs.push_back(msSince(t));
        QFile::remove(copy.fileName());
    }

    std::printf("orders: %d pending, %d items, best of %d runs\n", kOrders, kOrders * 5, kRuns);
    std::printf("Localizar (statement, rows into the grid): %8.1f ms\n", best(listMs));
    std::printf("psql, the same SELECT (to /dev/null):      %8.1f ms\n", best(psqlMs));
    std::printf("ratio listing / psql: %.2f\n", best(listMs) / best(psqlMs));
    std::printf(
        "Gerar (PED and CLI files, %d orders recorded): %8.1f ms\n", kOrders, best(gerarMs));
    std::printf("the same bytes written alone:              %8.1f ms\n", best(bytesMs));
    std::printf("ratio Gerar / bytes alone: %.0f\n", best(gerarMs) / best(bytesMs));

    LibExitImpl();
    LibraryUnload();
    (void)argc;
    (void)argv;
    return 0;
}
