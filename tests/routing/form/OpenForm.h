#pragma once
// The route-planning form open on the host's connection through the export, with what its tests
// do to it: the fixture of the form's test programs.
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "tests/framework/forms/FormDriver.h"
#include "tests/support/database/TestDatabase.h"

#include "db/DataSet.h"
#include "framework/U_Erro.h"
#include "framework/U_Library.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace routingtest {

using namespace Qt::StringLiterals;
using testsupport::whenModal;

inline QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(f.readAll());
}

// Nothing may wait for a user: a modal window that no step of the test closes within three
// seconds fails the test and is closed (an error dialog's text goes into the failure).
inline QPointer<QTimer> closeForgottenDialogs()
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(100);
    QObject::connect(
        poll, &QTimer::timeout, poll, [seen = QPointer<QWidget>(), ticks = 0]() mutable {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w != seen) {
                seen = w;
                ticks = 0;
                return;
            }
            if (++ticks < 30) return;
            const auto *error = qobject_cast<TF_Erro *>(w);
            ADD_FAILURE() << "a modal " << w->metaObject()->className() << " was left open"
                          << (error ? ": " + error->Memo1->toPlainText().toStdString()
                                    : std::string());
            w->close();
            seen = nullptr;
        });
    poll->start();
    return poll;
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows and state the tests change, put back after each test.
constexpr auto kReset = R"(
    DELETE FROM velka_ven.pedido_integracao WHERE id_pedido_integracao > 3;
    UPDATE velka_ven.pedido_integracao SET nome_arquivo = 'PED01012026_080000.txt' WHERE id_pedido_integracao = 1;
    DELETE FROM velka_ven.item_pedido WHERE sequencial_pedido >= 3000;
    DELETE FROM velka_ven.pedido WHERE sequencial_pedido >= 3000;
    UPDATE velka_ven.parametros SET caminho_gravacao_arquivo_exp = '/nowhere' WHERE codigo_empresa IN (1, 2, 4);
    UPDATE velka_ven.parametros SET caminho_gravacao_arquivo_exp = '' WHERE codigo_empresa = 5;
    DELETE FROM velka.clausula_in;
    UPDATE velka_ven.pedido SET sequencial_romaneio = NULL WHERE sequencial_pedido = 2901;
    DELETE FROM velka_ven.retorno_roteirizador_pedido;
    DELETE FROM velka_ven.retorno_roteirizador_inconsis;
    DELETE FROM velka_ven.retorno_roteirizador;
    DELETE FROM velka_ven.romaneio;
    UPDATE velka_fin.cliente SET razao_social = 'Açougue Irmãos Araújo Ltda', nome_fantazia = 'Araújo',
        endereco = 'Rua São João', bairro = 'Centro', cidade = 'São Paulo' WHERE codigo_cliente = 501;)";

