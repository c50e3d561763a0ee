#include "routing/lookups/SefazRegistration.h"

#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/lookups/U_ConsultaClienteSefazMultiSelecao.h"

#include "db/Database.h"
#include "db/Query.h"
#include "framework/Exception.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QLineEdit>
#include <QPointer>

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
    // Closing the window clears the variable; the window itself lives on until the form goes.
    const QPointer<TF_ConsultaClienteSefazMultiSelecao> check = F_ConsultaClienteSefazMultiSelecao;
    check->setPedidos(form.Q_Pedidos);
    check->gerenciaConsultaClienteSefaz();
    // Closed during the check: the orders after the last one checked were not, so none is sent.
    if (check && check->interrompida) {
        ui::Dialogs::warning(QStringLiteral(
            "A consulta dos clientes na Sefaz foi interrompida: nenhum arquivo foi gerado e "
            "nenhum pedido foi enviado ao roteirizador. Os clientes já consultados ficaram "
            "registrados; clique em Gerar novamente para consultar os demais e enviar os "
            "pedidos."));
        ui::silentAbort();
    }
}

} // namespace

void registerSefaz()
{
    routing::RoutingHooks &h = routing::hooks();
    h.registryCheck = registryCheck;
}
