// The PathFind and Roadnet planner files from one fixture: golden files per record type and
// planner, the "_n" numbering, what a value too wide for its field, an unwritable folder and the
// process's separators do, and the sources of the initial loads.
#include "tests/routing/files/FilesFixture.h"

#include "routing/plannerfiles/PlannerFileQueries.h"
#include "routing/plannerfiles/PlannerFilesPathFind.h"
#include "routing/plannerfiles/PlannerFilesRoadnet.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;
using namespace files_test;

namespace {

class PlannerFiles : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        clientes.setSql(routing::remessaClienteSql(database->dialect()));
        produtos.setSql(routing::remessaProdutoSql());
        pedidosQ.setSql(routing::remessaPedidoSql());
        itens.setSql(routing::remessaItensPedidoSql());
        veiculosQ.setSql(routing::remessaVeiculoSql());
        cargaProdutos.setSql(routing::cargaInicialProdutoSql());
        cargaClientes.setSql(routing::cargaInicialClienteSql(database->dialect()));
    }

    // The file's lines without their CR LF.
    static QStringList lines(const QString &path)
    {
        QStringList l = text::fromWindows1252(readFile(path)).split(u"\r\n"_s);
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }

    db::Query clientes { *database };
    db::Query produtos { *database };
    db::Query pedidosQ { *database };
    db::Query itens { *database };
    db::Query veiculosQ { *database };
    db::Query cargaProdutos { *database };
    db::Query cargaClientes { *database };
};

TEST_F(PlannerFiles, PathFindFilesOfAGeneration)
{
    pedidos({ 1001, 1002, 1003, 1004, 2001 });
    const QString cli = ExportaClientesPathFind(folder, 1, clientes);
    ExportaProdutosPathFind(folder, 1, false, produtos);
    const routing::OrderFileResult ped = ExportaPedidosPathFind(folder, 1, pedidosQ, itens);

    EXPECT_EQ(cli, expectedName(u"REMESSA_CLIENTE"_s));
    EXPECT_EQ(ped.fileName, expectedName(u"REMESSA_PEDIDO"_s));
    expectGolden(cli, u"pathfind-REMESSA_CLIENTE.txt"_s);
    expectGolden(expectedName(u"REMESSA_PRODUTO"_s), u"pathfind-REMESSA_PRODUTO.txt"_s);
    expectGolden(ped.fileName, u"pathfind-REMESSA_PEDIDO.txt"_s);
    // Success is the caller's to say (Gerar's after its commit).
    EXPECT_EQ(shown(), QStringList {});

    // Every line has its record's width; an order line its part and one part per item.
    for (const QString &l : lines(cli))
        EXPECT_EQ(l.size(), 237);
    for (const QString &l : lines(expectedName(u"REMESSA_PRODUTO"_s)))
        EXPECT_EQ(l.size(), 153);
    const QStringList p = lines(ped.fileName);
    ASSERT_EQ(p.size(), 4); // company 2's order is not the company's
    QList<int> widths;
    for (const QString &l : p)
        widths << int(l.size());
    EXPECT_EQ(widths, (QList<int> { 118 + 2 * 68, 118 + 2 * 68, 118 + 68, 118 + 2 * 68 }));

    // The orders the file carries, in its order (by customer), with their situation.
    QStringList sent;
    for (const routing::SentOrder &o : ped.orders)
        sent << o.pedido + u"|"_s + o.situacao;
    EXPECT_EQ(sent, (QStringList { u"1001|L"_s, u"1002|L"_s, u"1004|L"_s, u"1003|F"_s }));
}

TEST_F(PlannerFiles, PathFindVehicles)
{
    veiculos({ 10, 11, 12 });
    ExportaVeiculosPathFind(folder, 1, veiculosQ);
    expectGolden(expectedName(u"REMESSA_VEICULO"_s), u"pathfind-REMESSA_VEICULO.txt"_s);
    EXPECT_EQ(shown(), QStringList {});
}

TEST_F(PlannerFiles, RoadnetFilesOfAGeneration)
{
    pedidos({ 1001, 1002, 1003, 1004 });
    const QString cli = ExportaClientesRoadnet(folder, 1, clientes);
    const routing::OrderFileResult ped = ExportaPedidosRoadnet(folder, 1, pedidosQ, itens);
    EXPECT_EQ(ped.fileName, expectedName(u"Pedido"_s));
    expectGolden(cli, u"roadnet-REMESSA_CLIENTE.txt"_s);
    expectGolden(ped.fileName, u"roadnet-Pedido.txt"_s);
    expectGolden(expectedName(u"Produto"_s), u"roadnet-Produto.txt"_s);
    EXPECT_EQ(shown(), QStringList {});
    EXPECT_EQ(ped.orders.size(), 4u);
}

TEST_F(PlannerFiles, RoadnetNumbersIgnoreTheProcessSeparators)
{
    // Left by some other code with a point as decimal separator and a comma between thousands.
    text::formatSettings().decimalSeparator = u'.';
    text::formatSettings().thousandSeparator = u',';
    pedidos({ 1001, 1002, 1003, 1004 });
    const routing::OrderFileResult ped = ExportaPedidosRoadnet(folder, 1, pedidosQ, itens);
    expectGolden(ped.fileName, u"roadnet-Pedido.txt"_s);
    expectGolden(expectedName(u"Produto"_s), u"roadnet-Produto.txt"_s);
}

TEST_F(PlannerFiles, InitialLoadProductsAreThoseOfTheTickedPairs)
{
    // (1, 11) and (2, 21) ticked: Cupim (1, 21) is a cross pair and stays out; the inactive
    // product stays out too.
    LimpaClausulaIn(routing::kChaveFamiliaGrupo);
    InsereClausulaIn(routing::kChaveFamiliaGrupo, u"1/11"_s);
    InsereClausulaIn(routing::kChaveFamiliaGrupo, u"2/21"_s);
    ExportaProdutosPathFind(folder, 1, true, cargaProdutos);
    expectGolden(expectedName(u"REMESSA_PRODUTO"_s), u"pathfind-carga-REMESSA_PRODUTO.txt"_s);
    ExportaProdutosRoadnet(folder, 1, true, cargaProdutos);
    expectGolden(expectedName(u"REMESSA_PRODUTO"_s, u"_1"_s), u"roadnet-REMESSA_PRODUTO.txt"_s);
    EXPECT_EQ(shown(), QStringList {});
}

TEST_F(PlannerFiles, InitialLoadCustomersOfThePeriodOncePerDeliveryPlace)
{
    // Company 1 filters by issue date: 1001 to 1004 in December (1003 goes to 505, 504 is
    // abroad and stays out); 1005 is of November and cancelled. By name, once per place.
    cargaClientes.param(u"DATA_FATURAMENTO_INICIAL"_s).setDate(text::encodeDate(2026, 12, 1));
    cargaClientes.param(u"DATA_FATURAMENTO_FINAL"_s).setDate(text::encodeDate(2026, 12, 31));
    const QString cli = ExportaClientesPathFind(folder, 1, cargaClientes);
    QStringList codes;
    for (const QString &l : lines(cli))
        codes << l.mid(2, 15).trimmed() + u"|"_s + l.mid(47, 50).trimmed();
    EXPECT_EQ(codes,
        (QStringList { u"501|Rua Sao Joao120"_s, u"505|Rua dos Andradas77"_s,
            u"502|Avenida das Nacoes Unidas do Distrito Industrial"_s,
            u"502|Rua do Deposito15"_s }));
    // The customer's own coordinates first, else the place's.
    const QStringList l = lines(cli);
    EXPECT_EQ(l[0].mid(193, 21), u"-23.5505   -46.6333  "_s);
    EXPECT_EQ(l[2].mid(193, 21), u"-23.1857   -46.8978  "_s); // 502 has none of its own

    cargaClientes.param(u"DATA_FATURAMENTO_INICIAL"_s).setDate(text::encodeDate(2026, 12, 11));
    const QString again = ExportaClientesPathFind(folder, 1, cargaClientes);
    EXPECT_EQ(again, expectedName(u"REMESSA_CLIENTE"_s, u"_1"_s));
    EXPECT_EQ(lines(again).size(), 1); // 1003's 505 (1004's customer is abroad)
}

