// Load, DBSync, the route-planning export's frame and LibExit against the real database.
#include "tests/framework/LibraryFixture.h"

#include "db/Query.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_Erro.h"
#include "framework/U_Funcoes.h"

using namespace Qt::StringLiterals;

namespace {

TEST_F(LibraryTest, LoadingSetsTheShortDateFormatAndMakesTheDataModule)
{
    // ASSERT rather than EXPECT, since database() and the dispatcher check below go through this
    // pointer and would dereference null.
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(text::formatSettings().shortDateFormat, u"dd/mm/yyyy"_s);
    // The name lookup must give the very object the fixture uses. It is asked for in lower case
    // here and as Data_Base after LibExit.
    EXPECT_EQ(db::Database::find(u"data_base"_s), &database());
    EXPECT_FALSE(database().connected());
    // SetUp has only loaded the library, so this value is there before any DBSync; a DBSync
    // without rows leaves the list empty instead.
    EXPECT_EQ(database().params().value(u"DEFAULT COMPANY"_s), u"1"_s);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
}

// n_value decides the order of the parameters, not the order of insertion: SERVER NAME (1) comes
// before USER NAME (2), although USER NAME was written first.
TEST_F(LibraryTest, DBSyncTakesTheSessionRowsInOrderAndDeletesThem)
{
    writeSessionRow(u"*BDE*USER NAME"_s, u"velka"_s, 2);
    writeSessionRow(u"*BDE*SERVER NAME"_s, u"PRODUCAO"_s, 1);
    // Every *BDE* in the name is cut out, not just the leading one, so *BDE*X*BDE*Y arrives as XY.
    writeSessionRow(u"*BDE*X*BDE*Y"_s, u"z"_s, 3);
    writeSessionRow(u"OUTRO"_s, u"fica"_s, 0);
    // The marker counts only at the start of a name. This row and OUTRO therefore neither reach
    // the parameters nor get deleted, as the last query shows.
    writeSessionRow(u"x*BDE*"_s, u"fica"_s, 4);
    DBSyncImpl(host->handle());
    EXPECT_TRUE(database().attached());
    EXPECT_EQ(database().handle(), host->handle());
    EXPECT_EQ(database().params().text(), u"SERVER NAME=PRODUCAO\r\nUSER NAME=velka\r\nXY=z\r\n"_s);
    EXPECT_EQ(
        host->scalar(u"SELECT string_agg(name, ',' ORDER BY name) FROM velka.velka_session"_s),
        u"OUTRO,x*BDE*"_s);
}

// Two sessions with the application's rights: each reaches only its own per-session rows, and
// rows an ended session left under a pid that is reused stay out of sight.
TEST_F(LibraryTest, SessionRowsAreReachableOnlyByTheirOwnSession)
{
    testdb::createApplicationRole(u"sessao_app"_s);
    testdb::createApplicationRole(u"sessao_outra"_s);
    testdb::HostConnection mine(testdb::odbcAttributes(), u"sessao_app"_s);
    testdb::HostConnection other(testdb::odbcAttributes(), u"sessao_outra"_s);
    // The one row that must survive everything the other session tries below, and that DBSync on
    // this connection must then find.
    mine.exec(u"INSERT INTO velka.velka_session (name, c_value, n_value) "
              u"VALUES ('*BDE*DEFAULT COMPANY', '4', 1)"_s);
    // The key planted below is this pid, an @ and a tail of digits, so it shares the pid with the
    // session of `mine` and differs only in what follows.
    const QString pid = mine.scalar(u"SELECT pg_backend_pid()"_s);
    // What a session of the same pid that ended without DBSync left behind.
    testdb::psql(u"INSERT INTO velka_sessao.velka_session (sessao, name, c_value, n_value) "
                 u"VALUES ('%1@20000101000000000000', '*BDE*LANGUAGE', '3', 0)"_s.arg(pid));

    struct Case {
        const char *label;
        QString sql;
    };
    // These statements go straight to the tables in velka_sessao, past the views in velka and
    // velka_fis. The planted row carries the bare pid of `mine` as its key.
    const Case refused[] = {
        { "read the session table", u"SELECT count(*) FROM velka_sessao.velka_session"_s },
        { "plant a row",
            u"INSERT INTO velka_sessao.velka_session (sessao, name, c_value) "
            u"VALUES ('%1', '*BDE*DEFAULT COMPANY', '9')"_s.arg(pid) },
        { "delete the rows", u"DELETE FROM velka_sessao.velka_session"_s },
        { "read the IN lists", u"SELECT count(*) FROM velka_sessao.clausula_in"_s },
        { "empty the IN lists", u"DELETE FROM velka_sessao.clausula_in"_s },
        { "read the inconsistencies",
            u"SELECT count(*) FROM velka_sessao.inconsistencia_sessao"_s },
        { "read the inconsistency list",
            u"SELECT count(*) FROM velka_sessao.inconsistencia_contabilizacao"_s },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.label);
        // ADD_FAILURE records the failure without throwing, so a statement that is allowed gets
        // reported and the remaining cases still run.
        try {
            other.exec(c.sql);
            ADD_FAILURE() << "allowed";
        } catch (const std::exception &e) {
            // 42501 is PostgreSQL's SQLSTATE for insufficient privilege. Checking it keeps a
            // misspelt table or a syntax error from passing as a refusal.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"[42501]"_s)) << e.what();
        }
    }
    // Through the views the other session sees, plants and deletes only its own rows.
    EXPECT_EQ(other.scalar(u"SELECT count(*) FROM velka.velka_session"_s), u"0"_s);
    // The same parameter name as the row of `mine` but with value 9, so a mix-up between the
    // sessions would show in the company DBSync reads.
    other.exec(u"INSERT INTO velka.velka_session (name, c_value, n_value) "
               u"VALUES ('*BDE*DEFAULT COMPANY', '9', 0)"_s);
    // Value 4 exists only in the row of `mine`. The delete must match nothing and still raise no
    // error, because the view hides that row.
    other.exec(u"DELETE FROM velka.velka_session WHERE c_value = '4'"_s);

