// Linked into every widget test (vk_add_test ... DISPLAY): nobody sits at the screen of a test, so
// a modal window that no step of the test answers fails the test at once, naming what the window
// says, and is closed as its user would close it, instead of waiting for ever (ui/Unattended.h).
// A step that answers one holds a ui::ModalWatch for its class while it waits
// (testsupport::whenModal does).

#include "ui/Unattended.h"

#include <gtest/gtest.h>

namespace {

void report(const QString &what)
{
    ADD_FAILURE() << "a modal window opened with no one to answer it: " << what.toStdString();
}

[[maybe_unused]] const bool kUnattended = [] {
    ui::setUnattended(&report);
    return true;
}();

} // namespace
