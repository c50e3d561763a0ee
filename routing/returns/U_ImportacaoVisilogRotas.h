#pragma once
// Import of the Visilog route service's JSON route list into load lists: one load list per
// route with a plate, its orders in the reverse of the route's sequence. Unlike the file
// imports it keeps what passed its checks and stores its rejections in the database.

#include "routing/returns/RouteImportForm.h"

#include <QString>

namespace db {
class Database;
}

class TF_ImportacaoVisilogRotas : public RouteImportForm {
    Q_OBJECT
public:
    explicit TF_ImportacaoVisilogRotas(QWidget *parent = nullptr);
    ~TF_ImportacaoVisilogRotas() override;

    // The new return's id; 0 when inconsistencies were counted (the list holds them, read back
    // from the database); -1 when the import failed, the text is not JSON or its list is empty.
    // Shows its one closing message. Orders are checked against company `codigo_empresa`.
    double processaRetorno(const QString &arquivoJSon, double codigo_empresa);

    // The import's rejection rows read back after a successful run: the routes whose plate no
    // active vehicle has ("Veículo não cadastrado."), which do not count as inconsistencies.
    bool hasRowsToShow() const { return qryInconsistencias.recordCount() > 0; }

    // The database the import runs on; "Data_Base" unless set.
    void setDatabase(db::Database *database) { database_ = database; }

private:
    void readBackInconsistencies(db::Database &database);
    db::Database *database_ = nullptr;
};

extern TF_ImportacaoVisilogRotas *F_ImportacaoVisilogRotas;

namespace routing {

// The rejection rows of the ids bound to :i0 ... :i<keys - 1> (one pass over the list, whatever
// the table's statistics).
QString visilogRejectionsSql(qsizetype keys);

// The Visilog account of the installation and the company's user and password.
struct VisilogAccount {
    QString host; // scheme and host of the service
    qint64 conta = 0;
    QString local;   // three digits
    QString usuario; // USUARIO_WS_VISILOG
    QString senha;   // SENHA_WS_VISILOG
};

// The authentication text: [{"AUT_CONTA":n,"AUT_LOCAL":"...","AUT_SENHA":"...",
// "AUT_USUARIO":"..."}] with every text escaped as JSON requires.
QString visilogAuthentication(const VisilogAccount &account);

// The account settings of the configuration table (host, account, local code) with the
// company's user and password of VELKA_VEN.PARAMETROS. Raises a message naming what is missing.
VisilogAccount visilogAccount(db::Database &database, double codigoEmpresa);

// The active routes of the period (dates as shown, "dd/mm/yyyy") from getRotasPer; an answer
// that begins with "T" loses its first two characters. Service failures raise.
QString consultaRotasVisilog(
    const VisilogAccount &account, const QString &dataInicial, const QString &dataFinal);

} // namespace routing