    DBSyncImpl(mine.handle());
    // Neither the 9 of the other session nor the LANGUAGE row left under the same pid may appear,
    // so the exact text of the whole list is compared.
    EXPECT_EQ(database().params().text(), u"DEFAULT COMPANY=4\r\n"_s);
    // DBSync deletes the rows it has taken; the other session's row has to outlast that delete.
    EXPECT_EQ(other.scalar(u"SELECT c_value FROM velka.velka_session"_s), u"9"_s);
    EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM velka_sessao.velka_session WHERE sessao LIKE "
                           u"'%1@2000%'"_s.arg(pid)),
        u"1"_s);                // never seen, never deleted
    // `mine` is destroyed at the end of this body, before TearDown unloads the library, which must
    // by then hold a handle that is still open.
    DBSyncImpl(host->handle()); // the fixture's connection, before `mine` closes
}

// A row inserted through each per-session view carries the inserting session's key, in every
// column it was given, and only that session sees it; a statement of many rows gives each the key.
TEST_F(LibraryTest, EachSessionViewInsertsTheSessionsOwnRows)
{
    testdb::createApplicationRole(u"sessao_insere"_s);
    testdb::HostConnection mine(testdb::odbcAttributes(), u"sessao_insere"_s);
    // The key the database gives this session. The checks below look for it in the sessao column,
    // which the inserts never mention.
    const QString key = mine.scalar(u"SELECT velka.id_sessao()"_s);
    struct Case {
        const char *label;
        QString view, table, insert, columns;
    };
    // Each insert writes three rows in one statement. The column list names what was given, so the
    // view and its table can be compared on exactly those columns.
    const Case cases[] = {
        { "the session's parameters", u"velka.velka_session"_s, u"velka_sessao.velka_session"_s,
            u"INSERT INTO velka.velka_session (name, c_value, n_value) SELECT 'n' || g, 'v', g "
            u"FROM generate_series(1, 3) g"_s,
            u"name, c_value, n_value"_s },
        { "the IN lists", u"velka.clausula_in"_s, u"velka_sessao.clausula_in"_s,
            u"INSERT INTO velka.clausula_in (chave, numero, data, caracter) SELECT 4, g, "
            u"TIMESTAMP '2026-12-01 10:00:00', 'c' FROM generate_series(1, 3) g"_s,
            u"chave, numero, data, caracter"_s },
        { "the inconsistencies", u"velka_fis.inconsistencia_sessao"_s,
            u"velka_sessao.inconsistencia_sessao"_s,
            u"INSERT INTO velka_fis.inconsistencia_sessao (codigo_empresa, data, chave, especie, "
            u"documento, descricao_erro) SELECT 1, TIMESTAMP '2026-12-01 10:00:00', 'k' || g, "
            u"'e', 'd', 'erro' FROM generate_series(1, 3) g"_s,
            u"codigo_empresa, data, chave, especie, documento, descricao_erro"_s },
        { "the inconsistency list", u"velka_fis.inconsistencia_contabilizacao"_s,
            u"velka_sessao.inconsistencia_contabilizacao"_s,
            u"INSERT INTO velka_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, "
            u"especie, documento, descricao_erro) SELECT 1, TIMESTAMP '2026-12-01 10:00:00', "
            u"'k' || g, 'e', 'd', 'erro' FROM generate_series(1, 3) g"_s,
            u"codigo_empresa, data, chave, especie, documento, descricao_erro"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The totals are taken beforehand because the table may already hold rows of other
        // sessions; the checks compare against them instead of against zero.
        const QString before = testdb::psql(u"SELECT count(*) FROM %1"_s.arg(c.table));
        const QString count = u"SELECT count(*) FROM %1"_s.arg(c.view);
        const QString hostSees = host->scalar(count);
        mine.exec(c.insert);
        // Turns a whole result into one string, each row joined with | and the rows sorted, so
        // scan order does not matter. The session's parameters give "n1|v|1 n2|v|2 n3|v|3".
        const QString rows = u"SELECT string_agg(concat_ws('|', %1), ' ' ORDER BY concat_ws('|', "
                             u"%1)) FROM %2"_s;
        // The inner arg() fills only the WHERE text, as it binds before the +; the columns and the
        // table were already put into `rows`.
        const QString own = rows.arg(c.columns, c.table) + u" WHERE sessao = '%1'"_s.arg(key);
        EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM %1 WHERE sessao = '%2'"_s.arg(c.table, key)),
            u"3"_s);
        // The left side reads through the view as the inserting session, the right side reads the
        // table underneath filtered by key; equal strings mean the view shows these rows and no
        // others.
        EXPECT_EQ(mine.scalar(rows.arg(c.columns, c.view)), testdb::psql(own));
        EXPECT_EQ(mine.scalar(count), u"3"_s);
        EXPECT_EQ(host->scalar(count), hostSees);
        // There is no WHERE on purpose: the view alone must limit the delete to the session's
        // three rows, which brings the table back to its earlier total.
        mine.exec(u"DELETE FROM %1"_s.arg(c.view));
        EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM %1"_s.arg(c.table)), before);
    }
}

