// PathFind returns imported into load lists: both versions, polylines, coordinates, tolls, the
// checks and what a rejected or failed import leaves (nothing).
#include "tests/routing/returns/ReturnsFixture.h"

#include "routing/returns/RouteImport.h"
#include "routing/returns/U_ImportacaoPathFindRotas.h"
#include "ui/DataGrid.h"

#include <QCryptographicHash>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace returns_test;

namespace {

// Drives the PathFind import end to end: each test writes a small return file, runs it through
// import() and then compares the messages shown, the inconsistency rows and the database. The
// result has three outcomes that the tests lean on throughout: a positive id when the file is
// recorded, 0 when it is rejected by a check, and -1 when the import fails. Both of the last two
// must leave rowsLeft() at 0. Tests that loop over cases clear script.messages themselves, because
// import() resets only list. The tests that break the database on purpose undo the damage before
// their first assertion, so a failure there cannot spoil later tests.
class PathFindImport : public ReturnsTest {
protected:
    // Runs one import on a fresh form and returns its result unchanged. The form is local, so its
    // inconsistency rows are copied into list before it goes out of scope; list therefore always
    // describes the latest call only.
    double import(const QString &path, bool v146 = false)
    {
        TF_ImportacaoPathFindRotas form;
        form.idTipoDespesaPedagio = tipoDespesa;
        // The two layouts have separate entry points; the 1 is the company the orders are checked
        // against, which is why order 2001 is turned down as another company's.
        const double r = v146 ? form.processaRetorno14_6(path, 1) : form.processaRetorno(path, 1);
        list.clear();
        for (int row = 0; row < form.qryInconsistencias.recordCount(); ++row) {
            // Record numbers start at 1 while the loop counts from 0.
            form.qryInconsistencias.setRecNo(row + 1);
            list << u"%1|%2|%3"_s
                        .arg(
                            form.qryInconsistencias.fieldByName(u"SEQUENCIAL_PEDIDO"_s).asInteger())
                        .arg(form.qryInconsistencias.fieldByName(u"PLACA"_s).asString(),
                            form.qryInconsistencias.fieldByName(u"DESCRICAO_INCONSISTENCIA"_s)
                                .asString());
        }
        return r;
    }
    // One entry per inconsistency, as "order|plate|reason", in dataset order. The order is 0 when
    // the reason concerns a whole route, as in "0|ZZZ-9999|Veículo não cadastrado.".
    QStringList list;
    // Expense type for posting tolls. With the default 0 a route with a toll of 12.30 is imported
    // although no supplier was set up; with 5 the missing supplier rejects the file.
    QVariant tipoDespesa = 0;
};

TEST_F(PathFindImport, CleanFileGivesTheReturnItsLoadListsAndOrdersInLoadingOrder)
{
    // The first route's lines are out of sequence on purpose: order 1001 comes first in the file
    // but carries position 2, so the result shows whether the planner's position or the line order
    // wins. The second route has a toll and no polyline line, the reverse of the first.
    const QString path = file(u"ret_pathfind.txt"_s,
        { header(u"ABC-1234"_s, u"152.5"_s, u"0"_s), polyline(u"_p~iF~ps|U_ulLnnqC"_s),
            detail(u"ABC-1234"_s, 2, 501, 1001), detail(u"ABC-1234"_s, 1, 502, 1002),
            detail(u"ABC-1234"_s, 3, 503, 1003), header(u"DEF 5678"_s, u"40"_s, u"12.30"_s),
            detail(u"DEF 5678"_s, 1, 501, 1004) });
    const double id = import(path);
    ASSERT_GT(id, 0);
    EXPECT_EQ(shown(), QStringList { routing::kImportadoComSucesso });
    EXPECT_TRUE(list.isEmpty());

    EXPECT_EQ(scalar(u"SELECT nome_arquivo || '|' || situacao || '|' || codigo_empresa FROM "
                     "velka_ven.retorno_roteirizador WHERE id_retorno_roteirizador = %1"_s.arg(id)),
        u"ret_pathfind.txt|F|1"_s);
    // The file is read back as raw bytes and compared in hex, so any change of encoding or line
    // ends on the way into the arquivo column would show.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(scalar(u"SELECT encode(arquivo, 'hex') FROM velka_ven.retorno_roteirizador"_s),
        QString::fromLatin1(f.readAll().toHex()));

    // One load list per header, with the route's values.
    db::Query r(*database);
    // Sorting by sequencial_romaneio puts the load lists in the order of the headers, which the
    // checks before and after r.next() depend on.
    r.setSql(u"SELECT codigo_veiculo, km_final, km_total_viagem_roteirizacao, valor_pedagio, "
             "tipo_transporte, frete, codigo_modalidade_frete, liberado, local_expedicao, "
             "polyline_roteirizador, usuario_visto, id_retorno_roteirizador "
             "FROM velka_ven.romaneio ORDER BY sequencial_romaneio"_s);
    r.open();
    // An ASSERT, because the field checks below would read the wrong record if a load list were
    // missing.
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_EQ(r.fieldByName(u"codigo_veiculo"_s).asInteger(), 10);
    EXPECT_EQ(r.fieldByName(u"km_final"_s).asFloat(), 152.5);
    EXPECT_EQ(r.fieldByName(u"km_total_viagem_roteirizacao"_s).asFloat(), 152.5);
    EXPECT_EQ(r.fieldByName(u"tipo_transporte"_s).asString(), u"PR"_s);
    EXPECT_EQ(r.fieldByName(u"frete"_s).asString(), u"E"_s);
    EXPECT_EQ(r.fieldByName(u"codigo_modalidade_frete"_s).asString(), u"2"_s);
    EXPECT_EQ(r.fieldByName(u"liberado"_s).asInteger(), 1);
    EXPECT_EQ(r.fieldByName(u"local_expedicao"_s).asString(), u"L"_s);
    EXPECT_EQ(r.fieldByName(u"polyline_roteirizador"_s).asString(), u"_p~iF~ps|U_ulLnnqC"_s);
    EXPECT_EQ(r.fieldByName(u"usuario_visto"_s).asString(), u"postgres"_s);
    // The load list itself does not point to the return; the link is kept per order in
    // retorno_roteirizador_pedido, checked further down.
    EXPECT_TRUE(r.fieldByName(u"id_retorno_roteirizador"_s).isNull());
    r.next();
    EXPECT_EQ(r.fieldByName(u"codigo_veiculo"_s).asInteger(), 11); // "DEF 5678" as stored
    EXPECT_EQ(r.fieldByName(u"valor_pedagio"_s).asFloat(), 12.3);
    // A route without a polyline line stores NULL, and must not inherit the polyline of the route
    // before it.
    EXPECT_TRUE(r.fieldByName(u"polyline_roteirizador"_s).isNull());

