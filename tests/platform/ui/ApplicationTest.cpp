/*
 * Throws exceptions through ui::guard, a handler connected with ui::on and a bare timer callback,
 * and checks where they end up. The fixture's handler records sender, text and call count in a
 * Seen; errors shown as messages are read back from its DialogScript. The handler is bound to an
 * owner object, and once that owner is gone errors take the message path instead.
 */
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

struct Seen {
    QObject *sender = nullptr;
    QString message;
    int calls = 0;
};

class ExceptionRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::ensureApplication();
        owner = std::make_unique<QObject>();
        ui::setExceptionHandler(owner.get(), [this](QObject *s, const std::exception &e) {
            seen.sender = s;
            seen.message = QString::fromUtf8(e.what());
            ++seen.calls;
        });
    }
    // The handler installed in SetUp captures this fixture, so it is removed before the members it
    // writes to are destroyed.
    void TearDown() override { ui::resetExceptionHandler(); }

    std::unique_ptr<QObject> owner;
    Seen seen;
    ui::DialogScript script;
};

TEST_F(ExceptionRouting, SilentAbortIsDroppedAndOthersReachTheHandler)
{
    QObject sender;
    ui::guard(&sender, [] { ui::silentAbort(); });
    EXPECT_EQ(seen.calls, 0);
    EXPECT_STREQ(ui::Abort().what(), "Operation aborted");

    ui::guard(&sender, [] { throw std::runtime_error("Falhou a gravação"); });
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.sender, &sender);
    EXPECT_EQ(seen.message, u"Falhou a gravação"_s);
    EXPECT_TRUE(script.messages.isEmpty());
}

TEST_F(ExceptionRouting, GuardedSignalHandlerAndUnguardedEventBothReachTheHandler)
{
    QPushButton button;
    ui::on(&button, &QPushButton::clicked, &button, [] { throw std::runtime_error("no clique"); });
    button.click();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.sender, &button);

    // An event handler outside the guard: the application object still catches it.
    QTimer::singleShot(0, [] { throw std::runtime_error("no evento"); });
    // A zero timer merely queues its callback, so the throw happens inside event processing, and
    // the count goes from 1 to 2.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.message, u"no evento"_s);
}

TEST_F(ExceptionRouting, AFreedOwnerIsNeverCalled)
{
    owner.reset();
    ui::guard(nullptr, [] { throw std::runtime_error("depois do fim"); });
    EXPECT_EQ(seen.calls, 0);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(script.messages[0].text, u"depois do fim"_s);
}

TEST_F(ExceptionRouting, FailingHandlerShowsItsOwnErrorInstead)
{
    // Replaces the fixture's handler under the same owner. Its own throw must not escape guard,
    // and the single message carries its text, not "original".
    ui::setExceptionHandler(owner.get(), [](QObject *, const std::exception &) {
        throw std::runtime_error("tradução indisponível");
    });
    ui::guard(nullptr, [] { throw std::runtime_error("original"); });
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].text, u"tradução indisponível"_s);
}

} // namespace
