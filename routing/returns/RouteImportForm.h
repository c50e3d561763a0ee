#pragma once
// What the planners' import forms share: the list of the inconsistencies of one import in the
// grid cxGridPendentes ("Pedido", "Placa", "Mensagem") and its export to a workbook. The route
// import itself runs without the form being shown; the caller shows it only when the import
// found inconsistencies.

#include "framework/C_Form5.h"

#include "db/DataSet.h"

namespace ui {
class DataGrid;
class SpeedButton;
} // namespace ui

class RouteImportForm : public TF_Single_Form5 {
    Q_OBJECT
public:
    RouteImportForm(const QString &name, const QString &caption, QWidget *parent);
    ~RouteImportForm() override;

    // The import's inconsistencies (the file imports keep them here only).
    db::DataSet qryInconsistencias;
    ui::DataGrid *cxGridPendentes;
    ui::SpeedButton *btnExportarExcel;

public slots:
    void btnExportarExcelClick();

protected:
    // Binds the grid to the list once an import has given it its fields.
    void showList();
};
