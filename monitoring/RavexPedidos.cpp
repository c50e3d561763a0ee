// Ravex orders: the customer's type, the delivery place's state and city, the customer, the
// products, the order and its items, then the order's bookkeeping mark.
#include "monitoring/RavexPedidos.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/Provedores.h"
#include "monitoring/RavexJson_p.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "text/Numbers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace monitoring {

namespace {

// clang-format off
// One order of the company with its customer (the shipping customer when there is one) and its
// delivery place; %1 is the customer entity's telephone, digits only.
constexpr auto kPedido = uR"(
    SELECT p.sequencial_pedido, p.data_entrega, p.data_emissao, p.valor, p.observacao,
           c.codigo_cliente, c.cgc, c.inscricao_estadual, c.razao_social,
           SUBSTR(%1, 1, 20) AS telefone, c.e_mail, c.contato,
           NULLIF(CASE WHEN l.sequencial_local_entrega IS NOT NULL
                THEN COALESCE(l.endereco, '') || CASE WHEN NULLIF(l.numero, '') IS NOT NULL THEN ', ' || l.numero ELSE '' END
                ELSE COALESCE(c.endereco, '') || CASE WHEN NULLIF(c.numero, '') IS NOT NULL THEN ', ' || c.numero ELSE '' END
           END, '') AS endereco,
           COALESCE(NULLIF(TRIM(CASE WHEN l.sequencial_local_entrega IS NOT NULL
                                     THEN l.bairro ELSE c.bairro END), ''), ' ') AS bairro,
           SUBSTR(%2, 1, 10) AS cep,
           COALESCE(l.longitude, c.longitude, 0) AS longitude,
           COALESCE(l.latitude, c.latitude, 0) AS latitude,
           CASE WHEN l.uf IS NOT NULL THEN l.uf ELSE c.uf END AS uf,
           CASE WHEN l.uf IS NOT NULL THEN l.cidade ELSE c.cidade END AS cidade,
           CASE WHEN l.uf IS NOT NULL THEN 'localEntrega' ELSE 'cliente' END AS identificaUF,
           CASE WHEN l.uf IS NOT NULL THEN l.id_cidade_ravex ELSE c.id_cidade_ravex END AS id_cidade_Ravex,
           CASE WHEN l.uf IS NOT NULL THEN l.id_uf_ravex ELSE c.id_uf_ravex END AS id_uf_ravex,
           p.sequencial_local_entrega,
           t.id_integracao_ravex AS grupoReferenciaId,
           c.id_integracao_ravex AS pontoReferenciaId,
           p.id_integracao_ravex AS ped_integracao_ravex
      FROM velka_ven.pedido p
      JOIN velka_fin.cliente c ON c.codigo_cliente = COALESCE(p.codigo_cliente_remessa, p.codigo_cliente)
      LEFT JOIN velka_fin.tipo_cliente t ON t.sequencial_tipo_cliente = c.sequencial_tipo_cliente
      LEFT JOIN velka_fin.local_entrega l ON l.sequencial_local_entrega = p.sequencial_local_entrega
     WHERE p.codigo_empresa = :codigo_empresa AND p.sequencial_pedido = :sequencial_pedido)";

// Keyed by the customer that Q_Pedido resolved, so it follows the shipping customer when the order
// has one. The left join keeps a customer without a type in the result;
// tipo_cliente_integracao_ravex is then null, just as it is for a type that has no id yet.
constexpr auto kValidaClienteRavex = uR"(
    SELECT c.codigo_cliente, c.sequencial_tipo_cliente,
           c.id_integracao_ravex AS cliente_integracao_ravex,
           t.id_integracao_ravex AS tipo_cliente_integracao_ravex
      FROM velka_fin.cliente c
      LEFT JOIN velka_fin.tipo_cliente t ON t.sequencial_tipo_cliente = c.sequencial_tipo_cliente
     WHERE c.codigo_cliente = :codigo_cliente)";

// COUNT(*) OVER () repeats the number of items on each row, so the caller can read the total from
// the first row without a second query. The ids of the order and of the product come along because
// the item's call needs both. They are as old as the last open, so the query must be reopened
// after either id is stored.
constexpr auto kItemPedido = uR"(
    SELECT i.quantidade, i.valor_unitario, i.sequencial_item_pedido,
           i.id_integracao_ravex AS item_integracao_ravex,
           p.id_integracao_ravex AS ped_integracao_ravex,
           pr.id_integracao_ravex AS prod_integracao_ravex,
           pr.codigo_produto, pr.sequencial_produto, pr.descricao,
           pr.unidade_medida_indea,
           pr.peso_bruto, pr.peso_liquido, pr.preco_venda,
           COUNT(*) OVER () AS total_registro
      FROM velka_ven.item_pedido i
      JOIN velka_ven.pedido p ON p.sequencial_pedido = i.sequencial_pedido
      LEFT JOIN velka_ven.produto pr ON pr.codigo_produto = i.codigo_produto
     WHERE p.codigo_empresa = :codigo_empresa AND i.sequencial_pedido = :sequencial_pedido
     ORDER BY i.sequencial_item_pedido)";

