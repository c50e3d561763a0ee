// The Ravex route return (planned routes become load lists with their orders) and the route
// cancel on the platform.
#include "monitoring/RavexRotas.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/RavexJson_p.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "net/Json.h"
#include "text/Characters.h"
#include "text/Numbers.h"

using namespace Qt::StringLiterals;
namespace monitoring {

namespace {

// clang-format off
// An active vehicle with the plate, both written without hyphens and blanks.
constexpr auto kVeiculoPorPlaca = uR"(
    SELECT e.codigo_equipamento
      FROM velka_fro.equipamento e
      LEFT JOIN velka_fis.bem b ON b.id_bem = e.id_bem
      LEFT JOIN velka_fro.modelo m ON m.codigo_modelo = e.codigo_modelo
     WHERE e.ativo_inativo = 'A'
       AND NULLIF(REPLACE(TRIM(REPLACE(e.numero_placa, '-', ' ')), ' ', ''), '')
         = REPLACE(TRIM(REPLACE(:placa, '-', ' ')), ' ', '')
     ORDER BY e.codigo_equipamento)";

// The row is about a vehicle, not an order, so sequencial_pedido is a fixed 0. The load list
// number it carries belongs to a list that is not inserted: importarRota stops at an unknown plate
// before it writes the list.
constexpr auto kInsereInconsistencia = uR"(
    INSERT INTO velka_ven.retorno_roteirizador_inconsis
           (id_inconsistencia, sequencial_romaneio, descricao_inconsistencia,
            codigo_empresa, data_importacao, sequencial_pedido, placa)
    VALUES (:id, :sequencial_romaneio, :descricao, :codigo_empresa, :data_importacao, 0, :placa))";

// A route of the platform already made into a load list of the company.
constexpr auto kRotaImportada = uR"(
    SELECT COUNT(*) AS qtd FROM velka_ven.romaneio
     WHERE codigo_empresa = :codigo_empresa AND id_integracao_ravex = :id_integracao_ravex)";

// The parent row of one imported route. The load list and the rows of its orders carry its id, so
// it goes in first.
constexpr auto kInsereRetorno = uR"(
    INSERT INTO velka_ven.retorno_roteirizador
           (id_retorno_roteirizador, codigo_empresa, data_importacao, nome_arquivo, situacao)
    VALUES (:id, :codigo_empresa, :data_importacao, 'Retorno Integração RAVEX', 'F'))";

// The column id_integracao_ravex is what kRotaImportada searches, so this insert is what marks a
// route as imported. One value of :data fills both data and data_saida, and one value of :km fills
// km_final and km_total_viagem_roteirizacao; the invoiced trip later sends km_final as its
// estimated distance.
constexpr auto kInsereRomaneio = uR"(
    INSERT INTO velka_ven.romaneio
           (id_integracao_ravex, id_retorno_roteirizador, sequencial_romaneio, codigo_empresa,
            exportacao, tipo_transporte, expedido, liberado, valor_frete, local_expedicao,
            possui_romaneio_transbordo, codigo_modalidade_frete, frete, data, data_saida,
            km_final, km_total_viagem_roteirizacao, km_inicial, vale, sobra, em_expedicao,
            impresso_faturamento, impresso_estoque, nao_possui_bo, nao_possui_cheque,
            pagar_descarga, pagar_entrega, despesa_adicional_frete, expedicao_palm,
            usuario_visto, codigo_veiculo, valor_pedagio)
    VALUES (:id_integracao_ravex, :id_retorno_roteirizador, :sequencial_romaneio, :codigo_empresa,
            0, 'PR', 1, 1, 0, 'L',
            0, :codigo_modalidade_frete, 'E', :data, :data,
            :km, :km, 0, 0, 0, 0,
            0, 0, 0, 0,
            0, 0, 0, 0,
            :usuario, :codigo_veiculo, 0))";

// Here ordem_carregamento takes the platform's own sequence number unchanged, unlike the column of
// the same name that kVinculaPedido fills on the order.
constexpr auto kInsereRetornoPedido = uR"(
    INSERT INTO velka_ven.retorno_roteirizador_pedido
           (id_retorno_roteirizador_pedido, id_retorno_roteirizador, codigo_empresa, placa,
            ordem_carregamento, sequencial_pedido)
    VALUES (:id, :id_retorno_roteirizador, :codigo_empresa, :placa, :ordem, :sequencial_pedido))";

