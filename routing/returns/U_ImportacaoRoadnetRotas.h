#pragma once
// Import of a Roadnet return file into load lists: one order per line, a new load list
// whenever the route number changes.

#include "routing/returns/RouteImportForm.h"

#include <QVariant>

namespace db {
class Database;
}

class TF_ImportacaoRoadnetRotas : public RouteImportForm {
    Q_OBJECT
public:
    explicit TF_ImportacaoRoadnetRotas(QWidget *parent = nullptr);
    ~TF_ImportacaoRoadnetRotas() override;

    // Set by the caller like the PathFind form's; Roadnet posts no tolls.
    QVariant idTipoDespesaPedagio = 0;

    // The new return's id; 0 when inconsistencies were found (the list shows them); -1 when
    // the import failed. Shows its one closing message. A file that cannot be read raises
    // before anything is imported.
    double processaRetorno(const QString &caminho, int codigo_empresa);

    // The database the imports run on; "Data_Base" unless set.
    void setDatabase(db::Database *database) { database_ = database; }

private:
    db::Database *database_ = nullptr;
};

extern TF_ImportacaoRoadnetRotas *F_ImportacaoRoadnetRotas;