TEST_F(LibraryTest, DBSyncWithoutRowsLeavesAnEmptyListAndLanguageOne)
{
    DBSyncImpl(host->handle());
    // The list held DEFAULT COMPANY=1 after loading, so DBSync replaces the parameters even when
    // the host wrote none, rather than merging into them.
    EXPECT_TRUE(database().params().isEmpty());
    EXPECT_TRUE(database().attached());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
}

TEST_F(LibraryTest, LanguageComesFromTheHostsParameter)
{
    struct Case {
        const char *label;
        QString value;
        int language;
        QString name;
    };
    // The order matters: "dois" follows English, so getting 1 shows that an unusable value sets
    // Portuguese instead of leaving the previous language in place.
    const Case cases[] = {
        { "Spanish", u"2"_s, 2, u"Spanish"_s },
        { "English", u"3"_s, 3, u"English"_s },
        { "not a number", u"dois"_s, 1, u"Portuguese"_s },
        { "unknown number", u"9"_s, 1, u"Portuguese"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // DBSync deletes the row it takes, so each round starts without the LANGUAGE row of the
        // round before.
        writeSessionRow(u"*BDE*LANGUAGE"_s, c.value, 1);
        DBSyncImpl(host->handle());
        EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), c.language);
        EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguageName(), c.name);
    }
}

TEST_F(LibraryTest, LibraryWorkRunsInsideTheHostsTransaction)
{
    // Turned off before DBSync, so the library finds the host already working in a transaction of
    // its own. A commit by the library on this handle would leave the row there after the
    // rollback.
    host->setAutocommit(false);
    DBSyncImpl(host->handle());
    InsereClausulaIn(1, 42);
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka.clausula_in"_s), u"1"_s);
    host->rollback();
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka.clausula_in"_s), u"0"_s);
}

