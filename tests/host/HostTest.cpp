// The stand-in host loads the real shared library and drives its exports against the database.
#include "tests/support/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

struct HostRun {
    int exitCode;
    QString out, err;
};

HostRun runHost(const QStringList &extra)
{
    QProcess p;
    p.start(QStringLiteral(VK_HOST_EXE),
        QStringList { u"--library"_s, QStringLiteral(VK_LIBRARY_FILE), u"--connect"_s,
            testdb::odbcAttributes(), u"--user"_s, u"postgres"_s }
            + extra);
    EXPECT_TRUE(p.waitForFinished(60'000));
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

TEST(Host, DrivesDBSyncAndLibExit)
{
    const HostRun r
        = runHost({ u"--param"_s, u"LANGUAGE=2"_s, u"--param"_s, u"DEFAULT COMPANY=3"_s });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"4 session parameters written"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"DBSync done, 0 session parameters left"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"LibExit done"_s));
    EXPECT_TRUE(r.out.contains(u"connection still usable"_s));
}

TEST(Host, OpensTheFormModelesslyAndLibExitClosesIt)
{
    const HostRun r = runHost({ u"--calls"_s, u"DBSync,modeless,LibExit"_s });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"route-planning form opened modeless"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"library unloaded; connection still usable"_s))
        << r.out.toStdString();
}

TEST(Host, ReportsTheLibrarysExceptionWithItsText)
{
    const HostRun r
        = runHost({ u"--calls"_s, u"DBSync,LibExit,DBSync"_s }); // nothing may use the freed module
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"host: error: A biblioteca já foi liberada (LibExit)."_s))
        << r.err.toStdString();
}

} // namespace