// The form open on the host's connection, with what the tests do to it.
class OpenForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid() && exportDir.isValid());
        qputenv("R40718_KP63925_SETTINGS", (settingsDir.path() + u"/lib.ini"_s).toLocal8Bit());
        registerRouting();
        LibraryLoad();
        host = std::make_unique<testdb::HostConnection>();
        host->exec(u"CALL velka.pkg_velka__set_empresa(1)"_s);
        DBSyncImpl(host->handle());
        polls << closeForgottenDialogs();
        ExFIntegracaoPedidosRoteirizacaoImpl(false);
        form = F_IntegracaoPedidosRoteirizacao;
        ASSERT_TRUE(form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    void TearDown() override
    {
        for (auto &p : polls)
            delete p.data();
        routing::hooks() = {};
        LibExitImpl();
        LibraryUnload();
        host->exec(QString::fromUtf8(kReset));
        host.reset();
    }

    void useExportFolder(int company, const QString &folder)
    {
        host->exec(u"UPDATE velka_ven.parametros SET caminho_gravacao_arquivo_exp = '%1' "
                   u"WHERE codigo_empresa = %2"_s.arg(folder)
                       .arg(company));
    }
    void chooseCompany(int company)
    {
        const int index = form->cmbEmpresa->findData(company);
        ASSERT_GE(index, 0);
        form->cmbEmpresa->setFocus();
        // Choosing the company already shown goes through another one, as a user would, so the
        // form reads the company's parameters again.
        if (form->cmbEmpresa->currentIndex() == index && form->cmbEmpresa->count() > 1)
            form->cmbEmpresa->setCurrentIndex(index == 0 ? 1 : 0);
        form->cmbEmpresa->setCurrentIndex(index);
    }
    // Shows a page of the order lists, which lists it.
    void showPage(QWidget *page)
    {
        if (form->pgPedidos->currentWidget() == page)
            QTest::mouseClick(form->B_Localizar, Qt::LeftButton);
        else
            form->pgPedidos->setCurrentWidget(page);
    }
    // The order numbers a grid shows, in display order.
    static QList<int> shown(ui::DataGrid *grid)
    {
        QList<int> orders;
        db::DataSet *ds = grid->dataSet();
        if (!ds->active()) return orders;
        const int f = ds->fieldByName(u"SEQUENCIAL_PEDIDO"_s).index();
        for (int row : grid->visibleRows())
            orders << ds->valueAt(row, f).toInt();
        return orders;
    }
    // Ticks an order by a space on its tick cell.
    static void tick(ui::DataGrid *grid, int order)
    {
        const QList<int> orders = shown(grid);
        const int at = int(orders.indexOf(order));
        ASSERT_GE(at, 0) << "order " << order << " is not listed";
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(at, 0));
        QTest::keyClick(grid, Qt::Key_Space);
    }
    static QVariant value(ui::DataGrid *grid, int order, const QString &field)
    {
        db::DataSet *ds = grid->dataSet();
        const int key = ds->fieldByName(u"SEQUENCIAL_PEDIDO"_s).index();
        const int f = ds->fieldByName(field).index();
        for (int row = 0; row < ds->recordCount(); ++row)
            if (ds->valueAt(row, key).toInt() == order) return ds->valueAt(row, f);
        ADD_FAILURE() << "order " << order << " is not listed";
        return {};
    }
    QStringList texts() const
    {
        QStringList t;
        for (const ui::Message &m : script.messages)
            t << m.text;
        return t;
    }
    // Closes the error dialog once it shows, keeping its text.
    void closeErrorDialog(QString &text)
    {
        polls << whenModal<TF_Erro>([&text](TF_Erro *d) {
            text = d->Memo1->toPlainText();
            d->SpeedButton1->click();
        });
    }
    QStringList exported() const
    {
        return QDir(exportDir.path()).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir settingsDir, exportDir;
    std::unique_ptr<testdb::HostConnection> host;
    ui::DialogScript script;
    QList<QPointer<QTimer>> polls;
    TF_IntegracaoPedidosRoteirizacao *form = nullptr;
};

class RoutePlanningForm : public OpenForm {
protected:
    static void SetUpTestSuite()
    {
        testdb::psql(readText(QStringLiteral(FIXTURES_DIR "/orders.sql")));
    }
    // A day's volume of company 1: 100,000 pending orders of one item (300001-400000).
    void addDaysPendingOrders()
    {
        host->exec(u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, "
                   u"codigo_cliente, sequencial_categoria_pedido, codigo_representante, "
                   u"data_emissao, fechado, situacao) SELECT n, 1, 501, 1, 1, current_date - 5, "
                   u"1, 'L' FROM generate_series(300001, 400000) n"_s);
        host->exec(u"INSERT INTO velka_ven.item_pedido (sequencial_pedido, "
                   u"sequencial_item_pedido, codigo_produto, quantidade, valor_unitario) "
                   u"SELECT n, 1, 1, 10, 2.5 FROM generate_series(300001, 400000) n"_s);
    }
};

} // namespace routingtest
