// Ravex fleet: a vehicle's fleet type, its owner looked up as a carrier, and the vehicle.
#include "monitoring/RavexFrota.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/RavexJson_p.h"

#include "db/Query.h"

using namespace Qt::StringLiterals;
using monitoring::Json;

namespace monitoring {

namespace {

// clang-format off
// "peso" is the type's capacity in kilograms and "cubagem" its capacity in cubic metres.
constexpr auto kTipoVeiculo = uR"(
    SELECT p.cnpj_cpf, p.id_integracao_ravex AS transportadorid,
           t.id_integracao_ravex AS tipoVeiculoId, e.numero_patrimonio AS frota, e.numero_placa,
           t.capacidade_kg AS peso, t.capacidade_m3 AS cubagem,
           (SELECT MAX(x.tara_kg) FROM velka_fro.v_equipamento x
             WHERE x.codigo_tipo = e.codigo_tipo) AS tara,
           e.codigo_tipo, p.descricao AS nome, e.codigo_proprietario,
           t.id_integracao_ravex AS id_integracao_ravex
      FROM velka_fro.v_equipamento e
      LEFT JOIN velka_fro.tipo_frota t ON t.codigo_tipo = e.codigo_tipo
      LEFT JOIN velka_fro.proprietario p ON p.codigo_proprietario = e.codigo_proprietario
     WHERE e.codigo_equipamento = :CODIGO_EQUIPAMENTO)";

// The left joins keep the vehicle's row when it has no type or owner; those columns are then null.
// The CASE gives 2 for wheel codes '02' and '05' and 3 for any other, null included, and
// enviarVeiculoRavex sends the result as "eixos".
constexpr auto kVeiculo = uR"(
    SELECT p.id_integracao_ravex AS transportadorid, t.id_integracao_ravex AS tipoVeiculoId,
           e.numero_patrimonio AS frota, e.numero_placa AS placa,
           t.capacidade_kg AS peso, t.capacidade_m3 AS cubagem, e.tara_kg AS tara,
           CASE WHEN e.tipo_rodado IN ('02', '05') THEN 2 ELSE 3 END AS tipo_rodado,
           p.id_integracao_ravex AS id_integracao_ravex, e.codigo_proprietario,
           p.cnpj_cpf AS CNPJ_CPF, e.codigo_equipamento, e.id_integracao_ravex AS equipamentoId
      FROM velka_fro.v_equipamento e
      LEFT JOIN velka_fro.tipo_frota t ON t.codigo_tipo = e.codigo_tipo
      LEFT JOIN velka_fro.proprietario p ON p.codigo_proprietario = e.codigo_proprietario
     WHERE e.codigo_equipamento = :CODIGO_EQUIPAMENTO)";

// The three updates use the same parameter names, :id for the platform's id and :chave for the
// local key, so that gravarId can run any of them.
constexpr auto kGravaTipo = uR"(
    UPDATE velka_fro.tipo_frota SET id_integracao_ravex = :id WHERE codigo_tipo = :chave)";
constexpr auto kGravaProprietario = uR"(
    UPDATE velka_fro.proprietario SET id_integracao_ravex = :id WHERE codigo_proprietario = :chave)";
constexpr auto kGravaEquipamento = uR"(
    UPDATE velka_fro.equipamento SET id_integracao_ravex = :id WHERE codigo_equipamento = :chave)";
// clang-format on

std::string campo(db::DataSet &ds, const QString &name)
{
    return textoValor(ds.fieldByName(name).value()).toStdString();
}

QByteArray corpo(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}

} // namespace

RavexFrota::RavexFrota(
    IntegrationLog &log, const Contexto &contexto, TokenCache &tokens, ParametrosRavex parametros)
    : ClienteRavex(log, contexto, tokens, std::move(parametros))
    , Q_TipoVeiculo(consulta(u"Q_TipoVeiculo"_s))
    , Q_Veiculo(consulta(u"Q_Veiculo"_s))
{
}

// Defined here, where db::Query is a complete type, as destroying a std::unique_ptr to it
// requires.
RavexFrota::~RavexFrota() = default;

