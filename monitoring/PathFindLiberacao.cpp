// PathFind's trip release: loading confirmation, release request, release query and revert.
#include "monitoring/PathFind.h"

#include "monitoring/IntegracaoRest.h"

#include "db/Query.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace monitoring {

namespace {

// clang-format off
// The route id of the release calls: that of the load list's first order.
constexpr auto kRotaRomaneio = uR"(
    SELECT COALESCE(p.rota_monitoramento_id, '0') AS rota_monitoramento_id
      FROM velka_ven.romaneio r
      JOIN velka_ven.pedido p ON p.sequencial_romaneio = r.sequencial_romaneio
     WHERE r.codigo_empresa = :codigo_empresa
       AND r.sequencial_romaneio = :sequencial_romaneio
     ORDER BY p.sequencial_pedido)";

// The distinct route and stop ids of the trip's orders that have a stop id.
constexpr auto kRotaPois = uR"(
    SELECT DISTINCT rota_monitoramento_id, rota_monitoramento_poi
      FROM velka_ven.pedido
     WHERE codigo_empresa = :codigo_empresa AND sequencial_romaneio = :sequencial_romaneio
       AND rota_monitoramento_poi IS NOT NULL
     ORDER BY rota_monitoramento_id, rota_monitoramento_poi)";

// Orders of the trip without a route id.
constexpr auto kPedidosSemRota = uR"(
    SELECT rota_monitoramento_id, sequencial_pedido
      FROM velka_ven.pedido
     WHERE codigo_empresa = :codigo_empresa AND sequencial_romaneio = :sequencial_romaneio
       AND rota_monitoramento_id IS NULL
     ORDER BY sequencial_pedido)";
// clang-format on

// The form's buttons for PathFind: loading and release, the next release step, the revert.
class OperacoesPathFind final : public OperacoesProvedor {
public:
    // Confirms the loading and asks for the release in one click. The release is requested only
    // after the confirmation succeeded, because ConfirmarCarregamento is what moves the trip to
    // Carregada; a failure there is returned as it is and nothing more is sent.
    Resultado enviar(Operacao &op) const override
    {
        op.log.exibirLog(u"Integração Monitoramento de Viagens.."_s, IntegrationLog::clPreto());
        PathFind pathfind(op.log, op.contexto, op.tokens);
        if (auto r = pathfind.ConfirmarCarregamento(u"confirmarCarregamento"_s); !r) return r;
        return pathfind.LiberarViagem(u"consultarliberacaoViagem"_s);
    }
    // Takes a trip one step further: Carregada asks for the release, EmLiberacao asks how the
    // release went. Any other state sends nothing and still returns success.
    Resultado resolver(Operacao &op) const override
    {
        // One transition per click, from the state the check read.
        PathFind pathfind(op.log, op.contexto, op.tokens);
        // This also picks up a half-done send. If enviar confirmed the loading and its release
        // request then failed, the trip stays in Carregada, so a click here repeats the release
        // alone and not the confirmation.
        if (op.em(EstadoPathFind::Carregada)) return pathfind.LiberarViagem(u"liberarViagem"_s);
        if (op.em(EstadoPathFind::EmLiberacao))
            return pathfind.ConsultarLiberacaoViagem(u"consultaliberacaoViagem"_s);
        return Resultado::feito();
    }
    Resultado cancelar(Operacao &op) const override
    {
        return PathFind(op.log, op.contexto, op.tokens)
            .ReverterLiberacaoViagem(u"reverterliberacaoViagem"_s);
    }
    // Every order of the trip needs a route id, and one at least a stop id.
    Resultado validar(Operacao &op, bool ok) const override
    {
        // Both checks bind the same company and load list keys, so each statement passed here must
        // have exactly these two parameters.
        auto abrir = [&](db::Query &q, const char16_t *sql) {
            q.setSql(QString::fromUtf16(sql));
            q.param(u"codigo_empresa"_s).setInteger(op.contexto.codigoEmpresa);
            q.param(u"sequencial_romaneio"_s).setKey(op.contexto.sequencialRomaneio);
            q.open();
        };
        db::Query semRota(u"Data_Base"_s);
        abrir(semRota, kPedidosSemRota);
        // Runs even when `ok` is false, so a missing route id is refused in either case. The query
        // is sorted by sequencial_pedido and only its first row is read: with orders 10 and 12
        // lacking a route, the message names 10.
        if (!semRota.isEmpty())
            return recusa(op.log, u"Validação Romaneio"_s, u"Pedido sem id de monitoramento"_s,
                u"Atenção, pedido "_s + semRota.fieldByName(u"sequencial_pedido"_s).asString()
                    + u" não possui id de monitoramento informado "_s);
        // The stop check below applies only when `ok` came in true; otherwise the route check was
        // all there is to do.
        if (!ok) return Resultado::feito();
        db::Query pontos(u"Data_Base"_s);
        abrir(pontos, kRotaPois);
        // The query leaves out orders with a null stop id, so it is empty only if no order has
        // one. A trip of three orders with one stop id passes.
        if (pontos.isEmpty())
            return recusa(op.log, u"Validação Romaneio"_s, u"Pedido sem poi de monitoramento"_s,
                u"Atenção, pedido "_s + u" não possui poi de monitoramento informado "_s);
        return Resultado::feito();
    }
};

} // namespace