// The weight of each item of the order: the shipped weight of a shipped item not boarded as
// 'B'; else a unit item's quantity times its average stock weight (the product's net weight when
// the item has none), a weighed item's quantity. The platform gets this one weight as gross and
// as net: no packaging is added.
constexpr auto kPeso = uR"(
    SELECT i.sequencial_item_pedido, pr.codigo_produto, i.valor_unitario,
           CASE WHEN i.expedido = 1 AND COALESCE(i.modo_embarque, ' ') <> 'B'
                THEN COALESCE(NULLIF(i.quantidade_peso, 0), i.quantidade, 0)
                WHEN pr.tipo_unidade_medida = 'U'
                THEN COALESCE(i.quantidade, 0) * COALESCE(pr.peso_medio_estoque, pr.peso_liquido, 0)
                ELSE COALESCE(i.quantidade, 0) END AS peso
      FROM velka_ven.item_pedido i
      JOIN velka_ven.pedido p ON p.sequencial_pedido = i.sequencial_pedido
      LEFT JOIN velka_ven.produto pr ON pr.codigo_produto = i.codigo_produto
     WHERE p.codigo_empresa = :codigo_empresa AND i.sequencial_pedido = :sequencial_pedido
     ORDER BY i.sequencial_item_pedido)";

// Supplies the key for the update and the current mark, which decide between leaving the row
// alone, updating it and inserting a new one.
constexpr auto kPedidoIntegracao = uR"(
    SELECT id_pedido_integracao, situacao_integracao FROM velka_ven.pedido_integracao
     WHERE sequencial_pedido = :sequencial_pedido)";

// Changes the mark alone; situacao_pedido and nome_arquivo keep what the row already had.
constexpr auto kMarcaPedidoIntegracao = uR"(
    UPDATE velka_ven.pedido_integracao SET situacao_integracao = 'E'
     WHERE id_pedido_integracao = :id_pedido_integracao)";

// Used when the order has no bookkeeping row yet. The new row is born with the mark 'E', the same
// value that the update sets, so both paths end in the same integration state.
constexpr auto kInserePedidoIntegracao = uR"(
    INSERT INTO velka_ven.pedido_integracao
           (id_pedido_integracao, sequencial_pedido, situacao_pedido, situacao_integracao, nome_arquivo)
    VALUES (:id_pedido_integracao, :sequencial_pedido, 'F', 'E', 'API'))";

// The orders selected in the route-planning form (IN-clause key 1).
constexpr auto kPedidosSelecionados = uR"(
    SELECT sequencial_pedido FROM velka_ven.pedido
     WHERE sequencial_pedido IN (SELECT numero FROM velka.clausula_in WHERE chave = 1))";

// Looks up the name to send for the type; the key is the one openQuerys put in PedidoRavex.
constexpr auto kTipoCliente = uR"(
    SELECT descricao FROM velka_fin.tipo_cliente
     WHERE sequencial_tipo_cliente = :sequencial_tipo_cliente)";

// The statements that go through gravarId share two parameter names, :id for the platform's id and
// :chave for the key of the local row. A new one must keep both names.
constexpr auto kGravaTipoCliente = uR"(
    UPDATE velka_fin.tipo_cliente SET id_integracao_ravex = :id
     WHERE sequencial_tipo_cliente = :chave)";
// The state and city statements come in pairs, delivery place and customer, and gravarIdDoDestino
// picks one of each pair. Their targets must stay the columns that kPedido reads back as
// id_uf_ravex and id_cidade_Ravex, or the next openQuerys would not see the stored id.
constexpr auto kGravaUfLocal = uR"(
    UPDATE velka_fin.local_entrega SET id_uf_ravex = :id WHERE sequencial_local_entrega = :chave)";
constexpr auto kGravaUfCliente = uR"(
    UPDATE velka_fin.cliente SET id_uf_ravex = :id WHERE codigo_cliente = :chave)";
constexpr auto kGravaCidadeLocal = uR"(
    UPDATE velka_fin.local_entrega SET id_cidade_ravex = :id WHERE sequencial_local_entrega = :chave)";
constexpr auto kGravaCidadeCliente = uR"(
    UPDATE velka_fin.cliente SET id_cidade_ravex = :id WHERE codigo_cliente = :chave)";
// Filled from two sides: with the id of a customer the platform already knows, or with the id it
// returns for a newly created one.
constexpr auto kGravaCliente = uR"(
    UPDATE velka_fin.cliente SET id_integracao_ravex = :id WHERE codigo_cliente = :chave)";
// Keyed by sequencial_produto, although the items join their product by codigo_produto;
// kItemPedido selects both for that reason.
constexpr auto kGravaProduto = uR"(
    UPDATE velka_ven.produto SET id_integracao_ravex = :id WHERE sequencial_produto = :chave)";
// A non-null id here is what makes a later run skip sending the order again and go straight to its
// items.
constexpr auto kGravaPedido = uR"(
    UPDATE velka_ven.pedido SET id_integracao_ravex = :id WHERE sequencial_pedido = :chave)";
// Needs the order's key besides :id and :chave, so enviarItensPedido binds and runs it itself
// instead of passing it to gravarId.
constexpr auto kGravaItem = uR"(
    UPDATE velka_ven.item_pedido SET id_integracao_ravex = :id
     WHERE sequencial_pedido = :sequencial_pedido AND sequencial_item_pedido = :chave)";
// clang-format on

// The end of a failed call's red line.
const QString kConsole = u", verifique no console de integração"_s;

