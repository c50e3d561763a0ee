/*
 * Drives the two base forms with real key events and checks where focus goes, how a form closes
 * and which result it returns. WorkForm and Dialog each derive from one base and fill its client
 * area with controls, which the tests mostly look up by object name. Modal tests go through
 * runModal, which queues its step before the modal loop starts; the Enter test uses showActive, as
 * focus needs an active window. Each test calls ui::ensureApplication before it builds a form,
 * because Qt widgets need an application object.
 */
#include "framework/C_Filter.h"
#include "framework/C_Form5.h"

#include "db/DataSet.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Unattended.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

template<typename T> T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    // Records a missing child without ending the test, so a null pointer still goes back to the
    // caller.
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

// A working form with an edit, a memo, a toolkit grid, a plain grid and a last edit.
class WorkForm : public TF_Single_Form5 {
public:
    // The controls are created in the order Enter should visit them, because Qt's default tab
    // order follows creation; the memo right after edtPrimeiro is what the Enter test expects.
    WorkForm()
    {
        setObjectName(u"F_Trabalho"_s);
        auto *l = new QVBoxLayout(clientArea());
        for (const QString &n : { u"edtPrimeiro"_s }) {
            auto *e = new QLineEdit(clientArea());
            e->setObjectName(n);
            l->addWidget(e);
        }
        auto *memo = new QPlainTextEdit(clientArea());
        memo->setObjectName(u"mmObs"_s);
        l->addWidget(memo);
        // One record with two fields gives the plain grid a column to move away from when Enter is
        // pressed.
        data.createDataSet({ { u"A"_s }, { u"B"_s } });
        data.append();
        data.post();
        for (auto [name, kind] : { std::pair { u"cxGrid1"_s, ui::DataGrid::Kind::Toolkit },
                 std::pair { u"DBGrid1"_s, ui::DataGrid::Kind::Plain } }) {
            auto *g = new ui::DataGrid(name, clientArea(), kind);
            g->setDataSet(&data);
            g->createColumnsFromFields();
            l->addWidget(g);
        }
        auto *last = new QLineEdit(clientArea());
        last->setObjectName(u"edtUltimo"_s);
        l->addWidget(last);
        resize(500, 500);
    }
    // Counts the call, then lets the base close the form; without the base call a modal run would
    // end only through the watchdog.
    void B_SairClick() override
    {
        ++sairClicks;
        TF_Single_Form5::B_SairClick();
    }
    db::DataSet data;
    int sairClicks = 0;
};

// Runs `step` once the modal form is up and active, then the modal run; a watchdog ends a run
// that the step failed to end.
int runModal(ui::Form &f, std::function<void()> step)
{
    const ui::ModalWatch answered(ui::Form::staticMetaObject);
    // A zero timer fires only once an event loop runs, here the one inside showModal, so the step
    // finds the form on screen.
    QTimer::singleShot(0, &f, [&f, step = std::move(step)] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        step();
    });
    // The form is the timer's context, so a form destroyed within the five seconds takes the
    // watchdog with it.
    QTimer::singleShot(5000, &f, [&f] {
        ADD_FAILURE() << "modal run did not end";
        f.setModalResult(-1);
    });
    return f.showModal();
}

void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    // ASSERT returns from this helper only, which is why it is void; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST(TF_Single_Form5, EnterMovesOnExceptInMemoAndGrids)
{
    ui::ensureApplication();
    WorkForm f;
    showActive(f);
    auto *first = child<QLineEdit>(&f, u"edtPrimeiro"_s);
    auto *memo = child<QPlainTextEdit>(&f, u"mmObs"_s);
    auto *cx = child<ui::DataGrid>(&f, u"cxGrid1"_s);
    auto *db = child<ui::DataGrid>(&f, u"DBGrid1"_s);

    first->setFocus();
    QTest::keyClicks(first, u"12"_s);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(first->text(), u"12"_s);
    EXPECT_TRUE(memo->hasFocus());

    QTest::keyClicks(memo, u"a"_s);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, u"b"_s);
    // Enter stays in the memo as a line break, so typing a, Enter, b gives two lines.
    EXPECT_EQ(memo->toPlainText(), u"a\nb"_s);
    EXPECT_TRUE(memo->hasFocus());

    cx->setFocus();
    QTest::keyClick(cx, Qt::Key_Return);
    EXPECT_TRUE(cx->hasFocus());

    db->setFocus();
    // Starts in column 1, the last of the only row; Enter must keep the focus in the grid and end
    // in column 0.
    db->setCurrentIndex(db->model()->index(0, 1));
    QTest::keyClick(db, Qt::Key_Return);
    EXPECT_TRUE(db->hasFocus());
    EXPECT_EQ(db->currentIndex().column(), 0);
}

TEST(TF_Single_Form5, EscClosesThroughB_Sair)
{
    ui::ensureApplication();
    WorkForm f;
    const int result = runModal(f, [&] {
        auto *e = f.findChild<QLineEdit *>(u"edtPrimeiro"_s);
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Escape);
    });
    // Exactly one call shows that Esc goes through the virtual B_SairClick, so a form that
    // overrides it also handles Esc.
    EXPECT_EQ(f.sairClicks, 1);
    EXPECT_EQ(result, ui::mrCancel);
    EXPECT_FALSE(f.isVisible());
}

TEST(TF_Single_Form5, CurrentFormNameFollowsShowAndDestroy)
{
    ui::ensureApplication();
    // Both are globals that earlier tests may have changed, so they are reset before the form is
    // built.
    FormAtual.clear();
    FormCriado = false;
    auto *f = ui::constructForm<WorkForm>();
    EXPECT_TRUE(FormCriado);
    f->show();
    EXPECT_EQ(FormAtual, u"F_Trabalho"_s);
    WorkForm other;
    delete f;
    EXPECT_TRUE(FormAtual.isEmpty()); // even with another working form still open
}

class Dialog : public TFilter {
public:
    Dialog()
    {
        edit = new QLineEdit(clientArea());
        edit->setObjectName(u"edtValor"_s);
        second = new QLineEdit(clientArea());
        // No layout places these edits, so the second is moved down to keep it off the first.
        second->move(0, 40);
    }
    QLineEdit *edit;
    QLineEdit *second;
};

TEST(TFilter, OkAndCancelaGiveTheSameResultAndEscDoesNothing)
{
    ui::ensureApplication();
    QList<int> results;
    bool visibleAfterEsc = false;
    for (const char *button : { "B_OK", "B_Cancela" }) {
        Dialog d;
        results.append(runModal(d, [&] {
            d.edit->setFocus();
            QTest::keyClick(d.edit, Qt::Key_Escape);
            // Read before the button click, which closes the dialog; afterwards it would be false
            // whatever Esc had done.
            visibleAfterEsc = d.isVisible();
            QTest::keyClick(d.edit, Qt::Key_Return);
            EXPECT_TRUE(d.second->hasFocus());
            d.findChild<QAbstractButton *>(QLatin1String(button))->click();
        }));
        EXPECT_TRUE(visibleAfterEsc);
    }
    // The results are compared with each other and not with a constant, so a caller cannot tell
    // the two buttons apart by the result.
    EXPECT_EQ(results[0], results[1]);
}

} // namespace
