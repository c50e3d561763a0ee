#pragma once
// The list of accounting inconsistencies that the database recorded, with its footer count and
// its printed report. Created by the error dialog for one "CTB_ONLINE" error and freed after it.

#include "framework/C_Form5.h"

#include "ui/Report.h"

namespace db {
class Query;
}
namespace ui {
class DataGrid;
}

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    db::Query *Q_Inconsistencia;
    ui::DataGrid *cxGrid1;
    ui::SpeedButton *B_Imprime;

    // Report labels.
    QString pplbEmpresa;
    QString pplbPeriodo;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // The report as it prints: header labels, one detail band per row, the full description.
    ui::BandedReport Relatorio() const;

public slots:
    void B_ImprimeClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void RelatorioBeforePrint();
};

extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;
