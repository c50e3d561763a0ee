// Ravex invoiced trips: the trip of an invoiced load list, one delivery per order, each
// authorised electronic invoice with its items, and the trip's cancellation. Every id the
// platform answers (or that a look-up finds) is stored on the row sent, so a repeated send only
// sends what is missing; the cancellation clears them all.
#include "monitoring/RavexViagens.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/RavexJson_p.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "net/Json.h"
#include "text/DateTime.h"
#include "text/Numbers.h"

using namespace Qt::StringLiterals;

namespace monitoring {

namespace {

// clang-format off
// The load list when it may travel as an invoiced trip: no trans-shipment, no returned invoice,
// not cancelled. Company 0 stands for any company. %1 is the departure plus one day.
constexpr auto kViagemFaturada = uR"(
    SELECT r.sequencial_romaneio AS identificador, r.data_saida AS estimativainicio,
           %1 AS estimativafim, 0 AS temperaturaminima, 0 AS temperaturamaxima, 'DIS' AS tipo,
           (SELECT SUM(n.peso_bruto) FROM velka_mat.nota_saida n
             WHERE n.sequencial_romaneio = r.sequencial_romaneio) AS pesobrutototal,
           (SELECT SUM(n.peso_liquido) FROM velka_mat.nota_saida n
             WHERE n.sequencial_romaneio = r.sequencial_romaneio) AS pesoliquidototal,
           (SELECT SUM(n.valor_total) FROM velka_mat.nota_saida n
             WHERE n.sequencial_romaneio = r.sequencial_romaneio) AS valor,
           (SELECT SUM(n.quantidade_volumes) FROM velka_mat.nota_saida n
             WHERE n.sequencial_romaneio = r.sequencial_romaneio) AS quantidadecaixas,
           r.km_final AS kmestimado, 0 AS possuemordemespecial, 0 AS divisaoempresarial,
           0 AS origemid, 0 AS destinoid, 0 AS tabelafreteid, 0 AS motoristaid,
           0 AS viagemplanejadaid, 0 AS projetoid,
           pa.id_embarcador_ravex, pa.id_empresa_ravex AS unidadeid,
           pr.id_integracao_ravex AS cooperativaid, pr.id_integracao_ravex AS transportadoraid,
           e.id_integracao_ravex AS veiculoid,
           COALESCE(r.id_viagem_monitoramento, '0') AS id_monitoramento
      FROM velka_ven.romaneio r
      LEFT JOIN velka_fro.equipamento e ON e.codigo_equipamento = r.codigo_veiculo
      LEFT JOIN velka_fro.proprietario pr ON pr.codigo_proprietario = e.codigo_proprietario
      LEFT JOIN velka_ven.parametros pa ON pa.codigo_empresa = r.codigo_empresa
     WHERE r.sequencial_romaneio = :sequencial_romaneio
       AND (r.codigo_empresa = :codigo_empresa OR :codigo_empresa = 0)
       AND COALESCE(r.transbordo_carga, 0) = 0
       AND UPPER(COALESCE(r.situacao, ' ')) <> 'C'
       AND NOT EXISTS (SELECT 1 FROM velka_mat.nota_saida n
                         JOIN velka_mat.nota_devolucao d
                           ON d.sequencial_nota_saida = n.sequencial_nota_saida
                        WHERE n.sequencial_romaneio = r.sequencial_romaneio))";

// One delivery per order, in descending loading order.
constexpr auto kEntregas = uR"(
    SELECT ROW_NUMBER() OVER (ORDER BY p.ordem_carregamento DESC, p.sequencial_pedido) AS sequencia,
           1 AS quantidadeestimadanotasfiscais,
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.latitude ELSE c.latitude END AS latitude,
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.longitude ELSE c.longitude END AS longitude,
           (SELECT SUM(n.peso_bruto) FROM velka_mat.nota_saida n
             WHERE n.sequencial_pedido = p.sequencial_pedido) AS peso_bruto,
           (SELECT SUM(n.peso_liquido) FROM velka_mat.nota_saida n
             WHERE n.sequencial_pedido = p.sequencial_pedido) AS peso_liquido,
           0 AS cubagem, tc.descricao AS tipocliente,
           CASE WHEN l.sequencial_local_entrega IS NOT NULL
                THEN COALESCE(l.cidade, '') || '/' || COALESCE(l.uf, '')
                ELSE COALESCE(c.cidade, '') || '/' || COALESCE(c.uf, '') END AS cidade,
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.bairro ELSE c.bairro END AS bairro,
           c.id_integracao_ravex AS pontoreferenciaid, p.sequencial_pedido,
           p.id_entrega_monitoramento
      FROM velka_ven.pedido p
      JOIN velka_ven.romaneio r ON r.sequencial_romaneio = p.sequencial_romaneio
      JOIN velka_fin.cliente c ON c.codigo_cliente = p.codigo_cliente
      LEFT JOIN velka_fin.local_entrega l ON l.sequencial_local_entrega = p.sequencial_local_entrega
      LEFT JOIN velka_fin.tipo_cliente tc ON tc.sequencial_tipo_cliente = c.sequencial_tipo_cliente
     WHERE p.sequencial_romaneio = :sequencial_romaneio
       AND (r.codigo_empresa = :codigo_empresa OR :codigo_empresa = 0)
       AND UPPER(COALESCE(r.situacao, ' ')) <> 'C'
     ORDER BY p.ordem_carregamento DESC, p.sequencial_pedido)";

