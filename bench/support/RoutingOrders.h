#pragma once
// The route-planning form's benchmarks: company 1 with its sales parameters (the generic planner
// layout), 2,000 customers with a telephone each, 50 products, and N orders over the last 20
// days with five items each; the library loaded and the form opened on a host connection.

#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "db/Dialect.h"
#include "framework/U_Library.h"
#include "tests/support/database/TestDatabase.h"

#include <QLineEdit>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace bench {

// The company, its parameters (files written to `exportFolder`) and the reference rows; run once.
inline void routingReference(const QString &exportFolder)
{
    testdb::psql(QStringLiteral(R"(
INSERT INTO velka_fis.empresa VALUES (1, 'Frigorífico São João Ltda', 'São João') ON CONFLICT DO NOTHING;
INSERT INTO velka_ven.parametros (codigo_empresa, layout_exportacao_dados, caminho_gravacao_arquivo_exp,
    roteirizar_pedidos, roteirizar_pedidos_filtro, identif_envio_cliente_roter)
    VALUES (1, 1, '%1', 'L', 'E', 'R') ON CONFLICT DO NOTHING;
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
  FROM generate_series(1, 2000) g ON CONFLICT DO NOTHING;)")
                     .arg(exportFolder));
}

// Exactly `orders` orders of company 1 (the earlier ones, their items and their bookkeeping
// removed).
inline void routingOrders(int orders)
{
    testdb::psql(QStringLiteral(R"(
TRUNCATE velka_ven.item_pedido, velka_ven.pedido_integracao, velka_ven.pedido CASCADE;
INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente,
    sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, situacao)
    SELECT g, 1, 1 + g % 2000, 1, 1, current_date - g % 20, 1, 'L'
      FROM generate_series(1, %1) g;
INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, codigo_produto, quantidade,
    valor_unitario)
    SELECT p, k, 1 + (p + k) % 50, 1 + (p * k) % 30, 12.5
      FROM generate_series(1, %1) p, generate_series(1, 5) k;
ANALYZE;)")
                     .arg(orders));
}

// The form's work tables (the bookkeeping and the key rows) left out of autovacuum, so that a
// state of their statistics lasts as long as no analysis of the server's comes between.
inline void routingTablesHeldFromAutovacuum()
{
    testdb::psql(
        QStringLiteral("ALTER TABLE velka_ven.pedido_integracao SET (autovacuum_enabled = off); "
                       "ALTER TABLE velka_ven.cliente_integracao SET (autovacuum_enabled = off); "
                       "ALTER TABLE velka_sessao.clausula_in SET (autovacuum_enabled = off)"));
}

// What a benchmark of the library sets before the application starts: offscreen windows and a
// settings file of its own (R40718_KP63925_SETTINGS, in a folder kept as long as this lives).
struct OffscreenLibrary {
    QTemporaryDir settings;
    OffscreenLibrary()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("R40718_KP63925_SETTINGS",
            (settings.path() + QStringLiteral("/lib.ini")).toLocal8Bit());
    }
};

// The library loaded, handed a host connection of company 1, and the route-planning form open
// (modeless); `form` is null when it did not open. The library's settings file must be named
// (OffscreenLibrary) before.
struct RoutingForm {
    std::unique_ptr<testdb::HostConnection> host;
    TF_IntegracaoPedidosRoteirizacao *form = nullptr;
};

inline RoutingForm openRoutingForm()
{
    registerRouting();
    LibraryLoad();
    RoutingForm r;
    r.host = std::make_unique<testdb::HostConnection>();
    r.host->exec(QStringLiteral("CALL velka.pkg_velka__set_empresa(1)"));
    DBSyncImpl(r.host->handle());
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    r.form = F_IntegracaoPedidosRoteirizacao;
    return r;
}

// The form's own statement of a list (PostgreSQL) with the values the form binds written in: the
// company, the period typed on the form, no delivery window.
inline QString orderListWrittenIn(
    routing::OrderList list, const TF_IntegracaoPedidosRoteirizacao &form)
{
    QString sql = routing::orderListSql(list, db::Dialect::postgresql());
    const auto isoDate = [](const QString &dmy) {
        return QStringLiteral("DATE '%1-%2-%3'").arg(dmy.mid(6, 4), dmy.mid(3, 2), dmy.left(2));
    };
    sql.replace(QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral("1"))
        .replace(QStringLiteral(":DATA_INICIAL"), isoDate(form.edtDataInicial->text()))
        .replace(QStringLiteral(":DATA_FINAL"), isoDate(form.edtDataFinal->text()))
        .replace(QStringLiteral(":ID_JANELA_ENTREGA"), QStringLiteral("0"));
    return sql;
}

} // namespace bench
