#pragma once
// The registration rows of the cargo binding, in the order the initialization runs them: the
// types shared with the fiscal documents, then the cargo endpoint's own.

#include "soap/Registry.h"

#include <vector>

namespace WSCargas::detail {

std::vector<soap::TypeRegistration> ownTypeRegistrations();

std::vector<soap::TypeRegistration> typeRegistrations();

} // namespace WSCargas::detail
