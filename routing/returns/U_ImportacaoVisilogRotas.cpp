#include "routing/returns/U_ImportacaoVisilogRotas.h"

#include "routing/returns/RouteImport.h"
#include "routing/returns/U_RoterizacaoVisilogWS.h"

#include "db/Database.h"
#include "db/Query.h"
#include "framework/Exception.h"
#include "net/Json.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

TF_ImportacaoVisilogRotas *F_ImportacaoVisilogRotas = nullptr;

namespace {

using Json = nlohmann::ordered_json;

// clang-format off
constexpr auto kConfiguracao = R"(
    SELECT url_ws_visilog, conta_ws_visilog, local_ws_visilog FROM velka.config_velka)";

constexpr auto kUsuario = R"(
    SELECT usuario_ws_visilog, senha_ws_visilog FROM velka_ven.parametros
     WHERE codigo_empresa = :codigo_empresa)";

// The carrier of the owner of the plate's vehicle (the first active one, as the load list
// takes it). %1: the stored plate normalised as the import normalises it.
constexpr auto kTransportadora = R"(
    SELECT t.sequencial_transportadora
      FROM velka_fro.equipamento e
      JOIN velka_fro.proprietario p ON p.codigo_proprietario = e.codigo_proprietario
      JOIN velka_ven.entidade en ON en.cpf_cnpj = p.cnpj_cpf
      JOIN velka_ven.transportadora t ON t.id_entidade = en.id_entidade
     WHERE e.codigo_equipamento =
           (SELECT MIN(e2.codigo_equipamento) FROM velka_fro.equipamento e2
             WHERE e2.ativo_inativo = 'A' AND %1 = :placa)
     ORDER BY t.sequencial_transportadora)";

// The rejections of the import just run: their ids are under IN-clause key 1. The ids are read
// first and the rows then by lists of their values (%1: the markers), so no plan joins the key
// rows to the rejections: planned while the rejections' statistics saw an emptied table, the join
// scanned every key row once per rejection row (2.9 s for 4,000 ids; a list is one pass).
constexpr auto kIdsInconsistencias = R"(
    SELECT c.numero FROM velka.clausula_in c WHERE c.chave = 1)";
constexpr auto kInconsistencias = R"(
    SELECT i.id_inconsistencia, i.sequencial_romaneio, i.sequencial_pedido,
           i.descricao_inconsistencia, i.codigo_empresa, i.data_importacao, i.placa
      FROM velka_ven.retorno_roteirizador_inconsis i
     WHERE i.id_inconsistencia IN (%1))";
// clang-format on

[[noreturn]] void fail(const QString &message)
{
    throw Exception(message);
}

QString jsonText(const Json &v)
{
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// A member that holds a number or the text of one.
double number(const Json &object, const char *member, const QString &where)
{
    const auto it = object.find(member);
    if (it == object.end())
        fail(QStringLiteral("%1 não tem o campo %2.").arg(where, QLatin1String(member)));
    const Json &v = *it;
    if (v.is_number()) {
        const double d = v.get<double>();
        if (std::isfinite(d)) return d;
    } else if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
    }
    fail(QStringLiteral("%1: o campo %2 não é um número (%3).")
             .arg(where, QLatin1String(member), QString::fromStdString(v.dump())));
}

} // namespace

TF_ImportacaoVisilogRotas::TF_ImportacaoVisilogRotas(QWidget *parent)
    : RouteImportForm(QStringLiteral("F_ImportacaoVisilogRotas"),
        QStringLiteral("Importação de Rotas Visilog"), parent)
{
}

TF_ImportacaoVisilogRotas::~TF_ImportacaoVisilogRotas()
{
    if (F_ImportacaoVisilogRotas == this) F_ImportacaoVisilogRotas = nullptr;
}