    // The orders of the first route in the planner's loading order, renumbered by the host.
    EXPECT_EQ(scalar(u"SELECT string_agg(p.sequencial_pedido || ':' || p.ordem_carregamento, ' ' "
                     "ORDER BY p.ordem_carregamento) FROM velka_ven.pedido p "
                     "WHERE p.sequencial_romaneio = (SELECT min(sequencial_romaneio) FROM "
                     "velka_ven.romaneio)"_s),
        u"1002:1 1001:2 1003:3"_s);
    // The position is counted per route: 1004 is 1 again on the second plate. The plate is kept as
    // the file writes it, with its space or hyphen.
    EXPECT_EQ(
        scalar(
            u"SELECT string_agg(sequencial_pedido || ':' || placa || ':' || "
            "ordem_carregamento, ' ' ORDER BY sequencial_pedido) FROM "
            "velka_ven.retorno_roteirizador_pedido WHERE id_retorno_roteirizador = %1"_s.arg(id)),
        u"1001:ABC-1234:2 1002:ABC-1234:1 1003:ABC-1234:3 1004:DEF 5678:1"_s);
    // All four orders of both routes are stamped with the user and the time of linking, not just
    // those of the first load list.
    EXPECT_EQ(
        count(u"velka_ven.pedido"_s,
            u"usuario_inclusao_romaneio = 'postgres' AND data_inclusao_romaneio IS NOT NULL"_s),
        4);

    // Coordinates: the delivery place when the order has one, else the customer.
    EXPECT_EQ(scalar(u"SELECT latitude || ' ' || longitude FROM velka_fin.local_entrega"_s),
        u"-23.55052000 -46.63330800"_s);
    // Of the rows touched by the four orders, one delivery place and two customers end up with
    // coordinates, so an order with a delivery place must leave its customer's latitude empty.
    EXPECT_EQ(count(u"velka_fin.cliente"_s, u"latitude IS NOT NULL"_s), 2);
    // The process's number format is left alone.
    EXPECT_EQ(text::formatSettings().decimalSeparator, u',');
}

TEST_F(PathFindImport, OneInconsistencyKeepsNothing)
{
    // The bad order 9999 sits between two good ones, so the file is read on past the error and the
    // good orders are still not kept.
    const QString path = file(u"ret.txt"_s,
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1001),
            detail(u"ABC-1234"_s, 2, 501, 9999), detail(u"ABC-1234"_s, 3, 501, 1003) });
    // An older rejection of the very order this file gets wrong. It must still be counted at the
    // end, since whatever the run deletes is undone with the rest.
    exec(u"INSERT INTO velka_ven.retorno_roteirizador_inconsis (id_inconsistencia, "
         "sequencial_pedido, descricao_inconsistencia) VALUES (-1, 9999, 'antiga')"_s);
    EXPECT_EQ(import(path), 0);
    EXPECT_EQ(list, QStringList { u"9999|ABC-1234|O pedido não é da empresa selecionada."_s });
    EXPECT_EQ(shown(), QStringList { routing::kPedidosNaoImportados });
    EXPECT_EQ(rowsLeft(), 0);
    // Not even the earlier rejection of that order was deleted.
    EXPECT_EQ(count(u"velka_ven.retorno_roteirizador_inconsis"_s), 1);
}

TEST_F(PathFindImport, ChecksOfAnOrder)
{
    // Load list 1234 is created and 77 is not, so order 1005 points to a real load list and 1006
    // to one that no longer exists.
    exec(u"INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa) VALUES (1234, 1);"
         "UPDATE velka_ven.pedido SET sequencial_romaneio = 1234 WHERE sequencial_pedido = 1005;"
         "UPDATE velka_ven.pedido SET sequencial_romaneio = 77 WHERE sequencial_pedido = 1006"_s);
    struct Case {
        const char *label;
        int pedido;
        QString expected; // empty: accepted
    };
    // An order of another company and one that does not exist get the same reason: the check only
    // asks whether the order is found for the selected company.
    const Case cases[] = {
        { "order of another company", 2001, u"O pedido não é da empresa selecionada."_s },
        { "order that does not exist", 424242, u"O pedido não é da empresa selecionada."_s },
        { "order on load list 1234", 1005, u"O pedido já está vinculado ao romaneio 1234."_s },
        { "a load list that is gone does not count", 1006, QString() },
        { "cancelled", 1007, u"O pedido está cancelado ou reprovado."_s },
        { "refused", 1008, u"O pedido está cancelado ou reprovado."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        const double r = import(file(u"c.txt"_s,
            { header(u"ABC-1234"_s, u"1"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, c.pedido) }));
        if (c.expected.isEmpty()) {
            EXPECT_GT(r, 0);
            // The accepted case was committed, so its return is deleted and order 1006 goes back
            // to the missing load list 77; otherwise it would stay on the load list just created.
            exec(
                u"DELETE FROM velka_ven.retorno_roteirizador;"
                "UPDATE velka_ven.pedido SET sequencial_romaneio = 77 WHERE sequencial_pedido = 1006"_s);
        } else {
            EXPECT_EQ(r, 0);
            // Comparing the whole list also proves that an order gets a single reason, not one per
            // check.
            EXPECT_EQ(list, QStringList { u"%1|ABC-1234|%2"_s.arg(c.pedido).arg(c.expected) });
        }
    }
}

// Orders of one file on several load lists, some of them gone: the load lists are looked up
// together, and each order is judged by its own.
TEST_F(PathFindImport, OrdersOnSeveralLoadListsAreJudgedEachByItsOwn)
{
    // Load lists 77 and 78 are named but never created. That leaves 1003 and 1006 free, while 1001
    // and 1005 share load list 1234 and must both be reported.
    exec(
        u"INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa) VALUES "
        "(1234, 1), (1235, 1), (1236, 1);"
        "UPDATE velka_ven.pedido SET sequencial_romaneio = CASE sequencial_pedido "
        "WHEN 1001 THEN 1234 WHEN 1002 THEN 1235 WHEN 1003 THEN 77 WHEN 1004 THEN 1236 "
        "WHEN 1005 THEN 1234 WHEN 1006 THEN 78 END WHERE sequencial_pedido BETWEEN 1001 AND 1006"_s);
    QStringList lines { header(u"ABC-1234"_s, u"10"_s, u"0"_s) };
    // Order 1009 is not touched by the UPDATE above; it stands at the end to show that a free
    // order after refused ones gets no row.
    for (int pedido : { 1001, 1002, 1003, 1004, 1005, 1006, 1009 })
        lines << detail(u"ABC-1234"_s, 1, 501, pedido);
    EXPECT_EQ(import(file(u"v.txt"_s, lines)), 0);
    // Four rows for seven orders: 1001, 1002, 1004 and 1005, in the order of the file's lines. A
    // lookup that mixed up the load lists would show the wrong number next to an order.
    EXPECT_EQ(list,
        (QStringList { u"1001|ABC-1234|O pedido já está vinculado ao romaneio 1234."_s,
            u"1002|ABC-1234|O pedido já está vinculado ao romaneio 1235."_s,
            u"1004|ABC-1234|O pedido já está vinculado ao romaneio 1236."_s,
            u"1005|ABC-1234|O pedido já está vinculado ao romaneio 1234."_s }));
}

// The planner names an order twice, on one route or on two: the second line finds it on the
// run's own load list, and the file is rejected whole (the links are never written twice).
TEST_F(PathFindImport, AnOrderNamedTwiceIsRejected)
{
    // The first file repeats the order within one route, the second across two plates; the
    // duplicate must be caught in both.
    const QList<QStringList> files {
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1001),
            detail(u"ABC-1234"_s, 2, 501, 1001) },
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1001),
            header(u"DEF 5678"_s, u"20"_s, u"0"_s), detail(u"DEF 5678"_s, 1, 501, 1001) },
    };
    for (const QStringList &lines : files) {
        EXPECT_EQ(import(file(u"d.txt"_s, lines)), 0);
        // Exactly one row: the first mention is accepted and only the second is reported.
        ASSERT_EQ(list.size(), 1);
        EXPECT_TRUE(list.first().startsWith(u"1001|"_s)) << list.first().toStdString();
        // The load list's number is not checked, because it is one the run created itself and then
        // undid, so the test cannot know it beforehand.
        EXPECT_TRUE(list.first().contains(u"|O pedido já está vinculado ao romaneio "_s))
            << list.first().toStdString();
        EXPECT_EQ(rowsLeft(), 0);
    }
}