// The request bodies take their column values through here, so they leave as JSON strings, numeric
// columns included.
QString campo(db::DataSet &ds, const QString &name)
{
    return textoValor(ds.fieldByName(name).value());
}

// The state and city ids belong to the delivery place when the order identifies its state by
// it and has one, otherwise to the customer.
void gravarIdDoDestino(
    db::DataSet &pedido, const char16_t *sqlLocal, const char16_t *sqlCliente, const QString &id)
{
    // identificaUF is 'localEntrega' exactly when the place's uf is not null, the same test by
    // which kPedido chooses whose state, city and ids to read. The id is thus written to the
    // record it will be read from. For a place without a uf, the customer's state and city are in
    // use and the customer gets the ids.
    if (campo(pedido, u"identificaUF"_s) == u"localEntrega"_s
        && !pedido.fieldByName(u"sequencial_local_entrega"_s).isNull())
        gravarId(sqlLocal, id, pedido.fieldByName(u"sequencial_local_entrega"_s).asFloat());
    else
        gravarId(sqlCliente, id, pedido.fieldByName(u"codigo_cliente"_s).asFloat());
}

// Weights and amounts as the platform reads them: two decimals and a point.
QString duasCasas(double v)
{
    // Rounds to hundredths first, then pads: 10.126 becomes 1012.6, rounds to 1013 and leaves as
    // "10.13", while 1234.5 leaves as "1234.50". QString::number ignores the desktop locale, so
    // the separator stays a point.
    return QString::number(std::round(v * 100) / 100, 'f', 2);
}

// Compact, single-line JSON. Json is the ordered variant, so the keys leave in the order in which
// the methods assign them.
QByteArray corpo(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}

// The JSON library does not take a QString, so text is converted to a UTF-8 std::string before it
// is assigned to a body.
std::string s(const QString &v)
{
    return v.toStdString();
}

} // namespace

// The queries are only created here. Their SQL and parameters are set each time openQuerys,
// abrirItens, abrirPesos or the bookkeeping step opens them.
RavexPedidos::RavexPedidos(
    IntegrationLog &log, const Contexto &contexto, TokenCache &tokens, ParametrosRavex parametros)
    : ClienteRavex(log, contexto, tokens, std::move(parametros))
    , Q_Pedido(consulta(u"Q_Pedido"_s))
    , Q_ValidaClienteRavex(consulta(u"Q_ValidaClienteRavex"_s))
    , Q_ItemPedido(consulta(u"Q_ItemPedido"_s))
    , Q_Peso(consulta(u"Q_Peso"_s))
    , Q_PedidoIntegracao(consulta(u"Q_PedidoIntegracao"_s))
{
}

RavexPedidos::~RavexPedidos() = default;

// Loads the order and its customer's ids afresh and copies the customer's and the type's keys into
// `pedido`, where the sending methods find the keys for their updates. It is called again after
// steps that store an id, because the open queries still hold the values from before the update.
// With another layout it returns early and leaves the queries and `pedido` as they were.
void RavexPedidos::openQuerys(PedidoRavex &pedido)
{
    // Only the company's Ravex layout has these queries to read.
    if (provedor(m_ctx.layoutIntegracao).operacoes != &operacoesRavex()) return;
    Q_Pedido->close();
    // The two arg calls fill %1 and then %2, since QString::arg replaces the lowest-numbered
    // marker left; swapping them would put the postal code in the telephone column. Both
    // expressions are built through the dialect because they call database functions. The postal
    // code is taken from the delivery place whenever the order has one, even if the place's own is
    // empty.
    Q_Pedido->setSql(
        QString::fromUtf16(kPedido)
            .arg(Q_Pedido->database().dialect().functionCall(u"VELKA.SO_NUMERO"_s,
                { Q_Pedido->database().dialect().functionCall(
                    u"VELKA_VEN.PKG_ENTIDADE.TELEFONE_ENTIDADE"_s,
                    { u"c.id_entidade"_s, u"NULL"_s }) }))
            .arg(Q_Pedido->database().dialect().functionCall(u"VELKA.SO_NUMERO"_s,
                { u"CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.cep ELSE c.cep END"_s })));
    Q_Pedido->param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    // Together with the company filter this yields at most the one order; an order number
    // belonging to another company finds no row.
    Q_Pedido->param(u"sequencial_pedido"_s).setKey(pedido.sequencialPedido);
    Q_Pedido->open();
    Q_ValidaClienteRavex->close();
    Q_ValidaClienteRavex->setSql(QString::fromUtf16(kValidaClienteRavex));
    // Depends on Q_Pedido being open already: the customer's code comes from its row.
    Q_ValidaClienteRavex->param(u"codigo_cliente"_s)
        .setKey(Q_Pedido->fieldByName(u"codigo_cliente"_s).asFloat());
    Q_ValidaClienteRavex->open();
    pedido.codigoCliente = Q_ValidaClienteRavex->fieldByName(u"codigo_cliente"_s).asFloat();
    pedido.sequencialTipoCliente
        = Q_ValidaClienteRavex->fieldByName(u"sequencial_tipo_cliente"_s).asFloat();
}

