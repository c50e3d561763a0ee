#pragma once
// What the registry and Visilog units hand the route-planning form: the registry check of
// Gerar on Pendentes and the Visilog branch of Processar Retorno.

// Assigns routing::hooks().registryCheck, and importRoutes for the Visilog layout (the other
// layouts go on to the hook that was there before).
void registerSefaz();