TEST_F(PathFindImport, UnknownPlateRejectsItsOrdersUnderOneRow)
{
    // The first plate has two orders and must give one row, not two. The second has no detail line
    // at all and still gets its row.
    const QString path = file(u"p.txt"_s,
        { header(u"ZZZ-9999"_s, u"10"_s, u"0"_s), detail(u"ZZZ-9999"_s, 1, 501, 1001),
            detail(u"ZZZ-9999"_s, 2, 501, 1002), header(u"OLD-0001"_s, u"10"_s, u"0"_s) });
    EXPECT_EQ(import(path), 0);
    // Both rows carry order 0, as the reason belongs to the route. Neither 1001 nor 1002 is listed
    // by itself.
    EXPECT_EQ(list,
        (QStringList {
            u"0|ZZZ-9999|Veículo não cadastrado."_s, u"0|OLD-0001|Veículo não cadastrado."_s }));
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_F(PathFindImport, RouteWithoutOrdersAndWithoutVehicleIsKept)
{
    // The file holds nothing but one header with an unknown plate, and this is accepted, unlike
    // the file of the test above. A change to the plate check has to satisfy both tests.
    const double id = import(file(u"e.txt"_s, { header(u"ZZZ-9999"_s, u"10"_s, u"0"_s) }));
    EXPECT_GT(id, 0);
    // The load list is written with a NULL vehicle instead of being left out.
    EXPECT_EQ(count(u"velka_ven.romaneio"_s, u"codigo_veiculo IS NULL"_s), 1);
}

TEST_F(PathFindImport, BadFiles)
{
    // bytes is the raw file, so a case can hold a wrong length or a NUL byte; messages are all the
    // texts shown, in order.
    struct Case {
        const char *label;
        QByteArray bytes;
        QStringList messages;
    };
    // The first line must be exactly 90 characters, so both 89 and 91 are tried. A trailing space
    // counts: the 91 case only adds one.
    const QString length = u"Não foi possível importar o arquivo!\rO arquivo selecionado não é "
                           "válido. Cabeçalho com tamanho diferente de 90"_s;
    const QString notHeader = u"Não foi possível importar o arquivo!\rO arquivo selecionado não é "
                              "um arquivo de retorno. Cabeçalho não inicia como HEADER"_s;
    // A bad first line gives two messages: the check's own text, then the general failure text
    // ending in the abort. Later errors in a field give one message only.
    const QString aborted = routing::kFalhaImportacao + u"Operation aborted"_s;
    const QString h = header(u"ABC-1234"_s, u"10"_s, u"0"_s);
    // The order field spans positions 44 to 58, counted from 1, and replace() counts from 0, so
    // index 50 is the field's eighth character. Order 1001 is written as 000000000001001; putting
    // 1A2 there gives 00000001A201001, the text quoted in the message. In the NUL case the byte
    // must appear as a readable \x00 instead of cutting the message short.
    const Case cases[] = {
        { "header of 89 characters", h.left(89).toLatin1() + "\r\n", { length, aborted } },
        { "header of 91 characters", (h + u" "_s).toLatin1() + "\r\n", { length, aborted } },
        { "first line not a header", QString(90, u'X').toLatin1() + "\r\n",
            { notHeader, aborted } },
        { "letters in a number",
            (h + u"\r\n"_s + detail(u"ABC-1234"_s, 1, 501, 1001).replace(50, 3, u"1A2"_s))
                .toLatin1(),
            { routing::kFalhaImportacao
                + u"Arquivo bad.txt, linha 2, campo Pedido (posições 44 a 58): \"00000001A201001\" "
                  u"não é "
                  "um número válido"_s } },
        { "NUL byte in a number",
            (h + u"\r\n"_s + detail(u"ABC-1234"_s, 1, 501, 1001).replace(50, 1, QChar(0)))
                .toLatin1(),
            { routing::kFalhaImportacao
                + u"Arquivo bad.txt, linha 2, campo Pedido (posições 44 a 58): "
                  u"\"0000000\\x000001001\" não é um número válido"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        EXPECT_EQ(import(fileBytes(u"bad.txt"_s, c.bytes)), -1);
        EXPECT_EQ(shown(), c.messages);
        EXPECT_EQ(rowsLeft(), 0);
        // A failed import must also hand back the process's decimal separator, not only a
        // successful one.
        EXPECT_EQ(text::formatSettings().decimalSeparator, u',');
    }
}

// A line that ends before the last field its layout reads is cut, not a shorter value: an order
// cut to "00000000000100" would otherwise go on the load list as order 100.
TEST_F(PathFindImport, CutLinesAreRefused)
{
    // v146 picks both the entry point and the layout of the whole detail line that precedes the
    // cut one.
    struct Case {
        const char *label;
        bool v146;
        QString last;  // the file's last line, after a header and a whole detail line
        QString error; // after "Arquivo cut.txt, linha 3, "
    };
    // left(n) keeps positions 1 to n, so the cut position in each message equals the n of its
    // case: left(57) ends one short of the order field's last position, 58.
    const QString d = detail(u"ABC-1234"_s, 2, 502, 1002);
    const QString d146 = detail146(u"R2"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 2, 502, 1002);
    // The messages tell two situations apart: a line that ends within a field (57 in 44 to 58) and
    // one that ends before the field begins (40). A whole standard line has 82 characters, so read
    // as 14_6 it breaks off inside the order field at 71 to 85. Headers after the first are not
    // held to the 90-character check; they are refused for the first field they cut, as with the
    // 15 characters of "HEADER ABC-1234".
    const Case cases[] = {
        { "inside the order", false, d.left(57),
            u"campo Pedido (posições 44 a 58): a linha termina na posição 57, antes do fim do "
            u"campo"_s },
        { "before the order", false, d.left(40),
            u"campo Pedido (posições 44 a 58): a linha termina na posição 40, antes do campo"_s },
        { "inside the latitude", false, d.left(66),
            u"campo Latitude (posições 62 a 71): a linha termina na posição 66, antes do fim do "
            u"campo"_s },
        { "inside the longitude", false, d.left(81),
            u"campo Longitude (posições 73 a 82): a linha termina na posição 81, antes do fim do "
            u"campo"_s },
        { "14_6 inside the order", true, d146.left(84),
            u"campo Pedido (posições 71 a 85): a linha termina na posição 84, antes do fim do "
            u"campo"_s },
        { "14_6 inside the point of interest", true, d146.left(95),
            u"campo Ponto de interesse (posições 87 a 101): a linha termina na posição 95, antes "
            u"do fim do campo"_s },
        { "14_6 inside the longitude", true, d146.left(124),
            u"campo Longitude (posições 116 a 125): a linha termina na posição 124, antes do fim "
            u"do campo"_s },
        { "14_6 a standard line", true, d,
            u"campo Pedido (posições 71 a 85): a linha termina na posição 82, antes do fim do "
            u"campo"_s },
        { "second header", false, u"HEADER ABC-1234"_s,
            u"campo Quantidade de entregas (posições 25 a 26): a linha termina na posição 15, "
            u"antes do campo"_s },
        { "second header inside the toll", false, header(u"ABC-1234"_s, u"10"_s, u"0"_s).left(88),
            u"campo Valor do pedágio (posições 84 a 90): a linha termina na posição 88, antes do "
            u"fim do campo"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        const QString first = c.v146 ? detail146(u"R1"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 1, 501, 1001)
                                     : detail(u"ABC-1234"_s, 1, 501, 1001);
        EXPECT_EQ(
            import(file(u"cut.txt"_s, { header(u"ABC-1234"_s, u"10"_s, u"0"_s), first, c.last }),
                c.v146),
            -1);
        EXPECT_EQ(shown(),
            QStringList { routing::kFalhaImportacao + u"Arquivo cut.txt, linha 3, "_s + c.error });
        EXPECT_EQ(rowsLeft(), 0);
    }
}

// A file without a route records nothing: an empty file is the wrong file or one cut to nothing.
TEST_F(PathFindImport, EmptyFileIsRefused)
{
    // Both entry points are tried, since each must refuse a file of zero bytes by itself.
    for (const bool v146 : { false, true }) {
        SCOPED_TRACE(v146 ? "14_6" : "standard");
        script.messages.clear();
        EXPECT_EQ(import(fileBytes(u"vazio.txt"_s, {}), v146), -1);
        EXPECT_EQ(shown(),
            QStringList { routing::kFalhaImportacao
                + u"o arquivo vazio.txt não traz nenhuma rota. Verifique se é o arquivo de "
                  u"retorno do roteirizador."_s });
        EXPECT_EQ(rowsLeft(), 0);
    }
}

TEST_F(PathFindImport, SecondHeaderStartsAnotherLoadList)
{
    // Both headers carry the same plate, so a new load list depends on the header line and not on
    // a change of vehicle. The distances 10 and 20 tell the two apart.
    const double id = import(file(u"h.txt"_s,
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s), header(u"ABC-1234"_s, u"20"_s, u"0"_s),
            detail(u"ABC-1234"_s, 1, 501, 1001) }));
    EXPECT_GT(id, 0);
    EXPECT_EQ(count(u"velka_ven.romaneio"_s), 2);
    // The order must hang on the load list of the nearest header above it, the one with 20. The
    // first load list has no orders and is still counted above.
    EXPECT_EQ(scalar(u"SELECT r.km_final FROM velka_ven.romaneio r JOIN velka_ven.pedido p ON "
                     "p.sequencial_romaneio = r.sequencial_romaneio"_s),
        u"20"_s);
}

// Load lists and links are written a batch at a time, across routes: each order still lands on
// its own route's load list, IN-clause key 2 lists every load list and key 3 the last one's
// orders.
TEST_F(PathFindImport, RoutesWrittenTogetherKeepTheirOwnOrders)
{
    // All three routes share a plate, so km_final is the only value that shows which load list an
    // order landed on: 1001 goes with 10, 1002 with 20 and 1003 with 30.
    const double id = import(file(u"tres.txt"_s,
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1001),
            header(u"ABC-1234"_s, u"20"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1002),
            header(u"ABC-1234"_s, u"30"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1003) }));
    ASSERT_GT(id, 0);
    EXPECT_EQ(count(u"velka_ven.romaneio"_s), 3);
    for (const auto &[pedido, km] : { std::pair { 1001, "10" }, { 1002, "20" }, { 1003, "30" } })
        EXPECT_EQ(scalar(u"SELECT r.km_final FROM velka_ven.romaneio r JOIN velka_ven.pedido p ON "
                         "p.sequencial_romaneio = r.sequencial_romaneio "
                         "WHERE p.sequencial_pedido = %1"_s.arg(pedido)),
            QString::fromLatin1(km))
            << pedido;
    // The join counts only numbers that are real load lists, so 3 means that key 2 holds the
    // created ones and not, say, order numbers.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka.clausula_in c JOIN velka_ven.romaneio r ON "
                     "r.sequencial_romaneio = c.numero WHERE c.chave = 2"_s),
        u"3"_s);
    // Together with the count of 1 below, this shows that key 3 holds order 1003 alone: the orders
    // of the earlier routes must not pile up under it.
    EXPECT_EQ(scalar(u"SELECT MIN(numero) FROM velka.clausula_in WHERE chave = 3"_s), u"1003"_s);
    EXPECT_EQ(count(u"velka.clausula_in"_s, u"chave = 3"_s), 1);
}