// Sends the selected orders one after the other and stops at the first that fails, handing its
// result to the caller. With nothing selected, the loop does not run and the result is success.
Resultado RavexPedidos::enviarPedidos()
{
    // A query of its own, so its position in the selection survives while enviarUmPedido closes
    // and reopens the member queries.
    db::Query pedidos(u"Data_Base"_s);
    pedidos.setSql(QString::fromUtf16(kPedidosSelecionados));
    pedidos.open();
    for (; !pedidos.eof(); pedidos.next()) {
        const double pedido = pedidos.fieldByName(u"sequencial_pedido"_s).asFloat();
        exibirLog(u"Integrando Pedido "_s + text::floatToStr(pedido) + u"..."_s, clPreto());
        // A stopped order ends the run; the orders before keep what they got.
        if (auto r = enviarUmPedido(pedido); !r) return r;
    }
    return Resultado::feito();
}

// Opened twice per order: first to find products without an id, then, after the products and the
// order have theirs, to send the items with the fresh ids. Each open also puts the cursor back on
// the first item.
void RavexPedidos::abrirItens(const PedidoRavex &pedido)
{
    Q_ItemPedido->close();
    Q_ItemPedido->setSql(QString::fromUtf16(kItemPedido));
    Q_ItemPedido->param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    Q_ItemPedido->param(u"sequencial_pedido"_s).setKey(pedido.sequencialPedido);
    Q_ItemPedido->open();
}

// Takes one order through its dependencies in the order the ids are needed: customer type, state,
// city, customer, products, order, items. A step is skipped when its id is already stored, and
// each id is stored when its call succeeds, so running a stopped order again takes up the steps
// still missing. A failing step returns at once, before the bookkeeping mark is written.
Resultado RavexPedidos::enviarUmPedido(double sequencialPedido)
{
    PedidoRavex pedido { sequencialPedido };
    openQuerys(pedido);
    if (Q_ValidaClienteRavex->fieldByName(u"tipo_cliente_integracao_ravex"_s).isNull())
        if (auto r = enviarGrupoReferencia(u"enviarGrupoReferencia"_s, pedido); !r) return r;
    // Brings in the type's new id, which the customer's body sends as grupoReferenciaId.
    openQuerys(pedido);
    // A stored city id is enough to skip the state as well, since the state's id serves here only
    // to look up the city.
    if (!Q_Pedido->fieldByName(u"id_cidade_Ravex"_s).isNull()) {
        exibirLog(u"Cidade e Estado já parametrizados..."_s, clPreto());
    } else {
        if (Q_Pedido->fieldByName(u"id_uf_ravex"_s).isNull()) {
            if (auto r = ObterEstado(u"obterEstado"_s, pedido); !r) return r;
            // ObterCidade puts id_uf_ravex from Q_Pedido into its address, so the id just stored
            // has to be read back first.
            openQuerys(pedido);
        }
        if (Q_Pedido->fieldByName(u"id_cidade_Ravex"_s).isNull())
            if (auto r = ObterCidade(u"obterCidade"_s, pedido); !r) return r;
    }
    if (Q_ValidaClienteRavex->fieldByName(u"cliente_integracao_ravex"_s).isNull()) {
        // enviarPontoReferencia refuses a customer whose city id is null in Q_Pedido; without this
        // reopening, a city found a moment ago would still look missing.
        openQuerys(pedido);
        bool existe = false;
        if (auto r = validarPontoReferencia(u"validarPontoReferencia"_s, pedido, existe); !r)
            return r;
        // The customer is created only when the platform did not know its code. A known customer
        // has had its id stored by the validation, which avoids a second registration under the
        // same code.
        if (!existe)
            if (auto r = enviarPontoReferencia(u"enviarPontoReferencia"_s, pedido); !r) return r;
    }

    abrirItens(pedido);
    // The products go before the order and its items, because each item's body names its product
    // by the platform's id. enviarProdutos reads the row this cursor stands on, so it must be
    // called from inside the loop.
    for (; !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
        const double produto = Q_ItemPedido->fieldByName(u"sequencial_produto"_s).asFloat();
        if (Q_ItemPedido->fieldByName(u"prod_integracao_ravex"_s).isNull())
            if (auto r = enviarProdutos(u"enviarProdutos"_s, produto); !r) return r;
    }

    // Brings in the customer's id stored above; enviarPedido sends it as pontoReferenciaId.
    openQuerys(pedido);
    if (Q_Pedido->fieldByName(u"ped_integracao_ravex"_s).isNull())
        if (auto r = enviarPedido(u"enviarPedido"_s, pedido); !r) return r;

    // Reopened so that the rows carry the ids stored since the first pass: prod_integracao_ravex
    // for the body and ped_integracao_ravex for the address of each item's call.
    abrirItens(pedido);
    // total_registro exists only on a row, hence the check for an empty result before it is read.
    const int total
        = Q_ItemPedido->isEmpty() ? 0 : Q_ItemPedido->fieldByName(u"total_registro"_s).asInteger();
    int count = 0;
    for (; !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
        const double item = Q_ItemPedido->fieldByName(u"sequencial_item_pedido"_s).asFloat();
        if (Q_ItemPedido->fieldByName(u"item_integracao_ravex"_s).isNull())
            if (auto r = enviarItensPedido(u"enviarItensPedido"_s, pedido, item); !r) return r;
        // Counts items already sent in an earlier run too. With three items, one of which has its
        // id, two calls are made and count still reaches 3, equal to total.
        ++count;
    }

    if (count == total) {
        Q_PedidoIntegracao->close();
        Q_PedidoIntegracao->setSql(QString::fromUtf16(kPedidoIntegracao));
        Q_PedidoIntegracao->param(u"sequencial_pedido"_s).setKey(pedido.sequencialPedido);
        Q_PedidoIntegracao->open();
        // An existing row is updated only if it is not yet marked 'E'; without a row, one is
        // inserted under the next number of the sequence. Running the step again on a marked order
        // therefore changes nothing in the table.
        if (!Q_PedidoIntegracao->isEmpty()) {
            if (Q_PedidoIntegracao->fieldByName(u"situacao_integracao"_s).asString() != u"E"_s) {
                db::Query u(u"Data_Base"_s);
                u.setSql(QString::fromUtf16(kMarcaPedidoIntegracao));
                u.param(u"id_pedido_integracao"_s)
                    .setKey(Q_PedidoIntegracao->fieldByName(u"id_pedido_integracao"_s).asFloat());
                u.execSql();
            }
        } else {
            db::Query i(u"Data_Base"_s);
            i.setSql(QString::fromUtf16(kInserePedidoIntegracao));
            i.param(u"id_pedido_integracao"_s)
                .setKey(ProximoSequencial(u"velka_ven.sq_pedido_integracao"_s));
            i.param(u"sequencial_pedido"_s).setKey(pedido.sequencialPedido);
            i.execSql();
        }
        exibirLog(u"Pedido "_s + text::floatToStr(pedido.sequencialPedido)
                + u" integrado com sucesso..."_s,
            clVerde());
    }
    // A row of dots that separates this order from the next one in the log.
    exibirLog(QString(36, u'.'), clPreto());
    return Resultado::feito();
}

