#pragma once
// The printed slip: the fillers that write one slip into a fresh print form, the choice of form
// by bank, the PDF file name and the Pix QR picture. The public entry points are TbsTitulo's
// Visualizar, Imprimir, GerarPDF, ImagemBoleto and ImagemFichaCompensacao.

#include "billing/banks/bsCobranca.h"
#include "billing/print/bsFormulario021.h"
#include "billing/print/bsFormulario104.h"
#include "billing/print/bsFormulario5.h"
#include "billing/print/bsFormulario5SemRegistro.h"

#include <memory>

namespace billing {

// Each writes the slip into a form that the caller created and owns. They raise EBoletoError
// for an empty or zero NossoNumero (before the form is touched), text::ConvertError for one
// that is not a number, and the bank's errors. Reading the barcode stores bank 021's free field
// in the slip's ChaveASBACE, as every read of CodigoBarra does.
void PreencherBoleto(TbsTitulo &titulo, TBoleto &Form);
void PreencherBoleto021(TbsTitulo &titulo, TBoleto021 &Form);
void PreencherBoleto104(TbsTitulo &titulo, TBoleto104 &Form);
void PreencherBoletoSemRegistro(TbsTitulo &titulo, TBoletoSemRegistro &Form);

// The form for the slip's bank, created and filled.
std::unique_ptr<FormularioBoleto> formularioPreenchido(TbsTitulo &titulo);

// "Tit" + nosso número + document number + the digits of the current date and time + ".pdf" in
// the user's temporary folder; characters that a file name cannot hold become "_".
QString NomeArquivoPDF(const TbsTitulo &titulo);

// The QR code of a text (UTF-8, no byte-order mark): one pixel per module, black on white, with
// a quiet zone of one module.
QImage imagemQrCode(const QString &texto);

} // namespace billing