TEST_F(PlannerFiles, EachPrefixNumbersOnByItself)
{
    pedidos({ 1001 });
    for (int i = 0; i < 3; ++i)
        ExportaPedidosPathFind(folder, 1, pedidosQ, itens);
    ExportaClientesPathFind(folder, 1, clientes);
    EXPECT_TRUE(QFileInfo::exists(expectedName(u"REMESSA_PEDIDO"_s)));
    EXPECT_TRUE(QFileInfo::exists(expectedName(u"REMESSA_PEDIDO"_s, u"_1"_s)));
    EXPECT_TRUE(QFileInfo::exists(expectedName(u"REMESSA_PEDIDO"_s, u"_2"_s)));
    EXPECT_TRUE(QFileInfo::exists(expectedName(u"REMESSA_CLIENTE"_s)));
    EXPECT_FALSE(QFileInfo::exists(expectedName(u"REMESSA_CLIENTE"_s, u"_1"_s)));
}

// Two Gerar runs sharing the export folder (two workstations): the second, drawing while the
// first still holds its files, takes the next free name, and each publishes its own file.
TEST_F(PlannerFiles, TwoRunsSharingTheFolderNeverDrawOneName)
{
    pedidos({ 1001, 1002, 1003, 1004, 2001 });
    routing::FileRun first;
    const routing::OrderFileResult a = ExportaPedidosPathFind(folder, 1, pedidosQ, itens);
    routing::OrderFileResult b;
    {
        routing::FileRun second;
        pedidos({ 1001 });
        b = ExportaPedidosPathFind(folder, 1, pedidosQ, itens);
        second.publish();
    }
    first.publish();
    EXPECT_EQ(a.fileName, expectedName(u"REMESSA_PEDIDO"_s));
    EXPECT_EQ(b.fileName, expectedName(u"REMESSA_PEDIDO"_s, u"_1"_s));
    expectGolden(a.fileName, u"pathfind-REMESSA_PEDIDO.txt"_s);
    EXPECT_EQ(lines(b.fileName).size(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A file that another program puts under a run's name before the run publishes is kept; the
// run's own content stays under its temporary name, and the error names both.
TEST_F(PlannerFiles, PublishingNeverReplacesAFileTheRunDidNotWrite)
{
    pedidos({ 1001, 1002, 1003, 1004, 2001 });
    routing::FileRun run;
    const routing::OrderFileResult r = ExportaPedidosPathFind(folder, 1, pedidosQ, itens);
    QFile other(r.fileName);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("da outra estação");
    other.close();
    try {
        run.publish();
        ADD_FAILURE() << "the run published over another's file";
    } catch (const std::runtime_error &e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(r.fileName) + u" não recebeu"_s))
            << e.what();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(r.fileName) + u".gerando"_s))
            << e.what();
    }
    EXPECT_EQ(readFile(r.fileName), QByteArray("da outra estação"));
    expectGolden(r.fileName + u".gerando"_s, u"pathfind-REMESSA_PEDIDO.txt"_s);
}

TEST_F(PlannerFiles, NumbersTooWideLoseDecimalsAndOnlyAnIntegerPartTooWideFails)
{
    struct Case {
        const char *label;
        const char *unitario; // of 1001's second item
        QString written;      // in the order file; empty: the error
        QString error = {};
    };
    const Case cases[] = {
        // 1001's value becomes 1234567.89: ten characters in the nine of VALOR_TOTAL.
        { "an order value of 1234567.89 keeps 1234567.8", "308563.2225", u"1234567.8"_s },
        { "an integer part of ten digits is an error", "308641975.3", {},
            u"Não foi possível gerar o arquivo de remessa para pedidos! \rOcorreu o seguinte "
            u"erro: Pedido 1001: Registro pedido: o valor \"1234568216.20\" do campo VALOR_TOTAL "
            u"não cabe em 9 posições"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        exec(u"UPDATE velka_ven.item_pedido SET valor_unitario = %1 WHERE sequencial_pedido = 1001 "
             u"AND sequencial_item_pedido = 2"_s.arg(QString::fromLatin1(c.unitario)));
        pedidos({ 1001, 1002 });
        if (c.written.isEmpty()) {
            EXPECT_THROW(ExportaPedidosPathFind(folder, 1, pedidosQ, itens), ui::Abort);
            ASSERT_EQ(script.messages.size(), 1);
            EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Error);
            EXPECT_EQ(script.messages[0].text, c.error);
            EXPECT_FALSE(QFileInfo::exists(expectedName(u"REMESSA_PEDIDO"_s)));
            EXPECT_FALSE(pedidosQ.active());
            continue;
        }
        const routing::OrderFileResult r = ExportaPedidosPathFind(folder, 1, pedidosQ, itens);
        const QStringList l = lines(r.fileName);
        ASSERT_FALSE(l.isEmpty());
        EXPECT_TRUE(l[0].contains(c.written)) << l[0].toStdString();
        EXPECT_EQ(l[0].size(), 118 + 2 * 68);
        QFile::remove(r.fileName);
    }
}

TEST_F(PlannerFiles, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten)
{
    QFile blocker(dir.filePath(u"exportacao"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    pedidos({ 1001 });
    EXPECT_THROW(ExportaClientesPathFind(folder, 1, clientes), ui::Abort);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].text.startsWith(
        u"Não foi possível gerar o arquivo de remessa para clientes! \rOcorreu o seguinte erro: "
        "Não foi possível criar a pasta"_s));
}

TEST_F(PlannerFiles, RoadnetLineHelpers)
{
    struct Case {
        const char *label;
        QString line;
        QString expected;
    };
    const Case cases[] = {
        { "semicolon becomes a blank", routing::roadnetLine({ u"1"_s, u"a;b"_s }, false),
            u"1;a b"_s },
        { "last separator", routing::roadnetLine({ u"7"_s, u"Picanha"_s }, true), u"7;Picanha;"_s },
        { "thousands", routing::roadnetMilhar(1234.5), u"1.234,500"_s },
        { "millions", routing::roadnetMilhar(1234567.891), u"1.234.567,891"_s },
        { "zero", routing::roadnetMilhar(0), u"0,000"_s },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.line, c.expected) << c.label;
}

// A Gerar killed between the commit of its bookkeeping and its files' names: a child process of
// this test stages the files of a run and is killed by SIGKILL at the case's point.
constexpr const char *kKillFolder = "VK_TEST_KILLED_RUN_FOLDER";
constexpr const char *kKillPoint = "VK_TEST_KILLED_RUN_POINT";
constexpr const char *kKillReplacing = "VK_TEST_KILLED_RUN_REPLACING";

TEST(KilledRun, DISABLED_StagesAndIsKilled)
{
    const QDir folder(qEnvironmentVariable(kKillFolder));
    routing::FileRun run;
    // A Visilog workbook the user said may replace the file of its name.
    const auto existing = qEnvironmentVariableIsSet(kKillReplacing)
        ? routing::FileRun::Existing::Replace
        : routing::FileRun::Existing::Keep;
    routing::writeStaged(folder.filePath(u"PED01.txt"_s), existing, [](const QString &written) {
        QFile f(written);
        if (f.open(QIODevice::WriteOnly)) f.write("pedidos\r\n");
    });
    routing::writeWholeFile(folder.filePath(u"CLI01.txt"_s), "clientes\r\n");
    if (qEnvironmentVariable(kKillPoint) == u"after"_s) run.prepareCommit(u"marca da geração"_s);
    if (qEnvironmentVariable(kKillPoint) == u"whole"_s) {
        // The whole run, for the shim to kill at one of its changes in the folder.
        run.prepareCommit(u"marca da geração"_s);
        run.publish();
        return;
    }
    std::raise(SIGKILL); // where the commit ran
}

// Runs the child with the case's folder and point; true when SIGKILL ended it.
bool killedRun(const QString &folder, const char *point, bool replacing = false)
{
    qputenv(kKillFolder, QFile::encodeName(folder));
    qputenv(kKillPoint, point);
    if (replacing) qputenv(kKillReplacing, "1");
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return false;
    std::string also = "--gtest_also_run_disabled_tests";
    std::string only = "--gtest_filter=KilledRun.DISABLED_StagesAndIsKilled";
    char *argv[] = { exe, also.data(), only.data(), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe, nullptr, nullptr, argv, environ);
    for (const char *name : { kKillFolder, kKillPoint, kKillReplacing })
        qunsetenv(name);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGKILL;
}

