#pragma once
// The slip form of bank 399's unregistered collection, in the older vocabulary (Cedente,
// Sacado). Its compensation slip has no before-print handler.

#include "billing/print/bsFormularios_p.h"

class TBoletoSemRegistro : public billing::FormularioBoleto {
public:
    TBoletoSemRegistro();
};
