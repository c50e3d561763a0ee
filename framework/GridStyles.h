#pragma once
// The data module's grid style sheets and its localizer of the grid toolkit's texts, put on a
// grid of a form.

#include <QString>

namespace ui {
class DataGrid;
}

// "Default" for table views, "Default2" for banded ones. The texts follow the localizer for as
// long as the data module lives; without a data module the grid keeps its own look and texts.
void useGridStyleSheet(ui::DataGrid *grid, const QString &sheetName = QStringLiteral("Default"));
