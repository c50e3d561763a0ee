// A Gerar killed in its commit (a child process of the test, killed there): its files are
// exactly those of what it recorded, whatever the host edits meanwhile. A program of its own: each
// case runs a child Gerar to its commit, which is most of the route form's tests' time.
#include "db/Query.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/NumEdit.h"
#include "framework/U_Erro.h"
#include "framework/U_Library.h"
#include "monitoring/U_IntegracaoMonitoramentoViagens.h"
#include "routing/form/CargaInicialPage.h"
#include "routing/form/RoteirizadosPage.h"
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/form/U_RoteirizadosDetalhes.h"
#include "routing/lookups/U_CEP.h"
#include "routing/lookups/WS_CEP.h"
#include "routing/plannerfiles/PlannerFileQueries.h"
#include "routing/plannerfiles/RunBookkeeping.h"
#include "routing/returns/U_ImportacaoRoadnetRotas.h"
#include "routing/returns/U_ImportacaoVisilogRotas.h"
#include "tests/framework/forms/FormDriver.h"
#include "tests/platform/office/WorkbookReader.h"
#include "tests/routing/SendingFormat.h"
#include "tests/routing/form/OpenForm.h"
#include "tests/support/UserInput.h"
#include "tests/support/database/PlanCheck.h"
#include "tests/support/database/TestDatabase.h"
#include "tests/support/http/FakePeer.h"
#include "text/Characters.h"
#include "text/DateTime.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest/QTest>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;
using testsupport::whenModal;

using routingtest::kReset;
using routingtest::OpenForm;
using routingtest::readBytes;
using routingtest::RoutePlanningForm;

namespace {

// ---- a Gerar killed in its commit -----------------------------------------------------------

// The child's part: a Gerar of one order of a company, on the Pendentes page or (sent again) on
// Enviados, which blocks in its COMMIT until the parent kills it there. The company, the order
// and the page come from the environment.
constexpr const char *kGerarCompany = "VK_TEST_GERAR_COMPANY";
constexpr const char *kGerarOrder = "VK_TEST_GERAR_ORDER";
constexpr const char *kGerarAgain = "VK_TEST_GERAR_AGAIN";

using KilledGerar = OpenForm;

TEST_F(KilledGerar, DISABLED_GerarsUntilKilledInItsCommit)
{
    chooseCompany(qEnvironmentVariableIntValue(kGerarCompany));
    const bool again = qEnvironmentVariableIsSet(kGerarAgain);
    showPage(again ? form->tabPedidoEnviado : form->tabPedidoPendente);
    for (const QString &order : qEnvironmentVariable(kGerarOrder).split(u','))
        tick(again ? form->cxGridEnviadosDBTV : form->cxGridPendentesDBTV, order.toInt());
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    ADD_FAILURE() << "the Gerar ended: " << texts().join(u'\n').toStdString();
}

// Every COMMIT that wrote an order's bookkeeping waits, in a deferred trigger, for an advisory
// lock this object holds; a child process of the test runs a Gerar into that wait and is killed
// (SIGKILL) there. Then its session's commit goes through (the lock is let go) or not (the
// session is ended first), as a connection dropped before or after the server committed.
class CommitHeld {
public:
    explicit CommitHeld(testdb::HostConnection &host)
        : host_(host)
    {
        locker_.exec(u"SELECT pg_advisory_lock(5050)"_s);
        host_.exec(u"CREATE FUNCTION velka_ven.commit_retido() RETURNS trigger LANGUAGE plpgsql "
                   u"AS $$ BEGIN PERFORM pg_advisory_xact_lock(5050); RETURN NULL; END $$; "
                   u"CREATE CONSTRAINT TRIGGER commit_retido AFTER INSERT OR UPDATE ON "
                   u"velka_ven.pedido_integracao DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                   u"EXECUTE FUNCTION velka_ven.commit_retido();"_s);
    }
    ~CommitHeld()
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (backend_ > 0) end(false);
        host_.exec(u"DROP TRIGGER IF EXISTS commit_retido ON velka_ven.pedido_integracao; "
                   u"DROP FUNCTION IF EXISTS velka_ven.commit_retido();"_s);
        locker_.exec(u"SELECT pg_advisory_unlock_all()"_s);
        std::remove(output_.c_str());
    }

