/*
 * Imports a PathFind return file, turning its lines into load lists, order links, toll expenses
 * and delivery coordinates. Both public entries end in importa, which hands RouteImport::run a
 * body that reads the file in batches; run owns the transaction and the closing message, so
 * whatever the body throws undoes the import. Within a route, the header line creates the load
 * list, and the detail lines after it link their orders to that list. Coordinates gather in two
 * buffers that must be flushed before the body returns.
 */
#include "routing/returns/U_ImportacaoPathFindRotas.h"

#include "routing/returns/ReturnFiles.h"
#include "routing/returns/RouteImport.h"

#include "db/Query.h"
#include "net/FailureText.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

TF_ImportacaoPathFindRotas *F_ImportacaoPathFindRotas = nullptr;

namespace {

// clang-format off
constexpr auto kParametros = R"(
    SELECT atualizar_coordenadas_cliente, id_categoria_viagem
      FROM velka_ven.parametros WHERE codigo_empresa = :codigo_empresa)";

// A batch of places' coordinates as rows (%3, grouped by the place's key) joined on the place's key; the keys' list (%4, the
// rows' own markers) gives the places by the key's index, as the links' update does. %1: the
// table, %2: its key.
constexpr auto kCoordenadas = R"(
    MERGE INTO %1 t
    USING (%3) x
       ON (t.%2 = x.k AND t.%2 IN (%4))
     WHEN MATCHED THEN UPDATE SET latitude = x.la, longitude = x.lo)";

// When the type has no row, the caller keeps group 0 and approval 0.
constexpr auto kTipoDespesa = R"(
    SELECT id_grupo_despesa, necessita_aprovacao
      FROM velka_fro.tipo_despesa WHERE sequencial_tipo_despesa = :tipo)";
// The caller reads the first row only, so the order makes it the lowest number when a load list
// has several expenses.
constexpr auto kLancamento = R"(
    SELECT sequencial_controle FROM velka_fro.lancamento_despesa
     WHERE sequencial_romaneio = :romaneio ORDER BY sequencial_controle)";
// %1: the server's day.
constexpr auto kAtualizaLancamento = R"(
    UPDATE velka_fro.lancamento_despesa
       SET codigo_equipamento = :equipamento, km_inicial = 0, km_final = :km_final,
           data_final_viagem = %1, quantidade_entrega = :entregas
     WHERE sequencial_controle = :controle)";
// The owner is copied into a new expense header; a vehicle without one leaves the column NULL.
constexpr auto kProprietario = R"(
    SELECT codigo_proprietario FROM velka_fro.equipamento WHERE codigo_equipamento = :equipamento)";
// %1: the next header id, %2: the server's day.
constexpr auto kInsereLancamento = R"(
    INSERT INTO velka_fro.lancamento_despesa
           (sequencial_controle, codigo_equipamento, codigo_proprietario, data_viagem,
            data_final_viagem, quantidade_entrega, km_inicial, km_final, sequencial_romaneio,
            id_categoria_viagem)
    VALUES (%1, :equipamento, :proprietario, %2, %2, :entregas, 0, :km_final, :romaneio,
            :categoria))";
// The company's own supplier record, matched by tax number. MIN picks the lowest code among
// several and, as an aggregate without GROUP BY, gives one row even when nothing matches, so the
// caller must test for NULL as well as for an empty result.
constexpr auto kFornecedor = R"(
    SELECT MIN(f.codigo_fornecedor) AS codigo_fornecedor
      FROM velka_mat.fornecedor f
      JOIN velka_ven.entidade e ON e.id_entidade = f.id_entidade
      JOIN velka_fis.empresa em ON em.cgc = e.cpf_cnpj
     WHERE em.codigo_empresa = :codigo_empresa)";
// %1: the server's day, %2: the clock, %3: the database user.
constexpr auto kAtualizaItem = R"(
    UPDATE velka_fro.item_lancamento_despesa
       SET data_ocorrencia = %1, valor_despesa = :valor, id_grupo_despesa = :grupo, origem = 'A',
           codigo_fornecedor = :fornecedor, situacao_aprovacao = :situacao, data_criacao = %2,
           usuario_criacao = %3
     WHERE sequencial_controle = :controle AND sequencial_tipo_despesa = :tipo)";