// The authorised electronic invoices of the load list, with their authorised CT-e if any.
constexpr auto kNotasFiscais = uR"(
    SELECT 1 AS Sequencia, 'E' AS tipoOcorrencia, nf.numero_documento AS numero, nf.serie,
           nf.peso_bruto AS pesoBruto, nf.peso_liquido AS pesoLiquido, nf.valor_total AS valor,
           nf.quantidade_volumes AS quantidadeCaixas,
           ct.numero_documento AS numeroCte, ct.data_emissao AS dataEmissaoCte,
           CASE WHEN ct.numero_documento IS NOT NULL THEN COALESCE(ct.valor_total_carga, 0) END AS valorCte,
           pa.id_embarcador_ravex AS remetendeId, nf.quantidade_volumes AS quantidadeEstimadaItens,
           r.id_viagem_monitoramento, n.sequencial_nota_saida,
           p.id_entrega_monitoramento AS numeroPedido,
           nf.id_integracao_monitoramento AS id_monitoramento_nota, nf.id_nota_fiscal
      FROM velka_mat.nota_saida n
      JOIN velka_ven.romaneio r ON r.sequencial_romaneio = n.sequencial_romaneio
      JOIN velka_nfe.nota_fiscal nf ON nf.sequencial_nota_saida = n.sequencial_nota_saida
                                   AND nf.situacao = 'A'
      LEFT JOIN velka_ven.pedido p ON p.sequencial_pedido = n.sequencial_pedido
      LEFT JOIN velka_ven.parametros pa ON pa.codigo_empresa = r.codigo_empresa
      LEFT JOIN (SELECT vp.sequencial_nota_saida, c.numero_documento, c.data_emissao,
                        c.valor_total_carga
                   FROM velka_fis.cte_viagem_pedido vp
                   JOIN velka_fis.cte_viagem v ON v.id_cte_viagem = vp.id_cte_viagem
                   JOIN velka_fis.cte c ON c.id_cte = v.id_cte AND c.situacao = 'A') ct
             ON ct.sequencial_nota_saida = n.sequencial_nota_saida
     WHERE n.sequencial_romaneio = :sequencial_romaneio
       AND (r.codigo_empresa = :codigo_empresa OR :codigo_empresa = 0)
       AND UPPER(COALESCE(r.situacao, ' ')) <> 'C'
     ORDER BY n.sequencial_nota_saida, nf.id_nota_fiscal)";

// The items of one invoice of the load list.
constexpr auto kItensNotasFiscais = uR"(
    SELECT ROW_NUMBER() OVER (ORDER BY n.sequencial_nota_saida, i.id_item_nota) AS sequencia,
           ROW_NUMBER() OVER (ORDER BY n.sequencial_nota_saida, i.id_item_nota) AS prioridade,
           i.codigo_produto AS referenciaitem, pr.descricao AS descricaoitem,
           i.unidade_medida AS unidade, i.valor_unitario AS valorunitario,
           i.quantidade_volumes AS quantidade,
           CASE WHEN UPPER(i.unidade_medida) = 'KG' THEN i.quantidade
                ELSE i.quantidade * pr.peso_bruto END AS pesobruto,
           CASE WHEN UPPER(i.unidade_medida) = 'KG' THEN i.quantidade
                ELSE i.quantidade * pr.peso_bruto END AS pesoliquido,
           i.id_item_nota, i.id_integracao_monitoramento, i.id_nota_fiscal,
           pr.id_integracao_ravex AS produtoId
      FROM velka_nfe.item_nota i
      JOIN velka_nfe.nota_fiscal nf ON nf.id_nota_fiscal = i.id_nota_fiscal
      JOIN velka_mat.nota_saida n ON n.sequencial_nota_saida = nf.sequencial_nota_saida
      JOIN velka_ven.romaneio r ON r.sequencial_romaneio = n.sequencial_romaneio
      JOIN velka_ven.produto pr ON pr.codigo_produto = i.codigo_produto
     WHERE i.id_nota_fiscal = :id_nota_fiscal AND n.sequencial_romaneio = :sequencial_romaneio
       AND (r.codigo_empresa = :codigo_empresa OR :codigo_empresa = 0)
       AND UPPER(COALESCE(r.situacao, ' ')) <> 'C'
     ORDER BY n.sequencial_nota_saida, i.id_item_nota)";

// Each pair of statements, kGrava and kLimpa, works on one column, and all of them name the row's
// key :chave so that one helper can run them for any of the four tables. A filled column means the
// platform already has the row.
constexpr auto kGravaViagem = uR"(
    UPDATE velka_ven.romaneio SET id_viagem_monitoramento = :id WHERE sequencial_romaneio = :chave)";
// The key is the order, since each order travels as one delivery. kNotasFiscais reads this column
// back to address the invoices of the order.
constexpr auto kGravaEntrega = uR"(
    UPDATE velka_ven.pedido SET id_entrega_monitoramento = :id WHERE sequencial_pedido = :chave)";
// The items are sent to an address that contains this id, so it has to be stored before the first
// item goes out.
constexpr auto kGravaNota = uR"(
    UPDATE velka_nfe.nota_fiscal SET id_integracao_monitoramento = :id WHERE id_nota_fiscal = :chave)";
// Stored item by item, which lets a repeated send go on at the first item still without an id.
constexpr auto kGravaItem = uR"(
    UPDATE velka_nfe.item_nota SET id_integracao_monitoramento = :id WHERE id_item_nota = :chave)";
// NULL is the state of a trip not sent: kViagemFaturada turns it into '0', the value
// operacaoEnviaRavex tests before it sends the trip.
constexpr auto kLimpaViagem = uR"(
    UPDATE velka_ven.romaneio SET id_viagem_monitoramento = NULL WHERE sequencial_romaneio = :chave)";