// Creates the customer's type on the platform and stores the returned id on the local type, so
// other customers of that type find it already there. A refusal by the platform does not stop the
// order, unlike in the calls for customer, product, order and item.
Resultado RavexPedidos::enviarGrupoReferencia(const QString &ARecurso, const PedidoRavex &pedido)
{
    exibirLog(u"Enviando Tipo de Cliente..."_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"enviarGrupoReferencia"_s); !c) return c;
    db::Query t(u"Data_Base"_s);
    t.setSql(QString::fromUtf16(kTipoCliente));
    t.param(u"sequencial_tipo_cliente"_s).setKey(pedido.sequencialTipoCliente);
    t.open();
    Json body;
    // If the type's row is not found, the name goes out as empty text and the call is still made.
    body["nome"] = s(t.isEmpty() ? QString() : t.fieldByName(u"descricao"_s).asString());
    // The same body is kept as text for the log, so that the entry shows what was sent.
    const QString envio = QString::fromUtf8(corpo(body));
    const Passo passo { .chamada = { "POST", recurso(), corpo(body) },
        .rotulo = u"enviarGrupoReferencia"_s,
        .envio = envio,
        .pendente = u"Envio de Grupo de Referência Pendente"_s,
        .linha = u"Atenção! Falha no Envio do Grupo de Referência - "_s,
        .depois = kConsole };
    // The handler captures the locals by reference, so it may only run while this call is in
    // progress; the same holds for the other handlers in this class.
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha(); // nothing arrived: an error, not a "no"
        if (!sucessoRavex(r))
            return Resultado::feito(); // the platform said no: the run goes on without the id
        const QString id = idJson(r.texto, u"data"_s);
        gravarId(kGravaTipoCliente, id, pedido.sequencialTipoCliente);
        exibirLog(u"Tipo de Cliente enviado com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Confirmação de Envio do Grupo de Referência Concluído"_s,
            r.texto, envio, id, r.status);
        return Resultado::feito();
    });
}

// Looks up the state by its abbreviation and stores its id on the delivery place or the customer.
// It relies on openQuerys having filled Q_Pedido, and the caller must reopen that query to see the
// id. A negative answer is shown and the order goes on without the id.
Resultado RavexPedidos::ObterEstado(const QString &ARecurso, const PedidoRavex &pedido)
{
    exibirLog(u"Buscando Estado..."_s, clPreto());
    // A registry gap or a failed look-up stops the run without the button's row.
    if (auto c = checarRegistro(ARecurso, u"ObterEstado"_s, true); !c) return c.encerrado();
    // The resource address holds named markers. The state's abbreviation replaces :sigla, so a uf
    // of 'SP' puts SP there, and the country is fixed as Brasil.
    QString endereco
        = substituirMarcador(recurso(), u":sigla"_s, Q_Pedido->fieldByName(u"uf"_s).asString());
    endereco = substituirMarcador(endereco, u":pais"_s, u"Brasil"_s);
    // A failed call stops the order run quietly: its red line says it all.
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"ObterEstado"_s,
        .envio = u"{}"_s,
        .pendente = u"Localiza ObterEstado Pendente"_s,
        .linha = u"Atenção! Falha no ObterEstado - "_s,
        .depois = kConsole,
        .encerra = true };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha(); // nothing arrived: an error, not a "no"
        if (!sucessoRavex(r)) {
            exibirLog(u"Estado não encontrada"_s, clDestaque());
            return Resultado::feito();
        }
        // Look-ups carry the id in the field `id`, whereas the calls that create something return
        // it in `data`; the two must not be mixed up when a method is copied.
        const QString id = idJson(r.texto, u"id"_s);
        gravarIdDoDestino(*Q_Pedido, kGravaUfLocal, kGravaUfCliente, id);
        exibirLog(u"Estado encontrado com sucesso..."_s, clVerde());
        // This entry and the city's are logged under the order's number, not under the id found.
        GravarLogIntegracao(ARecurso, 0, u"ObterEstado"_s, r.texto, u"{}"_s,
            text::floatToStr(pedido.sequencialPedido), r.status);
        return Resultado::feito();
    });
}