double TF_ImportacaoVisilogRotas::processaRetorno(const QString &arquivoJSon, double codigo_empresa)
{
    using namespace routing;
    db::Database *database
        = database_ ? database_ : db::Database::find(QStringLiteral("Data_Base"));
    if (!database) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));

    // An answer that is not JSON is the service's failure, not an empty route list; one nested
    // past any real list is refused before anything walks it.
    Json rotas;
    try {
        rotas = net::parseJson<Json>(arquivoJSon.toStdString(), QStringLiteral("Visilog"));
    } catch (const net::JsonTooDeep &e) {
        ui::Dialogs::error(kFalhaImportacao + e.message());
        return -1;
    } catch (const Json::parse_error &e) {
        // The parser's own words are English: where the text stops being JSON is what helps.
        ui::Dialogs::error(kFalhaImportacao
            + QStringLiteral("a resposta do serviço Visilog veio em formato inválido (erro no "
                             "caractere %1). Tente importar novamente; se continuar, contate o "
                             "suporte.")
                  .arg(e.byte));
        return -1;
    } catch (const Json::exception &) {
        ui::Dialogs::error(kFalhaImportacao
            + QStringLiteral("a resposta do serviço Visilog veio em formato inválido. Tente "
                             "importar novamente; se continuar, contate o suporte."));
        return -1;
    }

    // No route in the period, however the empty list is written: nothing to record.
    if (rotas.is_array() && rotas.empty()) {
        ui::Dialogs::warning(QStringLiteral("Não foi Encontrada rotas Ativas nesse Período!"));
        return -1;
    }
    RouteImport import(*database, kVisilogPolicy, codigo_empresa, qryInconsistencias);
    const double result = import.run(QStringLiteral("WSVisilog.txt"), [&](RouteImport &im) {
        if (!rotas.is_array())
            fail(QStringLiteral("A resposta do serviço Visilog não traz uma lista de rotas."));
        {
            // Every route draws a load-list number; the plates are looked up together.
            QStringList placas;
            for (const Json &rota : rotas) {
                if (!rota.is_object()) continue;
                const auto placa = rota.find("ROT_PLACA");
                if (placa != rota.end() && !jsonText(*placa).isEmpty())
                    placas.append(jsonText(*placa));
            }
            im.readVehiclesAhead(placas);
            im.reserveLoadLists(static_cast<int>(rotas.size()));
        }
        int n = 0;
        for (const Json &rota : rotas) {
            ++n;
            ui::processMessages();
            const QString where = QStringLiteral("A rota %1 da lista").arg(n);
            if (!rota.is_object())
                fail(QStringLiteral("%1 não está no formato esperado.").arg(where));
            const auto placaIt = rota.find("ROT_PLACA");
            if (placaIt == rota.end())
                fail(QStringLiteral("%1 não tem o campo ROT_PLACA.").arg(where));
            const QString placa = jsonText(*placaIt);
            if (placa.isEmpty()) {
                const auto codRota = rota.find("ROT_CODROTA");
                if (codRota == rota.end())
                    fail(QStringLiteral("%1 não tem o campo ROT_CODROTA.").arg(where));
                // The load-list number is drawn for a route without plate too; its rejection
                // carries it.
                im.recordInconsistency(im.nextLoadListNumber(), 0,
                    QStringLiteral("Placa não Cadastrada para a Rota: ") + jsonText(*codRota),
                    QString(), true);
                continue;
            }
            LoadList values;
            values.placa = placa;
            values.tipoTransporte = QStringLiteral("TE");
            values.kmFinal = 0;
            values.frete = QVariant();
            values.writePlacaVeiculo = true;
            {
                db::Query q(im.database());
                q.setSql(
                    QString::fromLatin1(kTransportadora)
                        .arg(kVisilogPolicy.normalisedPlateSql(QStringLiteral("e2.numero_placa"))));
                q.param(QStringLiteral("placa")).setString(kVisilogPolicy.normalisePlate(placa));
                q.open();
                if (!q.isEmpty() && !q.field(0).isNull())
                    values.sequencialTransportadora = q.field(0).asFloat();
            }
            const double romaneio = im.newLoadList(values);
            int linked = 0;
            const auto lista = rota.find("ROT_LISTPED");
            if (lista != rota.end()) {
                if (!lista->is_array())
                    fail(QStringLiteral("%1: o campo ROT_LISTPED não traz uma lista de pedidos.")
                             .arg(where));
                const int total = static_cast<int>(lista->size());
                int k = 0;
                for (const Json &pedido : *lista) {
                    ++k;
                    const QString at = QStringLiteral("O pedido %1 da rota %2").arg(k).arg(n);
                    if (!pedido.is_object())
                        fail(QStringLiteral("%1 não está no formato esperado.").arg(at));
                    const double doc = number(pedido, "PED_DOC", at);
                    const double seq = number(pedido, "PED_ROTA_SEQ", at);
                    const double rotaVisilog = number(pedido, "PED_ROTA", at);
                    if (!im.acceptOrder(doc, placa)) continue;
                    OrderLink link;
                    link.pedido = doc;
                    link.placa = placa;
                    link.ordemCarregamento = total - seq + 1;
                    link.writeOrdemCarregamento = true;
                    link.codigoRotaVisilog = rotaVisilog;
                    im.linkOrder(link);
                    ++linked;
                }
            }
            if (linked == 0) im.deleteLoadList(romaneio);
        }
    });
    readBackInconsistencies(*database);
    return result;
}

