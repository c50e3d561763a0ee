/*
 * Prepares the PostgreSQL test database, builds return files and reads back what an import left,
 * for GoogleTest suites derived from ReturnsTest. One connection is opened per suite, and the seed
 * is put back on it before each test. A test assembles lines, through at() and its builders for
 * fixed-width text or by hand for separated text, writes them with file() and hands the path to an
 * import. It then compares the dialog texts from shown() and the table contents from scalar(),
 * count() or rowsLeft(). OwnerTransaction holds a transaction on that same connection while an
 * import runs.
 */
#pragma once
// The route imports against the test database: company 1 with its parameters, three active
// vehicles and one inactive, customers with delivery places, orders 1001 to 1010 of company 1
// and 2001 of company 2. Each test starts from that data; the connection is the library's
// "Data_Base".

#include "db/Database.h"
#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"
#include "text/FormatSettings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace returns_test {

// exec() cuts this text at every ";", so no literal in it may hold one. Company 99 is deleted too
// because a committed OwnerTransaction leaves it behind, while companies other than these three
// are kept. The plates are stored in different spellings, with a hyphen, a blank or neither, so
// that imports can be tried with other spellings, such as DEF5678 for "DEF 5678". Order 1007 is
// the cancelled one, which an import must reject.
inline const char *const kSeed = R"(
TRUNCATE velka_ven.retorno_roteirizador, velka_ven.retorno_roteirizador_pedido,
         velka_ven.retorno_roteirizador_inconsis, velka_ven.romaneio, velka_ven.pedido,
         velka_ven.item_pedido_lote, velka_fin.cliente,
         velka_fin.local_entrega, velka_fro.equipamento, velka_fro.modelo, velka_fro.proprietario,
         velka_fro.lancamento_despesa, velka_fro.item_lancamento_despesa, velka_fro.tipo_despesa,
         velka_mat.fornecedor, velka_ven.entidade, velka_ven.parametros CASCADE;
DELETE FROM velka_fis.empresa WHERE codigo_empresa IN (1, 2, 99);
INSERT INTO velka_fis.empresa (codigo_empresa, razao_social, cgc) VALUES
    (1, 'Frigorífico São João Ltda', '11222333000181'), (2, 'Outra', '99888777000166');
INSERT INTO velka_ven.parametros (codigo_empresa, frete_padrao, atualizar_coordenadas_cliente,
                                  id_categoria_viagem, roteirizacao_crossdocking)
    VALUES (1, 2, 1, 7, 1), (2, NULL, 0, NULL, 0);
INSERT INTO velka_fro.modelo VALUES (1, 'Accelo 815');
INSERT INTO velka_fro.proprietario VALUES (1, 'Transportes Irmãos', '44555666000177');
INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, ativo_inativo, codigo_modelo,
                                   codigo_proprietario) VALUES
    (10, 'ABC-1234', 'A', 1, 1), (11, 'DEF 5678', 'A', 1, 1), (12, 'GHI9J01', 'A', NULL, NULL),
    (13, 'OLD-0001', 'I', NULL, NULL);
INSERT INTO velka_fin.cliente (codigo_cliente, razao_social) VALUES
    (501, 'Açougue Bom Preço'), (502, 'Mercado União'), (503, 'Casa de Carnes Paraná');
INSERT INTO velka_fin.local_entrega (sequencial_local_entrega, codigo_cliente) VALUES (901, 502);
INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, situacao,
                              data_emissao, sequencial_local_entrega) VALUES
    (1001, 1, 501, 'F', '2026-12-01', NULL), (1002, 1, 502, 'F', '2026-12-01', 901),
    (1003, 1, 503, 'F', '2026-12-02', NULL), (1004, 1, 501, 'F', '2026-12-02', NULL),
    (1005, 1, 502, 'F', '2026-12-03', NULL), (1006, 1, 503, 'F', '2026-12-03', NULL),
    (1007, 1, 501, 'C', '2026-12-03', NULL), (1008, 1, 502, 'R', '2026-12-03', NULL),
    (1009, 1, 503, 'F', '2026-12-04', NULL), (1010, 1, 501, 'F', '2026-12-04', NULL),
    (2001, 2, 501, 'F', '2026-12-04', NULL);
)";

