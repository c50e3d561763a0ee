#pragma once
// printf, strtod and their kin write and read the decimal point of the C library's numeric
// locale, which Qt's application object sets from the environment: a comma on a Brazilian
// desktop. Text meant for a file, a driver or a peer ("1265.34") must not follow it.

#include <locale.h>

namespace text {

// For its lifetime, the calling thread formats and parses numbers through the C library as the
// "C" locale does, whoever makes the call (the library or a dependency: libxlsxwriter, the
// ODBC driver); the other categories stay the thread's. The process's locale, the host's, is
// left as it is, and other threads do not see the change. Scopes nest.
class CNumericScope {
public:
    CNumericScope();
    ~CNumericScope();
    CNumericScope(const CNumericScope &) = delete;
    CNumericScope &operator=(const CNumericScope &) = delete;

private:
    locale_t m_own = nullptr; // null when the thread's numbers were already the C locale's
    locale_t m_previous = nullptr;
};

} // namespace text
