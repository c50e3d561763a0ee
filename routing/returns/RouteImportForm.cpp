/*
 * Builds the window that lists the rejected orders of one import and exports that list to a
 * workbook. The constructor gives the data set its fields, lays out the grid and the button, and
 * binds the two through showList as its last step. An import then fills the same data set, and the
 * button hands the grid to the export.
 */
#include "routing/returns/RouteImportForm.h"

#include "routing/returns/RouteImport.h"

#include "framework/C_ExportacaoGrid.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {

} // namespace

RouteImportForm::RouteImportForm(const QString &name, const QString &caption, QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    // Lifts any size limits the base form may carry before resize, because Qt clamps a resize to
    // the minimum and maximum in force.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(760, 420);

    qryInconsistencias.setObjectName(QStringLiteral("qryInconsistencias"));
    // RouteImport requires the list it fills to have exactly these fields, so they are created
    // here, before any import can run.
    qryInconsistencias.createDataSet(routing::RouteImport::inconsistencyFields());

    cxGridPendentes = new ui::DataGrid(QStringLiteral("cxGridPendentes"), clientArea());
    cxGridPendentes->setAutoWidth(false);
    cxGridPendentes->setColumns({
        ui::gridColumn("SEQUENCIAL_PEDIDO", "Pedido", 80, { .align = Qt::AlignRight }),
        ui::gridColumn("PLACA", "Placa", 80),
        ui::gridColumn("DESCRICAO_INCONSISTENCIA", "Mensagem", 560),
    });
    btnExportarExcel = new ui::SpeedButton(
        QStringLiteral("btnExportarExcel"), QString(), clientArea(), QStringLiteral("Exportar"));
    btnExportarExcel->setGlyph(ui::Glyph::Save);

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(cxGridPendentes, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnExportarExcel);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    ui::on(btnExportarExcel, &QToolButton::clicked, this, [this] { btnExportarExcelClick(); });
    showList();
}

RouteImportForm::~RouteImportForm() = default;

void RouteImportForm::showList()
{
    cxGridPendentes->setDataSet(&qryInconsistencias);
}

void RouteImportForm::btnExportarExcelClick()
{
    ExportaGridExcel(cxGridPendentes);
}