    // Runs the child's Gerar of `orders` of `company` until its COMMIT waits; false (with the
    // child's output in the failure) when it ended before. The lock is this test database's:
    // test processes sharing the cluster hold their own.
    bool gerarUntilTheCommit(int company, const QString &orders, bool again = false)
    {
        char path[] = "/tmp/vk-gerar-XXXXXX";
        const int out = mkstemp(path);
        if (out < 0) return false;
        output_ = path;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
        char exe[4096] = {};
        if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return false;
        std::string also = "--gtest_also_run_disabled_tests";
        std::string only = "--gtest_filter=KilledGerar.DISABLED_GerarsUntilKilledInItsCommit";
        char *argv[] = { exe, also.data(), only.data(), nullptr };
        qputenv(testdb::kChildDatabase, testdb::databaseName().toUtf8());
        qputenv(kGerarCompany, QByteArray::number(company));
        qputenv(kGerarOrder, orders.toUtf8());
        if (again) qputenv(kGerarAgain, "1");
        const int spawned = posix_spawn(&child_, exe, &actions, nullptr, argv, environ);
        for (const char *name : { testdb::kChildDatabase, kGerarCompany, kGerarOrder, kGerarAgain })
            qunsetenv(name);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out);
        if (spawned != 0) return false;
        // Waits for the lock, not for a time: the deadline only keeps a broken child from
        // hanging the suite.
        const QDeadlineTimer deadline(std::chrono::minutes(3));
        while (!deadline.hasExpired()) {
            backend_ = watcher_
                           .scalar(u"SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND "
                                   u"objid = 5050 AND NOT granted AND database = (SELECT oid "
                                   u"FROM pg_database WHERE datname = current_database())"_s)
                           .toInt();
            if (backend_ > 0) return true;
            if (waitpid(child_, nullptr, WNOHANG) == child_) {
                child_ = 0;
                ADD_FAILURE() << "the child ended before its commit:\n" << childOutput();
                return false;
            }
            QThread::msleep(20);
        }
        ADD_FAILURE() << "the child's commit never came:\n" << childOutput();
        return false;
    }

