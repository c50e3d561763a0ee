/*
 * Each hand-off sets a member of the trip-monitoring form, then calls the form's own button
 * handler from code, inside the callback given to IntegracaoMonitoramentoHandoff.
 */
#include "routing/plannerfiles/PlannerHandoffs.h"

#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

namespace routing {

void enviarPedidosRavex(const PlannerSend &run)
{
    IntegracaoMonitoramentoHandoff(
        run.owner, run.company, [order = run.order](TF_IntegracaoMonitoramentoViagens &m) {
            m.vSequencialPedido = order;
            m.btnEnviaPedidosClick();
        });
}

void enviarVeiculosRavex(const VehicleSend &run)
{
    IntegracaoMonitoramentoHandoff(
        run.owner, run.company, [&](TF_IntegracaoMonitoramentoViagens &m) {
            // The handler takes no argument, so the code must be set before each call.
            for (double c : run.vehicles) {
                m.vCodigoVeiculo = c;
                m.btnEnviaCargaClick();
            }
        });
}

} // namespace routing
