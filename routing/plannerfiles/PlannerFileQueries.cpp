/*
 * Builds the SQL text of the planner's export files and of the lists of product groups and
 * vehicles to choose from; nothing is run here. Macros paste the shared amount expressions into
 * the statements at compile time, and the marks between percent signs are replaced when a
 * statement is asked for, the %LUGAR(x)% ones last because other replacements bring them in.
 * Whoever runs a statement binds its parameters and first fills VELKA.CLAUSULA_IN where it is
 * read: orders under key 1, vehicles under key 2, family/group pairs under key 5.
 */
#include "routing/plannerfiles/PlannerFileQueries.h"

#include "db/Dialect.h"

using namespace Qt::StringLiterals;

namespace {

// ---- statements -----------------------------------------------------------------------------
// clang-format off

// The three amounts of an order item (I: the item, PR: its product).
#define VK_PESO_MEDIO "COALESCE(PR.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO, 0)"
// The argument is the condition under which the shipped quantity counts; a shipped quantity of
// zero or null falls back to the ordered one. Otherwise a product sold by unit counts its
// quantity, and any other is divided by its average weight, never below 1: 30 at an average of 10
// gives 3, while 4 gives 1. An average of zero makes the division null, which fails the comparison
// and also gives 1.
#define VK_VOLUME(expedido)                                                                        \
    "CASE WHEN " expedido " THEN COALESCE(NULLIF(I.QUANTIDADE_EXPEDIDO, 0), I.QUANTIDADE)"        \
    " WHEN PR.TIPO_UNIDADE_MEDIDA = 'U' THEN COALESCE(I.QUANTIDADE, 1)"                            \
    " WHEN I.QUANTIDADE / NULLIF(" VK_PESO_MEDIO ", 0) >= 1"                                      \
    " THEN I.QUANTIDADE / NULLIF(" VK_PESO_MEDIO ", 0) ELSE 1 END"
#define VK_EXPEDIDO "I.EXPEDIDO = 1"
// The COALESCE keeps a null MODO_EMBARQUE on the shipped side: a bare comparison with null would
// not be true and would send the item to the branches for goods not shipped.
#define VK_EXPEDIDO_SEM_CAIXA "I.EXPEDIDO = 1 AND COALESCE(I.MODO_EMBARQUE, ' ') <> 'B'"
// Shipped items take their recorded weight, or the ordered quantity when that is zero or null.
// Otherwise units are multiplied by the average weight, so 12 units of 1.5 weigh 18, and for other
// products the quantity already is the weight.
#define VK_PESO                                                                                    \
    "CASE WHEN " VK_EXPEDIDO_SEM_CAIXA " THEN COALESCE(NULLIF(I.QUANTIDADE_PESO, 0), I.QUANTIDADE)" \
    " WHEN PR.TIPO_UNIDADE_MEDIDA = 'U' THEN I.QUANTIDADE * " VK_PESO_MEDIO                        \
    " ELSE COALESCE(I.QUANTIDADE, 0) END"
// Expands without parentheses, which is enough while it stands alone as a WHEN condition; joined
// to an OR it would need them.
#define VK_UNIDADE_KG                                                                              \
    "PR.TIPO_UNIDADE_MEDIDA = 'U' AND COALESCE(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'"
// Chooses the quantity the price applies to, then multiplies by VALOR_UNITARIO. For a unit product
// measured in KG that is a weight: 10 units of net weight 2.5 at a price of 4 give 100, and once
// shipped with a recorded weight of 24 they give 96. An item whose product is not found falls to
// the ELSE branches and still has a value; a null price gives 0.
#define VK_VALOR                                                                                   \
    "COALESCE(CASE WHEN I.EXPEDIDO = 1 THEN"                                                       \
    " CASE WHEN " VK_UNIDADE_KG " THEN COALESCE(NULLIF(I.QUANTIDADE_PESO, 0), I.QUANTIDADE * PR.PESO_LIQUIDO)" \
    " WHEN PR.TIPO_UNIDADE_MEDIDA = 'U' THEN COALESCE(NULLIF(I.QUANTIDADE_EXPEDIDO, 0), I.QUANTIDADE)" \
    " ELSE COALESCE(NULLIF(I.QUANTIDADE_PESO, 0), I.QUANTIDADE) END"                              \
    " ELSE CASE WHEN " VK_UNIDADE_KG " THEN I.QUANTIDADE * PR.PESO_LIQUIDO"                       \
    " WHEN PR.TIPO_UNIDADE_MEDIDA = 'U' THEN I.QUANTIDADE"                                         \
    " ELSE COALESCE(I.QUANTIDADE, 0) END END * I.VALOR_UNITARIO, 0)"

// Numbers as text with a point whatever the session's language: '.' in a mask is the point.
#define VK_DUAS_CASAS "'FM9999999999990.00'"
#define VK_TRES_CASAS "'FM9999999999990.000'"
// Has no 0 before the point, so one half comes out as .50 here and as 0.50 with the two masks
// above.
#define VK_PRODUTO_CASAS "'FM9999999999999.00'"

// Swaps one character for one, so lengths stay the same. Only these three capitals change; small
// letters and other accents pass through. The argument must be a string literal, since the pieces
// are joined at compile time.
#define VK_SEM_CEDILHA(expr) "REPLACE(REPLACE(REPLACE(" expr ", 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O')"

// The orders of the generation.
#define VK_PEDIDOS_GERADOS                                                                         \
    "(SELECT CI.NUMERO FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)"

// The customer columns of the planner's customer file. %LUGAR(x)%: the place's column x;
// %NOME%: the name sent; %LAT%/%LON%: the coordinates; %CEP%: the postal code's digits.
constexpr auto kColunasCliente = R"(C.CODIGO_CLIENTE,
       SUBSTR()" VK_SEM_CEDILHA("%NOME%") R"(, 1, 30) RAZAO_SOCIAL,
       COALESCE(CASE WHEN COALESCE(LENGTH(%ENDERECO%), 0) + 1 + COALESCE(LENGTH(%NUMERO%), 0) > 50
                     THEN SUBSTR(%ENDERECO%, 1, GREATEST(49 - COALESCE(LENGTH(%NUMERO%), 0), 0))
                     ELSE %ENDERECO% END, '') || ',' || COALESCE(%NUMERO%, '') ENDERECO,
       SUBSTR(%LUGAR(CIDADE)%, 1, 30) MUNICIPIO,
       SUBSTR(%LUGAR(BAIRRO)%, 1, 30) BAIRRO,
       %LUGAR(UF)% ESTADO,
       %CEP% CEP,
       SUBSTR(TC.CODIGO, 1, 5) CANAL,
       CASE WHEN C.SITUACAO = 'A' THEN '0' ELSE '1' END SITUACAO,
       %LAT% LATITUDE,
       %LON% LONGITUDE,
       '0000' HORA_INICIAL,
       '0000' HORA_FINAL,
       SUBSTR(REPLACE(REPLACE(REPLACE(C.CGC, '.', ''), '/', ''), '-', ''), 1, 14) CNPJ)";

