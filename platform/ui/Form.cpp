#include "ui/Form.h"

#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Unattended.h"

#include "net/HttpClient.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <optional>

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
// The steps running, outermost first, and the live forms: one registry for the process, which is
// one for the host's connection.
std::vector<Step *> gSteps;
std::vector<Form *> gForms;
std::vector<std::function<void()>> gWhenNoneRuns;
// Orders the steps as they began.
quint64 gSerial = 0;

const QString kAguardeServico
    = QStringLiteral("Aguarde: a comunicação com o serviço está em andamento.");

Form *formOf(QObject *o)
{
    if (!o || !o->isWidgetType()) return nullptr;
    return qobject_cast<Form *>(static_cast<QWidget *>(o)->window());
}

// How deep the event loop is nested here: a call made by a step's own code is as deep as the
// step, one made by an event that a pass of the loop delivered during the step is deeper.
int loopDepth()
{
    return QThread::currentThread()->loopLevel() + messagePasses();
}

// The innermost step that holds (every form it did not open is held meanwhile).
const Step *innermostHolding()
{
    for (auto s = gSteps.rbegin(); s != gSteps.rend(); ++s)
        if ((*s)->kind() == Step::Holds) return *s;
    return nullptr;
}

void updateAllHolds()
{
    for (Form *f : std::vector<Form *>(gForms))
        f->updateHoldNow();
}

} // namespace