// Deliveries, invoices and items are tested for NULL directly, so clearing must write NULL and not
// 0 or an empty text.
constexpr auto kLimpaEntrega = uR"(
    UPDATE velka_ven.pedido SET id_entrega_monitoramento = NULL WHERE sequencial_pedido = :chave)";
constexpr auto kLimpaNota = uR"(
    UPDATE velka_nfe.nota_fiscal SET id_integracao_monitoramento = NULL WHERE id_nota_fiscal = :chave)";
constexpr auto kLimpaItem = uR"(
    UPDATE velka_nfe.item_nota SET id_integracao_monitoramento = NULL WHERE id_item_nota = :chave)";
// clang-format on

// A column as the platform reads it: text, numbers with a point, dates with the local offset.
std::string campo(db::DataSet &q, const char *coluna)
{
    // With the query closed or without rows the result is an empty text instead of an error about
    // a missing row. A body can therefore be built with blank members, and callers that need a row
    // must check for it themselves.
    if (!q.active() || q.isEmpty()) return {};
    return textoValor(q.fieldByName(QString::fromLatin1(coluna)).value()).toStdString();
}

QString texto(db::DataSet &q, const char *coluna)
{
    return QString::fromStdString(campo(q, coluna));
}

// Runs one of the kLimpa statements for a single key; limparViagemFaturada calls it once for each
// row it clears.
void limpar(const char16_t *sql, double chave)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(sql));
    q.param(u"chave"_s).setKey(chave);
    q.execSql();
}

// Writes the members in the order they were added, because Json is the ordered variant of the
// library's type. Text that is not valid UTF-8 makes dump() throw.
QByteArray corpo(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}

// The id a look-up found: the member "id" of the answer's "data" object, and nothing else (an
// "id" elsewhere in the answer names something other than the trip or delivery). Empty when the
// answer has no such member.
QString idEncontrado(const QString &resposta)
{
    // Each level is tested before it is read, because on a constant object the index operator must
    // not be used with a key that is absent. An answer that cannot be read as JSON simply counts
    // as no id.
    const auto doc = lerJson(resposta, u"Ravex"_s);
    if (!doc || !doc->is_object() || !doc->contains("data")) return {};
    const Json &data = (*doc)["data"];
    if (!data.is_object() || !data.contains("id")) return {};
    const Json &id = data["id"];
    // The id may come as text or as a number, so 815 and "815" give the same result. Null, true or
    // a nested object is not an id and gives the empty text.
    if (!id.is_string() && !id.is_number()) return {};
    return textoJson(id).trimmed();
}

const QString kConsole = u", verifique no console de integração"_s;
const QString kConsoleVerique = u", verique no console de integração"_s;

} // namespace

// The four queries get their SQL and parameters later, in openQuerys() and abrirItensNota(), so
// one of these must run before a method that reads a row.
RavexViagens::RavexViagens(
    IntegrationLog &log, const Contexto &contexto, TokenCache &tokens, ParametrosRavex parametros)
    : ClienteRavex(log, contexto, tokens, std::move(parametros))
    , Q_ViagemFaturada(consulta(u"Q_ViagemFaturada"_s))
    , Q_Entregas(consulta(u"Q_Entregas"_s))
    , Q_NotasFiscais(consulta(u"Q_NotasFiscais"_s))
    , Q_ItensNotasFiscais(consulta(u"Q_ItensNotasFiscais"_s))
{
}

// Defined here, where db::Query is a complete type, as destroying the query members requires it.
RavexViagens::~RavexViagens() = default;

// Reads trip, deliveries and invoices afresh for the load list of the context. It is called again
// after ids were stored, because the open rows do not show what an update has written since. Each
// query is back on its first row afterwards, so a loop over one of them must find its place again.
void RavexViagens::openQuerys()
{
    auto abrir = [this](db::Query *q, const QString &sql) {
        // Closed first because the same query object is opened several times in one operation.
        q->close();
        q->setSql(sql);
        q->param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
        q->param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
        q->open();
    };
    // Adding a day to a date is written differently from one database to another, so the dialect
    // supplies the expression for %1. It is the only one of the statements with such a
    // placeholder.
    abrir(Q_ViagemFaturada.get(),
        QString::fromUtf16(kViagemFaturada)
            .arg(Q_ViagemFaturada->database().dialect().addDays(u"r.data_saida"_s, u"1"_s)));
    abrir(Q_Entregas.get(), QString::fromUtf16(kEntregas));
    abrir(Q_NotasFiscais.get(), QString::fromUtf16(kNotasFiscais));
}

// Opens the items of one invoice and stands on the first of them. The other three queries are
// untouched, so it can be called from inside a loop over the invoices.
void RavexViagens::abrirItensNota(double idNota)
{
    Q_ItensNotasFiscais->close();
    Q_ItensNotasFiscais->setSql(QString::fromUtf16(kItensNotasFiscais));
    Q_ItensNotasFiscais->param(u"id_nota_fiscal"_s).setKey(idNota);
    Q_ItensNotasFiscais->param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
    Q_ItensNotasFiscais->param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    Q_ItensNotasFiscais->open();
}

