/*
 * Lists the imported returns of a company and period, and lets the user see the details, open the
 * stored file or undo the route of the current row. The host's callbacks are read at the moment of
 * use, so a changed period or company shows up only after reopen(), which binds the parameters and
 * runs the query again. The click handlers and the file button work on the current row of the one
 * query, qryRetorno. An undo runs in the database procedure, and its result is judged by whether
 * the return row still exists.
 */
#include "routing/form/RoteirizadosPage.h"

#include "routing/form/U_RoteirizadosDetalhes.h"
#include "routing/plannerfiles/PlannerFormats.h"

#include "framework/C_Global_Form5.h"
#include "framework/Exception.h"
#include "net/FailureText.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>

namespace {

// clang-format off
// The company's returns imported on the days of the period, both ends included.
constexpr auto kRetorno = R"(
    SELECT CODIGO_EMPRESA, ID_RETORNO_ROTEIRIZADOR, DATA_IMPORTACAO,
           CASE SITUACAO WHEN 'P' THEN 'Pendente' WHEN 'F' THEN 'Finalizado' END AS SITUACAODESC,
           SITUACAO, ARQUIVO, NOME_ARQUIVO, INCONSISTENCIAS
      FROM VELKA_VEN.RETORNO_ROTEIRIZADOR
     WHERE CODIGO_EMPRESA = :codigo_empresa
       AND DATA_IMPORTACAO >= :data_inicial AND DATA_IMPORTACAO < :dia_seguinte
     ORDER BY ID_RETORNO_ROTEIRIZADOR)";

constexpr auto kRetornoExiste = R"(
    SELECT COUNT(*) FROM VELKA_VEN.RETORNO_ROTEIRIZADOR
     WHERE ID_RETORNO_ROTEIRIZADOR = :id_retorno_roteirizador)";
// clang-format on

constexpr auto kDesfazer = "velka_ven.pkg_romaneio.desfazer_roteirizados";

} // namespace

RoteirizadosPage::RoteirizadosPage(QWidget *parent)
    : QWidget(parent)
    , qryRetorno(db::Query::LateBound {}, QStringLiteral("Data_Base"))
{
    setObjectName(QStringLiteral("RoteirizadosPage"));
    qryRetorno.setObjectName(QStringLiteral("qryRetorno"));
    qryRetorno.setSql(QString::fromLatin1(kRetorno));

    cxGridRota = new ui::DataGrid(QStringLiteral("cxGridRota"), this);
    cxGridRotaDBTableView1 = cxGridRota;
    cxGridRota->setAutoWidth(false);
    cxGridRota->setColumns({
        ui::gridColumn("ID_RETORNO_ROTEIRIZADOR", "Código", 80),
        ui::gridColumn("DATA_IMPORTACAO", "Data Importação", 140),
        ui::gridColumn("INCONSISTENCIAS", "Inconsistências", 520, { .memo = true }),
        ui::gridColumn("SITUACAODESC", "Situação", 0, { .visible = false }),
        ui::gridColumn("CODIGO_EMPRESA", "Empresa", 0, { .visible = false }),
        ui::gridColumn("NOME_ARQUIVO", "Arquivo", 0, { .visible = false }),
    });
    cxGridRota->setDataSet(&qryRetorno);

    btnDetalhesRota = toolButton(
        QStringLiteral("btnDetalhesRota"), QString(), this, QStringLiteral("Visualizar Detalhes"));
    btnDetalhesRota->setGlyph(ui::Glyph::Details);
    // Letters of their own on the whole form: D and X are Desmarcar Todos and Excel on the
    // order pages.
    btnDetalhesRota->setAltKey('A');
    btnExcluirRota = toolButton(
        QStringLiteral("btnExcluirRota"), QString(), this, QStringLiteral("Excluir Rota"));
    btnExcluirRota->setGlyph(ui::Glyph::Delete);
    btnExcluirRota->setAltKey('U');
    btnVisualizarArq = toolButton(QStringLiteral("btnVisualizarArq"), QString(), this,
        QStringLiteral("Visualizar Arquivo de Retorno"));
    btnVisualizarArq->setGlyph(ui::Glyph::File);
    btnVisualizarArq->setAltKey('V');
    // There is no current row before the first reopen(); updateButtons() decides from then on.
    btnVisualizarArq->setEnabled(false);

    auto *side = new QVBoxLayout;
    side->addWidget(btnDetalhesRota);
    side->addWidget(btnExcluirRota);
    side->addWidget(btnVisualizarArq);
    side->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGridRota, 1);
    layout->addLayout(side);

    // A default that the host may replace. btnVisualizarArqClick() reports a false result as an
    // error, and with an empty function it only saves the file.
    openFile
        = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    ui::on(btnDetalhesRota, &QToolButton::clicked, this, [this] { btnDetalhesRotaClick(); });
    ui::on(btnExcluirRota, &QToolButton::clicked, this, [this] { btnExcluirRotaClick(); });
    ui::on(btnVisualizarArq, &QToolButton::clicked, this, [this] { btnVisualizarArqClick(); });
    ui::on(cxGridRota, &QAbstractItemView::doubleClicked, this,
        [this] { cxGridRotaDBTableView1DblClick(); });
    // The file button follows the selected row.
    connect(&qryRetorno, &db::DataSet::currentChanged, this, [this] { updateButtons(); });
    // A reset of the whole list needs the same check as a move to another row, since the button
    // depends on the content of the current row.
    connect(&qryRetorno, &db::DataSet::layoutReset, this, [this] { updateButtons(); });
}