// The recovery of the next run, every list's commit answered `commit`; the marks it asked.
routing::StagedFiles recover(
    const QString &folder, routing::Commit commit, QStringList *asked = nullptr)
{
    return routing::publishStagedFiles(folder, [&](const QString &mark) {
        if (asked) *asked << mark;
        return commit;
    });
}

QStringList inFolder(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString listOf(const QString &folder)
{
    return QDir(folder).filePath(inFolder(folder).filter(u".lista"_s).value(0));
}

// The run's list with `from` written as `to` wherever it stands (a list edited by hand).
void editList(const QString &folder, const QByteArray &from, const QByteArray &to)
{
    const QString list = listOf(folder);
    QByteArray bytes = readFile(list);
    ASSERT_TRUE(bytes.contains(from)) << bytes.toStdString();
    bytes.replace(from, to);
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

TEST(KilledRun, TheNextRunPublishesWhatWasCommittedAndRemovesTheRest)
{
    struct Case {
        const char *label;
        const char *point;                    // "after": the run's list holds its mark
        routing::Commit commit;               // what its bookkeeping shows
        QStringList expected;                 // the folder afterwards, lists aside
        bool removed;                         // its staged files removed, and said
        routing::StagedFiles::Left::Why left; // why it was left (Going: not left)
    };
    using Why = routing::StagedFiles::Left::Why;
    const Case cases[] = {
        { "killed after its commit", "after", routing::Commit::Through,
            { u"CLI01.txt"_s, u"PED01.txt"_s }, false, Why::Going },
        { "killed in a commit that did not go through", "after", routing::Commit::NotThrough, {},
            true, Why::Going },
        // Its rows read the same either way (orders sent again under the names they had), or
        // every row it inserted is gone: the files stay under the names they have, for the user.
        { "killed in a commit that cannot be told", "after", routing::Commit::Unknown,
            { u"CLI01.txt.gerando"_s, u"PED01.txt.gerando"_s }, false, Why::Uncertain },
        { "killed in a commit whose rows are all gone", "after", routing::Commit::Absent,
            { u"CLI01.txt.gerando"_s, u"PED01.txt.gerando"_s }, false, Why::NotRecorded },
        { "killed before its commit", "before", routing::Commit::Through, {}, true, Why::Going },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(killedRun(dir.path(), c.point));
        // What the kill left: the staged files and the run's list.
        EXPECT_EQ(inFolder(dir.path()).filter(u".gerando"_s).size(), 2)
            << inFolder(dir.path()).join(u' ').toStdString();
        EXPECT_EQ(inFolder(dir.path()).filter(u".lista"_s).size(), 1)
            << inFolder(dir.path()).join(u' ').toStdString();
        QStringList asked;
        const routing::StagedFiles r = recover(dir.path(), c.commit, &asked);
        QStringList now = inFolder(dir.path());
        // The list goes once every file it names is settled.
        EXPECT_EQ(now.filter(u".lista"_s).size(), c.left != Why::Going ? 1 : 0);
        now.removeIf([](const QString &f) { return f.endsWith(u".lista"_s); });
        EXPECT_EQ(now, c.expected);
        QStringList expectedPaths;
        for (const QString &name : c.expected)
            expectedPaths << QDir(dir.path()).filePath(name);
        QStringList sorted = c.left != Why::Going ? r.left.at(0).files : r.published;
        sorted.sort();
        EXPECT_EQ(sorted, expectedPaths);
        QStringList removed = r.removed;
        removed.sort();
        EXPECT_EQ(removed,
            c.removed ? (QStringList {
                dir.filePath(u"CLI01.txt.gerando"_s), dir.filePath(u"PED01.txt.gerando"_s) })
                      : QStringList {});
        EXPECT_TRUE(r.failed.isEmpty() && r.untouched.isEmpty());
        ASSERT_EQ(r.left.size(), c.left != Why::Going ? 1u : 0u);
        if (c.left != Why::Going) {
            EXPECT_EQ(r.left[0].why, c.left);
        }
        EXPECT_EQ(asked,
            QString::fromLatin1(c.point) == u"after"_s ? QStringList { u"marca da geração"_s }
                                                       : QStringList {});
        if (c.commit == routing::Commit::Through && !c.expected.isEmpty()) {
            EXPECT_EQ(
                readFile(QDir(dir.path()).filePath(u"PED01.txt"_s)), QByteArray("pedidos\r\n"));
        }
    }
}

// A list is trusted for plain files directly in its folder that are still what the run staged:
// a line edited to reach outside, a staged file or a sub-folder made a link, a staged file
// whose content changed, publish and remove nothing there. The list's other, plain line still
// takes its name.
TEST(KilledRun, AListLineReachesNothingOutsideItsFolder)
{
    struct Case {
        const char *label;
        bool replacing;         // the line may replace the file of its name
        routing::Commit commit; // what the run's bookkeeping shows
        // Makes the staged PED01.txt.gerando the case's (in `folder`, beside `outside`).
        std::function<void(const QString &folder, const QString &outside)> make;
        QStringList expected; // the export folder afterwards, lists and the "sub" link aside
    };
    const auto moveOut = [](const QString &folder, const QString &to, const QByteArray &line) {
        ASSERT_TRUE(QFile::rename(QDir(folder).filePath(u"PED01.txt.gerando"_s), to));
        editList(folder, "PED01.txt", line);
    };
    const Case cases[] = {
        { "\"..\" to a file beside the folder", false, routing::Commit::Through,
            [&](const QString &folder, const QString &outside) {
                moveOut(folder, outside + u"/novo.ini.gerando"_s, "../fora/novo.ini");
            },
            { u"CLI01.txt"_s } },
        { "\"..\" replacing the user's config.ini", true, routing::Commit::Through,
            [&](const QString &folder, const QString &outside) {
                moveOut(folder, outside + u"/config.ini.gerando"_s, "../fora/config.ini");
            },
            { u"CLI01.txt"_s } },
        { "an absolute path", true, routing::Commit::Through,
            [&](const QString &folder, const QString &outside) {
                moveOut(folder, outside + u"/config.ini.gerando"_s,
                    QFile::encodeName(outside + u"/config.ini"_s));
            },
            { u"CLI01.txt"_s } },
        { "\"..\" removing a file outside, not committed", false, routing::Commit::NotThrough,
            [&](const QString &folder, const QString &outside) {
                moveOut(folder, outside + u"/novo.ini.gerando"_s, "../fora/novo.ini");
            },
            {} },
        { "a staged file made a link to a file outside", false, routing::Commit::Through,
            [](const QString &folder, const QString &outside) {
                const QString staged = QDir(folder).filePath(u"PED01.txt.gerando"_s);
                QFile::remove(staged);
                ASSERT_TRUE(QFile::link(outside + u"/config.ini"_s, staged));
            },
            { u"CLI01.txt"_s, u"PED01.txt.gerando"_s } },
        { "a sub-folder made a link to a folder outside", false, routing::Commit::Through,
            [&](const QString &folder, const QString &outside) {
                ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath(u"sub"_s)));
                moveOut(folder, outside + u"/PED01.txt.gerando"_s, "sub/PED01.txt");
            },
            { u"CLI01.txt"_s } },
        { "a staged file whose content is another's, of the same size", false,
            routing::Commit::Through,
            [](const QString &folder, const QString &) {
                writeFile(QDir(folder).filePath(u"PED01.txt.gerando"_s), "PEDIDOS\r\n");
            },
            { u"CLI01.txt"_s, u"PED01.txt.gerando"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"exportacao"_s), outside = dir.filePath(u"fora"_s);
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
        writeFile(outside + u"/config.ini"_s, "[usuário]\n");
        ASSERT_TRUE(killedRun(folder, "after", c.replacing));
        c.make(folder, outside);
        const QStringList before = inFolder(outside);
        QHash<QString, QByteArray> bytes;
        for (const QString &f : before)
            bytes[f] = readFile(outside + u'/' + f);

        const routing::StagedFiles r = recover(folder, c.commit);
        EXPECT_EQ(inFolder(outside), before);
        for (const QString &f : before)
            EXPECT_EQ(readFile(outside + u'/' + f), bytes[f]) << f.toStdString();
        QStringList left = inFolder(folder);
        left.removeIf([&](const QString &f) { return f == u"sub"_s || f.endsWith(u".lista"_s); });
        EXPECT_EQ(left, c.expected);
        for (const QString &f : r.published)
            EXPECT_EQ(QFileInfo(f).absolutePath(), folder) << f.toStdString();
    }
}

// The lock of a run's list finds a live run only where the file system keeps locks; a network
// share may not. A list found unlocked is finished only when its run cannot be going: its commit
// went through, or its process on this machine is gone. Another station's run that shows no
// commit, or this machine's live one, is left, and said.
TEST(KilledRun, ARunThatMayStillBeGoingIsLeftAndSaid)
{
    struct Case {
        const char *label;
        routing::Commit commit;
        bool otherStation; // the list is another machine's
        bool published;    // its files take their names
        bool left;         // left, and said
    };
    const Case cases[] = {
        { "another station's run, its commit not seen", routing::Commit::NotThrough, true, false,
            true },
        { "another station's run, its commit not to be told", routing::Commit::Unknown, true, false,
            true },
        { "another station's run whose commit went through", routing::Commit::Through, true, true,
            false },
        { "this machine's dead run, its commit not seen", routing::Commit::NotThrough, false, false,
            false },
    };
    const QByteArray machine = readFile(u"/etc/machine-id"_s).trimmed();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(killedRun(dir.path(), "after"));
        if (c.otherStation) {
            if (machine.isEmpty()) GTEST_SKIP() << "this machine has no machine id";
            editList(dir.path(), machine, QByteArray(machine.size(), 'f'));
        }
        const routing::StagedFiles r = recover(dir.path(), c.commit);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(u"PED01.txt"_s)), c.published);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(u"PED01.txt.gerando"_s)), c.left);
        EXPECT_EQ(inFolder(dir.path()).filter(u".lista"_s).size(), c.left ? 1 : 0);
        ASSERT_EQ(r.left.size(), c.left ? 1u : 0u);
        if (c.left) {
            EXPECT_EQ(r.left[0].station, QSysInfo::machineHostName());
            EXPECT_FALSE(r.left[0].thisStation);
            QStringList files = r.left[0].files;
            files.sort();
            EXPECT_EQ(files,
                (QStringList {
                    dir.filePath(u"CLI01.txt.gerando"_s), dir.filePath(u"PED01.txt.gerando"_s) }));
            EXPECT_EQ(r.left[0].why, routing::StagedFiles::Left::Why::OtherStation);
        }
    }

    // This process's own live run, its lock not kept (as on such a share): left while it
    // lives, and then published by itself.
    QTemporaryDir dir;
    routing::FileRun run;
    const QString path = dir.filePath(u"PED02.txt"_s);
    routing::writeWholeFile(path, "pedidos\r\n");
    run.prepareCommit(u"marca"_s);
    const QString list = listOf(dir.path());
    for (const QFileInfo &fd : QDir(u"/proc/self/fd"_s).entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == list) ::flock(fd.fileName().toInt(), LOCK_UN);
    const routing::StagedFiles r = recover(dir.path(), routing::Commit::NotThrough);
    EXPECT_TRUE(QFileInfo::exists(path + u".gerando"_s));
    ASSERT_EQ(r.left.size(), 1u);
    EXPECT_EQ(r.left[0].files, QStringList { path + u".gerando"_s });
    EXPECT_TRUE(r.left[0].thisStation);
    EXPECT_EQ(r.left[0].why, routing::StagedFiles::Left::Why::Going);
    run.publish();
    EXPECT_EQ(inFolder(dir.path()), QStringList { u"PED02.txt"_s });
}