// Overwrites whatever load list the order had and tests neither company nor situation, so the
// three checks in obterItensRota have to come before it.
constexpr auto kVinculaPedido = uR"(
    UPDATE velka_ven.pedido
       SET sequencial_romaneio = :sequencial_romaneio, usuario_inclusao_romaneio = :usuario,
           data_inclusao_romaneio = :data, ordem_carregamento = :ordem
     WHERE sequencial_pedido = :sequencial_pedido)";

// An order number that does not exist also counts 0 here, so it is turned away just like an order
// of another company.
constexpr auto kPedidoEmpresa = uR"(
    SELECT COUNT(*) AS qtd FROM velka_ven.pedido
     WHERE sequencial_pedido = :sequencial_pedido AND codigo_empresa = :codigo_empresa)";

// The join asks for a load list that exists: an order with no load list number, or with the number
// of a list that is gone, counts as free to link.
constexpr auto kPedidoRomaneio = uR"(
    SELECT COUNT(*) AS qtd FROM velka_ven.pedido p
      JOIN velka_ven.romaneio r ON r.sequencial_romaneio = p.sequencial_romaneio
     WHERE p.sequencial_pedido = :sequencial_pedido AND p.codigo_empresa = :codigo_empresa)";

// Both situations, C and R, keep an order off the load list and are reported with the same text.
constexpr auto kPedidoCancelado = uR"(
    SELECT COUNT(*) AS qtd FROM velka_ven.pedido
     WHERE sequencial_pedido = :sequencial_pedido AND codigo_empresa = :codigo_empresa
       AND situacao IN ('C', 'R'))";

// clang-format on

bool existe(const char16_t *sql, double pedido, double empresa)
{
    // Runs one of the three order counts above. The SQL given must name both parameters and return
    // the count as qtd; COUNT gives a row even when nothing matches, so the result is read without
    // testing for an empty set.
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(sql));
    q.param(u"sequencial_pedido"_s).setKey(pedido);
    q.param(u"codigo_empresa"_s).setKey(empresa);
    q.open();
    return q.fieldByName(u"qtd"_s).asInteger() > 0;
}

db::Database &dataBase()
{
    // A missing connection becomes an exception here, so the units of work can take a plain
    // reference and need no null test of their own.
    db::Database *d = db::Database::find(u"Data_Base"_s);
    if (!d) throw db::Error(db::Error::State, u"Sem conexão com o banco de dados."_s);
    return *d;
}

// The vehicle of the last fleet hand-off when there was one, else the return.
QString chaveCancelamento(const CancelamentoRota &c)
{
    // Both cancel steps take their log key from here, so the rows of one cancellation can be found
    // under the same key. For example, vehicle "57" with return 1200 gives "57", and without a
    // vehicle the key is "1200".
    if (!c.veiculo.isEmpty()) return c.veiculo;
    return text::floatToStr(c.idRetorno);
}

} // namespace

// Compares plates with hyphens and blanks removed on both sides, so "ABC-1234" and "ABC 1234" both
// become "ABC1234"; upper and lower case are not evened out. A missing vehicle gives an empty
// result, which importarRota turns into the failure of the return.
std::optional<int> RavexRotas::GravarInconsistenciaRoteirizador(
    const QString &plate, double company, double romaneio)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kVeiculoPorPlaca));
    q.param(u"placa"_s).setString(plate);
    q.open();
    // The query sorts by code, so when several active vehicles share the plate the lowest code is
    // taken.
    if (!q.isEmpty()) return q.fieldByName(u"codigo_equipamento"_s).asInteger();

    // The inconsistency has a unit of work of its own and is committed at once. importarRota calls
    // this before it opens the route's transaction, so the row stays although the return then
    // fails.
    db::UnitOfWork t(dataBase());
    db::Query ins(u"Data_Base"_s);
    ins.setSql(QString::fromUtf16(kInsereInconsistencia));
    ins.param(u"id"_s).setKey(ProximoSequencial(u"VELKA_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON"_s));
    ins.param(u"sequencial_romaneio"_s).setKey(romaneio);
    ins.param(u"descricao"_s).setString(u"Veículo não cadastrado."_s);
    ins.param(u"codigo_empresa"_s).setKey(company);
    ins.param(u"data_importacao"_s).setDateTime(DataHoraServidor());
    // The plate comes from the platform with no known length, so it is cut to 20 characters to fit
    // the column.
    ins.param(u"placa"_s).setString(text::cutToColumn(plate, 20));
    ins.execSql();
    t.commit();
    exibirLog(
        u"Atenção! Veículo não cadastrado, verifique no console de integração"_s, clVermelho());
    return std::nullopt;
}

