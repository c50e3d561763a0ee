#pragma once
// What the registry unit hands the route-planning form: the registry check of Gerar on
// Pendentes.

// Assigns routing::hooks().registryCheck.
void registerSefaz();