// A dead run's list outlives its files (removed by hand), and a live run draws the same names: the
// stale list touches none of the live run's files, whatever its own run's commit, and the live
// run commits and publishes as if it were alone.
TEST(KilledRun, ALiveRunBesideAStaleListKeepsItsFiles)
{
    struct Case {
        const char *label;
        const char *point;
        routing::Commit commit;
    };
    const Case cases[] = {
        { "a stale list of a run killed before its commit", "before", routing::Commit::NotThrough },
        { "a stale list whose commit went through", "after", routing::Commit::Through },
        { "a stale list whose commit did not go through", "after", routing::Commit::NotThrough },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(killedRun(dir.path(), c.point));
        for (const QString &f : inFolder(dir.path()).filter(u".gerando"_s))
            QFile::remove(dir.filePath(f));
        try {
            routing::FileRun live;
            routing::writeWholeFile(dir.filePath(u"PED01.txt"_s), "pedidos ao vivo\r\n");
            routing::writeWholeFile(dir.filePath(u"CLI01.txt"_s), "clientes ao vivo\r\n");
            const routing::StagedFiles r = recover(dir.path(), c.commit);
            EXPECT_TRUE(r.published.isEmpty()) << r.published.join(u' ').toStdString();
            for (const char *name : { "PED01.txt.gerando", "CLI01.txt.gerando" })
                EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromLatin1(name)))) << name;
            live.prepareCommit(u"marca"_s);
            live.publish();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the live run failed: " << e.what();
        }
        EXPECT_EQ(inFolder(dir.path()), (QStringList { u"CLI01.txt"_s, u"PED01.txt"_s }));
        EXPECT_EQ(readFile(dir.filePath(u"PED01.txt"_s)), QByteArray("pedidos ao vivo\r\n"));
    }
}

// A committed run's file that cannot take its name (another program wrote a file of that name
// meanwhile) is said, with where its content stays; the other file takes its name.
TEST(KilledRun, ARenameThatFailsIsSaid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(killedRun(dir.path(), "after"));
    writeFile(dir.filePath(u"PED01.txt"_s), "de outro programa");
    const routing::StagedFiles r = recover(dir.path(), routing::Commit::Through);
    EXPECT_EQ(r.published, QStringList { dir.filePath(u"CLI01.txt"_s) });
    ASSERT_EQ(r.failed.size(), 1);
    EXPECT_TRUE(r.failed[0].startsWith(
        u"o arquivo "_s + dir.filePath(u"PED01.txt"_s) + u" não recebeu o seu nome"_s))
        << r.failed[0].toStdString();
    EXPECT_TRUE(r.failed[0].contains(dir.filePath(u"PED01.txt.gerando"_s)));
    EXPECT_EQ(readFile(dir.filePath(u"PED01.txt"_s)), QByteArray("de outro programa"));
    EXPECT_EQ(readFile(dir.filePath(u"PED01.txt.gerando"_s)), QByteArray("pedidos\r\n"));
}

