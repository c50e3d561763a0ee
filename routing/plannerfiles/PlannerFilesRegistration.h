#pragma once
// Plugs the Carga Inicial listing into the route-planning form's dispatch points
// (routing::hooks()).
void registerPlannerFiles();
