#pragma once
// Postal-code look-up: a postal code (CEP) into its street, district, city and state, or the
// postal codes of an address, from the postal-code service. Every code found is stored in the
// city and postal-code tables. Works hidden (Consulta) and as a search dialog (Pesquisa).
//
// The service's host and access token are settings of the configuration table (url_ws_cep,
// token_ws_cep); the queries run on "Data_Base".

#include "framework/C_Global_Form5.h"

#include "db/DataSet.h"

class QLineEdit;
class QMenu;
class QSpinBox;
class QAction;

namespace ui {
class DataGrid;
}

struct TDadosCEP {
    double IDCidade = 0;
    QString CodigoMunicipio;
    QString CEP; // 00000-000
    QString Endereco;
    QString UF;
    QString Municipio;
    QString Bairro;
};

// The database session described for the service: "SR:<server host> CL:<client host>
// DB:<database> U:<os user> UC:<session user>"; empty when the query gives no row.
QString InformacaoSessao();

class TF_CEP : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_CEP(QWidget *parent = nullptr);
    ~TF_CEP() override;

    TDadosCEP Dados;

    // 0 found (Dados filled and stored), -1 not found (or not eight digits), 9 the service, the
    // network or the database failed, or another step of the library runs (recusa() then says
    // its text). Never raises.
    int Consulta(const QString &pCEP);
    // Why the last Consulta was not made: the running step's text; empty when it was made.
    QString recusa() const { return recusa_; }
    // The search dialog: -2 when cancelled, otherwise Consulta of the chosen row's CEP.
    int Pesquisa();
    void Inicializa();
    void SincronizaTabelas();

    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    ui::SpeedButton *B_Localiza;
    QLineEdit *edtEnd;
    QLineEdit *edtBairro;
    QLineEdit *edtMunic;
    QLineEdit *edtUf;
    QSpinBox *spnLimite;
    ui::DataGrid *cxGrid1;
    db::DataSet CDS;
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;

public slots:
    void B_LocalizaClick();
    void B_OKClick();
    void B_CancelaClick();
    void cxGrid1DBTableView1DblClick();
    void Pesquisar1Click() { B_LocalizaClick(); }
    void OK1Click() { B_OKClick(); }
    void Cancela1Click() { B_CancelaClick(); }

private:
    QString recusa_;
    void recreateCds();
};
