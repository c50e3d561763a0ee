#pragma once
// The Visilog planner's input: an order workbook (sheet "Pedidos_xls", 24 columns) and a
// customer workbook (sheet "Clientes_xls", 36 columns), real .xls files written through
// platform/office. Row 1 holds the headers (normal font, the columns' widths), then one row per
// object in list order; texts are text cells (an empty text an empty cell), numbers number
// cells, the expected operation date a date cell under "dd/mm/yyyy" (none: an empty cell).

#include "routing/plannerfiles/PlannerData.h"
#include "routing/plannerfiles/PlannerFiles.h"

#include "office/Spreadsheet.h"

#include <QString>

#include <functional>
#include <vector>

namespace routing {

office::Sheet visilogPedidosSheet(const std::vector<TPedidoRastreador> &pedidos);
office::Sheet visilogClientesSheet(const std::vector<TClienteRastreador> &clientes);

// The workbook of `sheet` (one of the two above, made once the file may be written) as
// folder/name. An existing file is replaced only when the user says so; on No the user is told
// that nothing was written and the result is empty (nothing is to be recorded). A workbook that
// cannot be saved shows "Erro ao Salvar o arquivo no caminho " + the path with the reason and
// ends the run silently, so nothing is recorded. Returns the name.
QString gravarPlanilhaVisilog(const std::function<office::Sheet()> &sheet, const QString &folder,
    const QString &name, const PlannerProgress &progress = {});

} // namespace routing
