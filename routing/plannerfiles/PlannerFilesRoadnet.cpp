/*
 * Builds the Roadnet files with two ways of making a line: a record layout for customers and
 * roadnetLine for everything else. Customers and products go through writeMasterFile, driven by
 * their MasterFile entries. Orders fill two strings in one pass, one of order lines and one of
 * item lines, tied together by the order number that starts each line, and both are saved after
 * the loop. Decimal points become commas before roadnetLine joins the values.
 */
#include "routing/plannerfiles/PlannerFilesRoadnet.h"

#include "routing/plannerfiles/PlannerMasterFiles.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "framework/U_FuncoesString.h"
#include "text/Characters.h"
#include "text/Numbers.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace routing {
namespace {

// Swaps one character for one, "-23.5505" to "-23,5505", so the text keeps its length and fits the
// 10 columns as before. kCliente applies it to LATITUDE and LONGITUDE.
QString coordenada(QStringView value)
{
    return SubstituiTexto(value.toString(), u"."_s, u","_s);
}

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
    FormataCampo("LATITUDE",       'A', 10, coordenada),
    text::blanks(1),
    FormataCampo("LONGITUDE",      'A', 10, coordenada),
    text::blanks(1),
    FormataCampo("HORA_INICIAL",   'A', 4),
    FormataCampo("HORA_FINAL",     'A', 4),
    FormataCampo("CNPJ",           'A', 14),
};
// Apart from coordenada on the two coordinates, the table has the same entries as PathFind's
// customer record, so a change to one usually concerns the other.
static_assert(text::widthOf(kCliente) == 237);
// clang-format on

const auto kCrLf = u"\r\n"_s;

// Changes the separator only, with no rounding or grouping: "1234.5" becomes "1234,5", where
// roadnetMilhar gives "1.234,500".
QString virgula(const QString &value)
{
    return TrocaCaracter(value, u'.', u',');
}

void closeAll(std::initializer_list<db::Query *> queries)
{
    for (db::Query *q : queries)
        try {
            q->close();
        } catch (...) {
        }
}

} // namespace

const text::Layout kRoadnetCliente { "cliente", 237, kCliente };

// Puts the separator before every value but the first, so {a, b} gives "a;b", or "a;b;" with
// lastSeparator. An empty value keeps its place, as in "a;;c". The line end is left to the caller.
QString roadnetLine(std::initializer_list<QString> values, bool lastSeparator)
{
    QString line;
    int i = 0;
    for (const QString &v : values) {
        if (i++ > 0) line += u';';
        line += TrocaCaracter(v, u';', u' ');
    }
    if (lastSeparator) line += u';';
    return line;
}

QString roadnetMilhar(double value)
{
    // Both separators the mask uses are set here, so the result does not hang on settings made
    // elsewhere; 0 gives "0,000".
    text::FormatSettings brasil;
    brasil.decimalSeparator = u',';
    brasil.thousandSeparator = u'.';
    return text::formatFloat(u",0.000"_s, value, brasil);
}

} // namespace routing

using namespace routing;

namespace {
constexpr const char *kProdutoRoadnetFields[] = { "CODIGO_PRODUTO", "DESCRICAO" };

// Expects the values in the order of kProdutoRoadnetFields: v[0] is the code and v[1] the
// description, cut to 30 characters. The line ends in a separator, unlike the order and item
// lines.
QString roadnetProduto(const QStringList &v)
{
    return roadnetLine({ v[0], text::cutToLength(v[1], 30) }, true);
}
} // namespace

const MasterFile routing::kRoadnetClientes { .what = u"clientes",
    .prefix = u"REMESSA_CLIENTE",
    .record = u"Cliente ",
    .fields = kClienteFields,
    .layout = &kRoadnetCliente,
    .line = nullptr,
    .initialLoadOpensAsSet = false,
    .hidesProgress = false };
static_assert(takesInOrder(kCliente, kClienteFields));
// The reverse of the customer entry: layout is null and line makes the text. No assertion checks
// the column order here, so a change to kProdutoRoadnetFields must be carried into roadnetProduto
// by hand.
const MasterFile routing::kRoadnetProdutos { .what = u"produtos",
    .prefix = u"REMESSA_PRODUTO",
    .record = u"Produto ",
    .fields = kProdutoRoadnetFields,
    .layout = nullptr,
    .line = roadnetProduto,
    .initialLoadOpensAsSet = true,
    .hidesProgress = true };

QString ExportaClientesRoadnet(
    const QString &Folder, int CodigoEmpresa, db::Query &Query, const PlannerProgress &progress)
{
    return writeMasterFile(kRoadnetClientes, Folder, CodigoEmpresa, false, Query, progress);
}

