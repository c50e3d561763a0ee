/*
 * Drives TF_Erro::Translate against a live test database and checks the text the dialog shows, the
 * technical text kept behind it, and the separate path for accounting errors that carry the
 * CTB_ONLINE marker. Translate holds the caller while its dialog is up, so a test first starts a
 * whenModal poll, whose step reads the dialog and closes it, and only then calls Translate. The
 * form is handed no connection: it finds the one named "Data_Base", and a test that drops that
 * connection sees messages untranslated. The inconsistency tables live in the database and outlast
 * a test, so the fixture empties them before each one.
 */
#include "framework/U_Erro.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "tests/framework/forms/FormDriver.h"

#include "db/Database.h"
#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/Report.h"

#include "text/DateTime.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;
using testsupport::whenModal;

namespace {

// Owns one connection and one TF_Erro per test. Helpers that run SQL need the connection, so a
// test that resets `database` may no longer call exec, count or translated.
class ErrorDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the form built at the end of SetUp is a widget, and Qt widgets need
        // an application object.
        ui::ensureApplication();
        database = std::make_unique<db::Database>(u"Data_Base"_s);
        database->params() = testdb::params();
        database->open();
        // Sets company 7 for this session; the accounting test below stores a name for company 7
        // and expects to find it on the list form.
        exec(u"CALL velka.pkg_velka__set_empresa(7)"_s);
        exec(u"DELETE FROM velka_fis.inconsistencia_sessao"_s);
        exec(u"DELETE FROM velka_fis.inconsistencia_contabilizacao"_s);
        // Built last, when the connection is open and the tables are empty.
        erro = ui::constructForm<TF_Erro>();
    }
    void TearDown() override
    {
        // The form goes before the connection it looks up by name. Tests that already reset
        // `database` leave an empty pointer, on which the second reset does nothing.
        delete erro;
        database.reset();
    }
    // Runs one statement that returns no rows. A failing statement throws out of here, and the
    // helpers driverError and failure below rely on that to get hold of real driver errors.
    void exec(const QString &sql)
    {
        db::Query q(*database);
        q.setSql(sql);
        q.execSql();
    }
    int count(const QString &table)
    {
        db::Query q(*database);
        // The table name is joined into the text because SQL cannot bind an identifier as a
        // parameter, so callers pass fixed names only.
        q.setSql(u"SELECT COUNT(*) N FROM "_s + table);
        q.open();
        return q.fieldByName(u"N"_s).asInteger();
    }
    // Asks the database function directly, so an expectation follows whatever wording the database
    // holds instead of repeating the sentence in the test.
    QString translated(const QString &text)
    {
        db::Query q(*database);
        q.setSql(u"select velka.pkg_erro__mensagem_erro(:t) m from dual"_s);
        q.param(u"t"_s).setString(text);
        q.open();
        return q.fieldByName(u"m"_s).asString();
    }
    // Translates `message` while the dialog is answered by `step`; returns whether it showed.
    bool translate(const QString &message, std::function<void(TF_Erro *)> step = {})
    {
        return translate(std::runtime_error(message.toStdString()), std::move(step));
    }
    // Takes the exception by reference, so its real type, including a nested cause, reaches
    // Translate. The QString overload above wraps plain text in a runtime_error and ends up here.
    bool translate(const std::exception &error, std::function<void(TF_Erro *)> step = {})
    {
        bool shown = false;
        // The step works on this function's locals by reference, so the timer must not outlive the
        // call.
        auto poll = whenModal<TF_Erro>([&](TF_Erro *d) {
            shown = true;
            if (step) step(d);
            // Closing goes through the keyboard with the focus in the text box, so every test
            // using this helper also depends on the shortcut working from there.
            d->Memo1->setFocus();
            QTest::keyClick(d->Memo1, Qt::Key_Return); // Fechar1's shortcut, from the memo
        });
        erro->Translate(nullptr, error);
        // If no dialog came up the timer is still ticking and would later write to dead locals. If
        // it has already deleted itself, the QPointer is null and the delete does nothing.
        delete poll.data();
        return shown;
    }

    std::unique_ptr<db::Database> database;
    TF_Erro *erro = nullptr;
    ui::DialogScript script;
};

