/*
 * Types into a TNumEdit inside an active window and checks its text, caret, value and beeps, then
 * the range check on leaving the field and the grouped display without focus. Key handling depends
 * on where the caret stands, so the tests place it first and follow it from key to key. Parsing is
 * tested on its own, without a widget. The format settings are shared by the whole program, so
 * tests save them and put them back.
 */
#include "framework/NumEdit.h"

#include "text/FormatSettings.h"
#include "ui/Application.h"

#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Counts beeps in place of sounding them, which gives the tests a way to see that a key or a value
// was refused.
class CountingNumEdit : public TNumEdit {
public:
    using TNumEdit::TNumEdit;
    int beeps = 0;

protected:
    void beep() override { ++beeps; }
};

class NumEditFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::ensureApplication();
        // A copy, since formatSettings() gives access to the global object itself.
        saved = text::formatSettings();
        window = std::make_unique<QWidget>();
        auto *l = new QVBoxLayout(window.get());
        edit = new CountingNumEdit(window.get());
        edit->setObjectName(u"edtJanela"_s);
        // A second field, there so that the focus can leave the number edit.
        other = new QLineEdit(window.get());
        l->addWidget(edit);
        l->addWidget(other);
        window->show();
        window->activateWindow();
        // Focus changes take effect only in an active window, so no test starts before that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { text::formatSettings() = saved; }

    // Focus in (which selects all), then the keys.
    void typeFresh(const QString &keys)
    {
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(edit, keys);
    }

    text::FormatSettings saved;
    std::unique_ptr<QWidget> window;
    CountingNumEdit *edit;
    QLineEdit *other;
};

TEST_F(NumEditFixture, TypesDecimalsWithEitherSeparatorAndRefusesAThirdDecimal)
{
    // The full stop is turned into the current separator. After "1,5" a 2 still fits, but a 3
    // would be a third decimal and only beeps.
    typeFresh(u"1.5"_s);
    EXPECT_EQ(edit->text(), u"1,5"_s);
    EXPECT_DOUBLE_EQ(edit->value(), 1.5);
    QTest::keyClicks(edit, u"2"_s);
    EXPECT_EQ(edit->beeps, 0);
    QTest::keyClicks(edit, u"3"_s);
    EXPECT_EQ(edit->text(), u"1,52"_s);
    EXPECT_EQ(edit->beeps, 1);
    QTest::keyClick(edit, Qt::Key_Backspace); // Backspace still works at the end
    EXPECT_EQ(edit->text(), u"1,5"_s);
}

TEST_F(NumEditFixture, RefusesWhatCannotFormANumber)
{
    typeFresh(u"4a"_s);
    EXPECT_EQ(edit->text(), u"4"_s);
    EXPECT_EQ(edit->beeps, 1);
    edit->setDecimals(0);
    edit->setFocus();
    // Puts the caret behind the 4, so the comma is refused because there are no decimals and not
    // because of its position.
    edit->setCursorPosition(edit->text().size());
    QTest::keyClicks(edit, u","_s);
    EXPECT_EQ(edit->text(), u"4"_s);
    EXPECT_EQ(edit->beeps, 2);
}

TEST_F(NumEditFixture, SecondSeparatorJumpsBehindTheFirst)
{
    typeFresh(u"12,3"_s);
    // From position 1 in "12,3" the second separator adds nothing and moves the caret to 3, just
    // behind the comma. The 4 is inserted there, giving "12,43" with the caret before the 3, which
    // the 9 then replaces.
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, u"."_s);
    EXPECT_EQ(edit->text(), u"12,3"_s);
    EXPECT_EQ(edit->cursorPosition(), 3);
    // With complete decimals a digit typed inside them takes the last one's place.
    QTest::keyClicks(edit, u"4"_s);
    EXPECT_EQ(edit->text(), u"12,43"_s);
    QTest::keyClicks(edit, u"9"_s);
    EXPECT_EQ(edit->text(), u"12,49"_s);
}

TEST_F(NumEditFixture, SeparatorFarFromTheEndCutsTheText)
{
    typeFresh(u"123456"_s);
    // The comma goes in after 12, two digits stay as decimals and the 56 is dropped.
    edit->setCursorPosition(2);
    QTest::keyClicks(edit, u","_s);
    EXPECT_EQ(edit->text(), u"12,34"_s);
}

