#include "framework/GridStyles.h"

#include "framework/U_Datamodule_Library.h"
#include "framework/U_Library.h"
#include "ui/DataGrid.h"

#include <QHeaderView>

void useGridStyleSheet(ui::DataGrid *grid, const QString &sheetName)
{
    if (!DataModule_Library) return;
    DataModule_Library->applyStyleSheet(*grid, sheetName);
    // Rows as high as the sheet's font needs; the header keeps the height it had for the old one.
    grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(grid->font()).height() + 6);
    // localizedGridText falls back by itself once the data module is gone.
    grid->texts = localizedGridText;
}
