#include "Form.h"

#include "Application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

namespace ui {

QChar keyChar(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(kKeyEnter);
    case Qt::Key_Escape:
        return QChar(kKeyEscape);
    case Qt::Key_Backspace:
        return QChar(kKeyBackspace);
    default:
        break;
    }
    if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A
        && event->key() <= Qt::Key_Z)
        return QChar(char16_t(event->key() - Qt::Key_A + 1));
    const QString t = event->text();
    return t.isEmpty() || t.at(0).category() == QChar::Other_Control ? QChar() : t.at(0);
}

Form::Form(QWidget *parent)
    : QDialog(parent)
{
    ensureApplication();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

int Form::showModal()
{
    modalResult_ = mrNone;
    modalRun_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset { modalRun_ };
    exec();
    return modalResult_;
}

void Form::setModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && modalRun_) QDialog::done(result);
}

void Form::done(int r)
{
    if (modalRun_ && modalResult_ == mrNone)
        modalResult_ = r == QDialog::Accepted ? mrOk : mrCancel;
    QDialog::done(r);
}

void Form::closeEvent(QCloseEvent *event)
{
    if (modalRun_ && modalResult_ == mrNone) modalResult_ = mrCancel;
    QDialog::closeEvent(event);
}

void Form::keyPressEvent(QKeyEvent *event)
{
    // Not QDialog's: Enter and Esc do only what the form binds to them.
    QWidget::keyPressEvent(event);
}

void Form::setKeyPreview(bool on)
{
    if (on == keyPreview_) return;
    keyPreview_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void Form::previewKeyPress(QWidget *, QChar &, QKeyEvent *) { }

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    // Only the first delivery, to the control with the focus (or to the form itself), and only
    // for this form's controls: a key travelling up to the parents is not seen twice.
    QWidget *focus = focusWidget();
    if (w->window() != this || (focus ? w != focus : w != this))
        return QDialog::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    QChar key = keyChar(ke);
    if (key.isNull()) return false;
    bool swallowed = false;
    guard(this, [&] {
        previewKeyPress(w, key, ke);
        swallowed = key.isNull();
    });
    return swallowed;
}

SpeedButton::SpeedButton(
    const QString &name, const QString &caption, QWidget *parent, const QString &hint)
    : QToolButton(parent)
{
    setObjectName(name);
    setText(caption);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (!hint.isEmpty()) setToolTip(hint);
}

} // namespace ui
