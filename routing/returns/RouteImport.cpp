#include "routing/returns/RouteImport.h"

#include "db/Query.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <cmath>
#include <exception>

namespace routing {
namespace {

// clang-format off
constexpr auto kFretePadrao = R"(
    SELECT frete_padrao FROM velka_ven.parametros WHERE codigo_empresa = :codigo_empresa)";

constexpr auto kLimpaClausula = R"(DELETE FROM velka.clausula_in WHERE chave = :chave)";
constexpr auto kInsereClausula = R"(
    INSERT INTO velka.clausula_in (chave, numero) VALUES (:chave, :numero))";

// %1: the server clock.
constexpr auto kInsereRetorno = R"(
    INSERT INTO velka_ven.retorno_roteirizador
           (id_retorno_roteirizador, codigo_empresa, data_importacao, nome_arquivo, situacao)
    VALUES (:id, :codigo_empresa, %1, :nome_arquivo, 'F'))";

constexpr auto kGravaArquivo = R"(
    UPDATE velka_ven.retorno_roteirizador SET arquivo = :arquivo
     WHERE id_retorno_roteirizador = :id)";

// %1: the stored plate normalised by the policy.
constexpr auto kCodigoVeiculo = R"(
    SELECT e.codigo_equipamento
      FROM velka_fro.equipamento e
      LEFT JOIN velka_fis.bem b ON b.id_bem = e.id_bem
      LEFT JOIN velka_fro.modelo m ON m.codigo_modelo = e.codigo_modelo
     WHERE e.ativo_inativo = 'A' AND %1 = :placa
     ORDER BY e.codigo_equipamento)";

// The three checks read the same row: the order of this company and whether the load list it
// names exists. %1: the orders' markers.
constexpr auto kPedidos = R"(
    SELECT p.sequencial_pedido, p.situacao, p.sequencial_local_entrega, p.sequencial_romaneio,
           (SELECT MIN(r.sequencial_romaneio) FROM velka_ven.romaneio r
             WHERE r.sequencial_romaneio = p.sequencial_romaneio) AS romaneio
      FROM velka_ven.pedido p
     WHERE p.codigo_empresa = :codigo_empresa AND p.sequencial_pedido IN (%1))";

constexpr auto kLimpaInconsistencia = R"(
    DELETE FROM velka_ven.retorno_roteirizador_inconsis WHERE sequencial_pedido = :pedido)";

// %1: the server clock (or its day).
constexpr auto kInsereInconsistencia = R"(
    INSERT INTO velka_ven.retorno_roteirizador_inconsis
           (id_inconsistencia, sequencial_romaneio, sequencial_pedido, descricao_inconsistencia,
            codigo_empresa, data_importacao, placa)
    VALUES (:id, :romaneio, :pedido, :descricao, :codigo_empresa, %1, :placa))";

constexpr auto kServerClock = R"(SELECT %1 AS agora FROM DUAL)";

// A batch of links as rows: %1 is one "SELECT :placa0 AS placa, ... FROM DUAL" per link, joined
// by UNION ALL.
// %1: the next return-order id, %2: the extra columns, %3: their values, %4: the rows.
constexpr auto kInsereRetornoPedidos = R"(
    INSERT INTO velka_ven.retorno_roteirizador_pedido
           (id_retorno_roteirizador_pedido, id_retorno_roteirizador, codigo_empresa, placa,
            ordem_carregamento, sequencial_pedido%2)
    SELECT %1, :id_retorno, :codigo_empresa, x.placa, x.ordem, x.pedido%3
      FROM (%4) x)";
constexpr auto kInsereClausulaPedidos = R"(
    INSERT INTO velka.clausula_in (chave, numero) SELECT 3, x.pedido FROM (%1) x)";

// %1: the server clock, %2: the extra assignments, %3: the orders' markers.
constexpr auto kVinculaPedidos = R"(
    UPDATE velka_ven.pedido
       SET sequencial_romaneio = :romaneio, usuario_inclusao_romaneio = :usuario,
           data_inclusao_romaneio = %1%2
     WHERE sequencial_pedido IN (%3))";

