#include "ui/Application.h"

#include "ui/Dialogs.h"
#include "ui/ErrorText.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QScopeGuard>
#include <QTranslator>
#include <QWidget>

#include <stdexcept>
#include <utility>

namespace ui {
namespace {

// Catches what an event handler outside the guard lets through, so nothing crosses the event
// loop.
class LibraryApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            handleException(receiver, std::current_exception());
            return true;
        }
    }
};

struct HandlerSlot {
    QPointer<QObject> owner;
    ExceptionHandler handler;
    bool installed = false;
};

// The application object this library made, if it made one.
QApplication *&ownApplication()
{
    static QApplication *app = nullptr;
    return app;
}

HandlerSlot &handlerSlot()
{
    static HandlerSlot slot;
    return slot;
}

// The library's own message as it stands; anything else (the runtime's, a driver's) as a
// Portuguese sentence naming what the user was doing, the original kept in the details.
void showDefault(QObject *sender, const std::exception &e) noexcept
{
    try {
        const ErrorText t = errorText(e);
        Dialogs::error(t.own ? t.text : failedAction(sender, t.text), {}, t.detail);
    } catch (...) {
        // Nothing is left to show it with.
    }
}

} // namespace

void silentAbort()
{
    throw Abort();
}

namespace {

// Qt's own dialogs (file dialogs, print preview, text-field menus) in Portuguese: the
// translation Qt ships for Brazilian Portuguese, installed once into whichever application object
// the library uses.
QTranslator *&qtTranslator()
{
    static QTranslator *t = nullptr;
    return t;
}

QLocale &previousLocale()
{
    static QLocale locale;
    return locale;
}

void translateQt(QApplication *app)
{
    if (qtTranslator()) return;
    auto *t = new QTranslator;
    if (!t->load(
            QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t; // Qt's texts stay in English; everything of the library is Portuguese anyway
        return;
    }
    app->installTranslator(t);
    qtTranslator() = t;
}

} // namespace

QApplication *ensureApplication()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        translateQt(app);
        return app;
    }
    // A process without a display still gets working (invisible) windows instead of an abort.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "R40718_KP63925";
    static char *argv[] = { name, nullptr };
    ownApplication() = new LibraryApplication(argc, argv);
    // Qt's own texts and formats (dates, numbers, file types) in Brazilian Portuguese whatever
    // the machine's locale; a host's application object keeps the host's choice.
    previousLocale() = QLocale();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    translateQt(ownApplication());
    return ownApplication();
}

void releaseApplication()
{
    // The translator's code goes with the library, so it leaves a host's application object too.
    if (QTranslator *t = std::exchange(qtTranslator(), nullptr)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    if (QApplication *own = std::exchange(ownApplication(), nullptr)) {
        delete own;
        QLocale::setDefault(previousLocale());
    }
}

void setExceptionHandler(QObject *owner, ExceptionHandler handler)
{
    HandlerSlot &s = handlerSlot();
    s.owner = owner;
    s.handler = std::move(handler);
    s.installed = true;
}

void resetExceptionHandler()
{
    handlerSlot() = HandlerSlot {};
}

void handleException(QObject *sender, std::exception_ptr e) noexcept
{
    try {
        std::rethrow_exception(e);
    } catch (const Abort &) {
        return;
    } catch (const std::exception &ex) {
        HandlerSlot &s = handlerSlot();
        // A handler whose owner is gone is never called.
        if (!s.installed || !s.owner || !s.handler) {
            showDefault(sender, ex);
            return;
        }
        const ExceptionHandler handler = s.handler; // survives a handler that resets itself
        try {
            handler(sender, ex);
        } catch (const Abort &) {
        } catch (const std::exception &inner) {
            showDefault(sender, inner);
        } catch (...) {
            showDefault(sender, ex);
        }
    } catch (...) {
        handleException(
            sender, std::make_exception_ptr(std::runtime_error("Erro desconhecido na aplicação.")));
    }
}

namespace {
int gPasses = 0;
}

void processMessages()
{
    ++gPasses;
    const auto done = qScopeGuard([] { --gPasses; });
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int messagePasses()
{
    return gPasses;
}

HourglassCursor::HourglassCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

HourglassCursor::~HourglassCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace ui
