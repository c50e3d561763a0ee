#pragma once
// The working form: Sair button and Esc close it, Enter moves the focus to the next control.

#include "framework/C_Global_Form5.h"

class QAction;
class QMenu;

// The Name of the working form shown last, empty once any working form is destroyed, and the
// flag set when a working form is created. Nothing in the library reads them.
extern QString FormAtual;
extern bool FormCriado;

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);
    ~TF_Single_Form5() override;

    ui::SpeedButton *B_Sair;
    QMenu *PopupMenu3;
    QAction *Sair1;

public slots:
    virtual void B_SairClick();
    virtual void Sair1Click();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    virtual void FormKeyPress(QWidget *focused, QChar &key);

    void previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *event) override;
};

// Enter handling of the working forms and small dialogs: swallowed and the focus moved on, except
// in a memo and a grid. A plain grid (`toolkitGrids` false, or a grid that is not of the toolkit)
// also moves its current column one to the right, wrapping to the first, and keeps the key.
void handleEnter(ui::Form *form, QWidget *focused, QChar &key, bool toolkitGrids);