// Finds the city by name within the state whose id Q_Pedido holds, so the state must be resolved
// and the query reopened beforehand. As with the state, a negative answer is not an error here; a
// customer that still has to be created is then refused in enviarPontoReferencia.
Resultado RavexPedidos::ObterCidade(const QString &ARecurso, const PedidoRavex &pedido)
{
    // A registry gap or a failed look-up stops the run without the button's row.
    if (auto c = checarRegistro(ARecurso, u"obterCidade"_s, true); !c) return c.encerrado();
    exibirLog(u"Buscando Cidade..."_s, clPreto());
    QString endereco = substituirMarcador(
        recurso(), u":estadoId"_s, Q_Pedido->fieldByName(u"id_uf_ravex"_s).asString());
    endereco
        = substituirMarcador(endereco, u":nome"_s, Q_Pedido->fieldByName(u"cidade"_s).asString());
    // A failed call stops the order run quietly: its red line says it all.
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"obterCidade"_s,
        .envio = u"{}"_s,
        .pendente = u"Localiza ObterCidade Pendente"_s,
        .linha = u"Atenção! Falha no ObterCidade - "_s,
        .depois = kConsole,
        .encerra = true };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha(); // nothing arrived: an error, not a "no"
        if (!sucessoRavex(r)) {
            exibirLog(u"Cidade não encontrada"_s, clDestaque());
            return Resultado::feito();
        }
        const QString id = idJson(r.texto, u"id"_s);
        gravarIdDoDestino(*Q_Pedido, kGravaCidadeLocal, kGravaCidadeCliente, id);
        exibirLog(u"Cidade encontrado com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"ObterCidade"_s, r.texto, u"{}"_s,
            text::floatToStr(pedido.sequencialPedido), r.status);
        return Resultado::feito();
    });
}

// Asks the platform for the customer by its local code. When it is known, the id is stored and
// `existe` becomes true; when it is not, the result is still success, with `existe` false, so the
// caller must look at both.
Resultado RavexPedidos::validarPontoReferencia(
    const QString &ARecurso, const PedidoRavex &pedido, bool &existe)
{
    existe = false;
    exibirLog(u"Alterando Ponto de Referência..."_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"AlterarPontoReferencia"_s); !c) return c;
    // The code is appended to the resource, not put into a marker, and is encoded for use in an
    // address. It is the same code that corpoPontoReferencia sends as `codigo`, which is how a
    // customer created earlier is found again.
    const QString endereco = recurso() + codificarUrl(campo(*Q_Pedido, u"codigo_cliente"_s));
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"ValidarPontoReferencia"_s,
        .envio = u"{}"_s,
        .pendente = textoRomaneio(),
        .linha = u"Atenção! Falha na Validação do Ponto de Referência - "_s };
    return executarPasso(passo, [&](const Resposta &r) {
        // A failed query has to stop the order: returning success with `existe` false would make
        // the caller create a customer that may already exist.
        if (!sucessoRavex(r)) return falha();
        // A successful answer whose `data` is null means the code is unknown. The check comes
        // before idJson because there is no id to read in that case.
        if (getCamposJsonString(r.texto, u"data"_s) == u"null"_s) return Resultado::feito();
        const QString id = idJson(r.texto, u"id"_s);
        gravarId(kGravaCliente, id, pedido.codigoCliente);
        existe = true;
        exibirLog(u"Ponto de Referência validado com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Update de Ponto de Referência Concluído"_s, r.texto,
            u"{}"_s, id, r.status);
        return Resultado::feito();
    });
}

// Creates the customer on the platform and stores the id from its answer. Unlike the type's call,
// a refusal is a failure here, since the order that follows has to name the customer by this id.
Resultado RavexPedidos::enviarPontoReferencia(const QString &ARecurso, const PedidoRavex &pedido)
{
    exibirLog(u"Enviando Ponto de Referencia..."_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"enviarPontoReferencia"_s); !c) return c;
    // The state and city look-ups let the order go on when the platform finds nothing; this is
    // where the missing city is caught, with a message telling the user what to register, before
    // any request is made.
    if (Q_Pedido->fieldByName(u"id_cidade_Ravex"_s).isNull()) {
        return recusa(u"enviarPontoReferencia"_s, u"Envio de Ponto de Referência Pendente"_s,
            u"cidadeId não encontrada, verifique se a cidade informada do cliente possui "
            u"cadastro na plataforma Ravex e envie novamente."_s);
    }
    const QByteArray body = corpoPontoReferencia();
    const QString envio = QString::fromUtf8(body);
    const Passo passo { .chamada = { "POST", recurso(), body },
        .rotulo = u"enviarPontoReferencia"_s,
        .envio = envio,
        .pendente = u"Envio de Ponto de Referência Pendente"_s,
        .linha = u"Atenção! Falha no Envio do Ponto de Referência - "_s,
        .depois = kConsole };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        const QString id = idJson(r.texto, u"data"_s);
        gravarId(kGravaCliente, id, pedido.codigoCliente);
        exibirLog(u"Ponto de Referência enviado com sucesso..."_s, clVerde());
        GravarLogIntegracao(
            ARecurso, 0, u"Envio de Ponto de Referência Concluído"_s, r.texto, envio, id, r.status);
        return Resultado::feito();
    });
}

