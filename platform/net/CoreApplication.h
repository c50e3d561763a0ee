#pragma once
// The library may be called from a host that has no Qt application object. Qt's network, event
// loop and timer classes need one, so every entry point that needs Qt calls
// ensureCoreApplication() first.

class QCoreApplication;

namespace net {

// Creates the process's application object on first use when none exists yet, and never frees
// it: it lives until the process ends, as the host's own would. When the host (or a test)
// already made one, it is used as it is.
void ensureCoreApplication();

// The user-interface layer installs a factory that makes a QApplication instead, so that the
// first caller, whichever layer it is in, creates the kind of object the whole library needs.
// The factory receives argc/argv that stay valid for the life of the process.
using ApplicationFactory = QCoreApplication *(*)(int &argc, char **argv);
void setApplicationFactory(ApplicationFactory factory);

} // namespace net