// %1: the server clock, %2: the extra columns, %3: their values.
constexpr auto kInsereRomaneio = R"(
    INSERT INTO velka_ven.romaneio
           (sequencial_romaneio, codigo_empresa, exportacao, tipo_transporte, expedido, liberado,
            valor_frete, local_expedicao, possui_romaneio_transbordo, codigo_modalidade_frete,
            data, data_saida, km_final, km_inicial, vale, sobra, em_expedicao,
            impresso_faturamento, impresso_estoque, nao_possui_bo, nao_possui_cheque,
            pagar_descarga, pagar_entrega, despesa_adicional_frete, expedicao_palm,
            usuario_visto, codigo_veiculo%2)
    VALUES (:romaneio, :codigo_empresa, 0, :tipo_transporte, 0, 1,
            0, 'L', 0, :modalidade,
            %1, %1, :km_final, 0, 0, 0, 0,
            0, 0, 0, 0,
            0, 0, 0, 0,
            :usuario, :veiculo%3))";

// The renumbering of every load list under IN-clause key 2, in one block. %1: the procedure.
constexpr auto kAjustaOracle = R"(
    BEGIN
      FOR r IN (SELECT numero FROM velka.clausula_in WHERE chave = 2) LOOP
        %1(r.numero);
      END LOOP;
    END;)";
constexpr auto kAjustaPostgreSQL = R"(
    DO $$
    DECLARE r record;
    BEGIN
      FOR r IN SELECT numero FROM velka.clausula_in WHERE chave = 2 LOOP
        CALL %1(CAST(r.numero AS double precision));
      END LOOP;
    END $$)";

constexpr auto kApagaRomaneio = R"(
    DELETE FROM velka_ven.romaneio WHERE sequencial_romaneio = :romaneio)";
// clang-format on

constexpr auto kSqRetorno = "VELKA_VEN.SQ_RETORNO_ROTEIRIZADOR";
constexpr auto kSqRetornoPedido = "VELKA_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO";
constexpr auto kSqInconsistencia = "VELKA_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON";
constexpr auto kSqRomaneio = "VELKA_VEN.SQ_ROMANEIO";

QString pathFindPlate(const QString &plate)
{
    QString s = plate.trimmed();
    s.replace(u'-', u' ');
    return s;
}

QString pathFindPlateSql(const QString &column)
{
    return QStringLiteral("REPLACE(TRIM(%1), '-', ' ')").arg(column);
}

QString compactPlate(const QString &plate)
{
    QString s = plate.trimmed();
    s.remove(u'-');
    s.remove(u' ');
    return s;
}

