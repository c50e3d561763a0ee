#include "ui/Form.h"
#include "ui/Application.h"
#include "ui/Unattended.h"

#include "tests/support/UserInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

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

// While a step holds a form, nothing the user does reaches its controls, whatever the kind of
// input (each delivered as the window system delivers it), and its close is refused; the form
// shows the busy pointer, and each attempt is answered at once with the step's text where the
// user looks, painted before the step lets the loop run again. A box the step opens takes input as
// usual. After the step every control answers again; a stoppable step is asked to stop by the
// close instead, and the window closes once the step has ended.
TEST(Form, AStepHoldsTheFormOrStopsWhenItsWindowCloses)
{
    using namespace testsupport;
    ui::ensureApplication();
    const QString busy = u"Aguarde: a geração está em andamento."_s;
    Probe f;
    f.resize(320, 240);
    auto *button = new QPushButton(u"&Localizar"_s, &f);
    button->move(0, 80);
    auto *combo = new QComboBox(&f);
    combo->addItems({ u"01"_s, u"02"_s, u"03"_s });
    combo->move(0, 120);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.first->setFocus();
    struct Case {
        const char *label;
        std::function<void()> act;
    };
    const Case cases[] = {
        { "a click", [&] { click(button); } },
        // The text said lies over the pane: what the pointer does on it goes to the pane.
        { "a click on the text said",
            [&] {
                const auto *said = f.findChild<QLabel *>(u"stepRefusedText"_s);
                ASSERT_TRUE(said && said->isVisible());
                const QPoint at = said->mapTo(&f, said->rect().center());
                EXPECT_EQ(QApplication::widgetAt(f.mapToGlobal(at)),
                    f.findChild<QWidget *>(u"stepHoldPane"_s));
                QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, at);
            } },
        { "a middle click", [&] { click(button, Qt::MiddleButton); } },
        { "a double click",
            [&] { QTest::mouseDClick(windowOf(button), Qt::LeftButton, {}, inWindow(button)); } },
        { "the wheel over a combo box", [&] { wheel(combo); } },
        { "a pen", [&] { tablet(button); } },
        { "a key", [&] { key(f.first, Qt::Key_A); } },
        { "Tab", [&] { key(f.first, Qt::Key_Tab); } },
        { "an Alt letter", [&] { key(&f, Qt::Key_L, Qt::AltModifier); } },
        { "input-method text", [&] { inputMethodText(u"ã"_s); } },
        { "a dropped text", [&] { drop(f.second, u"dropped"_s); } },
        { "the close button", [&] { EXPECT_FALSE(f.close()); } },
    };
    {
        const ui::Step step(&f, busy);
        ASSERT_TRUE(step.began());
        ASSERT_TRUE(f.held());
        const QWidget *pane = f.findChild<QWidget *>(u"stepHoldPane"_s);
        ASSERT_TRUE(pane && pane->isVisible());
        EXPECT_EQ(pane->geometry(), f.rect());
        EXPECT_EQ(pane->cursor().shape(), Qt::WaitCursor);
        {
            // The pane shows under the pointer that clicked: the pointer coming over it, moving
            // and a button let go are no attempt, and nothing is said.
            SCOPED_TRACE("the pointer over the pane");
            auto *target = const_cast<QWidget *>(pane);
            const QPointF at(40, 90), global = pane->mapToGlobal(QPoint(40, 90));
            QEnterEvent enter(at, at, global);
            QHoverEvent hoverEnter(QEvent::HoverEnter, at, global, at);
            QHoverEvent hoverMove(QEvent::HoverMove, at + QPointF(3, 0), global, at);
            QMouseEvent move(QEvent::MouseMove, at, at, global, Qt::NoButton, Qt::NoButton, {});
            QMouseEvent release(
                QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, {});
            for (QEvent *e : std::initializer_list<QEvent *> {
                     &enter, &hoverEnter, &hoverMove, &move, &release })
                QCoreApplication::sendEvent(target, e);
            const auto *said = f.findChild<QLabel *>(u"stepRefusedText"_s);
            EXPECT_TRUE(!said || !said->isVisible());
            EXPECT_EQ(f.refusedText(), QString());
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label);
            c.act();
            EXPECT_EQ(clicks, 0);
            EXPECT_EQ(combo->currentIndex(), 0);
            EXPECT_EQ(f.first->text(), QString());
            EXPECT_EQ(f.second->text(), QString());
            EXPECT_TRUE(f.isVisible());
            // Said at once: the text is on the form, painted, with no pass of the loop.
            if (std::string_view(c.label) != "input-method text") {
                const auto *said = f.findChild<QLabel *>(u"stepRefusedText"_s);
                ASSERT_TRUE(said);
                EXPECT_TRUE(said->isVisible());
                EXPECT_EQ(said->text(), busy);
                EXPECT_EQ(f.refusedText(), busy);
            }
        }
        // A box the step opens is not held: its own controls answer, with the arrow over them.
        ui::Form box(&f);
        auto *ok = new QPushButton(u"OK"_s, &box);
        int oks = 0;
        QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
        QTimer::singleShot(0, &box, [&] {
            EXPECT_FALSE(box.held());
            click(ok);
            box.setModalResult(ui::mrOk);
        });
        const ui::ModalWatch expected(ui::Form::staticMetaObject);
        EXPECT_EQ(box.showModal(), ui::mrOk);
        EXPECT_EQ(oks, 1);
    }
    EXPECT_FALSE(f.held());
    EXPECT_FALSE(f.findChild<QWidget *>(u"stepHoldPane"_s)->isVisible());
    // The focus is back where it was once the form is active again.
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.first->hasFocus(); }));
    click(button);
    EXPECT_EQ(clicks, 1);
    wheel(combo);
    EXPECT_EQ(combo->currentIndex(), 1);
    {
        const ui::Step step(&f, {}, ui::Step::StopsOnClose);
        EXPECT_FALSE(f.held());
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(step.stopRequested());
        EXPECT_TRUE(f.isVisible());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }));
}