// A file of more lines than a batch and over a megabyte (the stored file goes in pieces): twelve
// routes of 50 orders, each with a polyline of 100,000 characters. Every order lands on its
// route's load list in the planner's loading order, every polyline whole, and the stored file is
// the file's bytes.
TEST_F(PathFindImport, LargeFileIsImportedWhole)
{
    // Twelve routes of 50 orders need 600 orders, numbered from 3000, more than the seed's few.
    moreOrders(3000, 600);
    QString points;
    while (points.size() < 100'000)
        points += u"_p~iF~ps|U_ulLnnqC"_s;
    // The piece has 18 characters, so 5556 repeats give 100,008 and the last 8 are cut. The query
    // below rebuilds the same text with repeat and left, so these figures must change together.
    points.truncate(100'000);
    QStringList lines;
    for (int r = 0; r < 12; ++r) {
        // km is 10 + r and the polyline ends in #r, so each load list can be matched with its
        // route from its own columns, and a polyline stored with a neighbour's route would be
        // noticed.
        lines << header(u"DEF 5678"_s, QString::number(10 + r), u"0"_s, u"50"_s)
              << polyline(points + u"#%1"_s.arg(r));
        // The position runs against the line order: i = 0 gets 50 and i = 49 gets 1. Order 3059,
        // with r = 1 and i = 9, gets position 41.
        for (int i = 0; i < 50; ++i)
            lines << detail(u"DEF 5678"_s, 50 - i, 501, 3000 + r * 50 + i);
    }
    const QString path = file(u"grande.txt"_s, lines);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    // Guards the test itself: the polylines alone come to 1.2 million characters, above the
    // 1,048,576 bytes needed for the stored file to go in pieces.
    ASSERT_GT(bytes.size(), 1 << 20);

    const double id = import(path);
    ASSERT_GT(id, 0) << qPrintable(shown().join(u" | "_s));
    EXPECT_EQ(shown(), QStringList { routing::kImportadoComSucesso });
    // Length and MD5 are computed by the database, which verifies the stored file without fetching
    // it back. Pieces joined in the wrong order would keep the length but change the hash.
    EXPECT_EQ(scalar(u"SELECT octet_length(arquivo) || ' ' || md5(arquivo) FROM "
                     "velka_ven.retorno_roteirizador"_s),
        u"%1 %2"_s.arg(bytes.size())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())));
    // Route r: km 10 + r, orders 3000 + 50r onwards, the last line loaded first.
    EXPECT_EQ(
        scalar(u"SELECT count(*) FROM velka_ven.romaneio r WHERE polyline_roteirizador = "
               "left(repeat('_p~iF~ps|U_ulLnnqC', 5556), 100000) || '#' || CAST(r.km_final - 10 AS "
               "integer) AND (SELECT count(*) FROM velka_ven.pedido p WHERE "
               "p.sequencial_romaneio = r.sequencial_romaneio AND p.sequencial_pedido - "
               "3000 BETWEEN (r.km_final - 10) * 50 AND (r.km_final - 10) * 50 + 49 AND "
               "p.ordem_carregamento = 50 - (p.sequencial_pedido - 3000) % 50) = 50"_s),
        u"12"_s);
    EXPECT_EQ(count(u"velka_ven.romaneio"_s), 12);
    EXPECT_EQ(count(u"velka_ven.retorno_roteirizador_pedido"_s), 600);
}