// What happens to a killed run's folder before the next opening, in the users' folders (short;
// of 80 characters; accented, of 107 bytes), and what the recovery then does: nothing is
// removed on an uncertain answer, every staged file it leaves is said by the name it has, and a
// list goes only once each of its files is settled (a second recovery finds what the first
// left, and says it again).
TEST(KilledRun, WhatHappensBeforeTheNextOpeningIsSettledOrSaid)
{
    using Why = routing::StagedFiles::Left::Why;
    const QByteArray machine = readFile(u"/etc/machine-id"_s).trimmed();
    const QString host = QSysInfo::machineHostName();
    const auto setAge = [](const QString &path, int hours) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-hours * 3600),
            QFileDevice::FileModificationTime));
    };
    struct Case {
        const char *label;
        const char *point;      // where the run was killed
        routing::Commit commit; // what its bookkeeping shows
        std::function<void(const QString &folder)> make {};
        QStringList published {}, removed {}, untouched {}, failed {};
        Why left = Why::Going; // why the run was left (Going: it was not)
        bool setAside = false;
        bool listKept = false;
        // A list set aside: the files it names, and what the bookkeeping tells of its commit.
        QStringList aside {};
        routing::Commit asideCommit = routing::Commit::Unknown;
    };
    const QStringList both = { u"CLI01.txt.gerando"_s, u"PED01.txt.gerando"_s };
    // Changed last before this boot began.
    const auto beforeThisBoot = [](const QString &path) {
        struct timespec up { };
        ::clock_gettime(CLOCK_BOOTTIME, &up);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-up.tv_sec - 3600),
            QFileDevice::FileModificationTime));
    };
    const Case cases[] = {
        { "nothing, its commit through", "after", routing::Commit::Through, {},
            { u"CLI01.txt"_s, u"PED01.txt"_s } },
        { "a staged file changed after its flush", "after", routing::Commit::Through,
            [](const QString &folder) {
                QFile f(QDir(folder).filePath(u"PED01.txt.gerando"_s));
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write("mais uma linha\r\n");
            },
            { u"CLI01.txt"_s }, {}, { u"PED01.txt.gerando"_s }, {}, Why::Going, false, true },
        { "the list cut within its mark line", "after", routing::Commit::Through,
            [](const QString &folder) {
                QFile f(listOf(folder));
                ASSERT_TRUE(f.resize(f.size() - 10));
            },
            {}, {}, {}, {}, Why::Uncertain, false, true },
        { "a list of 40,000 claim lines", "after", routing::Commit::Through,
            [](const QString &folder) {
                QFile f(listOf(folder));
                ASSERT_TRUE(f.open(QIODevice::Append));
                for (int i = 0; i < 40000; ++i)
                    f.write("{\"claim\":\"N" + QByteArray::number(i)
                        + ".txt\",\"replace\":false,\"id\":{}}\n");
            },
            {}, {}, {}, {}, Why::Going, true, false, both, routing::Commit::Through },
        { "a mark no run writes", "after", routing::Commit::Damaged, {}, {}, {}, {}, {}, Why::Going,
            true, false, both, routing::Commit::Damaged },
        { "another station's run a day old, not committed", "after", routing::Commit::NotThrough,
            [&](const QString &folder) {
                editList(folder, machine, QByteArray(machine.size(), 'f'));
                setAge(listOf(folder), 25);
            },
            {}, { u"CLI01.txt.gerando"_s, u"PED01.txt.gerando"_s } },
        { "another station's run a day old, its rows all gone", "after", routing::Commit::Absent,
            [&](const QString &folder) {
                editList(folder, machine, QByteArray(machine.size(), 'f'));
                setAge(listOf(folder), 25);
            },
            {}, {}, {}, {}, Why::NotRecorded, false, true },
        { "another station's run of an hour ago", "after", routing::Commit::NotThrough,
            [&](const QString &folder) {
                editList(folder, machine, QByteArray(machine.size(), 'f'));
                setAge(listOf(folder), 1);
            },
            {}, {}, {}, {}, Why::OtherStation, false, true },
        { "a station cloned from this one's image", "after", routing::Commit::NotThrough,
            [&](const QString &folder) {
                editList(folder, "/" + host.toUtf8(), "/outra-" + host.toUtf8());
            },
            {}, {}, {}, {}, Why::OtherStation, false, true },
        { "this station's run of an earlier boot", "before", routing::Commit::NotThrough,
            [&](const QString &folder) {
                const QByteArray boot = readFile(u"/proc/sys/kernel/random/boot_id"_s).trimmed();
                editList(folder, boot, QByteArray(boot.size(), '0'));
                beforeThisBoot(listOf(folder));
            },
            {}, { u"CLI01.txt.gerando"_s, u"PED01.txt.gerando"_s } },
        // A clone of this station (its machine id, its station file and its host name) runs
        // under another boot: a list changed since this boot began is not this station's.
        { "a clone's list, changed since this boot under another boot", "after",
            routing::Commit::NotThrough,
            [&](const QString &folder) {
                const QByteArray boot = readFile(u"/proc/sys/kernel/random/boot_id"_s).trimmed();
                editList(folder, boot, QByteArray(boot.size(), '0'));
            },
            {}, {}, {}, {}, Why::OtherStation, false, true },
        { "killed between a claim's line and its file", "before", routing::Commit::NotThrough,
            [](const QString &folder) {
                QFile l(listOf(folder));
                ASSERT_TRUE(l.open(QIODevice::Append));
                l.write("{\"claiming\":\"ORF01.txt\"}\n");
                writeFile(QDir(folder).filePath(u"ORF01.txt.gerando"_s), {});
            },
            {}, { u"CLI01.txt.gerando"_s, u"ORF01.txt.gerando"_s, u"PED01.txt.gerando"_s } },
        { "a list of an earlier version", "after", routing::Commit::Through,
            [](const QString &folder) {
                writeFile(
                    QDir(folder).filePath(u".gerar_1_1.lista"_s), "N PED09.txt\nK PED09.txt\n");
                writeFile(QDir(folder).filePath(u"PED09.txt.gerando"_s), "antigo\r\n");
            },
            { u"CLI01.txt"_s, u"PED01.txt"_s }, {}, {}, {}, Why::Going, true, false,
            { u"PED09.txt.gerando"_s } },
        // Its decision cannot be written (a folder stands where the list is written again):
        // nothing is touched that the next opening would not finish the same way.
        { "its list cannot be written again", "after", routing::Commit::Through,
            [](const QString &folder) {
                ASSERT_TRUE(QDir().mkpath(listOf(folder) + u".nova/x"_s));
            },
            {}, {}, {}, {}, Why::Unwritten, false, true },
        { "a name another program took", "after", routing::Commit::Through,
            [](const QString &folder) {
                writeFile(QDir(folder).filePath(u"PED01.txt"_s), "de outro programa");
            },
            { u"CLI01.txt"_s }, {}, {}, { u"PED01.txt"_s }, Why::Going, false, true },
    };
    QTemporaryDir dir;
    const QString base = dir.path() + u'/';
    const QString shapes[] = { base + u"exp"_s, base + QString(80 - base.size(), u'x'),
        base + u"Exportação Roteirização São João - Açougue Irmãos Araújo"_s };
    for (const QString &folder : shapes)
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label + (" in " + folder.toStdString()));
            if (c.label == std::string("another station's run a day old, not committed")
                && machine.isEmpty())
                GTEST_SKIP() << "this machine has no machine id";
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(killedRun(folder, c.point));
            if (c.make) c.make(folder);
            const auto paths = [&](const QStringList &names) {
                QStringList p;
                for (const QString &n : names)
                    p << QDir(folder).filePath(n);
                p.sort();
                return p;
            };
            const auto sorted = [](QStringList l) {
                l.sort();
                return l;
            };
            for (int pass = 0; pass < 2; ++pass) {
                SCOPED_TRACE(pass == 0 ? "the next opening" : "the one after");
                const routing::StagedFiles r = recover(folder, c.commit);
                if (pass == 0) {
                    EXPECT_EQ(sorted(r.published), paths(c.published));
                    EXPECT_EQ(sorted(r.removed), paths(c.removed));
                    ASSERT_EQ(r.setAside.size(), c.setAside ? 1u : 0u);
                    if (c.setAside) {
                        EXPECT_TRUE(r.setAside[0].list.endsWith(u".lista.ignorada"_s))
                            << r.setAside[0].list.toStdString();
                        EXPECT_EQ(sorted(r.setAside[0].files), paths(c.aside));
                        EXPECT_EQ(int(r.setAside[0].commit), int(c.asideCommit));
                    }
                }
                // A list set aside is said once, with the files it names.
                EXPECT_EQ(sorted(r.untouched),
                    pass == 1 && c.setAside ? QStringList {} : paths(c.untouched));
                ASSERT_EQ(r.failed.size(), c.failed.size()) << r.failed.join(u' ').toStdString();
                for (qsizetype i = 0; i < r.failed.size(); ++i)
                    EXPECT_TRUE(r.failed[i].contains(QDir(folder).filePath(c.failed[i])));
                ASSERT_EQ(r.left.size(), c.left != Why::Going ? 1u : 0u);
                if (c.left != Why::Going) {
                    EXPECT_EQ(r.left[0].why, c.left);
                    EXPECT_EQ(sorted(r.left[0].files),
                        paths({ u"CLI01.txt.gerando"_s, u"PED01.txt.gerando"_s }));
                }
                // Nothing left unsaid: every staged file there is one the recovery names.
                QStringList said = r.untouched;
                for (const routing::StagedFiles::Left &l : r.left)
                    said << l.files;
                for (const routing::StagedFiles::SetAside &l : r.setAside)
                    said << l.files;
                for (const QString &f : r.failed)
                    for (const QString &g : inFolder(folder).filter(u".gerando"_s))
                        if (f.contains(QDir(folder).filePath(g))) said << QDir(folder).filePath(g);
                const QStringList staged = paths(inFolder(folder).filter(u".gerando"_s));
                if (pass == 0 || !c.setAside) {
                    for (const QString &f : staged)
                        EXPECT_TRUE(said.contains(f)) << f.toStdString() << " is not said";
                }
                EXPECT_EQ(inFolder(folder).filter(QRegularExpression(u"\\.lista$"_s)).size(),
                    c.listKept ? 1 : 0)
                    << inFolder(folder).join(u' ').toStdString();
            }
            for (const QString &p : c.published)
                if (!c.failed.contains(p) && p.startsWith(u"PED01"_s)) {
                    EXPECT_EQ(readFile(QDir(folder).filePath(p)), QByteArray("pedidos\r\n"));
                }
            QDir(folder).removeRecursively();
        }
}