TEST_F(ErrorDialog, ShowsTheDatabaseTranslationAndCopiesTheTechnicalText)
{
    const QString raw = u"ERROR:  null value in column \"razao_social\" violates not-null"_s;
    QString shownText;
    ASSERT_TRUE(translate(raw, [&](TF_Erro *d) { shownText = d->Memo1->toPlainText(); }));
    // Compared twice: with the literal sentence, which pins the wording and the column name in
    // capitals, and with the database's own answer, which proves where the text came from.
    EXPECT_EQ(shownText, u"Campo obrigatório não informado: RAZAO_SOCIAL."_s);
    EXPECT_EQ(shownText, translated(raw));

    // The dialog is closed by now, so the form has to keep both texts after its modal run ends.
    erro->Copiarinformaestcnicas1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
        u"****** Mensagem Exibida ******\n"_s + shownText
            + u"\n\n****** Mensagem Técnica ******\n"_s + raw);
    // Five parts: first heading, shown text, empty line, second heading, raw message. A line break
    // inside either message would raise the number.
    EXPECT_EQ(QApplication::clipboard()->text().split(u'\n').size(), 5);
}

// A database error under the library's own: the user reads the same translation as before; the
// copied text has the driver's records, the statement and its values, and the cause.
TEST_F(ErrorDialog, TheTechnicalTextCarriesTheDatabasesDiagnosticsAndTheCause)
{
    // Holds the exception beyond its catch block, so the translation below runs outside the
    // handlers that built it.
    std::exception_ptr failure;
    try {
        try {
            db::Query q(*database);
            // The table does not exist, so opening the query fails on the server while both
            // parameters are already set.
            q.setSql(u"SELECT x FROM tabela_que_nao_existe WHERE y = :valor AND z = :senha"_s);
            q.param(u"valor"_s).setString(u"abc"_s);
            // A parameter of this name must appear as *** in the technical text, whereas `valor`
            // keeps its value abc.
            q.param(u"senha"_s).setString(u"Segredo#1"_s);
            q.open();
        } catch (const db::Error &) {
            // throw_with_nested builds an exception that is both the runtime_error and a carrier
            // of the db::Error being handled, which is how the cause can still be reached later.
            std::throw_with_nested(std::runtime_error("Falha ao gravar o romaneio"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Rethrowing a null exception_ptr is undefined, so the test stops here if nothing was caught.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        QString shownText;
        ASSERT_TRUE(translate(e, [&](TF_Erro *d) { shownText = d->Memo1->toPlainText(); }));
        // Only the outer message is translated for the user; the cause belongs to the technical
        // text.
        EXPECT_EQ(shownText, translated(u"Falha ao gravar o romaneio"_s));
    }
    const QString technical = erro->technicalMessage();
    // Fragments instead of one whole text: what stands between "[42P01] (" and ") ERROR" is left
    // open.
    const QStringList expected = {
        u"Falha ao gravar o romaneio\nCausa: ERROR: relation \"tabela_que_nao_existe\""_s,
        u"Erro do banco de dados (comando)\nSQLSTATE: 42P01\n[42P01] ("_s,
        u") ERROR: relation \"tabela_que_nao_existe\" does not exist"_s,
        u"\nSQL: SELECT x FROM tabela_que_nao_existe WHERE y = :valor AND z = :senha\n"_s,
        u"Parâmetros: valor=abc, senha=***"_s,
    };
    for (const QString &part : expected)
        EXPECT_TRUE(technical.contains(part)) << part.toStdString() << "\n---\n"
                                              << technical.toStdString();
    // Looks through the whole text, because the value could also slip in through the statement or
    // the driver's message.
    EXPECT_FALSE(technical.contains(u"Segredo#1"_s));
    erro->Copiarinformaestcnicas1->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(technical));
}

// Texts the library did not word: what the database translates shows translated; what it leaves
// as it came (a driver's English, the runtime's) shows as a sentence naming the action, and the
// original stays in the technical text.
TEST_F(ErrorDialog, ForeignTextsShowInPortugueseWithTheOriginalAsTechnicalText)
{
    // Returns the exception a statement raises, or null when it succeeds; the ASSERT_TRUE on each
    // case turns a null into a test failure.
    const auto driverError = [&](const QString &sql) -> std::exception_ptr {
        try {
            exec(sql);
        } catch (...) {
            return std::current_exception();
        }
        return {};
    };
    // A temporary table belongs to its session, so it has to be made on the same connection that
    // runs the failing insert. The row 1 added next is what the later insert collides with.
    exec(u"CREATE TEMP TABLE unico (id int PRIMARY KEY)"_s);
    exec(u"INSERT INTO unico VALUES (1)"_s);
    struct Case {
        const char *label;
        std::exception_ptr error;
        QString shown;
        QString technical; // the start of the technical text
    };
    // The sentence must quote the action as "Gerar", without the ampersand that marks the shortcut
    // letter in the caption.
    QPushButton gerar(u"&Gerar"_s);
    // The statements run while this array is being filled, so all errors are in hand before the
    // first dialog opens.
    const Case cases[] = {
        { "translated by the database", driverError(u"INSERT INTO unico VALUES (1)"_s),
            u"Registro já cadastrado."_s, u"ERROR: duplicate key value"_s },
        { "left as it came", driverError(u"SELECT x FROM tabela_que_nao_existe"_s),
            u"Não foi possível concluir \"Gerar\". O comando no banco de dados falhou. Contate o "
            "suporte com as informações técnicas do erro."_s,
            u"ERROR: relation \"tabela_que_nao_existe\" does not exist"_s },
        { "the runtime's", std::make_exception_ptr(std::bad_alloc()),
            u"Não foi possível concluir \"Gerar\". Falta memória no computador. Feche outros "
            "programas e tente novamente."_s,
            u"std::bad_alloc"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.error);
        QString shownText;
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception &e) {
            bool shown = false;
            // Polls by hand because translate() passes no sender, and here the button has to reach
            // Translate to be named in the sentence.
            auto poll = whenModal<TF_Erro>([&](TF_Erro *d) {
                shown = true;
                shownText = d->Memo1->toPlainText();
                d->SpeedButton1Click();
            });
            erro->Translate(&gerar, e);
            delete poll.data();
            ASSERT_TRUE(shown);
        }
        EXPECT_EQ(shownText, c.shown);
        // Only the start is compared, as the technical text may go on with diagnostics after the
        // original message.
        EXPECT_TRUE(erro->technicalMessage().startsWith(c.technical))
            << erro->technicalMessage().toStdString();
    }
}

// The server ends the session (an administrator, a restart): the statement that was running and
// every one after it fail, and only a new start of the program gets a connection again.
TEST_F(ErrorDialog, ALostConnectionSaysToStartTheProgramAgain)
{
    const auto failure = [&](const QString &sql) -> std::exception_ptr {
        try {
            exec(sql);
        } catch (...) {
            return std::current_exception();
        }
        return {};
    };
    QPushButton gerar(u"&Gerar"_s);
    // Order matters: a braced list is evaluated from left to right, so the first statement ends
    // its own session and the second then runs on the dead connection.
    const struct {
        const char *label;
        std::exception_ptr error;
    } cases[] = {
        { "the statement running when it ended",
            failure(u"SELECT pg_terminate_backend(pg_backend_pid())"_s) },
        { "a statement after it", failure(u"SELECT 1"_s) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.error);
        QString shownText;
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception &e) {
            // No flag is needed for a dialog that fails to appear: shownText would stay empty and
            // miss the sentence expected below.
            auto poll = whenModal<TF_Erro>([&](TF_Erro *d) {
                shownText = d->Memo1->toPlainText();
                d->SpeedButton1Click();
            });
            erro->Translate(&gerar, e);
            delete poll.data();
        }
        EXPECT_EQ(shownText,
            u"Não foi possível concluir \"Gerar\". A conexão com o banco de dados foi perdida e "
            "não pode ser refeita com o programa aberto. Feche o programa e abra-o novamente; se "
            "o problema continuar, contate o suporte."_s);
    }
}