TEST_F(LibraryTest, TheHostsHandleOutlivesLibExit)
{
    DBSyncImpl(host->handle());
    // Runs a query through the library first, so LibExit lets go of a handle that has really been
    // in use.
    EXPECT_FALSE(UsuarioAtual().isEmpty());
    LibExitImpl();
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(db::Database::find(u"Data_Base"_s), nullptr);
    EXPECT_EQ(host->scalar(u"SELECT 'still here'"_s), u"still here"_s);
    EXPECT_THROW(DBSyncImpl(host->handle()), std::exception); // nothing uses the freed module
    EXPECT_THROW(DataHoraServidor(), std::exception);
    // A second LibExit, with the module already gone, must do nothing rather than free it again.
    EXPECT_NO_THROW(LibExitImpl());
}

// No DBSync here: the database opens its own connection from its parameters and has to prepare the
// session itself. A missing or non-numeric DEFAULT COMPANY gives company 1.
TEST_F(LibraryTest, ASelfOpenedConnectionSetsRoleLanguageAndCompany)
{
    struct Case {
        const char *label;
        QString defaultCompany;
        int company;
    };
    const Case cases[] = {
        { "absent", QString(), 1 },
        { "given", u"7"_s, 7 },
        { "not a number", u"sete"_s, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Without closing, the second round would go on using the first round's connection and
        // still read company 1 instead of 7.
        database().close();
        database().params() = testdb::params();
        database().params().setValue(u"DEFAULT COMPANY"_s, c.defaultCompany);
        EXPECT_EQ(EmpresaAtual(), QVariant(c.company)); // the first query connects
        db::Query q(database());
        q.setSql(
            u"SELECT current_user AS papel, current_setting('datestyle') AS estilo FROM dual"_s);
        q.open();
        // The session acts under the role velka_user while the login stays postgres; the two
        // checks keep these identities apart.
        EXPECT_EQ(q.fieldByName(u"papel"_s).asString(), u"velka_user"_s);
        EXPECT_EQ(q.fieldByName(u"estilo"_s).asString(), u"ISO, DMY"_s);
        EXPECT_EQ(UsuarioAtual(), u"postgres"_s); // the login, not the role
    }
}

TEST_F(LibraryTest, SetEmpresaChangesTheSessionsCompany)
{
    // Set on the host's side before DBSync, so reading 3 afterwards shows that attaching keeps the
    // company the session already had.
    host->exec(u"CALL velka.pkg_velka__set_empresa(3)"_s);
    DBSyncImpl(host->handle());
    EXPECT_EQ(EmpresaAtual(), QVariant(3)); // the host's session context
    DataModule_Library->SetEmpresa(5);
    EXPECT_EQ(EmpresaAtual(), QVariant(5));
    // Asked over the host's own connection: the company lives in the database session that both
    // share, not in a copy held by the library.
    EXPECT_EQ(host->scalar(u"SELECT velka.pkg_velka__get_empresa()"_s), u"5"_s);
}

TEST_F(LibraryTest, ASessionWithoutACompanyIsSaidInPortuguese)
{
    // An attached connection gets no fallback company, unlike one the library opens itself, which
    // falls back to 1.
    DBSyncImpl(host->handle()); // the host set no company for its session
    try {
        EmpresaAtual();
        ADD_FAILURE() << "a company was read";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(),
            "Nenhuma empresa está definida para a sessão. Selecione a empresa e tente novamente.");
    }
}

TEST(ClockCheck, ThreeHoursApartStillPasses)
{
    // Dates are counted in days, so an hour is 1/24 and a second is that divided by 3600.
    const double hour = 1.0 / 24, second = hour / 3600;
    const double local = text::encodeDate(2026, 12, 15) + 12 * hour;
    struct Case {
        const char *label;
        double server;
        bool refused;
    };
    // The limit itself passes on either side: with local time at 12:00:00, a server at 15:00:00 or
    // 09:00:00 is accepted, one at 15:00:01 or 08:59:59 refused.
    const Case cases[] = {
        { "same", local, false },
        { "three hours ahead", local + 3 * hour, false },
        { "three hours and a second ahead", local + 3 * hour + second, true },
        { "three hours behind", local - 3 * hour, false },
        { "three hours and a second behind", local - 3 * hour - second, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ClocksTooFarApart(c.server, local), c.refused);
    }
}