QString compactPlateSql(const QString &column)
{
    return QStringLiteral("REPLACE(REPLACE(TRIM(%1), '-', ''), ' ', '')").arg(column);
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// clang-format off
const ImportPolicy kPathFindPolicy {
    .normalisePlate = pathFindPlate, .normalisedPlateSql = pathFindPlateSql,
    .inconsistencies = ImportPolicy::Inconsistencies::Memory,
    .onInconsistency = ImportPolicy::OnInconsistency::RollBack,
    .checkVehicle = true, .fileImport = true, .noVehicleAsNull = true,
    .inconsistencyDateOnly = false,
};
const ImportPolicy kRoadnetPolicy {
    .normalisePlate = compactPlate, .normalisedPlateSql = compactPlateSql,
    .inconsistencies = ImportPolicy::Inconsistencies::Memory,
    .onInconsistency = ImportPolicy::OnInconsistency::RollBack,
    .checkVehicle = true, .fileImport = true, .noVehicleAsNull = true,
    .inconsistencyDateOnly = false,
};
const ImportPolicy kVisilogPolicy {
    .normalisePlate = compactPlate, .normalisedPlateSql = compactPlateSql,
    .inconsistencies = ImportPolicy::Inconsistencies::Database,
    .onInconsistency = ImportPolicy::OnInconsistency::Commit,
    .checkVehicle = false, .fileImport = false, .noVehicleAsNull = false,
    .inconsistencyDateOnly = true,
};
// clang-format on

QString pedidoJaVinculado(double romaneio)
{
    return QStringLiteral("O pedido já está vinculado ao romaneio %1.")
        .arg(QString::number(romaneio, 'f', 0));
}

QList<db::FieldDef> RouteImport::inconsistencyFields()
{
    using T = db::FieldType;
    return {
        { QStringLiteral("ID_INCONSISTENCIA"), T::Float },
        { QStringLiteral("SEQUENCIAL_ROMANEIO"), T::Float },
        { QStringLiteral("SEQUENCIAL_PEDIDO"), T::Float },
        { QStringLiteral("DESCRICAO_INCONSISTENCIA"), T::String, 4000 },
        { QStringLiteral("CODIGO_EMPRESA"), T::Float },
        { QStringLiteral("DATA_IMPORTACAO"), T::DateTime },
        { QStringLiteral("PLACA"), T::String, 20 },
    };
}

RouteImport::RouteImport(db::Database &database, const ImportPolicy &policy, double codigoEmpresa,
    db::DataSet &inconsistencies)
    : db_(database)
    , policy_(policy)
    , empresa_(codigoEmpresa)
    , list_(inconsistencies)
{
}

double RouteImport::nextValue(const QString &sequence)
{
    db::Query q(db_);
    q.setSql(db_.dialect().nextValueQuery(sequence));
    q.open();
    return q.field(0).asFloat();
}

void RouteImport::insertClausulaIn(int chave, double value)
{
    db::Query q(db_);
    q.setSql(QString::fromLatin1(kInsereClausula));
    q.param(QStringLiteral("chave")).setInteger(chave);
    q.param(QStringLiteral("numero")).setFloat(value);
    q.execSql();
}

double RouteImport::run(const QString &nomeArquivo, const std::function<void(RouteImport &)> &body)
{
    double result = 0;
    bool inTransaction = false;
    try {
        // Start: the lists of this run are cleared before its transaction, as the host's
        // form does between imports.
        db::Query clear(db_);
        clear.setSql(QString::fromLatin1(kLimpaClausula));
        for (int chave : policy_.fileImport ? QList<int> { 1, 2 } : QList<int> { 1 }) {
            clear.param(QStringLiteral("chave")).setInteger(chave);
            clear.execSql();
        }
        list_.createDataSet(inconsistencyFields());
        if (!db_.inTransaction()) db_.startTransaction();
        inTransaction = true;
        begin(nomeArquivo);
        body(*this);
        flushLinks();
        if (!failMessage_.isEmpty() && count_ > 0) {
            db_.rollback();
            inTransaction = false;
            ui::Dialogs::error(failMessage_);
            return -1;
        }
        if (count_ > 0 && policy_.onInconsistency == ImportPolicy::OnInconsistency::RollBack) {
            db_.rollback();
            inTransaction = false;
            ui::Dialogs::error(kPedidosNaoImportados);
            return 0;
        }
        // The stored file and the renumbering belong to the import: one commit for all of it.
        if (count_ == 0) end();
        db_.commit();
        inTransaction = false;
        if (count_ > 0) {
            ui::Dialogs::error(kPedidosNaoImportados);
            return 0;
        }
        result = idRetorno_;
        ui::Dialogs::information(kImportadoComSucesso);
        return result;
    } catch (const std::exception &e) {
        if (inTransaction) {
            // A lost connection fails the rollback too; the server has dropped the work anyway.
            try {
                db_.rollback();
            } catch (const std::exception &) {
            }
        }
        ui::Dialogs::error(kFalhaImportacao + errorText(e));
        return -1;
    }
}

void RouteImport::begin(const QString &nomeArquivo)
{
    {
        db::Query q(db_);
        q.setSql(db_.dialect().currentUserQuery());
        q.open();
        usuario_ = q.field(0).asString();
    }
    {
        db::Query q(db_);
        q.setSql(QString::fromLatin1(kFretePadrao));
        q.param(QStringLiteral("codigo_empresa")).setFloat(empresa_);
        q.open();
        const bool empty = q.isEmpty() || q.field(0).isNull() || q.field(0).asString().isEmpty();
        if (empty)
            fretePadrao_ = policy_.fileImport ? QVariant(QStringLiteral("0")) : db::null();
        else
            fretePadrao_ = q.field(0).dataType() == db::FieldType::Float
                ? QVariant(QString::number(q.field(0).asFloat(), 'g', 15))
                : QVariant(q.field(0).asString());
    }
    idRetorno_ = nextValue(QString::fromLatin1(kSqRetorno));
    db::Query q(db_);
    q.setSql(QString::fromLatin1(kInsereRetorno).arg(db_.dialect().now()));
    q.param(QStringLiteral("id")).setFloat(idRetorno_);
    q.param(QStringLiteral("codigo_empresa")).setFloat(empresa_);
    q.param(QStringLiteral("nome_arquivo")).setString(nomeArquivo);
    q.execSql();
}

void RouteImport::end()
{
    if (!policy_.fileImport) return;
    db::Query store(db_);
    store.setSql(QString::fromLatin1(kGravaArquivo));
    store.param(QStringLiteral("arquivo")).setBlob(file_);
    store.param(QStringLiteral("id")).setFloat(idRetorno_);
    store.execSql();
    // AjustaOrdemPedidos: one block for every load list of this import, as listed under key 2.
    if (romaneios_.isEmpty()) return;
    db::Query adjust(db_);
    adjust.setSql(QString::fromLatin1(
        db_.dialect().kind() == db::Dialect::Kind::Oracle ? kAjustaOracle : kAjustaPostgreSQL)
                      .arg(db_.dialect().routineName(
                          QStringLiteral("velka_ven.pkg_romaneio.ajusta_sequencia_pedidos"))));
    adjust.execSql();
}

double RouteImport::newLoadList(const LoadList &values)
{
    flushLinks();
    if (policy_.fileImport) {
        db::Query clear(db_);
        clear.setSql(QString::fromLatin1(kLimpaClausula));
        clear.param(QStringLiteral("chave")).setInteger(3);
        clear.execSql();
    }
    romaneio_ = nextValue(QString::fromLatin1(kSqRomaneio));
    created_.insert(romaneio_);
    veiculo_ = codigoVeiculo(romaneio_, values.placa);

    QString columns, markers;
    auto extra = [&](const char *column) {
        columns += QStringLiteral(", ") + QLatin1String(column);
        markers += QStringLiteral(", :") + QLatin1String(column);
    };
    if (values.frete.isValid() && !db::isNull(values.frete)) extra("frete");
    if (values.kmTotalRoteirizacao) extra("km_total_viagem_roteirizacao");
    if (values.valorPedagio) extra("valor_pedagio");
    if (values.sequencialTransportadora.isValid() && !db::isNull(values.sequencialTransportadora))
        extra("sequencial_transportadora");
    if (values.writePlacaVeiculo) extra("placa_veiculo");

    db::Query q(db_);
    q.setSql(QString::fromLatin1(kInsereRomaneio).arg(db_.dialect().now(), columns, markers));
    q.param(QStringLiteral("romaneio")).setFloat(romaneio_);
    q.param(QStringLiteral("codigo_empresa")).setFloat(empresa_);
    q.param(QStringLiteral("tipo_transporte")).setString(values.tipoTransporte);
    const QVariant modalidade
        = values.modalidadeFrete.isValid() ? values.modalidadeFrete : fretePadrao_;
    if (db::isNull(modalidade))
        q.param(QStringLiteral("modalidade")).setNull();
    else
        q.param(QStringLiteral("modalidade")).setString(modalidade.toString());
    q.param(QStringLiteral("km_final")).setFloat(values.kmFinal.value_or(0));
    q.param(QStringLiteral("usuario")).setString(usuario_);
    if (veiculo_ == 0 && policy_.noVehicleAsNull)
        q.param(QStringLiteral("veiculo")).setNull(db::ParamType::Float);
    else
        q.param(QStringLiteral("veiculo")).setInteger(veiculo_);
    if (values.frete.isValid() && !db::isNull(values.frete))
        q.param(QStringLiteral("frete")).setString(values.frete.toString());
    if (values.kmTotalRoteirizacao)
        q.param(QStringLiteral("km_total_viagem_roteirizacao"))
            .setFloat(*values.kmTotalRoteirizacao);
    if (values.valorPedagio)
        q.param(QStringLiteral("valor_pedagio")).setFloat(*values.valorPedagio);
    if (values.sequencialTransportadora.isValid() && !db::isNull(values.sequencialTransportadora))
        q.param(QStringLiteral("sequencial_transportadora"))
            .setFloat(values.sequencialTransportadora.toDouble());
    if (values.writePlacaVeiculo) q.param(QStringLiteral("placa_veiculo")).setString(values.placa);
    q.execSql();

    if (policy_.fileImport) {
        insertClausulaIn(2, romaneio_);
        romaneios_.append(romaneio_);
    }
    return romaneio_;
}

void RouteImport::deleteLoadList(double romaneio)
{
    db::Query q(db_);
    q.setSql(QString::fromLatin1(kApagaRomaneio));
    setKey(q.param(QStringLiteral("romaneio")), romaneio);
    q.execSql();
    romaneios_.removeAll(romaneio);
    created_.remove(romaneio);
    deleted_.insert(romaneio);
}

int RouteImport::codigoVeiculo(double romaneio, const QString &placa)
{
    db::Query q(db_);
    q.setSql(QString::fromLatin1(kCodigoVeiculo)
                 .arg(policy_.normalisedPlateSql(QStringLiteral("e.numero_placa"))));
    q.param(QStringLiteral("placa")).setString(policy_.normalisePlate(placa));
    q.open();
    if (!q.isEmpty()) return q.field(0).asInteger();
    recordInconsistency(romaneio, 0, kVeiculoNaoCadastrado, placa, false);
    return 0;
}

void RouteImport::setKey(db::Param &param, double value)
{
    if (value == std::trunc(value) && std::abs(value) < 1e18)
        param.setInteger(static_cast<qint64>(value));
    else
        param.setFloat(value);
}

void RouteImport::readOrdersAhead(const QList<double> &pedidos)
{
    QList<double> wanted;
    QSet<double> seen;
    for (double p : pedidos) {
        if (orders_.contains(p) || seen.contains(p)) continue;
        seen.insert(p);
        wanted.append(p);
    }
    for (qsizetype from = 0; from < wanted.size(); from += kBatch) {
        const qsizetype n = std::min<qsizetype>(kBatch, wanted.size() - from);
        QStringList markers;
        for (qsizetype i = 0; i < n; ++i)
            markers << QStringLiteral(":p%1").arg(i);
        db::Query q(db_);
        q.setSql(QString::fromLatin1(kPedidos).arg(markers.join(QStringLiteral(", "))));
        q.param(QStringLiteral("codigo_empresa")).setFloat(empresa_);
        for (qsizetype i = 0; i < n; ++i) {
            setKey(q.param(QStringLiteral("p%1").arg(i)), wanted.at(from + i));
            orders_.insert(wanted.at(from + i), OrderRow {});
        }
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            OrderRow &row = orders_[q.fieldByName(QStringLiteral("sequencial_pedido")).asFloat()];
            row.exists = true;
            row.situacao = q.fieldByName(QStringLiteral("situacao")).asString();
            row.localEntrega = q.fieldByName(QStringLiteral("sequencial_local_entrega")).asFloat();
            row.romaneio = q.fieldByName(QStringLiteral("sequencial_romaneio")).asFloat();
            row.romaneioExists = !q.fieldByName(QStringLiteral("romaneio")).isNull();
        }
    }
}