// Builds the customer's body from the current row of Q_Pedido, which must have been reopened after
// the type's and the city's ids were stored.
QByteArray RavexPedidos::corpoPontoReferencia() const
{
    Json body;
    body["codigo"] = s(campo(*Q_Pedido, u"codigo_cliente"_s));
    body["tipoPessoa"] = "F";
    body["cnPjCpf"] = s(campo(*Q_Pedido, u"cgc"_s));
    body["numeroIdentificacao"] = s(campo(*Q_Pedido, u"inscricao_estadual"_s));
    body["nome"] = s(campo(*Q_Pedido, u"razao_social"_s));
    body["telefone"] = s(campo(*Q_Pedido, u"telefone"_s));
    body["email"] = s(campo(*Q_Pedido, u"e_mail"_s));
    body["contato"] = s(campo(*Q_Pedido, u"contato"_s));
    body["endereco"] = s(campo(*Q_Pedido, u"endereco"_s));
    body["complemento"] = "";
    // The query turns a blank district into a single space, so this value is never empty text.
    body["bairro"] = s(campo(*Q_Pedido, u"bairro"_s));
    body["cep"] = s(campo(*Q_Pedido, u"cep"_s));
    // Latitude and longitude each fall back from the delivery place to the customer and then to 0,
    // independently of each other.
    body["latitude"] = s(campo(*Q_Pedido, u"latitude"_s));
    body["longitude"] = s(campo(*Q_Pedido, u"longitude"_s));
    body["grupoReferenciaId"] = s(campo(*Q_Pedido, u"grupoReferenciaId"_s));
    body["cidadeId"] = s(campo(*Q_Pedido, u"id_cidade_Ravex"_s));
    return corpo(body);
}

// Registers the product of the current row of Q_ItemPedido; `sequencialProduto` must belong to
// that same row, because the body is read from the row and the id is stored under the argument.
Resultado RavexPedidos::enviarProdutos(const QString &ARecurso, double sequencialProduto)
{
    exibirLog(u"Enviando Produto: "_s + text::floatToStr(sequencialProduto), clPreto());
    if (auto c = checarRegistro(ARecurso, u"enviarProdutos"_s); !c) return c;
    Json body;
    body["codigo"] = s(campo(*Q_ItemPedido, u"codigo_produto"_s));
    body["descricao"] = s(campo(*Q_ItemPedido, u"descricao"_s));
    body["unidade"] = s(campo(*Q_ItemPedido, u"unidade_medida_indea"_s));
    body["pesoLiquido"] = s(campo(*Q_ItemPedido, u"peso_liquido"_s));
    body["pesoBruto"] = s(campo(*Q_ItemPedido, u"peso_bruto"_s));
    const QString envio = QString::fromUtf8(corpo(body));
    // A failed call stops the order run quietly: its red line says it all.
    const Passo passo { .chamada = { "POST", recurso(), corpo(body) },
        .rotulo = u"enviarProdutos"_s,
        .envio = envio,
        .pendente = u"Envio de Produto Pendente"_s,
        .linha = u"Atenção! Falha no Envio do Produto - "_s,
        .depois = kConsole,
        .encerra = true };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        const QString id = idJson(r.texto, u"data"_s);
        gravarId(kGravaProduto, id, sequencialProduto);
        exibirLog(u"Produto: "_s + text::floatToStr(sequencialProduto) + u" enviado com sucesso!"_s,
            clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Envio de Produto Concluído"_s, r.texto, envio,
            text::floatToStr(sequencialProduto), r.status);
        return Resultado::feito();
    });
}

// Used for the order's totals and again for each single item, so that both apply the same weight
// rule.
void RavexPedidos::abrirPesos(const PedidoRavex &pedido)
{
    Q_Peso->close();
    Q_Peso->setSql(QString::fromUtf16(kPeso));
    Q_Peso->param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    Q_Peso->param(u"sequencial_pedido"_s).setKey(pedido.sequencialPedido);
    Q_Peso->open();
}

