#include "ui/Form.h"

#include "ui/Application.h"
#include "ui/Unattended.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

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

int gFilters = 0;
qint64 gFilterCalls = 0;
std::vector<Step *> gSteps;
std::vector<std::function<void()>> gWhenNoneRuns;

Form *formOf(QObject *o)
{
    if (!o || !o->isWidgetType()) return nullptr;
    return qobject_cast<Form *>(static_cast<QWidget *>(o)->window());
}

} // namespace

// The one application-wide event filter of the library's forms, however many are open: key
// preview, Esc for an open list, and the user's input refused while a step holds a form. One per
// form made every event of the host cost as many calls as there were forms alive (modeless forms
// live until LibExit).
class FormEvents : public QObject {
public:
    static void ensure()
    {
        static QPointer<FormEvents> one;
        if (one && one->parent() == qApp) return;
        one = new FormEvents(qApp);
        qApp->installEventFilter(one);
    }
    explicit FormEvents(QObject *parent)
        : QObject(parent)
    {
        ++gFilters;
    }
    ~FormEvents() override { --gFilters; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        ++gFilterCalls;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            return popupTakesEscape(event);
        case QEvent::KeyPress: {
            Form *f = formOf(watched);
            if (!f) return false;
            if (!gSteps.empty() && f->refuseInput()) return true;
            auto *w = static_cast<QWidget *>(watched);
            // Only the first delivery, to the control with the focus (or to the form itself): a
            // key travelling up to the parents is not seen twice.
            QWidget *focus = f->focusWidget();
            if (focus ? w != focus : w != f) return false;
            return f->keyPreview() && f->previewKey(w, static_cast<QKeyEvent *>(event));
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::Shortcut: {
            if (gSteps.empty()) return false;
            if (Form *f = formOf(watched)) return f->refuseInput();
            // A window shortcut of an action (Esc's Sair) is sent to the action.
            if (auto *action = qobject_cast<QAction *>(watched))
                for (QObject *o : action->associatedObjects())
                    if (Form *f = formOf(o); f && f->refuseInput()) return true;
            return false;
        }
        default:
            return false;
        }
    }

private:
    // An open list or menu over a form takes Esc first. Qt's combo box closes its list while the
    // key is still being offered to it as a shortcut and lets it go on, so the form's own Esc
    // (Sair, Cancela) closed the form under the list: the offer is taken here instead, and the
    // key press then closes the list alone.
    static bool popupTakesEscape(QEvent *event)
    {
        if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) return false;
        const QWidget *popup = QApplication::activePopupWidget();
        if (!popup || !popup->parentWidget() || !formOf(popup->parentWidget())) return false;
        event->accept();
        return true;
    }
};

int formFilterCount()
{
    return gFilters;
}

qint64 formFilterCalls()
{
    return gFilterCalls;
}

Step::Step(QWidget *within, QString busyText, Kind kind)
    : form_(qobject_cast<Form *>(within ? within->window() : nullptr))
    , text_(std::move(busyText))
    , kind_(kind)
{
    if (!form_) return;
    form_->steps_.push_back(this);
    gSteps.push_back(this);
}

Step::~Step()
{
    if (!form_) return;
    std::erase(form_->steps_, this);
    std::erase(gSteps, this);
    // The window the user closed during the step closes now that it has ended.
    if (form_->steps_.empty() && std::exchange(form_->closeAfterStep_, false))
        QTimer::singleShot(0, form_, [form = form_] { form->close(); });
    if (gSteps.empty() && !gWhenNoneRuns.empty())
        QTimer::singleShot(0, qApp, [] {
            if (!gSteps.empty()) return;
            for (const auto &then : std::exchange(gWhenNoneRuns, {}))
                then();
        });
}

bool Step::anyRunning()
{
    return !gSteps.empty();
}

void Step::stopAll()
{
    for (Step *s : gSteps)
        if (s->kind_ == StopsOnClose) s->requestStop();
}

void Step::whenNoneRuns(std::function<void()> then)
{
    if (gSteps.empty())
        then();
    else
        gWhenNoneRuns.push_back(std::move(then));
}

bool Form::refuseInput()
{
    const auto holding = std::find_if(
        steps_.rbegin(), steps_.rend(), [](const Step *s) { return s->kind() == Step::Holds; });
    if (holding == steps_.rend()) return false;
    refused_ = (*holding)->busyText();
    if (isVisible()) QToolTip::showText(QCursor::pos(), refused_, this);
    return true;
}

Form::Form(QWidget *parent)
    : QDialog(parent)
{
    ensureApplication();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormEvents::ensure();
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
    // During a step the window stays: a step that holds the form refuses the close, a stoppable
    // one is asked to stop and the window closes once it has.
    if (stepRunning()) {
        event->ignore();
        if (refuseInput()) return;
        for (Step *s : steps_)
            s->requestStop();
        closeAfterStep_ = true;
        return;
    }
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
    keyPreview_ = on;
    if (on) FormEvents::ensure();
}

void Form::previewKeyPress(QWidget *, QChar &, QKeyEvent *) { }

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

bool Form::previewKey(QWidget *w, QKeyEvent *ke)
{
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
