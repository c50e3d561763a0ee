#pragma once
// What the search dialogs share: the caller's statement wrapped between marker lines that keep
// the search condition and the sort apart from it, the condition built from the chosen field,
// operator and case, and the toolbar and search line they all show.
//
// The search text only ever travels as a bound parameter; the field names come only from the
// opened statement's own fields.

#include "framework/C_Global_Form5.h"
#include "ui/DataGrid.h"
#include "ui/Form.h"

#include "db/DataSet.h"

#include <QStringList>
#include <QVariant>

class QAction;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QRadioButton;
class QVBoxLayout;

namespace db {
class Query;
}

// The search dialogs' open mode.
enum pgStyle { pgSingle, pgWordSearch };

namespace pesquisa {

inline constexpr auto kWhereMarker = "/* Clausula WHERE */";
inline constexpr auto kOrderMarker = "/* Clausula ORDER BY */";
inline constexpr auto kValueParam = "VALOR_PESQUISA";

// "SELECT * FROM (", the statement, ") T" and the two marker lines. The alias is what both
// databases accept for a derived table.
QStringList wrap(const QString &head, const QString &sql);

// A field name between double quotation marks, as the statements name columns.
QString quoted(const QString &field);

// Only the letters a to z change case.
QString upperAZ(const QString &s);
QString lowerAZ(const QString &s);

enum class Case { Upper, Lower, Exact };

// The WHERE line's comparison and the value it binds.
struct Condition {
    QString sql;    // "WHERE <column expression> <predicate>"
    QVariant value; // bound to kValueParam
};

// The predicate for an operator ("Contendo", "Iniciado", "Finalizado", "=", "<", ...) with the
// value trimmed: LIKE with percent signs, or the comparison itself.
struct Predicate {
    QString sql; // "LIKE :VALOR_PESQUISA", "= :VALOR_PESQUISA"
    QString value;
};
Predicate Predicado(const QString &op, const QString &value);

// The condition on `field` (of type `type` in the opened statement). Texts are compared as the
// case choice says; a number or date column compared as text (LIKE, or in capitals or small
// letters) is turned into text first, and compared exactly it takes the value as a number or a
// date when the text reads as one, as the database would convert it.
Condition condition(
    const QString &field, db::FieldType type, const QString &op, const QString &typed, Case c);

// Replaces the lines from the last WHERE marker up to the ORDER BY marker with the marker and
// `whereLine` (none when empty).
void setWhere(QStringList &lines, const QString &whereLine);
// Replaces everything from the last ORDER BY marker with the marker and an ascending order by the
// field.
void setOrder(QStringList &lines, const QString &field);

// The operators of TF_PesquisaGlobal5 and TF_PesquisaGlobal5Report, in their order.
QStringList operadoresIniciado();

} // namespace pesquisa

// The popup menus of the search dialogs: the form's PopupMenu1 with Pesquisar1 (F3), OK1 and
// Cancela1 (Esc), F3 and Esc active anywhere on the form, and the search line's PopupMenu2, to
// which each dialog adds its own item. Enter is routed by the dialogs themselves.
struct SearchMenu {
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QMenu *PopupMenu2;
    static SearchMenu build(QWidget *form, const QString &pesquisarCaption);
    // Hands the menus to the dialog's members of the same names.
    template<typename Dialog> void assignTo(Dialog &d) const
    {
        d.PopupMenu1 = PopupMenu1;
        d.Pesquisar1 = Pesquisar1;
        d.OK1 = OK1;
        d.Cancela1 = Cancela1;
        d.PopupMenu2 = PopupMenu2;
    }
};

// The shell every search dialog shares: the toolbar strip (OK, Cancela, the search button, a
// hidden Tabela), the search line's panel with its search text, the grid over the dialog's
// query, and the two popup menus, whose Enter shortcuts follow the focus: the search line's own
// item there, the form's "OK" elsewhere. Each dialog lays out its own search line.
class TPesquisaBase : public ui::Form {
    Q_OBJECT
public:
    struct Shell {
        QString name;
        QSize size;
        QString searchButton; // component name, caption and hint of the search button
        QString searchCaption;
        QString searchHint;
        bool searchOnToolbar;     // else the dialog places it in its search line
        QString pesquisarCaption; // PopupMenu1's first item
        QString lineItemName;     // PopupMenu2's item: component name and caption
        QString lineItemCaption;
        bool enterInWholeLine; // Enter anywhere in the search line (else in the text) searches
        QString gridName;
        ui::DataGrid::Kind gridKind;
    };
    TPesquisaBase(const Shell &shell, QWidget *parent);

    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    ui::SpeedButton *B_Tabela;
    QWidget *Panel1;
    QLineEdit *Word_Search;
    db::Query *Query;
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QMenu *PopupMenu2;

public slots:
    virtual void B_OKClick();
    virtual void B_CancelaClick();
    void Pesquisar1Click();
    void OK1Click();
    void Cancela1Click();

protected:
    // The search button's handler (B_LocalizaClick or B_PesquisaClick).
    virtual void runSearch() = 0;
    // PopupMenu2's item.
    virtual void lineItemClick() = 0;
    virtual void gridTitleClick(int column) = 0;
    virtual void gridDoubleClick();

    void previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *event) override;

    ui::SpeedButton *searchButton_;
    QAction *lineItem_; // PopupMenu2's item
    ui::DataGrid *grid_;
    QGridLayout *searchLine_; // Panel1's layout, filled by the dialog
    QVBoxLayout *column_;     // strip, search line, then the grid; derived dialogs may add more
    ToolBarStrip strip_;

private:
    bool enterInWholeLine_;
};

// The search dialogs with a caller's statement wrapped between marker lines: a search line of
// field, operator, text and case, the sort by a title, the search value kept across sorts.
class TPesquisaDialog : public TPesquisaBase {
    Q_OBJECT
public:
    struct Layout {
        QString name;
        QStringList operators;
        QSize size;
        QString searchButton; // component name, caption and hint of the search button
        QString searchCaption;
        QString searchHint;
        bool searchOnToolbar;     // else at the end of the search line
        QString pesquisarCaption; // PopupMenu1's first item
        QString localizarCaption; // PopupMenu2's item
        QString gridName;
        ui::DataGrid::Kind gridKind;
    };
    TPesquisaDialog(const Layout &layout, QWidget *parent);

    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    QAction *Localizar1;

    int Tag = 0;

public slots:
    void Localizar1Click();

protected:
    void lineItemClick() override { Localizar1Click(); }
    void gridTitleClick(int column) override;

    // The search line's condition for the chosen field, operator and case; empty when no field
    // is chosen.
    pesquisa::Condition currentCondition() const;
    // Fills ComboBox1 with the opened statement's field names.
    void fillFieldList();
    // The search line, its button and Pesquisar1 show only in word-search mode; there the field
    // list is filled and the default field and operator (from 1) are chosen. True in that mode.
    bool showSearchLine(pgStyle Style, int DefaultField, int DefaultOperator);
    db::FieldType fieldType(const QString &name) const;
    // Shows the dialog modally; on OK the value of field ResultField (from 1) of the current
    // row, else a null QVariant. Closes the query.
    QVariant showAndTake(int ResultField);

    QStringList lines_; // the wrapped statement of the current call
    QVariant value_;    // the search value bound to it, kept across sorts
    // Sets lines_ as the statement, binds the search value where it is used, and opens it.
    void reopen();
    // Opens a new call's wrapped statement, without a search value.
    void openStatement(QStringList lines);
    // Puts the search line's condition into lines_ (and value_).
    void applySearch();
};
