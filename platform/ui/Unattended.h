#pragma once
// Runs with nobody at the screen (the tests): a modal window that nothing in the run answers
// would wait for ever. Once the run says how to report it, a message box or file dialog asked for
// without a script (ui/Dialogs.h) and a form's modal run that no ModalWatch expects are reported,
// naming their text, and closed at once as the user closing them would: a box with its escape
// button (No, Cancel; OK when it has only that), a file dialog as cancelled, a form with Cancel.
//
// The library itself never sets a report: where one is shown, every modal window waits for its
// user as it always does.

#include <QString>

#include <functional>

struct QMetaObject;
class QWidget;

namespace ui {

using UnansweredReport = void (*)(const QString &what);
// Sets (or, with nullptr, clears) the report of modal windows nobody will answer.
void setUnattended(UnansweredReport report);

// A part of the run that answers modal windows of a class (and of the classes derived from it)
// while it lives: a step that waits for the window to come up and closes it.
class ModalWatch {
public:
    explicit ModalWatch(const QMetaObject &kind);
    ~ModalWatch();
    ModalWatch(const ModalWatch &) = delete;
    ModalWatch &operator=(const ModalWatch &) = delete;

private:
    const QMetaObject *kind_;
};

// Whether a modal window of `kind` may wait for its answer: always, unless the run is unattended
// and no watch expects it; then what `what` says of the window is reported and the caller closes
// the window at once.
bool mayWaitFor(const QMetaObject &kind, const std::function<QString()> &what);
// What a modal window says: its title and the texts of its labels and text boxes, for a report.
QString windowText(const QWidget &window);

} // namespace ui
