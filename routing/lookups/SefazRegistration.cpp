#include "routing/lookups/SefazRegistration.h"

#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/lookups/U_ConsultaClienteSefazMultiSelecao.h"
#include "routing/returns/U_ImportacaoVisilogRotas.h"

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

void importVisilog(TF_IntegracaoPedidosRoteirizacao &form)
{
    db::Database *database = db::Database::find(QStringLiteral("Data_Base"));
    if (!database) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
    ui::createForm(F_ImportacaoVisilogRotas, &form);
    Release<TF_ImportacaoVisilogRotas> release { F_ImportacaoVisilogRotas };
    const routing::VisilogAccount account
        = routing::visilogAccount(*database, form.codigoEmpresa());
    const QString rotas = routing::consultaRotasVisilog(
        account, form.edtDataInicial->text(), form.edtDataFinal->text());
    if (rotas == u"[]") {
        ui::Dialogs::warning(QStringLiteral("Não foi Encontrada rotas Ativas nesse Período!"));
        return;
    }
    const double result = F_ImportacaoVisilogRotas->processaRetorno(rotas, form.codigoEmpresa());
    // The list shows the rejections, and after a success the routes whose plate no active
    // vehicle has.
    if (result == 0 || (result > 0 && F_ImportacaoVisilogRotas->hasRowsToShow()))
        F_ImportacaoVisilogRotas->showModal();
}

} // namespace

void registerSefaz()
{
    routing::RoutingHooks &h = routing::hooks();
    h.registryCheck = registryCheck;
    auto previous = h.importRoutes;
    h.importRoutes = [previous](TF_IntegracaoPedidosRoteirizacao &form, PlannerLayout layout) {
        if (layout == PlannerLayout::Visilog) {
            importVisilog(form);
            return;
        }
        if (!previous) {
            ui::Dialogs::warning(QStringLiteral("A importação das rotas do roteirizador "
                                                "não está disponível nesta versão da biblioteca."));
            ui::silentAbort();
        }
        previous(form, layout);
    };
}
