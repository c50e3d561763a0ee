#pragma once
// The one way the library shows a message box, asks a question or asks for a file name. Nothing
// else in the library calls QMessageBox or QFileDialog.
//
// They run inside the application object (ui/Application.h), which the library makes at load and
// every form ensures; a box asked for outside one is a fault of the caller (std::logic_error).
//
// Test mode: while a DialogScript exists, nothing is shown; each box and file dialog is recorded
// and answered from the script, in order.
// Without a script in a run nobody attends (ui/Unattended.h), a box or file dialog that nothing
// of the run answers is reported and closed at once instead of waiting for ever.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

enum class Button { None, Ok, Cancel, Yes, No };
// Plain: a box with no icon, titled with the application's name, for a bare notice.
enum class MessageKind { Warning, Information, Error, Confirmation, Plain };

struct Message {
    MessageKind kind;
    QString title;
    QString text;
    QList<Button> buttons;
    Button answer = Button::None;
    QString details; // shown on request ("Mostrar detalhes..."): the technical text
};

struct FileRequest {
    bool save;
    QString title;
    QString filter; // as the caller gave it: "Description|*.EXT|Description|*.EXT"
    QString defaultExt;
    QString answer; // the path returned, empty when cancelled
    QString folder; // where the dialog opens
    QString name;   // the file name it proposes (save only)
};

class Dialogs {
public:
    // The title defaults to the kind's own caption ("Aviso", "Informação", "Erro", "Confirmação";
    // a plain box: the application's name).
    static Button message(MessageKind kind, const QString &text, const QList<Button> &buttons,
        const QString &title = {}, const QString &details = {});
    static void warning(const QString &text, const QString &title = {});
    static void information(const QString &text, const QString &title = {});
    static void error(const QString &text, const QString &title = {}, const QString &details = {});
    // A plain box with OK.
    static void plain(const QString &text, const QString &title = {});
    // Yes and No; true for Yes.
    static bool confirm(const QString &text, const QString &title = {});

    // File dialogs with a filter in the pairs notation above; an empty result means cancelled.
    // A saved name typed without an extension gets the extension of the chosen filter (or the
    // default extension when the filter has none), in lower case. Neither asks about
    // overwriting: callers do. `name` is the file name proposed in `folder`. Both open at the size
    // the user last gave them (per kind, in ~/.config/R40718_KP63925/dialogos.ini), the first time
    // at one that shows the columns of the file list whole.
    static QString saveFileName(const QString &title, const QString &filter,
        const QString &defaultExt = {}, const QString &folder = {}, const QString &name = {});
    static QString openFileName(
        const QString &title, const QString &filter, const QString &folder = {});

    static QString defaultTitle(MessageKind kind);

    // Where the boxes and file dialogs go: over the window `parent` gives (the steps give theirs,
    // ui/Form.h), else over the active window; nullptr puts the active window back.
    static void setParentWindow(QWidget *(*parent)());
};

class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    // Answers for the next message boxes, in order. A box with a single button needs none; a box
    // with several and no scripted answer gets its last button (No, Cancel) and counts as
    // unanswered.
    void answer(Button b);
    // Answers for the next file dialogs: a path, or empty for Cancel.
    void answerFile(const QString &path);

    QList<Message> messages;
    QList<FileRequest> files;
    int unanswered = 0;

    // What the test mode does for a box; used by Dialogs.
    Button take(Message m);
    QString takeFile(FileRequest r);

    static DialogScript *current();

private:
    QList<Button> answers_;
    QStringList fileAnswers_;
    DialogScript *previous_;
};

} // namespace ui
