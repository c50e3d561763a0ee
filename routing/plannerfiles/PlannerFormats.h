#pragma once
// The planner formats: one row per route-planner layout (LAYOUT_EXPORTACAO_DADOS of the
// company's sales parameters), all in one table, kFormats in PlannerFormats.cpp. A row says what
// the route-planning form shows for the layout, which objects Gerar builds from a ticked row of
// the list, the writer of its files (and so their names) or the hand-off of its orders to a
// provider, what Gerar says once the files are published, what Processar Retorno imports, the
// files or the hand-off of the Carga Inicial page and what the Roteirizados page allows. The form
// keeps the confirmation, the walk over its grid, the bookkeeping and the progress panel; no code
// outside the table tests a layout (scripts/check-dispatch.py keeps it so).

#include "routing/plannerfiles/PlannerData.h"
#include "routing/plannerfiles/PlannerFiles.h"
#include "routing/plannerfiles/PlannerSend.h"
#include "routing/plannerfiles/PlannerTextFiles.h"
#include "routing/returns/ReturnRun.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <set>
#include <span>
#include <vector>

class QWidget;

namespace db {
class DataSet;
class Query;
} // namespace db

namespace office {
struct Sheet;
}

// A value no row has, and Ravex's row (which sends instead of writing), are written as PathFind
// by Gerar (gerarFormat): the files of the form before a layout was set.
enum class PlannerLayout { Generic = 1, Visilog = 2, PathFind = 3, Ravex = 4, Roadnet = 5 };
constexpr PlannerLayout kGerarWithoutFiles = PlannerLayout::PathFind;

namespace routing {

// One row of an order list, read by field name: the value as text (empty for null, numbers with
// the process's separator) or as a number (0 for null).
class ListRow {
public:
    // The list's fields by their upper-case names, looked up once for a whole walk.
    using Fields = QHash<QString, int>;
    static Fields fieldsOf(const db::DataSet &list);

