#pragma once
// Pick-a-row dialog over a statement that the caller has put into its query, with one parameter
// :WordSearch fed from the search text; returns one field and keeps every field of the row.
// Its grid sorts by the clicked title, alternating ascending and descending.

#include "framework/C_Global_Form5.h"
#include "ui/Form.h"

#include <QVariant>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;

namespace db {
class Query;
}
namespace ui {
class DataGrid;
}

// The title-click sort of a grid over a query: rewrites the statement's where and order by
// clauses, keeps its parameters, and on a refused statement shows "Erro no filtro!" and goes
// back to the previous one.
void OrdenaGridColuna(ui::DataGrid *grid, int column);

class TF_PesquisaGlobal : public ui::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);

    // Field ResultField (from 1) of the chosen row, or a null QVariant when cancelled.
    QVariant Open();
    QVariant GetResults(int index) const; // from 1; the values kept at the last OK

    int ResultField = 1;
    bool WordSearch = false;
    QWidget *TableForm = nullptr; // kept for callers, not read

    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    ui::SpeedButton *B_Tabela;
    QWidget *Panel1;
    ui::SpeedButton *B_Pesquisa;
    QLabel *Label1;
    QLineEdit *Word_Search;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    ui::DataGrid *DBGrid1;
    db::Query *Query;
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QMenu *PopupMenu2;
    QAction *Pesquisar2;

public slots:
    void B_OKClick();
    void B_CancelaClick();
    void B_PesquisaClick();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);

protected:
    void FormShow() override;
    void previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *event) override;

private:
    void bindSearchValue();

    QVariantList Results;
    ToolBarStrip strip_;
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;
