#pragma once
// The slip form of bank 021, with the ASBACE key under the instructions.

#include "billing/print/bsFormulario5.h"

class TBoleto021 : public TBoleto {
public:
    TBoleto021();
};