// The accounting marker counts only in capitals. "falha ctb_online" must open the ordinary dialog,
// not the list of inconsistencies.
TEST_F(ErrorDialog, EmptyAndLowerCaseMarkerTakeTheOrdinaryPath)
{
    // A start value that no dialog shows, so an empty text read from the memo can be told from a
    // step that never ran.
    QString shownText = u"unset"_s;
    ASSERT_TRUE(translate(QString(), [&](TF_Erro *d) { shownText = d->Memo1->toPlainText(); }));
    EXPECT_EQ(shownText, translated(QString()));
    ASSERT_TRUE(
        translate(u"falha ctb_online"_s, [&](TF_Erro *d) { shownText = d->Memo1->toPlainText(); }));
    // A plain runtime_error that nothing translates is shown word for word, unlike the driver and
    // runtime errors above, which become a sentence about the action.
    EXPECT_EQ(shownText, u"falha ctb_online"_s);
}

// The box shows its whole text: a short one in the box's own size, a long one (a folder a clerk
// may not write or that is under a file, with its path and what to do) in a box grown to it, and
// one longer than the screen in a box as high as the screen, with its scroll bar. The button
// stays below the text.
TEST_F(ErrorDialog, TheBoxGrowsToShowItsWholeTextWithinTheScreen)
{
    const QString folder
        = u"/mnt/servidor/Expedição/Área de Trabalho/Roteirização São José dos Campos/"
          u"Exportação dos pedidos de dezembro/Remessas da manhã"_s;
    // One arg call fills both %1 places, so the long folder appears twice and the text wraps over
    // several lines.
    const QString denied
        = u"Não foi possível gravar o arquivo %1/PED17122026_081500.txt.gerando: "
          u"sem permissão de gravação na pasta %1. Confira a pasta em \"Caminho "
          u"Arquivo Exportação\" nos Parâmetros Venda, aba \"Roteirização\", ou "
          u"peça ao administrador do sistema permissão de gravação nela."_s.arg(folder);
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << u"Pedido %1 não pôde ser enviado: cliente sem endereço de entrega."_s.arg(i);
    struct Case {
        const char *label;
        QString text;
        // True when the box must show the text without scrolling, false when it can only reach the
        // screen's height.
        bool whole;
    };
    const QString underAFile
        = u"Não foi possível gravar o arquivo /etc/hostname/Roteirização São José dos Campos/"
          u"Exportação dos pedidos de dezembro/Remessas da manhã/CLI17122026_101040.txt: "
          u"/etc/hostname é um arquivo, não uma pasta. Confira a pasta em \"Caminho Arquivo "
          u"Exportação\" nos Parâmetros Venda, aba \"Roteirização\", ou peça ao administrador "
          u"do sistema permissão de gravação nela."_s;
    // One box for every error: each after the one before it, the longest too.
    const Case cases[] = {
        { "a short text", u"Disco cheio"_s, true },
        { "a folder the clerk may not write", denied, true },
        { "a folder under a file", underAFile, true },
        { "eighty lines", lines.join(u'\n'), false },
        { "a folder under a file, after the eighty lines", underAFile, true },
        { "a short text again", u"Disco cheio"_s, true },
    };
    database.reset(); // the text as it comes
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QRect box, memo, button, screen;
        int hidden = -1;
        QString shownText;
        // Everything is measured inside the step, while the box is up and laid out; after it
        // closes the next case reuses the same form.
        ASSERT_TRUE(translate(c.text, [&](TF_Erro *d) {
            shownText = d->Memo1->toPlainText();
            box = d->frameGeometry();
            memo = d->Memo1->geometry();
            button = d->SpeedButton1->geometry();
            screen = d->screen()->availableGeometry();
            // The memo's scroll bar counts lines, and its maximum is 0 when the whole text fits.
            hidden = d->Memo1->verticalScrollBar()->maximum();
        }));
        EXPECT_EQ(shownText, c.text);
        // `box` is the frame geometry, so the window's title bar and borders must fit on the
        // screen as well.
        EXPECT_TRUE(screen.contains(box)) << box.height() << " in " << screen.height();
        EXPECT_GE(button.top(), memo.bottom());
        if (c.whole) {
            EXPECT_EQ(hidden, 0) << "lines below the scroll bar";
        } else {
            // With 800 usable pixels the box must be higher than 600.
            EXPECT_GT(box.height(), screen.height() * 3 / 4);
        }
        // Picks out "Disco cheio", 11 characters, which is the first and the last case. The last
        // one shows that the box shrinks back to 479 by 208 after the long texts.
        if (c.text.size() < 20) {
            EXPECT_EQ(box.size(), QSize(479, 208));
        }
    }
}

