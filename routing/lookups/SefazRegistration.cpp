#include "routing/lookups/SefazRegistration.h"

#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/lookups/U_ConsultaClienteSefazMultiSelecao.h"

#include "db/Database.h"
#include "db/Query.h"
#include "framework/Exception.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QLineEdit>

#include <memory>

namespace {

// Frees the form the variable holds at the end of the operation, also on failure.
template<class T> struct Release {
    T *&variable;
    ~Release() { delete std::exchange(variable, nullptr); }
};

void registryCheck(TF_IntegracaoPedidosRoteirizacao &form)
{
    ui::createForm(F_ConsultaClienteSefazMultiSelecao, &form);
    Release<TF_ConsultaClienteSefazMultiSelecao> release { F_ConsultaClienteSefazMultiSelecao };
    F_ConsultaClienteSefazMultiSelecao->setPedidos(form.Q_Pedidos);
    F_ConsultaClienteSefazMultiSelecao->gerenciaConsultaClienteSefaz();
}

} // namespace

void registerSefaz()
{
    routing::RoutingHooks &h = routing::hooks();
    h.registryCheck = registryCheck;
}