// Asks the platform for the trip by the load list's number. The id found is not handed back but
// stored on the load list, so the caller has to run openQuerys() to see it. Not finding the trip
// is a success, since the trip is then simply sent.
Resultado RavexViagens::localizarViagemFaturadaIdentificador(const QString &ARecurso)
{
    exibirLog(u"Localizando Viagem Faturada"_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"localizarViagemFaturadaIdentificador"_s); !c) return c;
    const QString endereco = recurso() + codificarUrl(texto(*Q_ViagemFaturada, "identificador"));
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"localizarViagemFaturadaIdentificador"_s,
        .envio = u"{}"_s,
        .pendente = u"Localiza Viagem Faturada Pendente"_s,
        .linha = u"Atenção! Falha no Localiza Viagem Faturada - "_s,
        .depois = kConsole };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha(); // nothing arrived: a failure, not "not found"
        // An answer arrived but reports no success: this is taken as a trip the platform does not
        // have.
        if (!sucessoRavex(r)) {
            exibirLog(u"Viagem Faturada não encontrada"_s, clDestaque());
            return Resultado::feito();
        }
        // A trip the platform knows is kept, so that it is not sent a second time.
        const QString id = idEncontrado(r.texto);
        // Without a usable id nothing is stored, and a load list that had none still reads '0'
        // afterwards, so the trip will be sent.
        if (!id.isEmpty()) gravarId(kGravaViagem, id, m_ctx.sequencialRomaneio);
        exibirLog(u"Viagem Faturada encontrada"_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Localiza Viagem Faturada"_s, r.texto, u"{}"_s,
            textoRomaneio(), r.status);
        return Resultado::feito();
    });
}

// Builds the trip from the open row of Q_ViagemFaturada and stores the id from the answer on the
// load list. The caller has already made sure that the row exists and that it has no id yet.
Resultado RavexViagens::enviarViagemFaturada(const QString &ARecurso)
{
    exibirLog(u"Enviando Viagem Faturada"_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"enviarViagemFaturada"_s); !c) return c;
    db::DataSet &v = *Q_ViagemFaturada;
    // The trip is announced as starting now, by the server's clock, and ending one day later; the
    // departure date of the load list is not used for it.
    const QDateTime inicio = text::toDateTime(DataHoraServidor());
    const QDateTime fim = text::toDateTime(DataHoraServidor()).addDays(1);
    Json body = Json::object();
    // Values read by campo() go out as JSON text, numbers and ids included: a weight of 12.5 is
    // sent as "12.5". Only the constants written here as true or false are JSON booleans.
    body["identificador"] = campo(v, "identificador");
    body["estimativaInicio"] = textoIsoRavex(inicio).toStdString();
    body["estimativaFim"] = textoIsoRavex(fim).toStdString();
    body["temperaturaMinima"] = campo(v, "temperaturaminima");
    body["temperaturaMaxima"] = campo(v, "temperaturamaxima");
    body["produto"] = "";
    body["observacoes"] = "";
    body["tipo"] = campo(v, "tipo");
    body["pesoBrutoTotal"] = campo(v, "pesobrutototal");
    body["pesoLiquidoTotal"] = campo(v, "pesoliquidototal");
    body["valor"] = campo(v, "valor");
    body["numeroOrdemCarregamento"] = "";
    body["kmEstimado"] = campo(v, "kmestimado");
    body["quantidadeCaixas"] = campo(v, "quantidadecaixas");
    body["possuiOrdemEspecial"] = false;
    body["divisaoEmpresarial"] = campo(v, "divisaoempresarial");
    body["computarIndicador"] = true;
    body["origemId"] = campo(v, "origemid");
    body["destinoId"] = campo(v, "destinoid");
    body["tabelaFreteId"] = campo(v, "tabelafreteid");
    body["motoristaId"] = campo(v, "motoristaid");
    // The shipper and unit ids come from the parameters of the load list's company, the carrier
    // ids from the vehicle's owner. Those tables are outer-joined, so a missing one gives a blank
    // member and not a missing trip.
    body["embarcadorId"] = campo(v, "id_embarcador_ravex");
    body["unidadeId"] = campo(v, "unidadeid");
    body["cooperativaId"] = campo(v, "cooperativaid");
    body["transportadoraId"] = campo(v, "transportadoraid");
    body["veiculoId"] = campo(v, "veiculoid");
    body["viagemPlanejadaId"] = campo(v, "viagemplanejadaid");
    body["projetoId"] = campo(v, "projetoid");
    // The log keeps the same text that is sent, on failure as well as on success.
    const QString envio = QString::fromUtf8(corpo(body));
    const Passo passo { .chamada = { "POST", recurso(), corpo(body) },
        .rotulo = u"enviarViagemFaturada"_s,
        .envio = envio,
        .pendente = u"Envio de Viagem Faturada Pendente"_s,
        .linha = u"Atenção! Falha no Envio de Viagem Faturada - "_s,
        .depois = kConsoleVerique,
        .motivo = Passo::Motivo::SoResposta };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        // Here the id is the value of data itself, while the look-ups answer with an object that
        // holds the id inside data; that is why idEncontrado is not used.
        gravarId(kGravaViagem, idJson(r.texto, u"data"_s), m_ctx.sequencialRomaneio);
        exibirLog(u"Viagem Faturada enviada com sucesso"_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Confirmação de Envio de Viagem Faturada Concluído"_s,
            r.texto, envio, QString(), r.status);
        return Resultado::feito();
    });
}