// Over a held form, beneath nothing of it: whatever the user does there (every mouse button, the
// wheel, a tablet, a touch, keys and shortcuts, which it takes as the focus widget, input-method
// text, which it does not accept, a drop, which it does not accept either) comes to it and goes no
// further, and an attempt is answered at once with the step's text at the pointer. It paints
// nothing of its own: the form shows through, with the busy pointer over it. Nor does it make
// anything paint: a pane that paints counts as see-through, and its show, hide and raise would
// paint the whole form again beneath it (twice a step: a fifth of a Gerar of 1,000 orders) where
// no pixel changes. The text it says lies on the form, above it, and lets the pointer through.
class HoldPane : public QWidget {
public:
    explicit HoldPane(Form *form)
        : QWidget(form)
        , form_(form)
    {
        setObjectName(QStringLiteral("stepHoldPane"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::WaitCursor);
        setUpdatesEnabled(false);
        form->installEventFilter(this);
        hide();
    }

    void hold()
    {
        setGeometry(form_->rect());
        raise();
        // A list or menu of the form left open would take the input past the pane.
        if (QWidget *popup = QApplication::activePopupWidget();
            popup && popup->parentWidget() && formOf(popup->parentWidget()) == form_)
            popup->close();
        if (QWidget *f = form_->focusWidget(); f && f != this) giveBack_ = f;
        show();
        setFocus(Qt::OtherFocusReason);
    }

    void release()
    {
        const bool focused = form_->focusWidget() == this || !form_->focusWidget();
        // The text first: its place is painted again, which the pane's hide no longer does.
        if (label_) label_->hide();
        hide();
        // The focus goes back where it was, unless the step's own code put it elsewhere; with
        // nowhere to go back to, it leaves the pane all the same. Qt moves the focus off a hidden
        // widget only in the active window: a pane hidden in another (the hand-off's monitoring
        // form, hidden before its modal run) kept it and took every key of the run, refusing
        // Esc in the name of a step that had ended.
        if (focused && giveBack_)
            giveBack_->setFocus(Qt::OtherFocusReason);
        else if (form_->focusWidget() == this)
            clearFocus();
        giveBack_ = nullptr;
    }

    // Keeps the focus while the form is held: a control the step's code focuses gets it back
    // when the step ends.
    void takeFocusFrom(QWidget *w)
    {
        giveBack_ = w;
        setFocus(Qt::OtherFocusReason);
    }

    void quiet()
    {
        if (label_ && label_->isVisible()) label_->hide();
    }
    bool saying() const { return label_ && label_->isVisible(); }

    void say(const QString &text, std::optional<QPoint> at)
    {
        if (!label_) {
            label_ = new QLabel(form_);
            label_->setObjectName(QStringLiteral("stepRefusedText"));
            label_->setAttribute(Qt::WA_TransparentForMouseEvents);
            label_->setAutoFillBackground(true);
            label_->setFrameShape(QFrame::Box);
            label_->setMargin(6);
            label_->setPalette(QToolTip::palette());
        }
        const QRect was = label_->isVisible() ? label_->geometry() : QRect();
        label_->setText(text);
        label_->adjustSize();
        // Said again, it stays where it was when what lies beneath that place cannot paint
        // itself again (a grid whose display the step suspended would keep its picture).
        if (!was.isValid() || paintsAgain(was)) label_->move(place(at));
        label_->show();
        label_->raise();
        // Painted before anything else happens: the step may not let the loop run for a while.
        label_->repaint();
    }

    // Where the text goes: at the pointer, else at the top of the form; a place that a window of
    // the form's own covers (the monitoring form over the route form, both of the library) is
    // passed over for the first one of the form's top, bottom and sides that none covers, so the
    // text is read whole.
    QPoint place(std::optional<QPoint> at) const
    {
        const QSize s = label_->size();
        const auto fit = [&](QPoint p) {
            return QPoint(std::clamp(p.x(), 0, std::max(0, width() - s.width())),
                std::clamp(p.y(), 0, std::max(0, height() - s.height())));
        };
        const int mx = (width() - s.width()) / 2, my = (height() - s.height()) / 2;
        const int bottom = height() - s.height() - 8, right = width() - s.width() - 8;
        const QPoint candidates[]
            = { at ? *at + QPoint(12, 16) : QPoint(mx, 8), { mx, 8 }, { mx, bottom }, { 8, 8 },
                  { right, 8 }, { 8, bottom }, { right, bottom }, { 8, my }, { right, my } };
        const QList<QRect> over = coveringWindows();
        for (const QPoint &c : candidates) {
            const QRect r(mapToGlobal(fit(c)), s);
            if (std::none_of(
                    over.begin(), over.end(), [&](const QRect &w) { return w.intersects(r); }))
                return fit(c);
        }
        return fit(candidates[0]);
    }

    // The windows that lie over the form for certain, in the screen's coordinates: its own (the
    // window system keeps a window over the one it is transient for).
    QList<QRect> coveringWindows() const
    {
        QList<QRect> over;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w == form_ || !w->isVisible() || w->windowType() == Qt::ToolTip
                || w->windowType() == Qt::Popup)
                continue;
            bool own = false;
            for (QWidget *p = w->parentWidget(); p && !own; p = p->parentWidget())
                own = p->window() == form_;
            if (own) over << w->frameGeometry();
        }
        return over;
    }

    // Whether every control of the form beneath `r` (the pane's coordinates) paints when asked:
    // none with its updates turned off.
    bool paintsAgain(const QRect &r) const
    {
        const QList<QWidget *> controls = form_->findChildren<QWidget *>();
        return std::none_of(controls.begin(), controls.end(), [&](const QWidget *w) {
            return w != this && w != label_ && w->isVisible() && !w->updatesEnabled()
                && QRect(w->mapTo(form_, QPoint()), w->size()).intersects(r);
        });
    }

    // Where the pointer is over the pane, if it is.
    std::optional<QPoint> pointer() const
    {
        const QPoint p = mapFromGlobal(QCursor::pos());
        return rect().contains(p) ? std::optional(p) : std::nullopt;
    }

protected:
    bool event(QEvent *e) override
    {
        // Hidden, the pane holds nothing: whatever still reaches it goes on as to any control.
        if (!e->isInputEvent() || isHidden()) return QWidget::event(e);
        e->accept();
        if (!isAttempt(e)) return true;
        // Under a modal window (a box of the step, the hand-off's monitoring form) the window
        // system may still hand a key to the form beneath, where the user's pointer lies: the
        // modal window is brought forward, where the next key goes, and nothing is said here.
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->window() != form_) {
            modal->window()->raise();
            modal->window()->activateWindow();
            return true;
        }
        form_->refused_ = Step::runningText();
        say(form_->refused_, positionOf(e));
        return true;
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == form_ && isVisible()) {
            if (e->type() == QEvent::Resize) setGeometry(form_->rect());
            // A control made during the step stays beneath.
            if (e->type() == QEvent::ChildAdded) raise();
        }
        return false;
    }

