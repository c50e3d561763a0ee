/*
 * A line edit for numbers that holds plain fixed-decimal text for editing and paints a formatted
 * number while it lacks the focus. The text is the only store of the value: value parses it and
 * setValue writes it. Typed characters pass through KeyPress, which can change, refuse or carry
 * out a key before the base class sees it. Gaining the focus rewrites and selects the text, and
 * losing it checks the range.
 */
#include "framework/NumEdit.h"

#include "ui/Application.h"
#include "ui/Form.h"

#include "text/FormatSettings.h"
#include "text/Numbers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace {

// Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22, X is 24.
constexpr char16_t kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;

QChar decimalSeparator()
{
    return text::formatSettings().decimalSeparator;
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(fixedText(0));
}

// Keeps digits and the first separator and skips the rest; a minus counts only as the first
// character. The leading 0 makes empty text 0 and lets ",5" be read as "0,5". With a comma as
// separator, "-1a2,5" becomes "012,5" and then -12.5.
double TNumEdit::parse(const QString &t)
{
    const QChar sep = decimalSeparator();
    QString buffer = QStringLiteral("0");
    bool separatorSeen = false;
    for (QChar ch : t) {
        if (ch >= u'0' && ch <= u'9') {
            buffer.append(ch);
        } else if (ch == sep && !separatorSeen) {
            buffer.append(ch);
            separatorSeen = true;
        }
    }
    double v = text::tryStrToFloat(buffer).value_or(0);
    if (buffer != QLatin1String("0") && t.startsWith(u'-')) v = -v;
    return v;
}

double TNumEdit::value() const
{
    // The name stands in the text only as a placeholder.
    if (!objectName().isEmpty() && text() == objectName()) return 0;
    return parse(text());
}

QString TNumEdit::fixedText(double v) const
{
    return text::floatToStrFixed(v, FDecimals);
}

void TNumEdit::setValue(double v)
{
    setText(fixedText(v));
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    const double v = value();
    FDecimals = std::clamp(decimals, 0, 255);
    setText(fixedText(v));
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool on)
{
    if (on == FShowSeparator) return;
    FShowSeparator = on;
    update();
}

void TNumEdit::setAlignment(Qt::Alignment a)
{
    if (a == alignment()) return;
    QLineEdit::setAlignment(a);
    if (hasFocus()) selectAll();
    update();
}

QString TNumEdit::displayText() const
{
    const double v = value();
    if (!FShowSeparator) return fixedText(v);
    QString mask = QStringLiteral("#,##0");
    if (FDecimals > 0) mask += u'.' + QString(FDecimals, u'0');
    return text::formatFloat(mask, v);
}

void TNumEdit::beep()
{
    QApplication::beep();
}

// Returns true when the line edit should handle the key, false when it is refused or already dealt
// with here. Both "." and "," come back in key as the current separator.
bool TNumEdit::KeyPress(QChar &key)
{
    const QChar sep = decimalSeparator();
    if (key == u',' || key == u'.') key = sep;

    const QString t = text();
    const int caret = cursorPosition();
    const bool selection = hasSelectedText();
    const bool allSelected = selection && selectedText().size() == t.size();
    const char16_t k = key.unicode();
    const bool listed = (k >= u'0' && k <= u'9') || k == u'-' || key == sep
        || k == ui::kKeyBackspace || k == kCtrlC || k == kCtrlV || k == kCtrlX;
    // Nothing may be typed in front of the minus sign.
    const bool beforeSign = value() < 0 && caret == 0 && !selection && k != u'-';
    if (!listed || beforeSign || (key == sep && FDecimals == 0)) {
        beep();
        return false;
    }

    // Minus flips the sign wherever the caret is: "12" becomes "-12" and back, with the caret kept
    // at the same digit. Zero stays as it is; with everything selected the minus is typed as the
    // start of a new number.
    if (k == u'-') {
        if (allSelected) return true;
        const double v = value();
        if (v > 0) {
            setText(u'-' + t);
            setCursorPosition(caret + 1);
        } else if (v < 0) {
            setText(t.mid(1));
            setCursorPosition(std::max(0, caret - 1));
        }
        return false;
    }

    const int sepAt = int(t.indexOf(sep));
    if (key == sep) {
        if (sepAt >= 0 && !allSelected) {
            setCursorPosition(sepAt + 1);
            return false;
        }
        // Trims the digits behind the caret to the allowed decimals before the separator goes in:
        // with 2 decimals and the caret after the 1 of "12345", the text becomes "123" and then
        // "1,23".
        if (t.size() - caret > FDecimals && !allSelected) {
            setText(t.left(caret + FDecimals));
            setCursorPosition(caret);
        }
        return true;
    }

    // With 2 decimals, typing 9 right behind the comma of "1,23" cuts the text to "1,2" and gives
    // "1,92"; at the end of the text a further digit is refused.
    if (sepAt >= 0 && caret > sepAt && !selection && t.size() - sepAt - 1 >= FDecimals) {
        if (caret < t.size()) {
            // The typed digit takes the place of the last one.
            setText(t.left(t.size() - 1));
            setCursorPosition(caret);
        } else if (k != ui::kKeyBackspace) {
            beep();
            return false;
        }
    }
    return true;
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    QChar key = ui::keyChar(event);
    if (key.isNull() || key == QChar(ui::kKeyEscape)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    bool accepted = false;
    ui::guard(this, [&] { accepted = KeyPress(key); });
    if (!accepted) {
        // Accepting the event keeps a refused key from travelling on to the parent widget.
        event->accept();
        return;
    }
    const char16_t k = key.unicode();
    if (k == ui::kKeyBackspace || k == kCtrlC || k == kCtrlV || k == kCtrlX
        || key == ui::keyChar(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A "." or "," turned into the current separator.
    QKeyEvent typed(QEvent::KeyPress, 0, event->modifiers(), QString(key));
    QLineEdit::keyPressEvent(&typed);
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    setText(fixedText(value()));
    QLineEdit::focusInEvent(event);
    selectAll();
    // The mouse press that follows would clear this selection, so mousePressEvent is told to
    // select again.
    selectOnClick_ = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    // Leaving the window (a message box, another program) is not leaving the field.
    const bool leavesField
        = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    // Both limits at 0 mean no range. Otherwise a value outside them takes the focus back, and the
    // base class is not told that it was lost.
    const bool ranged = FMinValue != 0 || FMaxValue != 0;
    const double v = value();
    if (leavesField && ranged && (v < FMinValue || v > FMaxValue)) {
        if (OnOutOfRange)
            ui::guard(this, [&] { OnOutOfRange(this); });
        else
            beep();
        selectAll();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    update();
    QLineEdit::focusOutEvent(event);
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The click that brought the focus selects everything, as tabbing in does.
    if (selectOnClick_ && event->button() == Qt::LeftButton) selectAll();
    selectOnClick_ = false;
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    // Without the focus only the painting shows the formatted number; text() keeps the plain form
    // that parse reads.
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    p.drawText(r, int(h | Qt::AlignVCenter), displayText());
}