// Looks for the delivery of the order on the current row of Q_Entregas; sequencialPedido serves
// only as the key for storing the id. The caller must therefore stand on the same order that it
// passes.
Resultado RavexViagens::localizarEntrega(
    const QString &ARecurso, double sequencialPedido, bool &encontrada)
{
    // Set before the first possible return, so a failure or a delivery not found leaves false and
    // not the caller's old value.
    encontrada = false;
    if (auto c = checarRegistro(ARecurso, u"localizarEntrega"_s); !c) return c;
    // The address needs the platform's trip id, so Q_ViagemFaturada must have been read again
    // after the trip was sent or found. The second marker is the customer's id as a reference
    // point, not the order number.
    QString endereco = substituirMarcador(
        recurso(), u":id_viagem_monitoramento"_s, texto(*Q_ViagemFaturada, "id_monitoramento"));
    endereco = substituirMarcador(
        endereco, u":id_integracao_ravex_pedido"_s, texto(*Q_Entregas, "pontoreferenciaid"));
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"localizarEntrega"_s,
        .envio = u"{}"_s,
        .pendente = u"Localiza Entrega Pendente"_s,
        .linha = u"Atenção! Falha no Localiza Entrega - "_s,
        .depois = kConsole };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha();
        // As with the trip, an answer without success means not found: the method succeeds with
        // encontrada false, and the order's delivery gets sent.
        if (!sucessoRavex(r)) {
            exibirLog(u"Entrega não encontrada"_s, clDestaque());
            return Resultado::feito();
        }
        // A delivery the platform knows is kept, so that it is not sent a second time.
        const QString id = idEncontrado(r.texto);
        // Only an id that could be read counts as found. The flag is needed because the open row
        // of Q_Entregas still shows the old value after the update.
        if (!id.isEmpty()) {
            gravarId(kGravaEntrega, id, sequencialPedido);
            encontrada = true;
        }
        exibirLog(u"Entrega encontrada"_s, clVerde());
        GravarLogIntegracao(
            ARecurso, 0, u"Localiza Entrega"_s, r.texto, u"{}"_s, textoRomaneio(), r.status);
        return Resultado::feito();
    });
}

// Sends the delivery on the current row of Q_Entregas and stores its id on the order. It does not
// read the queries again, so the caller's loop keeps its place; the new id becomes visible at the
// next openQuerys().
Resultado RavexViagens::enviarEntrega(const QString &ARecurso, double sequencialPedido)
{
    if (auto c = checarRegistro(ARecurso, u"enviarEntrega"_s); !c) return c;
    const QString endereco = substituirMarcador(
        recurso(), u":id_viagem_monitoramento"_s, texto(*Q_ViagemFaturada, "id_monitoramento"));
    db::DataSet &e = *Q_Entregas;
    Json body = Json::object();
    body["sequencia"] = campo(e, "sequencia");
    body["quantidadeEstimadaNotasFiscais"] = campo(e, "quantidadeestimadanotasfiscais");
    body["latitude"] = campo(e, "latitude");
    body["longitude"] = campo(e, "longitude");
    // Sent as JSON null, so the member is present but holds no date. An empty text, as campo()
    // gives for a missing value, would be a different thing to the reader.
    body["dataEstimadaInicioEntrega"] = nullptr;
    body["dataEstimadaFimEntrega"] = nullptr;
    body["pesoBruto"] = campo(e, "peso_bruto");
    body["pesoLiquido"] = campo(e, "peso_liquido");
    body["cubagem"] = 0;
    body["tipoCliente"] = campo(e, "tipocliente");
    body["cidade"] = campo(e, "cidade");
    body["bairro"] = campo(e, "bairro");
    body["pontoReferenciaId"] = campo(e, "pontoreferenciaid");
    body["agendamentoDataHora"] = nullptr;
    const QString envio = QString::fromUtf8(corpo(body));
    const Passo passo { .chamada = { "POST", endereco, corpo(body) },
        .rotulo = u"enviarEntrega"_s,
        .envio = envio,
        .pendente = u"Envio de Entrega Pendente"_s,
        .linha = u"Atenção! Falha no Envio de Entrega - "_s,
        .depois = kConsoleVerique,
        .motivo = Passo::Motivo::SoResposta };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        // Stored as soon as the answer is in, before the next order is handled, so a stop later in
        // the loop does not lose it.
        gravarId(kGravaEntrega, idJson(r.texto, u"data"_s), sequencialPedido);
        exibirLog(u"Entrega enviada com sucesso"_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Confirmação de Envio de Entrega Concluído"_s, r.texto,
            envio, text::floatToStr(sequencialPedido), r.status);
        return Resultado::feito();
    });
}

