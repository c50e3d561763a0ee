#include "ui/Form.h"

#include "ui/Application.h"
#include "ui/Unattended.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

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

namespace {

// An open list or menu over the form takes Esc first. Qt's combo box closes its list while the
// key is still being offered to it as a shortcut and lets it go on, so the form's own Esc (Sair,
// Cancela) closed the form under the list: the offer is taken here instead, and the key press
// then closes the list alone.
class PopupEscape : public QObject {
public:
    explicit PopupEscape(Form *form)
        : QObject(form)
        , form_(form)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride
            || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel))
            return false;
        const QWidget *popup = QApplication::activePopupWidget();
        if (!popup || !popup->parentWidget() || popup->parentWidget()->window() != form_)
            return false;
        event->accept();
        return true;
    }

private:
    Form *form_;
};

} // namespace

Form::Form(QWidget *parent)
    : QDialog(parent)
{
    ensureApplication();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    new PopupEscape(this);
}

int Form::showModal()
{
    modalResult_ = mrNone;
    modalRun_ = true;
    const bool wasModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    show();
    // A result set while the form was being shown (its show handler confirmed at once) ends
    // the run before it starts.
    if (modalResult_ == mrNone && isVisible()) {
        // A run nobody attends closes a form that nothing of it answers (ui/Unattended.h).
        if (!mayWaitFor(*metaObject(), [this] {
                return QString::fromLatin1(metaObject()->className()) + QStringLiteral(": ")
                    + windowText(*this);
            })) {
            modalResult_ = mrCancel;
        } else {
            QEventLoop loop;
            loop_ = &loop;
            loop.exec(QEventLoop::DialogExec);
            loop_ = nullptr;
        }
    }
    hide();
    setAttribute(Qt::WA_ShowModal, wasModal);
    modalRun_ = false;
    return modalResult_;
}

void Form::endModalRun()
{
    if (loop_) loop_->exit();
}

void Form::setModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && modalRun_) endModalRun();
}

void Form::done(int r)
{
    if (!modalRun_) {
        QDialog::done(r);
        return;
    }
    if (modalResult_ == mrNone) modalResult_ = r == QDialog::Accepted ? mrOk : mrCancel;
    endModalRun();
}

void Form::closeEvent(QCloseEvent *event)
{
    if (modalRun_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        endModalRun();
    }
    QWidget::closeEvent(event);
}

void Form::keyPressEvent(QKeyEvent *event)
{
    // Not QDialog's: Enter and Esc do only what the form binds to them.
    QWidget::keyPressEvent(event);
}

void Form::runCreate()
{
    FormCreate();
}

void Form::runDestroy()
{
    if (std::exchange(destroyed_, true)) return;
    guard(this, [this] { FormDestroy(); });
}

void Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (centred_ && !std::exchange(placed_, true)) {
        if (QScreen *screen = this->screen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    guard(this, [this] { FormShow(); });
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

void SpeedButton::setGlyph(Glyph g)
{
    setIcon(glyph(g));
    setIconSize(QSize(20, 20));
    setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void SpeedButton::setAltKey(char letter)
{
    const QKeySequence keys(Qt::ALT | Qt::Key(Qt::Key_A + (QChar::toUpper(letter) - 'A')));
    setShortcut(keys);
    setToolTip(toolTip() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')');
}

} // namespace ui