RouteImport::OrderRow &RouteImport::orderRow(double pedido)
{
    if (!orders_.contains(pedido)) readOrdersAhead({ pedido });
    return orders_[pedido];
}

double RouteImport::existingLoadList(const OrderRow &row) const
{
    if (row.romaneio <= 0) return 0;
    // The run's own load lists exist until it deletes them; the others as they were read.
    if (created_.contains(row.romaneio)) return row.romaneio;
    if (deleted_.contains(row.romaneio)) return 0;
    return row.romaneioExists ? row.romaneio : 0;
}

void RouteImport::limpaInconsistenciaPedido(double, double pedido)
{
    db::Query q(db_);
    q.setSql(QString::fromLatin1(kLimpaInconsistencia));
    setKey(q.param(QStringLiteral("pedido")), pedido);
    q.execSql();
}

bool RouteImport::pedidoNaoEhEmpresaCorrente(double romaneio, double pedido, const QString &placa)
{
    if (orderRow(pedido).exists) return false;
    limpaInconsistenciaPedido(romaneio, pedido);
    recordInconsistency(romaneio, pedido, kPedidoOutraEmpresa, placa, true);
    return true;
}

bool RouteImport::pedidoTemRomaneio(double romaneio, double pedido, const QString &placa)
{
    const OrderRow &row = orderRow(pedido);
    const double existing = row.exists ? existingLoadList(row) : 0;
    if (existing <= 0) return false;
    limpaInconsistenciaPedido(romaneio, pedido);
    recordInconsistency(romaneio, pedido, pedidoJaVinculado(existing), placa, true);
    return true;
}

