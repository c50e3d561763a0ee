/*
 * Supplies the layout that gives the shared slip form an ASBACE key line and a single logo,
 * without a bank-name label or QR picture.
 */
#include "billing/print/bsFormulario021.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

LayoutBoleto layout021()
{
    LayoutBoleto l;
    l.nomeBanco = false;
    l.qrCode = false;
    l.chaveAsbace = true;
    l.logos = { logoDoFormulario(Formulario::Banestes,
        { u"imgNomeBancoEntregaBanestes"_s, u"imgNomeBancoBanestes1"_s, u"imgNomeBancoBanestes2"_s,
            u"imgNomeBancoBanestes3"_s }) };
    return l;
}

} // namespace

TBoleto021::TBoleto021()
    : TBoleto(layout021())
{
}
