#pragma once
// PathFind's trip release of one load list: loading confirmation, release request, release query
// and revert. Each call moves the load list's monitoring state (0 sent nothing, 1 loaded,
// 2 release requested, 3 released).

#include "monitoring/ClienteIntegracao.h"
#include "monitoring/OperacoesProvedor.h"

namespace monitoring {

class PathFind : public ClienteIntegracao {
public:
    using ClienteIntegracao::ClienteIntegracao;

    bool ConfirmarCarregamento(double AIdAPI, const QString &ARecurso);
    bool LiberarViagem(double AIdAPI, const QString &ARecurso);
    bool ConsultarLiberacaoViagem(double AIdAPI, const QString &ARecurso);
    bool ReverterLiberacaoViagem(double AIdAPI, const QString &ARecurso);

private:
    // The address of a release call: the registry's, with the load list's route id.
    QString enderecoDaRota() const;
};

// The form's buttons for PathFind, and its checks of the trip's orders.
const OperacoesProvedor &operacoesPathFind();

} // namespace monitoring