// %1: the next item id, %2: the server's day, %3: the clock, %4: the database user.
constexpr auto kInsereItem = R"(
    INSERT INTO velka_fro.item_lancamento_despesa
           (sequencial_item_lancamento, sequencial_controle, sequencial_tipo_despesa,
            data_ocorrencia, valor_despesa, id_grupo_despesa, origem, codigo_fornecedor,
            situacao_aprovacao, data_criacao, usuario_criacao)
    VALUES (%1, :controle, :tipo, %2, :valor, :grupo, 'A', :fornecedor, :situacao, %3, %4))";
// clang-format on

const QString kSemCategoria
    = QStringLiteral("Não foi configurado a Categoria de Viagem no Parametros de Vendas.");
const QString kSemFornecedor
    = QStringLiteral("Não Existe nenhuma Fornecedor vinculados a Empresa.");
const QString kIdRouteMisturado
    = QStringLiteral("Atenção, todos os pedidos devem ter o mesmo idRoute.");

// An unset or null expense type becomes 0, which the callers take as "post no toll".
double tipoDespesa(const QVariant &v)
{
    return (!v.isValid() || db::isNull(v)) ? 0 : v.toDouble();
}

// The coordinates of the linked orders' delivery places or customers; a place named again takes
// its last line's values, as one update per line would leave it. The places are held until a
// few thousand are (or the end) and written a batch at a time: a customer named in many batches
// of lines is written once, not once per batch.
class Coordinates {
public:
    // How many places are held before they are written.
    static constexpr qsizetype kHeld = 64 * routing::RouteImport::kBatch;

    // Keeps the table and key pointers without copying the text, so they must outlive the object;
    // importa passes string literals. The import is held by reference and must outlive it too.
    Coordinates(routing::RouteImport &import, const char *table, const char *key)
        : import_(import)
        , table_(table)
        , key_(key)
    {
    }
    // Overwrites the held row of a known key, otherwise appends one and notes its position. For
    // keys 10, 20, 10 the index holds 10 at 0 and 20 at 1; the third call replaces row 0 and two
    // rows remain. Only an append can reach the limit, so the size is tested there alone.
    void add(double key, const QVariant &latitude, const QVariant &longitude)
    {
        const auto it = index_.constFind(key);
        if (it != index_.constEnd()) {
            rows_[*it] = { key, latitude, longitude };
            return;
        }
        index_.insert(key, rows_.size());
        rows_.append({ key, latitude, longitude });
        if (rows_.size() >= kHeld) flush();
    }
    // Writes the held rows in slices of kBatch: 600 places go as 250, 250 and 100. The destructor
    // does not write, so rows added after the last flush would be lost.
    void flush()
    {
        for (qsizetype from = 0; from < rows_.size(); from += routing::RouteImport::kBatch)
            write(from, std::min<qsizetype>(routing::RouteImport::kBatch, rows_.size() - from));
        // The index holds positions in rows_, so both are emptied together; a position left behind
        // would point past the end at the next add.
        rows_.clear();
        index_.clear();
    }

private:
    // Writes n rows starting at `from`; the caller keeps that range within rows_ and n at no more
    // than kBatch.
    void write(qsizetype from, qsizetype n)
    {
        // The table and the row count identify the statement's text, so full batches share one
        // prepared query and a shorter last batch gets its own. The key column is not part of the
        // shape: it has to stay the same for a given table.
        db::Query &q = import_.statement(QLatin1String(table_) + u'|' + QString::number(n), [&] {
            return QString::fromLatin1(kCoordenadas)
                .arg(QLatin1String(table_), QLatin1String(key_),
                    routing::RouteImport::uniqueRowSource(import_.database().dialect(), n,
                        { { "k", "NUMERIC(15)", "k" }, { "la", "NUMERIC(18, 10)", "la" },
                            { "lo", "NUMERIC(18, 10)", "lo" } },
                        "k"),
                    routing::RouteImport::markerList("k", n));
        });
        const std::vector<db::Param *> &keys = import_.rowParams(q, "k", n),
                                       &latitudes = import_.rowParams(q, "la", n),
                                       &longitudes = import_.rowParams(q, "lo", n);
        for (qsizetype i = 0; i < n; ++i) {
            const Row &r = rows_.at(from + i);
            routing::RouteImport::setKey(*keys[i], r.key);
            for (const auto &[p, value] : { std::pair { latitudes[i], r.latitude },
                     std::pair { longitudes[i], r.longitude } }) {
                // A missing coordinate is bound as a typed NULL and overwrites the stored value;
                // it does not leave the old one in place.
                if (!value.isValid())
                    p->setNull(db::ParamType::Float);
                else
                    p->setFloat(value.toDouble());
            }
        }
        q.execSql();
    }

private:
    struct Row {
        double key;
        QVariant latitude, longitude;
    };
    routing::RouteImport &import_;
    const char *table_;
    const char *key_;
    QList<Row> rows_;
    // Place key to its position in rows_.
    QHash<double, qsizetype> index_;
};

} // namespace

