#pragma once
// A planner format only the tests have, as a second format that sends would be: its row and its
// two hand-offs, which record what they were given. No code of the route-planning form, its Carga
// Inicial page or the route details knows it; they read its row alone.

#include "routing/plannerfiles/PlannerFormats.h"

#include <span>
#include <vector>

namespace routingtest {

// What one of its hand-offs was given.
struct Envio {
    bool owner; // a window to show over
    int company;
    double order;                 // Gerar's current order (0 for the vehicles)
    std::vector<double> vehicles; // the Carga Inicial page's ticked vehicles
};

inline std::vector<Envio> &envios()
{
    static std::vector<Envio> e;
    return e;
}

inline void enviaPedidos(const routing::PlannerSend &r)
{
    envios().push_back({ r.owner != nullptr, r.company, r.order, {} });
}

inline void enviaVeiculos(const routing::VehicleSend &r)
{
    envios().push_back({ r.owner != nullptr, r.company, 0, r.vehicles });
}

inline constexpr int kSendingLayout = 90;
inline const routing::InitialLoads kSendingLoads { .sendVehicles = enviaVeiculos };
inline const routing::PlannerFormat kSendingFormat { .layout = PlannerLayout(kSendingLayout),
    .caption = u"Integração Pedidos Envio de Teste",
    .planner = u"Envio de Teste",
    .importReturn = nullptr,
    .initialLoads = &kSendingLoads,
    .send = enviaPedidos,
    .undoesRoutes = false,
    .addRow = nullptr,
    .write = nullptr,
    .success = nullptr };

// The format is a row of the table while this lives; it starts with nothing sent.
class WithSendingFormat {
public:
    WithSendingFormat() { envios().clear(); }

private:
    routing::ExtraPlannerFormats extra_ { std::span(&kSendingFormat, 1) };
};

} // namespace routingtest
