/*
 * Builds the form with the generic banks' logos and hooks the compensation band to a before-print
 * handler that leaves the print flag as it was.
 */
#include "billing/print/bsFormulario5.h"

using namespace billing;

namespace {

LayoutBoleto layoutGenerico()
{
    LayoutBoleto l;
    l.logos = logosGenericos();
    return l;
}

} // namespace

TBoleto::TBoleto()
    : TBoleto(layoutGenerico())
{
}

TBoleto::TBoleto(const LayoutBoleto &layout)
    : FormularioBoleto(layout)
{
    bandDetalhe.beforePrint = [this](Band &b, bool &print) { bandDetalheBeforePrint(b, print); };
}

void TBoleto::bandDetalheBeforePrint(Band &, bool &) { }
