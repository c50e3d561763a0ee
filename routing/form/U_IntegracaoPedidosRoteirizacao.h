#pragma once
// Route-planning form: lists a company's pending, registry-blocked and sent orders, lets the
// user tick some and hands them to the company's route planner (files, spreadsheets or the
// monitoring form, by the company's layout); Processar Retorno brings the planned routes back.
//
// What Gerar writes for each layout is the layout's planner format (routing/plannerfiles/
// PlannerFormats.h). What another unit builds (the Visilog route import, the registry check,
// the Carga Inicial listing) is reached through routing::hooks(): a point nobody has filled says
// that it is not available and does nothing else. The PathFind and Roadnet imports, the
// Roteirizados page and the Ravex hand-offs are called directly.

#include "routing/plannerfiles/PlannerFormats.h"

#include "framework/C_Form5.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class RoteirizadosPage;
class TNumEdit;
class TF_IntegracaoPedidosRoteirizacao;
class TF_RoteirizadosDetalhes;
class CargaInicialPage;

namespace db {
class Database;
class DataSet;
class Dialect;
class Query;
} // namespace db
namespace ui {
class DataGrid;
}

namespace routing {

// The points where other units plug their work into the form. Each takes the form (its queries,
// progress controls and lists) and raises on failure; an empty one is "not available".
struct RoutingHooks {
    // Gerar on Pendentes: the taxpayer-registry check of the ticked orders' customers, which may
    // untick blocked orders. Empty: no check.
    std::function<void(TF_IntegracaoPedidosRoteirizacao &)> registryCheck;
    // The Carga Inicial page: listing when it is shown and Localizar is pressed.
    std::function<void(TF_IntegracaoPedidosRoteirizacao &)> initialLoadList;
};
RoutingHooks &hooks();

// The statements of the form's lists, for the connection's dialect.
enum class OrderList { Pendentes, Inconsistentes, Enviados };
QString orderListSql(OrderList list, const db::Dialect &dialect);
QString companyListSql(const db::Dialect &dialect);

// Puts the orders under IN-clause key 1 (cleared first) in a few set-based statements; the
// number put. The bar, when given, moves at each statement (100,000 orders: some seconds).
int fillOrderKey(db::Database &database, const std::vector<qint64> &orders,
    const PlannerProgress &progress = {});

} // namespace routing

class TF_IntegracaoPedidosRoteirizacao : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_IntegracaoPedidosRoteirizacao(QWidget *parent = nullptr);
    ~TF_IntegracaoPedidosRoteirizacao() override;

    // Toolbar.
    ui::SpeedButton *B_Localizar;
    ui::SpeedButton *B_Gerar;
    ui::SpeedButton *B_ProcessarRetorno;

    QTabWidget *pgPrincipal;
    QWidget *tabPedidos;
    QWidget *tbCargaInicial;
    CargaInicialPage *cargaInicial; // the page on tbCargaInicial
    QLineEdit *cxDtInicialCargaDados;
    QLineEdit *cxDtFinalCargaDados;

    QWidget *pnlTop;
    QComboBox *cmbEmpresa;
    QLineEdit *edtDataInicial;
    QLineEdit *edtDataFinal;
    QCheckBox *cbJanela;
    TNumEdit *edtJanela;
    QPushButton *btnJanela;
    QLabel *lblJanela;

    QTabWidget *pgPedidos;
    QWidget *tabPedidoPendente;
    QWidget *tabPedidosInconsistente;
    QWidget *tabPedidoEnviado;
    QWidget *tabPedidoRoteirizado;
    RoteirizadosPage *roteirizados; // on tabPedidoRoteirizado: qryRetorno, cxGridRota, ...

    ui::DataGrid *cxGridPendentesDBTV;
    ui::SpeedButton *b_SelecionarTodos;
    ui::SpeedButton *b_DesmarcarTodos;
    ui::SpeedButton *b_InverterSelecao;
    ui::SpeedButton *btnExportaExcel;

    ui::DataGrid *cxGridInsocnsistentesDBTV;
    ui::SpeedButton *SpeedButton3;

    ui::DataGrid *cxGridEnviadosDBTV;
    ui::SpeedButton *b_SelecionarTodosEnviados;
    ui::SpeedButton *b_DesmarcarTodosEnviados;
    ui::SpeedButton *b_InverterSelecaoEnviados;
    ui::SpeedButton *SpeedButton1;

    QWidget *pnlProgressBar;
    QProgressBar *cxProgressBar;
    QLabel *cxLblProgressBar;

    db::Query *Q_Empresa;
    db::Query *Q_Parametros;
    db::Query *Q_Pedidos;
    db::Query *Q_PedidosEnviados;
    db::Query *Q_PedidosInconsistente;
    db::Query *Q_AtualizaPedidoIntegracao;
    db::Query *Q_VerificaClienteIntegrado;
    db::Query *Q_AtualizaClienteIntegracao;
    // The planner-file sources of the PathFind and Roadnet writers, which set their text.
    db::Query *qryRemessaCliente;
    db::Query *qryRemessaPedido;
    db::Query *qryRemessaProduto;
    db::Query *qryRemessaItensPedido;
    db::Query *qryRemessaVeiculo;

    // The company chosen in the combo (0 when none); Q_Empresa's current row is always this one.
    int codigoEmpresa() const;
    // Why no company is chosen (none the user may use, or a default company not among them);
    // empty when one is.
    QString semEmpresa() const;
    // LAYOUT_EXPORTACAO_DADOS of the chosen company (0 when it has no parameters).
    int layout() const;
    // Puts the ticked orders of the data set under IN-clause key 1; the number put.
    int carregaPedidosSelecionados(db::DataSet *DataSet);
    // Sets the progress bar and label and lets pending events through.
    void progress(int position, int maximum, const QString &label);
    // The progress panel as the planner-file writers drive it.
    routing::PlannerProgress plannerProgress();

