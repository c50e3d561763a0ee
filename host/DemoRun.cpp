#include "host/DemoRun.h"

// The library's classes are reached only through their public members and inline code: the
// driver is linked without the library, so anything else would not link.
#include "routing/form/CargaInicialPage.h"
#include "routing/form/RoteirizadosPage.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/returns/RouteImportForm.h"

#include "db/Query.h"
#include "ui/DataGrid.h"
#include "ui/Form.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

void say(const QString &line)
{
    std::printf("demo: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// The object as the library's class of that name (its meta-object says so), or null.
template<typename T> T *as(QObject *o, const char *className)
{
    return o && o->inherits(className) ? static_cast<T *>(o) : nullptr;
}

// Ends the modal run of a library form with a result, as its own buttons do.
void endModal(QWidget *form, int result)
{
    static_cast<QDialog *>(form)->done(result);
}

void processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString folder()
{
    return qEnvironmentVariable("R40718_KP63925_DEMO_RUN");
}

// Saves a picture of `w` as the run's next "NN-what.png", numbered in the order taken.
void save(QWidget *w, const QString &what)
{
    static int count = 0;
    processMessages();
    w->grab().save(QDir(folder()).filePath(
        QStringLiteral("%1-%2.png").arg(++count, 2, 10, QChar(u'0')).arg(what)));
}

// The boxes and file dialogs the library shows during a step: each box is noted and answered
// (Yes to the first questions, then its No or Cancel), each file dialog gets the step's file.
struct Answers {
    bool active = false;
    int yes = 0;
    QString file;
    QStringList messages;
};

Answers &answers()
{
    static Answers a;
    return a;
}

// A box's kind, for its picture's name.
QString boxName(const QMessageBox *box)
{
    switch (box->icon()) {
    case QMessageBox::Question:
        return QStringLiteral("Caixa-Pergunta");
    case QMessageBox::Warning:
        return QStringLiteral("Caixa-Aviso");
    case QMessageBox::Critical:
        return QStringLiteral("Caixa-Erro");
    default:
        return QStringLiteral("Caixa-Informacao");
    }
}

void answer(QMessageBox *box)
{
    Answers &a = answers();
    if (!a.active) return;
    a.messages.append(box->text());
    QAbstractButton *button = box->buttons().size() == 1 ? box->buttons().first() : nullptr;
    if (!button && a.yes > 0 && box->button(QMessageBox::Yes)) {
        --a.yes;
        button = box->button(QMessageBox::Yes);
    }
    for (auto b : { QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok })
        if (!button) button = box->button(b);
    if (!button) return;
    // Pictured as the user sees it, before the answer.
    QTimer::singleShot(0, button, [box, button] {
        save(box, boxName(box));
        button->click();
    });
}

void answer(QFileDialog *dialog)
{
    Answers &a = answers();
    if (!a.active) return;
    QTimer::singleShot(0, dialog, [dialog, file = std::exchange(a.file, {})] {
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a user would: the first file type that shows the file, then its name.
        const QString name = QFileInfo(file).fileName();
        for (const QString &filter : dialog->nameFilters()) {
            const qsizetype open = filter.lastIndexOf(u'('), close = filter.lastIndexOf(u')');
            const QStringList patterns
                = filter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
            if (std::any_of(patterns.begin(), patterns.end(),
                    [&](const QString &p) { return QDir::match(p, name); })) {
                dialog->selectNameFilter(filter);
                break;
            }
        }
        dialog->selectFile(file);
        // The folder's list is filtered again in the background: pictured once it shows the file.
        QTimer::singleShot(400, dialog, [dialog, file] {
            // Clicked in the list, as a user picks it.
            if (auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("treeView"))) {
                const QModelIndexList found
                    = list->model()->match(list->model()->index(0, 0, list->rootIndex()),
                        Qt::DisplayRole, QFileInfo(file).fileName(), 1, Qt::MatchExactly);
                if (!found.isEmpty()) list->setCurrentIndex(found.first());
            }
            dialog->selectFile(file);
            save(dialog, QStringLiteral("Dialogo-Arquivo"));
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own, which takes the name
        });
    });
}

class DemoRun {
public:
    DemoRun(TF_IntegracaoPedidosRoteirizacao *form, const QString &folder)
        : form_(form)
        , folder_(folder)
    {
    }

    void run()
    {
        QDir().mkpath(folder_);
        form_->B_Localizar->click();
        say(QStringLiteral("%1: %2 pending orders listed")
                .arg(form_->cmbEmpresa->currentText())
                .arg(form_->Q_Pedidos->recordCount()));
        pictures(QStringLiteral("antes"));
        generate(QStringLiteral("generico"));
        pictures(QStringLiteral("depois"));
        // One company per planner: PathFind, Roadnet and Visilog.
        for (const auto &[company, planner] : { std::pair { 3, QStringLiteral("PathFind") },
                 std::pair { 5, QStringLiteral("Roadnet") },
                 std::pair { 2, QStringLiteral("Visilog") } }) {
            if (!chooseCompany(company)) continue;
            form_->pgPedidos->setCurrentWidget(form_->tabPedidoPendente);
            form_->B_Localizar->click();
            say(QStringLiteral("%1: %2 pending orders listed")
                    .arg(form_->cmbEmpresa->currentText())
                    .arg(form_->Q_Pedidos->recordCount()));
            generate(planner);
            form_->pgPedidos->setCurrentWidget(form_->tabPedidoEnviado);
            picture(QStringLiteral("Enviados-") + planner);
        }
        importRoutes();
        initialLoads();
        visilogRequest();
        ravexHandOff();
        say(QStringLiteral("pictures in ") + folder_);
        endModal(form_, ui::mrCancel);
        form_->close();
    }

private:
    bool chooseCompany(int company)
    {
        const int index = form_->cmbEmpresa->findData(company);
        if (index < 0) return false;
        form_->cmbEmpresa->setCurrentIndex(index);
        return true;
    }

    // The companies' export folder, which scripts/demo.sh sets for them all.
    static QString exportFolder() { return qEnvironmentVariable("R40718_KP63925_DEMO_EXPORT"); }

    // Runs `step` and prints its boxes and the files it added to the export folder.
    template<typename Step> void reported(Step step, const QString &file = {})
    {
        const QDir folder(exportFolder());
        const QStringList before = folder.entryList(QDir::Files);
        Answers &a = answers(); // the demo says Yes to every question and prints the boxes
        a = { true, 4, file, {} };
        step();
        const QStringList messages = std::exchange(a, {}).messages;
        for (const QString &m : messages)
            say(QStringLiteral("box: ") + m);
        if (exportFolder().isEmpty()) return;
        for (const QString &file : folder.entryList(QDir::Files, QDir::Name))
            if (!before.contains(file))
                say(QStringLiteral("file: %1 (%2 bytes)")
                        .arg(folder.filePath(file))
                        .arg(QFileInfo(folder.filePath(file)).size()));
    }

    // Ticks up to 25 pending orders as shown and runs Gerar.
    void generate(const QString &planner)
    {
        form_->pgPedidos->setCurrentWidget(form_->tabPedidoPendente);
        // The first rows as shown, ticked in the grid's check column as a click would.
        QAbstractItemModel *grid = static_cast<QTableView *>(form_->cxGridPendentesDBTV)->model();
        int check = 0;
        while (check < grid->columnCount()
            && !(grid->flags(grid->index(0, check)) & Qt::ItemIsUserCheckable))
            ++check;
        const int rows = std::min(grid->rowCount(), 25);
        for (int i = 0; i < rows; ++i)
            grid->setData(grid->index(i, check), Qt::Checked, Qt::CheckStateRole);
        say(QStringLiteral("%1 orders ticked").arg(rows));
        picture(QStringLiteral("Pendentes-marcados-") + planner);
        // The registry check lists its outcomes modally: the demo closes that list once the
        // check has shown them (closed before, the check would stop and Gerar send nothing).
        QTimer closeCheck;
        closeCheck.setInterval(100);
        QObject::connect(&closeCheck, &QTimer::timeout, form_, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *check = as<ui::Form>(w, "TF_ConsultaClienteSefazMultiSelecao");
                    check && check->inModalRun() && !check->stepRunning()) {
                    const auto *outcomes = check->findChild<QAbstractItemView *>();
                    if (outcomes && outcomes->model() && outcomes->model()->rowCount() > 0)
                        endModal(check, ui::mrOk);
                }
        });
        closeCheck.start();
        reported([&] { form_->B_Gerar->click(); });
        closeCheck.stop();
    }

    // The Roadnet company's return file (scripts/demo-returns.sh) through Processar Retorno, and
    // its routes on the Roteirizados page.
    void importRoutes()
    {
        const QString returns = qEnvironmentVariable("R40718_KP63925_DEMO_RETURNS");
        if (returns.isEmpty() || !chooseCompany(5)) return;
        // The list of inconsistencies, when the import found some, is shown and closed.
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [] {
            if (auto *f
                = as<RouteImportForm>(QApplication::activeModalWidget(), "RouteImportForm")) {
                say(QStringLiteral("%1 inconsistencies listed")
                        .arg(f->qryInconsistencias.recordCount()));
                f->close();
            }
        });
        close.start(500);
        reported([&] { form_->B_ProcessarRetorno->click(); },
            QDir(returns).filePath(QStringLiteral("roadnet.csv")));
        form_->pgPedidos->setCurrentWidget(form_->tabPedidoRoteirizado);
        say(QStringLiteral("%1: %2 imported routes listed")
                .arg(form_->cmbEmpresa->currentText())
                .arg(form_->roteirizados->qryRetorno.recordCount()));
        picture(QStringLiteral("Roteirizados-importado"));
    }

    // The Carga Inicial page of the PathFind company: its three lists, each ticked and sent.
    void initialLoads()
    {
        if (!chooseCompany(3)) return;
        CargaInicialPage *page = form_->cargaInicial;
        form_->pgPrincipal->setCurrentWidget(form_->tbCargaInicial);

        // One list of the page: all its rows ticked, shown, and sent.
        const auto tickAndSend
            = [&](QWidget *tab, ui::SpeedButton *tickAll, db::Query &list, const QString &ticked,
                  const QString &name, ui::SpeedButton *send) {
                  page->pgCargaInicial->setCurrentWidget(tab);
                  tickAll->click();
                  say(ticked.arg(list.recordCount()));
                  picture(name);
                  reported([&] { send->click(); });
              };
        tickAndSend(page->tbProdutos, page->btnSelecionarTodosProdutos, page->qryProdutos,
            QStringLiteral("Carga Inicial: %1 family/group pairs ticked"),
            QStringLiteral("CargaInicial-Produtos"), page->btnCargaProdutos);
        tickAndSend(page->tbVeiculos, page->btnSelecionarTodosVeiculos, page->qryVeiculos,
            QStringLiteral("Carga Inicial: %1 vehicles ticked"),
            QStringLiteral("CargaInicial-Veiculos"), page->btnCargaVeiculos);

        page->pgCargaInicial->setCurrentWidget(page->tbCargaClientes);
        form_->B_Localizar->click(); // the customers of the period on screen
        say(QStringLiteral("Carga Inicial: %1 customers of the period")
                .arg(page->Q_CargaIinicialCliente.recordCount()));
        picture(QStringLiteral("CargaInicial-Clientes"));
        reported([&] { page->SpeedButton2->click(); });
        form_->pgPrincipal->setCurrentWidget(form_->tabPedidos);
    }

    // Processar Retorno of the Visilog company asks the route service over HTTP (the demo's
    // stand-in, scripts/demo-services.py) and imports the routes it lists.
    void visilogRequest()
    {
        if (!chooseCompany(2)) return;
        form_->pgPedidos->setCurrentWidget(form_->tabPedidoRoteirizado);
        QTimer close;
        QObject::connect(
            &close, &QTimer::timeout, [this] { closeModal(QStringLiteral("Visilog")); });
        close.start(500);
        reported([&] { form_->B_ProcessarRetorno->click(); });
        say(QStringLiteral("%1: %2 imported routes listed")
                .arg(form_->cmbEmpresa->currentText())
                .arg(form_->roteirizados->qryRetorno.recordCount()));
        picture(QStringLiteral("Roteirizados-Visilog"));
    }

    // The Ravex company: its pending orders handed to the trip-monitoring form (Enviar), then
    // the route Ravex made of them brought back (Processar Retorno); the monitoring form is
    // pictured with its log each time.
    void ravexHandOff()
    {
        if (!chooseCompany(4)) return;
        form_->pgPedidos->setCurrentWidget(form_->tabPedidoPendente);
        form_->B_Localizar->click();
        say(QStringLiteral("%1: %2 pending orders listed")
                .arg(form_->cmbEmpresa->currentText())
                .arg(form_->Q_Pedidos->recordCount()));
        QTimer close;
        QString step = QStringLiteral("Monitoramento-Enviar");
        QObject::connect(&close, &QTimer::timeout, [this, &step] { closeModal(step); });
        close.start(500);
        generate(QStringLiteral("Ravex"));
        step = QStringLiteral("Monitoramento-Retorno");
        form_->pgPedidos->setCurrentWidget(form_->tabPedidoRoteirizado);
        reported([&] { form_->B_ProcessarRetorno->click(); });
        say(QStringLiteral("%1: %2 imported routes listed")
                .arg(form_->cmbEmpresa->currentText())
                .arg(form_->roteirizados->qryRetorno.recordCount()));
        picture(QStringLiteral("Roteirizados-Ravex"));
    }

    // Prints and closes the modal form over the route-planning form: the error dialog with its
    // text, the monitoring form with a picture and its log.
    void closeModal(const QString &what)
    {
        auto *shown = as<ui::Form>(QApplication::activeModalWidget(), "ui::Form");
        if (!shown || shown == form_) return;
        if (auto *e = shown->inherits("TF_Erro") ? shown->findChild<QPlainTextEdit *>(u"Memo1"_s)
                                                 : nullptr) {
            say(QStringLiteral("error: ") + e->toPlainText().simplified());
            save(shown, QStringLiteral("Erro-") + what);
        }
        if (auto *m = shown->inherits("TF_IntegracaoMonitoramentoViagens")
                ? shown->findChild<QTextEdit *>(u"memoRetorno"_s)
                : nullptr) {
            for (const QString &line : m->toPlainText().split(u'\n'))
                if (!line.trimmed().isEmpty()) say(QStringLiteral("monitoring: ") + line);
            save(shown, what);
            if (what == u"Monitoramento-Retorno") tripPicture(shown);
        }
        if (auto *r = as<RouteImportForm>(shown, "RouteImportForm"))
            say(QStringLiteral("%1 inconsistencies listed")
                    .arg(r->qryInconsistencias.recordCount()));
        shown->close();
    }

    void pictures(const QString &when)
    {
        for (QWidget *page : { form_->tabPedidoPendente, form_->tabPedidosInconsistente,
                 form_->tabPedidoEnviado, form_->tabPedidoRoteirizado }) {
            if (!form_->pgPedidos->isTabVisible(form_->pgPedidos->indexOf(page))) continue;
            form_->pgPedidos->setCurrentWidget(page); // lists it
            picture(form_->pgPedidos->tabText(form_->pgPedidos->indexOf(page)) + u'-' + when);
        }
    }
    void picture(const QString &what) { save(form_, what); }

    // The monitoring form as an opener of one trip shows it: the load list the route return
    // made in its header (FormShow reads it again) and the operations panel under the log.
    static void tripPicture(QWidget *shown)
    {
        for (const QString &panel : { u"pnlRomaneio"_s, u"pnlOperacoes"_s })
            if (auto *w = shown->findChild<QWidget *>(panel)) w->show();
        QShowEvent show;
        QCoreApplication::sendEvent(shown, &show);
        save(shown, QStringLiteral("Monitoramento-Viagem"));
    }

    TF_IntegracaoPedidosRoteirizacao *form_;
    QString folder_;
};

