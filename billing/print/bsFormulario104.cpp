/*
 * Hands the shared slip form a layout with the Caixa receipt, explicit band heights, a single logo
 * and neither a CIP cell nor a QR picture.
 */
#include "billing/print/bsFormulario104.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

LayoutBoleto layout104()
{
    LayoutBoleto l;
    l.recibo = LayoutBoleto::Caixa;
    l.cip = false;
    l.qrCode = false;
    l.alturas = { 187, 390, 339, 380 };
    l.logos = { logoDoFormulario(Formulario::Caixa,
        { u"imgNomeBancoEntrega"_s, u"imgNomeBanco"_s, u"imgNomeBanco2"_s, u"imgNomeBanco3"_s }) };
    return l;
}

} // namespace

TBoleto104::TBoleto104()
    : TBoleto(layout104())
{
}