RoteirizadosPage::~RoteirizadosPage() = default;

// Binds the parameters from the callbacks, so it has to run before each open. A callback that is
// not set counts as 0.
void RoteirizadosPage::qryRetornoBeforeOpen()
{
    const text::DayCount inicio = std::floor(dataInicial ? dataInicial() : 0);
    const text::DayCount fim = std::floor(dataFinal ? dataFinal() : 0);
    qryRetorno.param(QStringLiteral("codigo_empresa")).setKey(empresa ? empresa() : 0);
    qryRetorno.param(QStringLiteral("data_inicial")).setDate(inicio);
    // The query compares with "less than the next day", so imports at any hour of the last day are
    // included. With an end of 45000.75, floor gives 45000 and the bound is 45001, which keeps an
    // import at 45000.9.
    qryRetorno.param(QStringLiteral("dia_seguinte")).setDate(fim + 1);
}

void RoteirizadosPage::reopen()
{
    qryRetorno.close();
    qryRetornoBeforeOpen();
    qryRetorno.open();
}

void RoteirizadosPage::updateButtons()
{
    // The field is read only when there is a current row; a closed or empty list leaves the button
    // disabled.
    bool file = false;
    if (qryRetorno.active() && !qryRetorno.isEmpty() && qryRetorno.currentRow() >= 0)
        file = !qryRetorno.fieldByName(QStringLiteral("ARQUIVO")).asBytes().isEmpty();
    btnVisualizarArq->setEnabled(file);
}

void RoteirizadosPage::cxGridRotaDBTableView1DblClick()
{
    // Going through the button makes a double click follow the button's state: click() does
    // nothing while it is disabled.
    btnDetalhesRota->click();
}

void RoteirizadosPage::btnDetalhesRotaClick()
{
    if (ui::Step::refuses(this)) return;
    // The host's callback wins over the global dialog; if the chosen one is null, nothing opens.
    TF_RoteirizadosDetalhes *dialog = detalhes ? detalhes() : F_RoteirizadosDetalhes;
    if (!dialog) return;
    // The dialog gets the page's own query, not a copy, so it shares the current row with the
    // grid. It must be set before showModal(), which blocks until the dialog closes.
    dialog->dsrRetorno = &qryRetorno;
    dialog->showModal();
}

