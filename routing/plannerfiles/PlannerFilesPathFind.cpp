/*
 * Turns query rows into PathFind's fixed-width records. Constexpr tables give the fields of a
 * record in output order, and a RecordWriter takes one text per value field. Customers and
 * products go to writeMasterFile with a MasterFile description, while orders and vehicles have
 * their own loops: open the source, fix the file name, build the whole text in one string, save
 * it. Blanks, zeros and constants in a table take no value, so a column list must match just the
 * FormataCampo entries, in the same order.
 */
#include "routing/plannerfiles/PlannerFilesPathFind.h"

#include "routing/plannerfiles/PlannerMasterFiles.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace routing {
namespace {

// clang-format off
constexpr text::Field kCliente[] = {
    text::constant("tipo de registro", u"10"),
    FormataCampo("CODIGO_CLIENTE", 'A', 15, folded),
    FormataCampo("RAZAO_SOCIAL",   'A', 30, folded),
    FormataCampo("ENDERECO",       'A', 50, folded),
    FormataCampo("MUNICIPIO",      'A', 30, folded),
    FormataCampo("BAIRRO",         'A', 30, folded),
    FormataCampo("ESTADO",         'A', 20, folded),
    FormataCampo("CEP",            'A', 10),
    FormataCampo("CANAL",          'A', 5),
    FormataCampo("SITUACAO",       'A', 1),
    FormataCampo("LATITUDE",       'A', 10),
    text::blanks(1),
    FormataCampo("LONGITUDE",      'A', 10),
    text::blanks(1),
    FormataCampo("HORA_INICIAL",   'A', 4),
    FormataCampo("HORA_FINAL",     'A', 4),
    FormataCampo("CNPJ",           'A', 14),
};
// The widths add up to the record length: 2 + 15 + 30 + 50 = 97 up to ENDERECO, 237 at CNPJ.
// Widening a field without changing the total stops the build.
static_assert(text::widthOf(kCliente) == 237);

// Seven of the ten entries take a value; the blanks and the two runs of zeros come from the table
// itself, so kProdutoPathFindFields leaves them out.
constexpr text::Field kProduto[] = {
    FormataCampo("CODIGO_PRODUTO",   'A', 15),
    FormataCampo("SEQUENCIAL_LINHA", 'A', 10),
    FormataCampo("DESCRICAO",        'A', 60),
    text::blanks(2),
    FormataCampo("QUANTIDADE_CAIXA", 'N', 5),
    FormataCampo("PESO_BRUTO",       'N', 15),
    FormataCampo("PESO_LIQUIDO",     'N', 15),
    text::zeros(15),
    text::zeros(15),
    FormataCampo("SITUACAO",         'A', 1),
};
static_assert(text::widthOf(kProduto) == 153);

// Starts with 15 + 1 + 3 = 19 blanks, so the customer code begins in column 20. The nine value
// entries are filled in the order in which ExportaPedidosPathFind names its columns; no assertion
// here compares the two lists, so change them together.
constexpr text::Field kPedido[] = {
    text::blanks(15),
    text::blanks(1),
    text::blanks(3),
    FormataCampo("CODIGO_CLIENTE",       'A', 15),
    FormataCampo("TIPO_ENTREGA",         'A', 1),
    FormataCampo("ANO",                  'N', 4),
    FormataCampo("MES",                  'N', 2),
    FormataCampo("DIA",                  'N', 2),
    FormataCampo("SEQUENCIAL_PEDIDO",    'N', 15),
    text::blanks(3),
    FormataCampo("CODIGO_REPRESENTANTE", 'N', 8),
    FormataCampo("NOME_REPRESENTANTE",   'A', 40),
    FormataCampo("VALOR_TOTAL",          'N', 9),
};
static_assert(text::widthOf(kPedido) == 118);

// Takes four values, in the order of itemColumns in ExportaPedidosPathFind; the 16 zeros stand
// between the third and the fourth.
constexpr text::Field kItem[] = {
    FormataCampo("CODIGO_PRODUTO",   'A', 15),
    FormataCampo("PESO_BRUTO",       'N', 15),
    FormataCampo("VOLUME",           'N', 15),
    text::zeros(16),
    FormataCampo("QUANTIDADE_CAIXA", 'N', 7),
};
static_assert(text::widthOf(kItem) == 68);

// Takes five values, with 4 + 3 + 7 = 14 zeros between CAPACIDADE_CARGA and CAPACIDADE_M3. The
// name list in ExportaVeiculosPathFind has to keep this order.
constexpr text::Field kVeiculo[] = {
    FormataCampo("NUMERO_PLACA",     'A', 20),
    FormataCampo("CODIGO",           'N', 15),
    FormataCampo("SITUACAO",         'N', 3),
    FormataCampo("CAPACIDADE_CARGA", 'N', 9),
    text::zeros(4),
    text::zeros(3),
    text::zeros(7),
    FormataCampo("CAPACIDADE_M3",    'N', 10),
};
static_assert(text::widthOf(kVeiculo) == 71);
// clang-format on

const auto kCrLf = u"\r\n"_s;

// The fields of a source, resolved once by name.
std::vector<const db::Field *> fieldsOf(db::Query &q, std::initializer_list<const char *> names)
{
    // Keeps the order of the names, which callers use by position: f[5] is the order number, f[1]
    // the vehicle's CODIGO. The pointers refer to the query's own fields, so they give the current
    // row's values after each next() and must not outlive the query.
    std::vector<const db::Field *> out;
    for (const char *n : names)
        out.push_back(&q.fieldByName(QString::fromLatin1(n)));
    return out;
}

// Catches around each close, so one that throws neither leaves the next query open nor replaces
// the error that ended the writer.
void closeAll(std::initializer_list<db::Query *> queries)
{
    for (db::Query *q : queries)
        try {
            q->close();
        } catch (...) {
        }
}

} // namespace