// The generation's customers: the order's delivery place when it has one, else the customer.
constexpr auto kRemessaCliente = R"(SELECT DISTINCT %COLUNAS%
  FROM VELKA_VEN.PEDIDO P
  JOIN VELKA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = COALESCE(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)
  LEFT JOIN VELKA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = :CODIGO_EMPRESA
  LEFT JOIN VELKA_FIN.LOCAL_ENTREGA L ON L.SEQUENCIAL_LOCAL_ENTREGA = P.SEQUENCIAL_LOCAL_ENTREGA
  LEFT JOIN VELKA_FIN.TIPO_CADASTRO TC ON TC.ID_TIPO_CADASTRO = C.ID_TIPO_CADASTRO
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND P.SEQUENCIAL_PEDIDO IN )" VK_PEDIDOS_GERADOS R"(
   AND UPPER(%LUGAR(UF)%) <> 'EX'
 ORDER BY 2, 1)";

// The customers who bought in the period, once per delivery place (the customer itself when it
// has none). An order without a situation is not one "not cancelled": it brings no customer.
constexpr auto kCargaInicialCliente = R"(SELECT X.CODIGO_CLIENTE, X.RAZAO_SOCIAL, X.ENDERECO,
       X.MUNICIPIO, X.BAIRRO, X.ESTADO, SUBSTR(X.CEP, 1, 10) CEP, X.CANAL, X.SITUACAO,
       X.LATITUDE, X.LONGITUDE, X.HORA_INICIAL, X.HORA_FINAL, X.CNPJ
  FROM (SELECT DISTINCT %COLUNAS%
          FROM VELKA_FIN.CLIENTE C
          LEFT JOIN VELKA_FIN.LOCAL_ENTREGA L ON L.CODIGO_CLIENTE = C.CODIGO_CLIENTE
          LEFT JOIN VELKA_FIN.TIPO_CADASTRO TC ON TC.ID_TIPO_CADASTRO = C.ID_TIPO_CADASTRO
         WHERE C.CODIGO_CLIENTE IN (
               SELECT COALESCE(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)
                 FROM VELKA_VEN.PEDIDO P
                 LEFT JOIN VELKA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA
                WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
                  AND P.SITUACAO <> 'C'
                  AND %DIA% BETWEEN :DATA_FATURAMENTO_INICIAL AND :DATA_FATURAMENTO_FINAL)
           AND UPPER(%LUGAR(UF)%) <> 'EX') X
 ORDER BY X.RAZAO_SOCIAL, X.CODIGO_CLIENTE)";