    // Kills the child, then lets its session's COMMIT go through or ends the session first.
    void killChild(bool commitGoesThrough)
    {
        kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << childOutput();
        child_ = 0;
        end(commitGoesThrough);
    }

private:
    void end(bool commitGoesThrough)
    {
        if (commitGoesThrough)
            locker_.exec(u"SELECT pg_advisory_unlock(5050)"_s);
        else
            watcher_.exec(u"SELECT pg_terminate_backend(%1)"_s.arg(backend_));
        const QDeadlineTimer deadline(std::chrono::minutes(1));
        while (!deadline.hasExpired()
            && watcher_.scalar(
                   u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_s.arg(backend_))
                != u"0"_s)
            QThread::msleep(20);
        backend_ = 0;
    }
    std::string childOutput() const
    {
        QFile f(QString::fromStdString(output_));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    testdb::HostConnection &host_;
    testdb::HostConnection locker_, watcher_;
    pid_t child_ = 0;
    int backend_ = 0;
    std::string output_;
};

// A PathFind Gerar of order 2003 killed in its commit, in the users' folders (short; long enough
// that the recorded names of a day's files are cut to one; accented past the column's 100 bytes),
// its commit gone through or not, the name it drew recorded before by an earlier run of 2002
// (whose files the planner has since taken) or not. The next opening of the form finishes it:
// the files are the run's exactly when its orders are recorded.
TEST_F(RoutePlanningForm, AGerarKilledInItsCommitLeavesFilesExactlyWhenItRecorded)
{
    const QString base = exportDir.path() + u'/';
    struct Shape {
        const char *label;
        QString folder;
    };
    const Shape shapes[] = {
        { "short ASCII", base + u"exp"_s },
        { "ASCII of 80 characters", base + QString(80 - base.size(), u'x') },
        { "accented past 100 bytes",
            base + u"Exportação Roteirização São João - Açougue Irmãos Araújo"_s },
    };
    const QString day = host->scalar(u"SELECT to_char(current_date, 'DD-MM-YYYY')"_s);
    const auto inFolder = [](const QString &folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    for (const Shape &shape : shapes)
        for (const bool committed : { true, false })
            for (const bool earlier : { false, true }) {
                SCOPED_TRACE(std::string(shape.label)
                    + (committed ? ", committed" : ", not committed")
                    + (earlier ? ", a name an earlier run recorded" : ""));
                ASSERT_TRUE(QDir().mkpath(shape.folder));
                useExportFolder(2, shape.folder);
                chooseCompany(2);
                const QString ped
                    = QDir(shape.folder).filePath(u"REMESSA_PEDIDO-"_s + day + u".txt"_s);
                const QString recorded = text::cutToColumn(ped, 100);
                if (earlier) {
                    showPage(form->tabPedidoPendente);
                    tick(form->cxGridPendentesDBTV, 2002);
                    script.answer(ui::Button::Yes);
                    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
                    ASSERT_TRUE(texts().contains(u"Arquivos gerados com sucesso!"_s));
                    ASSERT_TRUE(QFileInfo::exists(ped));
                    for (const QString &f : inFolder(shape.folder)) // the planner takes them
                        QFile::remove(QDir(shape.folder).filePath(f));
                }
                script.messages.clear();
                {
                    CommitHeld held(*host);
                    ASSERT_TRUE(held.gerarUntilTheCommit(2, u"2003"_s));
                    EXPECT_EQ(inFolder(shape.folder).filter(u".gerando"_s).size(), 3)
                        << inFolder(shape.folder).join(u' ').toStdString();
                    held.killChild(committed);
                }

                const QStringList staged = inFolder(shape.folder).filter(u".gerando"_s);
                // Not committed, its rows are not there: the user is asked, and removes them.
                if (!committed) script.answer(ui::Button::Yes);
                host->exec(u"CALL velka.pkg_velka__set_empresa(2)"_s);
                ExFIntegracaoPedidosRoteirizacaoImpl(false);
                TF_IntegracaoPedidosRoteirizacao *next = F_IntegracaoPedidosRoteirizacao;
                host->exec(u"CALL velka.pkg_velka__set_empresa(1)"_s);

                const QStringList expected = committed
                    ? QStringList { u"REMESSA_CLIENTE-"_s + day + u".txt"_s,
                          u"REMESSA_PEDIDO-"_s + day + u".txt"_s,
                          u"REMESSA_PRODUTO-"_s + day + u".txt"_s }
                    : QStringList {};
                EXPECT_EQ(inFolder(shape.folder), expected)
                    << inFolder(shape.folder).join(u' ').toStdString();
                if (committed) {
                    EXPECT_TRUE(readBytes(ped).contains("2003"));
                }
                QStringList rows;
                if (earlier) rows << u"2002 E "_s + recorded;
                if (committed) rows << u"2003 E "_s + recorded;
                EXPECT_EQ(host->scalar(u"SELECT string_agg(sequencial_pedido || ' ' || "
                                       u"situacao_integracao || ' ' || nome_arquivo, ',' ORDER BY "
                                       u"sequencial_pedido) FROM velka_ven.pedido_integracao "
                                       u"WHERE id_pedido_integracao > 3"_s),
                    rows.join(u','));
                if (committed) {
                    EXPECT_EQ(script.messages.size(), 1) << texts().join(u'\n').toStdString();
                    const QString said = texts().value(0);
                    EXPECT_TRUE(said.startsWith(u"Uma geração anterior foi interrompida depois de "
                                                u"registrar os pedidos como enviados, antes de "
                                                u"terminar de gravar os seus arquivos. Os arquivos "
                                                u"foram gravados agora:\r"_s))
                        << said.toStdString();
                    for (const QString &f : expected)
                        EXPECT_TRUE(said.contains(QDir(shape.folder).filePath(f)))
                            << f.toStdString();
                } else {
                    ASSERT_EQ(script.messages.size(), 1) << texts().join(u'\n').toStdString();
                    const QString asked = texts().value(0);
                    EXPECT_TRUE(asked.startsWith(u"Uma geração anterior foi interrompida, e os "
                                                 u"seus pedidos não estão registrados como "
                                                 u"enviados"_s))
                        << asked.toStdString();
                    for (const QString &f : staged)
                        EXPECT_TRUE(asked.contains(QDir(shape.folder).filePath(f)))
                            << f.toStdString();
                }
                next->close();
                host->exec(QString::fromUtf8(kReset));
                QDir(shape.folder).removeRecursively();
            }
}

// A PathFind Gerar of orders 2002 and 2003 killed in its commit, in the users' folders, and what
// happens before the next opening: the host deletes one or both of its rows (an order taken back
// to be sent again) or names another file in one; a staged file is changed; the run's list is
// cut. The commit is told by the run's rows alone, an uncertain answer keeps the files under the
// names they have and asks, and every file is in what the user reads.
TEST_F(RoutePlanningForm, AKilledGerarsFilesAreToldByItsRowsWhateverTheHostEdits)
{
    const QString base = exportDir.path() + u'/';
    const QString shapes[] = { base + u"exp"_s, base + QString(80 - base.size(), u'x'),
        base + u"Exportação Roteirização São João - Açougue Irmãos Araújo"_s };
    const QString day = host->scalar(u"SELECT to_char(current_date, 'DD-MM-YYYY')"_s);
    const QStringList files = { u"REMESSA_CLIENTE-"_s + day + u".txt"_s,
        u"REMESSA_PEDIDO-"_s + day + u".txt"_s, u"REMESSA_PRODUTO-"_s + day + u".txt"_s };
    const QStringList staged
        = { files[0] + u".gerando"_s, files[1] + u".gerando"_s, files[2] + u".gerando"_s };
    const QString through = u"Uma geração anterior foi interrompida depois de registrar os "
                            u"pedidos como enviados"_s;
    const QString notRecorded = u"Uma geração anterior foi interrompida, e os seus pedidos não "
                                u"estão registrados como enviados"_s;
    const QString uncertain = u"Uma geração anterior foi interrompida ao registrar os pedidos "
                              u"como enviados, e não é possível saber"_s;
    struct Case {
        const char *label;
        bool committed;
        const char *hostEdit; // SQL the host runs before the next opening
        std::function<void(const QString &folder)> edit {}; // what else happens
        ui::Button answer = ui::Button::None;               // to the question, when asked
        QStringList expected {};                            // the folder, lists aside
        QString rows {};                                    // the orders with a row
        QStringList said {};                                // how each text begins
        QStringList named {};                               // files the texts name
        QString also {}, andAlso {};                        // what else they say
    };
    const auto appendTo = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append)) << path.toStdString();
        f.write("9999\r\n");
    };
    const auto cutList = [](const QString &folder) {
        const QStringList lists
            = QDir(folder).entryList({ u".gerar_*.lista"_s }, QDir::Files | QDir::Hidden);
        ASSERT_EQ(lists.size(), 1);
        QFile f(QDir(folder).filePath(lists[0]));
        ASSERT_TRUE(f.resize(f.size() - 10));
    };
    // The run's list made another station's (its host name), written `hours` ago.
    const auto otherStation = [](int hours) {
        return [hours](const QString &folder) {
            const QStringList lists
                = QDir(folder).entryList({ u".gerar_*.lista"_s }, QDir::Files | QDir::Hidden);
            ASSERT_EQ(lists.size(), 1);
            const QByteArray host = QSysInfo::machineHostName().toUtf8();
            QFile f(QDir(folder).filePath(lists[0]));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            bytes.replace("/" + host + "\"", "/outra-" + host + "\"");
            bytes.replace("\"station\":\"" + host, "\"station\":\"outra-" + host);
            ASSERT_TRUE(f.resize(0) && f.seek(0) && f.write(bytes) == bytes.size() && f.flush());
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-hours * 3600),
                QFileDevice::FileModificationTime));
        };
    };
    // The run's list as a line edited by `edit` (a list changed by hand or by damage).
    const auto editList = [](const QString &folder, const std::function<void(QByteArray &)> &edit) {
        const QStringList lists
            = QDir(folder).entryList({ u".gerar_*.lista"_s }, QDir::Files | QDir::Hidden);
        ASSERT_EQ(lists.size(), 1);
        QFile f(QDir(folder).filePath(lists[0]));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        edit(bytes);
        ASSERT_TRUE(f.resize(0) && f.seek(0) && f.write(bytes) == bytes.size() && f.flush());
    };
    // The mark's ranges followed by `more` ranges far above any key drawn.
    const auto moreRanges = [&](int more) {
        return [&, more](const QString &folder) {
            editList(folder, [more](QByteArray &bytes) {
                QByteArray ranges;
                for (int i = 0; i < more; ++i)
                    ranges += ",[\\\"" + QByteArray::number(1000000000 + 2 * i) + "\\\",\\\""
                        + QByteArray::number(1000000000 + 2 * i) + "\\\"]";
                const qsizetype at = bytes.indexOf("]],\\\"name\\\"");
                ASSERT_GT(at, 0) << bytes.toStdString();
                bytes.insert(at + 1, ranges);
            });
        };
    };
    // Killed in its settling, once its answer was on its list and its first file settled.
    const auto settlingKilled = [&](const char *settle, bool publish) {
        return [&, settle, publish](const QString &folder) {
            cutList(folder);
            editList(folder, [settle](QByteArray &bytes) {
                bytes += "\n{\"settle\":\"" + QByteArray(settle) + "\",\"asked\":true}\n";
            });
            const QString first = QDir(folder).filePath(staged[0]);
            ASSERT_TRUE(publish ? QFile::rename(first, first.chopped(8)) : QFile::remove(first));
        };
    };
    const QString resumedPublish = u"Uma geração anterior foi interrompida, e a gravação dos seus "
                                   u"arquivos com os seus nomes, como você respondeu, não terminou "
                                   u"da última vez; ela terminou agora.\rEste arquivo já tinha "
                                   u"recebido o seu nome:\r"_s;
    const QString resumedRemove = u"Uma geração anterior foi interrompida, e a exclusão dos seus "
                                  u"arquivos, como você respondeu, não terminou da última vez; ela "
                                  u"terminou agora.\rEste arquivo já tinha sido excluído:\r"_s;
    const QString asideOne = u"Uma lista de arquivos de geração não pôde ser lida e foi posta de "
                             u"lado, com este nome:\r"_s;
    const Case cases[] = {
        { "committed", true, "", {}, ui::Button::None, files, u"2002,2003"_s, { through }, files },
        // Keys of the run drawn again (a sequence set back, an import that keeps its keys): the
        // rows are another's file's, and tell nothing of this run.
        { "not committed, its keys written again by another", false,
            "INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido, "
            "situacao_pedido, situacao_integracao, nome_arquivo) SELECT s.last_value - g, "
            "1001 + g, 'L', 'E', 'OUTRO.txt' FROM velka_ven.sq_pedido_integracao s, "
            "generate_series(0, 1) g",
            {}, ui::Button::Yes, {}, u"1001,1002"_s, { notRecorded }, staged },
        { "committed, its list grown past its bound", true, "",
            [&](const QString &folder) {
                editList(folder, [](QByteArray &bytes) {
                    for (int i = 0; i < 40000; ++i)
                        bytes += "{\"claim\":\"N" + QByteArray::number(i)
                            + ".txt\",\"replace\":false,\"id\":{}}\n";
                });
            },
            ui::Button::None, staged, u"2002,2003"_s, { asideOne }, staged,
            u"(grande demais). Os arquivos que ela nomeia ficaram como estão, sem serem "
            u"conferidos:"_s,
            u"Os pedidos desses arquivos estão registrados como enviados: confira-os e "
            u"renomeie-os"_s },
        { "committed, a mark of as many ranges as a run writes", true, "", moreRanges(999),
            ui::Button::None, files, u"2002,2003"_s, { through }, files },
        { "committed, a mark of more ranges than a run writes", true, "", moreRanges(1000),
            ui::Button::None, staged, u"2002,2003"_s, { asideOne }, staged, u"(danificada)"_s,
            u"Não é possível saber se os pedidos desses arquivos estão registrados"_s },
        { "committed, its list cut, killed publishing as answered", true, "",
            settlingKilled("publish", true), ui::Button::None, files, u"2002,2003"_s,
            { resumedPublish }, files, u"Estes arquivos receberam os seus nomes agora:\r"_s },
        { "committed, its list cut, killed removing as answered", true, "",
            settlingKilled("remove", false), ui::Button::None, {}, u"2002,2003"_s,
            { resumedRemove }, staged, u"Estes arquivos foram excluídos agora:\r"_s },
        { "committed, one of its rows deleted", true,
            "DELETE FROM velka_ven.pedido_integracao WHERE sequencial_pedido = 2002", {},
            ui::Button::None, files, u"2003"_s, { through }, files },
        { "committed, both rows deleted, the files removed", true,
            "DELETE FROM velka_ven.pedido_integracao WHERE sequencial_pedido IN (2002, 2003)", {},
            ui::Button::Yes, {}, {}, { notRecorded }, staged },
        { "committed, another file named in a row", true,
            "UPDATE velka_ven.pedido_integracao SET nome_arquivo = 'OUTRO.txt' WHERE "
            "sequencial_pedido = 2003",
            {}, ui::Button::None, files, u"2002,2003"_s, { through }, files },
        { "not committed, the files kept", false, "", {}, ui::Button::No, staged, {},
            { notRecorded }, staged },
        { "committed, a staged file changed", true, "",
            [&](const QString &folder) { appendTo(QDir(folder).filePath(staged[1])); },
            ui::Button::None, { files[0], staged[1], files[2] }, u"2002,2003"_s, { through },
            { files[0], files[2], staged[1] } },
        { "committed, its list cut, the files published", true, "", cutList, ui::Button::Yes, files,
            u"2002,2003"_s, { uncertain }, staged },
        // A station cloned from this one's image: another station, its run maybe going; the
        // user, who knows it is not, has its files removed.
        { "not committed, another station's, the files removed", false, "", otherStation(0),
            ui::Button::Yes, {}, {}, { u"Uma geração da estação outra-"_s }, staged },
        { "not committed, another station's a day ago, the files removed", false, "",
            otherStation(25), ui::Button::Yes, {}, {}, { notRecorded }, staged },
    };
    for (const QString &folder : shapes)
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label + (" in " + folder.toStdString()));
            ASSERT_TRUE(QDir().mkpath(folder));
            useExportFolder(2, folder);
            chooseCompany(2);
            script.messages.clear();
            {
                CommitHeld held(*host);
                ASSERT_TRUE(held.gerarUntilTheCommit(2, u"2002,2003"_s));
                held.killChild(c.committed);
            }
            if (*c.hostEdit) host->exec(QString::fromUtf8(c.hostEdit));
            if (c.edit) c.edit(folder);
            if (c.answer != ui::Button::None) script.answer(c.answer);
            host->exec(u"CALL velka.pkg_velka__set_empresa(2)"_s);
            ExFIntegracaoPedidosRoteirizacaoImpl(false);
            TF_IntegracaoPedidosRoteirizacao *next = F_IntegracaoPedidosRoteirizacao;
            host->exec(u"CALL velka.pkg_velka__set_empresa(1)"_s);

            QStringList now = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            now.removeIf([](const QString &f) {
                return f.endsWith(u".lista"_s) || f.endsWith(u".lista.ignorada"_s);
            });
            QStringList expected = c.expected;
            expected.sort();
            EXPECT_EQ(now, expected) << now.join(u' ').toStdString();
            EXPECT_EQ(host->scalar(u"SELECT string_agg(sequencial_pedido::text, ',' ORDER BY "
                                   u"sequencial_pedido) FROM velka_ven.pedido_integracao WHERE "
                                   u"id_pedido_integracao > 3"_s),
                c.rows);
            EXPECT_EQ(texts().size(), c.said.size()) << texts().join(u'\n').toStdString();
            for (qsizetype i = 0; i < std::min(c.said.size(), texts().size()); ++i)
                EXPECT_TRUE(texts()[i].startsWith(c.said[i])) << texts()[i].toStdString();
            const QString all = texts().join(u'\n');
            for (const QString &f : c.named)
                EXPECT_TRUE(all.contains(QDir(folder).filePath(f))) << f.toStdString();
            for (const QString &text : { c.also, c.andAlso })
                EXPECT_TRUE(all.contains(text)) << text.toStdString();
            if (c.expected == files) {
                EXPECT_TRUE(readBytes(QDir(folder).filePath(files[1])).contains("2003"));
            }
            next->close();
            host->exec(QString::fromUtf8(kReset));
            QDir(folder).removeRecursively();
        }
}

