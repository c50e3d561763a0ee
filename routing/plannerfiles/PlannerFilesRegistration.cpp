#include "routing/plannerfiles/PlannerFilesRegistration.h"

#include "routing/form/CargaInicialPage.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/plannerfiles/PlannerFileQueries.h"
#include "routing/plannerfiles/PlannerFilesPathFind.h"
#include "routing/plannerfiles/PlannerFilesRoadnet.h"
#include "routing/plannerfiles/PlannerSheetsVisilog.h"
#include "routing/plannerfiles/PlannerTextFiles.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"

#include <QWidget>

namespace {

// The export statements of the form, for its connection.
void prepareSources(TF_IntegracaoPedidosRoteirizacao &f)
{
    const db::Dialect &dialect = f.qryRemessaCliente->database().dialect();
    f.qryRemessaCliente->setSql(routing::remessaClienteSql(dialect));
    f.qryRemessaProduto->setSql(routing::remessaProdutoSql());
    f.qryRemessaPedido->setSql(routing::remessaPedidoSql());
    f.qryRemessaItensPedido->setSql(routing::remessaItensPedidoSql());
    f.qryRemessaVeiculo->setSql(routing::remessaVeiculoSql());
}

} // namespace

void registerPlannerFiles()
{
    routing::RoutingHooks &h = routing::hooks();
    h.pathFindFiles = [](TF_IntegracaoPedidosRoteirizacao &f, const QString &folder, int company) {
        prepareSources(f);
        const routing::PlannerProgress p = f.plannerProgress();
        ExportaClientesPathFind(folder, company, *f.qryRemessaCliente, p);
        ExportaProdutosPathFind(folder, company, false, *f.qryRemessaProduto, p);
        return ExportaPedidosPathFind(
            folder, company, *f.qryRemessaPedido, *f.qryRemessaItensPedido, p);
    };
    h.roadnetFiles = [](TF_IntegracaoPedidosRoteirizacao &f, const QString &folder, int company) {
        prepareSources(f);
        const routing::PlannerProgress p = f.plannerProgress();
        ExportaClientesRoadnet(folder, company, *f.qryRemessaCliente, p);
        return ExportaPedidosRoadnet(
            folder, company, *f.qryRemessaPedido, *f.qryRemessaItensPedido, p);
    };
    h.visilogSheet = [](TF_IntegracaoPedidosRoteirizacao &f, const PlannerLists &lists, int kind,
                         const QString &folder, const QString &name) {
        return routing::gravarPlanilhaVisilog(lists, kind, folder, name, f.plannerProgress());
    };
    h.initialLoadList
        = [](TF_IntegracaoPedidosRoteirizacao &f) { f.cargaInicial->abreCargaInicialClientes(); };
}
