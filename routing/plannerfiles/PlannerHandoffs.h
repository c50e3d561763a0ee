#pragma once
// The planner formats that hand their orders and vehicles to the trip-monitoring provider
// instead of writing files, as their rows in kFormats name them: Ravex's, through the
// trip-monitoring form's hand-off (IntegracaoMonitoramentoHandoff).

#include "routing/plannerfiles/PlannerSend.h"

namespace routing {

// Gerar: the orders under IN-clause key 1, the current one set, to the monitoring form's
// btnEnviaPedidosClick.
void enviarPedidosRavex(const PlannerSend &run);
// The Carga Inicial page: every ticked vehicle in list order, one btnEnviaCargaClick each, in
// one showing of the monitoring form.
void enviarVeiculosRavex(const VehicleSend &run);

} // namespace routing