// Sends the order's header with totals computed from its items, and stores the returned id,
// without which the items cannot be addressed. The customer's id must already be in Q_Pedido.
Resultado RavexPedidos::enviarPedido(const QString &ARecurso, const PedidoRavex &pedido)
{
    exibirLog(u"Enviando Pedido"_s, clPreto());
    abrirPesos(pedido);
    double peso = 0, valor = 0;
    for (Q_Peso->first(); !Q_Peso->eof(); Q_Peso->next()) {
        const double p = Q_Peso->fieldByName(u"peso"_s).asFloat();
        // The amount is weight times unit price, summed over the items; the valor column of
        // Q_Pedido is not used. For example, 10 units with an average weight of 2.5 at 4.00 give
        // 25 and 100.00, and a weighed item of 5.5 at 10.00 gives 55.00, so "30.50" and "155.00"
        // are sent.
        peso += p;
        valor += p * Q_Peso->fieldByName(u"valor_unitario"_s).asFloat();
    }
    if (auto c = checarRegistro(ARecurso, u"enviarPedido"_s); !c) return c;
    Json body;
    body["numero"] = s(campo(*Q_Pedido, u"sequencial_pedido"_s));
    body["estimativaEntrega"] = s(campo(*Q_Pedido, u"data_entrega"_s));
    body["dataPedido"] = s(campo(*Q_Pedido, u"data_emissao"_s));
    // Rounded only after summing, so the rounding of single items does not add up in the totals.
    body["pesoBruto"] = s(duasCasas(peso));
    body["pesoLiquido"] = s(duasCasas(peso));
    body["valorPedido"] = s(duasCasas(valor));
    body["observacoes"] = s(campo(*Q_Pedido, u"observacao"_s));
    body["unidadeId"] = s(m_parametros.idEmpresaRavex);
    body["pontoReferenciaId"] = s(campo(*Q_Pedido, u"pontoReferenciaId"_s));
    const QString envio = QString::fromUtf8(corpo(body));
    // A failed call stops the order run quietly: its red line says it all.
    const Passo passo { .chamada = { "POST", recurso(), corpo(body) },
        .rotulo = u"enviarPedido"_s,
        .envio = envio,
        .pendente = u"Envio de Pedido Pendente"_s,
        .linha = u"Atenção! Falha no Envio do Pedido - "_s,
        .depois = u", verique no console de integração"_s,
        .encerra = true };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        const QString id = idJson(r.texto, u"data"_s);
        gravarId(kGravaPedido, id, pedido.sequencialPedido);
        GravarLogIntegracao(ARecurso, 0, u"Confirmação de Envio do Pedido Concluído"_s, r.texto,
            envio, id, r.status);
        return Resultado::feito();
    });
}

// Sends the item on which Q_ItemPedido stands, under the order's id on the platform.
// `sequencialItemPedido` must be the number of that row, as it selects the weight and the row that
// receives the id.
Resultado RavexPedidos::enviarItensPedido(
    const QString &ARecurso, const PedidoRavex &pedido, double sequencialItemPedido)
{
    exibirLog(u"Enviando Item: "_s + text::floatToStr(sequencialItemPedido), clPreto());
    if (auto c = checarRegistro(ARecurso, u"enviarItensPedido"_s); !c) return c;
    // The order's id comes from the item's row, which is why the items are reopened after
    // enviarPedido.
    const QString endereco = substituirMarcador(recurso(), u":id_pedido"_s,
        Q_ItemPedido->fieldByName(u"ped_integracao_ravex"_s).asString());
    // The item's own weight.
    abrirPesos(pedido);
    // Stays 0, sent as "0.00", if the weight query has no row for this item. Moving within Q_Peso
    // does not disturb the caller's loop, which runs on Q_ItemPedido.
    double peso = 0;
    if (Q_Peso->locate(u"sequencial_item_pedido"_s, sequencialItemPedido))
        peso = Q_Peso->fieldByName(u"peso"_s).asFloat();
    Json body;
    body["quantidade"] = s(campo(*Q_ItemPedido, u"quantidade"_s));
    body["valorUnitario"] = s(campo(*Q_ItemPedido, u"valor_unitario"_s));
    body["produtoId"] = s(campo(*Q_ItemPedido, u"prod_integracao_ravex"_s));
    body["pesoBruto"] = s(duasCasas(peso));
    body["pesoLiquido"] = s(duasCasas(peso));
    const QString envio = QString::fromUtf8(corpo(body));
    // A failed call stops the order run quietly: its red line says it all.
    const Passo passo { .chamada = { "POST", endereco, corpo(body) },
        .rotulo = u"enviarItensPedido"_s,
        .envio = envio,
        .pendente = u"Envio de Itens do Pedido Pendente"_s,
        .linha = u"Atenção! Falha no Envio de Itens do Pedido - "_s,
        .depois = kConsole,
        .encerra = true };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha(); // nothing arrived: an error, not a "no"
        // The platform's no stops the run without a line of its own.
        if (!sucessoRavex(r)) return falhaMostrada();
        const QString id = idJson(r.texto, u"data"_s);
        if (id.trimmed().isEmpty()) return falha(); // no id: the item stays unsent
        db::Query q(u"Data_Base"_s);
        q.setSql(QString::fromUtf16(kGravaItem));
        q.param(u"id"_s).setString(id);
        // The item is identified by order and item number together; leaving out the order's key
        // would give the id to items of other orders that carry the same number.
        q.param(u"sequencial_pedido"_s).setKey(pedido.sequencialPedido);
        q.param(u"chave"_s).setKey(sequencialItemPedido);
        q.execSql();
        exibirLog(u"Itens do Pedido: "_s + text::floatToStr(sequencialItemPedido)
                + u" enviado com sucesso..."_s,
            clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Confirmação de Envio de Itens do Pedido Concluído"_s,
            r.texto, envio, text::floatToStr(sequencialItemPedido), r.status);
        return Resultado::feito();
    });
}

} // namespace monitoring
