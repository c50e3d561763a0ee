#include "routing/returns/RouteImportForm.h"

#include "routing/returns/RouteImport.h"

#include "framework/C_ExportacaoGrid.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {

ui::GridColumn column(
    const char *field, const char *caption, int width = 0, Qt::Alignment align = Qt::AlignLeft)
{
    ui::GridColumn c;
    c.name = QString::fromLatin1(field);
    c.fieldName = c.name;
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.align = align;
    return c;
}

} // namespace

RouteImportForm::RouteImportForm(const QString &name, const QString &caption, QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(760, 420);

    qryInconsistencias.setObjectName(QStringLiteral("qryInconsistencias"));
    qryInconsistencias.createDataSet(routing::RouteImport::inconsistencyFields());

    cxGridPendentes = new ui::DataGrid(QStringLiteral("cxGridPendentes"), clientArea());
    cxGridPendentes->setAutoWidth(false);
    cxGridPendentes->setColumns({
        column("SEQUENCIAL_PEDIDO", "Pedido", 80, Qt::AlignRight),
        column("PLACA", "Placa", 80),
        column("DESCRICAO_INCONSISTENCIA", "Mensagem", 560),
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
