#pragma once
// The second binding unit of the ApisulLog SMP service: the same interface (same GUID), classes,
// arrays, XML names and namespaces as ApisulLogProd, registered at load in another order. It has
// no factory and nothing calls it; since the registrations are identical, the runtime keeps the
// first and messages are written and read the same whichever unit came first.

#include "monitoring/ApisulLogProd.h"

namespace ApisulLog {

using namespace ApisulLogProd;

void initialization();
void finalization();

} // namespace ApisulLog
