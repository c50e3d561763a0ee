#pragma once
// Base of the small OK/Cancela dialogs. Both buttons only close the dialog: a derived dialog
// tells its caller the outcome through its own fields.

#include "framework/C_Global_Form5.h"

class TFilter : public ui::Form {
    Q_OBJECT
public:
    explicit TFilter(QWidget *parent = nullptr);

    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;

    QWidget *clientArea() const { return client_; }

public slots:
    virtual void B_OKClick();
    virtual void B_CancelaClick();

protected:
    virtual void FormKeyPress(QWidget *focused, QChar &key);
    void previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *event) override;

    ToolBarStrip strip;

private:
    QWidget *client_;
};
