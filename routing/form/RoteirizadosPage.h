#pragma once
// The Roteirizados page of the route-planning form: the company's route returns of a period,
// with their details, the stored return file and the undo of a whole imported route. The form
// places the page on its tabPedidoRoteirizado and tells it the chosen company, period and
// layout.

#include "db/Query.h"
#include "text/DateTime.h"

#include <QWidget>

#include <functional>

namespace ui {
class DataGrid;
class SpeedButton;
} // namespace ui
class TF_RoteirizadosDetalhes;

class RoteirizadosPage : public QWidget {
    Q_OBJECT
public:
    explicit RoteirizadosPage(QWidget *parent = nullptr);
    ~RoteirizadosPage() override;

    // What the page reads from its form: the company (cmbEmpresa's key), the period (the day
    // parts of edtDataInicial and edtDataFinal), the layout (LAYOUT_EXPORTACAO_DADOS) and the
    // details dialog (F_RoteirizadosDetalhes).
    std::function<double()> empresa;
    std::function<text::DayCount()> dataInicial, dataFinal;
    std::function<int()> layout;
    std::function<TF_RoteirizadosDetalhes *()> detalhes;
    // Opens a saved file with the desktop's program for it; false when none could.
    std::function<bool(const QString &path)> openFile;
    // The title of the page's message boxes (the form's caption).
    std::function<QString()> caption;

    db::Query qryRetorno;
    ui::DataGrid *cxGridRota;
    ui::DataGrid *cxGridRotaDBTableView1; // the grid's view: the same object
    ui::SpeedButton *btnDetalhesRota;
    ui::SpeedButton *btnExcluirRota;
    ui::SpeedButton *btnVisualizarArq;

    // Closes and opens the route list (Localizar, after an import).
    void reopen();
    // Where the stored file of the current row is saved before it is opened.
    QString storedFilePath() const;

public slots:
    void btnDetalhesRotaClick();
    void btnExcluirRotaClick();
    void btnVisualizarArqClick();
    void cxGridRotaDBTableView1DblClick();

private:
    void qryRetornoBeforeOpen();
    void updateButtons();
};
