#pragma once
// The older twin of the search dialog with a caller's query: the search button sits in the
// search line and is always enabled, the operators start with "Contendo", Enter in the grid
// confirms, and a search that leaves one row keeps the dialog open.

#include "framework/C_PesquisaComum.h"

class TF_PesquisaGlobal2 : public TPesquisaDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);

    QVariant Open(
        const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
    pesquisa::Predicate Predicado(const QString &op, const QString &value) const
    {
        return pesquisa::Predicado(op, value);
    }

    ui::SpeedButton *B_Pesquisa;
    ui::DataGrid *DBGrid1;

public slots:
    void B_PesquisaClick();

protected:
    void runSearch() override { B_PesquisaClick(); }
    void FormShow() override;
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
