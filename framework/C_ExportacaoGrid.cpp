/*
 * Asks for a target file, writes the grid to it in the format its extension names, and reports
 * completion; cancelling ends the export silently.
 */
#include "framework/C_ExportacaoGrid.h"

#include "office/Spreadsheet.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QFileInfo>

#include <stdexcept>

QString SelecionaArquivoExportacao(const QString &folder, const QString &name)
{
    const QString path = ui::Dialogs::saveFileName(QStringLiteral("Exportar dados do grid"),
        QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"),
        QStringLiteral("Null"), folder, name);
    if (path.isEmpty()) return {};
    if (QFileInfo::exists(path)
        && !ui::Dialogs::confirm(QStringLiteral("Arquivo já existe. Deseja substituí-lo?")))
        return {};
    return path;
}

void ExportaGridExcel(
    ui::DataGrid *grid, const QString &folder, const QString &name, const QString &sheet)
{
    const QString path = SelecionaArquivoExportacao(folder, name);
    if (path.isEmpty()) return;
    // Upper-casing makes the comparison ignore case, so "dados.xlsx" counts as XLSX.
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("XLS"))
        office::writeXls(path, grid->toSheet(sheet));
    else if (ext == QLatin1String("XLSX"))
        office::writeXlsx(path, grid->toSheet(sheet));
    else
        throw std::runtime_error("Extensão de arquivo não suportada!");
    // Reached only after a successful write, since an unsupported extension or a writer's error
    // leaves by exception.
    ui::Dialogs::information(QStringLiteral("Exportação do grid concluída."));
}
