#pragma once
// The import of a planner's return into load lists (romaneios): the return header, one load
// list per vehicle route, the checks of each routed order, the link of an accepted order, the
// inconsistencies, the transaction and the closing message. Every planner's import drives one
// RouteImport and differs from the others only in its ImportPolicy and in how it reads its
// input.
//
// Widget-free: it works on the database it is given and shows its one closing message through
// ui::Dialogs. Errors of a run are caught by run(), which rolls back and reports -1.

#include "db/DataSet.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace routing {

// What sets one planner's import apart.
struct ImportPolicy {
    // Plate normalisation, applied to the given plate here and to the stored plate in SQL.
    QString (*normalisePlate)(const QString &plate);
    QString (*normalisedPlateSql)(const QString &column);
    // Memory: rejections go to the form's list only (the file imports). Database: they are
    // inserted into RETORNO_ROTEIRIZADOR_INCONSIS inside the import's transaction.
    enum class Inconsistencies { Memory, Database };
    Inconsistencies inconsistencies;
    // RollBack: one inconsistency keeps nothing (file imports). Commit: what passed stays.
    enum class OnInconsistency { RollBack, Commit };
    OnInconsistency onInconsistency;
    // An order of a route without vehicle is rejected (file imports).
    bool checkVehicle;
    // The file imports track the load lists under IN-clause keys 2 and 3, store the file and
    // renumber the orders of their load lists.
    bool fileImport;
    // Vehicle code 0 (no active vehicle) goes into the load list as NULL.
    bool noVehicleAsNull;
    // DATA_IMPORTACAO of an inconsistency: the server's date without time.
    bool inconsistencyDateOnly;
};

// PathFind: trimmed, each hyphen a blank. Roadnet and Visilog: hyphens and blanks removed.
extern const ImportPolicy kPathFindPolicy;
extern const ImportPolicy kRoadnetPolicy;
extern const ImportPolicy kVisilogPolicy;

// Check texts.
inline const QString kPedidoOutraEmpresa = QStringLiteral("O pedido não é da empresa selecionada.");
inline const QString kPedidoCancelado = QStringLiteral("O pedido está cancelado ou reprovado.");
inline const QString kVeiculoNaoCadastrado = QStringLiteral("Veículo não cadastrado.");
QString pedidoJaVinculado(double romaneio);

// Closing messages.
inline const QString kImportadoComSucesso = QStringLiteral("Arquivo importado com sucesso!");
inline const QString kPedidosNaoImportados = QStringLiteral(
    "Os pedidos listados não foram importados, existe(m) inconsistência(s) nos dados! Favor "
    "verique.");
inline const QString kFalhaImportacao
    = QStringLiteral("Não foi possível importar o arquivo. Ocorreu o seguinte erro: ");

// A load list to create. The columns every import writes come from the policy and the company;
// these are the route's own values. Columns left empty are not written.
struct LoadList {
    QString placa;
    QString tipoTransporte = QStringLiteral("PR");
    std::optional<double> kmFinal; // KM_FINAL; 0 when not set
    std::optional<double> kmTotalRoteirizacao;
    std::optional<double> valorPedagio;
    QVariant frete = QStringLiteral("E"); // null: not written
    QVariant modalidadeFrete;             // CODIGO_MODALIDADE_FRETE
    QVariant sequencialTransportadora;    // null: not written
    bool writePlacaVeiculo = false;
};

// An accepted order's link.
struct OrderLink {
    double pedido = 0;
    QString placa; // RETORNO_ROTEIRIZADOR_PEDIDO.PLACA
    double ordemCarregamento = 0;
    bool writeOrdemCarregamento = false; // PEDIDO.ORDEM_CARREGAMENTO
    bool writeOrdemEntrega = false;      // PEDIDO.ORDEM_ENTREGA = the loading order
    QVariant codigoRotaVisilog;          // null: not written
    // Monitoring route of the order (PathFind 14_6); nullopt leaves the columns as they are.
    struct Monitoring {
        QString id, codigo, poi;
    };
    std::optional<Monitoring> monitoring;
};

class RouteImport {
public:
    // The columns of the in-memory list of inconsistencies (and of the stored rows).
    static QList<db::FieldDef> inconsistencyFields();

