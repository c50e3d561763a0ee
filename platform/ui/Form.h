#pragma once
// Base of the library's forms: a window that can be shown modally, with a modal result, or
// modelessly; key preview (the form sees key presses before its controls); and none of QDialog's
// own Enter/Esc behaviour, so a form binds those keys only where it says so.

#include "ui/Glyphs.h"

#include <QDialog>
#include <QToolButton>

#include <functional>
#include <utility>
#include <vector>

class QEventLoop;
class QKeyEvent;

namespace ui {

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

    // A step of this form is running (ui::Step): the user's clicks and keys on the form, its
    // Sair, Esc and close button are refused with the step's text, or stop a stoppable step.
    bool stepRunning() const { return !steps_.empty(); }
    // What the form said last when it refused the user's action during a step.
    QString refusedText() const { return refused_; }

protected:
    // Handlers of the form's life. FormShow runs through the guard each time the form is shown.
    // A class that overrides FormDestroy calls runDestroy() from its destructor; the handler
    // then runs once, while the whole object is still alive.
    virtual void FormCreate() { }
    virtual void FormShow() { }
    virtual void FormDestroy() { }
    void runDestroy();

    void showEvent(QShowEvent *event) override;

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
    void endModalRun();
    // The key preview of the application-wide filter: the first delivery of a key press to a
    // control of this form. True when the form swallowed the key.
    bool previewKey(QWidget *w, QKeyEvent *ke);
    // Whether the user's input to the form is refused now (a step that holds the form runs);
    // says so.
    bool refuseInput();

    std::vector<Step *> steps_;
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

// A long step of a form that lets the event loop run (a registry walk, a list's read, Gerar).
// While it lives the form does nothing else of the user's: the kind `Holds` refuses every click,
// key, Sair, Esc and the close button on the form, saying `busyText`; the kind `StopsOnClose`
// leaves the form's controls working and makes Sair, Esc and the close button ask the step to
// stop (stopRequested(), which the step checks after each piece of its work): the window stays
// until the step ends and closes then. Steps nest (Gerar reads the list again inside its own).
// `within` is the form or a control on it; outside a form the step does nothing. Not copyable;
// made and ended on the user-interface thread.
class Step {
public:
    enum Kind { Holds, StopsOnClose };
    Step(QWidget *within, QString busyText, Kind kind = Holds);
    ~Step();
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

    bool stopRequested() const { return stop_; }
    void requestStop() { stop_ = true; }
    Kind kind() const { return kind_; }
    const QString &busyText() const { return text_; }

    // Whether any form has a step running; asks every stoppable step to stop.
    static bool anyRunning();
    static void stopAll();
    // Runs `then` once no step runs any more (at once when none does).
    static void whenNoneRuns(std::function<void()> then);

private:
    Form *form_;
    QString text_;
    Kind kind_;
    bool stop_ = false;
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
