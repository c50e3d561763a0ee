/*
 * Checks how a caught exception becomes what the user reads. The first tests build exceptions by
 * hand, mostly database errors through driverError, pass them to ui::errorText and compare the
 * sentence, the `own` flag (the exception's wording was kept) and the technical detail. The later
 * ones cover the step after that: the sender's caption is put into the sentence, and the default
 * handler shows the result in a box, which a DialogScript records. No database is needed, since
 * SQLSTATE, native number and message are given as plain values.
 */
#include "ui/ErrorText.h"

#include "db/DbError.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// Shared by two tests: the first compares it as a prefix, the retry test as the whole text, so a
// change of wording in the library has to be repeated here to the letter.
const QString kLost = u"A conexão com o banco de dados foi perdida e não pode ser refeita com o "
                      "programa aberto. Feche o programa e abra-o novamente; se o problema "
                      "continuar, contate o suporte."_s;

// Builds an error as a driver would report it, with a single diagnostic record. The message goes
// both into that record and into the error itself, which is why it shows up twice in the detail
// expected further down. Failures while opening a connection must pass Connect; the default stands
// for a failed command.
db::Error driverError(const QString &state, int native, const QString &message,
    db::Error::Kind kind = db::Error::Statement)
{
    db::Diagnostics d;
    d.records.push_back({ state, native, message });
    return db::Error(kind, message, d);
}