    // `inconsistencies` is the list the import fills (Memory policies append to it; Database
    // policies leave it to be read back). It must have inconsistencyFields().
    RouteImport(db::Database &database, const ImportPolicy &policy, double codigoEmpresa,
        db::DataSet &inconsistencies);

    // Runs one import: clears the IN-clause keys, opens the transaction (or works in the open
    // one), writes the header with `nomeArquivo`, runs `body`, and ends by the policy: commit or
    // roll back, the stored file (setFile, file imports) and the renumbering inside the same
    // transaction, one closing message. Returns the new return's id, 0 when inconsistencies
    // were counted, -1 on any error (a silent abort included). Never throws.
    double run(const QString &nomeArquivo, const std::function<void(RouteImport &)> &body);
    // The imported file's bytes, stored with the return when the import keeps its data.
    void setFile(const QByteArray &bytes) { file_ = bytes; }

    // The state of a run, for the planners' readers.
    db::Database &database() { return db_; }
    const ImportPolicy &policy() const { return policy_; }
    double codigoEmpresa() const { return empresa_; }
    double idRetorno() const { return idRetorno_; }
    double romaneio() const { return romaneio_; } // the load list being built, 0 before any
    int veiculoRomaneio() const { return veiculo_; }
    bool hasLoadList() const { return romaneio_ > 0; }
    int inconsistencyCount() const { return count_; }
    void countInconsistency() { ++count_; }
    // FRETE_PADRAO of the company as the load lists take it (text; null when empty).
    const QVariant &fretePadrao() const { return fretePadrao_; }

    // Draws the numbers of the next `count` load lists in one statement; newLoadList and
    // nextLoadListNumber take them in order.
    void reserveLoadLists(int count);
    // The next load-list number: a reserved one, or one drawn now.
    double nextLoadListNumber();
    // Looks these plates up ahead, a statement per batch, so that codigoVeiculo needs none; a
    // plate not looked up ahead is looked up when it is asked for.
    void readVehiclesAhead(const QStringList &plates);

    // Takes the next load-list number, looks the plate up, makes the load list the current one
    // and holds its row; the rows are written a batch at a time (before the links that name
    // them). Returns its number.
    double newLoadList(const LoadList &values);
    // The current load list's polyline (a later one replaces it): written by an update after
    // its row.
    void setPolyline(const QString &polyline);
    // Deletes a load list of this run again (Visilog: a route without linked order); one still
    // held is dropped unwritten.
    void deleteLoadList(double romaneio);

    // The check family. Each of the first three, when it fails, clears the order's earlier
    // rejections, records its own, counts it and returns true.
    bool pedidoNaoEhEmpresaCorrente(double romaneio, double pedido, const QString &placa);
    bool pedidoTemRomaneio(double romaneio, double pedido, const QString &placa);
    bool pedidoCancelado(double romaneio, double pedido, const QString &placa);
    // The equipment code of the plate; 0, with "Veículo não cadastrado." recorded (not
    // counted), when no active vehicle has it.
    int codigoVeiculo(double romaneio, const QString &placa);
    void limpaInconsistenciaPedido(double romaneio, double pedido);

    // Reads the rows of these orders ahead, a few statements for all of them, so that their
    // checks need none; an order not read ahead is read when it is checked.
    void readOrdersAhead(const QList<double> &pedidos);
    // Checks a to c, then d when the policy asks: true when the order may be linked.
    bool acceptOrder(double pedido, const QString &placa);
    // Links an accepted order to the current load list. Returns the order's delivery place
    // (0 when none). The rows are written in batches across load lists: when a batch is full,
    // when something must see them (flush) and at the end of the body.
    double linkOrder(const OrderLink &link);
    // Writes the load lists and links held so far.
    void flush();

    // Binds a key number in the key's own (whole-number) type, so that the key's index serves
    // the comparison; a number with a fraction, which no key holds, stays a float.
    static void setKey(db::Param &param, double value);
    // How many rows one batched statement carries (Oracle takes at most 1,000 in an IN list).
    static constexpr int kBatch = 250;
    // A stored file up to this size goes in one statement (storeFile).
    static constexpr qsizetype kWholeFile = 1 << 20;

