#pragma once
// PathFind's trip release of one load list: loading confirmation, release request, release query
// and revert. Each call moves the load list's monitoring state (EstadoPathFind).

#include "monitoring/ClienteIntegracao.h"
#include "monitoring/OperacoesProvedor.h"

namespace monitoring {

// The load list's monitoring state as PathFind's steps move it: sent nothing, loaded, release
// requested, released.
enum class EstadoPathFind : int { NaoEnviada = 0, Carregada = 1, EmLiberacao = 2, Liberada = 3 };

// Each step answers with its Resultado (a failure has shown its red line).
class PathFind : public ClienteIntegracao {
public:
    using ClienteIntegracao::ClienteIntegracao;

    Resultado ConfirmarCarregamento(const QString &ARecurso);
    Resultado LiberarViagem(const QString &ARecurso);
    Resultado ConsultarLiberacaoViagem(const QString &ARecurso);
    Resultado ReverterLiberacaoViagem(const QString &ARecurso);

private:
    // The address of a release call: the registry's, with the load list's route id.
    QString enderecoDaRota() const;
};

// The form's buttons for PathFind, and its checks of the trip's orders.
const OperacoesProvedor &operacoesPathFind();

} // namespace monitoring