const OperacoesProvedor &operacoesPathFind()
{
    // Built on the first call and kept until the program ends, so the pointer that the provider
    // table takes stays valid and does not depend on the order in which source files are
    // initialized.
    static const OperacoesPathFind operacoes;
    return operacoes;
}

// Puts the trip's route id into the registered resource in place of `:idRoute`. The release, query
// and revert steps all build their address here, each after its checarRegistro has passed.
QString PathFind::enderecoDaRota() const
{
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kRotaRomaneio));
    q.param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    q.param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
    q.open();
    // "0" comes up in two ways: the join finds no order for the load list, so there is no row, or
    // the first order has a null route id, which COALESCE turns into "0". Only the first row
    // counts, the one with the lowest sequencial_pedido.
    const QString rota
        = q.isEmpty() ? u"0"_s : q.fieldByName(u"rota_monitoramento_id"_s).asString();
    return substituirMarcador(recurso(), u":idRoute"_s, rota);
}

// Posts the route with its stops and, on success, moves the trip to Carregada, the state from
// which resolver can ask for the release. The state is written only inside the answer handler, so
// a failed call leaves the trip where it was.
Resultado PathFind::ConfirmarCarregamento(const QString &ARecurso)
{
    exibirLog(u"Enviando Carregamento dos Pedidos"_s, clPreto());
    if (auto v = checarRegistro(ARecurso, u"confirmarCarregamento"_s); !v) return v;
    db::Query pontos(u"Data_Base"_s);
    pontos.setSql(QString::fromUtf16(kRotaPois));
    pontos.param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    pontos.param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
    pontos.open();
    // One object: the route id and the stops.
    Json item;
    // Read before the loop, which moves the query past its last row. The ordered JSON type keeps
    // idRoute ahead of pois in the text.
    item["idRoute"] = pontos.fieldByName(u"rota_monitoramento_id"_s).asString().toStdString();
    // Starts as an explicit array because a default Json value is null: with no rows it would be
    // written as null and not as [].
    Json pois = Json::array();
    for (; !pontos.eof(); pontos.next())
        pois.push_back(pontos.fieldByName(u"rota_monitoramento_poi"_s).asString().toStdString());
    item["pois"] = pois;
    // The brackets make the body a list with one object. Route 45 with stops 7 and 9 gives
    // [{"idRoute":"45","pois":["7","9"]}], the ids being strings.
    const QByteArray corpo = "[" + QByteArray::fromStdString(item.dump()) + "]";
    const QString envio = QString::fromUtf8(corpo);

    const Passo passo { .chamada = { "POST", recurso(), corpo },
        .rotulo = u"confirmarCarregamento"_s,
        .envio = envio,
        .pendente = u"Confirmação de Careregamento Pendente"_s,
        .linha = u"Atenção! Falha na Confirmação do Carregamento de Pedidos - "_s,
        .depois = u", verique no console de integração"_s };
    return executarPasso(passo, [&](const Resposta &r) {
        // Only 200 confirms the loading. Another 2xx status, such as 204, is handled as a failure
        // and the state is not touched.
        if (r.status != 200) return falha();
        atualizarStatusRomaneio(EstadoPathFind::Carregada);
        GravarLogIntegracao(ARecurso, 0, u"Confirmação de Careregamento Concluído"_s, r.texto,
            envio, textoRomaneio(), r.status);
        exibirLog(u"Carregamento de Pedidos confirmado"_s, clVerde());
        return Resultado::feito();
    });
}

