#pragma once
// The PathFind planner's input files: customers (REMESSA_CLIENTE), products (REMESSA_PRODUTO),
// orders with their items (REMESSA_PEDIDO) and vehicles (REMESSA_VEICULO), fixed-width records
// in Windows-1252 with CR LF after every record, written into the export folder (made when
// missing) under the server's day with the first free "_n".
//
// Each writer reads its source query (the caller has set its text and every parameter but
// :CODIGO_EMPRESA), makes the whole file in memory and writes it at once: a record that does not
// fit its layout or a file that cannot be written leaves no file. A failure shows "Não foi
// possível gerar o arquivo de remessa para ..." with the error and ends the run silently, so
// the caller records nothing. Success is the caller's to say: Gerar says it once, after its
// commit and the files' publication; the initial loads after their file.

#include "routing/plannerfiles/PlannerFiles.h"

#include <QString>

namespace db {
class Query;
}

namespace routing {

// The record layouts (one table per record type).
extern const text::Layout kPathFindCliente; // 237
extern const text::Layout kPathFindProduto; // 153
extern const text::Layout kPathFindPedido;  // 118, followed on its line by its items
extern const text::Layout kPathFindItem;    // 68
extern const text::Layout kPathFindVeiculo; // 71

} // namespace routing

// Customers of qryRemessaCliente or Q_CargaIinicialCliente; returns the file's full name. The
// customer and product files are written as PlannerMasterFiles.h says.
QString ExportaClientesPathFind(const QString &Folder, int CodigoEmpresa, db::Query &Query,
    const routing::PlannerProgress &progress = {});
// Products of qryRemessaProduto, or of qryCargaInicialProduto with CargaInicial (no company
// parameter).
void ExportaProdutosPathFind(const QString &Folder, int CodigoEmpresa, bool CargaInicial,
    db::Query &Query, const routing::PlannerProgress &progress = {});
// Orders of qryRemessaPedido, each on one line with its items of qryRemessaItensPedido (one
// statement for every order); returns the file's full name and the orders it carries.
routing::OrderFileResult ExportaPedidosPathFind(const QString &Folder, int CodigoEmpresa,
    db::Query &QueryPedidos, db::Query &QueryItens, const routing::PlannerProgress &progress = {});
// Vehicles of qryRemessaVeiculo (under IN-clause key 2).
void ExportaVeiculosPathFind(const QString &Folder, int CodigoEmpresa, db::Query &Query,
    const routing::PlannerProgress &progress = {});
