#pragma once
// What the route-planning form and its Carga Inicial page hand a planner format that sends its
// orders or vehicles to a provider instead of writing files (the row's send and sendVehicles,
// PlannerFormats.h).

#include <vector>

class QWidget;

namespace routing {

// What Gerar hands a format that sends the orders ticked in Pendentes to its provider instead of
// writing files; the orders are under IN-clause key 1 already.
struct PlannerSend {
    QWidget *owner; // the route-planning form
    int company;
    double order; // SEQUENCIAL_PEDIDO of the list's current row after the walk: its last row
};

// What the Carga Inicial page hands a format that sends the ticked vehicles to its provider.
struct VehicleSend {
    QWidget *owner; // the page's window
    int company;
    const std::vector<double> &vehicles; // the ticked vehicles' codes, in list order
};

} // namespace routing
