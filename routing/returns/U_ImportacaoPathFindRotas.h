#pragma once
// Import of a PathFind return file (standard and 14_6) into load lists: the file's routes
// (header lines), their polylines and tolls, and their orders (detail lines), with the
// coordinates of the customers and delivery places when the company asks for them.

#include "routing/returns/RouteImportForm.h"

#include <QVariant>

namespace db {
class Database;
}

namespace routing {
class RouteImport;
struct PathFindLine;
enum class PathFindVersion;
} // namespace routing

class TF_ImportacaoPathFindRotas : public RouteImportForm {
    Q_OBJECT
public:
    explicit TF_ImportacaoPathFindRotas(QWidget *parent = nullptr);
    ~TF_ImportacaoPathFindRotas() override;

    // The company's toll expense type (0 or null: tolls are not posted).
    QVariant idTipoDespesaPedagio = 0;

    // The new return's id; 0 when inconsistencies were found (the list shows them); -1 when
    // the import failed. Shows its one closing message.
    double processaRetorno(const QString &caminho, int codigo_empresa);
    double processaRetorno14_6(const QString &caminho, int codigo_empresa);

    // The database the imports run on; "Data_Base" unless set.
    void setDatabase(db::Database *database) { database_ = database; }

private:
    double importa(const QString &caminho, int codigo_empresa, routing::PathFindVersion version);
    void lancaDespesaPedagio(
        routing::RouteImport &import, const routing::PathFindLine &header, int codigoEquipamento);

    db::Database *database_ = nullptr;
};

extern TF_ImportacaoPathFindRotas *F_ImportacaoPathFindRotas;