// Asks for the release with an empty JSON object, since the route in the address says all that is
// needed; this is why the log receives the address as what was sent.
Resultado PathFind::LiberarViagem(const QString &ARecurso)
{
    exibirLog(u"Enviando Liberação de Viagem"_s, clPreto());
    if (auto v = checarRegistro(ARecurso, u"liberarViagem"_s); !v) return v;
    const QString endereco = enderecoDaRota();
    const Passo passo { .chamada = { "POST", endereco, "{}" },
        .rotulo = u"confirmarCarregamento"_s,
        .envio = u"Apenas url: "_s + endereco,
        .pendente = u"Liberação de Viagem Pendente"_s,
        .linha = u"Atenção! Falha na Liberação da Viagem - "_s };
    return executarPasso(passo, [&](const Resposta &r) {
        // 202 is HTTP's "accepted, not yet finished", so the trip goes to EmLiberacao and not to
        // Liberada. ConsultarLiberacaoViagem has to finish the move later. A plain 200 counts as a
        // failure here.
        if (r.status != 202) return falha();
        atualizarStatusRomaneio(EstadoPathFind::EmLiberacao);
        exibirLog(u"Liberação de Viagem enviada, utilize o botão Resolve para verificar se a "
                  u"Viagem foi Liberada pelo sistema de monitoramento"_s,
            clDestaque());
        GravarLogIntegracao(ARecurso, 0, u"Liberação de Viagem Concluído"_s, r.texto, endereco,
            textoRomaneio(), r.status);
        return Resultado::feito();
    });
}

// Asks for the progress of a release and moves the trip to Liberada once the answer's status field
// says DONE. It can be repeated: until then it changes no state.
Resultado PathFind::ConsultarLiberacaoViagem(const QString &ARecurso)
{
    exibirLog(u"Consultando Liberação de Viagem"_s, clPreto());
    if (auto v = checarRegistro(ARecurso, u"ConsultarLiberacaoViagem"_s); !v) return v;
    const QString endereco = enderecoDaRota();
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"confirmarCarregamento"_s,
        .envio = u"Apenas url: "_s + endereco,
        .pendente = u"Processo de Liberação de Viagem Pendente"_s,
        .linha = u"Atenção! Falha na Liberação da Viagem - "_s };
    return executarPasso(passo, [&](const Resposta &r) {
        const QString status = getCamposJsonString(r.texto, u"status"_s);
        // A failing status is no word on the release, whatever its body says.
        if (status.isEmpty() || !statusDeSucesso(r.status)) return falha();
        // Any other non-empty status counts as still running. The user sees a message, the trip
        // stays in EmLiberacao and the result is a success, so Resolve can be used again.
        if (status != u"DONE"_s) {
            exibirLog(u"Processo de Liberação Viagem pendente no Pathfind"_s, clDestaque());
            return Resultado::feito();
        }
        atualizarStatusRomaneio(EstadoPathFind::Liberada);
        exibirLog(u"Processo de Liberação de Viagem Concluído"_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Processo de Liberação de Viagem Concluído"_s, r.texto,
            endereco, textoRomaneio(), r.status);
        return Resultado::feito();
    });
}

// Undoes a release and takes the trip back to NaoEnviada. The provider's rules let Cancela through
// only in Liberada.
Resultado PathFind::ReverterLiberacaoViagem(const QString &ARecurso)
{
    exibirLog(u"Cancelando Liberação de Viagem"_s, clPreto());
    if (auto v = checarRegistro(ARecurso, u"ReverterLiberacaoViagem"_s); !v) return v;
    const QString endereco = enderecoDaRota();
    // A failed revert ends the operation with its red line only.
    const Passo passo { .chamada = { "POST", endereco, "{}" },
        .rotulo = u"confirmarCarregamento"_s,
        .envio = u"Apenas url: "_s + endereco,
        .pendente = u"Processo de Cancelamento da Liberação de Viagem Pendente"_s,
        .linha = u"Atenção! Falha no Cancelamento da Liberação da Viagem - "_s,
        .encerra = true };
    return executarPasso(passo, [&](const Resposta &r) {
        const QString status = getCamposJsonString(r.texto, u"status"_s);
        // An answer without a status field is a failed step. One with a status other than REVERTED
        // is handled below: it is shown in red, but the operation ends as done and the state
        // stays.
        if (status.isEmpty()) return falha();
        // Only an answer that went through reverts: any other is shown with its status.
        if (status != u"REVERTED"_s || !statusDeSucesso(r.status)) {
            exibirLog(u"statuscode: "_s + QString::number(r.status) + u" error: "_s + r.texto,
                clVermelho());
            return Resultado::feito();
        }
        // From NaoEnviada the rules accept Envia again and refuse Resolve, so the trip starts over
        // with the loading confirmation.
        atualizarStatusRomaneio(EstadoPathFind::NaoEnviada);
        exibirLog(u"Liberação de Viagem Cancelada"_s, clVerde());
        GravarLogIntegracao(ARecurso, 0,
            u"Processo de Cancelamento da Liberação de Viagem Concluído"_s, r.texto, endereco,
            textoRomaneio(), r.status);
        return Resultado::feito();
    });
}

} // namespace monitoring