TEST_F(PathFindImport, Version146WritesTheMonitoringRoute)
{
    // The polyline line stands between two detail lines: it must go to the open load list without
    // closing it, so that order 1002 still joins the same one.
    const QString path = file(u"r146.txt"_s,
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s),
            detail146(u"R1"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 1, 501, 1001, u"DOCA 3"_s),
            polyline(u"abc"_s), detail146(u"R2"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 2, 502, 1002) });
    const double id = import(path, true);
    ASSERT_GT(id, 0);
    // ROUTE-A lands in rota_monitoramento_id and R1 or R2 in rota_monitoramento_codigo, so the two
    // are easily swapped. Order 1002 was built without a point of interest of its own and shows
    // the helper's default, POI-1.
    EXPECT_EQ(
        scalar(u"SELECT string_agg(sequencial_pedido || ':' || rota_monitoramento_id || ':' "
               "|| rota_monitoramento_codigo || ':' || rota_monitoramento_poi, ' ' ORDER BY "
               "sequencial_pedido) FROM velka_ven.pedido WHERE sequencial_romaneio IS NOT NULL"_s),
        u"1001:ROUTE-A:R1:DOCA 3 1002:ROUTE-A:R2:POI-1"_s);
    EXPECT_EQ(scalar(u"SELECT polyline_roteirizador FROM velka_ven.romaneio"_s), u"abc"_s);
}