private:
    // A press of some kind, not the end of one or a move: the user tried something. The pointer
    // coming over the pane (Qt's enter and hover events are input events too) is no attempt:
    // the pane shows under the pointer that clicked the step's button.
    static bool isAttempt(const QEvent *e)
    {
        switch (e->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return false;
        default:
            return true;
        }
    }

    std::optional<QPoint> positionOf(const QEvent *e) const
    {
        if (e->isSinglePointEvent())
            return static_cast<const QSinglePointEvent *>(e)->position().toPoint();
        if (e->type() == QEvent::ContextMenu)
            return static_cast<const QContextMenuEvent *>(e)->pos();
        return pointer();
    }

    Form *form_;
    QPointer<QWidget> giveBack_;
    QLabel *label_ = nullptr;
};

// The one application-wide event filter of the library's forms, however many are open: key
// preview, Esc for an open list, and the focus kept on the pane of a held form. One per form made
// every event of the host cost as many calls as there were forms alive (modeless forms live until
// LibExit).
class FormEvents : public QObject {
public:
    static void ensure()
    {
        static QPointer<FormEvents> one;
        if (one && one->parent() == qApp) return;
        one = new FormEvents(qApp);
        qApp->installEventFilter(one);
        // Every HTTP exchange waits with the event loop running: one outside any step is a step
        // of its own, so that nothing the user touches meanwhile starts other work under it.
        net::setLoopHold([]() -> std::shared_ptr<void> {
            if (Step::anyRunning()) return nullptr; // part of the running step
            return std::make_shared<Step>(nullptr, kAguardeServico);
        });
        // A step's boxes go over the step's own form, not over the form the user last turned to.
        Dialogs::setParentWindow(&Step::boxParent);
    }
    explicit FormEvents(QObject *parent)
        : QObject(parent)
    {
        ++gFilters;
    }
    ~FormEvents() override
    {
        --gFilters;
        net::setLoopHold(nullptr);
        Dialogs::setParentWindow(nullptr);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        ++gFilterCalls;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            return popupTakesEscape(event);
        case QEvent::KeyPress: {
            Form *f = formOf(watched);
            if (!f || f->held()) return false; // the pane takes it
            auto *w = static_cast<QWidget *>(watched);
            // Only the first delivery, to the control with the focus (or to the form itself): a
            // key travelling up to the parents is not seen twice.
            QWidget *focus = f->focusWidget();
            if (focus ? w != focus : w != f) return false;
            return f->keyPreview() && f->previewKey(w, static_cast<QKeyEvent *>(event));
        }
        case QEvent::Show: {
            // The step's own box (or window) over the forms: what they said goes.
            if (gSteps.empty() || !watched->isWidgetType()) return false;
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w->isModal())
                for (Form *f : std::vector<Form *>(gForms))
                    if (f != w) f->quietRefusal();
            return false;
        }
        case QEvent::FocusIn: {
            if (gSteps.empty()) return false;
            Form *f = formOf(watched);
            if (!f || !f->pane_ || !f->pane_->isVisible() || watched == f->pane_
                || static_cast<QWidget *>(watched)->isWindow())
                return false;
            f->pane_->takeFocusFrom(static_cast<QWidget *>(watched));
            return true;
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

namespace {

const Step *runningSince(quint64 since)
{
    const auto s = std::find_if(
        gSteps.begin(), gSteps.end(), [since](const Step *x) { return x->since() == since; });
    return s == gSteps.end() ? nullptr : *s;
}

// Whether a window opened by step `openedBy` is step `s`'s or of a step inside it, that runs.
bool openedWithin(quint64 openedBy, const Step *s)
{
    return openedBy && s && openedBy >= s->since() && runningSince(openedBy);
}

// Whether a step made now within `f` (none: outside every form) is part of the running work.
bool partOfRunning(const Form *f)
{
    if (gSteps.empty()) return true;
    const Step *inner = gSteps.back();
    // Called by the running step's own code: no pass of the loop lies between.
    if (loopDepth() == inner->depth()) return true;
    if (!f) return false;
    // A window the step opened (its check window, the monitoring form of a hand-off).
    if (openedWithin(f->openedBy(), inner)) return true;
    // The window of a stoppable step keeps working.
    return inner->kind() == Step::StopsOnClose && inner->form() == f;
}

// The step a window shown modally now belongs to: the innermost one, when the step's own code
// shows it or a window of the step does (its parent); none when the host, a timer or another
// form shows it during a pass of the loop.
quint64 openerStep(const QWidget *window)
{
    if (gSteps.empty()) return 0;
    const Form *opener = window->parentWidget() ? formOf(window->parentWidget()) : nullptr;
    return partOfRunning(opener) ? gSteps.back()->since() : 0;
}

} // namespace

Step::Step(QWidget *within, QString busyText, Kind kind, QString entry)
    : form_(qobject_cast<Form *>(within ? within->window() : nullptr))
    , text_(std::move(busyText))
    , entry_(entry.isNull() ? text_ : std::move(entry))
    , kind_(kind)
{
    // An entry point does not run inside itself, whoever asks (Gerar's own code clicking Gerar
    // nested without end): its work and its queries are in the middle of the running one.
    const bool again = std::any_of(
        gSteps.begin(), gSteps.end(), [this](const Step *s) { return s->entry_ == entry_; });
    // Outside the library's forms (a page on its own) the step still counts, as one of no form.
    if (again || !partOfRunning(form_)) {
        if (form_) form_->sayRefused(runningText());
        return;
    }
    began_ = true;
    depth_ = loopDepth();
    since_ = ++gSerial;
    if (form_) form_->steps_.push_back(this);
    gSteps.push_back(this);
    if (kind_ == Holds) updateAllHolds();
}

Step::~Step()
{
    if (!began_) return;
    std::erase(gSteps, this);
    if (kind_ == Holds) updateAllHolds();
    // Nothing goes on refusing in the name of a step that has ended.
    for (Form *f : std::vector<Form *>(gForms))
        f->quietRefusal();
    if (form_) {
        std::erase(form_->steps_, this);
        // The window the user closed during the step closes now that it has ended.
        if (form_->steps_.empty() && std::exchange(form_->closeAfterStep_, false))
            QTimer::singleShot(0, form_, [form = form_] { form->close(); });
    }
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

bool Step::refuses(QWidget *within)
{
    Form *f = formOf(within);
    if (partOfRunning(f)) return false;
    if (f) f->sayRefused(runningText());
    return true;
}

QString Step::runningText()
{
    const Step *said = nullptr;
    for (const Step *s : gSteps) {
        if (s->text_.isEmpty()) continue;
        if (!said || !s->form_ || s->form_ != said->form_) said = s;
    }
    return said ? said->text_ : QStringLiteral("Aguarde: uma operação está em andamento.");
}

QWidget *Step::boxParent()
{
    if (QWidget *modal = QApplication::activeModalWidget()) return modal;
    for (auto s = gSteps.rbegin(); s != gSteps.rend(); ++s)
        if ((*s)->form_ && (*s)->form_->isVisible()) return (*s)->form_;
    return QApplication::activeWindow();
}

bool Form::held() const
{
    const Step *holding = innermostHolding();
    return holding && !openedWithin(openedBy_, holding);
}

void Form::updateHoldNow()
{
    const bool hold = held() && isVisible();
    if (hold == (pane_ && pane_->isVisible())) return;
    if (hold) {
        if (!pane_) pane_ = new HoldPane(this);
        pane_->hold();
    } else {
        pane_->release();
    }
}

void Form::sayRefused(const QString &text)
{
    refused_ = text;
    if (pane_ && pane_->isVisible()) pane_->say(text, pane_->pointer());
}

bool Form::refusalShown() const
{
    return pane_ && pane_->saying();
}

void Form::quietRefusal()
{
    if (pane_) pane_->quiet();
}

Form::Form(QWidget *parent)
    : QDialog(parent)
{
    ensureApplication();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormEvents::ensure();
    gForms.push_back(this);
}

Form::~Form()
{
    std::erase(gForms, this);
}

int Form::showModal()
{
    modalResult_ = mrNone;
    modalRun_ = true;
    // Shown by a step's own code, the window is the step's: it is not held.
    openedBy_ = openerStep(this);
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
    openedBy_ = 0;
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
    if (held()) {
        event->ignore();
        sayRefused(Step::runningText());
        return;
    }
    if (stepRunning()) {
        event->ignore();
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
    // A form shown during a step is held, unless the step's code opened it (a modal window).
    if (!openedBy_ && windowModality() != Qt::NonModal) openedBy_ = openerStep(this);
    updateHoldNow();
}

void Form::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous()) return;
    if (!modalRun_) openedBy_ = 0;
    if (pane_ && pane_->isVisible()) pane_->release();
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
