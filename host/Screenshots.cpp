/*
 * Saves a picture of each form through an event filter on the application object. A form's first
 * show starts a short timer, and the timer's callback grabs the window and writes the file. The
 * start can be deferred until Qt constructs its application object, because the filter needs that
 * object as parent and event source.
 */
#include "host/Screenshots.h"

#include "ui/Form.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace {

class ScreenshotTaker : public QObject {
public:
    explicit ScreenshotTaker(const QString &folder)
        : QObject(qApp)
        , folder_(folder)
    {
        QDir().mkpath(folder_);
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Spontaneous shows come from the window system, such as a restore after minimizing, and
        // don't count.
        if (event->type() == QEvent::Show && !event->spontaneous()
            && watched->inherits("ui::Form")) {
            auto *form = static_cast<QWidget *>(watched);
            if (form->isWindow() && !seen_.contains(form)) {
                seen_.insert(form);
                // Becomes null if the form is destroyed during the wait, so the callback then
                // skips it.
                QPointer<QWidget> f(form);
                // Once it is laid out and painted.
                QTimer::singleShot(150, this, [this, f] {
                    if (f) take(f);
                });
            }
        }
        return false;
    }

private:
    void take(QWidget *form)
    {
        // The third picture, of a form without an object name, is "03-form.png".
        const QString name
            = QStringLiteral("%1-%2.png")
                  .arg(++count_, 2, 10, QChar(u'0'))
                  .arg(form->objectName().isEmpty() ? QStringLiteral("form") : form->objectName());
        form->grab().save(QDir(folder_).filePath(name));
        if (QGuiApplication::platformName() == QLatin1String("offscreen")
            && static_cast<ui::Form *>(form)->inModalRun())
            form->close(); // a form's modal run ends with Cancel when it is closed
    }

    QString folder_;
    QSet<QObject *> seen_;
    int count_ = 0;
};

// Clears itself when the application object deletes its child, so a later stop deletes null, which
// does nothing.
QPointer<ScreenshotTaker> gTaker;

QString environmentFolder()
{
    return qEnvironmentVariable("R40718_KP63925_DEMO_SCREENSHOTS");
}

// Runs when the application object is made (at once when it is already there).
void startFromEnvironment()
{
    hostdemo::startScreenshots(environmentFolder().toStdString());
}

} // namespace

namespace hostdemo {

bool screenshotsRequested()
{
    return !environmentFolder().isEmpty();
}

void scheduleScreenshots()
{
    qAddPreRoutine(startFromEnvironment);
}

void startScreenshots(const std::string &folder)
{
    // Keeps at most one filter installed; a restart numbers from 01 again.
    stopScreenshots();
    gTaker = new ScreenshotTaker(QString::fromStdString(folder));
}

void stopScreenshots()
{
    delete gTaker.data();
}

} // namespace hostdemo