// The product columns of the planner's product file.
constexpr auto kColunasProduto = R"(PR.CODIGO_PRODUTO, PR.SEQUENCIAL_LINHA,
       SUBSTR(PR.DESCRICAO, 1, 30) DESCRICAO,
       TO_CHAR(PR.QUANTIDADE_CAIXA, )" VK_PRODUTO_CASAS R"() QUANTIDADE_CAIXA,
       TO_CHAR(PR.PESO_BRUTO, )" VK_PRODUTO_CASAS R"() PESO_BRUTO,
       TO_CHAR(PR.PESO_LIQUIDO, )" VK_PRODUTO_CASAS R"() PESO_LIQUIDO,
       CASE WHEN PR.SITUACAO = 0 THEN 'A' ELSE 'I' END SITUACAO)";

// The numbering sits outside the DISTINCT because a row number inside would make every row
// different and no duplicate would be dropped. A product repeated in an order with the same value
// is thus one row, with another value two. SEQ runs on across all the orders.
constexpr auto kRemessaProduto = R"(SELECT X.*,
       ROW_NUMBER() OVER (ORDER BY X.SEQUENCIAL_PEDIDO, X.DESCRICAO, X.CODIGO_PRODUTO) "SEQ"
  FROM (SELECT DISTINCT I.SEQUENCIAL_PEDIDO, %PRODUTO%,
               ROUND()" VK_VALOR R"(, 2) VALOR_TOTAL
          FROM VELKA_VEN.ITEM_PEDIDO I
          JOIN VELKA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO
          JOIN VELKA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO
         WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
           AND I.SEQUENCIAL_PEDIDO IN )" VK_PEDIDOS_GERADOS R"(
           AND PR.SITUACAO = 0) X
 ORDER BY X.SEQUENCIAL_PEDIDO, X.DESCRICAO, X.CODIGO_PRODUTO)";

// Products whose material's family and group are a ticked pair ("family/group" under key 5).
constexpr auto kCargaInicialProduto = R"(SELECT %PRODUTO%
  FROM VELKA_VEN.PRODUTO PR
  JOIN VELKA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
 WHERE PR.SITUACAO = 0
   AND COALESCE(CAST(M.CODIGO_FAMILIA AS VARCHAR(20)), '') || '/'
       || COALESCE(CAST(M.CODIGO_GRUPO AS VARCHAR(20)), '') IN
       (SELECT CI.CARACTER FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 5)
 ORDER BY 3, 1)";