bool RouteImport::pedidoCancelado(double romaneio, double pedido, const QString &placa)
{
    const OrderRow &row = orderRow(pedido);
    if (!row.exists || (row.situacao != u"C" && row.situacao != u"R")) return false;
    limpaInconsistenciaPedido(romaneio, pedido);
    recordInconsistency(romaneio, pedido, kPedidoCancelado, placa, true);
    return true;
}

bool RouteImport::acceptOrder(double pedido, const QString &placa)
{
    if (pedidoNaoEhEmpresaCorrente(romaneio_, pedido, placa)) return false;
    if (pedidoTemRomaneio(romaneio_, pedido, placa)) return false;
    if (pedidoCancelado(romaneio_, pedido, placa)) return false;
    if (!hasLoadList())
        throw std::runtime_error(QStringLiteral("O pedido %1 não pertence a nenhuma rota.")
                                     .arg(QString::number(pedido, 'f', 0))
                                     .toStdString());
    if (policy_.checkVehicle && veiculo_ < 1) {
        // The route's "Veículo não cadastrado." stands for its orders.
        ++count_;
        return false;
    }
    return true;
}

double RouteImport::linkOrder(const OrderLink &link)
{
    OrderRow &row = orderRow(link.pedido);
    // A later line of the same order finds it on this load list.
    row.romaneio = romaneio_;
    pending_.append(link);
    if (pending_.size() >= kBatch) flushLinks();
    return row.localEntrega;
}