// A polyline line is one that holds "POLY" anywhere, in both versions: one that does not start
// with it, a header that holds it (a header and a polyline line), and a 14_6 detail line whose
// codes hold it (a polyline line, its order not linked).
TEST_F(PathFindImport, PolylineLinesAreTheLinesHoldingPoly)
{
    // at() places text at a position counted from 1, overwriting what is there, so this header
    // keeps the 90 characters that the first line needs. The line below it puts POLY at 10 and the
    // points at 17.
    const QString h146 = at(header(u"ABC-1234"_s, u"10"_s, u"0"_s), 27, u"POLYH"_s);
    const QString offset = at(at(at(QString(), 1, u"ROTA01"_s), 10, u"POLY"_s), 17, u"xyz"_s);
    // Without the POLY in its point of interest this would be an ordinary detail line for order
    // 1002.
    const QString poiPoly
        = detail146(u"R2"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 2, 502, 1002, u"POLYCLINICA"_s);
    // linked names the orders that should end up on a load list; 1002 must be missing from it in
    // the last case.
    struct Case {
        const char *name;
        bool v146;
        QStringList lines;
        QString polyline;
        const char *linked;
    } cases[] = {
        { "line starting otherwise, 14_6", true,
            { header(u"ABC-1234"_s, u"10"_s, u"0"_s),
                detail146(u"R1"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 1, 501, 1001), offset },
            u"xyz"_s, "1001" },
        { "line starting otherwise, standard", false,
            { header(u"ABC-1234"_s, u"10"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1001), offset },
            u"xyz"_s, "1001" },
        { "14_6 header holding POLY", true,
            { h146, detail146(u"R1"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 1, 501, 1001) }, h146.mid(16),
            "1001" },
        { "14_6 detail whose point of interest holds POLY", true,
            { header(u"ABC-1234"_s, u"10"_s, u"0"_s),
                detail146(u"R1"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 1, 501, 1001), poiPoly },
            poiPoly.mid(16), "1001" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case commits its import. Without this reset, order 1001 would still be on the
        // previous case's load list and be refused, and the queries below, which expect a single
        // load list, would find several.
        exec(u"UPDATE velka_ven.pedido SET sequencial_romaneio = NULL, rota_monitoramento_id = "
             "NULL; DELETE FROM velka_ven.retorno_roteirizador; DELETE FROM velka_ven.romaneio"_s);
        ASSERT_GT(import(file(u"p.txt"_s, c.lines), c.v146), 0);
        EXPECT_EQ(scalar(u"SELECT polyline_roteirizador FROM velka_ven.romaneio"_s), c.polyline);
        EXPECT_EQ(scalar(u"SELECT string_agg(CAST(sequencial_pedido AS text), ' ') FROM "
                         "velka_ven.pedido WHERE sequencial_romaneio IS NOT NULL"_s),
            QString::fromLatin1(c.linked));
    }
}

TEST_F(PathFindImport, Version146RouteIdRule)
{
    // Three detail lines that differ in their route id, so that the position of ROUTE-B can be
    // varied: last in the first file, in the middle in the second.
    const QString h = header(u"ABC-1234"_s, u"10"_s, u"0"_s);
    const QString a1 = detail146(u"1"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 1, 501, 1001);
    const QString b = detail146(u"2"_s, u"ROUTE-B"_s, u"ABC-1234"_s, 2, 502, 1002);
    const QString a3 = detail146(u"3"_s, u"ROUTE-A"_s, u"ABC-1234"_s, 3, 503, 1003);
    // With the other id on the last order, the result is -1 and the only message is the one about
    // the id, without the general failure text.
    EXPECT_EQ(import(file(u"m.txt"_s, { h, a1, b }), true), -1);
    EXPECT_EQ(shown(), QStringList { u"Atenção, todos os pedidos devem ter o mesmo idRoute."_s });
    EXPECT_EQ(rowsLeft(), 0);
    script.messages.clear();
    // With ROUTE-A again after ROUTE-B the outcome changes to 0 and the general rejection message.
    // Callers can thus get 0 with an empty inconsistency list.
    EXPECT_EQ(import(file(u"m.txt"_s, { h, a1, b, a3 }), true), 0);
    EXPECT_EQ(shown(), QStringList { routing::kPedidosNaoImportados });
    EXPECT_TRUE(list.isEmpty()); // no row says which order had the other id
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_F(PathFindImport, TollPostedAsFleetExpense)
{
    // The poster needs an expense type with its group (3), and a supplier (88) found through an
    // entity; with no such rows the import is rejected, as the next test shows.
    exec(u"INSERT INTO velka_fro.tipo_despesa VALUES (5, 'Pedágio', 3, 1);"
         "INSERT INTO velka_ven.entidade (id_entidade, cpf_cnpj) VALUES (1, '11222333000181');"
         "INSERT INTO velka_mat.fornecedor VALUES (88, 1)"_s);
    tipoDespesa = 5;
    // The header states 02 deliveries while the route has one detail line, which reveals the
    // source of quantidade_entrega. The second route has a toll of 0.
    const double id = import(file(u"t.txt"_s,
        { header(u"ABC-1234"_s, u"152.5"_s, u"45.90"_s, u"02"_s),
            detail(u"ABC-1234"_s, 1, 501, 1001), header(u"DEF 5678"_s, u"10"_s, u"0"_s),
            detail(u"DEF 5678"_s, 1, 501, 1002) }));
    ASSERT_GT(id, 0);
    // The quantity is 2, taken from the header and not counted from the lines. The distance is
    // posted from 0 to the route's 152.5, the category 7 comes from the sales parameters, and the
    // date is the day of the run.
    EXPECT_EQ(scalar(u"SELECT codigo_equipamento || '|' || codigo_proprietario || '|' || "
                     "quantidade_entrega || '|' || km_inicial || '|' || km_final || '|' || "
                     "id_categoria_viagem || '|' || (data_viagem = current_date) FROM "
                     "velka_fro.lancamento_despesa"_s),
        u"10|1|2|0.00|152.50|7|true"_s);
    // The value is the header's toll, and the group 3 is the one stored with expense type 5.
    EXPECT_EQ(scalar(u"SELECT sequencial_tipo_despesa || '|' || valor_despesa || '|' || "
                     "id_grupo_despesa || '|' || origem || '|' || codigo_fornecedor || '|' || "
                     "situacao_aprovacao FROM velka_fro.item_lancamento_despesa"_s),
        u"5|45.90|3|A|88|P"_s);
}

TEST_F(PathFindImport, TollWithoutCategoryOrSupplierKeepsNothing)
{
    // Only the category is removed here; the supplier is missing because, unlike the test above,
    // this one inserts none.
    exec(u"UPDATE velka_ven.parametros SET id_categoria_viagem = NULL"_s);
    tipoDespesa = 5;
    EXPECT_EQ(
        import(file(u"t.txt"_s,
            { header(u"ABC-1234"_s, u"10"_s, u"45.90"_s), detail(u"ABC-1234"_s, 1, 501, 1001) })),
        0);
    // Both reasons are listed in one run: the first missing setting does not stop the search for
    // the second. They carry order 0, since the toll belongs to the route.
    EXPECT_EQ(list,
        (QStringList { u"0|ABC-1234|Não foi configurado a Categoria de Viagem no Parametros de "
                       "Vendas."_s,
            u"0|ABC-1234|Não Existe nenhuma Fornecedor vinculados a Empresa."_s }));
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_F(PathFindImport, StoredFileAndRenumberingFailWithTheImport)
{
    // The procedure that renumbers a load list's orders is replaced by one that raises, which
    // makes the import fail after it has begun writing.
    execOne(u"CREATE OR REPLACE PROCEDURE velka_ven.pkg_romaneio__ajusta_sequencia_pedidos("
            "p_sequencial_romaneio double precision) LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
            "'renumbering broke'; "
            "END $$"_s);
    // The result is only stored here and checked after the procedure is restored, so that a failed
    // assertion cannot leave the broken one in the database.
    const double r = import(file(u"x.txt"_s,
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1001) }));
    // Restore the host's procedure for the next tests.
    QFile schema(QStringLiteral(VK_SCHEMA_030));
    schema.open(QIODevice::ReadOnly);
    const QString sql = QString::fromUtf8(schema.readAll());
    // Finds the procedure's own text in the schema script, which holds other statements too.
    const qsizetype from
        = sql.indexOf(u"CREATE OR REPLACE PROCEDURE velka_ven.pkg_romaneio__ajusta"_s);
    // Searches in three steps: past the opening "AS $$" (5 characters), on to the closing "$$",
    // then to its semicolon. The body has semicolons of its own, so stopping at the first one
    // would cut it short.
    const qsizetype to
        = sql.indexOf(u"$$;"_s, sql.indexOf(u"$$"_s, sql.indexOf(u"AS $$"_s, from) + 5));
    db::Query restore(*database);
    // to + 2 keeps the closing "$$" and drops the semicolon.
    restore.setSql(sql.mid(from, to + 2 - from));
    restore.execSql();

    EXPECT_EQ(r, -1);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].text.startsWith(routing::kFalhaImportacao));
    // The text raised in the procedure must reach the user after the general failure text, in one
    // single message.
    EXPECT_TRUE(script.messages[0].text.contains(u"renumbering broke"_s));
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_F(PathFindImport, FailingInsertMidImportLeavesNothing)
{
    // The trigger refuses order 1003 alone, so the return, the load list and the rows of 1001 and
    // 1002 are accepted first and there is something to undo.
    execOne(u"CREATE OR REPLACE FUNCTION velka_ven.falha_teste() RETURNS trigger LANGUAGE plpgsql "
            "AS $$ BEGIN IF NEW.sequencial_pedido = 1003 THEN RAISE EXCEPTION 'disk full'; END IF; "
            "RETURN NEW; END $$"_s);
    exec(u"CREATE TRIGGER falha_teste BEFORE INSERT ON velka_ven.retorno_roteirizador_pedido "
         "FOR EACH ROW EXECUTE FUNCTION velka_ven.falha_teste()"_s);
    const double r = import(file(u"f.txt"_s,
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1001),
            detail(u"ABC-1234"_s, 2, 501, 1002), detail(u"ABC-1234"_s, 3, 501, 1003) }));
    // Dropped before any assertion; an ASSERT that ends the test early would otherwise leave the
    // trigger in place.
    exec(u"DROP TRIGGER falha_teste ON velka_ven.retorno_roteirizador_pedido"_s);
    EXPECT_EQ(r, -1);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].text.contains(u"disk full"_s));
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_F(PathFindImport, TheHostsTransactionStaysTheHosts)
{
    // The host holds a transaction with a row of its own: whatever the import does, the row is
    // still the host's to commit or roll back, and the import's rows are all there or none.
    execOne(u"CREATE OR REPLACE FUNCTION velka_ven.falha_teste() RETURNS trigger LANGUAGE plpgsql "
            "AS $$ BEGIN IF NEW.sequencial_pedido = 1003 THEN RAISE EXCEPTION 'disk full'; END IF; "
            "RETURN NEW; END $$"_s);
    struct Case {
        const char *label;
        QStringList lines;
        bool failMidway; // the third order's row is refused by the database
        bool hostCommits;
        // Any positive number stands for success, as the id itself is not known beforehand; 0 and
        // -1 are compared exactly.
        double result; // > 0: an id
        bool recorded; // the import's rows, once the host committed
    };
    const QString h = header(u"ABC-1234"_s, u"10"_s, u"0"_s);
    // The first two cases import the same file and differ only in how the host ends its
    // transaction, so the import's rows must follow the host's choice. In the last two the host
    // commits, and still only the host's row may remain.
    const Case cases[] = {
        { "imported, the host commits", { h, detail(u"ABC-1234"_s, 1, 501, 1001) }, false, true, 1,
            true },
        { "imported, the host rolls back", { h, detail(u"ABC-1234"_s, 1, 501, 1001) }, false, false,
            1, false },
        { "an inconsistency",
            { h, detail(u"ABC-1234"_s, 1, 501, 1001), detail(u"ABC-1234"_s, 2, 501, 9999) }, false,
            true, 0, false },
        { "a failure mid-way",
            { h, detail(u"ABC-1234"_s, 1, 501, 1001), detail(u"ABC-1234"_s, 2, 501, 1002),
                detail(u"ABC-1234"_s, 3, 501, 1003) },
            true, true, -1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Seeds again before each case, because the first one commits and would leave order 1001
        // on a load list.
        exec(QString::fromUtf8(kSeed));
        if (c.failMidway)
            exec(u"CREATE TRIGGER falha_teste BEFORE INSERT ON "
                 "velka_ven.retorno_roteirizador_pedido FOR EACH ROW EXECUTE FUNCTION "
                 "velka_ven.falha_teste()"_s);
        script.messages.clear();
        double r = 0;
        {
            // The block limits the host's transaction to the import and the checks made while it
            // is open.
            OwnerTransaction owner(*database);
            r = import(file(u"h.txt"_s, c.lines));
            // Must hold after success, rejection and failure alike: the import may undo its own
            // work but not end a transaction it did not start.
            EXPECT_TRUE(database->inTransaction());
            EXPECT_FALSE(OwnerTransaction::rowSeenElsewhere());
            // Asked through another session, which sees committed rows only. Even a successful
            // import counts 0 here until the host commits.
            EXPECT_EQ(
                testdb::psql(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s), u"0"_s);
            if (c.hostCommits)
                owner.commit();
            else
                owner.rollback();
        }
        // Dropped once the host's transaction is over, so that the drop is not part of it.
        if (c.failMidway)
            exec(u"DROP TRIGGER falha_teste ON velka_ven.retorno_roteirizador_pedido"_s);
        if (c.result > 0)
            EXPECT_GT(r, 0);
        else
            EXPECT_EQ(r, c.result);
        EXPECT_FALSE(database->inTransaction());
        // The host's row depends on the host's decision alone, even when the import in between
        // failed.
        EXPECT_EQ(OwnerTransaction::rowSeenElsewhere(), c.hostCommits);
        EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s),
            c.recorded ? u"1"_s : u"0"_s);
        EXPECT_EQ(rowsLeft() > 0, c.recorded);
    }
}

