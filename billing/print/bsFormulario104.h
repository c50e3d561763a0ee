#pragma once
// The slip form of bank 104, with the bank's service lines on the payer's receipt.

#include "billing/print/bsFormulario5.h"

class TBoleto104 : public TBoleto {
public:
    TBoleto104();
};
