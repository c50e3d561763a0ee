#pragma once
// Base of the library's forms: a window that can be shown modally, with a modal result, or
// modelessly; key preview (the form sees key presses before its controls); and none of QDialog's
// own Enter/Esc behaviour, so a form binds those keys only where it says so.

#include "ui/Glyphs.h"

#include <QDialog>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <utility>
#include <vector>

class QEventLoop;
class QKeyEvent;

namespace ui {

class HoldPane;
class Step;

enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// Characters of the key-press hook for keys that type nothing.
inline constexpr char16_t kKeyEnter = 13;
inline constexpr char16_t kKeyEscape = 27;
inline constexpr char16_t kKeyBackspace = 8;

// The character a key press stands for: Enter, Esc, Backspace, Ctrl+letter (1 to 26), or the
// typed text; 0 for keys that stand for none (arrows, function keys).
QChar keyChar(const QKeyEvent *event);

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Shows the form modally and returns its modal result; closing the window gives mrCancel (so
    // does a run nobody attends, at once, when nothing of it answers the form: ui/Unattended.h).
    int showModal();
    int modalResult() const { return modalResult_; }
    // A non-zero result ends a modal run.
    void setModalResult(int result);
    bool inModalRun() const { return modalRun_; }

    void setKeyPreview(bool on);
    bool keyPreview() const { return keyPreview_; }

    // Moves the focus to the next control in tab order.
    void focusNext() { focusNextChild(); }

    // Centred on the screen when first shown.
    void setCentred(bool on) { centred_ = on; }

    // The create handler, run once the whole form is built (see createForm/constructForm).
    void runCreate();

    // A step of this form is running (ui::Step): its Sair, Esc and close button are refused with
    // the step's text, or stop a stoppable step.
    bool stepRunning() const { return !steps_.empty(); }
    // A step of the library that holds its windows runs and this form is not one the step opened
    // (ui::Step): every input to the form goes to a pane over it that shows the busy pointer and
    // says the step's text at once.
    bool held() const;
    // What the form said last when it refused the user's action during a step.
    QString refusedText() const { return refused_; }
    // Says `text` on the form at once (painted before this returns), where the user looks: at the
    // pointer when it is over the form, else at the top of the form, wherever no window of the
    // form's own lies over it; records it as refusedText().
    void sayRefused(const QString &text);
    // Whether the text said is on the form now.
    bool refusalShown() const;
    // The step (its since()) whose own code showed this window modally, while it is shown (0:
    // none); such a window is not held by that step nor by the steps it runs, while it runs.
    quint64 openedBy() const { return openedBy_; }
    // Puts the pane over the form or takes it away, as held() says (the steps call it).
    void updateHoldNow();

protected:
    // Handlers of the form's life. FormShow runs through the guard each time the form is shown.
    // A class that overrides FormDestroy calls runDestroy() from its destructor; the handler
    // then runs once, while the whole object is still alive.
    virtual void FormCreate() { }
    virtual void FormShow() { }
    virtual void FormDestroy() { }
    void runDestroy();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // With key preview on, every key press meant for a control of this form comes here first.
    // `key` is keyChar(event); setting it to 0 swallows the key.
    virtual void previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;

private:
    friend class Step;
    friend class FormEvents;
    friend class HoldPane;
    void endModalRun();
    // The key preview of the application-wide filter: the first delivery of a key press to a
    // control of this form. True when the form swallowed the key.
    bool previewKey(QWidget *w, QKeyEvent *ke);

    // Takes the text said off the form (the step it named has ended, or a box of a step shows).
    void quietRefusal();

    std::vector<Step *> steps_;
    HoldPane *pane_ = nullptr;
    quint64 openedBy_ = 0;
    bool closeAfterStep_ = false;
    QString refused_;
    QEventLoop *loop_ = nullptr;
    int modalResult_ = mrNone;
    bool modalRun_ = false;
    bool keyPreview_ = false;
    bool centred_ = false;
    bool placed_ = false;
    bool destroyed_ = false;
};

// A long step of the library that lets the event loop run (a registry walk, a list's read, Gerar,
// an HTTP exchange). One step at a time on the host's connection, whichever form starts it: a step
// begins only when no step runs or when it is part of the running one (called by the running
// step's own code, with no pass of the event loop between; made in a window the running step
// opened; or in the window of a running stoppable step), and never inside a step of its own entry
// point (`entry`, the busy text unless given), not even from that step's own code. Otherwise it
// does not begin (`began()` is false, the caller does nothing) and the running step's text is said
// at once on `within`'s form. refuses() applies the same rule to an action that is not a step (the
// company, the period, the page) and to the host's calls of the exports.
//
// A window is the step's only when the step's own code (or a window of the step) shows it modally
// while the step runs; when its modal run began says nothing (the host may open a form modally in
// a pass of the loop): a window the host or a timer opens is held like any other.
//
// While a step of the kind `Holds` runs, every form of the library that it did not open is held:
// all input to it is refused (every mouse button, the wheel, keys, input-method text, drops,
// shortcuts: they land on a pane over the form, which has the focus and the busy pointer, and
// says the step's text where the pointer is), and so are its Sair, Esc and close button. The
// windows the step opens (its boxes, file dialogs, the check window) take input as usual. The
// kind `StopsOnClose` leaves its window's controls working and makes Sair, Esc and the close
// button ask the step to stop (stopRequested(), which the step checks after each piece of its
// work): the window stays until the step ends and closes then. Steps nest (Gerar reads the list
// again inside its own). `within` is the form or a control on it; a step made with none or outside
// the library's forms (an HTTP exchange outside any step) holds every form. The text said goes when
// the step that it names ends and when a modal box or window shows over the forms. Not copyable;
// made and ended on the user-interface thread.
class Step {
public:
    enum Kind { Holds, StopsOnClose };
    Step(QWidget *within, QString busyText, Kind kind = Holds, QString entry = {});
    ~Step();
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

