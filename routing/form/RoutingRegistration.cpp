/*
 * Registers the planner files, then supplies callbacks that create the route-planning form, show
 * it and warn the user, passing it as a plain QObject.
 */
#include "routing/form/RoutingRegistration.h"

#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/plannerfiles/PlannerFilesRegistration.h"

#include "framework/U_Library.h"
#include "ui/Dialogs.h"

namespace {

// Null for any other class; the show callbacks dereference it directly, so they need the form
// itself.
TF_IntegracaoPedidosRoteirizacao *formOf(QObject *o)
{
    return qobject_cast<TF_IntegracaoPedidosRoteirizacao *>(o);
}

} // namespace

void registerRouting()
{
    registerPlannerFiles();
    registerRoutePlanningFormUnit({
        [] { return ui::createForm(F_IntegracaoPedidosRoteirizacao, nullptr); },
        [](QObject *f) { formOf(f)->showModal(); }, // the modal result is not used
        [](QObject *f) { formOf(f)->show(); },
        [](const QString &text) { ui::Dialogs::warning(text); },
    });
}
