/*
 * Plays a whole user session on the route-planning form without a user: it lists and ticks orders,
 * presses the form's own buttons, prints what came of it and saves numbered pictures.
 * scheduleDemoRun starts a DemoRun from a timer, and run then goes through the companies and their
 * imports one after another. The clicks block while a modal window is open, so timers started
 * before them close those windows from inside the nested event loop. The steps share the form, the
 * pictures' folder and the picture counter, and each step depends on the company and tab chosen
 * before it.
 */
#include "routing/DemoRun.h"

#include "routing/CargaInicialPage.h"
#include "routing/RoteirizadosPage.h"
#include "routing/RouteImportForm.h"
#include "routing/U_ConsultaClienteSefazMultiSelecao.h"
#include "routing/U_IntegracaoPedidosRoteirizacao.h"

#include "db/Query.h"
#include "framework/U_Erro.h"
#include "monitoring/U_IntegracaoMonitoramentoViagens.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

void say(const QString &line)
{
    std::printf("demo: %s\n", qPrintable(line));
    // Flushed per line, because stdout is buffered in blocks when it goes to a pipe or file and
    // the lines would otherwise show up late.
    std::fflush(stdout);
}

class DemoRun {
public:
    DemoRun(TF_IntegracaoPedidosRoteirizacao *form, const QString &folder)
        : form_(form)
        , folder_(folder)
    {
    }

    // The order matters: each part leaves its company and tab selected for the next, and
    // importRoutes, for one, uses the company whose orders were generated in the loop before it.
    // The form is closed last, since every part works on it.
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
            // A company missing from the combo box is passed over, so the run also works on a
            // database that holds only some of them.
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
        form_->setModalResult(ui::mrCancel);
        form_->close();
    }