// The width repeats the number asserted below the table; a record that changes length needs both
// changed.
const text::Layout kPathFindCliente { "cliente", 237, kCliente };
const text::Layout kPathFindProduto { "produto", 153, kProduto };
const text::Layout kPathFindPedido { "pedido", 118, kPedido };
const text::Layout kPathFindItem { "item do pedido", 68, kItem };
const text::Layout kPathFindVeiculo { "veículo", 71, kVeiculo };

} // namespace routing

using namespace routing;

namespace {
constexpr const char *kProdutoPathFindFields[] = {
    "CODIGO_PRODUTO",
    "SEQUENCIAL_LINHA",
    "DESCRICAO",
    "QUANTIDADE_CAIXA",
    "PESO_BRUTO",
    "PESO_LIQUIDO",
    "SITUACAO",
};
} // namespace

const MasterFile routing::kPathFindClientes { .what = u"clientes",
    .prefix = u"REMESSA_CLIENTE",
    .record = u"Cliente ",
    .fields = kClienteFields,
    .layout = &kPathFindCliente,
    .line = nullptr,
    .initialLoadOpensAsSet = false,
    .hidesProgress = false };
// Stops the build when the column list and the value entries of kCliente are out of step, which
// would put values into the wrong fields.
static_assert(takesInOrder(kCliente, kClienteFields));
// initialLoadOpensAsSet is true because the initial-load product query has no company parameter to
// fill in.
const MasterFile routing::kPathFindProdutos { .what = u"produtos",
    .prefix = u"REMESSA_PRODUTO",
    .record = u"Produto ",
    .fields = kProdutoPathFindFields,
    .layout = &kPathFindProduto,
    .line = nullptr,
    .initialLoadOpensAsSet = true,
    .hidesProgress = true };
static_assert(takesInOrder(kProduto, kProdutoPathFindFields));

QString ExportaClientesPathFind(
    const QString &Folder, int CodigoEmpresa, db::Query &Query, const PlannerProgress &progress)
{
    // The false stands where ExportaProdutosPathFind passes CargaInicial; customers have no such
    // switch.
    return writeMasterFile(kPathFindClientes, Folder, CodigoEmpresa, false, Query, progress);
}

void ExportaProdutosPathFind(const QString &Folder, int CodigoEmpresa, bool CargaInicial,
    db::Query &Query, const PlannerProgress &progress)
{
    writeMasterFile(kPathFindProdutos, Folder, CodigoEmpresa, CargaInicial, Query, progress);
}

