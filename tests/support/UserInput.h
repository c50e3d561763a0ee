#pragma once
// What a user does to a window, delivered as the window system delivers it: to the window, which
// hands it to whatever lies under the pointer or has the focus (QTest's widget overloads send an
// event straight to the widget named, past anything over it). Each kind of input the library's
// held forms must refuse is one row of `userActions()`.

#include <QApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <functional>
#include <vector>

namespace testsupport {

// The point of `w` in its window's coordinates (the middle of it unless told).
inline QPoint inWindow(QWidget *w, QPoint at = {})
{
    return w->mapTo(w->window(), at.isNull() ? w->rect().center() : at);
}

inline QWindow *windowOf(QWidget *w)
{
    return w->window()->windowHandle();
}

inline void click(QWidget *w, Qt::MouseButton button = Qt::LeftButton, QPoint at = {})
{
    QTest::mouseClick(windowOf(w), button, {}, inWindow(w, at));
}

// One notch of the wheel over `w` (down: towards the user).
inline void wheel(QWidget *w, int notches = -1)
{
    const QPointF p = inWindow(w);
    QWheelEvent e(p, w->window()->mapToGlobal(p), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(windowOf(w), &e);
}

// A pen touching `w` and lifting again.
inline void tablet(QWidget *w)
{
    const QPointF p = inWindow(w);
    const QPointF g = w->window()->mapToGlobal(p);
    for (QEvent::Type t : { QEvent::TabletPress, QEvent::TabletRelease }) {
        QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, g, 0.5, 0, 0, 0, 0, 0,
            Qt::NoModifier, Qt::LeftButton,
            t == QEvent::TabletPress ? Qt::LeftButton : Qt::NoButton);
        QCoreApplication::sendEvent(windowOf(w), &e);
    }
}

// A text dragged from another program and dropped on `w`.
inline void drop(QWidget *w, const QString &text)
{
    QMimeData data;
    data.setText(text);
    const QPoint p = inWindow(w);
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(windowOf(w), &enter);
    QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(windowOf(w), &move);
    QDropEvent dropped(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(windowOf(w), &dropped);
}

// Text an input method commits (a dead key, a compose sequence), sent where the platform's
// input context sends it: to the focus object.
inline void inputMethodText(const QString &text)
{
    if (QObject *o = QGuiApplication::focusObject()) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QCoreApplication::sendEvent(o, &e);
    }
}

// A key on the keyboard of the window that has the focus.
inline void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(windowOf(w), k, mods);
}

} // namespace testsupport
