#include "routing/returns/RouteImport.h"

#include "db/Query.h"
#include "text/Characters.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ErrorText.h"

#include <algorithm>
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
// PostgreSQL: the next piece of a large file after the ones stored.
constexpr auto kAnexaArquivoPostgreSQL = R"(
    UPDATE velka_ven.retorno_roteirizador SET arquivo = arquivo || :arquivo
     WHERE id_retorno_roteirizador = :id)";

// The plates' vehicles, a batch at a time: the first row of a plate wins. %1: the stored plate
// normalised by the policy, %2: the plates' markers.
constexpr auto kCodigosVeiculos = R"(
    SELECT %1 AS placa, e.codigo_equipamento
      FROM velka_fro.equipamento e
      LEFT JOIN velka_fis.bem b ON b.id_bem = e.id_bem
      LEFT JOIN velka_fro.modelo m ON m.codigo_modelo = e.codigo_modelo
     WHERE e.ativo_inativo = 'A' AND %1 IN (%2)
     ORDER BY e.codigo_equipamento)";

// Numbers of a sequence, one per row of %2. %1: the sequence's next value.
constexpr auto kProximosValores = R"(SELECT %1 AS sequencial FROM (%2) x)";

// The three checks read the order of this company and whether the load list it names exists.
// %1: the orders' markers.
constexpr auto kPedidos = R"(
    SELECT p.sequencial_pedido, p.situacao, p.sequencial_local_entrega, p.sequencial_romaneio
      FROM velka_ven.pedido p
     WHERE p.codigo_empresa = :codigo_empresa AND p.sequencial_pedido IN (%1))";
// Which of these load lists exist, by the key's list: the load lists are read at most once per
// statement, whatever their statistics (a subquery per order row was planned as a scan of the
// whole table for each row while the table looked small). %1: the load lists' markers.
constexpr auto kRomaneiosExistentes = R"(
    SELECT r.sequencial_romaneio FROM velka_ven.romaneio r WHERE r.sequencial_romaneio IN (%1))";

constexpr auto kLimpaInconsistencia = R"(
    DELETE FROM velka_ven.retorno_roteirizador_inconsis WHERE sequencial_pedido = :pedido)";

// %1: the server clock (or its day).
constexpr auto kInsereInconsistencia = R"(
    INSERT INTO velka_ven.retorno_roteirizador_inconsis
           (id_inconsistencia, sequencial_romaneio, sequencial_pedido, descricao_inconsistencia,
            codigo_empresa, data_importacao, placa)
    VALUES (:id, :romaneio, :pedido, :descricao, :codigo_empresa, %1, :placa))";

constexpr auto kServerClock = R"(SELECT %1 AS agora FROM DUAL)";

// A batch of links as rows (%4, Dialect::rowsQuery). %1: the next return-order id, %2: the extra
// columns, %3: their values.
constexpr auto kInsereRetornoPedidos = R"(
    INSERT INTO velka_ven.retorno_roteirizador_pedido
           (id_retorno_roteirizador_pedido, id_retorno_roteirizador, codigo_empresa, placa,
            ordem_carregamento, sequencial_pedido%2)
    SELECT %1, :id_retorno, :codigo_empresa, x.placa, x.ordem, x.pedido%3
      FROM (%4) x)";
// IN-clause key 3: the orders of a load list, by the index on the order's load list.
constexpr auto kInsereClausulaPedidos = R"(
    INSERT INTO velka.clausula_in (chave, numero)
    SELECT 3, p.sequencial_pedido FROM velka_ven.pedido p WHERE p.sequencial_romaneio = :romaneio)";
constexpr auto kInsereClausulaRomaneios = R"(
    INSERT INTO velka.clausula_in (chave, numero) SELECT 2, x.romaneio FROM (%1) x)";

// The orders' link columns from a batch of rows (%4, like the links') joined on the order's key,
// each order's values found once. The key's list (%5, the rows' own markers) gives the orders by
// the key's index whatever the table's statistics say: joined on the key alone, a small table's
// plan reads it whole for every batch. %1: the server clock, %2: the load list (the rows' own
// when they are on several), %3: the extra assignments.
constexpr auto kVinculaPedidos = R"(
    MERGE INTO velka_ven.pedido p
    USING (%4) x
       ON (p.sequencial_pedido = x.pedido AND p.sequencial_pedido IN (%5))
     WHEN MATCHED THEN UPDATE
      SET sequencial_romaneio = %2, usuario_inclusao_romaneio = :usuario,
          data_inclusao_romaneio = %1%3)";

