/*
 * Builds a small fixed-size dialog with a button strip on top and an empty client area below for
 * derived dialogs to fill. Key presses arrive through previewKeyPress, which passes them to an
 * overridable handler.
 */
#include "framework/C_Filter.h"

#include "framework/C_Form5.h"
#include "ui/Application.h"

#include <QVBoxLayout>

TFilter::TFilter(QWidget *parent)
    : ui::Form(parent)
{
    setObjectName(QStringLiteral("Filter"));
    setWindowTitle(QStringLiteral("Filter"));
    setFont(formFont());
    setKeyPreview(true);
    setCentred(true);
    QVBoxLayout *column = stripOnTop(this, strip, QSize(67, 25));
    B_OK = toolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), this);
    B_Cancela = toolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), this);
    for (auto *b : { B_OK, B_Cancela }) {
        strip.addButton(b);
        b->setFixedWidth(76);
    }
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    column->addWidget(client_, 1);
    setFixedSize(356, 148);

    // The lambdas call virtual slots, so a derived dialog's override runs without connecting
    // again.
    ui::on(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ui::on(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
}

void TFilter::B_OKClick()
{
    close();
}

void TFilter::B_CancelaClick()
{
    close();
}

void TFilter::FormKeyPress(QWidget *focused, QChar &key)
{
    // False lets Enter leave a toolkit grid as it leaves an ordinary field.
    handleEnter(this, focused, key, false);
}

void TFilter::previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *)
{
    FormKeyPress(focused, key);
}