TF_ImportacaoPathFindRotas::TF_ImportacaoPathFindRotas(QWidget *parent)
    : RouteImportForm(QStringLiteral("F_ImportacaoPathFindRotas"),
        QStringLiteral("Importação Pathfind Inconsistências"), parent)
{
}

TF_ImportacaoPathFindRotas::~TF_ImportacaoPathFindRotas()
{
    // Clears the global pointer only when it names this form, so destroying another instance
    // leaves it valid.
    if (F_ImportacaoPathFindRotas == this) F_ImportacaoPathFindRotas = nullptr;
}

// Returns what RouteImport::run gives: the new return's id, 0 when inconsistencies were counted,
// -1 on an error.
double TF_ImportacaoPathFindRotas::processaRetorno(const QString &caminho, int codigo_empresa)
{
    return importa(caminho, codigo_empresa, routing::PathFindVersion::Standard);
}

// Same import and same results as processaRetorno, but the 14_6 layout also demands one idRoute
// for the whole file and stores the monitoring route with each link.
double TF_ImportacaoPathFindRotas::processaRetorno14_6(const QString &caminho, int codigo_empresa)
{
    return importa(caminho, codigo_empresa, routing::PathFindVersion::V14_6);
}

// The common path of both versions. Opening the file happens inside the body, so a file that can't
// be read is rolled back and reported by run like any other error.
double TF_ImportacaoPathFindRotas::importa(
    const QString &caminho, int codigo_empresa, routing::PathFindVersion version)
{
    using namespace routing;
    // A database set on the form takes precedence over the registered one.
    db::Database *database
        = database_ ? database_ : db::Database::find(QStringLiteral("Data_Base"));
    // Without a database there is no run to report the error, so this branch shows its own message
    // and returns the same -1.
    if (!database) {
        ui::Dialogs::error(kFalhaImportacao + QStringLiteral("sem conexão com o banco de dados."));
        return -1;
    }
    const QString nome = QFileInfo(caminho).fileName();
    RouteImport import(*database, kPathFindPolicy, codigo_empresa, qryInconsistencias);
    const double result = import.run(nome, [&](RouteImport &im) {
        QFile file(caminho);
        // Cleared first so that a failed open can't report an error number left by an earlier
        // call.
        errno = 0;
        if (!file.open(QIODevice::ReadOnly))
            throw ReturnFileError(net::fileFailure(net::FileAction::Read, caminho, errno));
        // The whole file stays in memory: run stores these bytes with the return, and the reader
        // below works from them.
        const QByteArray bytes = file.readAll();
        im.setFile(bytes);
        db::Database &db = im.database();
        Coordinates locais(im, "velka_fin.local_entrega", "sequencial_local_entrega");
        Coordinates clientes(im, "velka_fin.cliente", "codigo_cliente");
        bool atualizaCoordenadas = false;
        {
            db::Query q(db);
            q.setSql(QString::fromLatin1(kParametros));
            q.param(QStringLiteral("codigo_empresa")).setKey(codigo_empresa);
            q.open();
            // Coordinates are updated only when the company has a parameter row with the value 1;
            // a missing row leaves the update off.
            atualizaCoordenadas = !q.isEmpty() && q.field(0).asFloat() == 1;
        }
        const double tipo = tipoDespesa(idTipoDespesaPedagio);
        // Declared outside the batch loop because a route's header and its orders may fall into
        // different batches; the plate must carry over to the next one.
        QString placaRota;
        QString referencia; // the one idRoute of a 14_6 return
        QString ultimoIdRoute;

        // A batch of lines at a time: their orders and plates are read ahead together, and a
        // large file is never held as records all at once. A batch ends early once its
        // polylines are long.
        constexpr qsizetype kPolylineChars = 4 << 20;
        PathFindReader reader(bytes, nome, version);
        QList<PathFindLine> lines;
        for (;;) {
            lines.clear();
            qsizetype polylines = 0;
            PathFindLine next;
            try {
                // The polyline limit is tested before each read, so a batch may pass it by one
                // line's text. A line already taken from the reader is therefore never dropped.
                while (lines.size() < RouteImport::kBatch && polylines < kPolylineChars
                    && reader.next(next)) {
                    polylines += next.polylineText.size();
                    lines.append(std::move(next));
                }
            } catch (const HeaderRejected &e) {
                ui::Dialogs::information(e.notice());
                ui::silentAbort();
            }
            if (lines.isEmpty()) break;
            QList<double> pedidos;
            QStringList placas;
            for (const PathFindLine &line : std::as_const(lines)) {
                if (line.detail()) pedidos.append(line.pedido);
                // One entry for each header line, repeated plates included, because the size of
                // this list is also the number of load lists to reserve below.
                if (line.header) placas.append(line.placa);
            }
            im.readOrdersAhead(pedidos);
            im.readVehiclesAhead(placas);
            // The loop below creates one load list per header line, so the reserved numbers are
            // used up exactly within the batch.
            im.reserveLoadLists(static_cast<int>(placas.size()));

            for (const PathFindLine &line : std::as_const(lines)) {
                ui::processMessages();
                // The roles of a line are tested one after another, not as alternatives: a line
                // that is header, polyline and detail at once first creates the load list, then
                // gives it the polyline, then links the order.
                if (line.header) {
                    placaRota = line.placa;
                    LoadList values;
                    values.placa = line.placa;
                    values.kmFinal = line.km;
                    values.kmTotalRoteirizacao = line.km;
                    values.valorPedagio = line.pedagio;
                    im.newLoadList(values);
                    // Runs after newLoadList because the expense is posted to the current load
                    // list. Routes without toll skip the call and with it the early flush, so
                    // their rows stay batched.
                    if (tipo > 0 && line.pedagio > 0)
                        lancaDespesaPedagio(im, line, im.codigoVeiculo(im.romaneio(), line.placa));
                }
                // A polyline that comes before the first header has no load list to belong to and
                // is ignored.
                if (line.polyline && im.hasLoadList()) im.setPolyline(line.polylineText);
                if (!line.detail()) continue;
                // Taken before the order is checked, so a rejected last order still counts in the
                // comparison after the loop.
                ultimoIdRoute = line.rotaId;
                // The order is checked against the plate of the route's header, while its link
                // below stores the plate of the detail line.
                if (!im.acceptOrder(line.pedido, placaRota)) continue;
                if (version == PathFindVersion::V14_6) {
                    // The first accepted order fixes the idRoute of the file. With ids 7, 7, 8 the
                    // third order is counted and not linked. This only raises the count: no row
                    // goes into the list of inconsistencies.
                    if (referencia.isEmpty()) referencia = line.rotaId;
                    if (line.rotaId != referencia) {
                        im.countInconsistency();
                        continue;
                    }
                }
                OrderLink link;
                link.pedido = line.pedido;
                link.placa = line.placaDetalhe;
                link.ordemCarregamento = line.ordemCarregamento;
                if (version == PathFindVersion::V14_6)
                    link.monitoring
                        = OrderLink::Monitoring { referencia, line.rotaCodigo, line.poi };
                const double localEntrega = im.linkOrder(link);
                // The order is already linked here. With the update off, a coordinate text that is
                // not a number is not looked at and can't fail the import.
                if (!atualizaCoordenadas) continue;
                // The coordinate columns are numbers: a text that is not one fails the import.
                if (!line.coordinateError.isEmpty()) throw ReturnFileError(line.coordinateError);
                // linkOrder returns 0 for an order without delivery place; its coordinates then go
                // to the customer named on the line.
                if (localEntrega > 0)
                    locais.add(localEntrega, line.latitudeValue, line.longitudeValue);
                else
                    clientes.add(line.cliente, line.latitudeValue, line.longitudeValue);
            }
        }
        // A file that yields no header line creates no load list, and is an error rather than an
        // empty import.
        if (!im.hasLoadList()) throw noRoute(nome);
        // Must happen inside the body, so that the coordinates are written in the import's
        // transaction and kept or undone with it.
        locais.flush();
        clientes.flush();
        // Compares the last detail line only. Ids 7, 7, 8 end with 8 against 7, so the run closes
        // with this message and -1. Ids 7, 8, 7 end equal: the middle order stays a counted
        // inconsistency and the run closes in the ordinary way with 0.
        if (version == PathFindVersion::V14_6 && ultimoIdRoute != referencia
            && !referencia.isEmpty())
            im.failWithMessage(kIdRouteMisturado);
    });
    return result;
}