void ExportaProdutosRoadnet(const QString &Folder, int CodigoEmpresa, bool CargaInicial,
    db::Query &Query, const PlannerProgress &progress)
{
    writeMasterFile(kRoadnetProdutos, Folder, CodigoEmpresa, CargaInicial, Query, progress);
}

// Fills the order text and the item text side by side. There is no RecordWriter and so no width to
// overrun. Only the order file's name is returned; the item file's stays local.
OrderFileResult ExportaPedidosRoadnet(const QString &Folder, int CodigoEmpresa,
    db::Query &QueryPedidos, db::Query &QueryItens, const PlannerProgress &progress)
{
    OrderFileResult result;
    runWriter(
        u"pedidos"_s,
        [&] {
            openSource(QueryPedidos, CodigoEmpresa);
            openSource(QueryItens, CodigoEmpresa);
            createFolder(Folder);
            result.fileName = plannerFilePath(Folder, u"Pedido"_s, DataHoraServidor());
            // The prefix "Produto" belongs to the order items; the product master file is
            // REMESSA_PRODUTO.
            const QString itemFile = plannerFilePath(Folder, u"Produto"_s, DataHoraServidor());
            ProgressSteps steps(progress, QueryPedidos.recordCount(),
                u"Gerando arquivo "_s + result.fileName + u"..."_s);

            const int itemProduto = QueryItens.fieldByName(u"CODIGO_PRODUTO"_s).index();
            const int itemPeso = QueryItens.fieldByName(u"PESO_BRUTO"_s).index();
            const int itemCco = QueryItens.fieldByName(u"PESO_CCO"_s).index();
            const int itemCaixa = QueryItens.fieldByName(u"QUANTIDADE_CAIXA"_s).index();
            // Looked up below with the order number as text, giving the first item row and the
            // number of rows.
            const QHash<QString, std::pair<int, int>> itens = rowsByOrder(QueryItens);

            const db::Field &pedido = QueryPedidos.fieldByName(u"SEQUENCIAL_PEDIDO"_s);
            const db::Field &cliente = QueryPedidos.fieldByName(u"CODIGO_CLIENTE"_s);
            const db::Field &representante = QueryPedidos.fieldByName(u"CODIGO_REPRESENTANTE"_s);
            const db::Field &nome = QueryPedidos.fieldByName(u"NOME_REPRESENTANTE"_s);
            const db::Field &peso = QueryPedidos.fieldByName(u"TOTAL_PESO"_s);
            const db::Field &cco = QueryPedidos.fieldByName(u"PESO_CCO"_s);
            const db::Field &qtde = QueryPedidos.fieldByName(u"TOTAL_QTDE"_s);
            const db::Field &situacao = QueryPedidos.fieldByName(u"SITUACAO"_s);
            QString pedidos, produtos;
            // Numbers the item lines through the whole file and does not start again with each
            // order: two items of one order and one of the next get 1, 2 and 3.
            int numero = 1;
            int i = 0;
            for (QueryPedidos.first(); !QueryPedidos.eof(); QueryPedidos.next(), ++i) {
                steps.step(i);
                const QString p = fieldText(pedido);
                pedidos
                    += roadnetLine({ p, fieldText(cliente), fieldText(representante),
                                       fieldText(nome), virgula(fieldText(peso)),
                                       roadnetMilhar(fieldNumber(cco)), virgula(fieldText(qtde)) },
                        false);
                pedidos += kCrLf;
                // An order without items gets (0, 0): it has an order line and a place in
                // result.orders, but no item line.
                const auto range = itens.value(p, { 0, 0 });
                for (int row = range.first; row < range.first + range.second; ++row) {
                    // Tested for null below so that a missing PESO_CCO is written as "0,000" and
                    // the line keeps its six values.
                    const QVariant ccoItem = QueryItens.valueAt(row, itemCco);
                    produtos += roadnetLine(
                        { p, valueText(QueryItens.valueAt(row, itemProduto)),
                            virgula(valueText(QueryItens.valueAt(row, itemPeso))),
                            roadnetMilhar(db::isNull(ccoItem) ? 0 : ccoItem.toDouble()),
                            virgula(valueText(QueryItens.valueAt(row, itemCaixa))),
                            QString::number(numero++) },
                        false);
                    produtos += kCrLf;
                }
                result.orders.push_back({ p, fieldText(situacao) });
            }
            // The item file first: the order file then names only orders whose items went out.
            savePlannerFile(itemFile, produtos);
            savePlannerFile(result.fileName, pedidos);
            if (progress.hide) progress.hide();
        },
        [&] {
            closeAll({ &QueryPedidos, &QueryItens });
        });
    return result;
}
