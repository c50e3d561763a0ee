/*
 * Saves a picture of a ui::Form window shortly after it first shows, by watching the application's
 * events. startScreenshots replaces the taker held in gTaker with a new one; its event filter
 * notices the show, and a timer then hands the form to take, which writes the PNG and, offscreen,
 * cancels a modal run.
 */
#include "ui/Screenshots.h"

#include "ui/Application.h"
#include "ui/Form.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace ui {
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
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            auto *form = qobject_cast<Form *>(watched);
            if (form && form->isWindow() && !seen_.contains(form)) {
                seen_.insert(form);
                // The form may be destroyed during the 150 ms wait, so the delayed call holds a
                // guarded pointer and skips a null one.
                QPointer<Form> f(form);
                // Once it is laid out and painted.
                QTimer::singleShot(150, this, [this, f] {
                    if (f) take(f);
                });
            }
        }
        return false;
    }

private:
    void take(Form *form)
    {
        const QString name
            = QStringLiteral("%1-%2.png")
                  .arg(++count_, 2, 10, QChar(u'0'))
                  .arg(form->objectName().isEmpty() ? QStringLiteral("form") : form->objectName());
        form->grab().save(QDir(folder_).filePath(name));
        if (QGuiApplication::platformName() == QLatin1String("offscreen") && form->inModalRun())
            form->setModalResult(mrCancel);
    }

    QString folder_;
    QSet<QObject *> seen_;
    int count_ = 0;
};

QPointer<ScreenshotTaker> gTaker;

} // namespace

void startScreenshots(const QString &folder)
{
    ensureApplication();
    stopScreenshots();
    gTaker = new ScreenshotTaker(folder);
}

void stopScreenshots()
{
    // Deleting null does nothing, so this may run with no taker; a deleted taker also takes its
    // pending timer calls with it.
    delete gTaker.data();
}

} // namespace ui