// A batch of load lists as rows (%4, like the links'). %1: the server clock, %2: the extra
// columns, %3: their values.
constexpr auto kInsereRomaneios = R"(
    INSERT INTO velka_ven.romaneio
           (sequencial_romaneio, codigo_empresa, exportacao, tipo_transporte, expedido, liberado,
            valor_frete, local_expedicao, possui_romaneio_transbordo, codigo_modalidade_frete,
            data, data_saida, km_final, km_inicial, vale, sobra, em_expedicao,
            impresso_faturamento, impresso_estoque, nao_possui_bo, nao_possui_cheque,
            pagar_descarga, pagar_entrega, despesa_adicional_frete, expedicao_palm,
            usuario_visto, codigo_veiculo%2)
    SELECT x.romaneio, :codigo_empresa, 0, x.tipo_transporte, 0, 1,
           0, 'L', 0, x.modalidade,
           %1, %1, x.km_final, 0, 0, 0, 0,
           0, 0, 0, 0,
           0, 0, 0, 0,
           :usuario, x.veiculo%3
      FROM (%4) x)";

constexpr auto kPolyline = R"(
    UPDATE velka_ven.romaneio SET polyline_roteirizador = :polyline_roteirizador
     WHERE sequencial_romaneio = :sequencial_romaneio)";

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
    // A blank plate is NULL, as Oracle reads it: it matches no vehicle on either database.
    return QStringLiteral("NULLIF(REPLACE(TRIM(%1), '-', ' '), '')").arg(column);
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
    return QStringLiteral("NULLIF(REPLACE(REPLACE(TRIM(%1), '-', ''), ' ', ''), '')").arg(column);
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
    , statements_(database)
{
}

namespace {

// The key of a batch statement's shape: its name, its rows and its optional parts.
QString shapeOf(const char *name, qsizetype rows, std::initializer_list<bool> parts = {})
{
    QString key = QLatin1String(name) + u'|' + QString::number(rows) + u'|';
    for (bool p : parts)
        key += p ? u'1' : u'0';
    return key;
}

// The name of a row's marker: "pedido" and row 3 give "pedido3".
QString marker(const char *name, qsizetype row)
{
    return QLatin1String(name) + QString::number(row);
}

} // namespace

QString RouteImport::markerList(const char *name, qsizetype rows)
{
    QStringList markers;
    markers.reserve(rows);
    for (qsizetype i = 0; i < rows; ++i)
        markers << u':' + marker(name, i);
    return markers.join(QStringLiteral(", "));
}

double RouteImport::nextValue(const QString &sequence)
{
    db::Query &q = statement(db_.dialect().nextValueQuery(sequence));
    q.open();
    return q.field(0).asFloat();
}

void RouteImport::insertClausulaIn(int chave, double value)
{
    db::Query &q = statement(QString::fromLatin1(kInsereClausula));
    q.param(QStringLiteral("chave")).setInteger(chave);
    setKey(q.param(QStringLiteral("numero")), value);
    q.execSql();
}

