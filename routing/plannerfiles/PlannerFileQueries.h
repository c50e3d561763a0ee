#pragma once
// The statements that the PathFind and Roadnet files and the Carga Inicial page read, for the
// connection's dialect. The generation's sources read the orders under IN-clause key 1; the
// initial loads read the vehicles under key 2 and the ticked family/group pairs under key 5.
// Numbers that the files carry as text come with a point as decimal separator, whatever the
// session's language settings.

#include <QString>

namespace db {
class Dialect;
}

namespace routing {

// IN-clause keys of the planner files.
inline constexpr int kChavePedidos = 1;
inline constexpr int kChaveVeiculos = 2;
inline constexpr int kChaveFamilias = 3;
inline constexpr int kChaveGrupos = 4;
// "family/group" texts of the ticked rows: the products of exactly those pairs.
inline constexpr int kChaveFamiliaGrupo = 5;

// qryRemessaCliente (:CODIGO_EMPRESA): the customers of the orders, with the order's delivery
// place when it has one.
QString remessaClienteSql(const db::Dialect &dialect);
// Q_CargaIinicialCliente (:CODIGO_EMPRESA, :DATA_FATURAMENTO_INICIAL, :DATA_FATURAMENTO_FINAL):
// the customers who bought in the period, once per delivery place.
QString cargaInicialClienteSql(const db::Dialect &dialect);
// qryRemessaProduto (:CODIGO_EMPRESA): the active products of the orders, per order.
QString remessaProdutoSql();
// qryCargaInicialProduto: the active products of the ticked family/group pairs.
QString cargaInicialProdutoSql();
// qryRemessaPedido (:CODIGO_EMPRESA): the orders with at least one item and their totals.
QString remessaPedidoSql();
// qryRemessaItensPedido (:CODIGO_EMPRESA): the items of every order of the generation, by order
// and product, in one statement.
QString remessaItensPedidoSql();
// qryRemessaVeiculo: the ticked active vehicles; capacities in hundredths.
QString remessaVeiculoSql();
// qryProdutos and qryVeiculos of the Carga Inicial page.
QString cargaProdutosSql();
QString cargaVeiculosSql();

} // namespace routing
