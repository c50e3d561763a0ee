/*
 * Confirms the session user's password by opening a second database connection with it. Leaving
 * the password field with text in it runs the same check as the OK button. That check copies the
 * parameters of the shared "Data_Base" connection, replaces the password and tries to connect.
 * Success sets Conectou and the user fields and closes the dialog with mrOk, while a failure shows
 * a message and returns the focus to the password.
 */
#include "routing/lookups/U_ExpedicaoLogin.h"

#include "db/Database.h"
#include "framework/U_Funcoes.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ErrorText.h"
#include "ui/Glyphs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

TF_ExpedicaoLogin *F_ExpedicaoLogin = nullptr;

namespace {

// The driver's refusal of the login itself, as opposed to a server that cannot be reached or a
// connection that fails for another reason.
bool isWrongPassword(const db::Error &e)
{
    // SQLSTATE class 28 covers rejected credentials, such as PostgreSQL's 28P01 for a bad
    // password.
    if (e.sqlState().startsWith(QStringLiteral("28"))) return true;
    const QString text = e.message() + u'\n' + e.technicalText();
    // Fallback on the message for errors whose state does not tell; ORA-01017 is Oracle's refusal
    // of a user name or password.
    return text.contains(QStringLiteral("password authentication failed"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("ORA-01017"));
}

} // namespace

TF_ExpedicaoLogin::TF_ExpedicaoLogin(QWidget *parent)
    : TFilter(parent)
{
    setObjectName(QStringLiteral("F_ExpedicaoLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setCentred(true);
    resize(353, 144 + 40);

    Image1 = new QLabel(clientArea());
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ui::glyph(ui::Glyph::Ok).pixmap(32, 32));
    auto *grid = new QGridLayout(clientArea());
    grid->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(
        new QLabel(QStringLiteral("Digite o nome do usuário e a senha"), clientArea()), 0, 1, 1, 2);
    Usuario = new QLineEdit(clientArea());
    Usuario->setObjectName(QStringLiteral("Usuario"));
    Senha = new QLineEdit(clientArea());
    Senha->setObjectName(QStringLiteral("Senha"));
    // The password is taken as typed: its case is part of it.
    Senha->setEchoMode(QLineEdit::Password);
    auto *lUsuario = new QLabel(QStringLiteral("&Usuário"), clientArea());
    lUsuario->setBuddy(Usuario);
    auto *lSenha = new QLabel(QStringLiteral("&Senha"), clientArea());
    lSenha->setBuddy(Senha);
    grid->addWidget(lUsuario, 1, 1);
    grid->addWidget(Usuario, 1, 2);
    grid->addWidget(lSenha, 2, 1);
    grid->addWidget(Senha, 2, 2);

    // textEdited fires for typing but not for setText, so the rewrite does not call this again.
    // setText moves the cursor to the end, hence the restore: "b" typed inside "AC" gives "ABC"
    // with the cursor still at 2, not 3.
    connect(Usuario, &QLineEdit::textEdited, Usuario, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int at = Usuario->cursorPosition();
        Usuario->setText(upper);
        Usuario->setCursorPosition(at);
    });
    ui::on(Usuario, &QLineEdit::editingFinished, this, [this] { UsuarioExit(); });
    // Leaving the field, by Tab or a click elsewhere; Enter moves on like Tab does.
    connect(Senha, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires on Enter, while the field still has the focus; the test
        // leaves only a real exit to start the check.
        if (!Senha->hasFocus()) ui::guard(this, [this] { SenhaExit(); });
    });
}

TF_ExpedicaoLogin::~TF_ExpedicaoLogin()
{
    // Another instance may have taken the global pointer, which must then survive this one.
    if (F_ExpedicaoLogin == this) F_ExpedicaoLogin = nullptr;
}

void TF_ExpedicaoLogin::FormShow()
{
    Usuario->setText(UsuarioAtual());
    Senha->setFocus();
    // A success from an earlier showing must not count for this one.
    Conectou = false;
}

void TF_ExpedicaoLogin::previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *event)
{
    if (key == QChar(ui::kKeyEscape)) {
        // Clearing the key and returning keeps Escape from the base class's handling.
        key = QChar();
        B_CancelaClick();
        return;
    }
    TFilter::previewKeyPress(focused, key, event);
}

void TF_ExpedicaoLogin::UsuarioExit()
{
    // Shown for information only: the account checked is the session's.
    Usuario->setText(Usuario->text().toUpper());
}

void TF_ExpedicaoLogin::SenhaExit()
{
    // An empty field can be left without an error message; only B_OKClick called directly reports
    // it.
    if (!Senha->text().isEmpty()) B_OKClick();
}

void TF_ExpedicaoLogin::B_OKClick()
{
    db::Database *shared = db::Database::find(QStringLiteral("Data_Base"));
    if (!Database_Login) {
        Database_Login = std::make_unique<db::Database>(QStringLiteral("Database_Login"));
    }
    // The connection object is kept between attempts. One still open from an earlier success would
    // pass the connected() test below even with an empty password, for which open() is skipped.
    Database_Login->close();
    Database_Login->params() = shared ? shared->params() : db::Params();
    // Must follow the assignment, which replaces the whole set, password included.
    Database_Login->params().setValue(QStringLiteral("PASSWORD"), Senha->text());
    ui::ErrorText failure;
    bool wrong = Senha->text().isEmpty(); // no account here has an empty password
    try {
        if (!wrong) Database_Login->open();
    } catch (const db::Error &e) {
        wrong = isWrongPassword(e);
        failure = ui::errorText(e);
    } catch (const std::exception &e) {
        failure = ui::errorText(e);
    }
    if (Database_Login->connected()) {
        Conectou = true;
        Current_User = UsuarioAtual();
        Codigo_User = CodigoUsuarioAtual();
        setModalResult(ui::mrOk);
        return;
    }
    Conectou = false;
    Current_User.clear();
    // A failure without any text also gets the password message; only one with text that is not a
    // refused login is shown as a database problem.
    if (wrong || failure.text.isEmpty())
        ui::Dialogs::error(QStringLiteral("Senha e usuário não combinam !"));
    else
        ui::Dialogs::error(
            QStringLiteral("Não foi possível conferir a senha no banco de dados. ") + failure.text,
            {}, failure.detail);
    Senha->setFocus();
}