private:
    bool chooseCompany(int company)
    {
        const int index = form_->cmbEmpresa->findData(company);
        // findData gives -1 when no entry carries this company code; the current choice is then
        // left as it was.
        if (index < 0) return false;
        form_->cmbEmpresa->setCurrentIndex(index);
        return true;
    }

    QString exportFolder() const
    {
        return form_->Q_Parametros->fieldByName(QStringLiteral("CAMINHO_GRAVACAO_ARQUIVO_EXP"))
            .asString();
    }

    // Runs `step` and prints its boxes and the files it added to the export folder.
    template<typename Step> void reported(Step step, const QString &file = {})
    {
        const QDir folder(exportFolder());
        // The names are noted before the step so that only new ones are printed after it: with
        // a.txt there before and a.txt and b.txt after, b.txt alone is reported. A file rewritten
        // under its old name does not show up.
        const QStringList before = folder.entryList(QDir::Files);
        ui::DialogScript script; // the demo says Yes to every question and prints the boxes
        // The answers are queued before the step runs, because the step asks its questions from
        // within its own click and gives no chance to answer in between.
        for (int i = 0; i < 4; ++i)
            script.answer(ui::Button::Yes);
        if (!file.isEmpty()) script.answerFile(file);
        step();
        for (const ui::Message &m : script.messages)
            say(QStringLiteral("box: ") + m.text);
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
        ui::DataGrid *grid = form_->cxGridPendentesDBTV;
        // The grid gives the data set's row numbers in the order shown, so the ticks fall on the
        // rows at the top of the picture. With 40 rows the first 25 are ticked and 25 is printed;
        // with 7 rows it is 7 both times.
        const QList<int> rows = grid->visibleRows();
        const int f = form_->Q_Pedidos->fieldByName(QStringLiteral("SELECIONADO")).index();
        for (int i = 0; i < rows.size() && i < 25; ++i)
            form_->Q_Pedidos->setValueAt(rows[i], f, 1);
        say(QStringLiteral("%1 orders ticked").arg(std::min<qsizetype>(rows.size(), 25)));
        picture(QStringLiteral("Pendentes-marcados-") + planner);
        // The registry check lists its outcomes modally: the demo closes that list (the check
        // itself runs to its end inside the show).
        QTimer closeCheck;
        // The click on Gerar returns only after the modal list is closed, so the closing has to
        // come from a timer, which fires inside that list's event loop. It repeats every 100 ms
        // because the moment the list comes up is not known, and does nothing until it is in its
        // modal run.
        closeCheck.setInterval(100);
        QObject::connect(&closeCheck, &QTimer::timeout, form_, [] {
            if (F_ConsultaClienteSefazMultiSelecao
                && F_ConsultaClienteSefazMultiSelecao->inModalRun())
                F_ConsultaClienteSefazMultiSelecao->setModalResult(ui::mrOk);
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
        // Skipped when the environment names no folder of return files or company 5 is not in the
        // list.
        if (returns.isEmpty() || !chooseCompany(5)) return;
        // The list of inconsistencies, when the import found some, is shown and closed.
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [] {
            // The cast gives null when no modal window is open or another kind of window is on
            // top, so this timer closes nothing but the import form.
            if (auto *f = qobject_cast<RouteImportForm *>(QApplication::activeModalWidget())) {
                say(QStringLiteral("%1 inconsistencies listed")
                        .arg(f->qryInconsistencias.recordCount()));
                f->close();
            }
        });
        close.start(500);
        // The path is queued as the answer to the file dialog that the button opens, so the import
        // reads roadnet.csv from the returns folder.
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
                  // The tab is opened before the ticking because the page opens a list's query
                  // when its tab becomes current, and the tick buttons do nothing on a closed
                  // query.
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
        // Back to the orders, since Localizar lists the customers while the initial loads are on
        // screen and the later parts need it to list orders.
        form_->pgPrincipal->setCurrentWidget(form_->tabPedidos);
    }

    // Processar Retorno of the Visilog company asks the route service over HTTP (the demo's
    // stand-in, scripts/demo-services.py) and imports the routes it lists.
    void visilogRequest()
    {
        if (!chooseCompany(2)) return;
        form_->pgPedidos->setCurrentWidget(form_->tabPedidoRoteirizado);
        QTimer close;
        // Unlike importRoutes, this goes through closeModal, so an error dialog is printed and
        // closed as well instead of holding up the run.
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
        // The name is captured by reference: windows closed during generate are pictured as
        // Monitoramento-Enviar, and those closed after the assignment below as
        // Monitoramento-Retorno, with the same timer. Both are locals of this method and stay
        // alive during the two clicks.
        QObject::connect(&close, &QTimer::timeout, [this, &step] { closeModal(step); });
        close.start(500);
        // generate starts a timer of its own for the registry list; the one started above keeps
        // running beside it and deals with the monitoring form.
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
        auto *shown = qobject_cast<ui::Form *>(QApplication::activeModalWidget());
        // The route-planning form may itself be the active modal window, when nothing is open over
        // it. It must stay open then, or the run would lose the form it works on.
        if (!shown || shown == form_) return;
        if (auto *e = qobject_cast<TF_Erro *>(shown))
            say(QStringLiteral("error: ") + e->Memo1->toPlainText().simplified());
        if (auto *m = qobject_cast<TF_IntegracaoMonitoramentoViagens *>(shown)) {
            for (const QString &line : m->memoRetorno->toPlainText().split(u'\n'))
                if (!line.trimmed().isEmpty()) say(QStringLiteral("monitoring: ") + line);
            // Pending events are handled first so that the picture shows the log as it stands,
            // already painted.
            ui::processMessages();
            m->grab().save(QDir(folder_).filePath(
                QStringLiteral("%1-%2.png").arg(++count_, 2, 10, QChar(u'0')).arg(what)));
        }
        if (auto *r = qobject_cast<RouteImportForm *>(shown))
            say(QStringLiteral("%1 inconsistencies listed")
                    .arg(r->qryInconsistencias.recordCount()));
        // Closed whatever its class, after the kinds known above have been printed; a window left
        // open would keep the blocked click from returning.
        shown->close();
    }

    void pictures(const QString &when)
    {
        for (QWidget *page : { form_->tabPedidoPendente, form_->tabPedidosInconsistente,
                 form_->tabPedidoEnviado, form_->tabPedidoRoteirizado }) {
            // Tabs hidden for the current company are left out, so the number of pictures varies
            // while their numbering has no gaps.
            if (!form_->pgPedidos->isTabVisible(form_->pgPedidos->indexOf(page))) continue;
            form_->pgPedidos->setCurrentWidget(page); // lists it
            picture(form_->pgPedidos->tabText(form_->pgPedidos->indexOf(page)) + u'-' + when);
        }
    }
    void picture(const QString &what)
    {
        ui::processMessages();
        // The counter is shared with closeModal, so file names sort in the order taken: the first
        // picture starts with 01, the twelfth with 12. Two digits are a minimum width, and the
        // hundredth starts with 100.
        const QString name
            = QStringLiteral("%1-%2.png").arg(++count_, 2, 10, QChar(u'0')).arg(what);
        form_->grab().save(QDir(folder_).filePath(name));
    }

    TF_IntegracaoPedidosRoteirizacao *form_;
    QString folder_;
    int count_ = 0;
};

} // namespace

QString demoRunFolder()
{
    return qEnvironmentVariable("R40718_KP63925_DEMO_RUN");
}

void scheduleDemoRun(TF_IntegracaoPedidosRoteirizacao *form, const QString &folder)
{
    QPointer<TF_IntegracaoPedidosRoteirizacao> f(form);
    // The form is the timer's context object, so the call is dropped if the form is destroyed
    // within the 200 ms.
    QTimer::singleShot(200, form, [f, folder] {
        if (!f) return;
        ui::guard(f, [&] { DemoRun(f, folder).run(); });
        // The run closes the form, which may destroy it, so the guarded pointer is tested again
        // before it is used.
        if (f) f->setModalResult(ui::mrCancel);
    });
}