TEST_F(ErrorDialog, FailedTranslationStillShowsTheError)
{
    database.reset(); // no "Data_Base" to ask
    QString shownText;
    ASSERT_TRUE(
        translate(u"Disco cheio"_s, [&](TF_Erro *d) { shownText = d->Memo1->toPlainText(); }));
    EXPECT_EQ(shownText, u"Disco cheio"_s);
    // The line break after the message shows that the technical text carries something more than
    // the message itself.
    EXPECT_TRUE(erro->technicalMessage().startsWith(u"Disco cheio\n"_s));
}

TEST_F(ErrorDialog, AccountingErrorWithNothingRecordedShowsNothingAndClears)
{
    // The row is for company 1 while the session is set to company 7, and the list still has to
    // open for it.
    exec(u"INSERT INTO velka_fis.inconsistencia_contabilizacao (codigo_empresa, chave) "
         "VALUES (1, 'sobra')"_s);
    bool listShown = false;
    auto poll = whenModal<TF_ProcessarContabilizacaoInconsistencia>(
        [&](TF_ProcessarContabilizacaoInconsistencia *f) {
            listShown = true;
            // Leaving the list lets Translate return, and by then the row must be gone, as the
            // count below checks.
            f->B_Sair->click();
        });
    // The leftover row counts: the list shows it, then everything is cleared.
    erro->Translate(nullptr, std::runtime_error("ORA-20001: CTB_ONLINE falhou"));
    EXPECT_TRUE(listShown);
    EXPECT_EQ(count(u"velka_fis.inconsistencia_contabilizacao"_s), 0);

    // Second round, with the table now empty: the same error must pass without any window.
    listShown = false;
    poll = whenModal<TF_ProcessarContabilizacaoInconsistencia>(
        [&](TF_ProcessarContabilizacaoInconsistencia *f) {
            listShown = true;
            f->B_Sair->click();
        });
    erro->Translate(nullptr, std::runtime_error("ORA-20001: CTB_ONLINE falhou"));
    // This poll is expected never to meet its form, so it is still running and holds a reference
    // to listShown.
    delete poll.data();
    EXPECT_FALSE(listShown);
    // Neither the list nor a message box may appear when there is nothing to list.
    EXPECT_TRUE(script.messages.isEmpty());
    // The form's global pointer must not be left pointing at the list opened and closed in the
    // first round.
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(count(u"velka_fis.inconsistencia_contabilizacao"_s), 0);
}

