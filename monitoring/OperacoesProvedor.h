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
    int estado = 0; // the trip's monitoring state as the checks read it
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
class OperacoesProvedor {
public:
    virtual ~OperacoesProvedor() = default;
    virtual void envia(Operacao &, double /*idApi*/) const { }
    virtual void resolve(Operacao &, double /*idApi*/) const { }
    virtual void cancela(Operacao &, double /*idApi*/) const { }
    // Checks of its own after the state rules: `recusa` refuses (and goes on); `ok` tells whether
    // anything was refused so far.
    virtual void validar(Operacao &, bool /*ok*/,
        const std::function<void(const QString &recurso, const QString &identificador,
            const QString &texto)> & /*recusa*/) const
    {
    }
};

} // namespace monitoring
