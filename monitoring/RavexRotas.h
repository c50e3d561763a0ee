#pragma once
// Ravex routes: the route return (the platform's planned routes become load lists with their
// orders) and the route cancel.

#include "monitoring/Ravex.h"

#include <QList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace monitoring {

// One planned route while it is made into a load list.
struct RotaRavex {
    QString id;                  // the route's id on the platform
    QString placa;               // its vehicle's plate
    double idRetorno = 0;        // the route return row it goes under
    double romaneio = 0;         // the load list made of it
    int pedidosVinculados = 0;   // orders linked so far
    bool pedidoRecusado = false; // an order of another company or already on a load list
    // The rows of rejected orders, written once the route's transaction has ended.
    struct LogPendente {
        QString recurso, identificador, resposta, envio, chave;
        int status;
    };
    QList<LogPendente> logsPendentes;
};

// What a route cancel names: the route return, and the vehicle of the last fleet hand-off
// (empty for none), which keys the cancel's rows when there is one.
struct CancelamentoRota {
    double idRetorno = 0;
    QString veiculo;
};

class RavexRotas : public ClienteRavex {
public:
    using ClienteRavex::ClienteRavex;

    // The route return. `idRotaAnterior` is the route the last return of the form took (its
    // text when no route is left). Afterwards sequencialRomaneio() and idRota() are those of the
    // last route it took, also when it stopped.
    Resultado obterRotas(const QString &ARecurso, const QString &idRotaAnterior);
    Resultado obterItensRota(const QString &ARecurso, RotaRavex &rota);
    // The vehicle of an active plate; nothing when no vehicle has it (the inconsistency stored,
    // its red line shown).
    std::optional<int> GravarInconsistenciaRoteirizador(
        const QString &plate, double company, double romaneio);
    bool ValidaPedidoEmpresa(const QString &plate, double company, double order, double romaneio);
    bool ValidaPedidoRomaneio(const QString &plate, double company, double order, double romaneio);
    bool ValidaPedidoCancelado(const QString &plate, double company, double order, double romaneio);
    double sequencialRomaneio() const { return m_ultimoRomaneio; }
    const QString &idRota() const { return m_ultimaRota; }

    Resultado cancelarRota(const QString &ARecurso, const CancelamentoRota &c);
    Resultado cancelarPedido(const QString &ARecurso, const CancelamentoRota &c);

private:
    // One route of the return made into a load list with its orders (none when it was imported
    // before); `identificador` becomes its row's, `rotaRecusada` is set when it is fetched again.
    Resultado importarRota(
        const nlohmann::ordered_json &rota, QString &identificador, bool &rotaRecusada);
    bool rotaImportada(const QString &idRota);
    // The route's return row and load list.
    void gravarRomaneioDaRota(const RotaRavex &rota, const QString &frete, double km, int veiculo);
    void gravarLogsRota(RotaRavex &rota); // after the route's transaction
    double m_ultimoRomaneio = m_ctx.sequencialRomaneio;
    QString m_ultimaRota;
};

} // namespace monitoring
