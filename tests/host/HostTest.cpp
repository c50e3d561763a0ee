// The stand-in host loads the real shared library and drives its exports against the database.
#include "tests/support/database/TestDatabase.h"

#include <gtest/gtest.h>

#include "tests/support/http/FakePeer.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// What is left of a finished host process: its exit code and both output streams, decoded as
// UTF-8.
struct HostRun {
    int exitCode;
    QString out, err;
};

// Starts the host with the connection options the tests share, puts extra behind them and waits
// for the end. An empty env lets the host inherit the environment of the test; any other replaces
// it completely, so callers start from systemEnvironment and change single entries. The library
// defaults to the built one and can be replaced by an installed or a missing one.
HostRun runHost(const QStringList &extra, const QProcessEnvironment &env = {},
    const QString &library = QStringLiteral(VK_LIBRARY_FILE))
{
    QProcess p;
    if (!env.isEmpty()) p.setProcessEnvironment(env);
    p.start(QStringLiteral(VK_HOST_EXE),
        QStringList { u"--library"_s, library, u"--connect"_s, testdb::odbcAttributes(),
            u"--user"_s, u"postgres"_s }
            + extra);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a HostRun.
    EXPECT_TRUE(p.waitForFinished(60'000));
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

// Follows the session parameters through one run: the host writes them, DBSync has to take all of
// them up, and the connection has to outlive LibExit.
TEST(Host, DrivesDBSyncAndLibExit)
{
    const HostRun r
        = runHost({ u"--param"_s, u"LANGUAGE=2"_s, u"--param"_s, u"DEFAULT COMPANY=3"_s });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The count is higher than the two parameters given here, so the host writes others besides
    // them.
    EXPECT_TRUE(r.out.contains(u"4 session parameters written"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"DBSync done, 0 session parameters left"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"LibExit done"_s));
    EXPECT_TRUE(r.out.contains(u"connection still usable"_s));
}

// In LIKE the asterisks are plain characters and only the percent sign is a wildcard, so this
// counts the names that begin with *BDE*. The count comes back as text and is compared as text.
QString sessionRows()
{
    return testdb::psql(u"SELECT count(*) FROM velka.velka_session WHERE name LIKE '*BDE*%'"_s);
}

TEST(Host, AMissingLibraryLeavesNoSessionRows)
{
    // Rows left by an earlier run would make the last check meaningless, so the test stops unless
    // it starts from none.
    ASSERT_EQ(sessionRows(), u"0"_s);
    // The library path points nowhere, so loading fails. The parameter is passed all the same: no
    // row written for it may remain.
    const HostRun r = runHost({ u"--param"_s, u"LANGUAGE=2"_s }, {}, u"/nonexistent/lib.so"_s);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"dlopen"_s)) << r.err.toStdString();
    EXPECT_EQ(sessionRows(), u"0"_s);
}

// Without DBSync the library connects by itself from its settings file; when that fails the
// user reads which file and key were used.
TEST(Host, TheFormWithoutDBSyncNamesTheSettingsItRead)
{
    // Holds the settings file for this run and deletes it at the end, so it has to live until the
    // host has finished.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(u"R40718_KP63925.ini"_s);
    {
        // The block ends the life of the QFile, which closes it and writes its buffer out before
        // the host reads the settings.
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[database]\nserverName=vk_no_such_source\nrolePassword=X1\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"R40718_KP63925_SETTINGS"_s, settings);
    // The list of calls has no DBSync, so the form has to find its own connection, and the data
    // source named in the file does not exist.
    const HostRun r = runHost({ u"--calls"_s, u"modal,LibExit"_s }, env);
    EXPECT_EQ(r.exitCode, 1);
    // The expected text ends with the path of the settings file, which shows that the file named
    // by the environment variable was the one read.
    EXPECT_TRUE(r.err.contains(u"Não foi possível conectar ao banco de dados. O sistema não "
                               "repassou a conexão dele à biblioteca (DBSync) e a conexão pela "
                               "fonte de dados ODBC \"vk_no_such_source\" (chave serverName da "
                               "seção [database] de "_s
        + settings))
        << r.err.toStdString();
}

// `cmake --install --strip`, as docs/install.md gives it, into an empty folder lays out the
// library without its debug information and the settings template; the host loads the installed
// library and drives it.
TEST(Host, TheInstalledLibraryLoads)
{
    // An empty prefix of its own keeps the installation out of the system and of earlier runs.
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    // Joins the error output to the standard output, so the readAll in the failure message below
    // shows what cmake complained about.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VK_CMAKE),
        { u"--install"_s, QStringLiteral(VK_BUILD_DIR), u"--prefix"_s, prefix.path(),
            u"--strip"_s });
    ASSERT_TRUE(install.waitForFinished(120'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QString folder = prefix.filePath(u"lib/R40718_KP63925"_s);
    const QString library = folder + u"/R40718_KP63925.so"_s;
    ASSERT_TRUE(QFile::exists(library)) << install.readAll().toStdString();
    QProcess sections;
    sections.start(u"readelf"_s, { u"--section-headers"_s, u"--wide"_s, library });
    ASSERT_TRUE(sections.waitForFinished(60'000));
    const QByteArray headers = sections.readAllStandardOutput();
    // Finding .text shows that readelf really listed the library. Without this, an empty output
    // would pass the check for missing debug sections.
    EXPECT_TRUE(headers.contains(".text")) << headers.toStdString();
    EXPECT_FALSE(headers.contains(".debug_")) << "not stripped:\n" << headers.toStdString();
    QFile ini(folder + u"/R40718_KP63925.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    // Checks only that the template has each section; the values in them are not looked at.
    for (const char *section :
        { "[database]", "[visilog]", "[apisulLog]", "[trafegus]", "[transportService]" })
        EXPECT_TRUE(text.contains(section)) << section;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A settings path inherited from the environment of the test could lead the installed library
    // to another file.
    env.remove(u"R40718_KP63925_SETTINGS"_s);
    // Without a calls option the host runs DBSync by itself, as the output checked below shows.
    const HostRun r = runHost({}, env, library);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"DBSync done, 0 session parameters left"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"connection still usable"_s)) << r.out.toStdString();
}

// The form is still open when LibExit is called, so the unloading has to close it first; the
// connection, which belongs to the host, must remain usable.
TEST(Host, OpensTheFormModelesslyAndLibExitClosesIt)
{
    const HostRun r = runHost({ u"--calls"_s, u"DBSync,modeless,LibExit"_s });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"route-planning form opened modeless"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"library unloaded; connection still usable"_s))
        << r.out.toStdString();
}

// The second DBSync comes after the library has been released. It has to end in the library's own
// message and exit code 1, not in a crash.
TEST(Host, ReportsTheLibrarysExceptionWithItsText)
{
    const HostRun r
        = runHost({ u"--calls"_s, u"DBSync,LibExit,DBSync"_s }); // nothing may use the freed module
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"host: error: A biblioteca já foi liberada (LibExit)."_s))
        << r.err.toStdString();
}