// The table pairs look-alikes. P0001 and 42P01 both come with native number 7, so the SQLSTATE has
// to tell a raised message from a refusal; Oracle's HY000 is too general for that, so there 20001
// has to. std::system_error derives from std::runtime_error, yet its text must not pass as the
// library's own.
TEST(ErrorText, OwnMessagesStayAndForeignOnesBecomeSentences)
{
    struct Case {
        const char *label;
        std::shared_ptr<std::exception> error;
        bool own;
        QString text; // the start of the user's text
    };
    // Keeps the concrete type behind the base pointer: decltype(e) is the type passed in, so
    // nothing is sliced and errorText can still tell a bad_alloc from a db::Error through the
    // std::exception reference.
    const auto make = [](auto e) { return std::make_shared<decltype(e)>(e); };
    const Case cases[] = {
        { "the library's runtime error", make(std::runtime_error("Falha ao gravar o romaneio")),
            true, u"Falha ao gravar o romaneio"_s },
        { "the silent abort", make(ui::Abort()), true, u"Operation aborted"_s },
        { "a database error of the library", make(db::Error(db::Error::Field, u"O campo X"_s)),
            true, u"O campo X"_s },
        { "raised by the database's code (PostgreSQL)",
            make(driverError(u"P0001"_s, 7, u"ERROR: Pedido bloqueado"_s)), true,
            u"Pedido bloqueado"_s },
        { "raised by the database's code (Oracle)",
            make(driverError(u"HY000"_s, 20001, u"ORA-20001: Pedido bloqueado"_s)), true,
            u"ORA-20001: Pedido bloqueado"_s },
        { "no memory", make(std::bad_alloc()), false, u"Falta memória no computador."_s },
        { "the driver's refusal",
            make(driverError(u"42P01"_s, 7, u"ERROR: relation \"x\" does not exist"_s)), false,
            u"O comando no banco de dados falhou."_s },
        { "a lost connection",
            make(driverError(u"08S01"_s, 26, u"server closed the connection unexpectedly"_s)),
            false, kLost },
        { "a cancelled statement",
            make(driverError(u"57014"_s, 7, u"canceling statement due to statement timeout"_s)),
            false, u"O banco de dados não respondeu a tempo."_s },
        { "a logic error", make(std::out_of_range("vector::_M_range_check")), false,
            u"Ocorreu um erro interno."_s },
        { "the runtime's system error",
            make(std::system_error(std::make_error_code(std::errc::no_space_on_device))), false,
            u"Ocorreu um erro interno."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ui::ErrorText t = ui::errorText(*c.error);
        EXPECT_EQ(t.own, c.own);
        // A prefix is enough here because some sentences go on with advice: the one for no memory
        // continues with closing other programs, as the last test shows in full.
        EXPECT_TRUE(t.text.startsWith(c.text)) << t.text.toStdString();
        // The original text always stays in the detail.
        EXPECT_TRUE(t.detail.startsWith(QString::fromUtf8(c.error->what())));
    }
}

// What the database's own code raised reaches its user as its author wrote it: PostgreSQL's
// driver puts its severity before it and what it was doing after it, both in English.
TEST(ErrorText, ARaisedMessageReadsAsItsAuthorWroteIt)
{
    // Exact texts this time, since what matters is where the cut falls. In the second case the
    // semicolon after "12" and the line break after "ver a" stay, while the last semicolon goes
    // together with the "Error while executing" line.
    const struct {
        const char *label;
        db::Error error;
        QString text;
    } cases[] = {
        { "as the driver words a failed statement",
            driverError(u"P0001"_s, 1,
                u"ERROR: Romaneio bloqueado pela expedição;\nError while executing the query"_s),
            u"Romaneio bloqueado pela expedição"_s },
        { "its own lines and semicolons kept",
            driverError(
                u"P0001"_s, 1, u"ERROR: Pedido 12; ver a\nexpedição;\nError while executing"_s),
            u"Pedido 12; ver a\nexpedição"_s },
        { "without the driver's note", driverError(u"P0001"_s, 7, u"ERROR:  Pedido bloqueado"_s),
            u"Pedido bloqueado"_s },
        { "Oracle's number stays", driverError(u"HY000"_s, 20001, u"ORA-20001: Pedido bloqueado"_s),
            u"ORA-20001: Pedido bloqueado"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const ui::ErrorText t = ui::errorText(c.error);
        EXPECT_TRUE(t.own);
        EXPECT_EQ(t.text, c.text);
        // The trimming applies to the user's text; the detail still begins with the driver's full
        // message, severity and note included.
        EXPECT_TRUE(t.detail.startsWith(c.error.message()));
    }
}

// A connection that broke stays broken (the host's as well as the library's own): trying again
// gives the same box, so the text says to start the program again. Opening one and a time-out
// may work on a later try.
TEST(ErrorText, OnlyFailuresThatARetryCanMendAdviseARetry)
{
    const QString retryConnect = u"A conexão com o banco de dados falhou. Verifique a rede e "
                                 "tente novamente; se o problema continuar, contate o suporte."_s;
    const QString retryLater = u"O banco de dados não respondeu a tempo. Tente novamente."_s;
    struct Case {
        const char *label;
        db::Error error;
        QString text;
    };
    // The same HY000 leads to different advice: native 3113, 3114 and 28 mean a lost session,
    // while 101 with kind Connect means one that never opened. The last case guards against
    // comparing digits loosely: 31130 begins with 3113 but is another error, so it gets the
    // general sentence.
    const Case cases[] = {
        { "PostgreSQL ended the session (psqlODBC's first error)",
            driverError(u"57P01"_s, 35,
                u"FATAL: terminating connection due to administrator command;\nThe connection "
                "has been lost"_s),
            kLost },
        { "every command after it",
            driverError(u"08S01"_s, 35, u"SQLExecDirect unable due to the connection lost"_s),
            kLost },
        { "the server crashed", driverError(u"57P02"_s, 35, u"FATAL: terminating connection"_s),
            kLost },
        { "idle too long in a transaction",
            driverError(u"25P03"_s, 35,
                u"FATAL: terminating connection due to idle-in-transaction timeout"_s),
            kLost },
        { "a connection that no longer exists",
            driverError(u"08003"_s, 0, u"Connection not open"_s), kLost },
        { "PostgreSQL's connection failure", driverError(u"08006"_s, 0, u"connection failure"_s),
            kLost },
        { "Oracle: end of file on the channel",
            driverError(u"HY000"_s, 3113,
                u"[Oracle][ODBC][Ora]ORA-03113: end-of-file on communication channel"_s),
            kLost },
        { "Oracle: not connected",
            driverError(
                u"HY000"_s, 3114, u"[Oracle][ODBC][Ora]ORA-03114: not connected to ORACLE"_s),
            kLost },
        { "Oracle: lost contact",
            driverError(
                u"08S01"_s, 3135, u"[Oracle][ODBC][Ora]ORA-03135: connection lost contact"_s),
            kLost },
        { "Oracle: session killed",
            driverError(
                u"HY000"_s, 28, u"[Oracle][ODBC][Ora]ORA-00028: your session has been killed"_s),
            kLost },
        { "opening a connection",
            driverError(u"HY000"_s, 101, u"could not connect"_s, db::Error::Connect),
            retryConnect },
        { "the driver could not reach the server",
            driverError(u"08001"_s, 101, u"could not connect to server"_s, db::Error::Connect),
            retryConnect },
        { "the server refused the connection",
            driverError(u"08004"_s, 0, u"too many clients already"_s, db::Error::Connect),
            retryConnect },
        { "a time-out", driverError(u"HYT00"_s, 0, u"Timeout expired"_s), retryLater },
        { "an ORA- number that only looks alike",
            driverError(u"HY000"_s, 31130, u"ORA-31130: table not found"_s),
            u"O comando no banco de dados falhou. Contate o suporte com as informações técnicas "
            "do erro."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ui::ErrorText t = ui::errorText(c.error);
        EXPECT_FALSE(t.own);
        EXPECT_EQ(t.text, c.text);
    }
}

// The outermost exception decides `own`: the cause alone, a 42P01, would give false. The detail
// then lists the outer text, the cause after "Causa:", the error's kind, its SQLSTATE and the
// record as [state] (native) message.
TEST(ErrorText, DetailCarriesTheDiagnosticsAndTheNestedCause)
{
    try {
        try {
            throw driverError(u"42P01"_s, 7, u"ERROR: relation \"x\" does not exist"_s);
        } catch (const db::Error &) {
            // Must be called inside the handler, because it attaches the exception being handled
            // at that moment; the thrown object is still a std::runtime_error to whoever catches
            // it.
            std::throw_with_nested(std::runtime_error("Falha ao gravar o romaneio"));
        }
    } catch (const std::exception &e) {
        const ui::ErrorText t = ui::errorText(e);
        EXPECT_TRUE(t.own);
        EXPECT_EQ(t.detail,
            u"Falha ao gravar o romaneio\nCausa: ERROR: relation \"x\" does not exist\n"
            "Erro do banco de dados (comando)\nSQLSTATE: 42P01\n"
            "[42P01] (7) ERROR: relation \"x\" does not exist"_s);
    }
}

// Captions lose their mnemonic mark, so "&Gerar" reads "Gerar", while a doubled ampersand stands
// for a real one and "P&&D" reads "P&D". A sender without a caption gives an empty name, and a
// null sender gives the general "a operação".
TEST(ErrorText, ActionIsTheSendersCaption)
{
    ui::ensureApplication();
    QPushButton gerar(u"&Gerar"_s);
    QPushButton both(u"P&&D"_s);
    QObject other;
    EXPECT_EQ(ui::actionName(&gerar), u"Gerar"_s);
    EXPECT_EQ(ui::actionName(&both), u"P&D"_s);
    EXPECT_EQ(ui::actionName(&other), QString());
    EXPECT_EQ(ui::failedAction(&gerar, u"Falta memória."_s),
        u"Não foi possível concluir \"Gerar\". Falta memória."_s);
    EXPECT_EQ(ui::failedAction(nullptr, u"Falta memória."_s),
        u"Não foi possível concluir a operação. Falta memória."_s);
}

// Without the library's error dialog the default handler shows the same texts.
TEST(ErrorText, TheDefaultHandlerNamesTheActionAndKeepsTheOriginalInTheDetails)
{
    ui::ensureApplication();
    ui::resetExceptionHandler();
    // Has to exist before the click: while it lives the boxes are recorded in it, so the test does
    // not wait for a user to close them.
    ui::DialogScript script;
    QPushButton gerar(u"&Gerar"_s);
    // The slot throws on purpose; ui::on must catch it before it reaches Qt's signal code and pass
    // on the button as the sender, whose caption then appears in the text.
    ui::on(&gerar, &QPushButton::clicked, &gerar, [] { throw std::bad_alloc(); });
    gerar.click();
    // No sender, and a message that is the library's own: it is shown as it stands, without the
    // "Não foi possível concluir" sentence before it.
    ui::guard(nullptr, [] { throw std::runtime_error("Disco cheio."); });
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(script.messages[0].text,
        u"Não foi possível concluir \"Gerar\". Falta memória no computador. Feche outros "
        "programas e tente novamente."_s);
    // The wording of what() for std::bad_alloc is left to the standard library; this is
    // libstdc++'s, and another implementation may word it differently.
    EXPECT_EQ(script.messages[0].details, u"std::bad_alloc"_s);
    EXPECT_EQ(script.messages[1].text, u"Disco cheio."_s);
}

} // namespace
