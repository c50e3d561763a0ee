#pragma once
// The search dialog that takes its settings as a record, can tick several rows, filters on an
// active flag, and returns the chosen values as texts.

#include "framework/C_PesquisaComum.h"

#include <optional>

class QCheckBox;

struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField;
    QVariant DefaultField;
    QVariant DefaultOperator;
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public TPesquisaDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    // The texts of the chosen row or ticked rows; nothing when cancelled or when anything failed
    // (the settings are back at their defaults either way).
    std::optional<QStringList> Open();
    pesquisa::Predicate Predicado(const QString &op, const QString &value) const
    {
        return pesquisa::Predicado(op, value);
    }
    void MontaConsulta();
    void ReiniciaParametros();

    ui::SpeedButton *B_Localiza;
    ui::DataGrid *cxGrid1; // its one table view: cxGrid1DBTableView1
    QWidget *pnlAtivo;
    QCheckBox *chkAtivos;
    QCheckBox *chkInativos;
    QWidget *pnlMultiplasSelecao;
    ui::SpeedButton *b_SelecionarTodos;
    ui::SpeedButton *b_DesmarcarTodos;
    ui::SpeedButton *b_InverterSelecao;

    static constexpr int kDataColumns = 9; // columns 1 to 9
    static constexpr int grdColunSelecionado = 0;
    static constexpr int grdAtivo = 10;

public slots:
    void B_LocalizaClick();
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void runSearch() override { B_LocalizaClick(); }
    void gridDoubleClick() override { cxGrid1DBTableView1DblClick(); }
    void FormCreate() override;
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    void cxGrid1DBTableView1CustomDrawCell(ui::CellPaint &paint);

private:
    void buildStatement();
    bool activeFilterShown() const;
    // Sets SEL of every row, in the grid's order, to what `mark` makes of it.
    void markRows(const std::function<bool(bool)> &mark);

    QString activeField_;
    int activePos_ = -1;
    int selPos_ = -1;
};

extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
