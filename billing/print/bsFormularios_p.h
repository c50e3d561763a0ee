#pragma once
// What the four slip forms share: the parts of a slip, the names of their controls, and one
// builder that lays a form out from a description of its differences.

#include "billing/banks/Bancos.h"
#include "billing/print/ReportForm.h"

#include <array>
#include <vector>

namespace billing {

// The parts of a slip, in print order.
enum class Parte { Entrega, Recibo, Ficha, Compensacao };
constexpr std::array<Parte, 4> kPartes { Parte::Entrega, Parte::Recibo, Parte::Ficha,
    Parte::Compensacao };
constexpr std::array<Parte, 3> kPartesGrade { Parte::Recibo, Parte::Ficha, Parte::Compensacao };

// The name of a part's copy of a control: plain on the payer's receipt, "2" on the registration
// slip, "3" on the compensation slip, "Entrega" on the delivery receipt.
QString nomeControle(const QString &base, Parte parte);

// One bank logo of a form, with its image's name in each part.
struct LogoForm {
    QString codigo;
    QString curto;    // the short name the logo shows
    bool atrasDoNome; // behind the name label: a light plate without text
    std::array<QString, 4> nomes;
};

struct LayoutBoleto {
    enum Cabecalho { Generico, Caixa, SemRegistro };
    Cabecalho recibo = Generico; // the payer's receipt header and foot
    bool nomeBanco = true;       // the bank-name label over the logos
    bool cip = true;
    bool qrCode = true;
    bool enderecoCedente = true; // the assignor address line
    bool parcela = false;        // the due-date box split with the instalment
    bool chaveAsbace = false;
    bool vocabularioAntigo = false; // "Cedente", "Sacado", ...
    std::array<double, 4> alturas { 187, 367, 339, 378 };
    double larguraCodigoBarras = 415;
    std::vector<LogoForm> logos;
};

// The logos of the generic form: every bank of the generic form that has one (bank table), named
// as that form names them.
std::vector<LogoForm> logosGenericos();
// The logo of the bank whose slips print on a form of their own, its images named `nomes`.
LogoForm logoDoFormulario(Formulario formulario, std::array<QString, 4> nomes);

// A slip form: its four bands, filled by the builder from the layout.
class FormularioBoleto : public ReportForm {
public:
    explicit FormularioBoleto(const LayoutBoleto &layout);

    const LayoutBoleto layout;
    Band &QRBandComprovanteEntrega;
    Band &QRSubDetail1;
    Band &QRFichaRegistro;
    Band &bandDetalhe;

    Band &bandaDa(Parte parte);
    // The part's control of that base name (see nomeControle).
    Control &da(Parte parte, const QString &base) { return (*this)[nomeControle(base, parte)]; }
};

} // namespace billing