// Writes an order's 118 characters, then 68 for each item, then CR LF: with two items, 118 + 2 *
// 68 = 254 characters before the line end. Only QueryPedidos is stepped through; the items are
// fetched from QueryItens by row and column number.
OrderFileResult ExportaPedidosPathFind(const QString &Folder, int CodigoEmpresa,
    db::Query &QueryPedidos, db::Query &QueryItens, const PlannerProgress &progress)
{
    OrderFileResult result;
    runWriter(
        u"pedidos"_s,
        [&] {
            openSource(QueryPedidos, CodigoEmpresa);
            openSource(QueryItens, CodigoEmpresa);
            // Made before the name is chosen, since the free name is looked for in this folder.
            createFolder(Folder);
            result.fileName = plannerFilePath(Folder, u"REMESSA_PEDIDO"_s, DataHoraServidor());
            ProgressSteps steps(progress, QueryPedidos.recordCount(),
                u"Gerando arquivo "_s + result.fileName + u"..."_s);

            // The items of every order, in one statement ordered by order.
            const int itemColumns[] = { QueryItens.fieldByName(u"CODIGO_PRODUTO"_s).index(),
                QueryItens.fieldByName(u"PESO_BRUTO"_s).index(),
                QueryItens.fieldByName(u"VOLUME"_s).index(),
                QueryItens.fieldByName(u"QUANTIDADE_CAIXA"_s).index() };
            // Gives, for an order number as text, its first row in QueryItens and its number of
            // rows. One range can describe an order only while its rows lie together, hence the
            // need for the statement's ordering.
            const QHash<QString, std::pair<int, int>> itens = rowsByOrder(QueryItens);

            const auto f = fieldsOf(QueryPedidos,
                { "CODIGO_CLIENTE", "TIPO_ENTREGA", "ANO", "MES", "DIA", "SEQUENCIAL_PEDIDO",
                    "CODIGO_REPRESENTANTE", "NOME_REPRESENTANTE", "VALOR_TOTAL" });
            const db::Field &situacao = QueryPedidos.fieldByName(u"SITUACAO"_s);
            QString out;
            int i = 0;
            for (QueryPedidos.first(); !QueryPedidos.eof(); QueryPedidos.next(), ++i) {
                steps.step(i);
                // Read before the try, so that the handler can name the order.
                const QString pedido = fieldText(*f[5]);
                try {
                    text::RecordWriter r(kPathFindPedido);
                    for (const db::Field *field : f)
                        r << fieldText(*field);
                    r.finishInto(out);
                    // A range of (4, 3) gives rows 4, 5 and 6; an order without items gets (0, 0),
                    // and the loop does not run.
                    const auto range = itens.value(pedido, { 0, 0 });
                    for (int row = range.first; row < range.first + range.second; ++row) {
                        text::RecordWriter item(kPathFindItem);
                        for (int column : itemColumns)
                            item << valueText(QueryItens.valueAt(row, column));
                        item.finishInto(out);
                    }
                } catch (const text::RecordError &e) {
                    recordFailed(u"Pedido "_s + pedido, e);
                }
                // The line ends after the order's last item, also for an order without items.
                out += kCrLf;
                // Pairs the order with the SITUACAO read in this row, also when it has no items.
                result.orders.push_back({ pedido, fieldText(situacao) });
            }
            savePlannerFile(result.fileName, out);
            if (progress.hide) progress.hide();
        },
        [&] {
            closeAll({ &QueryPedidos, &QueryItens });
        });
    return result;
}

void ExportaVeiculosPathFind(
    const QString &Folder, int CodigoEmpresa, db::Query &Query, const PlannerProgress &progress)
{
    Q_UNUSED(CodigoEmpresa) // the vehicles are the company's through IN-clause key 2
    runWriter(
        u"veículos"_s,
        [&] {
            // Closed first so that open() runs the statement again with its present parameters.
            // openSource is not used, as it takes a company.
            Query.close();
            Query.open();
            createFolder(Folder);
            const QString name = plannerFilePath(Folder, u"REMESSA_VEICULO"_s, DataHoraServidor());
            ProgressSteps steps(
                progress, Query.recordCount(), u"Gerando arquivo "_s + name + u"..."_s);
            const auto f = fieldsOf(Query,
                { "NUMERO_PLACA", "CODIGO", "SITUACAO", "CAPACIDADE_CARGA", "CAPACIDADE_M3" });
            QString out;
            int i = 0;
            for (Query.first(); !Query.eof(); Query.next(), ++i) {
                steps.step(i);
                text::RecordWriter r(kPathFindVeiculo);
                try {
                    for (const db::Field *field : f)
                        r << fieldText(*field);
                    out += r.finish();
                } catch (const text::RecordError &e) {
                    recordFailed(u"Veículo "_s + fieldText(*f[1]), e);
                }
                // One record to a line: 71 characters and CR LF, 73 in all.
                out += kCrLf;
            }
            savePlannerFile(name, out);
            if (progress.hide) progress.hide();
        },
        [&] { closeAll({ &Query }); });
}