// The whole run in a child process, killed by the shim just before its `at`th change in the
// folder (0: not killed; `log` then gets one line per change). True when SIGKILL ended it.
// `child`: the disabled test the child runs; `more`: its environment's other variables.
bool runKilledAt(const QString &folder, long at, const QString &log = {},
    const char *child = "KilledRun.DISABLED_StagesAndIsKilled",
    const std::vector<std::string> &more = {})
{
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return false;
    std::string also = "--gtest_also_run_disabled_tests";
    std::string only = std::string("--gtest_filter=") + child;
    char *argv[] = { exe, also.data(), only.data(), nullptr };
    std::vector<std::string> env;
    std::string asan = "verify_asan_link_order=0:detect_leaks=0";
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            asan = std::string(*e + 13) + ":" + asan;
        else if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            env.emplace_back(*e);
    }
    env.push_back(std::string("LD_PRELOAD=") + VK_KILL_SHIM);
    // A sanitizer's runtime must come first otherwise.
    env.push_back("ASAN_OPTIONS=" + asan);
    env.push_back("VK_KILL_FOLDER=" + QFile::encodeName(folder).toStdString());
    env.push_back("VK_KILL_AT=" + std::to_string(at > 0 ? at : 1L << 30));
    if (!log.isEmpty()) env.push_back("VK_KILL_LOG=" + QFile::encodeName(log).toStdString());
    env.push_back(std::string(kKillFolder) + "=" + QFile::encodeName(folder).toStdString());
    env.push_back(std::string(kKillPoint) + "=whole");
    env.insert(env.end(), more.begin(), more.end());
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe, &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGKILL;
}

// A run killed at each of its changes in the folder (a file made, written, flushed, renamed or
// removed), in the users' three folder shapes; the next run's recovery then answered by the
// bookkeeping: the commit went through exactly when the run put its mark on its list. Whatever
// the point, the files are published whole exactly when the commit went through, nothing else of
// the run is left (no staged file, no list), and the names are free for the next run; only a run
// killed between its files' flush and its mark leaves its files, said, for the user to settle.
TEST(KilledRun, AtEachChangeInTheFolderNothingIsLostOrLeft)
{
    QTemporaryDir dir;
    const QString base = dir.path() + u'/';
    const QString shapes[] = { base + u"exp"_s, base + QString(80 - base.size(), u'x'),
        base + u"Exportação Roteirização São João - Açougue Irmãos Araújo"_s };
    for (const QString &folder : shapes) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString log = dir.filePath(u"changes.log"_s);
        QFile::remove(log);
        ASSERT_FALSE(runKilledAt(folder, 0, log));
        ASSERT_EQ(inFolder(folder), (QStringList { u"CLI01.txt"_s, u"PED01.txt"_s }));
        const long changes = readFile(log).count('\n');
        ASSERT_GT(changes, 10);
        for (long at = 1; at <= changes; ++at) {
            SCOPED_TRACE(
                "killed before change " + std::to_string(at) + " of " + std::to_string(changes));
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(runKilledAt(folder, at));
            const QString list = inFolder(folder).filter(u".lista"_s).value(0);
            const QByteArray listed
                = list.isEmpty() ? QByteArray() : readFile(QDir(folder).filePath(list));
            const bool marked = listed.contains("\"mark\"");
            // Killed between the files' flush and the mark: no list line tells that from a mark
            // lost since, so the files stay and the user is asked.
            const bool flushedOnly = !marked && listed.contains("\"flushed\"");
            const bool published = QFileInfo::exists(QDir(folder).filePath(u"PED01.txt"_s))
                || QFileInfo::exists(QDir(folder).filePath(u"CLI01.txt"_s));
            // A run publishes only after its commit.
            const routing::Commit commit
                = marked || published ? routing::Commit::Through : routing::Commit::NotThrough;
            const routing::StagedFiles r = recover(folder, commit);
            EXPECT_TRUE(r.failed.isEmpty() && r.untouched.isEmpty() && r.setAside.empty())
                << r.failed.join(u' ').toStdString() << r.untouched.join(u' ').toStdString();
            if (flushedOnly) {
                ASSERT_EQ(r.left.size(), 1u);
                EXPECT_EQ(r.left[0].why, routing::StagedFiles::Left::Why::Uncertain);
                QStringList said = r.left[0].files;
                said.sort();
                EXPECT_EQ(said,
                    (QStringList { QDir(folder).filePath(u"CLI01.txt.gerando"_s),
                        QDir(folder).filePath(u"PED01.txt.gerando"_s) }));
                continue;
            }
            EXPECT_TRUE(r.left.empty());
            QStringList now = inFolder(folder);
            // A list killed before its first line says nothing, and blocks nothing.
            now.removeIf([&](const QString &f) {
                return f.endsWith(u".tmp"_s) && QFileInfo(QDir(folder).filePath(f)).size() == 0;
            });
            if (commit == routing::Commit::Through) {
                EXPECT_EQ(now, (QStringList { u"CLI01.txt"_s, u"PED01.txt"_s }));
                EXPECT_EQ(
                    readFile(QDir(folder).filePath(u"PED01.txt"_s)), QByteArray("pedidos\r\n"));
                EXPECT_EQ(
                    readFile(QDir(folder).filePath(u"CLI01.txt"_s)), QByteArray("clientes\r\n"));
            } else {
                EXPECT_EQ(now, QStringList {});
                // The names are free: the next run draws them.
                routing::FileRun next;
                EXPECT_TRUE(next.claim(QDir(folder).filePath(u"PED01.txt"_s)));
                EXPECT_TRUE(next.claim(QDir(folder).filePath(u"CLI01.txt"_s)));
            }
        }
        QDir(folder).removeRecursively();
    }
}