void RoteirizadosPage::btnExcluirRotaClick()
{
    if (ui::Step::refuses(this)) return;
    if (!qryRetorno.active() || qryRetorno.isEmpty()) return;
    const QString title = caption ? caption() : QString();
    if (ui::Dialogs::message(ui::MessageKind::Confirmation,
            QStringLiteral("Deseja desfazer a rota importada pelo sistema?"),
            { ui::Button::Yes, ui::Button::No }, title)
        != ui::Button::Yes)
        return;
    // Taken before any reopen(), because the reload replaces the rows. The same id then serves the
    // procedure call, the existence check and the search for the row.
    const double id = qryRetorno.fieldByName(QStringLiteral("ID_RETORNO_ROTEIRIZADOR")).asFloat();
    const routing::PlannerFormat *f = routing::findPlannerFormat(layout ? layout() : 0);
    // Only a known layout whose format rules out the undo is refused. A layout without a format
    // gives a null pointer and goes on to the procedure.
    if (f && !f->undoesRoutes) {
        ui::Dialogs::information(QStringLiteral("Processo desfazer rota %1 não permitido.")
                                     .arg(QString::fromUtf16(f->planner)),
            title);
        // The user has already been told why, so the step ends here without a second message; the
        // procedure call below must not be reached.
        ui::silentAbort();
    }
    db::Database &db = qryRetorno.database();
    // The host's procedure does the undo; its error reaches the user like any other.
    try {
        db::UnitOfWork unit(db);
        db::Query call(db);
        call.setSql(db.dialect().procedureCall(
            QString::fromLatin1(kDesfazer), { QStringLiteral(":p_id_retorno_roteirizador") }));
        call.param(QStringLiteral("p_id_retorno_roteirizador")).setKey(id);
        call.execSql();
        // Reached only when the procedure raised no error; an exception skips the commit.
        unit.commit();
    } catch (...) {
        // The list is reloaded before the error goes on, so that the grid shows what the database
        // holds after the failed call.
        reopen();
        throw;
    }
    // Judged by the return row of that id, whatever period the list shows.
    db::Query exists(db);
    exists.setSql(QString::fromLatin1(kRetornoExiste));
    exists.param(QStringLiteral("id_retorno_roteirizador")).setKey(id);
    exists.open();
    // A call without an error does not prove the undo: a count of 1 means the return is still
    // there and the user is sent to its inconsistencies, while 0 means it is gone.
    const bool kept = exists.field(0).asFloat() > 0;
    reopen();
    // The reload loses the position, so the kept row is selected again for the user to read its
    // inconsistencies.
    if (kept) qryRetorno.locate(QStringLiteral("ID_RETORNO_ROTEIRIZADOR"), id);
    ui::Dialogs::information(kept ? QStringLiteral("A rota não pode ser desfeita, verifique o "
                                                   "motivo no campo inconsistências.")
                                  : QStringLiteral("Processo desfazer rota concluído."),
        title);
}

QString RoteirizadosPage::storedFilePath() const
{
    // The cast is there because the field lookup is not const; the query itself is only read.
    QString name = const_cast<db::Query &>(qryRetorno)
                       .fieldByName(QStringLiteral("NOME_ARQUIVO"))
                       .asString();
    // Only the base name, whatever folder the stored name may carry.
    name.replace(u'\\', u'/');
    // With the separators unified, "C:\ret\rota.txt" gives "rota.txt" on every platform. A name
    // ending in a separator gives an empty one.
    name = QFileInfo(name).fileName();
    // An empty name, "." or ".." would point to a folder instead of a file, so a fixed name takes
    // its place.
    if (name.isEmpty() || name == u"." || name == u"..") name = QStringLiteral("retorno.txt");
    return QDir(QDir::tempPath()).filePath(name);
}

void RoteirizadosPage::btnVisualizarArqClick()
{
    if (ui::Step::refuses(this)) return;
    if (!qryRetorno.active() || qryRetorno.isEmpty()) return;
    db::Field &arquivo = qryRetorno.fieldByName(QStringLiteral("ARQUIVO"));
    if (arquivo.isNull()) return;
    const QString path = storedFilePath();
    QFile f(path);
    // An earlier file of the same name is overwritten. A short write counts as a failure, and
    // flush() brings out errors that buffering would hide until the close. errno is read straight
    // afterwards for the message.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(arquivo.asBytes()) != arquivo.asBytes().size() || !f.flush())
        throw Exception(net::fileFailure(net::FileAction::Write, path, errno));
    // Closed first, so that the other program finds the complete file and no handle of ours on it.
    f.close();
    // The saved file stays on disk when no program opens it, which is why the message gives its
    // path.
    if (openFile && !openFile(path))
        throw Exception(
            QStringLiteral("O arquivo %1 foi gravado, mas não foi possível abri-lo com o "
                           "programa associado. Abra-o manualmente.")
                .arg(QDir::toNativeSeparators(path)));
}