// One grouping over the orders' items, with no derived table to join: a planner that takes the
// IN-clause list for one row cannot run the totals of every order once per order.
constexpr auto kRemessaPedido = R"(SELECT COALESCE(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE) CODIGO_CLIENTE,
       'O' TIPO_ENTREGA,
       TO_CHAR(COALESCE(P.DATA_ENTREGA, P.DATA_EMISSAO), 'YYYY') ANO,
       TO_CHAR(COALESCE(P.DATA_ENTREGA, P.DATA_EMISSAO), 'MM') MES,
       TO_CHAR(COALESCE(P.DATA_ENTREGA, P.DATA_EMISSAO), 'DD') DIA,
       P.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO, P.CODIGO_REPRESENTANTE,
       )" VK_SEM_CEDILHA("R.RAZAO_SOCIAL") R"( NOME_REPRESENTANTE,
       TO_CHAR(COALESCE(SUM()" VK_VALOR R"(), 0), )" VK_DUAS_CASAS R"() VALOR_TOTAL,
       TO_CHAR(SUM()" VK_VOLUME(VK_EXPEDIDO) R"(), )" VK_DUAS_CASAS R"() TOTAL_QTDE,
       TO_CHAR(SUM()" VK_PESO R"(), )" VK_TRES_CASAS R"() TOTAL_PESO,
       SUM(CASE WHEN PR.TIPO_CLASSIFICACAO = 'CCO' THEN )" VK_PESO R"( ELSE 0 END) PESO_CCO,
       P.SITUACAO
  FROM VELKA_VEN.PEDIDO P
  JOIN VELKA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
  LEFT JOIN VELKA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO
  LEFT JOIN VELKA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND P.SEQUENCIAL_PEDIDO IN )" VK_PEDIDOS_GERADOS R"(
 GROUP BY P.SEQUENCIAL_PEDIDO, P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE, P.DATA_ENTREGA,
          P.DATA_EMISSAO, P.NUMERO_PEDIDO, P.CODIGO_REPRESENTANTE, R.RAZAO_SOCIAL, P.SITUACAO
 ORDER BY 1, P.NUMERO_PEDIDO, P.SEQUENCIAL_PEDIDO)";

// SEQ restarts at 1 in each order, with the item's key settling repeated products. The box count
// is rounded to a whole number but printed with two decimals: 2.6 becomes 3.00. Items shipped in
// mode 'B' are counted here as not shipped, while TOTAL_QTDE in kRemessaPedido takes their shipped
// quantity, so lines and order total need not agree.
constexpr auto kRemessaItensPedido = R"(SELECT I.SEQUENCIAL_PEDIDO, I.CODIGO_PRODUTO,
       TO_CHAR(ROUND()" VK_VOLUME(VK_EXPEDIDO_SEM_CAIXA) R"(, 0), )" VK_DUAS_CASAS R"() QUANTIDADE_CAIXA,
       TO_CHAR()" VK_PESO R"(, )" VK_TRES_CASAS R"() PESO_BRUTO,
       TO_CHAR(ROUND()" VK_VALOR R"(, 2), )" VK_DUAS_CASAS R"() VALOR_TOTAL,
       0 VOLUME,
       CASE WHEN PR.TIPO_CLASSIFICACAO = 'CCO' THEN )" VK_PESO R"( ELSE 0 END PESO_CCO,
       ROW_NUMBER() OVER (PARTITION BY I.SEQUENCIAL_PEDIDO
                          ORDER BY I.CODIGO_PRODUTO, I.SEQUENCIAL_ITEM_PEDIDO) "SEQ"
  FROM VELKA_VEN.ITEM_PEDIDO I
  JOIN VELKA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO
  LEFT JOIN VELKA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND I.SEQUENCIAL_PEDIDO IN )" VK_PEDIDOS_GERADOS R"(
 ORDER BY I.SEQUENCIAL_PEDIDO, I.CODIGO_PRODUTO, I.SEQUENCIAL_ITEM_PEDIDO)";

// Capacities in hundredths: the file carries them without a decimal separator.
constexpr auto kRemessaVeiculo = R"(SELECT REPLACE(E.NUMERO_PLACA, ' ', '') NUMERO_PLACA,
       E.CODIGO_EQUIPAMENTO CODIGO,
       CASE WHEN E.ATIVO_INATIVO = 'A' THEN '000' ELSE '001' END SITUACAO,
       TO_CHAR(ROUND(E.CAPACIDADE_CARGA * 100), 'FM9999999999999990') CAPACIDADE_CARGA,
       TO_CHAR(ROUND(E.CAPACIDADE_M3 * 100), 'FM9999999999999990') CAPACIDADE_M3
  FROM VELKA_FRO.EQUIPAMENTO E
 WHERE E.CODIGO_EQUIPAMENTO IN (SELECT CI.NUMERO FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 2)
   AND E.ATIVO_INATIVO = 'A'
 ORDER BY 1, 2)";

