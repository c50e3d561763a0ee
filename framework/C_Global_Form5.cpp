/*
 * Builds the white tool bar strip shared by the forms, and the base form that carries it.
 * stripOnTop gives a form its column layout and puts the strip from ToolBarStrip::build in first
 * place; whatever the caller adds to the returned column lands below. Buttons and dividers are
 * then added from left to right, in the order of the calls.
 */
#include "framework/C_Global_Form5.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A white strip of the tool bar, of its own height.
QWidget *whiteStrip(QWidget *parent, const QString &name, int height)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    w->setFixedHeight(height);
    // A child widget leaves its background to the parent unless it fills its own, so without this
    // the white of the palette would not show.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}

} // namespace

QFont formFont()
{
    QFont f;
    f.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans") });
    f.setPointSize(8);
    return f;
}

QVBoxLayout *stripOnTop(QWidget *form, ToolBarStrip &strip, QSize buttonSize)
{
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The pointers of ToolBarStrip have no initial values, so strip may be used only after this
    // assignment.
    strip = ToolBarStrip::build(form, buttonSize);
    column->addWidget(strip.Panel_ToolBar);
    return column;
}

ToolBarStrip ToolBarStrip::build(QWidget *form, QSize buttonSize)
{
    ToolBarStrip s;
    s.buttonSize = buttonSize;
    s.Panel_ToolBar = whiteStrip(form, QStringLiteral("Panel_ToolBar"), 37);
    auto *column = new QVBoxLayout(s.Panel_ToolBar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    s.Panel_TopToolBar = whiteStrip(s.Panel_ToolBar, QStringLiteral("Panel_TopToolBar"), 5);
    column->addWidget(s.Panel_TopToolBar);

    s.ToolBar1 = whiteStrip(s.Panel_ToolBar, QStringLiteral("ToolBar1"), 30);
    auto *row = new QHBoxLayout(s.ToolBar1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    s.Panel_Separator_1 = new QWidget(s.ToolBar1);
    s.Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    s.Panel_Separator_1->setFixedWidth(1);
    row->addWidget(s.Panel_Separator_1);
    // Must stay the last item of the row: addButton and addDivider insert at count() - 1, just
    // before it. With the separator and this stretch alone count() is 2, so the first button goes
    // in at index 1.
    row->addStretch(1);
    column->addWidget(s.ToolBar1);

    s.Bevel_Panel = new QFrame(s.Panel_ToolBar);
    s.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    s.Bevel_Panel->setFrameShape(QFrame::HLine);
    s.Bevel_Panel->setFrameShadow(QFrame::Sunken);
    s.Bevel_Panel->setFixedHeight(3);
    column->addStretch(1);
    column->addWidget(s.Bevel_Panel);
    return s;
}

QHBoxLayout *ToolBarStrip::row() const
{
    // The cast is unchecked; it holds because build gives ToolBar1 a QHBoxLayout.
    return static_cast<QHBoxLayout *>(ToolBar1->layout());
}

void ToolBarStrip::addButton(QAbstractButton *button)
{
    button->setParent(ToolBar1);
    button->setMinimumSize(buttonSize);
    // With the forms' button height of 26 this allows up to 30, the height of ToolBar1.
    button->setMaximumHeight(buttonSize.height() + 4);
    // Before the closing stretch.
    row()->insertWidget(row()->count() - 1, button);
}

void ToolBarStrip::addDivider()
{
    auto *d = new QFrame(ToolBar1);
    d->setFrameShape(QFrame::VLine);
    d->setFrameShadow(QFrame::Sunken);
    d->setFixedWidth(8);
    row()->insertWidget(row()->count() - 1, d);
}

ui::SpeedButton *toolButton(
    const QString &name, const QString &caption, QWidget *parent, const QString &hint)
{
    auto *b = new ui::SpeedButton(name, caption, parent, hint);
    QFont f = formFont();
    f.setBold(true);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    return b;
}

TF_Global_Form5::TF_Global_Form5(QWidget *parent)
    : ui::Form(parent)
{
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(formFont());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    setCentred(true);
    resize(398, 210);
    QVBoxLayout *column = stripOnTop(this, strip, QSize(70, 26));
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    // Margins and spacing are zero, so the client area gets what the strip leaves: 210 - 37 = 173
    // pixels of height.
    column->addWidget(client_, 1);
    setFixedSize(size()); // single fixed border
}
