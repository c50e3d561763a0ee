#pragma once
// Confirmation of an operation by the password of the database account the session runs
// under: the password is judged by the database itself, by opening a second connection with it
// (Database_Login, on the parameters of the shared connection with the typed password). The
// shared connection is not touched.

#include "framework/C_Filter.h"

#include <QString>

#include <memory>

class QLabel;
class QLineEdit;

namespace db {
class Database;
}

class TF_ExpedicaoLogin : public TFilter {
    Q_OBJECT
public:
    explicit TF_ExpedicaoLogin(QWidget *parent = nullptr);
    ~TF_ExpedicaoLogin() override;

    bool Conectou = false;
    QString Current_User;
    int Codigo_User = 0;

    QLabel *Image1;
    QLineEdit *Usuario;
    QLineEdit *Senha;
    // Connected after a success until the dialog is freed.
    std::unique_ptr<db::Database> Database_Login;

public slots:
    void B_OKClick() override;
    void UsuarioExit();
    void SenhaExit();

protected:
    void FormShow() override;
    void previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *event) override;
};

extern TF_ExpedicaoLogin *F_ExpedicaoLogin;