double RouteImport::run(const QString &nomeArquivo, const std::function<void(RouteImport &)> &body)
{
    double result = 0;
    try {
        // Start: the lists of this run are cleared before its unit of work, as the host's
        // form does between imports.
        db::Query &clear = statement(QString::fromLatin1(kLimpaClausula));
        for (int chave : policy_.fileImport ? QList<int> { 1, 2 } : QList<int> { 1 }) {
            clear.param(QStringLiteral("chave")).setInteger(chave);
            clear.execSql();
        }
        list_.createDataSet(inconsistencyFields());
        // Its own transaction, or a savepoint in the host's: the host's work stays the host's.
        // Left without commit() (an error, an inconsistency) it is rolled back whole.
        db::UnitOfWork unit(db_);
        begin(nomeArquivo);
        body(*this);
        flush();
        if (policy_.fileImport) listLastLoadList();
        if (!failMessage_.isEmpty() && count_ > 0) {
            unit.rollback();
            ui::Dialogs::error(failMessage_);
            return -1;
        }
        if (count_ > 0 && policy_.onInconsistency == ImportPolicy::OnInconsistency::RollBack) {
            unit.rollback();
            ui::Dialogs::error(kPedidosNaoImportados);
            return 0;
        }
        // The stored file and the renumbering belong to the import: one commit for all of it.
        if (count_ == 0) end();
        unit.commit();
        if (count_ > 0) {
            ui::Dialogs::error(kPedidosNaoImportados);
            return 0;
        }
        result = idRetorno_;
        ui::Dialogs::information(kImportadoComSucesso);
        return result;
    } catch (const std::exception &e) {
        const ui::ErrorText error = ui::errorText(e);
        ui::Dialogs::error(kFalhaImportacao + error.text, {}, error.detail);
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
        q.param(QStringLiteral("codigo_empresa")).setKey(empresa_);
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
    q.param(QStringLiteral("id")).setKey(idRetorno_);
    q.param(QStringLiteral("codigo_empresa")).setKey(empresa_);
    q.param(QStringLiteral("nome_arquivo")).setString(text::cutToColumn(nomeArquivo, 255));
    q.execSql();
}

// IN-clause key 3 holds the orders linked to the import's last load list (none before any load
// list leaves it as it was). Nothing reads it during the import: it is written once, at the end.
void RouteImport::listLastLoadList()
{
    if (romaneio_ <= 0) return;
    db::Query &clear = statement(QString::fromLatin1(kLimpaClausula));
    clear.param(QStringLiteral("chave")).setInteger(3);
    clear.execSql();
    db::Query &in = statement(QString::fromLatin1(kInsereClausulaPedidos));
    setKey(in.param(QStringLiteral("romaneio")), romaneio_);
    in.execSql();
}

void RouteImport::end()
{
    if (!policy_.fileImport) return;
    storeFile();
    // AjustaOrdemPedidos: one block for every load list of this import, as listed under key 2.
    if (romaneios_.isEmpty()) return;
    db::Query adjust(db_);
    adjust.setSql(renumberingSql(db_.dialect()));
    adjust.execSql();
}

QString RouteImport::renumberingSql(const db::Dialect &dialect)
{
    const QString procedure = QStringLiteral("velka_ven.pkg_romaneio.ajusta_sequencia_pedidos");
    return dialect.choose(
        QString::fromLatin1(kAjustaOracle).arg(db::Dialect::oracle().routineName(procedure)),
        QString::fromLatin1(kAjustaPostgreSQL).arg(dialect.routineName(procedure)));
}

// The driver holds about twice the value a statement binds while it sends it: a large file in
// one statement would take three times its size at once. On PostgreSQL it goes in quarters, each
// appended to the ones stored; Oracle's BLOB takes no "||", and there it goes whole.
void RouteImport::storeFile()
{
    const qsizetype size = file_.size();
    const bool quarters
        = size > kWholeFile && db_.dialect().kind() == db::Dialect::Kind::PostgreSQL;
    const qsizetype piece = quarters ? (size + 3) / 4 : size;
    qsizetype at = 0;
    do {
        const qsizetype n = std::min(piece, size - at);
        db::Query store(db_);
        store.setSql(QString::fromLatin1(at == 0 ? kGravaArquivo : kAnexaArquivoPostgreSQL));
        store.param(QStringLiteral("arquivo"))
            .setBlob(n == size ? file_ : QByteArray::fromRawData(file_.constData() + at, n));
        store.param(QStringLiteral("id")).setKey(idRetorno_);
        store.execSql();
        at += n;
    } while (at < size);
}

QString RouteImport::rowSource(
    const db::Dialect &dialect, qsizetype rows, const QList<Column> &columns)
{
    QList<QStringList> values;
    values.reserve(rows);
    for (qsizetype i = 0; i < rows; ++i) {
        QStringList row;
        for (const Column &c : columns) {
            QString v = QStringLiteral(":%1%2").arg(QLatin1String(c.marker)).arg(i);
            // Every row: Oracle's union takes no column typed in its first row only.
            if (c.type) v = QStringLiteral("CAST(%1 AS %2)").arg(v, QLatin1String(c.type));
            row << v;
        }
        values << row;
    }
    QStringList names;
    for (const Column &c : columns)
        names << QLatin1String(c.alias);
    return dialect.rowsQuery(values, names);
}

namespace {

// Writes `items` in runs of at most a batch of consecutive items of the same shape.
template<class T, class Shape, class Write>
void inRuns(const QList<T> &items, Shape shape, Write write)
{
    qsizetype from = 0;
    while (from < items.size()) {
        qsizetype to = from + 1;
        while (to < items.size() && to - from < RouteImport::kBatch
            && shape(items.at(to)) == shape(items.at(from)))
            ++to;
        write(items.mid(from, to - from));
        from = to;
    }
}

} // namespace

void RouteImport::reserveLoadLists(int count)
{
    QList<double> drawn;
    for (int from = 0; from < count; from += kBatch) {
        const int n = std::min(kBatch, count - from);
        db::Query &q = statement(shapeOf("proximos", n), [&] {
            const QList<QStringList> rows(n, QStringList { QStringLiteral("1") });
            return QString::fromLatin1(kProximosValores)
                .arg(db_.dialect().nextValue(QString::fromLatin1(kSqRomaneio)),
                    db_.dialect().rowsQuery(rows, { QStringLiteral("n") }));
        });
        q.open();
        for (q.first(); !q.eof(); q.next())
            drawn.append(q.field(0).asFloat());
    }
    // Taken in the order a draw per load list would have given them.
    std::sort(drawn.begin(), drawn.end());
    keys_ += drawn;
}

double RouteImport::nextLoadListNumber()
{
    if (!keys_.isEmpty()) return keys_.takeFirst();
    return nextValue(QString::fromLatin1(kSqRomaneio));
}

double RouteImport::newLoadList(const LoadList &values)
{
    romaneio_ = nextLoadListNumber();
    created_.insert(romaneio_);
    veiculo_ = codigoVeiculo(romaneio_, values.placa);
    lists_.append({ romaneio_, veiculo_, values, std::nullopt });
    if (policy_.fileImport) romaneios_.append(romaneio_);
    if (lists_.size() >= kBatch) flushLoadLists();
    return romaneio_;
}

void RouteImport::setPolyline(const QString &polyline)
{
    if (!lists_.isEmpty() && lists_.last().romaneio == romaneio_)
        lists_.last().polyline = polyline;
    else
        writePolyline(romaneio_, polyline);
}

void RouteImport::writePolyline(double romaneio, const QString &polyline)
{
    db::Query &q = statement(QString::fromLatin1(kPolyline));
    q.param(QStringLiteral("polyline_roteirizador")).setClob(polyline);
    setKey(q.param(QStringLiteral("sequencial_romaneio")), romaneio);
    q.execSql();
}

void RouteImport::flushLoadLists()
{
    // Runs of load lists that write the same columns, a batch at a time.
    auto columnsOf = [](const LoadList &v) {
        return QList<bool> { v.frete.isValid() && !db::isNull(v.frete),
            v.kmTotalRoteirizacao.has_value(), v.valorPedagio.has_value(),
            v.sequencialTransportadora.isValid() && !db::isNull(v.sequencialTransportadora),
            v.writePlacaVeiculo };
    };
    inRuns(
        lists_, [&](const PendingLoadList &l) { return columnsOf(l.values); },
        [&](const QList<PendingLoadList> &run) { writeLoadLists(run); });
    for (const PendingLoadList &l : std::as_const(lists_))
        if (l.polyline) writePolyline(l.romaneio, *l.polyline);
    lists_.clear();
}

// One batch of load lists that write the same columns, in one statement; and their IN-clause
// rows (file imports) in another.
void RouteImport::writeLoadLists(const QList<PendingLoadList> &lists)
{
    if (lists.isEmpty()) return;
    const LoadList &first = lists.first().values;
    QList<Column> columns {
        { "romaneio", "NUMERIC(15)", "romaneio" },
        { "tipo", "VARCHAR(10)", "tipo_transporte" },
        { "modalidade", "VARCHAR(20)", "modalidade" },
        { "km", "DOUBLE PRECISION", "km_final" },
        { "veiculo", "NUMERIC(15)", "veiculo" },
    };
    QString extraColumns, extraValues;
    auto extra = [&](const char *column, const char *marker, const char *type) {
        extraColumns += QStringLiteral(", ") + QLatin1String(column);
        extraValues += QStringLiteral(", x.") + QLatin1String(column);
        columns.append({ marker, type, column });
    };
    const bool frete = first.frete.isValid() && !db::isNull(first.frete);
    const bool transportadora
        = first.sequencialTransportadora.isValid() && !db::isNull(first.sequencialTransportadora);
    if (frete) extra("frete", "frete", "VARCHAR(10)");
    if (first.kmTotalRoteirizacao)
        extra("km_total_viagem_roteirizacao", "km_total", "DOUBLE PRECISION");
    if (first.valorPedagio) extra("valor_pedagio", "pedagio", "DOUBLE PRECISION");
    if (transportadora) extra("sequencial_transportadora", "transportadora", "NUMERIC(15)");
    if (first.writePlacaVeiculo) extra("placa_veiculo", "placa", "VARCHAR(20)");

    db::Query &q = statement(
        shapeOf("romaneios", lists.size(),
            { frete, first.kmTotalRoteirizacao.has_value(), first.valorPedagio.has_value(),
                transportadora, first.writePlacaVeiculo }),
        [&] {
            return QString::fromLatin1(kInsereRomaneios)
                .arg(db_.dialect().now(), extraColumns, extraValues,
                    rowSource(db_.dialect(), lists.size(), columns));
        });
    q.param(QStringLiteral("codigo_empresa")).setKey(empresa_);
    q.param(QStringLiteral("usuario")).setString(usuario_);
    for (qsizetype i = 0; i < lists.size(); ++i) {
        const PendingLoadList &l = lists.at(i);
        const LoadList &v = l.values;
        auto param = [&](const char *name) -> db::Param & { return q.param(marker(name, i)); };
        setKey(param("romaneio"), l.romaneio);
        // Cut to their CAST's length: PostgreSQL would cut a longer one, Oracle refuse it.
        param("tipo").setString(text::cutToColumn(v.tipoTransporte, 10));
        const QVariant modalidade = v.modalidadeFrete.isValid() ? v.modalidadeFrete : fretePadrao_;
        if (db::isNull(modalidade))
            param("modalidade").setNull();
        else
            param("modalidade").setString(text::cutToColumn(modalidade.toString(), 20));
        param("km").setFloat(v.kmFinal.value_or(0));
        if (l.veiculo == 0 && policy_.noVehicleAsNull)
            param("veiculo").setNull(db::ParamType::Integer);
        else
            param("veiculo").setInteger(l.veiculo);
        if (frete) param("frete").setString(text::cutToColumn(v.frete.toString(), 10));
        if (v.kmTotalRoteirizacao) param("km_total").setFloat(*v.kmTotalRoteirizacao);
        if (v.valorPedagio) param("pedagio").setFloat(*v.valorPedagio);
        if (transportadora) setKey(param("transportadora"), v.sequencialTransportadora.toDouble());
        if (v.writePlacaVeiculo) param("placa").setString(text::cutToColumn(v.placa, 20));
    }
    q.execSql();

    if (!policy_.fileImport) return;
    db::Query &in = statement(shapeOf("chave2", lists.size()), [&] {
        return QString::fromLatin1(kInsereClausulaRomaneios)
            .arg(rowSource(
                db_.dialect(), lists.size(), { { "romaneio", "NUMERIC(15)", "romaneio" } }));
    });
    for (qsizetype i = 0; i < lists.size(); ++i)
        setKey(in.param(marker("romaneio", i)), lists.at(i).romaneio);
    in.execSql();
}

void RouteImport::deleteLoadList(double romaneio)
{
    const auto held = std::find_if(lists_.begin(), lists_.end(),
        [&](const PendingLoadList &l) { return l.romaneio == romaneio; });
    const bool linked = std::any_of(pending_.cbegin(), pending_.cend(),
        [&](const PendingLink &l) { return l.romaneio == romaneio; });
    if (held != lists_.end() && !linked) {
        lists_.erase(held);
    } else {
        flush();
        db::Query q(db_);
        q.setSql(QString::fromLatin1(kApagaRomaneio));
        setKey(q.param(QStringLiteral("romaneio")), romaneio);
        q.execSql();
    }
    romaneios_.removeAll(romaneio);
    created_.remove(romaneio);
    deleted_.insert(romaneio);
}

void RouteImport::readVehiclesAhead(const QStringList &plates)
{
    QStringList wanted;
    QSet<QString> seen;
    for (const QString &p : plates) {
        const QString key = policy_.normalisePlate(p);
        if (vehicles_.contains(key) || seen.contains(key)) continue;
        seen.insert(key);
        wanted.append(key);
    }
    const QString normalised = policy_.normalisedPlateSql(QStringLiteral("e.numero_placa"));
    for (qsizetype from = 0; from < wanted.size(); from += kBatch) {
        const qsizetype n = std::min<qsizetype>(kBatch, wanted.size() - from);
        db::Query &q = statement(shapeOf("veiculos", n), [&] {
            return QString::fromLatin1(kCodigosVeiculos).arg(normalised, markerList("placa", n));
        });
        for (qsizetype i = 0; i < n; ++i) {
            q.param(marker("placa", i)).setString(wanted.at(from + i));
            vehicles_.insert(wanted.at(from + i), 0);
        }
        q.open();
        QSet<QString> found;
        for (q.first(); !q.eof(); q.next()) {
            const QString placa = q.field(0).asString();
            if (found.contains(placa) || !vehicles_.contains(placa)) continue;
            found.insert(placa);
            vehicles_[placa] = q.field(1).asInteger();
        }
    }
}

int RouteImport::codigoVeiculo(double romaneio, const QString &placa)
{
    const QString key = policy_.normalisePlate(placa);
    if (!vehicles_.contains(key)) readVehiclesAhead({ placa });
    const int codigo = vehicles_.value(key);
    if (codigo != 0) return codigo;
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
        db::Query &q = statement(shapeOf("pedidos", n),
            [&] { return QString::fromLatin1(kPedidos).arg(markerList("p", n)); });
        setKey(q.param(QStringLiteral("codigo_empresa")), empresa_);
        const std::vector<db::Param *> &keys = rowParams(q, "p", n);
        for (qsizetype i = 0; i < n; ++i) {
            setKey(*keys[i], wanted.at(from + i));
            orders_.insert(wanted.at(from + i), OrderRow {});
        }
        q.open();
        // Found by name once: each follows the current row.
        const db::Field &pedido = q.fieldByName(QStringLiteral("sequencial_pedido"));
        const db::Field &situacao = q.fieldByName(QStringLiteral("situacao"));
        const db::Field &local = q.fieldByName(QStringLiteral("sequencial_local_entrega"));
        const db::Field &romaneio = q.fieldByName(QStringLiteral("sequencial_romaneio"));
        QList<double> named; // orders on a load list that is not this run's
        for (q.first(); !q.eof(); q.next()) {
            const double key = pedido.asFloat();
            OrderRow &row = orders_[key];
            row.exists = true;
            row.situacao = situacao.asString();
            row.localEntrega = local.asFloat();
            row.romaneio = romaneio.asFloat();
            if (row.romaneio > 0 && !created_.contains(row.romaneio)
                && !deleted_.contains(row.romaneio))
                named.append(key);
        }
        markExistingLoadLists(named);
    }
}

