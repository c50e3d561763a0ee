#include "billing/print/bsFormulario5SemRegistro.h"

using namespace billing;

namespace {

LayoutBoleto layoutSemRegistro()
{
    LayoutBoleto l;
    l.recibo = LayoutBoleto::SemRegistro;
    l.cip = false;
    l.qrCode = false;
    l.enderecoCedente = false;
    l.parcela = true;
    l.vocabularioAntigo = true;
    l.alturas = { 187, 388, 339, 378 };
    l.larguraCodigoBarras = 389;
    // The logos that stand behind the name label, which keeps the bank's name.
    for (LogoForm &logo : logosGenericos())
        if (logo.atrasDoNome) l.logos.push_back(logo);
    return l;
}

} // namespace

TBoletoSemRegistro::TBoletoSemRegistro()
    : FormularioBoleto(layoutSemRegistro())
{
}
