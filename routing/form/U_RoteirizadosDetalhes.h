#pragma once
// Details of one imported route: its load lists (romaneios) with their vehicles, and under each
// the orders it carries in loading order. Where the company uses cross docking, a load list's
// tick makes its loading order the delivery order (and taking the tick back reverses the
// loading order again); loading that has started cannot be changed.

#include "framework/C_Form5.h"

#include "db/Query.h"

#include <QPointer>

class QLabel;
class QWidget;

namespace ui {
class DataGrid;
class MasterDetailGrid;
class SpeedButton;
} // namespace ui

class TF_RoteirizadosDetalhes : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_RoteirizadosDetalhes(QWidget *parent = nullptr);
    ~TF_RoteirizadosDetalhes() override;

    // The route list whose current row the dialog shows (the route-planning form's qryRetorno).
    QPointer<db::DataSet> dsrRetorno;
    // The route-planning form's company parameters (its Q_Parametros): the current row's
    // LAYOUT_EXPORTACAO_DADOS and ROTEIRIZACAO_CROSSDOCKING decide the columns shown.
    QPointer<db::DataSet> parametros;

    QWidget *pnlTop;
    QLabel *lblRetorno;
    QLabel *dbtRetorno; // ID_RETORNO_ROTEIRIZADOR of dsrRetorno's current row
    db::Query qryRomaneios;
    db::Query qryPedidos;
    ui::MasterDetailGrid *cxGridPedidos;
    ui::DataGrid *cxGridPedidosDBTableView;  // the load lists
    ui::DataGrid *cxGridPedidosDBTableView2; // their orders
    QWidget *pnlBotoesSelecao;
    ui::SpeedButton *b_SelecionarTodos;
    ui::SpeedButton *b_DesmarcarTodos;
    ui::SpeedButton *b_InverterSelecao;

public slots:
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void FormShow() override;

private:
    void qryPedidosBeforeOpen();
    void qryRomaneiosBeforeOpen();
    void cxGridPedidosDBTableViewCross_DockingPropertiesEditValueChanged();
    void marcaCrossDockingTodos(int Value);
    void inverteCrossDocking();
    void aplicaCrossDocking(double SequencialRomaneio);
    void desfazCrossDocking(double SequencialRomaneio);

    void reopenPedidos();
    int field(const char *name) const; // index of a qryRomaneios field
    double idRetorno() const;
};

extern TF_RoteirizadosDetalhes *F_RoteirizadosDetalhes;
