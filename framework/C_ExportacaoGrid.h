#pragma once
// Export of a grid to a spreadsheet file that the user picks.

#include <QString>

namespace ui {
class DataGrid;
}

// Asks for the file ("Exportar dados do grid", XLSX or XLS); empty when the user cancels or
// will not overwrite an existing file. The dialog opens in `folder` (the process's working
// folder when empty), proposing `name` when one is given.
QString SelecionaArquivoExportacao(const QString &folder = {}, const QString &name = {});

// Writes every row and visible column of the grid, in the order shown, as XLS or XLSX by the
// chosen name's extension, on a sheet named `sheet` (the grid's name when empty); raises
// "Extensão de arquivo não suportada!" for any other, and the writer's error when the file
// cannot be written.
void ExportaGridExcel(ui::DataGrid *grid, const QString &folder = {}, const QString &name = {},
    const QString &sheet = {});
