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

db::Error driverError(const QString &state, int native, const QString &message,
    db::Error::Kind kind = db::Error::Statement)
{
    db::Diagnostics d;
    d.records.push_back({ state, native, message });
    return db::Error(kind, message, d);
}

TEST(ErrorText, OwnMessagesStayAndForeignOnesBecomeSentences)
{
    struct Case {
        const char *label;
        std::shared_ptr<std::exception> error;
        bool own;
        QString text; // the start of the user's text
    };
    const auto make = [](auto e) { return std::make_shared<decltype(e)>(e); };
    const Case cases[] = {
        { "the library's runtime error", make(std::runtime_error("Falha ao gravar o romaneio")),
            true, u"Falha ao gravar o romaneio"_s },
        { "the silent abort", make(ui::Abort()), true, u"Operation aborted"_s },
        { "a database error of the library", make(db::Error(db::Error::Field, u"O campo X"_s)),
            true, u"O campo X"_s },
        { "raised by the database's code (PostgreSQL)",
            make(driverError(u"P0001"_s, 7, u"ERROR: Pedido bloqueado"_s)), true,
            u"ERROR: Pedido bloqueado"_s },
        { "raised by the database's code (Oracle)",
            make(driverError(u"HY000"_s, 20001, u"ORA-20001: Pedido bloqueado"_s)), true,
            u"ORA-20001: Pedido bloqueado"_s },
        { "no memory", make(std::bad_alloc()), false, u"Falta memória no computador."_s },
        { "the driver's refusal",
            make(driverError(u"42P01"_s, 7, u"ERROR: relation \"x\" does not exist"_s)), false,
            u"O comando no banco de dados falhou."_s },
        { "a lost connection",
            make(driverError(u"08S01"_s, 26, u"server closed the connection unexpectedly"_s)),
            false, u"A conexão com o banco de dados falhou."_s },
        { "no connection at all",
            make(driverError(u"HY000"_s, 101, u"could not connect"_s, db::Error::Connect)), false,
            u"A conexão com o banco de dados falhou."_s },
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
        EXPECT_TRUE(t.text.startsWith(c.text)) << t.text.toStdString();
        // The original text always stays in the detail.
        EXPECT_TRUE(t.detail.startsWith(QString::fromUtf8(c.error->what())));
    }
}

TEST(ErrorText, DetailCarriesTheDiagnosticsAndTheNestedCause)
{
    try {
        try {
            throw driverError(u"42P01"_s, 7, u"ERROR: relation \"x\" does not exist"_s);
        } catch (const db::Error &) {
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
    ui::DialogScript script;
    QPushButton gerar(u"&Gerar"_s);
    ui::on(&gerar, &QPushButton::clicked, &gerar, [] { throw std::bad_alloc(); });
    gerar.click();
    ui::guard(nullptr, [] { throw std::runtime_error("Disco cheio."); });
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(script.messages[0].text,
        u"Não foi possível concluir \"Gerar\". Falta memória no computador. Feche outros "
        "programas e tente novamente."_s);
    EXPECT_EQ(script.messages[0].details, u"std::bad_alloc"_s);
    EXPECT_EQ(script.messages[1].text, u"Disco cheio."_s);
}

} // namespace
