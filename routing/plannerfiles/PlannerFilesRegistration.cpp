/*
 * Sets the initial-load hook to open the customer list; run it before the form needs it.
 */
#include "routing/plannerfiles/PlannerFilesRegistration.h"

#include "routing/form/CargaInicialPage.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

void registerPlannerFiles()
{
    routing::hooks().initialLoadList
        = [](TF_IntegracaoPedidosRoteirizacao &f) { f.cargaInicial->abreCargaInicialClientes(); };
}
