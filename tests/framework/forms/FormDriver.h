#pragma once
// Drives modal forms in tests: runs a step once a modal window of the wanted kind is up.

#include "ui/Unattended.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

// Polls for the active modal widget of type T and runs `step` on it once; gives up after two
// seconds (the test then fails on what the step would have done). While it polls, a modal T
// may wait for it (tests/support/Unattended.cpp).
template<typename T> QPointer<QTimer> whenModal(std::function<void(T *)> step)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    auto watch = std::make_shared<ui::ModalWatch>(T::staticMetaObject);
    QObject::connect(
        poll, &QTimer::timeout, poll, [poll, watch, step = std::move(step), tries = 0]() mutable {
            T *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (w && w->isVisible()) {
                poll->stop();
                poll->deleteLater();
                EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                step(w);
            } else if (++tries > 200) {
                poll->deleteLater();
            }
        });
    poll->start();
    return poll;
}

} // namespace testsupport