// Brings one vehicle to the platform in dependent steps: its type, its owner, then the vehicle. A
// failed step ends the run and is returned. The steps take no data of their own but read the two
// queries opened here, so these must be open on the vehicle before a step is called.
Resultado RavexFrota::enviarCarga(double codigoVeiculo)
{
    Q_TipoVeiculo->close();
    Q_TipoVeiculo->setSql(QString::fromUtf16(kTipoVeiculo));
    Q_TipoVeiculo->param(u"CODIGO_EQUIPAMENTO"_s).setKey(codigoVeiculo);
    Q_TipoVeiculo->open();
    // A type is sent only while it has no platform id. Once enviarTipoVeiculo has stored one,
    // other vehicles of the same type skip this step.
    if (Q_TipoVeiculo->fieldByName(u"id_integracao_ravex"_s).isNull())
        if (auto r = enviarTipoVeiculo(u"enviarTipoVeiculo"_s); !r) return r;
    // Opened only after the type step, because the row includes the type's platform id and that
    // step may just have written it. Opened earlier, a new type's id would still be null in the
    // vehicle's body.
    Q_Veiculo->close();
    Q_Veiculo->setSql(QString::fromUtf16(kVeiculo));
    Q_Veiculo->param(u"CODIGO_EQUIPAMENTO"_s).setKey(codigoVeiculo);
    Q_Veiculo->open();
    bool existeTransportadora = false;
    // Without an owner, or with an owner that has no cnpj_cpf, there is nothing to look up: the
    // search is skipped and existeTransportadora stays false.
    if (!Q_TipoVeiculo->fieldByName(u"cnpj_cpf"_s).isNull()) {
        if (auto r = localizarTransportadora(u"localizarTransportadora"_s, existeTransportadora);
            !r)
            return r;
        // An unknown carrier is no error. It is only reported, and the run goes on.
        if (!existeTransportadora) exibirLog(u"Transportadora não localizada"_s, clDestaque());
    }
    if (!existeTransportadora && Q_Veiculo->fieldByName(u"equipamentoId"_s).isNull())
        return enviarVeiculoRavex(u"enviarVeiculo"_s);
    return Resultado::feito();
}

// Tells three cases apart: no value when the vehicle query is not open, for instance before
// enviarCarga or when its first run stopped at the type; an empty string when the query ran and
// found no vehicle; otherwise the vehicle's code.
std::optional<QString> RavexFrota::veiculoLido() const
{
    if (!Q_Veiculo->active()) return std::nullopt;
    return Q_Veiculo->isEmpty() ? QString()
                                : Q_Veiculo->fieldByName(u"codigo_equipamento"_s).asString();
}

// Creates the vehicle's type on the platform from the open Q_TipoVeiculo row and stores the id it
// gets back. The same JSON text is sent and logged.
Resultado RavexFrota::enviarTipoVeiculo(const QString &ARecurso)
{
    exibirLog(u"Enviando Tipo Veículo..."_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"enviarTipoVeiculo"_s); !c) return c;
    Json body;
    body["nome"] = campo(*Q_TipoVeiculo, u"nome"_s);
    body["peso"] = campo(*Q_TipoVeiculo, u"peso"_s);
    body["cubagem"] = campo(*Q_TipoVeiculo, u"cubagem"_s);
    body["tara"] = campo(*Q_TipoVeiculo, u"tara"_s);
    body["descricao"] = "";
    body["ehCavalo"] = false;
    const QString envio = QString::fromUtf8(corpo(body));
    const Passo passo { .chamada = { "POST", recurso(), corpo(body) },
        .rotulo = u"enviarTipoVeiculo"_s,
        .envio = envio,
        .pendente = u"Envio de Tipo Veículo Pendente"_s,
        .linha = u"Atenção! Falha no Envio do Tipo Veículo - "_s,
        .depois = u", verifique no console de integração"_s };
    return executarPasso(passo, [&](const Resposta &r) {
        // A 200 alone is not enough: with a success field other than "true" the step fails and no
        // id is stored.
        if (!sucessoRavex(r)) return falha();
        // The new id arrives in "data". If type 12 is answered with 881, the update sets
        // id_integracao_ravex = 881 where codigo_tipo = 12.
        const QString id = idJson(r.texto, u"data"_s);
        const double tipo = Q_TipoVeiculo->fieldByName(u"codigo_tipo"_s).asFloat();
        gravarId(kGravaTipo, id, tipo);
        exibirLog(u"Tipo Veículo enviado com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Envio de Tipo Veículo Concluído"_s, r.texto, envio,
            Q_TipoVeiculo->fieldByName(u"codigo_tipo"_s).asString(), r.status);
        return Resultado::feito();
    });
}

// Looks the owner up by cnpj_cpf and stores its platform id. The result tells only whether the
// step worked; whether the carrier exists comes back in `encontrada`. Both queries must be open,
// since the number is read from Q_TipoVeiculo and the owner's code from Q_Veiculo.
Resultado RavexFrota::localizarTransportadora(const QString &ARecurso, bool &encontrada)
{
    // Cleared first, so that every early return, a failed registry check included, leaves it
    // false.
    encontrada = false;
    exibirLog(u"Localizando Transportadora..."_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"localizarTransportadora"_s); !c) return c;
    // The number becomes the end of the address, so it is encoded: a formatted one such as
    // 12.345.678/0001-90 has a slash that would read as a path separator.
    const QString endereco
        = recurso() + codificarUrl(Q_TipoVeiculo->fieldByName(u"cnpj_cpf"_s).asString());
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = u"localizarTransportadora"_s,
        .envio = u"{}"_s,
        .pendente = u"Consulta de Transportadora Pendente"_s,
        .linha = u"Atenção! Falha na Consulta da Transportadora - "_s,
        .depois = u", verifique no console de integração"_s };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha(); // nothing arrived: a failure, not a carrier unknown
        // Any answer that arrived without success counts as carrier unknown, a 404 as much as a
        // 500: the step ends as done with `encontrada` still false and no id written.
        if (!sucessoRavex(r)) return Resultado::feito();
        encontrada = true;
        const QString id = idJson(r.texto, u"id"_s);
        gravarId(
            kGravaProprietario, id, Q_Veiculo->fieldByName(u"codigo_proprietario"_s).asFloat());
        exibirLog(u"Atualização Transportadora enviado com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, id, r.texto, u"{}"_s,
            Q_Veiculo->fieldByName(u"codigo_proprietario"_s).asString(), r.status);
        return Resultado::feito();
    });
}