// The form, driven as in the demo, asks the Visilog route service over HTTP; the process then
// unloads the library and ends normally (the application object the library made goes with it).
TEST(Host, ExitsCleanlyAfterAnHttpCallThroughTheLibrary)
{
    fake::HttpPeer peer;
    // Every request gets a 500, since the test is about the host ending normally after a call and
    // not about a route. Exit code 0 is expected in spite of the refused request.
    peer.setFallback([](const fake::RecordedRequest &) {
        return fake::Reply(500, { { "Content-Type", "text/plain" } }, "indisponível");
    });
    // Gives company 2 the layout and account the route call uses and points the service address at
    // the local peer. The inserts skip rows that already exist, so the test can run again on the
    // same database; the update has no condition and changes every configuration row. The trailing
    // slash is taken off the address.
    testdb::psql(u"INSERT INTO velka_fis.empresa (codigo_empresa, razao_social) VALUES (2, "
                 u"'Distribuidora Visilog') ON CONFLICT DO NOTHING;"
                 u"INSERT INTO velka_ven.parametros (codigo_empresa, layout_exportacao_dados, "
                 u"usuario_ws_visilog, senha_ws_visilog) VALUES (2, 2, 'conta', 'senha') "
                 u"ON CONFLICT DO NOTHING;"
                 u"UPDATE velka.config_velka SET url_ws_visilog = '%1', conta_ws_visilog = 1000, "
                 u"local_ws_visilog = '001'"_s.arg(peer.url().toString(QUrl::StripTrailingSlash)));
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // Makes the form play the demo, with the pictures going to the temporary folder; the variable
    // removed next must not carry over from the caller's environment.
    env.insert(u"R40718_KP63925_DEMO_RUN"_s, pictures.path());
    env.remove(u"R40718_KP63925_DEMO_RETURNS"_s);
    // Company 2 is given both as the host's company and as a session parameter, to match the rows
    // prepared above.
    const HostRun r = runHost({ u"--company"_s, u"2"_s, u"--param"_s, u"DEFAULT COMPANY=2"_s,
                                  u"--calls"_s, u"DBSync,modal,LibExit"_s },
        env);
    // Proves that the library made an HTTP call; without it the clean exit below would show
    // nothing.
    EXPECT_FALSE(peer.requests().isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"library unloaded; connection still usable"_s))
        << r.out.toStdString() << r.err.toStdString();
    // The boxes shown offscreen bring no notice of the platform's with them.
    EXPECT_FALSE(r.err.contains(u"propagateSizeHints"_s)) << r.err.toStdString();
}

} // namespace