// True means rejected: this and the two checks below answer whether there is a reason not to link
// the order, and show the red line themselves. The test is inverted here because the count looks
// for the good case, an order of this company.
bool RavexRotas::ValidaPedidoEmpresa(const QString &, double company, double order, double)
{
    if (existe(kPedidoEmpresa, order, company)) return false;
    exibirLog(u"Pedido não é da empresa corrente"_s, clVermelho());
    return true;
}

// True when the order already sits on an existing load list. Since linking sets that column, an
// order repeated within one route is turned away the second time, and so is one that another route
// took before.
bool RavexRotas::ValidaPedidoRomaneio(const QString &, double company, double order, double)
{
    if (!existe(kPedidoRomaneio, order, company)) return false;
    exibirLog(u"Pedido já está vinculado a um romaneio"_s, clVermelho());
    return true;
}

// The load list number is used only in the text shown. The caller logs the same sentence, so the
// two wordings should be changed together.
bool RavexRotas::ValidaPedidoCancelado(
    const QString &, double company, double order, double romaneio)
{
    if (!existe(kPedidoCancelado, order, company)) return false;
    exibirLog(u"O Pedido "_s + text::floatToStr(order)
            + u" está cancelado e não será vinculado ao Romaneio "_s + text::floatToStr(romaneio),
        clVermelho());
    return true;
}

// Asks for the routes of a time window, imports them one by one and moves the resource's date
// pointer once the whole list is through. A failing route ends the return at once: the routes
// committed before it stay, the pointer does not move, and the next pass skips the ones already
// imported.
Resultado RavexRotas::obterRotas(const QString &ARecurso, const QString &idRotaAnterior)
{
    // Set before anything can fail, so idRota() still gives the previous route when the return
    // stops before it takes a new one.
    m_ultimaRota = idRotaAnterior;
    exibirLog(u"Localizando Rotas"_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"obterRotas"_s); !c) return c;
    // Kept in a local because importing a route checks the record of the items resource in
    // between, while the pointer to move is the one of this resource.
    const double idRecurso = registro().idRecurso;
    // The window ends one day after the server's time. On 31 March at 10:00 it ends on 1 April at
    // 10:00; with no pointer, 31 days back from there gives 1 March at 10:00, which is 30 days
    // before now.
    const QDateTime fim = text::toDateTime(DataHoraServidor() + 1);
    QDateTime inicio = lerPonteiro(registro().dataInicial);
    // No pointer yet: the first return asks for the last 30 days.
    if (!inicio.isValid()) inicio = fim.addDays(-31);
    const QString endereco = recurso() + u"pDataInicial="_s + codificarUrl(textoIsoRavex(inicio))
        + u"&pDataFinal="_s + codificarUrl(textoIsoRavex(fim));

    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"obterRotas"_s,
        .envio = u"{}"_s,
        .pendente = u"Atualização de Rotas Pendente"_s,
        .linha = u"Atenção! Falha na Atualização de Rotas"_s,
        .motivo = Passo::Motivo::Nenhum };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) {
            // Without a usable answer the line alone would not say why.
            if (r.status == 0 && !r.motivo.isEmpty()) exibirLog(r.motivo, clVermelho());
            return falha();
        }
        // An answer without the member data makes at() throw and ends as an error, while a data
        // member that is not a list ends as an ordinary failure on the next lines.
        const Json doc = net::parseJson<Json>(r.texto.toStdString(), u"Ravex"_s);
        const Json &data = doc.at("data");
        if (!data.is_array()) return falha();
        QString identificador;
        // An empty list is a success. It leaves the pointer where it is, so the next pass asks
        // again from the same start.
        if (data.empty()) {
            exibirLog(u"Nenhuma Roteirização Disponível..."_s, clDestaque());
            identificador = u"Roteirização id: "_s + m_ultimaRota + u" concluída..."_s;
        } else {
            exibirLog(u"Rotas Localizadas"_s, clPreto());
            // A route with a rejected order, or with none linked, is fetched again by the next
            // pass: the window keeps its start.
            bool rotaRecusada = false;
            // The flag gathers over all routes: one route that sets it is enough to hold the
            // pointer back, and later routes do not reset it.
            for (const Json &rota : data)
                if (auto f = importarRota(rota, identificador, rotaRecusada); !f) return f;
            if (!rotaRecusada) moverPonteiro(idRecurso, textoPonteiro(agoraLocal()));
        }
        // One row for the whole return. Its identifier is the text of the last route that got
        // orders linked, so it stays empty when the list held only routes imported before.
        GravarLogIntegracao(ARecurso, 0, identificador, r.texto, u"{}"_s,
            getCamposJsonString(r.texto, u"id"_s), 200);
        return Resultado::feito();
    });
}

