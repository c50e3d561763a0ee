// Linked into every test program: the process takes its C locale from the environment before the
// first test, as Qt's application object does in the host's process, so also the tests that make
// none run with the decimal comma of the users' desktops (cmake/TestLocale.cmake).

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

[[maybe_unused]] const bool kLocaleTaken = [] {
    if (std::setlocale(LC_ALL, "")) return true;
    const char *wanted = std::getenv("LC_ALL");
    std::fprintf(stderr,
        "the tests' locale %s is not installed on this machine (./dev installs and generates "
        "it)\n",
        wanted ? wanted : "(none)");
    std::exit(1);
}();

} // namespace