// Sends the invoice on the current row of Q_NotasFiscais and then all its items. The queries are
// read again in between, so on return the caller has to locate its invoice before it moves on.
Resultado RavexViagens::enviarNotasFiscais(const QString &ARecurso, double idNota)
{
    if (auto c = checarRegistro(ARecurso, u"enviarNotasFiscais"_s); !c) return c;
    db::DataSet &n = *Q_NotasFiscais;
    QString endereco = substituirMarcador(
        recurso(), u":id_viagem_monitoramento"_s, texto(n, "id_viagem_monitoramento"));
    // Despite its name the column numeroPedido holds the delivery id stored on the order, not the
    // order's number. It is filled only once the delivery was sent or found and the queries were
    // read again.
    endereco
        = substituirMarcador(endereco, u":id_entrega_monitoramento"_s, texto(n, "numeroPedido"));
    Json body = Json::object();
    body["sequencia"] = campo(n, "Sequencia");
    body["numero"] = campo(n, "numero");
    body["serie"] = campo(n, "serie");
    body["tipoOperacao"] = campo(n, "tipoOcorrencia");
    body["estimativaInicio"] = nullptr;
    body["estimativaFim"] = nullptr;
    body["pesoBruto"] = campo(n, "pesoBruto");
    body["pesoLiquido"] = campo(n, "pesoLiquido");
    body["cubagem"] = 0;
    body["valor"] = campo(n, "valor");
    body["quantidadeCaixas"] = campo(n, "quantidadeCaixas");
    body["observacoes"] = nullptr;
    body["numeroOrdem"] = nullptr;
    body["ordemEspecial"] = false;
    // The three CT-e members are left out altogether when the invoice has no authorised CT-e. When
    // there is one without a cargo value, the query supplies 0 for valorCte.
    if (!n.fieldByName(u"numeroCte"_s).isNull()) {
        body["numeroCte"] = campo(n, "numeroCte");
        body["dataEmissaoCte"] = campo(n, "dataEmissaoCte");
        body["valorCte"] = campo(n, "valorCte");
    }
    body["remetenteId"] = campo(n, "remetendeId");
    body["quantidadeEstimadaItens"] = campo(n, "quantidadeEstimadaItens");
    body["gerenteId"] = 0;
    body["supervisorId"] = 0;
    body["vendedorId"] = 0;
    body["numeroPedido"] = campo(n, "numeroPedido");
    const QString envio = QString::fromUtf8(corpo(body));
    const Passo passo { .chamada = { "POST", endereco, corpo(body) },
        .rotulo = u"enviarNotasFiscais"_s,
        .envio = envio,
        .pendente = u"Envio de Notas Fiscais Pendente"_s,
        .linha = u"Atenção! Falha no Envio de Notas Fiscais - "_s,
        .depois = kConsoleVerique };
    // The items follow only when the invoice itself was accepted, because their address contains
    // the id stored in this callback.
    if (auto r = executarPasso(passo,
            [&](const Resposta &r) {
                if (!sucessoRavex(r)) return falha();
                gravarId(kGravaNota, idJson(r.texto, u"data"_s), idNota);
                exibirLog(u"Nota Fiscal enviada com sucesso"_s, clVerde());
                GravarLogIntegracao(ARecurso, 0, u"Confirmação de Envio de Nota Fiscal Concluído"_s,
                    r.texto, envio, text::floatToStr(idNota), r.status);
                return Resultado::feito();
            });
        !r)
        return r;
    // The invoice's items go to its new id; the queries are read again to see it.
    openQuerys();
    // Reading again put the query back on its first row. The items take the ids for their address
    // from the current invoice, so it has to be this one.
    Q_NotasFiscais->locate(u"id_nota_fiscal"_s, idNota);
    abrirItensNota(idNota);
    exibirLog(u"Enviando Itens da Nota Fiscal"_s, clPreto());
    // A failure among the items is returned as the failure of the invoice, yet the invoice's id is
    // already stored. The next run therefore takes it as integrated and sends only the items it
    // still lacks.
    return enviarItensDaNota(idNota);
}

// Sends the items of Q_ItensNotasFiscais that have no id yet, so abrirItensNota() must have run
// for the same invoice. It serves both a new invoice and one sent earlier. If the second of three
// items fails, the first keeps its id; the next run skips it and starts with the second.
Resultado RavexViagens::enviarItensDaNota(double idNota)
{
    for (Q_ItensNotasFiscais->first(); !Q_ItensNotasFiscais->eof(); Q_ItensNotasFiscais->next()) {
        const QString item
            = text::floatToStr(Q_ItensNotasFiscais->fieldByName(u"id_item_nota"_s).asFloat());
        if (!Q_ItensNotasFiscais->fieldByName(u"id_integracao_monitoramento"_s).isNull()) {
            exibirLog(
                u"Item Nota Fiscal: "_s + item + u" já está integrado com Ravex"_s, clDestaque());
            continue;
        }
        const double idItem = Q_ItensNotasFiscais->fieldByName(u"id_item_nota"_s).asFloat();
        exibirLog(u"Item Nota Fiscal: "_s + text::floatToStr(idItem), clPreto());
        // An item that failed leaves its invoice incomplete: no later text may say otherwise.
        if (auto r = enviarItensNotasFiscais(u"enviarItensNotasFiscais"_s, idNota, idItem); !r)
            return r;
    }
    return Resultado::feito();
}