// Looks for a load list of this company with the route's id. A route that was rolled back left no
// such row, so a later pass takes it up again.
bool RavexRotas::rotaImportada(const QString &idRota)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kRotaImportada));
    q.param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    q.param(u"id_integracao_ravex"_s).setString(idRota);
    q.open();
    return q.fieldByName(u"qtd"_s).asInteger() > 0;
}

// Turns one route into a return row, a load list and linked orders. It skips known routes,
// resolves the vehicle, then does all the writing in one transaction whose end depends on how many
// orders could be linked.
Resultado RavexRotas::importarRota(const Json &rota, QString &identificador, bool &rotaRecusada)
{
    const QString idRota = textoJson(rota.at("id"));
    // A route stays imported: a later pass over the same window skips it.
    if (rotaImportada(idRota)) {
        exibirLog(u"Rota "_s + idRota + u" já importada"_s, clDestaque());
        return Resultado::feito();
    }
    exibirLog(u"Iniciando Roteirização"_s, clPreto());
    // The freight parameter may be blank; the load list then gets "0" as its freight mode.
    QString frete = m_parametros.fretePadrao.trimmed();
    if (frete.isEmpty()) frete = u"0"_s;
    RotaRavex atual;
    // Drawn before the vehicle is known, because the inconsistency row needs it. It is also kept
    // for sequencialRomaneio() at once, so a failure from here on can be logged under this number.
    atual.romaneio = ProximoSequencial(u"VELKA_VEN.SQ_ROMANEIO"_s);
    m_ultimoRomaneio = atual.romaneio;
    atual.placa = textoJson(rota.at("veiculo").at("Placa"));
    // The platform gives metres and the load list keeps kilometres: 12500 becomes 12.5.
    const double km = numeroJson(rota.at("distanciaAjustadaemMetros")) / 1000;
    const auto veiculo
        = GravarInconsistenciaRoteirizador(atual.placa, m_ctx.codigoEmpresa, atual.romaneio);
    // An unknown vehicle stops the whole return, not just this route. idRota() then still names
    // the route before it, since m_ultimaRota is set only below.
    if (!veiculo) return falha();
    atual.id = idRota;
    m_ultimaRota = idRota;
    exibirLog(u"Rota "_s + atual.id, clAzul());

    // The route goes in whole: its return row, load list and linked orders, or none of them
    // when no order could be linked or a step failed.
    {
        db::UnitOfWork t(dataBase());
        atual.idRetorno = ProximoSequencial(u"VELKA_VEN.SQ_RETORNO_ROTEIRIZADOR"_s);
        gravarRomaneioDaRota(atual, frete, km, *veiculo);
        Resultado itens;
        try {
            itens = obterItensRota(u"obterItensRota"_s, atual);
        } catch (...) {
            // The roll-back comes before the log rows, so the notes on rejected orders are written
            // outside the transaction and do not vanish with it. The error then goes on to the
            // caller.
            t.rollback();
            gravarLogsRota(atual);
            throw;
        }
        if (!itens) {
            t.rollback();
            gravarLogsRota(atual);
            // The items' failure is the return's, an error's text kept.
            return falha(itens);
        }
        if (atual.pedidoRecusado || atual.pedidosVinculados == 0) rotaRecusada = true;
        // A load list with no orders is not kept: if each order of the route was rejected or
        // cancelled, the return row and the list are undone as well.
        if (atual.pedidosVinculados > 0)
            t.commit();
        else
            t.rollback();
    }
    gravarLogsRota(atual);
    // The text is set only for a route that was committed, so the return's log row does not call a
    // rolled-back route concluded.
    if (atual.pedidosVinculados > 0) {
        identificador = u"Roteirização id: "_s + atual.id + u" concluída..."_s;
        exibirLog(identificador, clVerde());
    }
    return Resultado::feito();
}

