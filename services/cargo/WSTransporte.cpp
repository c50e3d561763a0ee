/*
 * Turns constant catalogue rows into registry entries against ns()'s namespace table.
 */
#include "services/cargo/WSTransporte.h"

namespace WSTransporte {

std::vector<soap::TypeRegistration> typeRegistrations(std::span<const TypeRow> rows)
{
    return rowsToRegistrations(rows, ns());
}

} // namespace WSTransporte
