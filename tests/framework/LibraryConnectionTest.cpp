// The host's connection as it lent it to the library: its session settings after LibExit, its
// auto-commit after a unit of work that DBSync met.
#include "tests/framework/LibraryFixture.h"

#include "db/Database.h"
#include "db/Query.h"

#include <sql.h>
#include <sqlext.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The library plans its cursors for their whole result from DBSync on; once it lets the host's
// handle go (LibExit, or unloaded without one), every setting of the host's session reads as
// before DBSync.
TEST_F(LibraryTest, TheHostsSessionReadsAfterLibExitAsBeforeDBSync)
{
    struct Case {
        const char *label;
        const char *own; // the host's own setting before DBSync
        int syncs;
        bool hostTransaction; // DBSync to LibExit inside a transaction of the host's
        bool libExit;         // else unloaded without LibExit
    };
    const Case cases[] = {
        { "the server's default, DBSync, LibExit", nullptr, 1, false, true },
        { "the host's own value, DBSync twice, LibExit", "SET cursor_tuple_fraction = 0.25", 2,
            false, true },
        { "the host's role, DBSync, unloaded without LibExit", "SET ROLE velka_user", 1, false,
            false },
        { "inside the host's transaction, DBSync twice, LibExit", nullptr, 2, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LibraryUnload();
        LibraryLoad();
        testdb::HostConnection lent;
        if (c.own) lent.exec(QString::fromLatin1(c.own));
        const QString before = lent.sessionSettings();
        if (c.hostTransaction) lent.setAutocommit(false);
        for (int i = 0; i < c.syncs; ++i)
            DBSyncImpl(lent.handle());
        EXPECT_EQ(lent.scalar(u"SHOW cursor_tuple_fraction"_s), u"1"_s);
        if (c.libExit)
            LibExitImpl();
        else
            LibraryUnload();
        EXPECT_EQ(lent.sessionSettings(), before);
        if (c.hostTransaction) {
            lent.commit();
            lent.setAutocommit(true);
            EXPECT_EQ(lent.sessionSettings(), before);
        }
    }
}

// DBSync called while a unit of work of the library is open on the host's handle (closing and
// attaching it again): the unit still ends its own transaction, and the host is back in
// auto-commit, its next table seen at once by another session.
TEST_F(LibraryTest, AUnitOfWorkThatDBSyncMetGivesTheHostBackItsAutocommit)
{
    host->exec(u"CREATE TABLE IF NOT EXISTS lt_linhas (id integer)"_s);
    // A transaction left open on the host's handle holds its locks: the other session says so
    // instead of waiting.
    testdb::HostConnection other;
    other.exec(u"SET lock_timeout = '2s'"_s);
    for (const bool commit : { true, false }) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        host->exec(u"DELETE FROM lt_linhas; DROP TABLE IF EXISTS lt_depois"_s);
        DBSyncImpl(host->handle());
        {
            db::UnitOfWork unit(database());
            db::Query q(database());
            q.setSql(u"INSERT INTO lt_linhas VALUES (1)"_s);
            q.execSql();
            DBSyncImpl(host->handle());
            if (commit) unit.commit();
        }
        SQLULEN mode = SQL_AUTOCOMMIT_OFF;
        SQLGetConnectAttr(host->handle(), SQL_ATTR_AUTOCOMMIT, &mode, 0, nullptr);
        EXPECT_EQ(mode, static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON));
        EXPECT_EQ(other.scalar(u"SELECT count(*) FROM lt_linhas"_s), commit ? u"1"_s : u"0"_s);
        host->exec(u"CREATE TABLE lt_depois (id integer)"_s);
        EXPECT_EQ(
            other.scalar(u"SELECT count(*) FROM pg_class WHERE relname = 'lt_depois'"_s), u"1"_s);
    }
}

} // namespace