TEST_F(ErrorDialog, AccountingErrorListsCountsAndPrintsTheInconsistencies)
{
    // 30 characters of text, 300 of filler and " FIM" make 334, so the ending lies well past the
    // 250 that the grid keeps. Finding FIM in print proves the report does not use the shortened
    // text.
    const QString longText = u"Conta contábil não encontrada "_s + QString(300, u'x') + u" FIM"_s;
    // Deletes before inserting, so that a company 7 already there does not clash with this one.
    testdb::psql(u"DELETE FROM velka_fis.empresa WHERE codigo_empresa = 7; "
                 "INSERT INTO velka_fis.empresa (codigo_empresa, razao_social) "
                 "VALUES (7, 'Frigorífico ÇÃo')"_s);
    // The later date goes in first, so DOC-1 on the first row can only come from sorting. The rows
    // belong to companies 1 and 2, and both must be listed.
    exec(u"INSERT INTO velka_fis.inconsistencia_sessao "
         "(codigo_empresa, data, chave, especie, documento, descricao_erro) VALUES "
         "(1, '2024-03-02', '77', 'NF', 'DOC-2', 'Sem centro de custo'), "
         "(2, '2024-03-01', '55', 'CT', 'DOC-1', '"_s
        + longText + u"')"_s);
    QTemporaryDir dir;
    // Sends print jobs to files in `dir`. It is declared after the directory and therefore
    // destroyed before it.
    ui::PrintCapture capture(dir.path());
    QString footer, firstDoc, description, company, period;
    whenModal<TF_ProcessarContabilizacaoInconsistencia>(
        [&](TF_ProcessarContabilizacaoInconsistencia *f) {
            footer = f->cxGrid1->footerText(0);
            company = f->sEmpresaContabil;
            period = f->sPeriodoContabil;
            // Columns count from 0 here: 4 is the document and 5 the description.
            firstDoc = f->cxGrid1->model()->index(0, 4).data().toString();
            description = f->cxGrid1->model()->index(0, 5).data().toString();
            // Prints before leaving, because the form and its rows are gone once Translate
            // returns.
            f->B_Imprime->click();
            f->B_Sair->click();
        });
    erro->Translate(nullptr, std::runtime_error("CTB_ONLINE"));
    EXPECT_EQ(footer, u"Total:2"_s);
    EXPECT_EQ(company, u"FRIGORíFICO ÇÃO"_s); // a to z raised, accents as stored
    const QString today = text::dateToStr(text::today());
    // The period is today to today, although the rows are dated March 2024.
    EXPECT_EQ(period, today + u" a "_s + today);
    EXPECT_EQ(firstDoc, u"DOC-1"_s); // ordered by date
    EXPECT_EQ(description.size(), 250);
    EXPECT_EQ(count(u"velka_fis.inconsistencia_contabilizacao"_s), 0);
    EXPECT_EQ(count(u"velka_fis.inconsistencia_sessao"_s), 0);

    // Stops the test unless exactly one job was printed, since front() on an empty list is
    // undefined.
    ASSERT_EQ(capture.jobs.size(), 1u);
    QProcess p;
    // The "-" makes pdftotext write to its standard output. If the program cannot run, the text
    // stays empty and the checks below fail.
    p.start(u"pdftotext"_s, { capture.jobs.front().file, u"-"_s });
    p.waitForFinished();
    const QString pdf = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(u"Relação Inconsistências Contabilização"_s)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(u"Período:"_s));
    EXPECT_TRUE(pdf.contains(u"FRIGORíFICO ÇÃO"_s));
    EXPECT_TRUE(pdf.contains(u"Sem centro de custo"_s));
    EXPECT_TRUE(pdf.contains(u"FIM"_s)); // the full description, past 250 characters
    EXPECT_TRUE(pdf.contains(u"Velka - Sistemas Corporativos - RB"_s));
    EXPECT_TRUE(pdf.contains(u"Pag.: 1"_s));
}

} // namespace
