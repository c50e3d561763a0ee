/*
 * Holds the table of route planners and the steps that turn ticked orders into their files.
 * walkTickedRows collects the order numbers and, through a format's addRow, the objects to write;
 * the format's write then makes the files. Generic and Visilog write from those collected lists
 * through gravarArquivoRoteirizador, while PathFind and Roadnet ignore the lists and read the
 * queries in PlannerRun::sources. Ravex has send in place of write. Tests can't be done by planner
 * name: a null member is what says that a planner lacks a step.
 */
#include "routing/plannerfiles/PlannerFormats.h"

#include "routing/plannerfiles/PlannerFileQueries.h"
#include "routing/plannerfiles/PlannerFilesPathFind.h"
#include "routing/plannerfiles/PlannerFilesRoadnet.h"
#include "routing/plannerfiles/PlannerHandoffs.h"
#include "routing/plannerfiles/PlannerMasterFiles.h"
#include "routing/plannerfiles/PlannerSheetsVisilog.h"
#include "routing/plannerfiles/PlannerTextFiles.h"
#include "routing/returns/ReturnImports.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "office/Spreadsheet.h"
#include "text/Characters.h"
#include "text/Numbers.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QThread>

#include <cmath>

using namespace Qt::StringLiterals;

namespace routing {
namespace {

// The mask "000000000.000000", for two values of every order.
QString fixed16(double v)
{
    // Nine digits, the point and six decimals make 16 characters: 12.5 becomes "000000012.500000".
    return text::formatZeroFilled(v, 9, 6);
}

QString nomeCampo(const PlannerRun &run)
{
    return run.porRazaoSocial ? u"RAZAO_SOCIAL"_s : u"NOME_FANTAZIA"_s;
}

// ---- the objects of a ticked row ----------------------------------------------------------------

// An order of the generic file and, the first time its customer is met, the customer.
void addGenericRow(PlannerWalk &walk, const ListRow &r, const PlannerRun &run)
{
    TPedidoRoteirizador o;
    // The filled-out code is also the key in walk.customers and the id of the customer record, so
    // order and customer carry the same text.
    o.idCliente = PreencheEsquerda(r.text(u"CODIGO_CLIENTE"_s), 15, u" "_s);
    o.numeroPedido = PreencheEsquerda(r.text(u"SEQUENCIAL_PEDIDO"_s), 15, u" "_s);
    o.pedidoInativo = PreencheDireita(r.text(u"PEDIDO_INATIVO"_s), 1, u" "_s);
    o.peso = fixed16(r.number(u"TOTAL_PESO"_s));
    o.volume = fixed16(r.number(u"TOTAL_QTDE"_s));
    o.situacaoPedido = r.text(u"SITUACAO"_s);
    o.situacaoIntegracao = u"E"_s;
    walk.lists.pedidos.push_back(o);
    // The order is already stored, so this return skips only the customer. Two orders of one
    // customer give two entries in pedidos and one in clientes.
    if (!walk.customers.insert(o.idCliente).second) return;
    TClienteRoteirizador c;
    c.id = o.idCliente;
    c.nome = PreencheDireita(r.text(nomeCampo(run)), 60, u" "_s);
    c.endereco = PreencheDireita(r.text(u"ENDERECO"_s), 50, u" "_s);
    c.cidade = PreencheDireita(r.text(u"CIDADE"_s), 30, u" "_s);
    c.estado = PreencheDireita(r.text(u"ESTADO"_s), 20, u" "_s);
    c.cep = PreencheEsquerda(r.text(u"CEP"_s), 10, u" "_s);
    c.telefone = PreencheEsquerda(r.text(u"TELEFONE"_s), 20, u" "_s);
    c.fax = PreencheEsquerda(r.text(u"FAX"_s), 20, u" "_s);
    walk.lists.clientes.push_back(c);
}

// An order row of the Visilog workbook and its customer when it is to be sent: on Pendentes
// only a customer never sent ("I") or to be sent again ("A"), each once.
void addVisilogRow(PlannerWalk &walk, const ListRow &r, const PlannerRun &run)
{
    // Used for both the order and the customer. On Pendentes the number is taken whole, otherwise
    // it is cut to 15 characters.
    const QString numero
        = run.pendentes ? r.text(u"NUMERO"_s) : text::cutToLength(r.text(u"NUMERO"_s), 15);
    TPedidoRastreador o;
    o.Documento = r.text(u"SEQUENCIAL_PEDIDO"_s);
    o.CNPJCliente = r.text(u"CODIGO_CLIENTE"_s);
    o.Nome = text::cutToLength(r.text(nomeCampo(run)), 50);
    // A missing delivery date is stored as 0, so no invalid date reaches fromDateTime.
    const QVariant entrega = r.value(u"DATA_ENTREGA"_s);
    o.DTPrevistaOperacao
        = db::isNull(entrega) || !entrega.isValid() ? 0 : text::fromDateTime(entrega.toDateTime());
    o.Peso = r.number(u"TOTAL_PESO"_s);
    o.Volume = r.number(u"TOTAL_QTDE"_s);
    o.Valor = r.number(u"VALOR_TOTAL"_s);
    o.TempoServico = r.number(u"TEMPO_SERVICO"_s);
    o.Endereco = text::cutToLength(r.text(u"ENDERECO"_s), 50);
    o.Numero = numero;
    o.Bairro = text::cutToLength(r.text(u"BAIRRO"_s), 30);
    o.Cidade = text::cutToLength(r.text(u"CIDADE"_s), 30);
    o.EstadoUF = r.text(u"UF"_s);
    o.CEP = r.text(u"CEP"_s);
    o.situacaoPedido = r.text(u"SITUACAO"_s);
    o.situacaoIntegracao = u"E"_s;
    walk.lists.pedidosRastreador.push_back(o);
    // Stays "A" outside Pendentes, and on Pendentes when the customer's row has
    // SITUACAO_INTEGRACAO "P". No row at all gives "I"; any other state returns, leaving the order
    // in the list without a customer.
    QString entrada = u"A"_s;
    if (run.pendentes) {
        // verificaCliente must be set whenever pendentes is. It is closed before the parameter
        // changes and opened again for each order row, also for a customer already collected.
        db::Query &q = *run.verificaCliente;
        q.close();
        q.param(u"CODIGO_CLIENTE"_s).setKey(r.number(u"CODIGO_CLIENTE"_s));
        q.open();
        if (q.isEmpty())
            entrada = u"I"_s;
        else if (q.fieldByName(u"SITUACAO_INTEGRACAO"_s).asString() != u"P")
            return;
    }
    // Reached only for a customer that is to be sent; later orders of the same customer stop here.
    if (!walk.customers.insert(o.CNPJCliente).second) return;
    TClienteRastreador c;
    c.IDEntrada = entrada;
    c.CNPJ = o.CNPJCliente;
    // Taken from the order, so the shortened texts are the same in both workbooks.
    c.Nome = o.Nome;
    c.Endereco = o.Endereco;
    c.Numero = numero;
    c.Bairro = o.Bairro;
    c.Cidade = o.Cidade;
    c.EstadoUF = o.EstadoUF;
    c.CEP = o.CEP;
    c.CodRegiao = r.text(u"SEQUENCIAL_REGIAO_VENDA"_s);
    c.DescRegiao = text::cutToLength(r.text(u"NOME"_s), 30);
    c.situacaoIntegracao = u"E"_s;
    walk.lists.clientesRastreador.push_back(c);
}

// ---- the writers ------------------------------------------------------------------------------

// The generic planner's text files and Visilog's workbooks, as gravarArquivoRoteirizador writes
// them.
const ArquivoRoteirizador kPedidosTexto { .prefixo = u"PED",
    .objetos = [](const PlannerLists &l) { return l.pedidos.size(); },
    .texto = [](const PlannerLists &l, const RecordProgress &p) { return pedFile(l.pedidos, p); },
    .planilha = nullptr };
const ArquivoRoteirizador kClientesTexto { .prefixo = u"CLI",
    .objetos = [](const PlannerLists &l) { return l.clientes.size(); },
    .texto = [](const PlannerLists &l, const RecordProgress &p) { return cliFile(l.clientes, p); },
    .planilha = nullptr };
// texto is null, and that is what sends gravarArquivoRoteirizador down the workbook branch; a text
// kind leaves planilha null instead.
const ArquivoRoteirizador kPedidosPlanilha { .prefixo = u"PED",
    .objetos = [](const PlannerLists &l) { return l.pedidosRastreador.size(); },
    .texto = nullptr,
    .planilha = [](const PlannerLists &l) { return visilogPedidosSheet(l.pedidosRastreador); } };
const ArquivoRoteirizador kClientesPlanilha { .prefixo = u"CLI",
    .objetos = [](const PlannerLists &l) { return l.clientesRastreador.size(); },
    .texto = nullptr,
    .planilha = [](const PlannerLists &l) { return visilogClientesSheet(l.clientesRastreador); } };

// The customer file CLI (when there is a customer), then the order file PED.
PlannerOutput writeGeneric(const PlannerLists &lists, const PlannerRun &run)
{
    // Only the customer file depends on its list having entries; the order file is written in any
    // case. The result names the order file alone, whereas writeVisilog also reports the customer
    // file.
    if (!lists.clientes.empty()) gravarArquivoRoteirizador(lists, kClientesTexto, run);
    return { .written = true,
        .orderFile = gravarArquivoRoteirizador(lists, kPedidosTexto, run),
        .orders = lists.pedidos.size() };
}

// The customer workbook (when a customer is to be sent), then the order workbook; a workbook
// the user kept ends the run with nothing written or recorded.
PlannerOutput writeVisilog(const PlannerLists &lists, const PlannerRun &run)
{
    PlannerOutput out;
    if (!lists.clientesRastreador.empty()) {
        out.customerFile = gravarArquivoRoteirizador(lists, kClientesPlanilha, run);
        // An empty name means that no workbook was written. Leaving here keeps the order workbook
        // from being started without its customers.
        if (out.customerFile.isEmpty()) return {};
        out.customers = lists.clientesRastreador.size();
    }
    out.orderFile = gravarArquivoRoteirizador(lists, kPedidosPlanilha, run);
    // Returns a fresh result, so the customer file and count set above are not reported either.
    if (out.orderFile.isEmpty()) return {};
    out.orders = lists.pedidosRastreador.size();
    out.written = true;
    return out;
}

// Only replaces the statements; the writers open them afterwards, so this has to come first. The
// customer text is the one that depends on the database's dialect.
void prepareSources(const PlannerSources &s)
{
    s.cliente->setSql(remessaClienteSql(s.cliente->database().dialect()));
    s.produto->setSql(remessaProdutoSql());
    s.pedido->setSql(remessaPedidoSql());
    s.itens->setSql(remessaItensPedidoSql());
}

// Counts the orders the writer listed, not lines, so the item lines of Roadnet's second file do
// not enter into it.
PlannerOutput carried(const OrderFileResult &orders)
{
    return { .written = true, .orderFile = orders.fileName, .orders = orders.orders.size() };
}

// Customers, products, then the orders with their items, of the orders under key 1.
PlannerOutput writePathFind(const PlannerLists &, const PlannerRun &run)
{
    // The lists go unused because PathFind has no addRow; the orders come from the source queries.
    // The false passed below marks a normal run, not an initial load.
    const PlannerSources &s = run.sources;
    prepareSources(s);
    writeMasterFile(kPathFindClientes, run.folder, run.company, false, *s.cliente, run.progress);
    writeMasterFile(kPathFindProdutos, run.folder, run.company, false, *s.produto, run.progress);
    return carried(
        ExportaPedidosPathFind(run.folder, run.company, *s.pedido, *s.itens, run.progress));
}

// Customers, then the order and item files, of the orders under key 1.
PlannerOutput writeRoadnet(const PlannerLists &, const PlannerRun &run)
{
    const PlannerSources &s = run.sources;
    prepareSources(s);
    writeMasterFile(kRoadnetClientes, run.folder, run.company, false, *s.cliente, run.progress);
    return carried(
        ExportaPedidosRoadnet(run.folder, run.company, *s.pedido, *s.itens, run.progress));
}

// ---- the table ----------------------------------------------------------------------------------

const InitialLoads kPathFindLoads { .customers = &kPathFindClientes,
    .products = &kPathFindProdutos,
    .vehicles = ExportaVeiculosPathFind };
// Ravex registers the vehicles with the monitoring provider; customers and products it has.
const InitialLoads kRavexLoads { .sendVehicles = enviarVeiculosRavex };
const InitialLoads kRoadnetLoads { .customers = &kRoadnetClientes, .products = &kRoadnetProdutos };

// Rows are found by layout, so their order does not matter. Without addRow only order numbers are
// collected; without write, gerarFormat picks another row. Ravex is the one row with a null write,
// and so also without a success text.
const PlannerFormat kFormats[] = {
    { .layout = PlannerLayout::Generic,
        .caption = u"Integração Pedidos Roteirizador",
        .planner = u"genérico",
        .importReturn = nullptr,
        .initialLoads = nullptr,
        .send = nullptr,
        .undoesRoutes = true,
        .addRow = addGenericRow,
        .write = writeGeneric,
        .success = u"Arquivo gerado com sucesso!" },
    { .layout = PlannerLayout::Visilog,
        .caption = u"Integração Pedidos - Visilog",
        .planner = u"Visilog",
        .importReturn = importaRotasVisilog,
        .initialLoads = nullptr,
        .send = nullptr,
        .undoesRoutes = true,
        .addRow = addVisilogRow,
        .write = writeVisilog,
        .success = u"Arquivo gerado com sucesso!" },
    { .layout = PlannerLayout::PathFind,
        .caption = u"Integração Pedidos Pathfind",
        .planner = u"PathFind",
        .importReturn = importaRetornoPathFind,
        .initialLoads = &kPathFindLoads,
        .send = nullptr,
        .undoesRoutes = true,
        .addRow = nullptr,
        .write = writePathFind,
        .success = u"Arquivos gerados com sucesso!" },
    { .layout = PlannerLayout::Ravex,
        .caption = u"Integração Pedidos Ravex 2.0",
        .planner = u"Ravex",
        .importReturn = processaRetornoRavex,
        .initialLoads = &kRavexLoads,
        .send = enviarPedidosRavex,
        .undoesRoutes = false,
        .addRow = nullptr,
        .write = nullptr,
        .success = nullptr },
    { .layout = PlannerLayout::Roadnet,
        .caption = u"Integração Pedidos Roadnet",
        .planner = u"Roadnet",
        .importReturn = importaRetornoRoadnet,
        .initialLoads = &kRoadnetLoads,
        .send = nullptr,
        .undoesRoutes = true,
        .addRow = nullptr,
        .write = writeRoadnet,
        .success = u"Arquivos gerados com sucesso!" },
};

// A text file's name from the server's clock, claimed in the open run. A name another file or
// run holds (a second Gerar within the same second, another workstation) gives way to a later
// second's, for a few seconds; then stage() says that it is taken.
QString claimedTextName(const QString &prefix, const PlannerRun &run)
{
    // Without an open run there is nothing to claim in, and the first name is returned. Otherwise
    // up to 13 attempts are made with 250 ms between them, about 3 seconds in which the calling
    // thread waits. The name changes with the clock, so several attempts may try the same one. The
    // last name is returned even if its claim failed.
    FileRun *files = FileRun::current();
    for (int attempt = 0;; ++attempt) {
        const QString name = plannerFileName(prefix, DataHoraServidor(), u".txt"_s);
        if (!files || files->claim(QDir(run.folder).filePath(name)) || attempt == 12) return name;
        QThread::msleep(250);
    }
}

const auto kPastaNaoConfigurada
    = u"OPERAÇÃO NÃO PERMITIDA! É necessário configurar o \"Caminho Arquivo Exportação\" nos "
      u"Parâmetros Venda aba \"Roteirização\". Por favor verifique."_s;

} // namespace

// Built once per walk so that each value is found by name without searching the columns again.
// Keys are upper case and value() does not convert, so callers must ask in upper case. Of two
// columns with the same name the later one wins.
ListRow::Fields ListRow::fieldsOf(const db::DataSet &list)
{
    Fields f;
    for (int i = 0; i < list.fieldDefs().size(); ++i)
        f.insert(list.fieldDefs()[i].name.toUpper(), i);
    return f;
}

ListRow::ListRow(const db::DataSet &list, const Fields &fields, int row)
    : list_(list)
    , fields_(fields)
    , row_(row)
{
}

QVariant ListRow::value(const QString &field) const
{
    // A column the list does not have reads as null instead of failing: text and number then treat
    // it like an empty field, and a misspelt name goes unnoticed.
    const auto at = fields_.constFind(field);
    return at == fields_.cend() ? db::null() : list_.valueAt(row_, *at);
}

QString ListRow::text(const QString &field) const
{
    // Uses the process-wide decimal separator, so the text of a fractional number follows those
    // settings.
    return VariantToText(value(field), text::formatSettings().decimalSeparator);
}

double ListRow::number(const QString &field) const
{
    const QVariant v = value(field);
    return db::isNull(v) || !v.isValid() ? 0 : v.toDouble();
}

namespace {

// A view without ownership: the rows must live as long as the ExtraPlannerFormats object that set
// them.
std::span<const PlannerFormat> extraFormats;

} // namespace

// Searches the built-in rows first, so an extra row cannot replace one with the same layout. An
// unknown layout gives null, which callers have to test.
const PlannerFormat *findPlannerFormat(int layout)
{
    for (const std::span<const PlannerFormat> rows :
        { std::span<const PlannerFormat>(kFormats), extraFormats })
        for (const PlannerFormat &f : rows)
            if (int(f.layout) == layout) return &f;
    return nullptr;
}

// Extra rows last as long as this object, and only one set can be in place at a time. Q_ASSERT
// checks that in debug builds; in release builds a second set would simply replace the first.
ExtraPlannerFormats::ExtraPlannerFormats(std::span<const PlannerFormat> rows)
{
    Q_ASSERT(extraFormats.empty());
    extraFormats = rows;
}

ExtraPlannerFormats::~ExtraPlannerFormats()
{
    extraFormats = {};
}

// An unknown layout, or one without write such as Ravex, falls back to the kGerarWithoutFiles row.
// That row is dereferenced untested, so it must stay in the table.
const PlannerFormat &gerarFormat(int layout)
{
    const PlannerFormat *f = findPlannerFormat(layout);
    return f && f->write ? *f : *findPlannerFormat(int(kGerarWithoutFiles));
}

// Keeps the order of rows, which becomes the order of records in the files. An inactive list gives
// an empty walk.
PlannerWalk walkTickedRows(const PlannerFormat &format, const db::DataSet &list,
    const QList<int> &rows, const PlannerRun &run)
{
    PlannerWalk walk;
    if (!list.active()) return walk;
    const ListRow::Fields fields = ListRow::fieldsOf(list);
    for (int row : rows) {
        const ListRow r(list, fields, row);
        // A null SELECIONADO reads as 0, so the row counts as not ticked.
        if (r.number(u"SELECIONADO"_s) != 1) continue;
        // Collected for every format, also those without addRow. Rounding keeps a double just
        // below a whole number from losing one.
        walk.orders.push_back(std::llround(r.number(u"SEQUENCIAL_PEDIDO"_s)));
        if (format.addRow) format.addRow(walk, r, run);
    }
    return walk;
}

void requireExportFolder(const PlannerRun &run)
{
    // A folder of blanks alone counts as not configured. The progress display is hidden before
    // silentAbort, because the abort ends the run there.
    if (!run.folder.trimmed().isEmpty()) return;
    ui::Dialogs::error(kPastaNaoConfigurada);
    if (run.progress.hide) run.progress.hide();
    ui::silentAbort();
}

// Whether texto is set decides both the naming and the writing. Returns the file name without its
// folder for a text file, and an empty name for a workbook that was not written.
QString gravarArquivoRoteirizador(
    const PlannerLists &lists, const ArquivoRoteirizador &kind, const PlannerRun &run)
{
    requireExportFolder(run);
    const QString prefix = QString::fromUtf16(kind.prefixo);
    // A text name is claimed in the open run; a workbook name is taken from the clock as it is,
    // and gravarPlanilhaVisilog deals with it.
    const QString name = kind.texto ? claimedTextName(prefix, run)
                                    : plannerFileName(prefix, DataHoraServidor(), u".xls"_s);
    ProgressSteps steps(
        run.progress, int(kind.objetos(lists)), u"Gerando Arquivo "_s + name + u"..."_s);
    if (!kind.texto)
        return gravarPlanilhaVisilog(
            [&] { return kind.planilha(lists); }, run.folder, name, run.progress);
    // The bar moves and pending events run now and then, not after every line: moving the bar
    // repaints it at once, which for every line cost more than writing the line.
    const RecordProgress step = [&steps](int i) { steps.step(i); };
    // The whole text is built before writePlannerFile is called, so an error while building it
    // comes before any writing. The callback refers to steps and is used only within this call.
    writePlannerFile(run.folder, name, kind.texto(lists, step));
    return name;
}

} // namespace routing
