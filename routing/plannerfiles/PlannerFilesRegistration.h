#pragma once
// Plugs the PathFind, Roadnet and Visilog writers and the Carga Inicial listing into the
// route-planning form's dispatch points (routing::hooks()).
void registerPlannerFiles();