    // Records an inconsistency (a fresh id from the sequence, under IN-clause key 1) and, when
    // `count`, counts it.
    void recordInconsistency(
        double romaneio, double pedido, const QString &descricao, const QString &placa, bool count);

    // The closing message of a run with inconsistencies that some planner replaces (PathFind
    // 14_6): when set by the body, the run ends -1 with this error message.
    void failWithMessage(const QString &message) { failMessage_ = message; }

    // A column of a batch's rows: its markers' name (row i's marker is the name and i), the
    // type every row's value is cast to (none: as bound) and its name in the rows.
    struct Column {
        const char *marker;
        const char *type;
        const char *alias;
    };
    // A batch of `rows` rows as one source (Dialect::rowsQuery), each value a marker, cast to its
    // column's type in every row, as the driver may send the values untyped and Oracle's union
    // refuses rows whose types differ.
    static QString rowSource(
        const db::Dialect &dialect, qsizetype rows, const QList<Column> &columns);
    // The renumbering of the orders of every load list under IN-clause key 2 (a file import's
    // end), in one statement: a PL/SQL block on Oracle, a DO block on PostgreSQL.
    static QString renumberingSql(const db::Dialect &dialect);
    // The markers of one column of `rows` rows, as a list for IN (":k0, :k1, ...").
    static QString markerList(const char *name, qsizetype rows);
    // The parameters of one column of a statement's rows, row by row: found by name once for the
    // run's statement and kept (a batch binds thousands of values).
    const std::vector<db::Param *> &rowParams(db::Query &q, const char *name, qsizetype rows)
    {
        return statements_.rowParams(q, name, rows);
    }

    // The run's query of this text, prepared at its first use and kept for the run: a batch
    // statement is parsed once by the driver and the server for every batch of its shape.
    db::Query &statement(
        const QString &sql, db::SourceLocation from = db::SourceLocation::current())
    {
        return statements_(sql, from);
    }
    // The same for a text that `sql` builds, made only the first time `shape` (which names all
    // the text depends on: the statement, its rows, its optional columns) is asked for.
    template<std::invocable F>
    db::Query &statement(
        const QString &shape, F &&sql, db::SourceLocation from = db::SourceLocation::current())
    {
        return statements_(shape, std::forward<F>(sql), from);
    }

private:
    struct OrderRow {
        bool exists = false;
        double romaneio = 0;         // SEQUENCIAL_ROMANEIO, 0 when none
        bool romaneioExists = false; // ...and that load list exists
        QString situacao;
        double localEntrega = 0;
    };
    struct PendingLoadList {
        double romaneio;
        int veiculo;
        LoadList values;
        std::optional<QString> polyline;
    };
    struct PendingLink {
        double romaneio;
        OrderLink link;
    };
    OrderRow &orderRow(double pedido);
    // Sets romaneioExists of these orders' rows (at most a batch) in one statement.
    void markExistingLoadLists(const QList<double> &pedidos);
    // The load list an order is on, when it exists (this run's own load lists included).
    double existingLoadList(const OrderRow &row) const;
    void flushLoadLists();
    void writeLoadLists(const QList<PendingLoadList> &lists);
    void writePolyline(double romaneio, const QString &polyline);
    void writeLinks(const QList<PendingLink> &links);
    void begin(const QString &nomeArquivo);
    void listLastLoadList();
    void end();
    void storeFile();
    void insertClausulaIn(int chave, double value);
    double nextValue(const QString &sequence);

    db::Database &db_;
    const ImportPolicy &policy_;
    double empresa_;
    db::DataSet &list_;
    QString usuario_;
    QVariant fretePadrao_;
    double idRetorno_ = 0;
    double romaneio_ = 0;
    int veiculo_ = 0;
    int count_ = 0;
    QList<double> romaneios_;
    QHash<double, OrderRow> orders_;
    QSet<double> created_, deleted_; // this run's load lists
    QList<double> keys_;             // load-list numbers drawn ahead
    QHash<QString, int> vehicles_;   // normalised plate: equipment code, 0 when none
    QList<PendingLoadList> lists_;   // load lists not yet written
    QList<PendingLink> pending_;     // links not yet written
    QString failMessage_;
    QByteArray file_;
    db::KeptStatements statements_; // the run's, by shape
};

} // namespace routing
