#include "text/CNumeric.h"

#include "tests/support/UsersLocale.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <thread>

namespace {

std::string printed(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f|%.16G", v, v);
    return buf;
}

// How far strtod reads "1265.34" and what it makes of it.
std::string read(const char *text)
{
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    return std::to_string(end - text) + " " + (v == 1265.34 ? "1265.34" : "other");
}

// ctest gives every test the users' locale unless VK_TEST_LOCALE says otherwise, and the test's
// process takes it as Qt's application object would.
TEST(SuiteLocale, IsTheOneCtestGave)
{
    const char *wanted = std::getenv("VK_TEST_LOCALE");
    if (!wanted) GTEST_SKIP() << "not run by ctest";
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), wanted);
    if (std::strncmp(wanted, "pt_BR", 5) == 0) {
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
}

TEST(CNumericScope, NumbersOfTheCLocaleInsideTheDesktopsOutside)
{
    testsupport::UsersLocale desktop;
    ASSERT_TRUE(desktop.ok()) << "pt_BR.UTF-8 is not installed: ./dev generates it";
    ASSERT_EQ(printed(1265.34), "1265,34|1265,34");
    const std::string process = std::setlocale(LC_ALL, nullptr);
    std::string otherThread;
    {
        const text::CNumericScope c;
        EXPECT_EQ(printed(1265.34), "1265.34|1265.34");
        EXPECT_EQ(read("1265.34"), "7 1265.34");
        EXPECT_STREQ(std::localeconv()->decimal_point, ".");
        // Texts and character classes stay the desktop's.
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        {
            const text::CNumericScope nested;
            EXPECT_EQ(printed(0.5), "0.50|0.5");
        }
        EXPECT_EQ(printed(0.5), "0.50|0.5");
        // Neither the process's locale (the host's) nor another thread changes.
        EXPECT_EQ(std::setlocale(LC_ALL, nullptr), process);
        std::thread([&] { otherThread = printed(0.5); }).join();
    }
    EXPECT_EQ(otherThread, "0,50|0,5");
    EXPECT_EQ(printed(1265.34), "1265,34|1265,34");
    EXPECT_EQ(read("1265.34"), "4 other");
}

// Qt's own conversions never go through the C library's locale; QLocale() is for display only.
TEST(CNumericScope, QtsNumbersNeedNone)
{
    testsupport::UsersLocale desktop;
    ASSERT_TRUE(desktop.ok()) << "pt_BR.UTF-8 is not installed: ./dev generates it";
    EXPECT_EQ(QString::number(1265.34), QStringLiteral("1265.34"));
    EXPECT_EQ(QByteArray::number(1265.34, 'f', 2), QByteArray("1265.34"));
    EXPECT_EQ(QString::asprintf("%.2f", 1265.34), QStringLiteral("1265.34"));
    EXPECT_EQ(QStringLiteral("%1").arg(1265.34), QStringLiteral("1265.34"));
    EXPECT_EQ(QStringLiteral("1265.34").toDouble(), 1265.34);
}

TEST(CNumericScope, NothingToDoUnderTheCLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    {
        const text::CNumericScope c;
        EXPECT_EQ(printed(1265.34), "1265.34|1265.34");
    }
    EXPECT_EQ(printed(1265.34), "1265.34|1265.34");
    std::setlocale(LC_ALL, before.c_str());
}

} // namespace
