#pragma once
// Processar Retorno of each planner format, as its row in kFormats names it: the PathFind and
// Roadnet return files chosen in a file dialog, the Visilog routes of the period asked of its
// service, and Ravex's routes fetched by the trip-monitoring form. Each shows its own messages
// and says what the form lists again.

#include "routing/returns/ReturnRun.h"

namespace routing {

AfterReturn importaRetornoPathFind(const ReturnRun &run);
AfterReturn importaRetornoRoadnet(const ReturnRun &run);
AfterReturn importaRotasVisilog(const ReturnRun &run);
AfterReturn processaRetornoRavex(const ReturnRun &run);

} // namespace routing