// Works inside the transaction that importarRota opened and does not commit. The return row goes
// first because the load list refers to it, and both take the same server time.
void RavexRotas::gravarRomaneioDaRota(
    const RotaRavex &rota, const QString &frete, double km, int veiculo)
{
    const text::DayCount agora = DataHoraServidor();
    db::Query ret(u"Data_Base"_s);
    ret.setSql(QString::fromUtf16(kInsereRetorno));
    ret.param(u"id"_s).setKey(rota.idRetorno);
    ret.param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    ret.param(u"data_importacao"_s).setDateTime(agora);
    ret.execSql();
    db::Query rom(u"Data_Base"_s);
    rom.setSql(QString::fromUtf16(kInsereRomaneio));
    rom.param(u"id_integracao_ravex"_s).setString(rota.id);
    rom.param(u"id_retorno_roteirizador"_s).setKey(rota.idRetorno);
    rom.param(u"sequencial_romaneio"_s).setKey(rota.romaneio);
    rom.param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    rom.param(u"codigo_modalidade_frete"_s).setString(frete);
    rom.param(u"data"_s).setDateTime(agora);
    rom.param(u"km"_s).setFloat(km);
    rom.param(u"usuario"_s).setString(UsuarioAtual());
    rom.param(u"codigo_veiculo"_s).setInteger(veiculo);
    rom.execSql();
}

void RavexRotas::gravarLogsRota(RotaRavex &rota)
{
    // The list is emptied as it is taken, so a second call for the same route writes no row twice.
    const auto logs = std::exchange(rota.logsPendentes, {});
    for (const RotaRavex::LogPendente &l : logs)
        GravarLogIntegracao(l.recurso, 0, l.identificador, l.resposta, l.envio, l.chave, l.status);
}

// Fetches the orders of a route and links each one that passes the checks. It runs inside
// importarRota's transaction, after the return row and load list exist, and hands back its result
// through rota: the count of linked orders, the rejected flag and the pending log rows.
Resultado RavexRotas::obterItensRota(const QString &ARecurso, RotaRavex &rota)
{
    const QString &APlaca = rota.placa;
    exibirLog(u"Localizando Ítens Rotas..."_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"obterItensRotas"_s); !c) return c;
    const QString endereco = substituirMarcador(recurso(), u":id_rota"_s, rota.id);
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"obterRotas"_s,
        .envio = u"{}"_s,
        .pendente = u"Atualização de Ítens Rotas Pendente"_s,
        .linha = u"Atenção! Falha na Atualização de Ítens Rotas - "_s,
        .depois = u", verifique no console de integração"_s };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        const Json doc = net::parseJson<Json>(r.texto.toStdString(), u"Ravex"_s);
        const Json &data = doc.at("data");
        if (!data.is_array()) return falha();
        const QString idResposta = getCamposJsonString(r.texto, u"id"_s);
        // The number of all items in the answer, rejected ones included, since the loading order
        // below is counted down from it.
        const int n = int(data.size());
        const QString usuario = UsuarioAtual();
        for (int i = 0; i < n; ++i) {
            const Json &item = data[size_t(i)];
            const double pedido = numeroJson(item.at("pedido").at("numero"));
            const double sequencia = numeroJson(item.at("sequencia"));
            // A rejected order is a failure of the return, logged under its own number; the
            // other items of the route go on.
            if (ValidaPedidoEmpresa(APlaca, m_ctx.codigoEmpresa, pedido, rota.romaneio)
                || ValidaPedidoRomaneio(APlaca, m_ctx.codigoEmpresa, pedido, rota.romaneio)) {
                // The flag ends up holding back the date pointer. The log row waits in the list
                // because the transaction is still open and may be rolled back.
                rota.pedidoRecusado = true;
                rota.logsPendentes
                    << RotaRavex::LogPendente { ARecurso, u"Atualização de Ítens Rotas Pendente"_s,
                           r.texto, u"{}"_s, text::floatToStr(pedido), 999 };
                continue;
            }
            // A cancelled order is skipped without setting pedidoRecusado, so it does not hold
            // back the pointer by itself; it does so only when the route ends with no linked order
            // at all.
            if (ValidaPedidoCancelado(APlaca, m_ctx.codigoEmpresa, pedido, rota.romaneio)) {
                rota.logsPendentes << RotaRavex::LogPendente { ARecurso,
                    u"O Pedido "_s + text::floatToStr(pedido)
                        + u" está cancelado e não será vinculado ao Romaneio "_s
                        + text::floatToStr(rota.romaneio),
                    r.texto, u"{}"_s, text::floatToStr(pedido), 999 };
                continue;
            }
            const text::DayCount agora = DataHoraServidor();
            db::Query ins(u"Data_Base"_s);
            ins.setSql(QString::fromUtf16(kInsereRetornoPedido));
            ins.param(u"id"_s).setKey(
                ProximoSequencial(u"VELKA_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO"_s));
            ins.param(u"id_retorno_roteirizador"_s).setKey(rota.idRetorno);
            ins.param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
            ins.param(u"placa"_s).setString(text::cutToColumn(APlaca, 20));
            ins.param(u"ordem"_s).setFloat(sequencia);
            ins.param(u"sequencial_pedido"_s).setKey(pedido);
            ins.execSql();
            db::Query upd(u"Data_Base"_s);
            upd.setSql(QString::fromUtf16(kVinculaPedido));
            upd.param(u"sequencial_romaneio"_s).setKey(rota.romaneio);
            upd.param(u"usuario"_s).setString(usuario);
            upd.param(u"data"_s).setDateTime(agora);
            // The loading order runs against the delivery order: of 4 items the first gets 4 and
            // the last gets 1, so what is delivered first is loaded last. A skipped item leaves a
            // gap in the numbers. RavexViagens sorts by this column in descending order to get the
            // deliveries back in sequence.
            upd.param(u"ordem"_s).setInteger(n - i);
            upd.param(u"sequencial_pedido"_s).setKey(pedido);
            upd.execSql();
            // importarRota commits only when this count is above zero.
            ++rota.pedidosVinculados;
            GravarLogIntegracao(ARecurso, 0, u"Atualização de Ítens Rotas Concluído"_s, r.texto,
                u"{}"_s, idResposta, r.status);
        }
        return Resultado::feito();
    });
}

