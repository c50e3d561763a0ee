#pragma once
// The Carga Inicial page of the route-planning form: sends a route planner its master data
// before any order goes out. Products of ticked family/group pairs, ticked vehicles and the
// customers who bought in a period go to the files of the layout's row (kFormats); for a layout
// that sends its vehicles the ticked ones go to the row's hand-off (Ravex's registers each with
// the provider through the trip-monitoring form).
// The form places the page on its tbCargaInicial and tells it the company, the layout, the
// export folder, its caption and its progress panel.

#include "routing/plannerfiles/PlannerFiles.h"

#include "db/Query.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTabWidget;
namespace ui {
class DataGrid;
class SpeedButton;
} // namespace ui

class CargaInicialPage : public QWidget {
    Q_OBJECT
public:
    explicit CargaInicialPage(QWidget *parent = nullptr);
    ~CargaInicialPage() override;

    // What the page reads from its form: the company (CODIGO_EMPRESA of Q_Empresa's current
    // row), the layout (LAYOUT_EXPORTACAO_DADOS), the export folder
    // (CAMINHO_GRAVACAO_ARQUIVO_EXP), the title of its questions (the form's caption) and the
    // progress panel.
    std::function<int()> empresa;
    std::function<int()> layout;
    std::function<QString()> pasta;
    std::function<QString()> caption;
    routing::PlannerProgress progress;

    QTabWidget *pgCargaInicial;
    QWidget *tbProdutos;
    QWidget *tbVeiculos;
    QWidget *tbCargaClientes;
    ui::DataGrid *cxGridCargaProduto;
    ui::DataGrid *cxGridDBTableView2; // the products grid's view: the same object
    ui::DataGrid *cxGridCargaVeiculo;
    ui::DataGrid *cxGridDBTableView1;
    ui::DataGrid *cxGrid1;
    ui::DataGrid *cxGridDBTableView3;
    ui::SpeedButton *btnSelecionarTodosProdutos;
    ui::SpeedButton *btnDesmarcarTodosProdutos;
    ui::SpeedButton *btnInverterSelecaoProdutos;
    ui::SpeedButton *btnSelecionarTodosVeiculos;
    ui::SpeedButton *btnDesmarcarTodosVeiculos;
    ui::SpeedButton *btnInverterSelecaoVeiculos;
    ui::SpeedButton *btnCargaProdutos;
    ui::SpeedButton *btnCargaVeiculos;
    ui::SpeedButton *SpeedButton2;
    QLineEdit *cxDtInicialCargaDados;
    QLineEdit *cxDtFinalCargaDados;

    db::Query qryProdutos;
    db::Query qryVeiculos;
    db::Query Q_CargaIinicialCliente;
    db::Query qryCargaInicialProduto;
    db::Query qryRemessaVeiculo;

    // The tabs and captions of a layout, as its row's InitialLoads says: a tab per file it
    // writes; Veículos with "Enviar" and the provider's id column when the vehicles are sent.
    void applyLayout(int layout);
    // The page became the form's active page: the layout's tabs, then the open page's list.
    void pgPrincipalChange();
    void pgCargaInicialChange();
    // Localizar on this page: the customers of the period in the edits.
    void abreCargaInicialClientes();

    int carregaVeiculosSelecionados();
    int carregaFamiliasGruposSelecionados(db::DataSet *DataSet);
    // Value 0 clears, 1 ticks, 2 inverts the rows the grid shows; Kind 1 products, 2 vehicles.
    void marcaSelecaoCargaInicial(ui::DataGrid *View, int Value, int Kind, db::DataSet *DataSet);

public slots:
    void btnSelecionarTodosProdutosClick();
    void btnDesmarcarTodosProdutosClick();
    void btnInverterSelecaoProdutosClick();
    void btnSelecionarTodosVeiculosClick();
    void btnDesmarcarTodosVeiculosClick();
    void btnInverterSelecaoVeiculosClick();
    void btnCargaProdutosClick();
    void btnCargaVeiculosClick();
    void SpeedButton2Click();

private:
    QPointer<QWidget> pagina_; // the tab a running step began with
    // The period in the edits, bound to the customer list; false (after a message) when it is
    // not a valid period.
    bool bindPeriodo();
    bool ask(const QString &text);
    void showProgress();
    void hideProgress();
};