// Posts the route's toll as a fleet expense of its load list. Each problem is an inconsistency
// of the route, which rolls the whole import back; an error updating an existing expense
// header fails the import.
void TF_ImportacaoPathFindRotas::lancaDespesaPedagio(
    routing::RouteImport &im, const routing::PathFindLine &header, int codigoEquipamento)
{
    const double tipo = tipoDespesa(idTipoDespesaPedagio);
    if (tipo <= 0) return;
    // The expense names its load list: the rows held so far go first.
    im.flush();
    db::Database &db = im.database();
    const db::Dialect &d = db.dialect();
    // A piece of SQL, not a value: it is set into the statement texts, so the date is the server's
    // and not this machine's.
    const QString dia = d.truncDate(d.now());
    const double romaneio = im.romaneio();
    // Recorded with order 0, as the problem belongs to the route, and counted, which is what makes
    // the run end as failed.
    auto inconsistency = [&](const QString &text) {
        im.recordInconsistency(romaneio, 0, text, header.placa, true);
    };

    double categoria = 0;
    {
        db::Query q(db);
        q.setSql(QString::fromLatin1(kParametros));
        q.param(QStringLiteral("codigo_empresa")).setKey(im.codigoEmpresa());
        q.open();
        // The parameter row may exist with no category set; both cases are reported alike. The
        // query is the one importa uses for field 0, here read for field 1.
        if (q.isEmpty() || q.field(1).isNull())
            inconsistency(kSemCategoria);
        else
            categoria = q.field(1).asFloat();
    }
    double grupo = 0, aprovacao = 0;
    {
        db::Query q(db);
        q.setSql(QString::fromLatin1(kTipoDespesa));
        q.param(QStringLiteral("tipo")).setKey(tipo);
        q.open();
        if (!q.isEmpty()) {
            grupo = q.field(0).asFloat();
            aprovacao = q.field(1).asFloat();
        }
    }
    // Gives the number of the load list's expense header, or 0 when it has none. It is used before
    // the choice between update and insert, and again after an insert.
    auto controle = [&] {
        db::Query q(db);
        q.setSql(QString::fromLatin1(kLancamento));
        q.param(QStringLiteral("romaneio")).setKey(romaneio);
        q.open();
        return q.isEmpty() ? 0.0 : q.field(0).asFloat();
    };
    double sequencialControle = controle();
    // An existing header gets the vehicle, distance, end date and number of deliveries of this
    // route; its owner, start date and category stay as they were.
    if (sequencialControle > 0) {
        db::Query q(db);
        q.setSql(QString::fromLatin1(kAtualizaLancamento).arg(dia));
        q.param(QStringLiteral("equipamento")).setInteger(codigoEquipamento);
        q.param(QStringLiteral("km_final")).setFloat(header.km);
        q.param(QStringLiteral("entregas")).setKey(header.entregas);
        q.param(QStringLiteral("controle")).setKey(sequencialControle);
        q.execSql();
    } else {
        try {
            db::Query owner(db);
            owner.setSql(QString::fromLatin1(kProprietario));
            owner.param(QStringLiteral("equipamento")).setInteger(codigoEquipamento);
            owner.open();
            db::Query q(db);
            q.setSql(QString::fromLatin1(kInsereLancamento)
                         .arg(d.nextValue(QStringLiteral("VELKA_FRO.SQ_LANCAMENTO_DESPESA")), dia));
            q.param(QStringLiteral("equipamento")).setInteger(codigoEquipamento);
            // A vehicle without a row, such as code 0, or one without owner leaves the new
            // header's owner NULL.
            if (owner.isEmpty() || owner.field(0).isNull())
                q.param(QStringLiteral("proprietario")).setNull(db::ParamType::Integer);
            else
                q.param(QStringLiteral("proprietario")).setKey(owner.field(0).asFloat());
            q.param(QStringLiteral("entregas")).setKey(header.entregas);
            q.param(QStringLiteral("km_final")).setFloat(header.km);
            q.param(QStringLiteral("romaneio")).setKey(romaneio);
            q.param(QStringLiteral("categoria")).setKey(categoria);
            q.execSql();
        } catch (const db::Error &e) {
            inconsistency(e.message());
        }
        // The INSERT draws its number from the sequence inside the statement, so the number is
        // read back through the load list.
        sequencialControle = controle();
    }
    double fornecedor = 0;
    {
        db::Query q(db);
        q.setSql(QString::fromLatin1(kFornecedor));
        q.param(QStringLiteral("codigo_empresa")).setKey(im.codigoEmpresa());
        q.open();
        if (q.isEmpty() || q.field(0).isNull())
            inconsistency(kSemFornecedor);
        else
            fornecedor = q.field(0).asFloat();
    }
    try {
        // Update and insert use the same six markers, so one function binds both and their values
        // can't drift apart.
        auto bind = [&](db::Query &q) {
            q.param(QStringLiteral("valor")).setFloat(header.pedagio);
            q.param(QStringLiteral("grupo")).setKey(grupo);
            q.param(QStringLiteral("fornecedor")).setKey(fornecedor);
            // The item's status follows the expense type: 'P' when the type's approval flag is 1,
            // 'A' for any other value or when the type has no row.
            q.param(QStringLiteral("situacao"))
                .setString(aprovacao == 1 ? QStringLiteral("P") : QStringLiteral("A"));
            q.param(QStringLiteral("controle")).setKey(sequencialControle);
            q.param(QStringLiteral("tipo")).setKey(tipo);
        };
        db::Query upd(db);
        upd.setSql(QString::fromLatin1(kAtualizaItem).arg(dia, d.now(), d.currentUser()));
        bind(upd);
        upd.execSql();
        // Zero rows means this expense header has no item of the toll type yet, so one is
        // inserted. Updating first keeps a repeated posting from adding a second toll item to the
        // same header.
        if (upd.rowsAffected() == 0) {
            db::Query ins(db);
            ins.setSql(QString::fromLatin1(kInsereItem)
                           .arg(d.nextValue(QStringLiteral("VELKA_FRO.SQ_ITEM_LANCAMENTO_DESPESA")),
                               dia, d.now(), d.currentUser()));
            bind(ins);
            ins.execSql();
        }
    } catch (const db::Error &e) {
        inconsistency(e.message());
    }
}