// Order 2003 sent again from Enviados, the run killed in its commit: its rows were there before,
// so its mark is a row whose file name it changes. Where the earlier files are still in the
// folder the run draws "_1", and the bookkeeping tells its commit; where the planner has taken
// them the run draws the same name, the row reads the same either way, and the files of the dead
// run are published whichever it was (the order is sent in both).
TEST_F(RoutePlanningForm, AGerarSentAgainAndKilledInItsCommitIsToldByTheNameItChanges)
{
    struct Case {
        const char *label;
        bool taken;     // the planner took the first run's files
        bool committed; // the killed run's commit went through
        bool published; // its files take their names
        QString said;   // how what the user reads begins
    };
    const QString through = u"Uma geração anterior foi interrompida depois de registrar"_s;
    const QString asked = u"Uma geração anterior foi interrompida ao registrar os pedidos como "
                          u"enviados, e não é possível saber"_s;
    const Case cases[] = {
        { "a new name, committed", false, true, true, through },
        { "a new name, not committed", false, false, false,
            u"Uma geração anterior foi interrompida antes de registrar os pedidos como enviados; "
            u"os arquivos que ela começou a gravar foram excluídos"_s },
        // The rows read the same either way: the user is asked, and has them published.
        { "the same name, committed", true, true, true, asked },
        { "the same name, not committed", true, false, true, asked },
    };
    const QString folder = exportDir.filePath(u"exp"_s);
    const QString day = host->scalar(u"SELECT to_char(current_date, 'DD-MM-YYYY')"_s);
    const QString first = QDir(folder).filePath(u"REMESSA_PEDIDO-"_s + day + u".txt"_s);
    const QString second = QDir(folder).filePath(u"REMESSA_PEDIDO-"_s + day + u"_1.txt"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        useExportFolder(2, folder);
        chooseCompany(2);
        showPage(form->tabPedidoPendente);
        tick(form->cxGridPendentesDBTV, 2003);
        script.answer(ui::Button::Yes);
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        ASSERT_TRUE(QFileInfo::exists(first)) << texts().join(u'\n').toStdString();
        if (c.taken)
            for (const QString &f : QDir(folder).entryList(QDir::Files))
                QFile::remove(QDir(folder).filePath(f));
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        script.messages.clear();
        {
            CommitHeld held(*host);
            ASSERT_TRUE(held.gerarUntilTheCommit(2, u"2003"_s, true));
            held.killChild(c.committed);
        }
        if (c.taken) script.answer(ui::Button::Yes);
        host->exec(u"CALL velka.pkg_velka__set_empresa(2)"_s);
        ExFIntegracaoPedidosRoteirizacaoImpl(false);
        TF_IntegracaoPedidosRoteirizacao *next = F_IntegracaoPedidosRoteirizacao;
        host->exec(u"CALL velka.pkg_velka__set_empresa(1)"_s);

        const QString drawn = c.taken ? first : second;
        EXPECT_EQ(QFileInfo::exists(drawn), c.published);
        EXPECT_TRUE(QDir(folder)
                        .entryList({ u"*.gerando"_s, u".gerar_*"_s }, QDir::Files | QDir::Hidden)
                        .isEmpty());
        if (!c.published) {
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        }
        EXPECT_EQ(host->scalar(u"SELECT nome_arquivo FROM velka_ven.pedido_integracao WHERE "
                               u"sequencial_pedido = 2003"_s),
            c.committed ? drawn : first);
        EXPECT_EQ(texts().size(), 1) << texts().join(u'\n').toStdString();
        EXPECT_TRUE(texts().value(0).startsWith(c.said)) << texts().value(0).toStdString();
        next->close();
        host->exec(QString::fromUtf8(kReset));
        QDir(folder).removeRecursively();
    }
}

} // namespace
