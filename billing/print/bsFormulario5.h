#pragma once
// The generic slip form, for every bank without a layout of its own.

#include "billing/print/bsFormularios_p.h"

class TBoleto : public billing::FormularioBoleto {
public:
    TBoleto();
    // Before the compensation slip prints: the barcode picture is painted from the image the
    // filler set, so nothing needs redoing, and the part always prints.
    void bandDetalheBeforePrint(billing::Band &Sender, bool &PrintBand);

protected:
    explicit TBoleto(const billing::LayoutBoleto &layout);
};
