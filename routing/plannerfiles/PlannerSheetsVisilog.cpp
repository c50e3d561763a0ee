/*
 * Builds the order and customer workbooks as sheets in memory and saves either of them through one
 * function. A column table gives each sheet its headings and widths, and the rows are then filled
 * by position, so table and row list have to change together. gravarPlanilhaVisilog receives the
 * sheet as a function and calls it only once it is settled that the file may be written, then
 * stages the file in the run.
 */
#include "routing/plannerfiles/PlannerSheetsVisilog.h"

#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace routing {
namespace {

// One column of a sheet. In both tables the width is the heading's length plus 3: "Documento" has
// 9 characters and gets 12, "CEP" has 3 and gets 6.
struct Coluna {
    const char16_t *header;
    double width;
};

// clang-format off
constexpr Coluna kPedidos[] = {
    { u"Documento", 12 },          { u"CNPJ Cliente", 15 },  { u"Nome", 7 },
    { u"Dt. Registro", 15 },       { u"Dt Prevista de Operacao", 26 },
    { u"Peso", 7 },                { u"Volume", 9 },         { u"Valor", 8 },
    { u"Tempo Servico", 16 },      { u"Inicio Janela", 16 }, { u"Fim Janela", 13 },
    { u"Endereco", 11 },           { u"Numero", 9 },         { u"Bairro", 9 },
    { u"Cidade", 9 },              { u"Estado (UF)", 14 },   { u"CEP", 6 },
    { u"Complemento", 14 },        { u"Referencia", 13 },    { u"Longitude", 12 },
    { u"Latitude", 11 },           { u"Obs.", 7 },           { u"Tipo Trans (D,I)", 19 },
    { u"Tipo Operacao", 16 },
};
// Counts the headings only. The 24 values that visilogPedidosSheet lists for a row are matched to
// them by position, which the compiler does not check.
static_assert(std::size(kPedidos) == 24);

// The order differs from kPedidos: here Latitude comes before Longitude, there Longitude comes
// first. Values copied from one row list to the other would end up swapped.
constexpr Coluna kClientes[] = {
    { u"ID_Entrada", 13 },         { u"CNPJ", 7 },               { u"Nome", 7 },
    { u"Endereco", 11 },           { u"Numero", 9 },             { u"Referencia", 13 },
    { u"Bairro", 9 },              { u"Cidade", 9 },             { u"Estado (UF)", 14 },
    { u"CEP", 6 },                 { u"Interface", 12 },         { u"Complemento", 14 },
    { u"Latitude", 11 },           { u"Longitude", 12 },         { u"Tipo Transp (D,I)", 20 },
    { u"Dt. Registro", 15 },       { u"Inicio Janela", 16 },     { u"Fim Janela", 13 },
    { u"Tempo Servico", 16 },      { u"Cod. Setor", 13 },        { u"Descr. Setor", 15 },
    { u"Cod. SubSetor", 16 },      { u"Descr. SubSetor", 18 },   { u"Cod Regiao", 13 },
    { u"Descr. Regiao", 16 },      { u"Obs.", 7 },               { u"Endere. Transp", 17 },
    { u"Num. Transp", 14 },        { u"CEP Transp", 13 },        { u"Bairro Transp", 16 },
    { u"Cidade Transp", 16 },      { u"Estado (UF) Transp", 21 },
    { u"Complemento Transp", 21 }, { u"Nome Transp", 14 },       { u"Latitude Transp", 18 },
    { u"Longitude Transp", 19 },
};
static_assert(std::size(kClientes) == 36);
// clang-format on

// The day format of the date column: what Portuguese Excel shows as "dd/mm/aaaa", written in
// the file's own (English) notation.
const auto kFormatoData = u"dd/mm/yyyy"_s;

// Makes the sheet with its columns and no rows. N is deduced from the table, so the same code
// serves both lengths.
template<std::size_t N> office::Sheet sheetOf(const QString &name, const Coluna (&colunas)[N])
{
    office::Sheet s;
    s.name = name;
    s.boldHeader = false;
    for (const Coluna &c : colunas)
        s.columns.append(office::Column {
            QString::fromUtf16(c.header), {}, office::Column::Align::General, c.width });
    return s;
}

// A text cell, or an empty cell for an empty text.
QVariant texto(const QString &s)
{
    // A null QVariant stands for the empty cell, so a missing text is not written as a string of
    // length zero.
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

office::Sheet visilogPedidosSheet(const std::vector<TPedidoRastreador> &pedidos)
{
    office::Sheet s = sheetOf(u"Pedidos_xls"_s, kPedidos);
    // Index 4 is "Dt Prevista de Operacao", counted from zero; a column inserted before it in
    // kPedidos moves the index. It is the one column given a number format, since "Dt. Registro"
    // is filled with text.
    s.columns[4].numberFormat = kFormatoData;
    s.rows.reserve(qsizetype(pedidos.size()));
    for (const TPedidoRastreador &p : pedidos) {
        // A planned date of 0 means none and leaves the cell empty; otherwise toDate would turn
        // the 0 into a real day.
        const QVariant data
            = p.DTPrevistaOperacao == 0 ? QVariant() : QVariant(text::toDate(p.DTPrevistaOperacao));
        s.rows.append(QVariantList { texto(p.Documento), texto(p.CNPJCliente), texto(p.Nome),
            texto(p.DTRegistro), data, p.Peso, p.Volume, p.Valor, p.TempoServico, p.InicioJanela,
            p.FimJanela, texto(p.Endereco), texto(p.Numero), texto(p.Bairro), texto(p.Cidade),
            texto(p.EstadoUF), texto(p.CEP), texto(p.Complemento), texto(p.Referencia), p.Longitude,
            p.Latitude, texto(p.Obs), texto(p.TipoTrans), texto(p.TipoOperacao) });
    }
    return s;
}

// Customers have no date cell: DTRegistro goes in as text. Coordinates, time windows and service
// time are passed as they are, without texto, so a zero among them is still written as a value.
office::Sheet visilogClientesSheet(const std::vector<TClienteRastreador> &clientes)
{
    office::Sheet s = sheetOf(u"Clientes_xls"_s, kClientes);
    s.rows.reserve(qsizetype(clientes.size()));
    for (const TClienteRastreador &c : clientes)
        s.rows.append(QVariantList { texto(c.IDEntrada), texto(c.CNPJ), texto(c.Nome),
            texto(c.Endereco), texto(c.Numero), texto(c.Referencia), texto(c.Bairro),
            texto(c.Cidade), texto(c.EstadoUF), texto(c.CEP), texto(c.Interfac),
            texto(c.Complemento), c.Latitude, c.Longitude, texto(c.TipoTransp), texto(c.DTRegistro),
            c.InicioJanela, c.FimJanela, c.TempoServico, texto(c.CodSetor), texto(c.DescSetor),
            texto(c.CodSubSetor), texto(c.DescSubSetor), texto(c.CodRegiao), texto(c.DescRegiao),
            texto(c.Obs), texto(c.EndereTransp), texto(c.NumTransp), texto(c.CepTransp),
            texto(c.BairroTransp), texto(c.CidadeTransp), texto(c.EstadoUFTransp),
            texto(c.ComplemTransp), texto(c.NomeTransp), c.LatitudeTransp, c.LongitudeTransp });
    return s;
}

// Returns the bare name, not the path, once the file is staged, and an empty string when the user
// keeps the existing file. The caller can tell from this whether there is anything to record.
QString gravarPlanilhaVisilog(const std::function<office::Sheet()> &sheet, const QString &folder,
    const QString &name, const PlannerProgress &progress)
{
    const QString path = QDir(folder).filePath(name);
    // An existing file is replaced only when the user says so; never one that appears later.
    FileRun::Existing existing = FileRun::Existing::Keep;
    if (QFileInfo::exists(path)) {
        if (ui::Dialogs::message(ui::MessageKind::Warning,
                u"O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"_s,
                { ui::Button::Yes, ui::Button::No })
            != ui::Button::Yes) {
            ui::Dialogs::warning(u"O arquivo "_s + path
                + u" não foi gravado: o arquivo existente foi mantido e nada foi registrado como "
                  u"enviado."_s);
            // Leaves before sheet() is called, so declining costs no building of rows and shows no
            // progress.
            return {};
        }
        existing = FileRun::Existing::Replace;
    }
    // Built before the progress call, which needs the number of rows, and outside the try below,
    // so a failure while building is not reported as an error of saving.
    const office::Sheet rows = sheet();
    if (progress.show) progress.show(int(rows.rows.size()), -1, QString());
    try {
        // The folder is the company's; a missing one is the error below, not created here.
        writeStaged(
            path, existing, [&](const QString &written) { office::writeXls(written, rows); });
    } catch (const std::exception &e) {
        ui::Dialogs::warning(u"Erro ao Salvar o arquivo no caminho "_s + path + u"\r\n"_s
            + QString::fromUtf8(e.what()));
        // The warning has already told the user the path and the reason, so the run is ended
        // without a second message.
        ui::silentAbort();
    }
    return name;
}

} // namespace routing
