// A PathFind return of 5,000 orders (50 routes of 100) imported into load lists, against writing
// the same rows alone (the return, its load lists, its order rows and the orders' links, one
// statement per row on the same connection, no checks) in the same run. Prints the best of three
// runs of each and their ratio (import / rows alone).
#include "routing/RouteImport.h"
#include "routing/U_ImportacaoPathFindRotas.h"

#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRoutes = 50;
constexpr int kPerRoute = 100;
constexpr int kOrders = kRoutes * kPerRoute;
constexpr int kRuns = 3;

QString at(QString line, int from, const QString &value)
{
    if (line.size() < from - 1 + value.size()) line = line.leftJustified(from - 1 + value.size());
    line.replace(from - 1, value.size(), value);
    return line;
}

QByteArray returnFile()
{
    QByteArray bytes;
    for (int r = 0; r < kRoutes; ++r) {
        const QString placa = QStringLiteral("BEN-%1").arg(r, 4, 10, QChar(u'0'));
        QString h = at(QString(90, u' '), 1, QStringLiteral("HEADER"));
        h = at(h, 8, placa.leftJustified(8));
        h = at(h, 25, QStringLiteral("99"));
        h = at(h, 76, QStringLiteral("   120.5"));
        h = at(h, 84, QStringLiteral("      0"));
        bytes += h.toLatin1() + "\r\n";
        for (int i = 0; i < kPerRoute; ++i) {
            const int pedido = 100000 + r * kPerRoute + i;
            QString d = at(QString(), 1, QStringLiteral("DETALHE"));
            d = at(d, 8, placa.leftJustified(8));
            d = at(d, 17, QString::number(kPerRoute - i).rightJustified(3, u'0'));
            d = at(d, 20, QString::number(700).rightJustified(15, u'0'));
            d = at(d, 44, QString::number(pedido).rightJustified(15, u'0'));
            d = at(d, 62, QStringLiteral("-23.550520"));
            d = at(d, 73, QStringLiteral("-46.633308"));
            bytes += d.toLatin1() + "\r\n";
        }
    }
    return bytes;
}

void run(db::Database &db, const QString &sql)
{
    db::Query q(db);
    q.setSql(sql);
    q.execSql();
}

void reset(db::Database &db)
{
    run(db,
        QStringLiteral("UPDATE velka_ven.pedido SET sequencial_romaneio = NULL, "
                       "ordem_carregamento = NULL, ordem_entrega = NULL "
                       "WHERE sequencial_romaneio IS NOT NULL"));
    run(db, QStringLiteral("DELETE FROM velka_ven.retorno_roteirizador"));
    run(db, QStringLiteral("DELETE FROM velka_ven.romaneio"));
}

// The rows of one import written alone.
void rowsAlone(db::Database &db)
{
    db.startTransaction();
    db::Query ret(db);
    ret.setSql(
        QStringLiteral("INSERT INTO velka_ven.retorno_roteirizador (id_retorno_roteirizador, "
                       "codigo_empresa, data_importacao, nome_arquivo, situacao) VALUES "
                       "(nextval('velka_ven.sq_retorno_roteirizador'), 1, now(), 'b.txt', 'F')"));
    ret.execSql();
    db::Query romaneio(db);
    romaneio.setSql(QStringLiteral(
        "INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa, tipo_transporte, "
        "codigo_veiculo, km_final) VALUES (:r, 1, 'PR', 1, 120.5)"));
    db::Query item(db);
    item.setSql(QStringLiteral(
        "INSERT INTO velka_ven.retorno_roteirizador_pedido (id_retorno_roteirizador_pedido, "
        "id_retorno_roteirizador, codigo_empresa, placa, ordem_carregamento, sequencial_pedido) "
        "VALUES (nextval('velka_ven.sq_retorno_roteirizador_pedido'), "
        "currval('velka_ven.sq_retorno_roteirizador'), 1, 'BEN-0000', :o, :p)"));
    db::Query link(db);
    link.setSql(
        QStringLiteral("UPDATE velka_ven.pedido SET sequencial_romaneio = :r, "
                       "usuario_inclusao_romaneio = 'bench', data_inclusao_romaneio = now() "
                       "WHERE sequencial_pedido = :p"));
    for (int r = 0; r < kRoutes; ++r) {
        const double numero = 900000 + r;
        romaneio.param(QStringLiteral("r")).setFloat(numero);
        romaneio.execSql();
        for (int i = 0; i < kPerRoute; ++i) {
            const double pedido = 100000 + r * kPerRoute + i;
            item.param(QStringLiteral("o")).setFloat(kPerRoute - i);
            item.param(QStringLiteral("p")).setFloat(pedido);
            item.execSql();
            link.param(QStringLiteral("r")).setFloat(numero);
            link.param(QStringLiteral("p")).setFloat(pedido);
            link.execSql();
        }
    }
    db.commit();
}

