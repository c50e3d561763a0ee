#include "ui/Form.h"
#include "ui/Application.h"
#include "ui/Unattended.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class Probe : public ui::Form {
public:
    Probe()
    {
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        first->move(0, 0);
        second->move(0, 40);
        setKeyPreview(true);
    }
    void previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *) override
    {
        seen.append(key);
        seenOn.append(focused);
        if (swallowEnter && key == QChar(ui::kKeyEnter)) {
            key = QChar();
            focusNextChild();
        }
    }
    QLineEdit *first;
    QLineEdit *second;
    QList<QChar> seen;
    QList<QWidget *> seenOn;
    bool swallowEnter = true;
};

// Runs `step` once the form's modal loop is running; until then the form may wait for it.
void whenShown(ui::Form &f, std::function<void()> step)
{
    auto watch = std::make_shared<ui::ModalWatch>(ui::Form::staticMetaObject);
    QTimer::singleShot(0, &f, [watch, step = std::move(step)] { step(); });
}

TEST(Form, ModalResultEndsTheRunAndClosingGivesCancel)
{
    ui::ensureApplication();
    Probe f;
    whenShown(f, [&] { f.setModalResult(ui::mrOk); });
    EXPECT_EQ(f.showModal(), ui::mrOk);
    whenShown(f, [&] { f.close(); });
    EXPECT_EQ(f.showModal(), ui::mrCancel);
    EXPECT_FALSE(f.inModalRun());
}

TEST(Form, KeyPreviewSeesKeysOnceBeforeTheControls)
{
    ui::ensureApplication();
    Probe f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.first->setFocus();
    QTest::keyClick(f.first, Qt::Key_A);
    QTest::keyClick(f.first, Qt::Key_Return);
    EXPECT_EQ(f.first->text(), u"a"_s);
    EXPECT_EQ(f.seen, (QList<QChar> { u'a', QChar(ui::kKeyEnter) }));
    EXPECT_EQ(f.seenOn.first(), f.first);
    EXPECT_TRUE(f.second->hasFocus());
}

TEST(Form, EscapeAndEnterDoNothingUnlessTheFormBindsThem)
{
    ui::ensureApplication();
    Probe f;
    f.swallowEnter = false;
    auto *ok = new QPushButton(u"OK"_s, &f);
    ok->setDefault(true);
    bool clicked = false;
    QObject::connect(ok, &QPushButton::clicked, [&] { clicked = true; });
    int result = -1;
    whenShown(f, [&] {
        f.first->setFocus();
        QTest::keyClick(f.first, Qt::Key_Escape);
        QTest::keyClick(f.first, Qt::Key_Return);
        result = f.isVisible() ? 0 : 1;
        f.setModalResult(ui::mrNo);
    });
    EXPECT_EQ(f.showModal(), ui::mrNo);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(clicked);
}

// A form whose Esc closes it (a window-wide shortcut, as the working forms' Sair): an open list
// or menu over it takes the key first and closes alone, the choice in the list unchanged; with
// nothing open the form closes. The key comes as the window system gives it, to the focus window.
TEST(Form, AnOpenListOrMenuTakesEscBeforeTheForm)
{
    ui::ensureApplication();
    ui::Form f;
    auto *combo = new QComboBox(&f);
    combo->addItems({ u"01 - Frigorífico São João Ltda"_s, u"02 - Distribuidora Araújo"_s });
    combo->setCurrentIndex(1);
    auto *menu = new QMenu(&f);
    QAction *sair = menu->addAction(u"&Sair"_s);
    sair->setShortcut(QKeySequence(Qt::Key_Escape));
    sair->setShortcutContext(Qt::WindowShortcut);
    f.addAction(sair);
    QObject::connect(sair, &QAction::triggered, &f, &QWidget::close);
    struct Case {
        const char *label;
        std::function<QWidget *()> open;
    };
    const Case cases[] = {
        { "a combo box's list",
            [&] {
                combo->setFocus();
                combo->showPopup();
                return combo->view()->window();
            } },
        { "the form's menu",
            [&] {
                menu->popup(f.mapToGlobal(QPoint(10, 10)));
                return static_cast<QWidget *>(menu);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QWidget *popup = c.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(combo->currentIndex(), 1);
        popup->hide();
    }
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    combo->setFocus();
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

// Modeless forms live until LibExit: fifty opened and closed leave one application-wide filter,
// and an event of the host is looked at once by the library's forms, not once per form.
TEST(Form, OneApplicationFilterHoweverManyForms)
{
    ui::ensureApplication();
    std::vector<std::unique_ptr<Probe>> forms;
    for (int i = 0; i < 50; ++i) {
        forms.push_back(std::make_unique<Probe>());
        forms.back()->show();
        forms.back()->close();
    }
    EXPECT_EQ(ui::formFilterCount(), 1);
    QObject other;
    const qint64 before = ui::formFilterCalls();
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&other, &event);
    EXPECT_EQ(ui::formFilterCalls() - before, 1);
}

// While a step holds a form, its controls take no click nor key and its close is refused, saying
// why; a stoppable step is asked to stop by the close instead, and the window closes once the
// step has ended.
TEST(Form, AStepHoldsTheFormOrStopsWhenItsWindowCloses)
{
    ui::ensureApplication();
    Probe f;
    auto *button = new QPushButton(u"Localizar"_s, &f);
    button->move(0, 80);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    {
        const ui::Step step(&f, u"Aguarde: a geração está em andamento."_s);
        QTest::mouseClick(button, Qt::LeftButton);
        f.first->setFocus();
        QTest::keyClick(f.first, Qt::Key_A);
        EXPECT_FALSE(f.close());
        EXPECT_EQ(f.refusedText(), u"Aguarde: a geração está em andamento."_s);
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(f.first->text(), QString());
    EXPECT_TRUE(f.isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    {
        const ui::Step step(&f, {}, ui::Step::StopsOnClose);
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(step.stopRequested());
        EXPECT_TRUE(f.isVisible());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }));
}

} // namespace