void RouteImport::flushLinks()
{
    for (qsizetype from = 0; from < pending_.size(); from += kBatch)
        writeLinks(pending_.mid(from, kBatch));
    pending_.clear();
}

// One batch of links of the current load list in three statements: its return rows, its
// IN-clause rows (file imports) and the orders' link columns.
void RouteImport::writeLinks(const QList<OrderLink> &links)
{
    if (links.isEmpty()) return;
    const OrderLink &first = links.first();
    const bool rotaVisilog
        = first.codigoRotaVisilog.isValid() && !db::isNull(first.codigoRotaVisilog);
    QStringList rows, markers;
    for (qsizetype i = 0; i < links.size(); ++i) {
        rows << (i == 0
                ? QStringLiteral(
                    "SELECT :placa0 AS placa, CAST(:ordem0 AS NUMERIC(15, 4)) AS ordem, "
                    "CAST(:pedido0 AS NUMERIC(15)) AS pedido, CAST(:rota0 AS NUMERIC(15)) AS "
                    "rota FROM DUAL")
                : QStringLiteral("SELECT :placa%1, :ordem%1, :pedido%1, :rota%1 FROM DUAL").arg(i));
        markers << QStringLiteral(":pedido%1").arg(i);
    }
    const QString source = rows.join(QStringLiteral(" UNION ALL "));
    auto bindRows = [&](db::Query &q) {
        for (qsizetype i = 0; i < links.size(); ++i) {
            const OrderLink &l = links.at(i);
            const QString n = QString::number(i);
            q.param(QStringLiteral("placa") + n).setString(l.placa);
            q.param(QStringLiteral("ordem") + n).setFloat(l.ordemCarregamento);
            setKey(q.param(QStringLiteral("pedido") + n), l.pedido);
            if (l.codigoRotaVisilog.isValid() && !db::isNull(l.codigoRotaVisilog))
                q.param(QStringLiteral("rota") + n).setFloat(l.codigoRotaVisilog.toDouble());
            else
                q.param(QStringLiteral("rota") + n).setNull(db::ParamType::Float);
        }
    };

    db::Query ins(db_);
    ins.setSql(QString::fromLatin1(kInsereRetornoPedidos)
                   .arg(db_.dialect().nextValue(QString::fromLatin1(kSqRetornoPedido)),
                       rotaVisilog ? QStringLiteral(", codigo_rota_visilog") : QString(),
                       rotaVisilog ? QStringLiteral(", x.rota") : QString(), source));
    ins.param(QStringLiteral("id_retorno")).setFloat(idRetorno_);
    ins.param(QStringLiteral("codigo_empresa")).setFloat(empresa_);
    bindRows(ins);
    ins.execSql();

    if (policy_.fileImport) {
        db::Query in(db_);
        in.setSql(QString::fromLatin1(kInsereClausulaPedidos).arg(source));
        bindRows(in);
        in.execSql();
    }

    // Per-order values as one CASE over the batch's orders.
    // The first value's type, when given, is the CASE's: the driver may send the values untyped.
    auto perOrder = [&](const char *column, const char *marker, const char *type) {
        QString c = QStringLiteral(", %1 = CASE sequencial_pedido").arg(QLatin1String(column));
        for (qsizetype i = 0; i < links.size(); ++i) {
            QString value = QStringLiteral(":%1%2").arg(QLatin1String(marker)).arg(i);
            if (i == 0 && type)
                value = QStringLiteral("CAST(%1 AS %2)").arg(value, QLatin1String(type));
            c += QStringLiteral(" WHEN :pedido%1 THEN %2").arg(i).arg(value);
        }
        return c + QStringLiteral(" END");
    };
    QString set;
    if (first.writeOrdemCarregamento)
        set += perOrder("ordem_carregamento", "ordem", "NUMERIC(15, 4)");
    if (first.writeOrdemEntrega) set += perOrder("ordem_entrega", "ordem", "NUMERIC(15, 4)");
    if (first.monitoring) {
        set += perOrder("rota_monitoramento_id", "rota_id", nullptr);
        set += perOrder("rota_monitoramento_codigo", "rota_codigo", nullptr);
        set += perOrder("rota_monitoramento_poi", "rota_poi", nullptr);
    }
    db::Query upd(db_);
    upd.setSql(QString::fromLatin1(kVinculaPedidos)
                   .arg(db_.dialect().now(), set, markers.join(QStringLiteral(", "))));
    setKey(upd.param(QStringLiteral("romaneio")), romaneio_);
    upd.param(QStringLiteral("usuario")).setString(usuario_);
    for (qsizetype i = 0; i < links.size(); ++i) {
        const OrderLink &l = links.at(i);
        const QString n = QString::number(i);
        setKey(upd.param(QStringLiteral("pedido") + n), l.pedido);
        if (first.writeOrdemCarregamento || first.writeOrdemEntrega)
            upd.param(QStringLiteral("ordem") + n).setFloat(l.ordemCarregamento);
        if (first.monitoring) {
            const OrderLink::Monitoring m = l.monitoring.value_or(OrderLink::Monitoring {});
            upd.param(QStringLiteral("rota_id") + n).setString(m.id);
            upd.param(QStringLiteral("rota_codigo") + n).setString(m.codigo);
            upd.param(QStringLiteral("rota_poi") + n).setString(m.poi);
        }
    }
    upd.execSql();
}

