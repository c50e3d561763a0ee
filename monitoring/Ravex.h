#pragma once
// Ravex, for one company: what its clients share. One client per concept, each in its own
// files: the route return and route cancel (RavexRotas.h), the orders selected for planning
// with their customers and products (RavexPedidos.h), the fleet (RavexFrota.h) and the invoiced
// trip of a load list with its cancellation (RavexViagens.h); the route-planning form's hand-offs
// over them in RavexRepasses.cpp.

#include "monitoring/ClienteIntegracao.h"
#include "monitoring/OperacoesProvedor.h"
#include "monitoring/Resultado.h"

#include <memory>

namespace db {
class Query;
}

namespace monitoring {

// The company's parameters the platform's records take, as the form read them when shown.
struct ParametrosRavex {
    QString fretePadrao;    // frete_padrao: the freight modality of the load lists a return makes
    QString idEmpresaRavex; // id_empresa_ravex: the company's unit on the platform
};

class ClienteRavex : public ClienteIntegracao {
public:
    ClienteRavex(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens,
        ParametrosRavex parametros = {});

    // Success of a platform answer: status 200 and "success" = "true".
    static bool sucessoRavex(const Resposta &r);

protected:
    // A query of this client on "Data_Base", named as the log and the tests know it.
    static std::unique_ptr<db::Query> consulta(const QString &nome);

    ParametrosRavex m_parametros;
};

// The form's buttons for Ravex.
const OperacoesProvedor &operacoesRavex();
// The route-planning form's hand-offs for Ravex: orders, vehicles, route return and cancel.
const RepassesProvedor &repassesRavex();

} // namespace monitoring