// The refused text goes to the pointer of each attempt; the place it leaves is painted again at
// once, with no pass of the loop (a step may not let the loop run for seconds: Gerar's
// bookkeeping), so no picture of it stays behind. Where what lies beneath cannot paint itself
// again (a grid whose display the step suspended), the text stays where it was said.
TEST(Form, TheRefusedTextLeavesNoPictureWhereItWas)
{
    ui::ensureApplication();
    for (const bool suspended : { false, true }) {
        SCOPED_TRACE(suspended ? "over a control that does not paint" : "over the form");
        Probe f;
        f.resize(420, 320);
        auto *grid = new QLabel(u"linhas"_s, &f);
        grid->setAutoFillBackground(true);
        grid->setGeometry(180, 200, 240, 120);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        QCoreApplication::processEvents();
        const QRect far(200, 220, 200, 60);
        const auto picture = [&] {
            return f.screen()
                ->grabWindow(f.winId(), far.x(), far.y(), far.width(), far.height())
                .toImage();
        };
        const QImage before = picture();
        const ui::Step step(&f, u"Aguarde: a geração está em andamento."_s);
        ASSERT_TRUE(step.began());
        if (suspended) grid->setUpdatesEnabled(false); // as DataGrid::suspendDisplay does
        QWidget *pane = f.findChild<QWidget *>(u"stepHoldPane"_s);
        ASSERT_TRUE(pane);
        const QPointF low(205, 225);
        QMouseEvent press(QEvent::MouseButtonPress, low, low, pane->mapToGlobal(low),
            Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(pane, &press);
        const QImage said = picture();
        EXPECT_NE(said, before) << "the text is said where the press was";
        const QPointF top(20, 90);
        QWheelEvent turn(top, pane->mapToGlobal(top), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pane, &turn);
        const auto *text = f.findChild<QLabel *>(u"stepRefusedText"_s);
        ASSERT_TRUE(text && text->isVisible());
        EXPECT_EQ(text->geometry().intersects(far), suspended);
        EXPECT_EQ(picture(), suspended ? said : before);
    }
}

// A held form looks the same as before: the pane paints nothing, so holding and releasing the form
// paint nothing of it again (a whole form painted twice a step was a fifth of a Gerar of 1,000
// orders), nor does a control made during the step, which the pane stays above. What the step's
// own code changes is painted as usual, and so is the place of a refused text when the text goes.
TEST(Form, HoldingAFormPaintsNothingOfIt)
{
    ui::ensureApplication();
    class Counted : public QLabel {
    public:
        using QLabel::QLabel;
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent *e) override
        {
            ++paints;
            QLabel::paintEvent(e);
        }
    };
    Probe f;
    f.resize(420, 320);
    auto *still = new Counted(u"linhas"_s, &f); // not the focus: the pane takes it from `first`
    still->setAutoFillBackground(true);
    still->setGeometry(180, 200, 240, 120);
    auto *changed = new Counted(u"0"_s, &f);
    changed->setAutoFillBackground(true);
    changed->setGeometry(180, 100, 100, 40);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.first->setFocus();
    QCoreApplication::processEvents();
    std::optional<ui::Step> step;
    struct Case {
        const char *label;
        std::function<void()> act;
        int stillPaints, changedPaints;
    };
    const Case cases[] = {
        { "the step begins", [&] { step.emplace(&f, u"Aguarde."_s); }, 0, 0 },
        { "a control made during the step", [&] { new QLabel(u"novo"_s, &f); }, 0, 0 },
        { "the step's code changes a control", [&] { changed->setText(u"1"_s); }, 0, 1 },
        { "a refused attempt, said over the control",
            [&] {
                QWidget *pane = f.findChild<QWidget *>(u"stepHoldPane"_s);
                const QPointF at(190, 210);
                QMouseEvent press(QEvent::MouseButtonPress, at, at, pane->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, {});
                QCoreApplication::sendEvent(pane, &press);
            },
            0, 0 },
        // The text leaves: what lay beneath it is painted again.
        { "the step ends", [&] { step.reset(); }, 1, 0 },
        { "the form released, nothing else", [] {}, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        still->paints = changed->paints = 0;
        c.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(still->paints, c.stillPaints);
        EXPECT_EQ(changed->paints, c.changedPaints);
    }
    EXPECT_FALSE(f.held());
}

// One step at a time, whatever form asks: a step begins only when none runs or when it is part
// of the running one. A call the step's code makes itself nests; one that an event of a pass of the
// loop makes (a timer, a signal, another form's button) does not begin and says the running
// step's text on its own form; a window the step opened works as usual.
TEST(Form, OneStepAtATimeWhateverFormAsks)
{
    ui::ensureApplication();
    const QString busy = u"Aguarde: a geração está em andamento."_s;
    Probe a, b;
    a.show();
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    struct Case {
        const char *label;
        std::function<bool()> during; // true when the second step began
        bool begins;
    };
    const Case cases[] = {
        { "the step's own code, on its form", [&] { return bool(ui::Step(&a, u"x"_s)); }, true },
        { "the step's own code, on another form", [&] { return bool(ui::Step(&b, u"x"_s)); },
            true },
        { "a timer during a pass of the loop, on its form",
            [&] {
                bool began = false;
                QTimer::singleShot(0, &a, [&] { began = bool(ui::Step(&a, u"x"_s)); });
                ui::processMessages();
                return began;
            },
            false },
        { "a timer during a pass of the loop, on another form",
            [&] {
                bool began = false;
                QTimer::singleShot(0, &b, [&] { began = bool(ui::Step(&b, u"x"_s)); });
                ui::processMessages();
                return began;
            },
            false },
        { "an action that is not a step, during a pass",
            [&] {
                bool refused = false;
                QTimer::singleShot(0, &b, [&] { refused = ui::Step::refuses(&b); });
                ui::processMessages();
                return !refused;
            },
            false },
        { "a window the step opened",
            [&] {
                ui::Form opened(&a);
                bool began = false;
                QTimer::singleShot(0, &opened, [&] {
                    began = bool(ui::Step(&opened, u"x"_s));
                    opened.setModalResult(ui::mrOk);
                });
                const ui::ModalWatch expected(ui::Form::staticMetaObject);
                opened.showModal();
                return began;
            },
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        b.sayRefused({});
        const ui::Step step(&a, busy);
        ASSERT_TRUE(step.began());
        EXPECT_TRUE(a.held() && b.held());
        EXPECT_EQ(c.during(), c.begins);
        EXPECT_EQ(b.refusedText() == busy || a.refusedText() == busy, !c.begins);
        a.sayRefused({});
    }
    EXPECT_FALSE(ui::Step::anyRunning());
    EXPECT_FALSE(a.held() || b.held());
}

// A window is the step's only when the step's own code opens it: a form opened modally in a pass
// of the step's loop (the host's export from its own window, a timer) is held like any other, and
// no step begins in it; a window the step's code opens, and a window that window opens, work; once
// the step has ended, a window it opened is held by the next step like any other.
TEST(Form, AWindowIsTheStepsOnlyWhenTheStepsCodeOpensIt)
{
    ui::ensureApplication();
    const QString busy = u"Aguarde: a geração está em andamento."_s;
    Probe a;
    a.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    struct Seen {
        bool held = false;
        bool began = false;
        QString said;
    };
    // Opens `w` modally and, from its own loop, tries a step in it.
    const auto open = [](ui::Form &w, Seen &seen) {
        QTimer::singleShot(0, &w, [&] {
            seen.held = w.held();
            const ui::Step inner(&w, u"x"_s);
            seen.began = inner.began();
            seen.said = w.refusedText();
            w.setModalResult(ui::mrOk);
        });
        const ui::ModalWatch expected(ui::Form::staticMetaObject);
        w.showModal();
    };
    struct Case {
        const char *label;
        std::function<void(Seen &)> run;
        bool theSteps;
    };
    const Case cases[] = {
        { "opened by the step's own code",
            [&](Seen &seen) {
                ui::Form w(&a);
                open(w, seen);
            },
            true },
        { "opened by a window the step's code opened",
            [&](Seen &seen) {
                ui::Form w(&a);
                QTimer::singleShot(0, &w, [&] {
                    ui::Form inner(&w);
                    open(inner, seen);
                    w.setModalResult(ui::mrOk);
                });
                const ui::ModalWatch expected(ui::Form::staticMetaObject);
                w.showModal();
            },
            true },
        { "opened modally by a timer in a pass of the loop, as the host's window would",
            [&](Seen &seen) {
                ui::Form w;
                QTimer::singleShot(0, &a, [&] { open(w, seen); });
                ui::processMessages();
            },
            false },
        { "opened modally by a timer, with the step's form as its parent",
            [&](Seen &seen) {
                ui::Form w(&a);
                QTimer::singleShot(0, &a, [&] { open(w, seen); });
                ui::processMessages();
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Seen seen;
        {
            const ui::Step step(&a, busy);
            ASSERT_TRUE(step.began());
            c.run(seen);
        }
        EXPECT_EQ(seen.held, !c.theSteps);
        EXPECT_EQ(seen.began, c.theSteps);
        EXPECT_EQ(seen.said, c.theSteps ? QString() : busy);
    }
    // A window the ended step opened is no window of the next one.
    ui::Form w(&a);
    w.setWindowModality(Qt::ApplicationModal);
    {
        const ui::Step step(&a, busy);
        w.show();
        EXPECT_FALSE(w.held());
    }
    {
        QTimer::singleShot(0, &a, [&] {
            const ui::Step next(&a, u"Aguarde: os pedidos estão sendo localizados."_s);
            EXPECT_TRUE(w.held());
        });
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(w.held());
    w.hide();
}

// An entry point does not run inside itself, not even from its own code (a Gerar its own code
// clicks): the second does not begin and says the running step's text; another entry point's
// step nests (Gerar reads the list again), and so does one of the same text given another entry.
TEST(Form, AnEntryPointDoesNotRunInsideItself)
{
    ui::ensureApplication();
    const QString busy = u"Aguarde: a geração está em andamento."_s;
    Probe a, b;
    a.show();
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    struct Case {
        const char *label;
        std::function<bool()> inner;
        bool begins;
    };
    const Case cases[] = {
        { "the same entry, by the step's own code", [&] { return bool(ui::Step(&a, busy)); },
            false },
        { "the same entry on another form", [&] { return bool(ui::Step(&b, busy)); }, false },
        { "the same entry under its own name",
            [&] {
                return bool(
                    ui::Step(&a, u"Aguarde: a operação \"Envia\"."_s, ui::Step::Holds, busy));
            },
            false },
        { "another entry", [&] { return bool(ui::Step(&a, u"Aguarde: localizando."_s)); }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        a.sayRefused({});
        b.sayRefused({});
        const ui::Step step(&a, busy);
        ASSERT_TRUE(step.began());
        EXPECT_EQ(c.inner(), c.begins);
        EXPECT_EQ(a.refusedText() == busy || b.refusedText() == busy, !c.begins);
    }
    // Steps of one entry, one after the other, each begin.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(ui::Step(&a, busy).began());
}

// The text said is the running step's own: a step on a window of its own (a hand-off's
// monitoring form) says its text, one on the form of the step around it (Gerar's list read
// again) says that step's. It goes when the step that it names ends, even while an outer step
// goes on, and when a box or window of the step shows over the forms; it lies whole where no
// window of the form's own covers it; while a modal window of the step is up, a key that reaches
// the form beneath brings that window forward and says nothing.
TEST(Form, TheRefusalIsTheRunningStepsAndEndsWithIt)
{
    using namespace testsupport;
    ui::ensureApplication();
    const QString gerar = u"Aguarde: a geração está em andamento."_s;
    const QString operacao = u"Aguarde: a operação \"Envia Pedido\" está em andamento."_s;
    Probe a;
    a.resize(600, 400);
    a.show();
    a.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    const auto said = [&](ui::Form &f) {
        const auto *l = f.findChild<QLabel *>(u"stepRefusedText"_s);
        return l && l->isVisible() ? l->text() : QString();
    };
    const ui::Step outer(&a, gerar);
    ASSERT_TRUE(outer.began());
    {
        const ui::Step list(&a, u"Aguarde: os pedidos estão sendo localizados."_s);
        key(&a, Qt::Key_A);
        EXPECT_EQ(said(a), gerar);
    }
    EXPECT_EQ(said(a), QString()) << "gone with the inner step";
    // A window of the form's own over the top of it, as the hand-off's monitoring form lies.
    Probe m;
    m.setParent(&a, Qt::Dialog);
    m.resize(400, 200);
    m.show();
    m.move(a.mapToGlobal(QPoint(100, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    {
        const ui::Step operation(&m, operacao);
        ASSERT_TRUE(operation.began());
        a.sayRefused(ui::Step::runningText());
        EXPECT_EQ(said(a), operacao);
        const auto *l = a.findChild<QLabel *>(u"stepRefusedText"_s);
        const QRect at(a.mapToGlobal(l->pos()), l->size());
        EXPECT_FALSE(at.intersects(m.frameGeometry())) << "cut by the window over it";
        key(&m, Qt::Key_Escape);
        EXPECT_EQ(m.refusedText(), operacao);
        EXPECT_TRUE(m.isVisible());
    }
    EXPECT_EQ(said(a), QString());
    EXPECT_EQ(said(m), QString());
    m.hide();
    // The step's own box over the forms: what they said goes, and nothing more is said under it.
    key(&a, Qt::Key_A);
    EXPECT_EQ(said(a), gerar);
    ui::Form box(&a);
    box.resize(200, 100);
    QString under = u"-"_s;
    bool forward = false;
    QTimer::singleShot(0, &box, [&] {
        under = said(a);
        // A key the window system hands to the form beneath, where the pointer is.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(a.findChild<QWidget *>(u"stepHoldPane"_s), &press);
        forward = said(a).isEmpty() && QApplication::activeModalWidget() == &box;
        box.setModalResult(ui::mrOk);
    });
    const ui::ModalWatch expected(ui::Form::staticMetaObject);
    box.showModal();
    EXPECT_EQ(under, QString());
    EXPECT_TRUE(forward);
}

// A step's box goes over the step's own form, not over the form the user last turned to; with no
// step it goes over the active window.
TEST(Form, AStepsBoxGoesOverItsOwnForm)
{
    ui::ensureApplication();
    Probe a, b;
    a.show();
    b.show();
    b.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    EXPECT_EQ(ui::Step::boxParent(), &b);
    {
        const ui::Step step(&a, u"Aguarde: a geração está em andamento."_s);
        EXPECT_EQ(ui::Step::boxParent(), &a);
        ui::Form window(&a);
        QWidget *over = nullptr;
        QTimer::singleShot(0, &window, [&] {
            over = ui::Step::boxParent();
            window.setModalResult(ui::mrOk);
        });
        const ui::ModalWatch expected(ui::Form::staticMetaObject);
        window.showModal();
        EXPECT_EQ(over, &window) << "over the step's window that is up";
    }
}

} // namespace