TEST_F(PathFindImport, AFailedCommitLeavesTheNextImportRecording)
{
    // The database refuses the import at COMMIT itself, after every statement went through.
    execOne(u"CREATE OR REPLACE FUNCTION velka_ven.falha_no_commit() RETURNS trigger LANGUAGE "
            "plpgsql AS $$ BEGIN RAISE EXCEPTION 'falha no commit'; END $$"_s);
    // A deferred constraint trigger runs at COMMIT instead of right after the INSERT, so each
    // statement of the import succeeds and only the last step fails.
    exec(u"CREATE CONSTRAINT TRIGGER falha_no_commit AFTER INSERT ON "
         "velka_ven.retorno_roteirizador DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE "
         "FUNCTION velka_ven.falha_no_commit()"_s);
    const QString path = file(u"c.txt"_s,
        { header(u"ABC-1234"_s, u"10"_s, u"0"_s), detail(u"ABC-1234"_s, 1, 501, 1001) });
    const double failed = import(path);
    // Removed at once, both for later tests and because the second import below has to succeed.
    exec(u"DROP TRIGGER falha_no_commit ON velka_ven.retorno_roteirizador"_s);
    EXPECT_EQ(failed, -1);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].text.startsWith(routing::kFalhaImportacao));
    EXPECT_TRUE(script.messages[0].text.contains(u"falha no commit"_s));
    // A transaction left open would look to the next import like one held by the host: it would
    // report success and leave the commit to somebody who never makes it.
    EXPECT_FALSE(database->inTransaction());

    // The next import on the same connection is recorded for another session to see.
    script.messages.clear();
    // The same file and order again: it can only succeed if the failed run left order 1001 on no
    // load list.
    const double id = import(path);
    EXPECT_GT(id, 0);
    EXPECT_EQ(shown(), QStringList { routing::kImportadoComSucesso });
    // If the DROP TRIGGER or the import were still uncommitted, this session could wait for the
    // table's lock; the 5-second limit turns that into a failed test instead of a hang. The join
    // gives 1 only when there is one return and order 1001 is linked.
    EXPECT_EQ(testdb::psql(u"SET lock_timeout = '5s'; SELECT count(*) FROM "
                           "velka_ven.retorno_roteirizador r JOIN velka_ven.pedido p ON "
                           "p.sequencial_pedido = 1001 AND p.sequencial_romaneio IS NOT NULL"_s),
        u"1"_s);
}

