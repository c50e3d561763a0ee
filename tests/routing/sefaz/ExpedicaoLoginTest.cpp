// The password confirmation: the database judges the typed password on a second connection;
// the case of the password counts; other failures say what failed.
#include "tests/routing/sefaz/SefazFixture.h"

#include "routing/lookups/U_ExpedicaoLogin.h"

#include "ui/Unattended.h"

#include <QTest>
#include <QTimer>

using namespace sefaz_test;

namespace {

class ExpedicaoLogin : public SefazTest {
protected:
    static void SetUpTestSuite()
    {
        SefazTest::SetUpTestSuite();
        testdb::createPasswordRole(u"conferente"_s, u"Senha.Certa"_s);
        saved = database->params();
    }
    void TearDown() override
    {
        database->params() = saved;
        SefazTest::TearDown();
    }
    // The shared connection's parameters, which the dialog copies (the open connection is not
    // touched).
    void sharedParams(const db::Params &p) { database->params() = p; }

    // Types the password, presses OK; returns whether the dialog closed with the password
    // accepted.
    bool attempt(TF_ExpedicaoLogin &dialog, const QString &password)
    {
        const ui::ModalWatch answered(TF_ExpedicaoLogin::staticMetaObject);
        bool closed = false;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.Senha->setText(password);
            dialog.B_OK->click();
            closed = dialog.modalResult() == ui::mrOk;
            if (!closed) dialog.B_CancelaClick();
        });
        dialog.showModal();
        return closed && dialog.Conectou;
    }

    static inline db::Params saved;
};

TEST_F(ExpedicaoLogin, PasswordJudgedByTheDatabase)
{
    sharedParams(testdb::params(u"conferente"_s, u"outra"_s));
    struct Case {
        const char *label;
        QString password;
        bool accepted;
        QString message;
    };
    const Case cases[] = {
        { "right password", u"Senha.Certa"_s, true, {} },
        { "case counts", u"senha.certa"_s, false, u"Senha e usuário não combinam !"_s },
        { "empty", u""_s, false, u"Senha e usuário não combinam !"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        TF_ExpedicaoLogin dialog;
        dialog.runCreate();
        EXPECT_EQ(attempt(dialog, c.password), c.accepted)
            << (script.messages.isEmpty() ? std::string() : script.messages[0].text.toStdString());
        if (c.accepted) {
            EXPECT_TRUE(script.messages.isEmpty());
            EXPECT_TRUE(dialog.Database_Login && dialog.Database_Login->connected());
            EXPECT_EQ(dialog.Current_User, u"postgres"_s); // the session's user
        } else {
            ASSERT_EQ(script.messages.size(), 1);
            EXPECT_EQ(script.messages[0].text, c.message);
            EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Error);
            EXPECT_TRUE(dialog.Current_User.isEmpty());
        }
    }
}

TEST_F(ExpedicaoLogin, OtherFailuresSayWhatFailed)
{
    db::Params p = testdb::params(u"conferente"_s);
    p.setValue(u"ODBC CONNECTION"_s,
        u"DRIVER={PostgreSQL Unicode};Servername=/nonexistent/socket;Port=5432;Database=x"_s);
    sharedParams(p);
    TF_ExpedicaoLogin dialog;
    dialog.runCreate();
    EXPECT_FALSE(attempt(dialog, u"Senha.Certa"_s));
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].text,
        u"Não foi possível conferir a senha no banco de dados. A conexão com o banco de dados "
        "falhou. Verifique a rede e tente novamente; se o problema continuar, contate o "
        "suporte."_s)
        << script.messages[0].text.toStdString();
    // The driver's own text is kept for support.
    EXPECT_TRUE(script.messages[0].details.contains(u"/nonexistent/socket"_s))
        << script.messages[0].details.toStdString();
}

TEST_F(ExpedicaoLogin, DrivenByTheKeyboard)
{
    sharedParams(testdb::params(u"conferente"_s));
    TF_ExpedicaoLogin dialog;
    dialog.runCreate();
    // The steps below answer the dialog.
    const ui::ModalWatch answered(TF_ExpedicaoLogin::staticMetaObject);
    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] {
        shown = true;
        EXPECT_EQ(dialog.Usuario->text(), u"POSTGRES"_s.toLower());
        // The name is raised to capitals on leaving the field and changes nothing else.
        dialog.Usuario->setText(u"outro"_s);
        dialog.UsuarioExit();
        EXPECT_EQ(dialog.Usuario->text(), u"OUTRO"_s);
        QTest::keyClicks(dialog.Senha, u"Senha.Certa"_s);
        EXPECT_EQ(dialog.Senha->text(), u"Senha.Certa"_s);
        dialog.grab().save(picture(u"expedicao-login.png"_s));
        // Leaving the field with a password submits it.
        dialog.SenhaExit();
    });
    dialog.showModal();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialog.Conectou);

    TF_ExpedicaoLogin empty;
    empty.runCreate();
    QTimer::singleShot(0, &empty, [&] {
        empty.SenhaExit(); // nothing typed: nothing happens
        EXPECT_EQ(empty.modalResult(), ui::mrNone);
        QTest::keyClick(empty.Senha, Qt::Key_Escape);
    });
    empty.showModal();
    EXPECT_FALSE(empty.Conectou);
    EXPECT_TRUE(script.messages.isEmpty());
}

} // namespace