void RouteImport::recordInconsistency(
    double romaneio, double pedido, const QString &descricao, const QString &placa, bool count)
{
    const double id = nextValue(QString::fromLatin1(kSqInconsistencia));
    insertClausulaIn(1, id);
    if (count) ++count_;
    const QString clock = policy_.inconsistencyDateOnly
        ? db_.dialect().truncDate(db_.dialect().now())
        : db_.dialect().now();
    if (policy_.inconsistencies == ImportPolicy::Inconsistencies::Database) {
        db::Query q(db_);
        q.setSql(QString::fromLatin1(kInsereInconsistencia).arg(clock));
        q.param(QStringLiteral("id")).setFloat(id);
        q.param(QStringLiteral("romaneio")).setFloat(romaneio);
        q.param(QStringLiteral("pedido")).setFloat(pedido);
        q.param(QStringLiteral("descricao")).setString(descricao);
        q.param(QStringLiteral("codigo_empresa")).setFloat(empresa_);
        if (placa.isEmpty())
            q.param(QStringLiteral("placa")).setNull();
        else
            q.param(QStringLiteral("placa")).setString(placa);
        q.execSql();
        return;
    }
    db::Query now(db_);
    now.setSql(QString::fromLatin1(kServerClock).arg(clock));
    now.open();
    list_.append();
    list_.fieldByName(QStringLiteral("ID_INCONSISTENCIA")).setFloat(id);
    list_.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setFloat(romaneio);
    list_.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).setFloat(pedido);
    // The form's list shows a reason's first 250 characters.
    list_.fieldByName(QStringLiteral("DESCRICAO_INCONSISTENCIA")).setString(descricao.left(250));
    list_.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setFloat(empresa_);
    list_.fieldByName(QStringLiteral("DATA_IMPORTACAO")).setValue(now.field(0).value());
    list_.fieldByName(QStringLiteral("PLACA")).setString(placa);
    list_.post();
}

} // namespace routing
