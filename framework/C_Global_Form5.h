#pragma once
// Common look of the library's forms: a white toolbar strip along the top.

#include "ui/Form.h"

class QFrame;
class QHBoxLayout;
class QVBoxLayout;

// The white strip of the forms and small dialogs: Panel_ToolBar with Bevel_Panel (bottom line),
// Panel_TopToolBar (top margin) and ToolBar1, whose buttons line up from the left after the
// 1-pixel Panel_Separator_1.
struct ToolBarStrip {
    QWidget *Panel_ToolBar;
    QFrame *Bevel_Panel;
    QWidget *Panel_TopToolBar;
    QWidget *ToolBar1;
    QWidget *Panel_Separator_1;
    QSize buttonSize;

    void addButton(QAbstractButton *button);
    void addDivider();

    static ToolBarStrip build(QWidget *form, QSize buttonSize);

private:
    QHBoxLayout *row() const;
};

// Lays the form out as a column with the strip on top; the caller adds the rest below.
QVBoxLayout *stripOnTop(QWidget *form, ToolBarStrip &strip, QSize buttonSize);

// A navy bold speed button of the strip.
ui::SpeedButton *toolButton(
    const QString &name, const QString &caption, QWidget *parent, const QString &hint = {});

// The library's form font: 8 points, MS Sans Serif where installed, else a sans of the same
// size.
QFont formFont();

class TF_Global_Form5 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);

    // Where a derived form puts its controls, below the strip.
    QWidget *clientArea() const { return client_; }

protected:
    ToolBarStrip strip;

private:
    QWidget *client_;
};