// What the recovery does with a killed run, from what it knows of it alone: a live run is never
// touched, a damaged list is set aside, a decision written before (or the user's answer) stands
// whatever the bookkeeping reads now, and otherwise the commit's answer settles a gone run or
// the user is asked.
TEST(KilledRun, TheRecoveryDecidesByWhatItKnowsOfTheRun)
{
    using routing::Commit;
    using routing::Settle;
    using Do = routing::Recovery::Do;
    using Why = routing::StagedFiles::Left::Why;
    struct Case {
        const char *label;
        bool locked, here, gone, damaged;
        Commit commit;
        std::optional<Settle> answer; // written before, or the user's
        Do what;
        Why why = Why::Going;
    };
    const std::optional<Settle> none;
    const Case cases[] = {
        { "locked, its commit through", true, true, false, false, Commit::Through, none,
            Do::Leave },
        { "locked, a decision written before", true, false, true, false, Commit::Unknown,
            Settle::Publish, Do::Leave },
        { "locked and past its bound", true, true, false, true, Commit::Through, none, Do::Leave },
        { "past its bound, its commit through", false, true, true, true, Commit::Through, none,
            Do::SetAside },
        { "past its bound, a decision written", false, true, true, true, Commit::Unknown,
            Settle::Publish, Do::SetAside },
        { "a mark no run writes", false, true, true, false, Commit::Damaged, none, Do::SetAside },
        { "a mark no run writes, a decision written", false, true, true, false, Commit::Damaged,
            Settle::Remove, Do::SetAside },
        { "through, this station's process alive", false, true, false, false, Commit::Through, none,
            Do::Publish },
        { "through, another station's of an hour ago", false, false, false, false, Commit::Through,
            none, Do::Publish },
        { "through, gone", false, true, true, false, Commit::Through, none, Do::Publish },
        { "not through, gone", false, true, true, false, Commit::NotThrough, none, Do::Remove },
        { "not through, another station's a day old", false, false, true, false, Commit::NotThrough,
            none, Do::Remove },
        { "not through, this station's process alive", false, true, false, false,
            Commit::NotThrough, none, Do::Leave, Why::Going },
        { "not through, another station's of an hour ago", false, false, false, false,
            Commit::NotThrough, none, Do::Ask, Why::OtherStation },
        { "not told, another station's of an hour ago", false, false, false, false, Commit::Unknown,
            none, Do::Ask, Why::OtherStation },
        { "not told, gone", false, true, true, false, Commit::Unknown, none, Do::Ask,
            Why::Uncertain },
        { "its rows all gone, gone", false, true, true, false, Commit::Absent, none, Do::Ask,
            Why::NotRecorded },
        { "not told, answered Sim", false, true, true, false, Commit::Unknown, Settle::Publish,
            Do::Publish },
        { "not told, answered Não", false, true, true, false, Commit::Unknown, Settle::Remove,
            Do::Remove },
        { "not told, answered Cancelar", false, true, true, false, Commit::Unknown, Settle::Leave,
            Do::Leave, Why::Uncertain },
        { "another station's, answered to remove", false, false, false, false, Commit::NotThrough,
            Settle::Remove, Do::Remove },
        { "another station's, left by the user", false, false, false, false, Commit::NotThrough,
            Settle::Leave, Do::Leave, Why::OtherStation },
        // A settling cut short is finished as it began, whatever the bookkeeping reads since.
        { "published before, its rows since all gone", false, true, true, false, Commit::Absent,
            Settle::Publish, Do::Publish },
        { "published before, read now as not through", false, true, true, false, Commit::NotThrough,
            Settle::Publish, Do::Publish },
        { "removed before, read now as through", false, true, true, false, Commit::Through,
            Settle::Remove, Do::Remove },
        { "removed before, another station's of an hour ago", false, false, false, false,
            Commit::Unknown, Settle::Remove, Do::Remove },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        routing::RunState state;
        state.locked = c.locked;
        state.here = c.here;
        state.gone = c.gone;
        state.damaged = c.damaged;
        state.commit = c.commit;
        state.answer = c.answer;
        const routing::Recovery r = routing::decideRecovery(state);
        EXPECT_EQ(int(r.what), int(c.what));
        if (c.what == Do::Leave || c.what == Do::Ask) {
            EXPECT_EQ(int(r.why), int(c.why));
        }
    }
}

constexpr const char *kSettleAnswer = "VK_TEST_SETTLE_ANSWER";

// A recovery in a child process that cannot tell its run's commit, answered as the case says,
// for the shim to kill at one of its changes in the folder.
TEST(KilledRun, DISABLED_SettlesAndIsKilled)
{
    const routing::Settle answer = qEnvironmentVariable(kSettleAnswer) == u"publish"_s
        ? routing::Settle::Publish
        : routing::Settle::Remove;
    routing::publishStagedFiles(
        qEnvironmentVariable(kKillFolder), [](const QString &) { return routing::Commit::Unknown; },
        [&](const routing::StagedFiles::Left &) { return answer; });
}

// A run whose commit cannot be told (its bookkeeping reads the same either way, or its list was
// cut), its settling answered each way and killed at each of its changes in the folder. Until the
// answer is on the run's list no file is touched and the next opening asks again; from then on the
// next opening finishes it as it was answered, whatever it would answer now, and says what was done
// before apart from what it did. Never half of either.
TEST(KilledRun, AnUncertainRunsSettlingIsFinishedAsAnsweredWhereverItIsKilled)
{
    using routing::Settle;
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Exportação São João"_s);
    const QStringList names = { u"CLI01.txt"_s, u"PED01.txt"_s };
    const auto path = [&](const QString &name) { return QDir(folder).filePath(name); };
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    const auto lists = [&] { return inFolder(folder).filter(QRegularExpression(u"\\.lista$"_s)); };
    for (const bool cut : { false, true })
        for (const Settle answer : { Settle::Publish, Settle::Remove }) {
            const bool publish = answer == Settle::Publish;
            SCOPED_TRACE(
                std::string(cut ? "its list cut within its mark line" : "its commit not told")
                + (publish ? ", answered Sim" : ", answered Não"));
            const std::vector<std::string> env
                = { std::string(kSettleAnswer) + (publish ? "=publish" : "=remove") };
            const QStringList answered = publish ? names : QStringList {};
            const QStringList otherWay = publish ? QStringList {} : names;
            const auto fresh = [&] {
                QDir(folder).removeRecursively();
                if (!QDir().mkpath(folder) || !killedRun(folder, "after")) return false;
                QFile list(QDir(folder).filePath(lists().value(0)));
                return !cut || list.resize(list.size() - 10);
            };
            const QString log = dir.filePath(u"changes.log"_s);
            QFile::remove(log);
            ASSERT_TRUE(fresh());
            ASSERT_FALSE(runKilledAt(folder, 0, log, "KilledRun.DISABLED_SettlesAndIsKilled", env));
            ASSERT_EQ(inFolder(folder), answered);
            const long changes = readFile(log).count('\n');
            ASSERT_GE(changes, 6);
            for (long at = 1; at <= changes; ++at) {
                SCOPED_TRACE("killed before change " + std::to_string(at) + " of "
                    + std::to_string(changes));
                ASSERT_TRUE(fresh());
                ASSERT_TRUE(
                    runKilledAt(folder, at, {}, "KilledRun.DISABLED_SettlesAndIsKilled", env));
                const QStringList listed = lists();
                const bool decided
                    = !listed.isEmpty() && readFile(path(listed.value(0))).contains("\"settle\"");
                // What the killed settling did: nothing before its answer was written.
                QStringList before;
                for (const QString &name : names)
                    if (!QFileInfo::exists(path(name + u".gerando"_s)))
                        before << path(publish ? name : name + u".gerando"_s);
                EXPECT_TRUE(decided || listed.isEmpty() || before.isEmpty())
                    << "a file was touched before the answer was written";
                int asked = 0;
                const routing::StagedFiles r = routing::publishStagedFiles(
                    folder, [](const QString &) { return routing::Commit::Unknown; },
                    [&](const routing::StagedFiles::Left &) {
                        ++asked;
                        return publish ? Settle::Remove : Settle::Publish;
                    });
                const bool asAnswered = decided || listed.isEmpty();
                EXPECT_EQ(asked, asAnswered ? 0 : 1);
                EXPECT_EQ(inFolder(folder), asAnswered ? answered : otherWay);
                if (QFileInfo::exists(path(u"PED01.txt"_s))) {
                    EXPECT_EQ(readFile(path(u"PED01.txt"_s)), QByteArray("pedidos\r\n"));
                }
                EXPECT_TRUE(r.failed.isEmpty() && r.untouched.isEmpty() && r.notRemoved.isEmpty()
                    && r.setAside.empty() && r.left.empty());
                if (!decided) {
                    EXPECT_TRUE(r.resumed.empty());
                    continue;
                }
                ASSERT_EQ(r.resumed.size(), 1u);
                EXPECT_EQ(int(r.resumed[0].settle), int(answer));
                EXPECT_TRUE(r.resumed[0].asked);
                EXPECT_EQ(sorted(r.resumed[0].done), sorted(before));
                QStringList now;
                for (const QString &name : names)
                    if (!before.contains(path(publish ? name : name + u".gerando"_s)))
                        now << path(publish ? name : name + u".gerando"_s);
                EXPECT_EQ(sorted(r.resumed[0].now), sorted(now));
            }
        }
}