void TF_ImportacaoVisilogRotas::readBackInconsistencies(db::Database &database)
{
    // The list shows the rows as stored, whole, whatever the outcome; a failed import has
    // rolled its rows back.
    qryInconsistencias.createDataSet(routing::RouteImport::inconsistencyFields());
    try {
        std::vector<double> ids;
        {
            db::Query q(database);
            q.setSql(QString::fromLatin1(kIdsInconsistencias));
            q.open();
            for (q.first(); !q.eof(); q.next())
                ids.push_back(q.field(0).asFloat());
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::vector<QVariantList> rows;
        const auto batch = routing::RouteImport::kBatch;
        for (size_t from = 0; from < ids.size(); from += batch) {
            const size_t n = std::min<size_t>(batch, ids.size() - from);
            // A few shapes only: the list is made up to a power of two with its last id.
            qsizetype markers = 1;
            while (markers < qsizetype(n))
                markers *= 2;
            db::Query q(database);
            q.setSql(routing::visilogRejectionsSql(markers));
            for (qsizetype i = 0; i < markers; ++i)
                routing::RouteImport::setKey(q.param(QStringLiteral("i") + QString::number(i)),
                    ids[from + std::min<size_t>(size_t(i), n - 1)]);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                QVariantList row;
                for (int i = 0; i < q.fieldCount(); ++i)
                    row.append(q.field(i).value());
                rows.push_back(std::move(row));
            }
        }
        // By order (rows without one last, as the database sorts nulls), then by id.
        std::sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) {
            const bool aNull = db::isNull(a[2]), bNull = db::isNull(b[2]);
            if (aNull != bNull) return bNull;
            if (!aNull && a[2].toDouble() != b[2].toDouble())
                return a[2].toDouble() < b[2].toDouble();
            return a[0].toDouble() < b[0].toDouble();
        });
        for (const QVariantList &row : rows) {
            qryInconsistencias.append();
            for (int i = 0; i < qryInconsistencias.fieldCount() && i < row.size(); ++i)
                qryInconsistencias.field(i).setValue(row[i]);
            qryInconsistencias.post();
        }
    } catch (const std::exception &) {
        // The import has ended and shown its outcome; a list that cannot be read stays empty.
    }
    qryInconsistencias.first();
    showList();
}

namespace routing {

QString visilogRejectionsSql(qsizetype keys)
{
    return QString::fromLatin1(kInconsistencias).arg(RouteImport::markerList("i", keys));
}

QString visilogAuthentication(const VisilogAccount &account)
{
    Json object = Json::object();
    object["AUT_CONTA"] = account.conta;
    object["AUT_LOCAL"] = account.local.toStdString();
    object["AUT_SENHA"] = account.senha.toStdString();
    object["AUT_USUARIO"] = account.usuario.toStdString();
    return QString::fromStdString(Json::array({ object }).dump());
}

VisilogAccount visilogAccount(db::Database &database, double codigoEmpresa)
{
    VisilogAccount a;
    {
        db::Query q(database);
        q.setSql(QString::fromLatin1(kConfiguracao));
        q.open();
        if (!q.isEmpty()) {
            a.host = q.field(0).asString().trimmed();
            a.conta = q.field(1).isNull() ? 0 : q.field(1).asLargeInt();
            a.local = q.field(2).asString().trimmed();
        }
    }
    QStringList missing;
    if (a.host.isEmpty()) missing << QStringLiteral("o endereço do serviço (url_ws_visilog)");
    if (a.conta <= 0) missing << QStringLiteral("a conta (conta_ws_visilog)");
    if (a.local.isEmpty()) missing << QStringLiteral("o código do local (local_ws_visilog)");
    if (!missing.isEmpty()) {
        const QString last = missing.takeLast();
        const QString items = missing.isEmpty()
            ? last
            : missing.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
        throw Exception(
            QStringLiteral("A configuração do serviço Visilog está incompleta: %1 %2. "
                           "Peça ao administrador que complete os parâmetros.")
                .arg(
                    missing.isEmpty() ? QStringLiteral("falta") : QStringLiteral("faltam"), items));
    }
    db::Query q(database);
    q.setSql(QString::fromLatin1(kUsuario));
    q.param(QStringLiteral("codigo_empresa")).setKey(codigoEmpresa);
    q.open();
    if (!q.isEmpty()) {
        a.usuario = q.field(0).asString();
        a.senha = q.field(1).asString();
    }
    return a;
}

QString consultaRotasVisilog(
    const VisilogAccount &account, const QString &dataInicial, const QString &dataFinal)
{
    U_RoterizacaoVisilogWS::setServiceHost(account.host);
    // The password travels inside the authentication text; an answer that echoes it, in any
    // form, shows it in no error.
    soap::THTTPRIO rio;
    rio.Secrets.add(account.senha);
    const auto service = U_RoterizacaoVisilogWS::GetVisiLog_Rotas_PRO_WSSoap(false, {}, &rio);
    const QString reply = service->getRotasPer(visilogAuthentication(account), QStringLiteral(""),
        QStringLiteral(""), QStringLiteral(""), dataInicial, dataFinal);
    if (reply.startsWith(u'T')) return reply.mid(2);
    return reply;
}

} // namespace routing