// Watches the application's windows: starts the run when the route-planning form first shows,
// and answers the library's boxes and file dialogs while a step runs.
class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show) return false;
        if (auto *box = qobject_cast<QMessageBox *>(o))
            answer(box);
        else if (auto *dialog = qobject_cast<QFileDialog *>(o))
            answer(dialog);
        else if (auto *form
                 = as<TF_IntegracaoPedidosRoteirizacao>(o, "TF_IntegracaoPedidosRoteirizacao");
                 form && !started_) {
            started_ = true;
            QPointer<TF_IntegracaoPedidosRoteirizacao> f(form);
            QTimer::singleShot(200, form, [f] {
                if (!f) return;
                try {
                    DemoRun(f, folder()).run();
                } catch (const std::exception &e) {
                    say(QStringLiteral("error: ") + QString::fromUtf8(e.what()));
                }
                if (f) endModal(f, ui::mrCancel);
            });
        }
        return false;
    }

private:
    bool started_ = false;
};

// Runs when the application object is made (at once when it is already there). The watcher is
// the application's child and goes with it.
void watch()
{
    qApp->installEventFilter(new Watcher(qApp));
}

} // namespace

namespace hostdemo {

bool requested()
{
    return !folder().isEmpty();
}

void schedule()
{
    qAddPreRoutine(watch);
}

namespace {
QtMessageHandler g_qtHandler = nullptr;
}

void quietPlatformNotices()
{
    g_qtHandler = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtWarningMsg
                && text == QLatin1String("This plugin does not support propagateSizeHints()"))
                return;
            if (g_qtHandler)
                g_qtHandler(type, context, text);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        });
}

} // namespace hostdemo
