#pragma once
// The error dialog: every exception that reaches the event loop (but the silent abort) comes to
// Translate, which shows the database's user text for it and keeps the technical text for
// copying (a text the library did not word, such as a driver's or the runtime's, that the
// database leaves as it came shows as a Portuguese sentence naming the action instead): the error's
// message, for a database error its kind, SQLSTATE, every driver record, the statement and its
// bound values (secrets masked), and each nested cause (std::throw_with_nested). Errors of the
// database's online accounting ("CTB_ONLINE") list the recorded inconsistencies instead.

#include "ui/Form.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;

class TF_Erro : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    // The application's exception handler.
    void Translate(QObject *Sender, const std::exception &E);

    QLabel *Image1;
    QLabel *Image2;
    QPlainTextEdit *Memo1;
    ui::SpeedButton *SpeedButton1;
    QMenu *PopupMenu1;
    QAction *Copiarinformaestcnicas1;
    QAction *Fechar1;

    const QString &technicalMessage() const { return sMensagemTecnica; }

public slots:
    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

private:
    void showInconsistencies();
    // The box as tall as its text needs, within the screen.
    void fitToText();

    QString sMensagemTecnica;
};

extern TF_Erro *F_Erro;
