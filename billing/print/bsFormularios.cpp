/*
 * Builds the controls of a slip form once, while the form is being constructed. FormularioBoleto
 * creates four bands, then a short-lived Construtor fills them: the delivery receipt from its own
 * table, and the other three parts from one shared grid whose rows are shifted and filtered per
 * part and per LayoutBoleto flag. Headers, titles and footers that differ between parts are added
 * in code around the tables. Control names are the contract with the code that fills the form:
 * nomeControle derives most of them from a base name and the part, and ReportForm::add raises if
 * one comes up twice.
 */
#include "billing/print/bsFormularios_p.h"

#include <QHash>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace billing {
namespace {

// Control styles of the layout tables.
enum Estilo : unsigned {
    // Bits that one row may combine, such as Negrito | Direita; adicionar turns them into control
    // properties.
    Normal = 0,
    Negrito = 1,
    Direita = 2,
    Centro = 4,
    // The control is created but starts invisible, as the QR picture does.
    Oculto = 8,
    Esticado = 16,
};

// Which forms and parts a row of the grid belongs to.
enum Marca : unsigned {
    // Zero sets no condition, so aceita lets such a row through in every part. Marks can be
    // combined with |, and then all of their conditions must hold.
    Sempre = 0,
    // Rows that replace each other carry opposite marks. txtUsoBanco stands in the grid twice, 94
    // px wide beside a CIP cell and 123 px wide without one; ComCip and SemCip let exactly one
    // through, since two would give the same name twice and raise.
    ComCip = 1,
    SemCip = 2,
    ComQr = 4,
    ComEndereco = 8,
    ComAvalista = 16, // not on the registration slip
    // Opposite of ComParcela: the due date takes the whole right column instead of sharing it with
    // the Parcela cell.
    VencimentoUnico = 32,
    ComParcela = 64,
    ComAsbace = 128,
    SemAsbace = 256,
};

// Legenda and Valor both become labels; the difference matters only to the reader of the tables
// and to the ASBACE naming in adicionar.
enum class Tipo { Legenda, Valor, Memo, Imagem, Horizontal, Vertical };

// One row of a layout table. Coordinates are those of the compensation slip; the other parts
// shift them. For rules, (x, y) - (x + w, y) or (x, y) - (x, y + h).
struct Item {
    unsigned marca;
    Tipo tipo;
    const char16_t *nome; // base name (suffixed per part); nullptr for fixed captions and rules
    // Design pixels. A rule has no extent across its direction: w is 0 for a vertical one and h is
    // 0 for a horizontal one.
    double x, y, w, h;
    // Already in pixels, so it goes into Control::fontPx without setFontPt; 0 for rules and
    // images.
    double fonte;
    unsigned estilo;
    // For many values this is just the control's own base name, a placeholder until the form is
    // filled.
    const char16_t *texto;
};

// With ReportForm's default side margins of 10 mm, about 38 px each, an A4 sheet 794 px wide
// leaves about 718 px, so 716 just fits.
constexpr double L = 716; // right edge of every part

// The slip grid shared by the payer's receipt, the registration slip and the compensation slip.
const Item kGrade[] = {
    // rules
    { Sempre, Tipo::Horizontal, nullptr, 0, 59, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 84, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 108, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 132, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 252, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 309, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 512, 156, L - 512, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 512, 180, L - 512, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 512, 204, L - 512, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 512, 228, L - 512, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 0, 36, 0, 273, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, L, 36, 0, 273, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 512, 36, 0, 216, 0, Normal, nullptr },
    { ComParcela, Tipo::Vertical, nullptr, 603, 36, 0, 23, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 125, 84, 0, 48, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 229, 84, 0, 48, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 309, 84, 0, 24, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 381, 84, 0, 48, 0, Normal, nullptr },
    { ComCip, Tipo::Vertical, nullptr, 96, 108, 0, 24, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 180, 108, 0, 24, 0, Normal, nullptr },
    // 36 to 59: local payment, due date
    { Sempre, Tipo::Legenda, u"lblLocalPagamento", 3, 37, 505, 9, 8, Normal,
        u"Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)" },
    { Sempre, Tipo::Valor, u"txtLocalPagamento", 8, 47, 502, 12, 11, Normal, u"txtLocalPagamento" },
    { VencimentoUnico, Tipo::Legenda, nullptr, 515, 37, 199, 9, 8, Normal, u"Vencimento" },
    { VencimentoUnico, Tipo::Valor, u"txtDataVencimento", 515, 45, 199, 14, 12, Negrito | Direita,
        u"00/00/0000" },
    { ComParcela, Tipo::Legenda, nullptr, 516, 37, 87, 9, 8, Centro, u"Parcela" },
    { ComParcela, Tipo::Valor, u"txtParcela", 516, 45, 87, 14, 12, Negrito | Centro,
        u"txtParcela" },
    { ComParcela, Tipo::Legenda, nullptr, 603, 37, 113, 9, 8, Centro, u"Vencimento" },
    { ComParcela, Tipo::Valor, u"txtDataVencimento", 603, 45, 113, 14, 12, Negrito | Centro,
        u"00/00/0000" },
    // 59 to 84: assignor
    { Sempre, Tipo::Legenda, u"lblNomeCedente", 3, 65, 44, 9, 8, Normal, u"Beneficiário" },
    { Sempre, Tipo::Valor, u"txtNomeCedente", 48, 63, 457, 12, 11, Normal, u"txtNomeCedente" },
    { ComEndereco, Tipo::Valor, u"txtEnderecoCedente", 8, 76, 503, 8, 7, Normal,
        u"txtEnderecoCedente" },
    { Sempre, Tipo::Legenda, nullptr, 515, 61, 199, 9, 8, Normal, u"Agência/Código Beneficiário" },
    { Sempre, Tipo::Valor, u"txtAgenciaCodigoCedente", 515, 70, 199, 12, 11, Direita,
        u"txtAgenciaCodigoCedente" },
    // 84 to 108
    { Sempre, Tipo::Legenda, nullptr, 3, 86, 120, 9, 8, Normal, u"Data do Documento" },
    { Sempre, Tipo::Legenda, nullptr, 128, 86, 99, 9, 8, Normal, u"Número do Documento" },
    { Sempre, Tipo::Legenda, nullptr, 232, 86, 75, 9, 8, Normal, u"Espécie Doc." },
    { Sempre, Tipo::Legenda, nullptr, 312, 86, 67, 9, 8, Normal, u"Aceite" },
    { Sempre, Tipo::Legenda, nullptr, 384, 86, 126, 9, 8, Normal, u"Data do Processamento" },
    { Sempre, Tipo::Legenda, nullptr, 515, 86, 199, 9, 8, Normal, u"Nosso Número" },
    { Sempre, Tipo::Valor, u"txtDataDocumento", 1, 95, 123, 12, 11, Centro, u"00/00/0000" },
    { Sempre, Tipo::Valor, u"txtNumeroDocumento", 126, 95, 102, 12, 11, Centro,
        u"txtNumeroDocumento" },
    { Sempre, Tipo::Valor, u"txtEspecieDocumento", 230, 95, 78, 12, 11, Centro, u"DM" },
    { Sempre, Tipo::Valor, u"txtAceite", 310, 95, 70, 12, 11, Centro, u"N" },
    { Sempre, Tipo::Valor, u"txtDataProcessamento", 382, 95, 129, 12, 11, Centro, u"00/00/0000" },
    { Sempre, Tipo::Valor, u"txtNossoNumero", 515, 95, 199, 12, 11, Direita, u"txtNossoNumero" },
    // 108 to 132
    { ComCip, Tipo::Legenda, nullptr, 3, 110, 91, 9, 8, Normal, u"Uso do Banco" },
    { SemCip, Tipo::Legenda, nullptr, 3, 110, 120, 9, 8, Normal, u"Uso do Banco" },
    { ComCip, Tipo::Legenda, nullptr, 99, 110, 24, 9, 8, Normal, u"CIP" },
    { Sempre, Tipo::Legenda, nullptr, 128, 110, 50, 9, 8, Normal, u"Carteira" },
    { Sempre, Tipo::Legenda, nullptr, 183, 110, 44, 9, 8, Normal, u"Espécie" },
    { Sempre, Tipo::Legenda, nullptr, 232, 110, 147, 9, 8, Normal, u"Quantidade" },
    { Sempre, Tipo::Legenda, nullptr, 384, 110, 126, 9, 8, Normal, u"Valor" },
    { Sempre, Tipo::Legenda, nullptr, 515, 110, 199, 9, 8, Normal, u"(=) Valor do Documento" },
    { ComCip, Tipo::Valor, u"txtUsoBanco", 1, 119, 94, 12, 11, Centro, u"txtUsoBanco" },
    { SemCip, Tipo::Valor, u"txtUsoBanco", 1, 119, 123, 12, 11, Centro, u"txtUsoBanco" },
    { ComCip, Tipo::Valor, u"txtCIP", 97, 119, 27, 12, 11, Centro, u"000" },
    { Sempre, Tipo::Valor, u"txtCarteira", 126, 119, 53, 12, 11, Centro, u"txtCarteira" },
    { Sempre, Tipo::Valor, u"txtEspecieMoeda", 181, 119, 47, 12, 11, Centro, u"R$" },
    { Sempre, Tipo::Valor, u"txtQuantidadeMoeda", 230, 119, 150, 12, 11, Centro,
        u"txtQuantidadeMoeda" },
    { Sempre, Tipo::Valor, u"txtValorMoeda", 382, 119, 129, 12, 11, Centro, u"txtValorMoeda" },
    { Sempre, Tipo::Valor, u"txtValorDocumento", 515, 118, 199, 14, 12, Negrito | Direita,
        u"0,00" },
    // 132 to 252: instructions and the amounts column
    { Sempre, Tipo::Legenda, u"lblInstrucoes", 3, 134, 505, 9, 8, Normal, u"Instruções" },
    { SemAsbace, Tipo::Memo, u"txtInstrucoes", 8, 145, 502, 105, 9, Normal, u"Linha 1" },
    { ComAsbace, Tipo::Memo, u"txtInstrucoes", 8, 145, 502, 92, 9, Normal, u"Linha 1" },
    { ComQr, Tipo::Imagem, u"ImgQRCode", 381, 140, 123, 97, 0, Esticado | Oculto, nullptr },
    { ComAsbace, Tipo::Valor, u"txtChaveASBACE", 5, 239, 504, 11, 8, Negrito, u"txtChaveASBACE" },
    { Sempre, Tipo::Legenda, nullptr, 515, 134, 199, 9, 8, Normal, u"(-) Desconto/Abatimento" },
    { Sempre, Tipo::Valor, u"txtValorDescontoAbatimento", 515, 143, 199, 12, 11, Direita, u"0,00" },
    { Sempre, Tipo::Legenda, u"lblOutrasDeducoes", 515, 158, 199, 9, 8, Normal,
        u"(-) Outras Deduções" },
    { Sempre, Tipo::Valor, u"txtValorDescontoAbatimentoB", 515, 167, 199, 12, 11, Direita,
        u"0,00" },
    { Sempre, Tipo::Legenda, nullptr, 515, 182, 199, 9, 8, Normal, u"(+) Mora/Multa" },
    { Sempre, Tipo::Valor, u"txtValorMoraMulta", 515, 191, 199, 12, 11, Direita, u"0,00" },
    { Sempre, Tipo::Legenda, u"lblOutrosAcrescimos", 515, 206, 199, 9, 8, Normal,
        u"(+) Outros Acréscimos" },
    { Sempre, Tipo::Valor, u"txtValorMoraMultaB", 515, 215, 199, 12, 11, Direita, u"0,00" },
    { Sempre, Tipo::Legenda, nullptr, 515, 230, 199, 9, 8, Normal, u"(=) Valor Cobrado" },
    { Sempre, Tipo::Valor, u"txtValorCobrado", 515, 239, 199, 12, 11, Direita, u"0,00" },
    // 252 to 309: payer and guarantor
    { Sempre, Tipo::Legenda, nullptr, 1, 256, 31, 9, 8, Normal, u"Pagador" },
    { Sempre, Tipo::Valor, u"txtSacadoNome", 32, 254, 475, 12, 11, Normal, u"txtSacadoNome" },
    { Sempre, Tipo::Valor, u"txtSacadoRuaNumeroComplemento", 32, 266, 475, 12, 11, Normal,
        u"txtSacadoRuaNumeroComplemento" },
    { Sempre, Tipo::Valor, u"txtSacadoCEPBairroCidadeEstado", 32, 278, 475, 12, 11, Normal,
        u"txtSacadoCEPBairroCidadeEstado" },
    { ComAvalista, Tipo::Legenda, u"lblSacadorAvalista", 3, 298, 66, 9, 8, Normal,
        u"Sacador / Avalista " },
    { ComAvalista, Tipo::Valor, u"txtSacadoAvalistaNome", 70, 297, 308, 11, 8, Negrito,
        u"txtSacadoAvalistaNome" },
    { ComAvalista, Tipo::Valor, u"txtSacadoAvalistaCPFCGC", 381, 297, 200, 11, 8, Negrito,
        u"txtSacadoAvalistaCPFCGC" },
    { Sempre, Tipo::Legenda, nullptr, 515, 255, 199, 9, 8, Normal, u"CPF/CNPJ do Pagador" },
    { Sempre, Tipo::Valor, u"txtSacadoCPFCGC", 528, 264, 186, 12, 11, Normal, u"txtSacadoCPFCGC" },
    { Sempre, Tipo::Legenda, nullptr, 515, 279, 199, 9, 8, Normal, u"Código de Baixa" },
    { Sempre, Tipo::Valor, u"txtCodigoBaixa", 528, 288, 186, 12, 11, Normal, u"txtCodigoBaixa" },
};

// The delivery receipt's own grid; its values are 9 px.
const Item kEntrega[] = {
    { Sempre, Tipo::Horizontal, nullptr, 0, 61, 440, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 84, 440, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 109, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 134, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Horizontal, nullptr, 0, 160, L, 0, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 0, 37, 0, 123, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, L, 37, 0, 123, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 300, 37, 0, 72, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 440, 37, 0, 72, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 85, 84, 0, 25, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 203, 84, 0, 25, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 150, 109, 0, 25, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 250, 109, 0, 25, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 480, 109, 0, 25, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 580, 109, 0, 25, 0, Normal, nullptr },
    { Sempre, Tipo::Vertical, nullptr, 617, 134, 0, 26, 0, Normal, nullptr },
    { Sempre, Tipo::Legenda, nullptr, 3, 39, 295, 9, 8, Normal, u"Beneficiário" },
    { Sempre, Tipo::Valor, u"txtNomeCedente", 3, 48, 295, 11, 9, Normal, u"txtNomeCedente" },
    { Sempre, Tipo::Legenda, nullptr, 304, 39, 134, 9, 8, Normal, u"Agência/Código Beneficiário" },
    { Sempre, Tipo::Valor, u"txtAgenciaCodigoCedente", 304, 48, 134, 11, 9, Normal,
        u"txtAgenciaCodigoCedente" },
    { Sempre, Tipo::Legenda, nullptr, 3, 63, 295, 9, 8, Normal, u"Pagador" },
    { Sempre, Tipo::Valor, u"txtSacadoNome", 3, 72, 295, 11, 9, Normal, u"txtSacadoNome" },
    { Sempre, Tipo::Legenda, nullptr, 304, 63, 134, 9, 8, Normal, u"Nosso Número" },
    { Sempre, Tipo::Valor, u"txtNossoNumero", 304, 72, 134, 11, 9, Normal, u"txtNossoNumero" },
    { Sempre, Tipo::Legenda, nullptr, 3, 86, 80, 9, 8, Normal, u"Vencimento" },
    { Sempre, Tipo::Valor, u"txtDataVencimento", 3, 96, 80, 11, 9, Normal, u"00/00/0000" },
    { Sempre, Tipo::Legenda, nullptr, 88, 86, 113, 9, 8, Normal, u"N. do Documento" },
    { Sempre, Tipo::Valor, u"txtNumeroDocumento", 88, 96, 113, 11, 9, Normal,
        u"txtNumeroDocumento" },
    { Sempre, Tipo::Legenda, nullptr, 206, 86, 92, 9, 8, Normal, u"Espécie Moeda" },
    { Sempre, Tipo::Valor, u"txtEspecieMoeda", 206, 96, 92, 11, 9, Normal, u"R$" },
    { Sempre, Tipo::Legenda, nullptr, 304, 86, 134, 9, 8, Normal, u"Valor do Documento" },
    { Sempre, Tipo::Valor, u"txtValorDocumento", 304, 96, 134, 11, 9, Normal, u"0,00" },
    { Sempre, Tipo::Legenda, nullptr, 443, 39, 271, 9, 8, Normal,
        u"Motivos de não entrega(para uso da empresa entregadora)" },
    { Sempre, Tipo::Legenda, nullptr, 443, 56, 74, 9, 7, Normal, u"(  ) Mudou-se" },
    { Sempre, Tipo::Legenda, nullptr, 443, 73, 74, 9, 7, Normal, u"(  ) Recusado" },
    { Sempre, Tipo::Legenda, nullptr, 443, 90, 74, 9, 7, Normal, u"(  ) Desconhecido" },
    { Sempre, Tipo::Legenda, nullptr, 518, 56, 92, 9, 7, Normal, u"(  ) Ausente" },
    { Sempre, Tipo::Legenda, nullptr, 518, 73, 92, 9, 7, Normal, u"(  ) Não Procurado" },
    { Sempre, Tipo::Legenda, nullptr, 518, 90, 92, 9, 7, Normal, u"(  ) Endereço insuficiente" },
    { Sempre, Tipo::Legenda, nullptr, 611, 56, 104, 9, 7, Normal, u"(  ) Não existe n. indicado" },
    { Sempre, Tipo::Legenda, nullptr, 611, 73, 104, 9, 7, Normal, u"(  ) Falecido" },
    { Sempre, Tipo::Legenda, nullptr, 611, 90, 104, 9, 7, Normal, u"(  ) Outros(anotar no verso)" },
    { Sempre, Tipo::Legenda, nullptr, 3, 111, 145, 9, 8, Normal, u"Recebi(emos) o bloqueto" },
    { Sempre, Tipo::Legenda, nullptr, 153, 111, 95, 9, 8, Normal, u"Data" },
    { Sempre, Tipo::Legenda, nullptr, 253, 111, 225, 9, 8, Normal, u"Assinatura" },
    { Sempre, Tipo::Legenda, nullptr, 483, 111, 95, 9, 8, Normal, u"Data" },
    { Sempre, Tipo::Legenda, nullptr, 583, 111, 131, 9, 8, Normal, u"Entregador" },
    { Sempre, Tipo::Legenda, u"lblLocalPagamento", 3, 136, 612, 9, 8, Normal,
        u"Local de Pagamento" },
    { Sempre, Tipo::Valor, u"txtLocalPagamento", 3, 146, 613, 11, 9, Normal, u"txtLocalPagamento" },
    { Sempre, Tipo::Legenda, nullptr, 620, 136, 94, 9, 8, Normal, u"Data Processamento" },
    { Sempre, Tipo::Valor, u"txtDataProcessamento", 620, 146, 94, 11, 9, Normal, u"00/00/0000" },
};

// The older vocabulary of the unregistered form.
const QHash<QString, QString> &vocabularioAntigo()
{
    // Keys are whole captions, because texto looks for an exact match. Pagador alone is replaced
    // while Recibo do Pagador is not, so tituloRecibo writes the unregistered title out. The last
    // key matches the third line of the cheque notice in rodape, which stands there as a string of
    // its own.
    static const QHash<QString, QString> v {
        { u"Beneficiário"_s, u"Cedente"_s },
        { u"Agência/Código Beneficiário"_s, u"Agência/Código Cedente"_s },
        { u"Pagador"_s, u"Sacado"_s },
        { u"CPF/CNPJ do Pagador"_s, u"CPF/CNPJ do Sacado"_s },
        { u"Data do Documento"_s, u"Data de Emissão"_s },
        { u"banco pagador."_s, u"banco sacado."_s },
    };
    return v;
}

// Our own simple logo: the bank's short name in white on a coloured plate. A logo that stands
// behind the bank-name label is a light plate with the emblem only.
QImage desenharLogo(const LogoForm &logo)
{
    // Each picture is painted once and then shared by the forms and parts that ask for it; QImage
    // copies share their pixels until one is changed.
    static QHash<QString, QImage> cache;
    // atrasDoNome changes the picture but is not in the key. That works because both functions
    // here that make a LogoForm take code, text and flag from the same bank row.
    const QString chave = logo.codigo + u'|' + logo.curto;
    if (const auto it = cache.constFind(chave); it != cache.cend()) return *it;
    const QString &curto = logo.curto;
    // A fixed colour per bank code, dark enough for white text.
    const QColor cor = QColor::fromHsv(logo.codigo.toInt() * 47 % 360, 200, 120);
    // True for the coloured plate with text. The hue above is the same in both styles: code 104
    // gives 104 * 47 = 4888, and 4888 % 360 = 208. A code that is not a number counts as 0.
    const bool placa = !logo.atrasDoNome;
    // The size of the logo box in cabecalho, so at design scale the stretched picture is drawn one
    // to one.
    QImage img(132, 32, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the rounded plate leaves the corners uncovered.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(placa ? cor : QColor(Qt::white));
    p.setPen(placa ? QPen(Qt::NoPen) : QPen(cor, 2));
    p.drawRoundedRect(QRectF(1, 1, 130, 30), 5, 5);
    // Drops the outline pen of the light style, so that the two circles are filled without a
    // border.
    p.setPen(Qt::NoPen);
    p.setBrush(placa ? QColor(Qt::white) : cor);
    p.drawEllipse(QRectF(6, 7, 18, 18));
    // The second circle takes the plate's own colour. Both are centred on (15, 16) with radii 9
    // and 4, which leaves a ring 5 px wide.
    p.setBrush(placa ? cor : QColor(Qt::white));
    p.drawEllipse(QRectF(11, 12, 8, 8));
    if (placa) {
        QFont f(u"Arial"_s);
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        // The pen was switched off for the circles, and drawText paints nothing without one.
        p.setPen(Qt::white);
        p.drawText(QRectF(28, 1, 102, 30), Qt::AlignCenter, curto);
    }
    // Painting must be finished before the image is copied into the cache and returned.
    p.end();
    cache.insert(chave, img);
    return img;
}

// Reads the layout and fills the form, both held by reference, so it must not outlive them. It
// lives for the one montar call in the form's constructor.
class Construtor {
public:
    Construtor(FormularioBoleto &form, const LayoutBoleto &layout)
        : m_form(form)
        , m_layout(layout)
    {
    }

    // Runs once per form; a second run would add the same names again and raise. The order of the
    // calls is also the creation order of the controls.
    void montar()
    {
        entrega();
        for (Parte p : kPartesGrade)
            grade(p);
    }

private:
    // Vertical shift of a part against the compensation slip's coordinates; the unregistered
    // payer's receipt is 30 px taller from its assignor block down.
    double deslocar(Parte p, double y) const
    {
        // The grid's bottom rule at 309 thus lands at 308 on the usual receipt and 305 on the
        // registration slip, and stays at 309 on the compensation slip.
        const double dy = p == Parte::Recibo ? -1 : p == Parte::Ficha ? -4 : 0;
        const bool maisAlto = m_layout.recibo == LayoutBoleto::SemRegistro && p == Parte::Recibo;
        // The extra 30 px start at y = 84, the rule under the assignor row. On the unregistered
        // receipt 59 becomes 58 but 84 becomes 113, so that row grows from 25 to 55 px and
        // everything below it moves as a block.
        return y + dy + (maisAlto && y >= 84 ? 30 : 0);
    }

    bool aceita(unsigned marca, Parte p) const
    {
        const LayoutBoleto &l = m_layout;
        // Each clause is one reason to refuse the row, and the whole is negated, so a new mark has
        // no effect until it gets a clause here. ComAvalista is the only one that looks at the
        // part; the others ask the layout.
        return !(((marca & ComCip) && !l.cip) || ((marca & SemCip) && l.cip)
            || ((marca & ComQr) && !l.qrCode) || ((marca & ComEndereco) && !l.enderecoCedente)
            || ((marca & ComAvalista) && p == Parte::Ficha)
            || ((marca & VencimentoUnico) && l.parcela) || ((marca & ComParcela) && !l.parcela)
            || ((marca & ComAsbace) && !l.chaveAsbace) || ((marca & SemAsbace) && l.chaveAsbace));
    }

    QString texto(const QString &s) const
    {
        // The second argument is the fallback, so a caption without an entry comes back unchanged.
        return m_layout.vocabularioAntigo ? vocabularioAntigo().value(s, s) : s;
    }
    // Turns a null text pointer into an empty string before the lookup.
    QString texto(const char16_t *t) const
    {
        return texto(t ? QStringView(t).toString() : QString());
    }

    // Makes one control from a table row. y and h come in separately because tabela has already
    // shifted them; i.y and i.h are the unshifted values and must not be used here.
    Control &adicionar(Parte p, const Item &i, double y, double h)
    {
        Control c;
        c.band = &m_form.bandaDa(p);
        c.name = i.nome ? nomeControle(QStringView(i.nome).toString(), p) : QString();
        // The ASBACE key is numbered 1, 2 and 3, where nomeControle would leave the receipt's name
        // without a number. The empty base makes nomeControle return the bare suffix for the other
        // two parts.
        if (i.tipo == Tipo::Valor && i.nome && QStringView(i.nome) == u"txtChaveASBACE")
            c.name = u"txtChaveASBACE"_s + (p == Parte::Recibo ? u"1"_s : nomeControle({}, p));
        c.rect = QRectF(i.x, y, i.w, h);
        c.fontPx = i.fonte;
        c.bold = i.estilo & Negrito;
        // Direita wins if a row sets both alignment bits; with neither, the text stands left.
        c.alignment = (i.estilo & Direita) ? Qt::AlignRight
            : (i.estilo & Centro)          ? Qt::AlignHCenter
                                           : Qt::AlignLeft;
        c.visible = !(i.estilo & Oculto);
        c.stretch = i.estilo & Esticado;
        switch (i.tipo) {
        case Tipo::Legenda:
        case Tipo::Valor:
            c.kind = ControlKind::Label;
            c.caption = texto(i.texto);
            break;
        case Tipo::Memo:
            c.kind = ControlKind::Memo;
            c.lines = QStringList { texto(i.texto) };
            break;
        case Tipo::Imagem:
            c.kind = ControlKind::Image;
            break;
        case Tipo::Horizontal:
            c.kind = ControlKind::HLine;
            break;
        case Tipo::Vertical:
            c.kind = ControlKind::VLine;
            break;
        }
        // The form keeps its controls in a deque, so this reference stays valid as more are added.
        return m_form.add(std::move(c));
    }

    // Adds the accepted rows of one table. deslocado is false for the delivery receipt, whose
    // table is already in that part's own coordinates.
    void tabela(Parte p, const Item *begin, const Item *end, bool deslocado)
    {
        for (const Item *i = begin; i != end; ++i) {
            if (!aceita(i->marca, p)) continue;
            const double y = deslocado ? deslocar(p, i->y) : i->y;
            // A vertical rule is shifted at both ends, so it stretches when the extra 30 px fall
            // inside it. On the unregistered receipt the rule from 36 to 309 runs from 35 to 338,
            // 303 px long instead of 273. Moving only its top would leave a gap at the foot.
            const double h
                = deslocado && i->tipo == Tipo::Vertical ? deslocar(p, i->y + i->h) - y : i->h;
            adicionar(p, *i, y, h);
        }
    }

    // Adds a single label outside the tables. Coordinates are taken as given, so callers shift
    // them where needed; the text still goes through the vocabulary.
    Control &legenda(Parte p, const QString &nome, QRectF r, double px, Qt::Alignment a,
        const QString &t, bool negrito = false)
    {
        Control c;
        c.band = &m_form.bandaDa(p);
        c.name = nome;
        c.rect = r;
        c.fontPx = px;
        c.alignment = a;
        c.caption = texto(t);
        c.bold = negrito;
        return m_form.add(std::move(c));
    }

    // One length serves both directions; any kind other than VLine, dotted lines included, runs
    // horizontally.
    void linha(Parte p, ControlKind k, double x, double y, double comprimento)
    {
        Control c;
        c.band = &m_form.bandaDa(p);
        c.kind = k;
        c.rect
            = k == ControlKind::VLine ? QRectF(x, y, 0, comprimento) : QRectF(x, y, comprimento, 0);
        m_form.add(std::move(c));
    }

    // Bank box, code box and the rule under them.
    void cabecalho(Parte p, double regua)
    {
        // Each logo gets its own image control on the same box, and nothing here hides any of
        // them. Choosing the one to show is left to the code that fills the form.
        for (const LogoForm &logo : m_layout.logos) {
            Control c;
            c.band = &m_form.bandaDa(p);
            // Indexed by the numeric value of Parte, so a LogoForm must list its names in the
            // order of that enum.
            c.name = logo.nomes[size_t(p)];
            c.kind = ControlKind::Image;
            c.rect = QRectF(2, 2, 132, 32);
            c.stretch = true;
            c.picture = desenharLogo(logo);
            m_form.add(std::move(c));
        }
        if (m_layout.nomeBanco) {
            Control &n = legenda(p, nomeControle(u"txtNomeBanco"_s, p), QRectF(2, 2, 132, 32), 13,
                Qt::AlignCenter, u"txtNomeBanco"_s, true);
            // Gives the label a white background, so where it is in front it covers a logo lying
            // in the same box.
            n.opaque = true;
            n.wordWrap = true;
        }
        // Both dividers end on the rule: with regua = 37 they start at 8 and are 29 px long.
        linha(p, ControlKind::VLine, 136, 8, regua - 8);
        linha(p, ControlKind::VLine, 220, 8, regua - 8);
        // The box starts at 6 and is regua - 7 high, so the bottom-aligned code stands 1 px above
        // the rule wherever that lies.
        legenda(p, nomeControle(u"txtCodigoBanco"_s, p), QRectF(137, 6, 82, regua - 7),
            p == Parte::Entrega ? 21 : 24, Qt::AlignHCenter | Qt::AlignBottom, u"000-0"_s, true);
        linha(p, ControlKind::HLine, 0, regua, L);
    }

    void entrega()
    {
        const Parte p = Parte::Entrega;
        cabecalho(p, 37);
        legenda(p, u"lblComprovanteEntrega"_s, QRectF(229, 12, 477, 20), 15, Qt::AlignRight,
            u"Comprovante de Entrega"_s);
        tabela(p, std::begin(kEntrega), std::end(kEntrega), false);
        // The cutting line is fixed at 173, below the table's last rule at 160. The band height in
        // alturas[0] has to leave room for it, as 187 does.
        linha(p, ControlKind::DottedLine, 0, 173, L);
    }

    // Fills one part that uses the shared grid: header, the title that differs by part, the table,
    // the corrections to it, then the footer.
    void grade(Parte p)
    {
        // kGrade has no rule at 36, because cabecalho draws it: at 35, 32 or 36 depending on the
        // part. The outer vertical rules of the table start from the same height.
        cabecalho(p, deslocar(p, 36));
        switch (p) {
        case Parte::Recibo:
            tituloRecibo();
            break;
        case Parte::Ficha:
            legenda(p, u"lblFichaCaixa"_s, QRectF(224, 8, 481, 22), 16, Qt::AlignRight,
                u"Ficha de Registro"_s);
            break;
        // The compensation slip. The suffix 3 is written out here, the same one nomeControle gives
        // this part.
        default:
            legenda(p, u"txtLinhaDigitavel3"_s, QRectF(225, 15, 481, 20), 16, Qt::AlignHCenter,
                u"00000.0000 00000.000000 00000.000000 0 00000000000000"_s, true);
            break;
        }
        tabela(p, std::begin(kGrade), std::end(kGrade), true);
        // Without the address line the cell has room for two rows: in grid coordinates the caption
        // moves up from 65 to 61 and the name down from 63 to 72. This must follow tabela, which
        // creates both controls.
        if (!m_layout.enderecoCedente) {
            // The name stands under its caption.
            Control &nome = m_form.da(p, u"txtNomeCedente"_s);
            // moveTo keeps the size; the width set next makes the name end at 510, just short of
            // the rule at 512.
            nome.rect.moveTo(8, deslocar(p, 72));
            nome.rect.setWidth(502);
            m_form.da(p, u"lblNomeCedente"_s).rect.moveTop(deslocar(p, 61));
        }
        if (m_layout.recibo == LayoutBoleto::SemRegistro && p == Parte::Recibo)
            blocoCedenteSemRegistro();
        rodape(p);
    }

    // The variants do not offer the same names. Generico has txtLinhaDigitavel, Caixa has
    // txtLinhaDigitavel4 and SemRegistro has no digit line on the receipt, so code that fills it
    // should ask has() before using operator[], which raises on an unknown name.
    void tituloRecibo()
    {
        const Parte p = Parte::Recibo;
        switch (m_layout.recibo) {
        case LayoutBoleto::Generico:
            legenda(p, u"lblReciboSacado"_s, QRectF(225, 12, 481, 20), 15, Qt::AlignRight,
                u"Recibo do Pagador"_s);
            legenda(p, u"txtLinhaDigitavel"_s, QRectF(224, 16, 481, 18), 15, Qt::AlignRight,
                u"00000.0000 00000.000000 00000.000000 0 00000000000000"_s, true);
            legenda(p, u"lblReciboPagador"_s, QRectF(224, 0, 481, 15), 13, Qt::AlignRight,
                u"lblReciboPagador"_s);
            break;
        case LayoutBoleto::Caixa:
            legenda(p, u"lblReciboSacado"_s, QRectF(581, 1, 125, 14), 12, Qt::AlignRight,
                u"Recibo do Pagador"_s);
            legenda(p, u"txtLinhaDigitavel4"_s, QRectF(224, 15, 481, 19), 16, Qt::AlignHCenter,
                u"00000.0000 00000.000000 00000.000000 0 00000000000000"_s, true);
            break;
        // The two captions share the width from 406 to 525, so they stand one above the other, at
        // 0 and 17.
        case LayoutBoleto::SemRegistro:
            legenda(p, u"lblCNR"_s, QRectF(225, 0, 300, 18), 16, Qt::AlignLeft,
                u"CNR - COBRANÇA NÃO REGISTRADA"_s);
            legenda(p, u"lblReciboSacado"_s, QRectF(406, 17, 300, 18), 16, Qt::AlignRight,
                u"Recibo do Sacado"_s);
            break;
        }
    }

    // The unregistered payer's receipt: assignor name, street and postal lines, and a box for
    // the bank's use, in the 30 px that push the rest of the grid down.
    void blocoCedenteSemRegistro()
    {
        const Parte p = Parte::Recibo;
        // Positions on the receipt itself, not shifted again. With enderecoCedente off the name
        // fills 71 to 83, these lines fill 83 to 95 and 96 to 108, and the next rule is at 113.
        // Each control's name doubles as its placeholder text.
        for (auto [nome, y] : { std::pair { u"txtCedenteRuaNumeroComplementoBairro"_s, 83.0 },
                 std::pair { u"txtCedenteCEPEstado"_s, 96.0 } })
            legenda(p, nome, QRectF(8, y, 502, 12), 11, Qt::AlignLeft, nome);
        // Closes the agency cell and opens the box below it, which runs down to the rule at 113.
        linha(p, ControlKind::HLine, 512, 83, L - 512);
        legenda(p, {}, QRectF(515, 85, 199, 9), 8, Qt::AlignLeft, u"Para Uso do Banco"_s);
    }

    void rodape(Parte p)
    {
        // The grid's bottom rule in this part, 338 on the unregistered receipt. The notices hang
        // from it, while the cutting lines use fixed positions and have to be kept in step by
        // hand.
        const double base = deslocar(p, 309);
        switch (p) {
        case Parte::Recibo: {
            const QStringList aviso {
                u"Recebimento através do cheque núm.                             do banco"_s,
                u"Esta quitação só terá validade após o pagamento do cheque pelo"_s,
                u"banco pagador."_s
            };
            // Lines follow every 9 px: 310, 319 and 328 on the usual receipt, 30 px lower on the
            // unregistered one. The vocabulary is applied line by line, so only the third can
            // change.
            for (int i = 0; i < aviso.size(); ++i)
                legenda(p, {}, QRectF(8, base + 2 + 9 * i, 450, 9), 8, Qt::AlignLeft, aviso[i]);
            legenda(
                p, {}, QRectF(516, base + 2, 198, 9), 8, Qt::AlignLeft, u"Autenticação mecânica"_s);
            // Has to lie below the notice, which ends at 337 or, on the unregistered receipt, at
            // 367, and inside the band height in alturas[1].
            double corte = m_layout.recibo == LayoutBoleto::SemRegistro ? 383 : 343;
            if (m_layout.recibo == LayoutBoleto::Caixa) {
                // legenda makes labels only, so the memo is put together here; its lines do not
                // pass through the vocabulary.
                Control c;
                c.band = &m_form.bandaDa(p);
                c.name = u"QRMemo1"_s;
                c.kind = ControlKind::Memo;
                c.rect = QRectF(43, 343, 633, 36);
                c.fontPx = 9;
                c.alignment = Qt::AlignHCenter;
                c.lines = QStringList {
                    u"SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)"_s,
                    u"Para pessoas com deficiência auditiva ou de fala: 0800 726 2492"_s,
                    u"Ouvidoria: 0800 725 7474    www.caixa.gov.br"_s,
                };
                m_form.add(std::move(c));
                // The memo takes 343 to 379, where the usual cut would run, so the line moves
                // below it.
                corte = 380;
            }
            linha(p, ControlKind::DottedLine, 0, corte, L);
            break;
        }
        case Parte::Ficha:
            legenda(
                p, {}, QRectF(516, base + 2, 198, 9), 8, Qt::AlignLeft, u"Autenticação mecânica"_s);
            // The caption above ends at 316. Layouts here that set alturas[2] give this band 339,
            // which leaves 6 px after the cut.
            linha(p, ControlKind::DottedLine, 0, 333, L);
            break;
        default: {
            legenda(p, {}, QRectF(516, 311, 200, 9), 8, Qt::AlignLeft,
                u"Autenticação mecânica - Ficha de Compensação"_s);
            Control c;
            c.band = &m_form.bandaDa(p);
            c.name = u"imgCodigoBarras3"_s;
            c.kind = ControlKind::Image;
            // Starts at 316, while the caption to its right ends at 320, so larguraCodigoBarras
            // must stay below 516 to keep the bars clear of the text.
            c.rect = QRectF(0, 316, m_layout.larguraCodigoBarras, 49);
            c.stretch = true;
            m_form.add(std::move(c));
            break;
        }
        }
    }

    FormularioBoleto &m_form;
    const LayoutBoleto &m_layout;
};

} // namespace

// Gives a base name its form in one part: txtNossoNumero becomes txtNossoNumeroEntrega,
// txtNossoNumero, txtNossoNumero2 or txtNossoNumero3. Controls are looked up by this exact text,
// so a changed suffix breaks every lookup that spells the name out.
QString nomeControle(const QString &base, Parte parte)
{
    switch (parte) {
    case Parte::Entrega:
        return base + u"Entrega"_s;
    case Parte::Recibo:
        return base;
    case Parte::Ficha:
        // The registration slip spells this one control txtCip2, while the receipt and the
        // compensation slip have txtCIP and txtCIP3.
        return (base == u"txtCIP"_s ? u"txtCip"_s : base) + u'2';
    case Parte::Compensacao:
        break;
    }
    return base + u'3';
}

// Serves forms made for one bank: code, short text and plate style come from the bank table, while
// the caller gives the four control names in the order of Parte.
LogoForm logoDoFormulario(Formulario formulario, std::array<QString, 4> nomes)
{
    const Banco &b = bancoDoFormulario(formulario);
    return { b.Codigo(), QString::fromUtf16(b.impressao.logo), b.impressao.logoAtrasDoNome,
        std::move(nomes) };
}

// Collects one logo for each bank that prints on the generic form and has one, in the order of
// bancos(). The control names contain the logo text, so two such banks must not share a text, or
// add would raise on the second.
std::vector<LogoForm> logosGenericos()
{
    std::vector<LogoForm> out;
    for (const Banco &b : bancos()) {
        // A null logo leaves the bank out. An empty text is still a logo and takes the fixed name
        // imgNomeBanco03 on the compensation slip.
        if (b.impressao.formulario != Formulario::Generico || !b.impressao.logo) continue;
        const QString s = QString::fromUtf16(b.impressao.logo);
        // The names as the form has them, with its exceptions.
        const bool um = s == u"Daycoval"_s || s == u"Fibra"_s || s == u"Pine"_s;
        // A text X normally gives imgNomeBancoEntregaX, imgNomeBancoX, imgNomeBancoX2 and
        // imgNomeBancoX3. Three texts get a 1 after the receipt's name, and one of them has a
        // small b in its registration slip name; lookups are exact, so these spellings must stay.
        out.push_back({ b.Codigo(), s, b.impressao.logoAtrasDoNome,
            { u"imgNomeBancoEntrega"_s + s, u"imgNomeBanco"_s + s + (um ? u"1"_s : QString()),
                s == u"Fibra"_s ? u"imgNomebancoFibra2"_s : u"imgNomeBanco"_s + s + u'2',
                s.isEmpty() ? u"imgNomeBanco03"_s : u"imgNomeBanco"_s + s + u'3' } });
    }
    return out;
}

// Members are initialised in the order the class declares them, whatever the order written here,
// and that decides how the addBand calls follow each other. alturas holds the heights of the
// delivery receipt, payer's receipt, registration slip and compensation slip, in that order.
FormularioBoleto::FormularioBoleto(const LayoutBoleto &l)
    : layout(l)
    , QRBandComprovanteEntrega(
          addBand(u"QRBandComprovanteEntrega"_s, BandKind::Title, l.alturas[0]))
    , QRSubDetail1(addBand(u"QRSubDetail1"_s, BandKind::SubDetail, l.alturas[1]))
    , QRFichaRegistro(addBand(u"QRFichaRegistro"_s, BandKind::SubDetail, l.alturas[2]))
    , bandDetalhe(addBand(u"bandDetalhe"_s, BandKind::Summary, l.alturas[3]))
{
    // Runs in the body because the builder reaches the bands through bandaDa, whose references
    // must be bound by then. Derived constructors run afterwards and find all controls in place.
    Construtor(*this, layout).montar();
}

// Ties each part to its band, for placing controls. The payer's receipt is QRSubDetail1, which its
// name does not tell.
Band &FormularioBoleto::bandaDa(Parte parte)
{
    switch (parte) {
    case Parte::Entrega:
        return QRBandComprovanteEntrega;
    case Parte::Recibo:
        return QRSubDetail1;
    case Parte::Ficha:
        return QRFichaRegistro;
    case Parte::Compensacao:
        break;
    }
    return bandDetalhe;
}

} // namespace billing
