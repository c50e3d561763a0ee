#include "routing/DemoRun.h"

#include "routing/RoteirizadosPage.h"
#include "routing/RouteImportForm.h"
#include "routing/U_ConsultaClienteSefazMultiSelecao.h"
#include "routing/U_IntegracaoPedidosRoteirizacao.h"

#include "db/Query.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("demo: %s\n", qPrintable(line));
    std::fflush(stdout);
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
        ui::DialogScript script; // the demo answers the boxes itself and prints them
        script.answer(ui::Button::Yes);
        form_->B_Localizar->click();
        say(QStringLiteral("%1: %2 pending orders listed")
                .arg(form_->cmbEmpresa->currentText())
                .arg(form_->Q_Pedidos->recordCount()));
        pictures(QStringLiteral("antes"));

        form_->pgPedidos->setCurrentWidget(form_->tabPedidoPendente);
        ui::DataGrid *grid = form_->cxGridPendentesDBTV;
        const QList<int> rows = grid->visibleRows();
        const int f = form_->Q_Pedidos->fieldByName(QStringLiteral("SELECIONADO")).index();
        for (int i = 0; i < rows.size() && i < 25; ++i)
            form_->Q_Pedidos->setValueAt(rows[i], f, 1);
        say(QStringLiteral("%1 orders ticked").arg(std::min<qsizetype>(rows.size(), 25)));
        picture(QStringLiteral("Pendentes-marcados"));
        // The registry check lists its outcomes modally: the demo closes that list (the check
        // itself runs to its end inside the show).
        QTimer closeCheck;
        closeCheck.setInterval(100);
        QObject::connect(&closeCheck, &QTimer::timeout, form_, [] {
            if (F_ConsultaClienteSefazMultiSelecao
                && F_ConsultaClienteSefazMultiSelecao->inModalRun())
                F_ConsultaClienteSefazMultiSelecao->setModalResult(ui::mrOk);
        });
        closeCheck.start();
        form_->B_Gerar->click();
        closeCheck.stop();
        for (const ui::Message &m : script.messages)
            say(QStringLiteral("box: ") + m.text);
        const QString folder
            = form_->Q_Parametros->fieldByName(QStringLiteral("CAMINHO_GRAVACAO_ARQUIVO_EXP"))
                  .asString();
        for (const QString &file : QDir(folder).entryList(QDir::Files, QDir::Time))
            say(QStringLiteral("file: ") + QDir(folder).filePath(file));
        pictures(QStringLiteral("depois"));
        importRoutes(script);
        say(QStringLiteral("pictures in ") + folder_);
        form_->setModalResult(ui::mrCancel);
        form_->close();
    }

private:
    // The Roadnet company's return file (scripts/demo-returns.sh) through Processar Retorno, and
    // its routes on the Roteirizados page.
    void importRoutes(ui::DialogScript &script)
    {
        const QString returns = qEnvironmentVariable("R40718_KP63925_DEMO_RETURNS");
        const int index = form_->cmbEmpresa->findData(5);
        if (returns.isEmpty() || index < 0) return;
        form_->cmbEmpresa->setCurrentIndex(index);
        script.messages.clear();
        script.answer(ui::Button::Yes);
        script.answerFile(QDir(returns).filePath(QStringLiteral("roadnet.csv")));
        // The list of inconsistencies, when the import found some, is shown and closed.
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [] {
            if (auto *f = qobject_cast<RouteImportForm *>(QApplication::activeModalWidget())) {
                say(QStringLiteral("%1 inconsistencies listed")
                        .arg(f->qryInconsistencias.recordCount()));
                f->close();
            }
        });
        close.start(500);
        form_->B_ProcessarRetorno->click();
        for (const ui::Message &m : script.messages)
            say(QStringLiteral("box: ") + m.text);
        form_->pgPedidos->setCurrentWidget(form_->tabPedidoRoteirizado);
        say(QStringLiteral("%1: %2 imported routes listed")
                .arg(form_->cmbEmpresa->currentText())
                .arg(form_->roteirizados->qryRetorno.recordCount()));
        picture(QStringLiteral("Roteirizados-importado"));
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
    void picture(const QString &what)
    {
        ui::processMessages();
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
    QTimer::singleShot(200, form, [f, folder] {
        if (!f) return;
        ui::guard(f, [&] { DemoRun(f, folder).run(); });
        if (f) f->setModalResult(ui::mrCancel);
    });
}