// Sends the item on the current row of Q_ItensNotasFiscais. Its address is made of three ids:
// trip, delivery and invoice.
Resultado RavexViagens::enviarItensNotasFiscais(
    const QString &ARecurso, double idNota, double idItemNota)
{
    if (auto c = checarRegistro(ARecurso, u"enviarItensNotasFiscais"_s); !c) return c;
    // Puts the invoice query on the item's invoice, since all the markers below are filled from
    // its current row. It lands where the caller already stands, so the loop over the invoices is
    // not disturbed.
    Q_NotasFiscais->locate(u"id_nota_fiscal"_s, idNota);
    db::DataSet &n = *Q_NotasFiscais;
    QString endereco = substituirMarcador(
        recurso(), u":id_viagem_monitoramento"_s, texto(n, "id_viagem_monitoramento"));
    endereco
        = substituirMarcador(endereco, u":id_entrega_monitoramento"_s, texto(n, "numeroPedido"));
    endereco = substituirMarcador(
        endereco, u":id_integracao_monitoramento_nota"_s, texto(n, "id_monitoramento_nota"));
    db::DataSet &i = *Q_ItensNotasFiscais;
    Json body = Json::object();
    body["sequencia"] = campo(i, "sequencia");
    body["referenciaItem"] = campo(i, "referenciaitem");
    body["descricaoItem"] = campo(i, "descricaoitem");
    body["unidade"] = campo(i, "unidade");
    body["valorUnitario"] = campo(i, "valorunitario");
    // This is the item's number of volumes; the gross weight is worked out from the invoiced
    // quantity instead.
    body["quantidade"] = campo(i, "quantidade");
    // The query takes the quantity itself for an item in KG, and otherwise multiplies it by the
    // product's gross weight: 10 units of 2.5 give 25.
    body["pesoBruto"] = campo(i, "pesobruto");
    body["pesoLiquido"] = campo(i, "pesoliquido");
    body["prioridade"] = campo(i, "prioridade");
    body["validoAte"] = nullptr;
    body["dataFabricacao"] = nullptr;
    // The product's id on the platform, as stored in the product table; it is blank for a product
    // that has none.
    body["produtoId"] = campo(i, "produtoId");
    const QString envio = QString::fromUtf8(corpo(body));
    const Passo passo { .chamada = { "POST", endereco, corpo(body) },
        .rotulo = u"enviarItensNotasFiscais"_s,
        .envio = envio,
        .pendente = u"Envio de Itens da Nota Fiscal Pendente"_s,
        .linha = u"Atenção! Falha no Envio de Itens da Nota Fiscal - "_s,
        .depois = kConsoleVerique,
        .motivo = Passo::Motivo::SoResposta };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        // Written for each item on its own, which is what lets enviarItensDaNota skip it in a
        // later run.
        gravarId(kGravaItem, idJson(r.texto, u"data"_s), idItemNota);
        exibirLog(u"Itens da Nota Fiscal enviado com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Envio Itens da Nota Fiscal Concluído"_s, r.texto, envio,
            text::floatToStr(idItemNota), r.status);
        return Resultado::feito();
    });
}

// Cancels the trip on the platform first and clears the stored ids only after a successful answer.
// Failures are shown and logged inside the callback and come back as already shown.
Resultado RavexViagens::cancelarViagemFaturada(const QString &ARecurso)
{
    exibirLog(u"Cancelando Viagem Faturada"_s, clPreto());
    // This is the first step of its operation, so nothing has opened the queries yet, and the trip
    // id in the address comes from them.
    openQuerys();
    if (auto c = checarRegistro(ARecurso, u"cancelarViagemFaturada"_s); !c) return c;
    const QString endereco = substituirMarcador(
        recurso(), u":id_viagem_monitoramento"_s, texto(*Q_ViagemFaturada, "id_monitoramento"));
    const QByteArray body = R"({"motivoId":20020})";
    const QString envio = QString::fromUtf8(body);
    // A failed cancellation writes its own row; the operation ends without the button's. An
    // error raised on the way is left to the button's row, which then records its text.
    const Passo passo { .chamada = { "PUT", endereco, body },
        .rotulo = u"cancelarViagemFaturada"_s,
        .envio = envio,
        .pendente = u"Cancelamento Viagem Faturada Pendente"_s,
        .linha = u"Atenção! Falha no Cancelamento da Viagem Faturada - "_s,
        .depois = kConsoleVerique };
    return executarPasso(passo, [&](const Resposta &r) {
        // No answer arrived, so there is no text of the platform to record; the line and the row
        // carry the displayable text of the response instead.
        if (r.status == 0) {
            exibirLog(passo.linha + r.textoExibivel() + passo.depois, clVermelho());
            GravarLogIntegracao(ARecurso, 0, u"Cancelamento Viagem Faturada Pendente"_s,
                r.textoExibivel(), envio, textoRomaneio(), 999);
            return falhaMostrada();
        }
        if (!sucessoRavex(r)) {
            // Nothing was cancelled: the ids stay, and the row (its own) waits to be resolved.
            exibirLog(r.texto, clVermelho());
            GravarLogIntegracao(ARecurso, 0, u"Cancelamento Viagem Faturada Pendente"_s, r.texto,
                envio, textoRomaneio(), 999);
            return falhaMostrada();
        }
        // From here on the load list counts as not sent, and a new send starts again with the
        // trip.
        limparViagemFaturada();
        exibirLog(u"Viagem Faturada cancelada com sucesso"_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Cancelamento Viagem Faturada Concluído"_s, r.texto,
            envio, QString(), r.status);
        return Resultado::feito();
    });
}

// Clears the ids from the trip down to the invoice items. The queries select by load list and not
// by stored id, so rows whose id is already cleared are still found and the order of the steps
// loses none.
void RavexViagens::limparViagemFaturada()
{
    limpar(kLimpaViagem, m_ctx.sequencialRomaneio);
    openQuerys();
    for (Q_Entregas->first(); !Q_Entregas->eof(); Q_Entregas->next())
        limpar(kLimpaEntrega, Q_Entregas->fieldByName(u"sequencial_pedido"_s).asFloat());
    // The items are opened anew for each invoice. abrirItensNota() leaves the query on the first
    // item, so the inner loop needs no first(), and it does not move the invoice query that the
    // outer loop walks.
    for (Q_NotasFiscais->first(); !Q_NotasFiscais->eof(); Q_NotasFiscais->next()) {
        const double idNota = Q_NotasFiscais->fieldByName(u"id_nota_fiscal"_s).asFloat();
        limpar(kLimpaNota, idNota);
        abrirItensNota(idNota);
        for (; !Q_ItensNotasFiscais->eof(); Q_ItensNotasFiscais->next())
            limpar(kLimpaItem, Q_ItensNotasFiscais->fieldByName(u"id_item_nota"_s).asFloat());
    }
}

