// The route-planning form opened through the export, on the library as the host loads it.
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "tests/framework/forms/FormDriver.h"

#include "framework/U_Erro.h"
#include "framework/U_Library.h"
#include "host/Screenshots.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::whenModal;

namespace {

// Opens the route-planning form through the export, modal and modeless, and checks what is shown,
// what is freed and where errors go. SetUp loads the library and hands it the host's connection;
// TearDown undoes this in reverse. A modal call returns only after its window closes, so a test
// registers the closing step in `polls` first. Message boxes are collected in `script`, which the
// tests read afterwards.
class Opening : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings variable points into the temporary folder before the library loads, and
        // DBSyncImpl comes last because it takes the handle of the connection made just before.
        ASSERT_TRUE(settingsDir.isValid());
        qputenv("R40718_KP63925_SETTINGS", (settingsDir.path() + u"/lib.ini"_s).toLocal8Bit());
        registerRouting();
        LibraryLoad();
        host = std::make_unique<testdb::HostConnection>();
        DBSyncImpl(host->handle());
    }
    void TearDown() override
    {
        // A timer that is already gone reads as null through its QPointer, and deleting null does
        // nothing. The library is then unloaded while the connection it was given still exists.
        for (auto &p : polls)
            delete p.data();
        LibraryUnload();
        host.reset();
    }
    // Closes the modal route-planning form once it is up, noting its caption.
    void closeWhenShown()
    {
        polls << whenModal<TF_IntegracaoPedidosRoteirizacao>(
            [this](TF_IntegracaoPedidosRoteirizacao *f) {
                caption = f->windowTitle();
                f->B_Sair->click();
            });
    }
    // Moves the host session's clock `hours` away from the local one.
    void shiftServerClock(int hours)
    {
        // Minutes east of UTC: at UTC-3 a shift of 4 gives -180 + 240 = 60, sent as '+01:00'. The
        // sign is written apart from the absolute parts, so that -30 becomes '-00:30' and keeps
        // it. Only this session's local time moves.
        const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60 + hours * 60;
        host->exec(
            u"SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE"_s.arg(offset < 0 ? u"-"_s : u"+"_s)
                .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
                .arg(std::abs(offset) % 60, 2, 10, QChar(u'0')));
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<testdb::HostConnection> host;
    QList<QPointer<QTimer>> polls;
    ui::DialogScript script;
    QString caption;
};

TEST_F(Opening, ModalShowsTheBareFormAndFreesIt)
{
    closeWhenShown();
    ExFIntegracaoPedidosRoteirizacaoImpl(true);
    EXPECT_EQ(caption, u"Integração Roteirização"_s);
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_EQ(F_IntegracaoPedidosRoteirizacao, nullptr);
}

TEST_F(Opening, ModalWithTheServerFourHoursAheadWarnsAndOpensNothing)
{
    shiftServerClock(4);
    // Still registered although no form is expected: one that did open would be closed instead of
    // blocking the test, and would leave its caption.
    closeWhenShown();
    ExFIntegracaoPedidosRoteirizacaoImpl(true);
    EXPECT_TRUE(caption.isEmpty());
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(
        script.messages[0].text, u"Data/hora do servidor é muito diferente do computador local."_s);
    EXPECT_EQ(F_IntegracaoPedidosRoteirizacao, nullptr);
}

TEST_F(Opening, ModelessFormsStayUntilLibExitAndLateErrorsMissTheFreedDialog)
{
    shiftServerClock(-24); // no clock check without the modal flag
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    // Each modeless call makes a new form and the global points to the latest, so both are held
    // here by QPointers, which turn null when LibExit deletes them.
    QPointer<TF_IntegracaoPedidosRoteirizacao> first = F_IntegracaoPedidosRoteirizacao;
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    QPointer<TF_IntegracaoPedidosRoteirizacao> second = F_IntegracaoPedidosRoteirizacao;
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    first->B_Sair->click(); // closing hides; the application keeps the form
    EXPECT_FALSE(first.isNull());

    LibExitImpl();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(F_IntegracaoPedidosRoteirizacao, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    // With the error dialog freed, the same guard falls back to a message box, which the script
    // records.
    ui::guard(nullptr, [] { throw std::runtime_error("depois do LibExit"); });
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(script.messages[0].text, u"depois do LibExit"_s);
}

TEST_F(Opening, ScreenshotRunSavesTheFormAndClosesItOffscreen)
{
    QTemporaryDir pictures;
    hostdemo::startScreenshots(pictures.path().toStdString());
    const ui::ModalWatch closedByTheRun(ui::Form::staticMetaObject);
    ExFIntegracaoPedidosRoteirizacaoImpl(true); // nobody closes it but the screenshot run
    hostdemo::stopScreenshots();
    const QImage shot(pictures.filePath(u"01-F_IntegracaoPedidosRoteirizacao.png"_s));
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 1100);
}

TEST_F(Opening, DBSyncRoutesErrorsToTheErrorDialog)
{
    QString shown;
    polls << whenModal<TF_Erro>([&](TF_Erro *d) {
        shown = d->Memo1->toPlainText();
        d->SpeedButton1->click();
    });
    // The dialog gets the text without the ORA code and the trailing line break.
    ui::guard(nullptr, [] { throw std::runtime_error("ORA-20001: Pedido já faturado\n"); });
    EXPECT_EQ(shown, u"Pedido já faturado"_s);
    ui::guard(nullptr, [] { ui::silentAbort(); }); // dropped: no second dialog
    EXPECT_TRUE(script.messages.isEmpty());
}

} // namespace