// A run's own publication checks what the recovery checks: a staged file changed or replaced
// between the flush before the commit and the rename is not published, and is said; a file that
// did not take its name keeps the run's list, so that the next opening tries it again.
TEST(KilledRun, APublishChecksWhatItFlushed)
{
    struct Case {
        const char *label;
        std::function<void(const QString &staged)> change;
        QString said; // in the failure, beside the file's staged name
    };
    const Case cases[] = {
        { "appended to",
            [](const QString &staged) {
                QFile f(staged);
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write("mais\r\n");
            },
            u"foi alterado depois de gravado"_s },
        { "replaced by another file of its size",
            [](const QString &staged) {
                ASSERT_TRUE(QFile::remove(staged));
                writeFile(staged, "PEDIDOS\r\n");
            },
            u"foi alterado depois de gravado"_s },
        { "its name taken by another program",
            [](const QString &staged) { writeFile(staged.chopped(8), "de outro programa"); },
            u"não recebeu o seu nome"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString ped = dir.filePath(u"PED01.txt"_s), cli = dir.filePath(u"CLI01.txt"_s);
        QString failure;
        {
            routing::FileRun run;
            routing::writeWholeFile(ped, "pedidos\r\n");
            routing::writeWholeFile(cli, "clientes\r\n");
            run.prepareCommit(u"marca"_s);
            c.change(ped + u".gerando"_s);
            try {
                run.publish();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        }
        EXPECT_TRUE(failure.contains(ped + u".gerando"_s) && failure.contains(c.said))
            << failure.toStdString() << failure.toStdString();
        EXPECT_EQ(readFile(cli), QByteArray("clientes\r\n"));
        EXPECT_TRUE(QFileInfo::exists(ped + u".gerando"_s));
        EXPECT_EQ(inFolder(dir.path()).filter(u".lista"_s).size(), 1);
        // The next opening: the list says its run committed, whatever its mark tells (here
        // nothing); the file is said again, not lost.
        const routing::StagedFiles r = recover(dir.path(), routing::Commit::Unknown);
        EXPECT_TRUE(r.left.empty());
        EXPECT_EQ(r.untouched.size() + r.failed.size(), 1);
        EXPECT_TRUE(r.published.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(ped + u".gerando"_s));
        EXPECT_EQ(inFolder(dir.path()).filter(u".lista"_s).size(), 1);
    }
}

// A station's id: its machine id and the station file IT made for it, with its host name, so
// that two stations cloned from one image (one machine id, or one station file copied) do not
// share it; without a machine id, a file made once and kept, the same after a restart. A
// hand-written id is kept as it stands; one that cannot be used is refused, said, and left as it
// is (never replaced).
TEST(StationId, TellsStationsApartAndKeepsWhatITWrote)
{
    struct Case {
        const char *label;
        bool machineId;
        QByteArray it;      // the station file beside the settings; null: none
        QString expected;   // the id; "*" for an id made (a UUID), "M" the machine id
        QString refused {}; // in what the user reads; empty: nothing refused
    };
    const Case cases[] = {
        { "the machine id", true, {}, u"M/caixa1"_s },
        { "the machine id and IT's station file", true, "estacao-07\n", u"M/estacao-07/caixa1"_s },
        { "a short id written by hand, without a machine id", false, "cx7", u"cx7/caixa1"_s },
        { "blanks and the line's end around it", false, "  cx 7 \r\n", u"cx 7/caixa1"_s },
        { "accented", false, "Expedição 2\n", u"Expedição 2/caixa1"_s },
        { "none, without a machine id", false, {}, u"*/caixa1"_s },
        { "an empty file", false, "", u"*/caixa1"_s, u"está vazio"_s },
        { "two lines", false, "cx7\ncx8\n", u"*/caixa1"_s, u"tem mais de uma linha"_s },
        { "a control character", false, "cx\t7\n", u"*/caixa1"_s, u"tem caracteres de controle"_s },
        { "too long", false, QByteArray(200, 'x'), u"*/caixa1"_s, u"tem mais de 128 caracteres"_s },
        { "not UTF-8", false, "cx\xe7\xe3o\n", u"*/caixa1"_s, u"não é um texto em UTF-8"_s },
        { "refused beside a machine id", true, "", u"M/caixa1"_s, u"está vazio"_s },
    };
    const QString uuid = u"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"_s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString mid = dir.filePath(u"machine-id"_s);
        if (c.machineId) writeFile(mid, "0123456789abcdef0123456789abcdef\n");
        const QString it = dir.filePath(u"lib/R40718_KP63925.estacao"_s);
        const QString user = dir.filePath(u"usuario/estacao"_s);
        ASSERT_TRUE(QDir().mkpath(dir.filePath(u"lib"_s)));
        if (!c.it.isNull()) writeFile(it, c.it);
        const routing::StationId id = routing::stationId({ mid }, { it, user }, u"caixa1"_s);
        QString expected = QRegularExpression::escape(c.expected)
                               .replace(u"M"_s, u"0123456789abcdef0123456789abcdef"_s)
                               .replace(u"\\*"_s, uuid);
        EXPECT_TRUE(QRegularExpression(u"^"_s + expected + u"$"_s).match(id.id).hasMatch())
            << id.id.toStdString();
        // The same after a restart; another host name, another id.
        EXPECT_EQ(routing::stationId({ mid }, { it, user }, u"caixa1"_s).id, id.id);
        EXPECT_NE(routing::stationId({ mid }, { it, user }, u"caixa2"_s).id, id.id);
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(id.refused.isEmpty()) << id.refused.toStdString();
        } else {
            EXPECT_TRUE(id.refused.contains(it) && id.refused.contains(c.refused))
                << id.refused.toStdString();
        }
        // What IT wrote stays as it is; an id is made only where none was written.
        if (!c.it.isNull()) {
            EXPECT_EQ(readFile(it), c.it);
        }
        EXPECT_EQ(QFileInfo::exists(user), !c.machineId && !c.refused.isEmpty());
        EXPECT_EQ(QFileInfo::exists(it), !c.it.isNull() || !c.machineId);
    }

    // A folder that cannot be written: the next place.
    QTemporaryDir dir;
    const QString none = dir.filePath(u"nenhum"_s), other = dir.filePath(u"usuario/estacao"_s);
    const QString second
        = routing::stationId({ none }, { u"/proc/nao-existe/estacao"_s, other }, u"caixa1"_s).id;
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(
        routing::stationId({ none }, { u"/proc/nao-existe/estacao"_s, other }, u"caixa1"_s).id,
        second);
}

// A disk that takes the bytes and refuses them when they are flushed (an ext4 image whose own
// storage, a small tmpfs, is full: the error comes at fsync, as a share's may come at close):
// the file is not published, and the user is told why.
TEST(FullDisk, AFileTheDiskRefusesAtItsFlushIsNotPublished)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    QTemporaryDir dir;
    const QString store = dir.filePath(u"store"_s), disk = dir.filePath(u"disk"_s);
    QDir().mkpath(store);
    QDir().mkpath(disk);
    const auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit
            && p.exitCode() == 0;
    };
    if (!run(u"mount"_s, { u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s, store }))
        GTEST_SKIP() << "no tmpfs mount here";
    const QString image = QDir(store).filePath(u"disk.img"_s);
    bool mounted = false;
    {
        QFile f(image);
        if (f.open(QIODevice::WriteOnly)) f.resize(64 << 20);
    }
    if (run(u"mkfs.ext4"_s, { u"-q"_s, u"-F"_s, image })
        && run(u"mount"_s, { u"-o"_s, u"loop"_s, image, disk })) {
        mounted = true;
        // The tmpfs's last free pages go to a filler: the image can take no more blocks.
        QFile filler(QDir(store).filePath(u"filler"_s));
        if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) { }
        }
        const QString path = QDir(disk).filePath(u"PED03.txt"_s);
        try {
            routing::writeWholeFile(path, QByteArray(512 << 10, 'p'));
            ADD_FAILURE() << "published a file the disk did not take";
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(u"Não foi possível gravar"_s))
                << e.what();
        }
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(path + u".gerando"_s));
        run(u"umount"_s, { disk });
    }
    run(u"umount"_s, { store });
    if (!mounted) GTEST_SKIP() << "no loop-mounted ext4 here";
}

} // namespace
