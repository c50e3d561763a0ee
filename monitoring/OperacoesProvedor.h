#pragma once
// What a monitoring provider does for the trip-monitoring form's buttons: the interface each
// provider implements in its own files, and what an operation hands it. Its row of the provider
// table (Provedores.h) points at it.

#include "monitoring/ClienteIntegracao.h"

#include <QString>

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

} // namespace monitoring