// Sends an invoiced load list in the order the platform's ids require: the trip, then its
// deliveries, then each invoice with its items. Each stage stores ids that the next one needs in
// its addresses, which is why the queries are read again between them. The first failure ends the
// run; ids stored so far remain, so pressing the button again goes on from there.
Resultado RavexViagens::operacaoEnviaRavex()
{
    openQuerys();
    // Must be tested before the steps below, because campo() would quietly give blank values for a
    // missing row and a trip without contents would be built.
    if (Q_ViagemFaturada->isEmpty()) {
        // Not invoiced, a trans-shipment, returned goods or cancelled: nothing to send, no row.
        return recusa(u"localizarViagemFaturadaIdentificador"_s, u"Viagem Faturada Pendente"_s,
            u"Atenção, romaneio sem viagem faturada para integrar"_s)
            .encerrado();
    }
    // A step that failed has shown its red line; its failure goes to the button's log row.
    if (auto r = localizarViagemFaturadaIdentificador(u"localizarViagemFaturadaIdentificador"_s);
        !r)
        return r;
    openQuerys(); // a trip the look-up found now carries its id
    // The query turns a missing id into the text "0", so this comparison means the trip has
    // neither been sent nor found.
    if (texto(*Q_ViagemFaturada, "id_monitoramento") == u"0"_s) {
        if (auto r = enviarViagemFaturada(u"enviarViagemFaturada"_s); !r) return r;
    } else {
        exibirLog(u"Viagem já está integrado com Ravex"_s, clDestaque());
    }

    // Brings in the id of a trip just sent; the addresses of the deliveries are built from it.
    openQuerys();
    // Neither the look-up nor the send of a delivery opens Q_Entregas again, so this loop can
    // simply go on to the next row.
    for (Q_Entregas->first(); !Q_Entregas->eof(); Q_Entregas->next()) {
        const double sequencialPedido = Q_Entregas->fieldByName(u"sequencial_pedido"_s).asFloat();
        const QString pedido = text::floatToStr(sequencialPedido);
        exibirLog(u"Localizando Entrega: "_s + pedido, clPreto());
        bool encontrada = false;
        // The look-up runs for each order, also for one that already has an id. Not found is no
        // failure here; only an error in the look-up itself stops the send.
        if (auto r = localizarEntrega(u"localizarEntrega"_s, sequencialPedido, encontrada); !r)
            return r;
        exibirLog(u"Enviando Entrega"_s, clPreto());
        // Two sources are needed: the column shows an id stored before the query was opened, the
        // flag one that the look-up stored just now.
        if (!Q_Entregas->fieldByName(u"id_entrega_monitoramento"_s).isNull() || encontrada) {
            exibirLog(sequencialPedido == 0
                    ? u"Entrega já está integrado com Ravex"_s
                    : u"Entrega do pedido: "_s + pedido + u" já está integrado com Ravex"_s,
                clDestaque());
            continue;
        }
        exibirLog(u"Entrega do pedido: "_s + pedido, clPreto());
        if (auto r = enviarEntrega(u"enviarEntregas"_s, sequencialPedido); !r) return r;
    }

    // The invoices are joined with the delivery ids of their orders, so they must be read after
    // the last delivery was stored.
    openQuerys();
    exibirLog(u"Enviando Notas Fiscais"_s, clPreto());
    for (Q_NotasFiscais->first(); !Q_NotasFiscais->eof(); Q_NotasFiscais->next()) {
        const QString documento = u"Nota Fiscal Documento: "_s + texto(*Q_NotasFiscais, "numero")
            + u" Série: "_s + texto(*Q_NotasFiscais, "serie");
        const double idNota = Q_NotasFiscais->fieldByName(u"id_nota_fiscal"_s).asFloat();
        // A new invoice is sent with its items in one call. One that already has an id is not sent
        // again, but its items are still gone through below.
        if (Q_NotasFiscais->fieldByName(u"id_monitoramento_nota"_s).isNull()) {
            exibirLog(documento, clPreto());
            if (auto r = enviarNotasFiscais(u"enviarNotasFiscais"_s, idNota); !r) return r;
            // The send read the invoices again: go on after this one.
            Q_NotasFiscais->locate(u"id_nota_fiscal"_s, idNota);
            continue;
        }
        exibirLog(documento + u" já está integrado com Ravex"_s, clDestaque());
        // The invoice may have been accepted in a run that stopped among its items, so having an
        // id does not prove that it is complete.
        abrirItensNota(idNota);
        exibirLog(u"Verificando Itens Pendentes de Nota Fiscal Integrada"_s, clPreto());
        if (auto r = enviarItensDaNota(idNota); !r) return r;
    }
    exibirLog(u"Notas Fiscal Concluída"_s, clVerde());
    return Resultado::feito();
}

namespace {

// The form's buttons for Ravex: the invoiced trip out, and its cancellation.
class OperacoesRavex final : public OperacoesProvedor {
public:
    // A new client is made for each press of the button, so open queries and row positions do not
    // carry over from one operation to the next. No Ravex parameters are passed; the trip reads
    // its company ids through its own query.
    Resultado enviar(Operacao &op) const override
    {
        return RavexViagens(op.log, op.contexto, op.tokens).operacaoEnviaRavex();
    }
    Resultado cancelar(Operacao &op) const override
    {
        return RavexViagens(op.log, op.contexto, op.tokens)
            .cancelarViagemFaturada(u"cancelarViagemFaturada"_s);
    }
};

} // namespace

// One shared object is enough because the class has no members and its methods are const; the
// working state lives in the clients they create. It is built on the first call, and the reference
// stays valid until the program ends.
const OperacoesProvedor &operacoesRavex()
{
    static const OperacoesRavex operacoes;
    return operacoes;
}

} // namespace monitoring
