/*
 * Gives working forms their common exit and keyboard behaviour. Button, menu entry and Esc all end
 * in B_SairClick, while key presses go through FormKeyPress to handleEnter, which the small
 * dialogs share. The create, show and destroy handlers maintain two globals common to all working
 * forms.
 */
#include "framework/C_Form5.h"

#include "ui/Application.h"
#include "ui/DataGrid.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>

QString FormAtual;
bool FormCriado = false;

namespace {

ui::DataGrid *gridOf(QWidget *w)
{
    // The focus may sit on a cell editor inside the grid.
    for (; w; w = w->parentWidget())
        if (auto *g = qobject_cast<ui::DataGrid *>(w)) return g;
    return nullptr;
}

bool isMemo(QWidget *w)
{
    return qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w);
}

} // namespace

void handleEnter(ui::Form *form, QWidget *focused, QChar &key, bool toolkitGrids)
{
    if (key != QChar(ui::kKeyEnter)) return;
    if (isMemo(focused)) return;
    if (ui::DataGrid *g = gridOf(focused)) {
        // With `toolkitGrids` false, a toolkit grid matches neither test and is treated like any
        // other control: Enter is swallowed and the focus moves on.
        if (toolkitGrids && g->kind() == ui::DataGrid::Kind::Toolkit) return;
        if (g->kind() == ui::DataGrid::Kind::Plain) {
            g->moveToNextColumnWrapping();
            return;
        }
    }
    // Clearing the key, which is passed by reference, is what swallows it; the earlier returns
    // leave it intact for the focused control.
    key = QChar();
    form->focusNext();
}

TF_Single_Form5::TF_Single_Form5(QWidget *parent)
    : TF_Global_Form5(parent)
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setKeyPreview(true);

    B_Sair = toolButton(
        QStringLiteral("B_Sair"), QStringLiteral("&Sair"), this, QStringLiteral("Fechar a tela"));
    B_Sair->setGlyph(ui::Glyph::Close);
    strip.addButton(B_Sair);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    // Also registered on the form itself, so that Esc works without the popup menu being open.
    addAction(Sair1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    ui::on(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu3->popup(mapToGlobal(at)); });

    ui::on(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    ui::on(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
}

TF_Single_Form5::~TF_Single_Form5()
{
    // Has to happen in this destructor: once it ends, virtual calls no longer reach this class's
    // FormDestroy.
    runDestroy();
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

void TF_Single_Form5::Sair1Click()
{
    // Goes through the button, so Esc does nothing while the button is disabled.
    B_Sair->click();
}

void TF_Single_Form5::FormCreate()
{
    ui::processMessages();
    FormCriado = true;
}

void TF_Single_Form5::FormShow()
{
    FormAtual = objectName();
}

void TF_Single_Form5::FormDestroy()
{
    FormAtual.clear();
}

void TF_Single_Form5::FormKeyPress(QWidget *focused, QChar &key)
{
    handleEnter(this, focused, key, true);
}

void TF_Single_Form5::previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *)
{
    FormKeyPress(focused, key);
}