    // False when another step runs that this one is not part of: the step did not begin.
    bool began() const { return began_; }
    explicit operator bool() const { return began_; }
    bool stopRequested() const { return stop_; }
    void requestStop() { stop_ = true; }
    Kind kind() const { return kind_; }
    const QString &busyText() const { return text_; }
    // The form it runs on (none outside the forms), how deep the event loop was when it began and
    // its place in the order of steps and modal runs.
    Form *form() const { return form_; }
    int depth() const { return depth_; }
    quint64 since() const { return since_; }

    // Whether any form has a step running; asks every stoppable step to stop.
    static bool anyRunning();
    static void stopAll();
    // Runs `then` once no step runs any more (at once when none does).
    static void whenNoneRuns(std::function<void()> then);
    // True when an action on `within` must not run now: a step runs that the call is not part
    // of. Says the running step's text on `within`'s form.
    static bool refuses(QWidget *within);
    // The text of the work running: the innermost step's that has one, unless that step runs on
    // the form of the step around it (Gerar's list read again says Gerar's; the operation of a
    // hand-off's monitoring form says the operation's).
    static QString runningText();
    // The window a box or file dialog shown now goes over: the modal window up, else the form of
    // the innermost step that has one, else the active window.
    static QWidget *boxParent();

private:
    QPointer<Form> form_;
    QString text_;
    QString entry_;
    Kind kind_;
    bool began_ = false;
    bool stop_ = false;
    int depth_ = 0;
    quint64 since_ = 0;
};

// The number of application-wide event filters the library's forms keep (one however many forms
// live), and how many times they looked at an event: for tests.
int formFilterCount();
qint64 formFilterCalls();

// Creates a form the way the application's form factory does: the variable refers to the form
// before its create handler runs. When the handler fails the form is freed, the variable cleared
// and the error passed on.
template<typename T, typename... Args> T *createForm(T *&variable, Args &&...args)
{
    variable = new T(std::forward<Args>(args)...);
    try {
        variable->runCreate();
    } catch (...) {
        delete std::exchange(variable, nullptr);
        throw;
    }
    return variable;
}

// Creates a form by its constructor: the create handler has run when the caller gets it.
template<typename T, typename... Args> T *constructForm(Args &&...args)
{
    T *form = nullptr;
    return createForm(form, std::forward<Args>(args)...);
}

// A flat tool-strip button that never takes the focus; its hint is its tool tip.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    SpeedButton(
        const QString &name, const QString &caption, QWidget *parent, const QString &hint = {});
    // Shows the library's own picture: alone on a button without caption, beside the caption
    // otherwise.
    void setGlyph(Glyph g);
    // Alt+letter clicks a button that shows no caption to carry its accelerator; the hint says
    // which.
    void setAltKey(char letter);
};

} // namespace ui