TEST_F(NumEditFixture, MinusTogglesTheSignAndKeepsTheCaret)
{
    typeFresh(u"5"_s);
    QTest::keyClicks(edit, u"-"_s);
    EXPECT_EQ(edit->text(), u"-5"_s);
    // The caret moves with the text, from 1 to 2 when the sign appears and back to 1 when it goes.
    EXPECT_EQ(edit->cursorPosition(), 2);
    QTest::keyClicks(edit, u"-"_s);
    EXPECT_EQ(edit->text(), u"5"_s);
    EXPECT_EQ(edit->cursorPosition(), 1);

    // Zero takes no sign, so the minus leaves "0,00" as it is.
    edit->setValue(0);
    edit->setFocus();
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, u"-"_s);
    EXPECT_EQ(edit->text(), u"0,00"_s);

    // Nothing goes in front of the sign.
    edit->setValue(-3);
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, u"7"_s);
    EXPECT_EQ(edit->text(), u"-3,00"_s);
}

TEST_F(NumEditFixture, MinusOverAFullSelectionReplacesIt)
{
    typeFresh(u"-"_s);
    EXPECT_EQ(edit->text(), u"-"_s);
    // A lone minus is a valid stage of typing and reads as 0.
    EXPECT_EQ(edit->value(), 0);
}

struct ParseCase {
    const char *label;
    QChar separator;
    QString text;
    double value;
};
// The same text gives two values: with the comma as separator the full stop is skipped, giving
// 1234.56; with the full stop as separator the comma is skipped, giving 1.23456. A minus counts
// only in front, so "12-3" reads as 123.
const ParseCase kParse[] = {
    { "comma separator", u',', u"1.234,56"_s, 1234.56 },
    { "full stop separator", u'.', u"1.234,56"_s, 1.23456 },
    { "lone minus", u',', u"-"_s, 0 },
    { "inner minus ignored", u',', u"12-3"_s, 123 },
    { "negative", u',', u"-7,5"_s, -7.5 },
    { "empty", u',', u""_s, 0 },
};

TEST(TNumEditParse, ReadsTheTextWithTheCurrentSeparator)
{
    const text::FormatSettings saved = text::formatSettings();
    for (const ParseCase &c : kParse) {
        SCOPED_TRACE(c.label);
        text::formatSettings().decimalSeparator = c.separator;
        EXPECT_DOUBLE_EQ(TNumEdit::parse(c.text), c.value);
    }
    text::formatSettings() = saved;
}

TEST_F(NumEditFixture, RangeCheckOnExitKeepsTheFocus)
{
    int raised = 0;
    edit->OnOutOfRange = [&](TNumEdit *sender) {
        EXPECT_EQ(sender, edit);
        ++raised;
    };
    edit->setMinValue(1);
    edit->setMaxValue(10);
    edit->setValue(0);
    edit->setFocus(Qt::TabFocusReason);
    // 0 lies outside 1 to 10, so leaving calls the handler once, and the focus returns with the
    // text selected, ready to be typed over.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), edit->text());

    edit->setValue(5);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(other->hasFocus());

    // Without a handler it beeps; without a range anything passes.
    edit->OnOutOfRange = nullptr;
    edit->setValue(11);
    edit->setFocus(Qt::TabFocusReason);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->beeps, 1);
    EXPECT_TRUE(edit->hasFocus());
    // Both limits at 0 switch the check off, so the 11 that was just refused may now leave.
    edit->setMinValue(0);
    edit->setMaxValue(0);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(NumEditFixture, ShowsTheFormattedValueWithoutFocus)
{
    edit->setValue(1234567.5);
    // Grouping belongs to the display without focus, so the focus is moved away before reading it.
    other->setFocus();
    EXPECT_EQ(edit->displayText(), u"1.234.567,50"_s);
    edit->setShowSeparator(false);
    EXPECT_EQ(edit->displayText(), u"1234567,50"_s);
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->text(), u"1234567,50"_s);
    EXPECT_EQ(edit->selectedText(), edit->text());
}

} // namespace