void RouteImport::markExistingLoadLists(const QList<double> &pedidos)
{
    QList<double> wanted;
    QSet<double> seen;
    for (double p : pedidos) {
        const double romaneio = orders_.value(p).romaneio;
        if (!seen.contains(romaneio)) wanted.append(romaneio);
        seen.insert(romaneio);
    }
    if (wanted.isEmpty()) return;
    // A few shapes only: the list is made up to a power of two (or a batch) with its last key.
    qsizetype n = 1;
    while (n < wanted.size())
        n *= 2;
    n = std::min<qsizetype>(n, kBatch);
    db::Query &q = statement(shapeOf("romaneios_existentes", n),
        [&] { return QString::fromLatin1(kRomaneiosExistentes).arg(markerList("r", n)); });
    const std::vector<db::Param *> &keys = rowParams(q, "r", n);
    for (qsizetype i = 0; i < n; ++i)
        setKey(*keys[i], wanted.at(std::min(i, wanted.size() - 1)));
    q.open();
    QSet<double> existing;
    for (q.first(); !q.eof(); q.next())
        existing.insert(q.field(0).asFloat());
    for (double p : pedidos) {
        OrderRow &row = orders_[p];
        row.romaneioExists = existing.contains(row.romaneio);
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
    db::Query &q = statement(QString::fromLatin1(kLimpaInconsistencia));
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
    const double localEntrega = row.localEntrega; // flush forgets the row
    pending_.append({ romaneio_, link });
    if (pending_.size() >= kBatch) flush();
    return localEntrega;
}

void RouteImport::flush()
{
    // The load lists first: the links name them.
    flushLoadLists();
    // Links of one load list share their first's optional columns; a load list may not.
    auto shape = [](const OrderLink &l) {
        return QList<bool> { l.codigoRotaVisilog.isValid() && !db::isNull(l.codigoRotaVisilog),
            l.writeOrdemCarregamento, l.writeOrdemEntrega, l.monitoring.has_value() };
    };
    inRuns(
        pending_, [&](const PendingLink &l) { return shape(l.link); },
        [&](const QList<PendingLink> &run) { writeLinks(run); });
    // A linked order's row now says what the database says (its load list, written above): it
    // is read again should a later line name it, and a large file's orders are not all held.
    for (const PendingLink &l : std::as_const(pending_))
        orders_.remove(l.link.pedido);
    pending_.clear();
}

// One batch of links (of one or more load lists) in two statements: their return rows and the
// orders' link columns.
void RouteImport::writeLinks(const QList<PendingLink> &links)
{
    if (links.isEmpty()) return;
    const OrderLink &first = links.first().link;
    const bool rotaVisilog
        = first.codigoRotaVisilog.isValid() && !db::isNull(first.codigoRotaVisilog);
    QList<Column> rowColumns { { "placa", nullptr, "placa" },
        { "ordem", "NUMERIC(15, 4)", "ordem" }, { "pedido", "NUMERIC(15)", "pedido" } };
    if (rotaVisilog) rowColumns.append({ "rota", "NUMERIC(15)", "rota" });
    db::Query &ins = statement(shapeOf("retornos", links.size(), { rotaVisilog }), [&] {
        return QString::fromLatin1(kInsereRetornoPedidos)
            .arg(db_.dialect().nextValue(QString::fromLatin1(kSqRetornoPedido)),
                rotaVisilog ? QStringLiteral(", codigo_rota_visilog") : QString(),
                rotaVisilog ? QStringLiteral(", x.rota") : QString(),
                rowSource(db_.dialect(), links.size(), rowColumns));
    });
    ins.param(QStringLiteral("id_retorno")).setKey(idRetorno_);
    ins.param(QStringLiteral("codigo_empresa")).setKey(empresa_);
    const qsizetype n = links.size();
    const std::vector<db::Param *> &placas = rowParams(ins, "placa", n),
                                   &ordens = rowParams(ins, "ordem", n),
                                   &pedidos = rowParams(ins, "pedido", n);
    for (qsizetype i = 0; i < n; ++i) {
        const OrderLink &l = links.at(i).link;
        placas[i]->setString(text::cutToColumn(l.placa, 20));
        // A loading order is a whole number, bound as one like the keys.
        setKey(*ordens[i], l.ordemCarregamento);
        setKey(*pedidos[i], l.pedido);
        // A run's links all have the Visilog route or all lack it (flush).
        if (rotaVisilog) setKey(ins.param(marker("rota", i)), l.codigoRotaVisilog.toDouble());
    }
    ins.execSql();

    // The orders' values as rows of one source.
    const bool oneLoadList = std::all_of(links.cbegin(), links.cend(),
        [&](const PendingLink &l) { return l.romaneio == links.first().romaneio; });
    const bool ordem = first.writeOrdemCarregamento || first.writeOrdemEntrega;
    db::Query &upd = statement(shapeOf("vincula", links.size(),
                                   { oneLoadList, first.writeOrdemCarregamento,
                                       first.writeOrdemEntrega, first.monitoring.has_value() }),
        [&] {
            QList<Column> columns { { "pedido", "NUMERIC(15)", "pedido" } };
            QString set;
            if (!oneLoadList) columns.append({ "romaneio", "NUMERIC(15)", "romaneio" });
            if (ordem) columns.append({ "ordem", "NUMERIC(15, 4)", "ordem" });
            if (first.writeOrdemCarregamento)
                set += QStringLiteral(", ordem_carregamento = x.ordem");
            if (first.writeOrdemEntrega) set += QStringLiteral(", ordem_entrega = x.ordem");
            if (first.monitoring) {
                columns.append(
                    { { "rota_id", nullptr, "rota_id" }, { "rota_codigo", nullptr, "rota_codigo" },
                        { "rota_poi", nullptr, "rota_poi" } });
                set += QStringLiteral(", rota_monitoramento_id = x.rota_id, "
                                      "rota_monitoramento_codigo = x.rota_codigo, "
                                      "rota_monitoramento_poi = x.rota_poi");
            }
            return QString::fromLatin1(kVinculaPedidos)
                .arg(db_.dialect().now(),
                    oneLoadList ? QStringLiteral(":romaneio") : QStringLiteral("x.romaneio"), set,
                    rowSource(db_.dialect(), links.size(), columns),
                    markerList("pedido", links.size()));
        });
    upd.param(QStringLiteral("usuario")).setString(usuario_);
    if (oneLoadList) setKey(upd.param(QStringLiteral("romaneio")), links.first().romaneio);
    // The optional columns' parameters, when the statement has them.
    auto column
        = [&](bool has, const char *name) { return has ? &rowParams(upd, name, n) : nullptr; };
    const std::vector<db::Param *> &keys = rowParams(upd, "pedido", n);
    const auto *loadLists = column(!oneLoadList, "romaneio"), *orders = column(ordem, "ordem");
    const bool monitoring = first.monitoring.has_value();
    const auto *ids = column(monitoring, "rota_id"), *codigos = column(monitoring, "rota_codigo"),
               *pois = column(monitoring, "rota_poi");
    for (qsizetype i = 0; i < n; ++i) {
        const OrderLink &l = links.at(i).link;
        setKey(*keys[i], l.pedido);
        if (loadLists) setKey(*(*loadLists)[i], links.at(i).romaneio);
        if (orders) setKey(*(*orders)[i], l.ordemCarregamento);
        if (monitoring) {
            const OrderLink::Monitoring m = l.monitoring.value_or(OrderLink::Monitoring {});
            (*ids)[i]->setString(m.id);
            (*codigos)[i]->setString(m.codigo);
            (*pois)[i]->setString(m.poi);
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
        db::Query &q = statement(QString::fromLatin1(kInsereInconsistencia).arg(clock));
        q.param(QStringLiteral("id")).setKey(id);
        q.param(QStringLiteral("romaneio")).setKey(romaneio);
        q.param(QStringLiteral("pedido")).setKey(pedido);
        q.param(QStringLiteral("descricao")).setString(text::cutToColumn(descricao, 4000));
        q.param(QStringLiteral("codigo_empresa")).setKey(empresa_);
        if (placa.isEmpty())
            q.param(QStringLiteral("placa")).setNull();
        else
            q.param(QStringLiteral("placa")).setString(text::cutToColumn(placa, 20));
        q.execSql();
        return;
    }
    db::Query &now = statement(QString::fromLatin1(kServerClock).arg(clock));
    now.open();
    list_.append();
    list_.fieldByName(QStringLiteral("ID_INCONSISTENCIA")).setFloat(id);
    list_.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setFloat(romaneio);
    list_.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).setFloat(pedido);
    // The form's list shows a reason's first 250 characters.
    list_.fieldByName(QStringLiteral("DESCRICAO_INCONSISTENCIA"))
        .setString(text::cutToLength(descricao, 250));
    list_.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setFloat(empresa_);
    list_.fieldByName(QStringLiteral("DATA_IMPORTACAO")).setValue(now.field(0).value());
    list_.fieldByName(QStringLiteral("PLACA")).setString(placa);
    list_.post();
}

} // namespace routing
