#pragma once
// The process's C locale made a Brazilian desktop's (pt_BR.UTF-8, as Qt's application object sets
// it there) for one test, whatever locale the suite runs in, and the previous one put back.

#include <clocale>
#include <string>

namespace testsupport {

class UsersLocale {
public:
    UsersLocale()
        : m_previous(std::setlocale(LC_ALL, nullptr))
        , m_ok(std::setlocale(LC_ALL, "pt_BR.UTF-8") != nullptr)
    {
    }
    ~UsersLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    UsersLocale(const UsersLocale &) = delete;
    UsersLocale &operator=(const UsersLocale &) = delete;

    // False where the locale is not installed (./dev generates it).
    bool ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok;
};

} // namespace testsupport