// Cancels the route on the platform and then its orders, each by its own resource. The row for the
// cancelled route is written only after both calls succeeded; if the second fails, its failure is
// returned and this row is left out.
Resultado RavexRotas::cancelarRota(const QString &ARecurso, const CancelamentoRota &c)
{
    exibirLog(u"Cancelando Rota..."_s, clPreto());
    if (auto reg = checarRegistro(ARecurso, u"cancelarRota"_s); !reg) return reg;
    const QString endereco = substituirMarcador(
        recurso(), u":roteiro_integracao_ravex"_s, text::floatToStr(c.idRetorno));
    const Passo passo { .chamada = { "PUT", endereco, "{}" },
        .rotulo = u"cancelarRota"_s,
        .envio = u"{}"_s,
        .pendente = u"Cancelamento da Roteirização Pendente"_s,
        .linha = u"Atenção! Falha no Cancelamento da Roteirização - "_s,
        .depois = u", verifique no console de integração"_s };
    // Keeps the first answer beyond its callback, because the row that records it is written after
    // the second call.
    QString resposta;
    if (auto r = executarPasso(passo,
            [&](const Resposta &r) {
                if (!sucessoRavex(r)) return falha();
                resposta = r.texto;
                return Resultado::feito();
            });
        !r)
        return r;
    if (auto p = cancelarPedido(u"cancelarPedido"_s, c); !p) return p;
    GravarLogIntegracao(ARecurso, 0, getCamposJsonString(resposta, u"data"_s), resposta, u"{}"_s,
        chaveCancelamento(c), 200);
    return Resultado::feito();
}

// The second half of the cancellation, called by cancelarRota. It checks its own resource record
// again because the address comes from there, and it shows the green line for the cancellation as
// a whole.
Resultado RavexRotas::cancelarPedido(const QString &ARecurso, const CancelamentoRota &c)
{
    exibirLog(u"Cancelando Pedidos..."_s, clPreto());
    if (auto reg = checarRegistro(ARecurso, u"cancelarPedido"_s); !reg) return reg;
    const QString endereco = substituirMarcador(
        recurso(), u":roteiro_integracao_ravex"_s, text::floatToStr(c.idRetorno));
    const Passo passo { .chamada = { "PUT", endereco, "{}" },
        .rotulo = u"cancelarPedido"_s,
        .envio = u"{}"_s,
        .pendente = u"Cancelamento da Roteirização Pendente"_s,
        .linha = u"Atenção! Falha na Atualização do Veículo - "_s,
        .depois = u", verifique no console de integração"_s };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        exibirLog(u"Roteirização Cancelada com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, getCamposJsonString(r.texto, u"data"_s), r.texto, u"{}"_s,
            chaveCancelamento(c), 200);
        return Resultado::feito();
    });
}

} // namespace monitoring