// Returns family and group codes together because kCargaInicialProduto matches them as a pair:
// family 3 with group 12 is looked for as 3/12. A family without an active group does not appear.
constexpr auto kCargaProdutos = R"(SELECT 0 SELECIONADO, G.CODIGO_GRUPO, G.NOME GRUPO,
       F.CODIGO_FAMILIA, F.NOME FAMILIA
  FROM VELKA_MAT.GRUPO G
  JOIN VELKA_MAT.FAMILIA F ON F.CODIGO_FAMILIA = G.CODIGO_FAMILIA
 WHERE G.ATIVO = 1
 ORDER BY F.CODIGO_FAMILIA, G.CODIGO_GRUPO)";

// The outer joins keep a vehicle that lacks a model, owner or denomination. kRemessaVeiculo tests
// ATIVO_INATIVO again, so a vehicle made inactive after this list was read stays out of the file.
constexpr auto kCargaVeiculos = R"(SELECT 0 SELECIONADO, E.CODIGO_EQUIPAMENTO CODIGO, E.NUMERO_PLACA,
       E.UF_PLACA, MO.DESCRICAO MODELO, PP.DESCRICAO PROPRIETARIO, DE.DESCRICAO DENOMINACAO,
       E.ID_INTEGRACAO_RAVEX
  FROM VELKA_FRO.EQUIPAMENTO E
  LEFT JOIN VELKA_FRO.MODELO MO ON MO.CODIGO_MODELO = E.CODIGO_MODELO
  LEFT JOIN VELKA_FRO.PROPRIETARIO PP ON PP.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO
  LEFT JOIN VELKA_FRO.DENOMINACAO DE ON DE.CODIGO_DENOMINACAO = E.CODIGO_DENOMINACAO
 WHERE E.ATIVO_INATIVO = 'A'
   AND E.CODIGO_EQUIPAMENTO IS NOT NULL
 ORDER BY E.CODIGO_EQUIPAMENTO)";

// clang-format on

// The place's column: the delivery place when one was joined, else the customer.
QString lugar(const QString &column)
{
    // Tests the delivery place's key and not the column itself, so a place with an empty field
    // leaves it empty and never mixes in part of the customer's address. arg fills both %1 at
    // once. The statement must use the aliases C and L.
    return u"CASE WHEN L.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C.%1 ELSE L.%1 END"_s.arg(column);
}

// Fills every mark of kColunasCliente except %LUGAR(x)%, which is left for withPlaces.
QString clienteColumns(const db::Dialect &dialect, bool cargaInicial)
{
    // The text holds accented capitals as UTF-8 bytes; read as Latin-1 each would become two
    // characters and the REPLACE calls would find nothing.
    QString c = QString::fromUtf8(kColunasCliente);
    // The initial load cannot consult the company's parameter, since PA is joined only inside its
    // subquery. In the other statement any value but 'R', a missing parameter row included, sends
    // NOME_FANTAZIA.
    c.replace(u"%NOME%"_s,
        cargaInicial ? u"C.RAZAO_SOCIAL"_s
                     : u"CASE WHEN PA.IDENTIF_ENVIO_CLIENTE_ROTER = 'R' THEN C.RAZAO_SOCIAL "
                       u"ELSE C.NOME_FANTAZIA END"_s);
    // Trimmed so that outer blanks do not use up the 50 characters shared with the number. With a
    // number of 4 characters, a street of 60 is cut to 45, which with the comma makes exactly 50.
    c.replace(u"%ENDERECO%"_s,
        u"TRIM("_s + QString::fromUtf8(VK_SEM_CEDILHA("%LUGAR(ENDERECO)%")) + u")"_s);
    c.replace(u"%NUMERO%"_s, u"TRIM(%LUGAR(NUMERO)%)"_s);
    // The argument is still a mark here; withPlaces later puts the whole CASE inside the call.
    c.replace(u"%CEP%"_s, dialect.functionCall(u"VELKA.SO_NUMERO"_s, { u"%LUGAR(CEP)%"_s }));
    if (cargaInicial) {
        // Both coordinates are tested in both expressions so that the pair comes from one record:
        // a customer with a latitude but no longitude gets neither of its own, and the delivery
        // place supplies both.
        c.replace(u"%LAT%"_s,
            u"CASE WHEN C.LATITUDE IS NOT NULL AND C.LONGITUDE IS NOT NULL THEN C.LATITUDE "
            u"ELSE L.LATITUDE END"_s);
        c.replace(u"%LON%"_s,
            u"CASE WHEN C.LATITUDE IS NOT NULL AND C.LONGITUDE IS NOT NULL THEN C.LONGITUDE "
            u"ELSE L.LONGITUDE END"_s);
    } else {
        // Here a joined delivery place wins even when its coordinates are null.
        c.replace(u"%LAT%"_s, u"%LUGAR(LATITUDE)%"_s);
        c.replace(u"%LON%"_s, u"%LUGAR(LONGITUDE)%"_s);
    }
    return c;
}