// A stand-in for the route-planning form's unit that records what the export asked of it.
struct FakeFormUnit {
    QStringList calls;
    // QPointer turns null when its object is destroyed. The fake never deletes a form itself, so a
    // null entry means the library did.
    QList<QPointer<QObject>> forms;
    // The callbacks capture this fake, so it must outlive its registration; the tests register an
    // empty unit before their fake goes out of scope.
    RoutePlanningFormUnit unit()
    {
        return { [this] {
                    forms << new QObject;
                    calls << u"create"_s;
                    return forms.last().data();
                },
            [this](QObject *) { calls << u"modal"_s; },
            [this](QObject *) { calls << u"modeless"_s; },
            [this](const QString &text) { calls << u"warning: "_s + text; } };
    }
};

TEST_F(LibraryTest, OpeningTheRoutePlanningForm)
{
    // The registration is not tied to the fixture, so it is cleared first to make sure the call
    // below finds no unit.
    registerRoutePlanningFormUnit({});
    DBSyncImpl(host->handle());
    EXPECT_THROW(ExFIntegracaoPedidosRoteirizacaoImpl(true), std::exception); // no form unit yet

    FakeFormUnit fake;
    registerRoutePlanningFormUnit(fake.unit());
    ExFIntegracaoPedidosRoteirizacaoImpl(true);
    EXPECT_EQ(fake.calls, (QStringList { u"create"_s, u"modal"_s }));
    EXPECT_TRUE(fake.forms[0].isNull()); // a modal form is freed on return

    // Two modeless calls in a row must make two separate forms, not bring the first one back; both
    // stay alive until LibExit.
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    // Skips the first two entries, the create and modal of the call above.
    EXPECT_EQ(fake.calls.mid(2),
        (QStringList { u"create"_s, u"modeless"_s, u"create"_s, u"modeless"_s }));
    EXPECT_FALSE(fake.forms[1].isNull());
    EXPECT_FALSE(fake.forms[2].isNull());
    LibExitImpl(); // modeless forms go before the data module they query
    EXPECT_TRUE(fake.forms[1].isNull());
    EXPECT_TRUE(fake.forms[2].isNull());
    registerRoutePlanningFormUnit({});
}

TEST_F(LibraryTest, AModelessFormWhoseClockReadFailsIsFreedAtOnce)
{
    DBSyncImpl(host->handle());    // no session rows: empty parameters
    database().setHandle(nullptr); // the next query connects by itself, and cannot
    FakeFormUnit fake;
    registerRoutePlanningFormUnit(fake.unit());
    EXPECT_THROW(ExFIntegracaoPedidosRoteirizacaoImpl(false), std::exception);
    // Only the creation is recorded: the exception came before the form was shown, so no later
    // close would have freed it.
    EXPECT_EQ(fake.calls, QStringList { u"create"_s });
    EXPECT_TRUE(fake.forms[0].isNull());
    registerRoutePlanningFormUnit({});
}

TEST_F(LibraryTest, LibExitFreesInOrderEachVariableNilFirst)
{
    // The lambdas below hold a reference to this list, so LibExitImpl has to free all the watched
    // objects while it is still in scope.
    QStringList freed;
    // destroyed is emitted while the object is being torn down, so the lambda sees the global as
    // it stands at that moment. A global not yet nil adds " (still set)" to its entry and fails
    // the comparison. `auto &` lets one helper bind globals of different pointer types.
    const auto watch = [&](QObject *object, const QString &name, auto &variable) {
        QObject::connect(object, &QObject::destroyed, [&freed, name, &variable] {
            freed << name + (variable == nullptr ? u""_s : u" (still set)"_s);
        });
    };
    watch(F_PesquisaGlobal, u"F_PesquisaGlobal"_s, F_PesquisaGlobal);
    watch(F_PesquisaGlobal2, u"F_PesquisaGlobal2"_s, F_PesquisaGlobal2);
    watch(F_PesquisaGlobal5, u"F_PesquisaGlobal5"_s, F_PesquisaGlobal5);
    watch(F_PesquisaGlobal5Report, u"F_PesquisaGlobal5Report"_s, F_PesquisaGlobal5Report);
    watch(F_Erro, u"F_Erro"_s, F_Erro);
    watch(DataModule_Library, u"DataModule_Library"_s, DataModule_Library);
    LibExitImpl();
    // One comparison covers the order, the nil state and that each object is freed exactly once;
    // the data module must come last.
    EXPECT_EQ(freed,
        (QStringList { u"F_PesquisaGlobal"_s, u"F_PesquisaGlobal2"_s, u"F_PesquisaGlobal5"_s,
            u"F_PesquisaGlobal5Report"_s, u"F_Erro"_s, u"DataModule_Library"_s }));
}

} // namespace
