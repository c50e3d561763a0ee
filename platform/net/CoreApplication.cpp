#include "net/CoreApplication.h"

#include <QCoreApplication>

namespace net {

namespace {

ApplicationFactory gFactory = nullptr;

QCoreApplication *makeCoreApplication(int &argc, char **argv)
{
    return new QCoreApplication(argc, argv);
}

} // namespace

void setApplicationFactory(ApplicationFactory factory)
{
    gFactory = factory;
}

void ensureCoreApplication()
{
    if (QCoreApplication::instance()) return;
    // Qt keeps references to argc and argv: both must outlive the application object.
    static int argc = 1;
    static char name[] = "R40718_KP63925";
    static char *argv[] = { name, nullptr };
    (gFactory ? gFactory : makeCoreApplication)(argc, argv);
}

} // namespace net
