/*
 * Converts the fiscal rows with the cargo binding's template, resolving their namespace pointers
 * against fiscalNs().
 */
#include "services/fiscal/WSFiscal.h"

#include "services/cargo/WSTransporte.h"

using namespace Qt::StringLiterals;

namespace WSFiscal {

std::vector<soap::TypeRegistration> typeRegistrations(std::span<const Row> rows)
{
    return WSTransporte::rowsToRegistrations(rows, fiscalNs());
}

} // namespace WSFiscal