// Fixed-width text: values placed at their positions (from 1), blanks elsewhere.
inline QString at(QString line, int from, const QString &value)
{
    // The line grows only when the value would end past it: at("POLY", 17, "abc") needs 16 + 3 =
    // 19 characters, so "POLY" is first padded from 4 to 19.
    if (line.size() < from - 1 + value.size()) line = line.leftJustified(from - 1 + value.size());
    // Exactly as many characters are replaced as are put in, so columns already written further
    // right keep their positions.
    line.replace(from - 1, value.size(), value);
    return line;
}

// A PathFind header of exactly 90 characters.
inline QString header(const QString &placa, const QString &km, const QString &pedagio,
    const QString &entregas = QStringLiteral("03"))
{
    // Starting from 90 blanks keeps the full length whatever is filled in. The last two fields
    // touch: km takes 76 to 83 and pedagio 84 to 90, so "125,0" stands at 79 to 83 and "3,50" at
    // 87 to 90. A pedagio over 7 characters would make the line longer than 90.
    QString l = at(QString(90, u' '), 1, QStringLiteral("HEADER"));
    l = at(l, 8, placa.leftJustified(8));
    l = at(l, 25, entregas);
    l = at(l, 76, km.rightJustified(8));
    l = at(l, 84, pedagio.rightJustified(7));
    return l;
}

// A standard detail line.
inline QString detail(const QString &placa, int ordem, int cliente, int pedido,
    const QString &lat = QStringLiteral("-23.550520"),
    const QString &lon = QStringLiteral("-46.633308"))
{
    // Built from an empty string, the line ends with its last field, at column 82. Numbers are
    // padded with zeros on the left: order 1001 becomes 000000000001001 in columns 44 to 58.
    QString l = at(QString(), 1, QStringLiteral("DETALHE"));
    l = at(l, 8, placa.leftJustified(8));
    l = at(l, 17, QString::number(ordem).rightJustified(3, u'0'));
    l = at(l, 20, QString::number(cliente).rightJustified(15, u'0'));
    l = at(l, 44, QString::number(pedido).rightJustified(15, u'0'));
    l = at(l, 62, lat.leftJustified(10));
    l = at(l, 73, lon.leftJustified(10));
    return l;
}

// A 14_6 detail line.
inline QString detail146(const QString &codigo, const QString &idRoute, const QString &placa,
    int ordem, int cliente, int pedido, const QString &poi = QStringLiteral("POI-1"))
{
    // The route id in columns 10 to 34 moves the plate to 35 and the order number to 71, so this
    // layout shares no column after the first field with detail(). The coordinates are fixed, and
    // the line ends at 125.
    QString l = at(QString(), 1, codigo.leftJustified(9));
    l = at(l, 10, idRoute.leftJustified(25));
    l = at(l, 35, placa.leftJustified(8));
    l = at(l, 44, QString::number(ordem).rightJustified(3, u'0'));
    l = at(l, 47, QString::number(cliente).rightJustified(15, u'0'));
    l = at(l, 71, QString::number(pedido).rightJustified(15, u'0'));
    l = at(l, 87, poi.leftJustified(15));
    l = at(l, 105, QStringLiteral("-23.550520"));
    l = at(l, 116, QStringLiteral("-46.633308"));
    return l;
}

// A line with the text from column 17 on; its length follows the text, with no padding after it.
inline QString polyline(const QString &text)
{
    return at(QStringLiteral("POLY"), 17, text);
}

class ReturnsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The parameters must be set before open(), which connects with them.
        ui::ensureApplication();
        database = new db::Database(QStringLiteral("Data_Base"));
        database->params() = testdb::params();
        database->open();
    }
    static void TearDownTestSuite()
    {
        delete database;
        database = nullptr;
    }
    void SetUp() override
    {
        // A failure here ends SetUp and GoogleTest skips the test body, so no test runs on
        // unseeded tables.
        ASSERT_TRUE(dir.isValid());
        exec(QString::fromUtf8(kSeed));
        // The separator is global state, so it is set again for each test; a test can then check
        // that an import reading both "12,5" and "7.25" left it as a comma.
        text::formatSettings().decimalSeparator = u',';
    }

    static void exec(const QString &sql)
    {
        // The split knows nothing of quotes or function bodies; text holding ";" inside a
        // statement belongs in execOne().
        for (const QString &statement : sql.split(u';', Qt::SkipEmptyParts)) {
            // The line break after the last ";" of the seed comes through as a piece of its own
            // and must not be executed.
            if (statement.trimmed().isEmpty()) continue;
            db::Query q(*database);
            q.setSql(statement);
            q.execSql();
        }
    }
    // One statement, which may hold ";" (a function body).
    static void execOne(const QString &sql)
    {
        db::Query q(*database);
        q.setSql(sql);
        q.execSql();
    }
    // First column of the first row as text ("" for NULL or no row).
    static QString scalar(const QString &sql)
    {
        db::Query q(*database);
        q.setSql(sql);
        q.open();
        if (q.isEmpty() || q.field(0).isNull()) return {};
        const QVariant v = q.field(0).value();
        // Numbers lose trailing zeros here, so a numeric 12.50 reads "12.5", while one joined into
        // text by the SQL stays "12.50".
        return db::isNumber(v) ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    }
    static int count(const QString &table, const QString &where = QStringLiteral("1 = 1"))
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Orders first .. first + n - 1 of company 1, for files of many routes.
    static void moreOrders(int first, int n)
    {
        // The upper bound of generate_series is inclusive, hence the - 1: moreOrders(3000, 600)
        // adds 3000 to 3599. The numbers must not meet the seeded orders.
        exec(QStringLiteral("INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, "
                            "codigo_cliente, situacao, data_emissao) SELECT g, 1, 501, 'F', "
                            "'2026-12-01' FROM generate_series(%1, %2) g")
                 .arg(first)
                 .arg(first + n - 1));
    }
    // Everything an import may leave.
    static int rowsLeft()
    {
        // No count can be negative, so a sum of 0 proves that each of the five is 0. The seed
        // itself links no order to a load list, which makes 0 the starting value.
        return count(QStringLiteral("velka_ven.retorno_roteirizador"))
            + count(QStringLiteral("velka_ven.retorno_roteirizador_pedido"))
            + count(QStringLiteral("velka_ven.romaneio"))
            + count(QStringLiteral("velka_fro.lancamento_despesa"))
            + count(QStringLiteral("velka_ven.pedido"),
                QStringLiteral("sequencial_romaneio IS NOT NULL"));
    }

    QString file(const QString &name, const QStringList &lines, const char *eol = "\r\n")
    {
        QByteArray bytes;
        // The last line gets its ending too, so a line cut short in a test is still a terminated
        // one. Accents become single Latin-1 bytes, and a NUL inside a line is kept.
        for (const QString &l : lines)
            bytes += l.toLatin1() + eol;
        return fileBytes(name, bytes);
    }
    QString fileBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // WriteOnly truncates, so a test can reuse one name for several cases; empty bytes give an
        // empty file.
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QStringList shown() const
    {
        // Messages add up over the whole test; a test looping over cases clears script.messages
        // before the next one.
        QStringList texts;
        for (const ui::Message &m : script.messages)
            texts << m.text;
        return texts;
    }

    // Static because the suite-level functions and exec() have no test object; each derived suite
    // opens and deletes its own connection in turn.
    static inline db::Database *database = nullptr;
    QTemporaryDir dir;
    ui::DialogScript script;
};

// The host's transaction with a row of its own: company 99.
class OwnerTransaction : public testdb::OwnerTransaction {
public:
    // Using the handle of the given database puts the import's statements inside this transaction,
    // so they are committed or rolled back together with company 99.
    explicit OwnerTransaction(db::Database &database)
        : testdb::OwnerTransaction(database.handle(),
            QStringLiteral("INSERT INTO velka_fis.empresa (codigo_empresa, razao_social, cgc) "
                           "VALUES (99, 'Do dono', '00000000000191')"))
    {
    }
    static bool rowSeenElsewhere()
    {
        // psql() reads from outside the transaction: it finds "0" while the row is uncommitted or
        // after a rollback, and "1" once the holder has committed.
        return testdb::psql(QStringLiteral(
                   "SELECT count(*) FROM velka_fis.empresa WHERE codigo_empresa = 99"))
            == QStringLiteral("1");
    }
};

} // namespace returns_test