    ListRow(const db::DataSet &list, const Fields &fields, int row);
    QVariant value(const QString &field) const;
    QString text(const QString &field) const;
    double number(const QString &field) const;

private:
    const db::DataSet &list_;
    const Fields &fields_;
    int row_;
};

// The form's export statements, which the PathFind and Roadnet writers read (they set their text).
struct PlannerSources {
    db::Query *cliente = nullptr;
    db::Query *produto = nullptr;
    db::Query *pedido = nullptr;
    db::Query *itens = nullptr;
};

// What one Gerar takes from the form.
struct PlannerRun {
    QString folder; // CAMINHO_GRAVACAO_ARQUIVO_EXP as stored
    int company = 0;
    bool pendentes = true;       // the Pendentes page, else Enviados
    bool porRazaoSocial = false; // IDENTIF_ENVIO_CLIENTE_ROTER "R": customers by company name
    PlannerProgress progress;
    PlannerSources sources;
    // Q_VerificaClienteIntegrado: a customer's bookkeeping row (Visilog, Pendentes).
    db::Query *verificaCliente = nullptr;
};

// The ticked rows met by the walk, in display order.
struct PlannerWalk {
    std::vector<qint64> orders;  // every ticked row's order
    PlannerLists lists;          // the objects the format builds
    std::set<QString> customers; // the customers already in the customer list
};

// What a run's files carried, for its bookkeeping.
struct PlannerOutput {
    bool written = false;    // false: the user kept an existing file; nothing is recorded
    QString orderFile {};    // the name recorded with the orders
    size_t orders = 0;       // the orders the order file carries
    QString customerFile {}; // Visilog: the name recorded with the customers; empty: none written
    size_t customers = 0;
};

struct MasterFile;

// The Carga Inicial page of a format: the file of each tab (none: the tab is hidden), or for the
// vehicles the hand-off to its provider.
struct InitialLoads {
    const MasterFile *customers = nullptr;
    const MasterFile *products = nullptr;
    void (*vehicles)(
        const QString &folder, int company, db::Query &source, const PlannerProgress &progress)
        = nullptr;
    // The vehicles' button reads "Enviar", the grid shows the provider's id of the vehicles
    // (ID_INTEGRACAO_RAVEX), and the list is read again after the hand-off for the ids it gave.
    void (*sendVehicles)(const VehicleSend &run) = nullptr;
};

struct PlannerFormat {
    PlannerLayout layout;
    const char16_t *caption; // the form's caption
    const char16_t *planner; // the planner's name in messages
    // Processar Retorno: the import of the planner's routes; none: the button and the
    // Roteirizados page are hidden.
    AfterReturn (*importReturn)(const ReturnRun &run);
    const InitialLoads *initialLoads; // none: the Carga Inicial page is hidden
    // Gerar hands the orders ticked in Pendentes to the format's provider: the button reads
    // "Enviar", and the grids show the provider's id of the orders sent (ID_INTEGRACAO_RAVEX).
    // None: Gerar writes the files (write).
    void (*send)(const PlannerSend &run);
    bool undoesRoutes; // the Roteirizados page's "desfazer rota" runs the host's procedure
    // Builds the objects of one ticked row. None: the writer reads the orders ticked in the
    // list (every ticked row, shown or not) from IN-clause key 1, and the orders recorded are
    // those its order file carries.
    void (*addRow)(PlannerWalk &walk, const ListRow &row, const PlannerRun &run);
    // Writes the run's files (staged in the open FileRun); none for a layout without files.
    PlannerOutput (*write)(const PlannerLists &lists, const PlannerRun &run);
    const char16_t *success; // said once, after the commit and the files' publication
};

// The row of the layout; nullptr for a value no row has.
const PlannerFormat *findPlannerFormat(int layout);

// Rows a test adds after the table's while it lives (one set at a time): a format of the test's
// own shows that a format is its row and its functions alone.
class ExtraPlannerFormats {
public:
    explicit ExtraPlannerFormats(std::span<const PlannerFormat> rows);
    ~ExtraPlannerFormats();
    ExtraPlannerFormats(const ExtraPlannerFormats &) = delete;
    ExtraPlannerFormats &operator=(const ExtraPlannerFormats &) = delete;
};
// The files Gerar writes for the layout: its row's, PathFind's for a value without files.
const PlannerFormat &gerarFormat(int layout);

// The ticked rows among `rows` (the grid's, in display order), built as the format says.
PlannerWalk walkTickedRows(const PlannerFormat &format, const db::DataSet &list,
    const QList<int> &rows, const PlannerRun &run);

// An empty export folder: "OPERAÇÃO NÃO PERMITIDA! É necessário configurar o "Caminho Arquivo
// Exportação" ..." (error), the progress panel hidden and a silent abort of the run.
void requireExportFolder(const PlannerRun &run);

// A kind of file of the generic planner (the PED order file, the CLI customer file) or of
// Visilog (the order and customer workbooks): its prefix, the objects it writes, and its text or
// its sheet. The four are values of PlannerFormats.cpp, handed by their formats' writers.
struct ArquivoRoteirizador {
    const char16_t *prefixo; // "PED", "CLI"
    size_t (*objetos)(const PlannerLists &lists);
    // A text file's bytes, its name claimed in the run; none for a workbook.
    QByteArray (*texto)(const PlannerLists &lists, const RecordProgress &progress);
    // A workbook's sheet (.xls; an existing file replaced only when the user says so); none for
    // a text file.
    office::Sheet (*planilha)(const PlannerLists &lists);
};

// One file of that kind in the export folder, named by its prefix and the server's clock;
// returns the bare name, empty when the user kept an existing workbook.
QString gravarArquivoRoteirizador(
    const PlannerLists &lists, const ArquivoRoteirizador &kind, const PlannerRun &run);

} // namespace routing