public slots:
    void B_LocalizarClick();
    void B_GerarClick();
    void B_ProcessarRetornoClick();
    void cmbEmpresaCloseUp();
    void cbJanelaClick();
    void edtJanelaExit();
    void btnJanelaClick();
    void pgPedidosChange();
    void tabPedidosShow();
    void b_SelecionarTodosClick() { marcaSelecaoPendentes(1); }
    void b_DesmarcarTodosClick() { marcaSelecaoPendentes(0); }
    void b_InverterSelecaoClick() { inverteSelecaoPendentes(); }
    void b_SelecionarTodosEnviadosClick() { marcaSelecaoEnviados(1); }
    void b_DesmarcarTodosEnviadosClick() { marcaSelecaoEnviados(0); }
    void b_InverterSelecaoEnviadosClick() { inverteSelecaoEnviados(); }
    void btnExportaExcelClick();
    void SpeedButton1Click();
    void SpeedButton3Click();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;

private:
    // The controls, page by page.
    void buildControls();
    void buildQueries();
    void buildToolbar();
    void buildCargaInicialPage();
    void buildPedidosPage();
    void buildFilterPanel();
    void buildPendentesPage();
    void buildInconsistentesPage();
    void buildEnviadosPage();
    void buildRoteirizadosPage();
    void buildProgressPanel();
    void connectHandlers();
    // The period typed; a message and a silent abort when it is not one.
    std::pair<double, double> periodo() const;
    void openList(db::Query *query);
    void Q_ParametrosAfterOpen();
    void applyLayoutCaptions();
    void setWindowFilterEnabled(bool on);
    // The delivery-window filter as the page shown allows it (not on Roteirizados).
    void windowFilterForPage();
    void marcaSelecaoPendentes(int Value);
    void inverteSelecaoPendentes();
    void marcaSelecaoEnviados(int Value);
    void inverteSelecaoEnviados();
    void gerarArquivosPendentes();
    void gerarArquivosEnviados();
    // The one routine behind both: the page's list and grid, and whether it is the pending one.
    void gerarArquivos(db::Query *list, ui::DataGrid *grid, bool pendentes);
    // What a Gerar of the page takes from the form.
    routing::PlannerRun plannerRun(bool pendentes);
    QString exportFolder() const;
    // Finishes the runs killed between their commit and their files' names and removes the files
    // of those gone without committing; tells what it gave names to, what it could not, and the
    // runs it left because they may still be going.
    void publicaArquivosGerados();
    // The row of the chosen company's layout; nullptr when none has it.
    const routing::PlannerFormat *format() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // pnlProgressBar across the foot of the client area, over the pages.
    void placeProgressPanel();

    // This form's route details dialog (two modeless forms each have their own).
    QPointer<TF_RoteirizadosDetalhes> detalhes_;
    int empresaPadrao_ = 0;  // the session's default company at show (0: none)
    int empresaLida_ = -1;   // the company whose parameters were read last
    bool recorded_ = false;  // the run's order bookkeeping has begun
    bool panelHeld_ = false; // Gerar's progress panel stays up until its run ends
    // The pages and the period as the last action that was not refused left them: a step's own
    // are those it began with.
    QPointer<QWidget> paginaPrincipal_;
    QPointer<QWidget> paginaPedidos_;
    QHash<QLineEdit *, QString> periodoAceito_;
};

// The open route-planning form (the newest one when several are open); nullptr when none.
extern TF_IntegracaoPedidosRoteirizacao *F_IntegracaoPedidosRoteirizacao;
