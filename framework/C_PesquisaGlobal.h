#pragma once
// Pick-a-row dialog over a statement that the caller has put into its query, with one parameter
// :WordSearch fed from the search text; returns one field and keeps every field of the row.
// Its grid sorts by the clicked title, alternating ascending and descending.

#include "framework/C_PesquisaComum.h"

#include <QVariant>

class QAction;
class QLabel;
class QRadioButton;

// The title-click sort of a grid over a query: rewrites the statement's where and order by
// clauses, keeps its parameters, and on a refused statement shows "Erro no filtro!" and goes
// back to the previous one.
void OrdenaGridColuna(ui::DataGrid *grid, int column);

class TF_PesquisaGlobal : public TPesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);

    // Field ResultField (from 1) of the chosen row, or a null QVariant when cancelled.
    QVariant Open();
    QVariant GetResults(int index) const; // from 1; the values kept at the last OK

    int ResultField = 1;
    bool WordSearch = false;
    QWidget *TableForm = nullptr; // kept for callers, not read

    ui::SpeedButton *B_Pesquisa;
    QLabel *Label1;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    ui::DataGrid *DBGrid1;
    QAction *Pesquisar2;

public slots:
    void B_PesquisaClick();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);

protected:
    void FormShow() override;
    void runSearch() override { B_PesquisaClick(); }
    void lineItemClick() override { B_PesquisaClick(); }
    void gridTitleClick(int column) override { DBGrid1TitleClick(column); }
    void gridDoubleClick() override { DBGrid1DblClick(); }

private:
    void bindSearchValue();

    QVariantList Results;
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;
