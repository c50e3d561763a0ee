#include "billing/print/bsFormulario5SemRegistro.h"

using namespace Qt::StringLiterals;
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
    for (LogoForm &logo : logosGenericos())
        if (logo.codigo == u"399"_s || logo.codigo == u"356"_s) l.logos.push_back(logo);
    return l;
}

} // namespace

TBoletoSemRegistro::TBoletoSemRegistro()
    : FormularioBoleto(layoutSemRegistro())
{
}
