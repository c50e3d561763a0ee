#pragma once
// The Roadnet planner's input files: the fixed-width customer file (REMESSA_CLIENTE, the
// PathFind record with "," in the coordinates) and three files of values separated by ";":
// products (REMESSA_PRODUTO), orders (Pedido) and order items (Produto). Folder, names, code
// page, line ends and failures as for PathFind (PlannerFilesPathFind.h). A ";" inside a value
// is written as a blank, so it cannot shift the fields; numbers carry "," as decimal separator
// and "." between thousands, whatever the process's settings.

#include "routing/plannerfiles/PlannerFiles.h"

#include <QString>

namespace db {
class Query;
}

namespace routing {
extern const text::Layout kRoadnetCliente; // 237
// The ";"-separated line of the values, each with ";" made a blank.
QString roadnetLine(std::initializer_list<QString> values, bool lastSeparator);
// ",0.000" with "." between thousands and "," before the decimals (1.234,500).
QString roadnetMilhar(double value);
} // namespace routing

QString ExportaClientesRoadnet(const QString &Folder, int CodigoEmpresa, db::Query &Query,
    const routing::PlannerProgress &progress = {});
void ExportaProdutosRoadnet(const QString &Folder, int CodigoEmpresa, bool CargaInicial,
    db::Query &Query, const routing::PlannerProgress &progress = {});
// The order file and the item file; returns the order file's full name and the orders it
// carries.
routing::OrderFileResult ExportaPedidosRoadnet(const QString &Folder, int CodigoEmpresa,
    db::Query &QueryPedidos, db::Query &QueryItens, const routing::PlannerProgress &progress = {});
