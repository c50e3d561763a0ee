/*
 * Shows the recorded accounting inconsistencies in a grid and prints them from the same query. The
 * constructor builds the button, query and grid and opens the query; FormCreate then fetches the
 * company name and the day for the report header. On printing, B_ImprimeClick first copies those
 * two texts into the label members and then has Relatorio assemble the report from them and the
 * query's rows.
 */
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "framework/U_Funcoes.h"

#include "db/Query.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"

#include "text/DateTime.h"

#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// Every recorded inconsistency, with the first 250 characters of its description for the grid.
constexpr auto kInconsistencias = R"(
    SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO
      FROM VELKA_FIS.INCONSISTENCIA_CONTABILIZACAO I
     ORDER BY I.DATA, I.ESPECIE)";

// The printed columns' fields, in order; -1 for a field the list does not have.
QList<int> reportFields(db::Query &q)
{
    // A name that is not found still takes its place as -1, so position n here always belongs to
    // printed column n. The description is the full DESCRICAO_ERRO, not the shortened DESCRICAO
    // that the grid shows.
    QList<int> fields;
    for (const char *name :
        { "CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO" }) {
        const db::Field *f = q.findField(QString::fromLatin1(name));
        fields.append(f ? f->index() : -1);
    }
    return fields;
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(885, 560);

    strip.addDivider();
    B_Imprime = toolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), this,
        QStringLiteral("Imprimir o relatório"));
    B_Imprime->setGlyph(ui::Glyph::Print);
    strip.addButton(B_Imprime);

    Q_Inconsistencia = new db::Query(QStringLiteral("Data_Base"), this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setSql(QString::fromLatin1(kInconsistencias));

    cxGrid1 = new ui::DataGrid(QStringLiteral("cxGrid1"), clientArea());
    // Titles centred; the company and the key to the right, the company counted in the footer.
    const ui::GridColumn texto { .headerAlign = Qt::AlignHCenter };
    const ui::GridColumn numero { .align = Qt::AlignRight, .headerAlign = Qt::AlignHCenter };
    // Copied from numero before the count is added, so the key column keeps the same alignment
    // without getting a footer.
    ui::GridColumn contado = numero;
    contado.summary = ui::GridColumn::Summary::Count;
    contado.summaryFormat = QStringLiteral("Total:,0");
    cxGrid1->setColumns({ ui::gridColumn("CODIGO_EMPRESA", "Empresa", 0, contado),
        ui::gridColumn("DATA", "Data", 0, texto), ui::gridColumn("CHAVE", "Chave", 0, numero),
        ui::gridColumn("ESPECIE", "Espécie", 0, texto),
        ui::gridColumn("DOCUMENTO", "Documento", 0, texto),
        ui::gridColumn("DESCRICAO", "Descrição", 0, texto) });
    cxGrid1->setShowFooter(true);
    // The grid is bound while the query is still closed; the rows arrive with the open at the end
    // of the constructor.
    cxGrid1->setDataSet(Q_Inconsistencia);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);

    ui::on(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });

    // Open from the start, as the list was laid out.
    Q_Inconsistencia->open();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // EmpresaAtual raises an exception when the session has no company, and it is not caught here,
    // so the remaining steps are skipped. A code of zero or less gives the name "<Todas>".
    sEmpresaContabil = NomeEmpresaPorCodigo(EmpresaAtual().toDouble());
    // One reading of the server clock: both ends name the same day, even around midnight.
    const QString hoje = text::dateToStr(DataHoraServidor());
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    TF_Single_Form5::FormShow();
}

// Fills the label members that Relatorio reads. They are empty until this has run, so it must come
// before Relatorio.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa = sEmpresaContabil;
    pplbPeriodo = sPeriodoContabil;
}

ui::BandedReport TF_ProcessarContabilizacaoInconsistencia::Relatorio() const
{
    ui::BandedReport r;
    r.title = QStringLiteral("Relação Inconsistências Contabilização");
    r.headerFields = { { QStringLiteral("Empresa:"), pplbEmpresa },
        { QStringLiteral("Período:"), pplbPeriodo } };
    // These six columns follow the order of the names in reportFields; a column added, removed or
    // moved here needs the same change there, or cells print under the wrong title.
    r.columns = { { QStringLiteral("Empresa"), 16, Qt::AlignRight }, { QStringLiteral("Data"), 20 },
        { QStringLiteral("Chave"), 20, Qt::AlignRight }, { QStringLiteral("Espécie"), 16 },
        { QStringLiteral("Documento"), 24 }, { QStringLiteral("Descrição") } };
    // Rows are fetched by number from the query the grid shows, so printing does not run the
    // statement again.
    db::Query &q = *Q_Inconsistencia;
    const QList<int> fields = reportFields(q); // looked up once, not per row
    for (int row = 0; row < q.recordCount(); ++row) {
        QStringList cells;
        // A missing field adds an empty cell instead of being skipped, which keeps the later cells
        // under their own titles.
        for (int f : fields)
            cells.append(f >= 0 ? ui::displayText(q.valueAt(row, f), QString()) : QString());
        r.rows.append(cells);
    }
    r.footerText = QStringLiteral("Velka - Sistemas Corporativos - RB");
    return r;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    // The order matters: Relatorio copies the labels into the report as it builds it, so labels
    // filled afterwards would not be printed.
    RelatorioBeforePrint();
    ui::printReport(Relatorio(), windowTitle());
}