double best(std::vector<double> v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    ui::ensureApplication();
    testdb::psql(QStringLiteral(
        "TRUNCATE velka_ven.retorno_roteirizador, velka_ven.retorno_roteirizador_pedido, "
        "velka_ven.romaneio, velka_ven.pedido, velka_fro.equipamento, velka_fin.cliente, "
        "velka_ven.parametros CASCADE; "
        "INSERT INTO velka_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Bench') "
        "ON CONFLICT DO NOTHING; "
        "INSERT INTO velka_ven.parametros (codigo_empresa, frete_padrao, "
        "atualizar_coordenadas_cliente) VALUES (1, '1', 1); "
        "INSERT INTO velka_fin.cliente (codigo_cliente, razao_social) VALUES (700, 'Cliente'); "
        "INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, ativo_inativo) "
        "SELECT g + 1, 'BEN-' || lpad(CAST(g AS text), 4, '0'), 'A' FROM generate_series(0, %1) g; "
        "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
        "situacao, data_emissao) SELECT 100000 + g, 1, 700, 'F', now() "
        "FROM generate_series(0, %2) g; ANALYZE")
                     .arg(kRoutes)
                     .arg(kOrders - 1));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("retorno_5000.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(returnFile());
    f.close();

    db::Database database(QStringLiteral("Data_Base"));
    database.params() = testdb::params();
    database.open();
    ui::DialogScript script;

    std::vector<double> importMs, aloneMs;
    for (int runNo = 0; runNo < kRuns; ++runNo) {
        reset(database);
        QElapsedTimer timer;
        timer.start();
        TF_ImportacaoPathFindRotas form;
        form.setDatabase(&database);
        const double id = form.processaRetorno(path, 1);
        importMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (id <= 0) {
            std::fprintf(stderr, "import failed: %s\n",
                script.messages.isEmpty() ? "" : qPrintable(script.messages.last().text));
            if (!form.qryInconsistencias.isEmpty()) {
                form.qryInconsistencias.first();
                std::fprintf(stderr, "first rejection: %s %s\n",
                    qPrintable(
                        form.qryInconsistencias.fieldByName(QStringLiteral("PLACA")).asString()),
                    qPrintable(form.qryInconsistencias
                                   .fieldByName(QStringLiteral("DESCRICAO_INCONSISTENCIA"))
                                   .asString()));
            }
            return 1;
        }
        reset(database);
        timer.restart();
        rowsAlone(database);
        aloneMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    reset(database);
    const double i = best(importMs), a = best(aloneMs);
    std::printf("orders: %d on %d load lists, best of %d runs\n", kOrders, kRoutes, kRuns);
    std::printf(
        "import (checks, links, coordinates, IN-clause lists, file, renumbering): %8.1f ms\n", i);
    std::printf(
        "the same rows alone (one statement per row, same connection):       %8.1f ms\n", a);
    std::printf("ratio import / rows alone: %.2f\n", i / a);
    return 0;
}
