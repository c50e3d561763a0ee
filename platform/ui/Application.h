#pragma once
// The application object of the library's user interface: the Qt application (created on first
// use when the host process has none), the application-wide exception handler, the guard through
// which every event handler runs, the silent abort, and the forms the application owns.
//
// Everything here runs on the user-interface thread.

#include "ui/Abort.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QApplication;
class QWidget;

namespace ui {

[[noreturn]] void silentAbort(); // raises ui::Abort (ui/Abort.h)

// Returns the process's QApplication, creating the library's own when there is none (offscreen
// when the process has no display).
QApplication *ensureApplication();
// Frees the application object that ensureApplication() made, if it made one; one the host made
// is left alone. Called when the library is unloaded: the object's code goes with the library.
void releaseApplication();

// The application-wide exception handler. It belongs to `owner`: once the owner is destroyed the
// default handler (an error box with the message) takes over again, so no exception ever reaches
// a freed handler.
using ExceptionHandler = std::function<void(QObject *sender, const std::exception &e)>;
void setExceptionHandler(QObject *owner, ExceptionHandler handler);
void resetExceptionHandler();

// Hands the exception in flight (or `e`) to the application's handler. A silent abort is dropped;
// an exception of the handler itself is shown by the default handler, never lost.
void handleException(QObject *sender, std::exception_ptr e) noexcept;

// Runs `work` so that no exception leaves it: the one guard of every event handler.
template<typename F> void guard(QObject *sender, F &&work) noexcept
{
    try {
        std::forward<F>(work)();
    } catch (...) {
        handleException(sender, std::current_exception());
    }
}

namespace detail {
// Outside the lambdas below: clang 14 takes the wrong branch of an `if constexpr` that tests a
// parameter pack of an enclosing generic lambda.
template<typename Handler, typename... Args> void callHandler(const Handler &handler, Args &...args)
{
    if constexpr (std::is_invocable_v<const Handler &, Args &...>)
        handler(args...);
    else
        handler();
}
} // namespace detail

// Connects a signal to a handler that runs through the guard; the handler may take the signal's
// arguments or none.
template<typename Sender, typename Signal, typename Handler>
QMetaObject::Connection on(Sender *sender, Signal signal, QObject *context, Handler handler)
{
    return QObject::connect(
        sender, signal, context, [sender, handler = std::move(handler)](auto &&...args) {
            guard(sender, [&] { detail::callHandler(handler, args...); });
        });
}

// Lets pending events through during a long run on the user-interface thread.
void processMessages();
// How many processMessages() calls are under way: each is a level of the event loop, as a
// QEventLoop::exec() is a level of the thread's loop (QThread::loopLevel()).
int messagePasses();

// Shows the hourglass cursor for the life of the object.
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor &) = delete;
    HourglassCursor &operator=(const HourglassCursor &) = delete;
};

} // namespace ui