// Ends the server side of the connection while an import is running and checks that nothing was
// kept. It opens a connection of its own, because the one it uses does not survive the test; so it
// also has to do the seeding and the file writing that the other tests get from their fixture.
TEST(PathFindImportConnection, LostConnectionMidImportLeavesNothing)
{
    ui::ensureApplication();
    db::Database own(u"Data_Base"_s);
    own.params() = testdb::params();
    own.open();
    // The seed is split at each semicolon and run piece by piece, so it must not contain a
    // semicolon inside a literal or a function body.
    for (const QString &statement : QString::fromUtf8(kSeed).split(u';', Qt::SkipEmptyParts)) {
        if (statement.trimmed().isEmpty()) continue;
        db::Query q(own);
        q.setSql(statement);
        q.execSql();
    }
    db::Query pid(own);
    pid.setSql(u"SELECT pg_backend_pid()"_s);
    pid.open();
    // Asked on the connection that the form will use, and before the import, so that the other
    // session knows which backend to end.
    const int backend = pid.field(0).asInteger();
    QTemporaryDir dir;
    QStringList lines { header(u"ABC-1234"_s, u"10"_s, u"0"_s) };
    for (int i = 1001; i <= 1006; ++i)
        lines << detail(u"ABC-1234"_s, i - 1000, 501, i);
    QFile f(dir.filePath(u"lost.txt"_s));
    f.open(QIODevice::WriteOnly);
    f.write(lines.join(u"\r\n"_s).toLatin1());
    // Closed before the import so that the buffered lines are on disk when the form opens the
    // file.
    f.close();

    ui::DialogScript script;
    // A second session ends the import's connection while the import lets events through.
    bool killed = false;
    // A zero timer fires the first time events are processed, and here that happens inside
    // processaRetorno. If the import stopped letting events through, the connection would survive
    // and the killed check would fail.
    QTimer::singleShot(0, [&] {
        testdb::psql(u"SELECT pg_terminate_backend(%1)"_s.arg(backend));
        killed = true;
    });
    TF_ImportacaoPathFindRotas form;
    // Points the form at this test's connection, the one whose backend is ended.
    form.setDatabase(&own);
    EXPECT_EQ(form.processaRetorno(f.fileName(), 1), -1);
    EXPECT_TRUE(killed);
    ASSERT_EQ(script.messages.size(), 1);
    // The driver's own text stays in the details; the user reads what failed.
    EXPECT_EQ(script.messages[0].text,
        routing::kFalhaImportacao
            + u"O comando no banco de dados falhou. Contate o suporte com as informações "
              "técnicas do erro."_s)
        << script.messages[0].text.toStdString();
    EXPECT_TRUE(script.messages[0].details.contains(u"SQLSTATE: "_s))
        << script.messages[0].details.toStdString();
    // Adds returns, load lists and linked orders, read from a fresh session. The sum is 0 only if
    // all three are, so the server must have undone whatever the lost session had written.
    EXPECT_EQ(testdb::psql(u"SELECT (SELECT count(*) FROM velka_ven.retorno_roteirizador) + "
                           "(SELECT count(*) FROM velka_ven.romaneio) + (SELECT count(*) FROM "
                           "velka_ven.pedido WHERE sequencial_romaneio IS NOT NULL)"_s),
        u"0"_s);
}

TEST_F(PathFindImport, ListShowsReasonsCutAt250)
{
    TF_ImportacaoPathFindRotas form;
    EXPECT_EQ(form.windowTitle(), u"Importação Pathfind Inconsistências"_s);
    // The grid is checked on a form that has imported nothing, so its columns must exist without
    // data.
    const ui::DataGrid *grid = form.cxGridPendentes;
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->column(0).caption, u"Pedido"_s);
    EXPECT_EQ(grid->column(1).caption, u"Placa"_s);
    EXPECT_EQ(grid->column(2).caption, u"Mensagem"_s);
    EXPECT_EQ(form.btnExportarExcel->toolTip(), u"Exportar"_s);
    // Calls the import class directly with the form's dataset, because the reasons met in the
    // other tests are far shorter than the limit; a made-up one of 300 characters is needed to see
    // the cut.
    routing::RouteImport im(*database, routing::kPathFindPolicy, 1, form.qryInconsistencias);
    im.run(u"x"_s, [](routing::RouteImport &i) {
        i.recordInconsistency(1, 2, QString(300, u'x'), u"P"_s, true);
    });
    // Moves to the first row, as the position after the run is not something to count on.
    form.qryInconsistencias.first();
    EXPECT_EQ(
        form.qryInconsistencias.fieldByName(u"DESCRICAO_INCONSISTENCIA"_s).asString().size(), 250);
}

} // namespace
