#pragma once
// What a monitoring provider does for the trip-monitoring form's buttons and for the
// route-planning form's hand-offs: what each provider implements in its own files, and what an
// operation hands it. Its row of the provider table (Provedores.h) points at them.

#include "monitoring/ClienteIntegracao.h"

#include <QString>

#include <QVariant>

#include <functional>
#include <optional>

namespace db {
class DataSet;
}

namespace monitoring {

// What an operation of the form hands a provider.
struct Operacao {
    IntegrationLog &log;
    Contexto contexto;
    TokenCache &tokens;
    // The load list's monitoring state (velka_ven.romaneio.status_monitoramento) as the checks
    // read it: one number that each provider reads its own way, through an enum beside its
    // client (EstadoPathFind in PathFind.h, EstadoTrafegus in Trafegus.h).
    int estado = 0;
    template<typename Estado> bool em(Estado e) const { return estado == static_cast<int>(e); }
    // The registry row of the login, when the operation logged in.
    std::optional<RegistroRecurso> registro {};
    // Opens the form's Q_ValidaStatusRomaneio anew for the trip and gives it.
    std::function<db::DataSet &()> statusRomaneio {};
    // A company parameter by its column (empty when there is none).
    std::function<QString(const QString &coluna)> parametro {};
    // Its value as read (an invalid QVariant when there is none): for a value that travels as
    // the provider writes it rather than as the desktop shows it.
    std::function<QVariant(const QString &coluna)> valorParametro {};
    // The request the operation sent, as the request pane shows it (secrets masked).
    std::optional<QString> pedido {};
};

// The provider's side of the form's buttons, each after the checks and the login the form did.
// Each answers with its Resultado; a failure has already shown its own line.
class OperacoesProvedor {
public:
    virtual ~OperacoesProvedor() = default;
    virtual Resultado enviar(Operacao &) const { return Resultado::feito(); }
    virtual Resultado resolver(Operacao &) const { return Resultado::feito(); }
    virtual Resultado cancelar(Operacao &) const { return Resultado::feito(); }
    // Checks of its own after the state rules, `ok` telling whether the form's passed: done, or
    // the refusal (its line shown).
    virtual Resultado validar(Operacao &, bool /*ok*/) const { return Resultado::feito(); }
};

// The provider's side of one of the form's buttons: &OperacoesProvedor::enviar, resolver or
// cancelar.
using LadoDoProvedor = Resultado (OperacoesProvedor::*)(Operacao &) const;

// What the route-planning form's hand-offs work on: what the form's openers set, and what one
// hand-off leaves for the next (the form keeps it between operations).
struct Repasse {
    double codigoVeiculo = 0;         // the vehicle the fleet hand-off sends
    double idRetornoRoteirizador = 0; // the route return a route cancel undoes
    QString veiculo;                  // the vehicle the last fleet hand-off read
    QString idRota;                   // the route the last route return took
    // The load list the last route return made: a failure's row is keyed by it.
    double sequencialRomaneio = 0;
};

// The route-planning form's hand-offs a provider takes, each run after the checks and the login
// the form did. One left unset the provider does not take: the form refuses it with its line.
struct RepassesProvedor {
    using Repassar = Resultado (*)(Operacao &, Repasse &);
    Repassar pedidos = nullptr;     // Envia Pedidos: the orders under IN-clause key 1
    Repassar carga = nullptr;       // Envia Carga: the vehicle Repasse::codigoVeiculo
    Repassar retorno = nullptr;     // Processa Retorno: the routes planned since the last return
    Repassar cancelaRota = nullptr; // Cancelar Rotas: the route return idRetornoRoteirizador
};

// One of the hand-offs: &RepassesProvedor::pedidos, carga, retorno or cancelaRota.
using LadoDoRepasse = RepassesProvedor::Repassar RepassesProvedor::*;

} // namespace monitoring