// Has to run last, on the complete statement, to reach the marks in the column list as well as the
// one in the WHERE clause.
QString withPlaces(QString sql)
{
    // A column used in a %LUGAR(x)% mark must be listed here, or the mark stays in the SQL and the
    // database rejects it.
    static const QStringList columns { u"ENDERECO"_s, u"NUMERO"_s, u"CIDADE"_s, u"BAIRRO"_s,
        u"UF"_s, u"CEP"_s, u"LATITUDE"_s, u"LONGITUDE"_s };
    for (const QString &column : columns)
        sql.replace(u"%LUGAR("_s + column + u")%"_s, lugar(column));
    return sql;
}

} // namespace

namespace routing {

// Reads the orders under key 1 and names :CODIGO_EMPRESA twice. The state filter also drops a
// place whose state is null, because comparing null with 'EX' is not true.
QString remessaClienteSql(const db::Dialect &dialect)
{
    QString sql = QString::fromUtf8(kRemessaCliente);
    sql.replace(u"%COLUNAS%"_s, clienteColumns(dialect, false));
    return withPlaces(sql);
}

// Selects by company and period alone and reads no key of CLAUSULA_IN.
QString cargaInicialClienteSql(const db::Dialect &dialect)
{
    QString sql = QString::fromUtf8(kCargaInicialCliente);
    sql.replace(u"%COLUNAS%"_s, clienteColumns(dialect, true));
    // BETWEEN needs dates without the time: an order of 15:30 on the last day would fall after a
    // final bound at midnight. Any parameter value but 'F', or no parameter row, selects by issue
    // date.
    sql.replace(u"%DIA%"_s,
        dialect.truncDate(u"CASE WHEN PA.ROTEIRIZAR_PEDIDOS_FILTRO = 'F' THEN P.DATA_FATURAMENTO "
                          u"ELSE P.DATA_EMISSAO END"_s));
    return withPlaces(sql);
}

QString remessaProdutoSql()
{
    return QString::fromUtf8(kRemessaProduto)
        .replace(u"%PRODUTO%"_s, QString::fromUtf8(kColunasProduto));
}

// Its ORDER BY 3, 1 counts positions within kColunasProduto, now DESCRICAO and CODIGO_PRODUTO; a
// column inserted before them changes the sort.
QString cargaInicialProdutoSql()
{
    return QString::fromUtf8(kCargaInicialProduto)
        .replace(u"%PRODUTO%"_s, QString::fromUtf8(kColunasProduto));
}

// An order without items gives no row, as the items are an inner join.
QString remessaPedidoSql()
{
    return QString::fromUtf8(kRemessaPedido);
}

// Keeps items whose product is missing or inactive, which remessaProdutoSql leaves out.
QString remessaItensPedidoSql()
{
    return QString::fromUtf8(kRemessaItensPedido);
}

// Takes no parameters, only the codes under key 2. A capacity of 12.5 is returned as 1250.
QString remessaVeiculoSql()
{
    return QString::fromUtf8(kRemessaVeiculo);
}

QString cargaProdutosSql()
{
    return QString::fromUtf8(kCargaProdutos);
}

QString cargaVeiculosSql()
{
    return QString::fromUtf8(kCargaVeiculos);
}

} // namespace routing
