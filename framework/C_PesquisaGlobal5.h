#pragma once
// Pick-a-row dialog over a statement the caller passes as text: filter by one field with an
// operator and a text, sort by a column title, return one field of the chosen row. A search
// that leaves exactly one row confirms at once.

#include "framework/C_PesquisaComum.h"

class TF_PesquisaGlobal5 : public TPesquisaDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);

    // The value of field ResultField (from 1) of the chosen row; a null QVariant when cancelled.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
        pgStyle Style, const QString &OrderField);
    pesquisa::Predicate Predicado(const QString &op, const QString &value) const
    {
        return pesquisa::Predicado(op, value);
    }

    ui::SpeedButton *B_Localiza;
    ui::DataGrid *DBGrid1;

public slots:
    void B_LocalizaClick();
    void Word_SearchChange();

protected:
    void runSearch() override { B_LocalizaClick(); }
    void FormShow() override;
    void QueryAfterOpen();
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