// Creates the vehicle on the platform from the open Q_Veiculo row and stores the returned id on
// the equipment.
Resultado RavexFrota::enviarVeiculoRavex(const QString &ARecurso)
{
    exibirLog(u"Enviando Veículo"_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"enviarVeiculo"_s); !c) return c;
    Json body;
    body["transportadoraId"] = campo(*Q_Veiculo, u"transportadorid"_s);
    body["tipoVeiculoId"] = campo(*Q_Veiculo, u"tipoVeiculoId"_s);
    body["frota"] = campo(*Q_Veiculo, u"frota"_s);
    body["placa"] = campo(*Q_Veiculo, u"placa"_s);
    body["peso"] = campo(*Q_Veiculo, u"peso"_s);
    body["cubagem"] = campo(*Q_Veiculo, u"cubagem"_s);
    body["tara"] = campo(*Q_Veiculo, u"tara"_s);
    body["eixos"] = campo(*Q_Veiculo, u"tipo_rodado"_s);
    body["spot"] = false;
    body["estrangeiro"] = false;
    const QString envio = QString::fromUtf8(corpo(body));
    const Passo passo { .chamada = { "POST", recurso(), corpo(body) },
        .rotulo = u"enviarVeiculo"_s,
        .envio = envio,
        .pendente = u"Envio de Veículo Pendente"_s,
        .linha = u"Atenção! Falha no Envio do Veículo - "_s,
        .depois = u", verifique no console de integração"_s };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        // With this id stored, equipamentoId is no longer null the next time the vehicle is read,
        // so enviarCarga does not create it twice.
        const QString id = idJson(r.texto, u"data"_s);
        gravarId(kGravaEquipamento, id, Q_Veiculo->fieldByName(u"codigo_equipamento"_s).asFloat());
        exibirLog(u"Veículo enviado com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, id, r.texto, envio,
            Q_Veiculo->fieldByName(u"codigo_equipamento"_s).asString(), r.status);
        return Resultado::feito();
    });
}

// Updates a vehicle the platform already has. enviarCarga does not call it, so the caller must
// make sure that Q_Veiculo is open on a vehicle with an equipamentoId; with a null one the address
// would name no vehicle.
Resultado RavexFrota::alterarVeiculoRavex(const QString &ARecurso)
{
    exibirLog(u"Enviando Atualização Veículo..."_s, clPreto());
    if (auto c = checarRegistro(ARecurso, u"alterarVeiculo"_s); !c) return c;
    // The vehicle's own id on the platform names what is updated.
    const QString endereco
        = recurso() + codificarUrl(Q_Veiculo->fieldByName(u"equipamentoId"_s).asString());
    // The body has no plate, carrier or axle field; those are sent only when the vehicle is
    // created.
    Json body;
    body["tipoVeiculoId"] = campo(*Q_Veiculo, u"tipoVeiculoId"_s);
    body["frota"] = campo(*Q_Veiculo, u"frota"_s);
    body["peso"] = campo(*Q_Veiculo, u"peso"_s);
    body["cubagem"] = campo(*Q_Veiculo, u"cubagem"_s);
    body["tara"] = campo(*Q_Veiculo, u"tara"_s);
    body["spot"] = true;
    const QString envio = QString::fromUtf8(corpo(body));
    const Passo passo { .chamada = { "PUT", endereco, corpo(body) },
        .rotulo = u"alterarVeiculo"_s,
        .envio = envio,
        .pendente = u"Atualização de Veículo Pendente"_s,
        .linha = u"Atenção! Falha na Atualização do Veículo - "_s,
        .depois = u", verifique no console de integração"_s };
    return executarPasso(passo, [&](const Resposta &r) {
        if (!sucessoRavex(r)) return falha();
        const QString id = idJson(r.texto, u"data"_s);
        // The id in the answer is written over the stored one, under the same local key that
        // enviarVeiculoRavex uses.
        gravarId(kGravaEquipamento, id, Q_Veiculo->fieldByName(u"codigo_equipamento"_s).asFloat());
        exibirLog(u"Veículo enviado com sucesso..."_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, id, r.texto, envio,
            Q_Veiculo->fieldByName(u"codigo_equipamento"_s).asString(), r.status);
        return Resultado::feito();
    });
}

} // namespace monitoring
