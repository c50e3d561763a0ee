/*
 * Drives the search dialogs as a user would, against the rows of sd_cliente in a test database. A
 * typical test builds a dialog, registers a callback with whenShown and then calls Open; the
 * callback types and clicks while Open waits for the dialog to close. What the callback saw is
 * kept in locals of the test and compared after Open has returned, together with the value the
 * dialog gave. The fixture's helpers run a search and read the listed rows back as client codes,
 * so the expectations are short lists of numbers.
 */
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"

#include "tests/framework/forms/FormsFixture.h"

#include "db/Database.h"
#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kClientes = "SELECT codigo, nome, cidade, ativo FROM sd_cliente";

class SearchDialogs : public FormsOnDatabase {
protected:
    // Reads the codes from the data set behind the grid, not from its cells, so hidden columns do
    // not matter. The field is found by name, so codigo may stand anywhere in the statement but
    // has to be selected. The codes keep the order of the visible rows, which lets a test check
    // sorting as well as filtering.
    static QList<int> codes(ui::DataGrid *g)
    {
        QList<int> out;
        db::DataSet *ds = g->dataSet();
        for (int r : g->visibleRows())
            out.append(ds->valueAt(r, ds->fieldByName(u"codigo"_s).index()).toInt());
        return out;
    }
    // Enter in the search box starts the search, so the field, the comparison and the case choice
    // have to be set before this is called. In a dialog that confirms a single row by itself, the
    // dialog may already be accepted when this returns.
    static void search(TPesquisaDialog *d, const QString &text)
    {
        d->Word_Search->setFocus();
        d->Word_Search->setText(text);
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
    }

    // Keeps the message boxes raised during a test in its messages list, where the tests read
    // their kind and text.
    ui::DialogScript script;
};

// The ROWID column has to stay out of sight twice over: its grid column 0 is hidden, and the list
// of searchable fields starts at nome.
TEST_F(SearchDialogs, Global5HidesRowidPresetsTheSearchAndConfirmsASingleRow)
{
    TF_PesquisaGlobal5 *d = ui::constructForm<TF_PesquisaGlobal5>();
    QStringList fields;
    QString op;
    bool rowidHidden = false;
    whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5 *f) {
        for (int i = 0; i < f->ComboBox1->count(); ++i)
            fields.append(f->ComboBox1->itemText(i));
        op = f->ComboBox2->currentText();
        rowidHidden = f->DBGrid1->isColumnHidden(0);
        EXPECT_EQ(f->ComboBox1->currentText(), u"nome"_s);
        EXPECT_TRUE(f->Word_Search->hasFocus());
        search(f, u"d'oeste"_s); // the apostrophe goes as a value, not as text
    });
    // Result column 2 counts from one: ROWID is 1 and nome is 2, so the client's name comes back.
    // Operator 3 is Contendo here, while the same 3 means Finalizado in TF_PesquisaGlobal2. No
    // click on OK is needed, because the search leaves one row and that confirms the dialog.
    const QVariant v = d->Open(u"SELECT codigo AS \"ROWID\", nome, cidade FROM sd_cliente"_s, 2, 2,
        3, pgWordSearch, u"nome"_s);
    EXPECT_EQ(fields, (QStringList { u"nome"_s, u"cidade"_s }));
    EXPECT_EQ(op, u"Contendo"_s);
    EXPECT_TRUE(rowidHidden);
    EXPECT_EQ(v.toString(), u"Frigorífico d'Oeste"_s);
    delete d;
}

// A single hit does not close this dialog, unlike TF_PesquisaGlobal5, so the callback can still
// read the row count and visibility after the search and has to click OK itself.
TEST_F(SearchDialogs, Global2StaysOpenOnASingleRowAndCancelGivesNull)
{
    TF_PesquisaGlobal2 *d = ui::constructForm<TF_PesquisaGlobal2>();
    int rowsAfterSearch = -1;
    bool stillOpen = false;
    whenShown<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2 *f) {
        EXPECT_EQ(f->ComboBox2->currentText(), u"Finalizado"_s); // 3 in this dialog's order
        f->ComboBox2->setCurrentIndex(0);                        // Contendo
        search(f, u"BOM"_s);
        rowsAfterSearch = f->Query->recordCount();
        stillOpen = f->isVisible();
        f->B_OK->click();
    });
    // The search for BOM leaves client 3, and result column 1 is codigo, so the value is 3.
    EXPECT_EQ(d->Open(QString::fromLatin1(kClientes), 1, 2, 3, pgWordSearch).toInt(), 3);
    EXPECT_EQ(rowsAfterSearch, 1);
    EXPECT_TRUE(stillOpen);

    // The same dialog object is opened a second time. It needs a new callback, registered before
    // the call, and Escape in the grid has to give a null value and not the 3 of the first round.
    whenShown<TF_PesquisaGlobal2>(
        [&](TF_PesquisaGlobal2 *f) { QTest::keyClick(f->DBGrid1, Qt::Key_Escape); });
    EXPECT_TRUE(d->Open(QString::fromLatin1(kClientes), 1, 2, 3, pgSingle).isNull());
    delete d;
}

// Runs one dialog through a table of searches. Every round sets the field, comparison and case
// button again, so no case depends on what the one before it left selected.
TEST_F(SearchDialogs, CaseChoicesAndComparisonsOnNumbers)
{
    TF_PesquisaGlobal2 *d = ui::constructForm<TF_PesquisaGlobal2>();
    struct Case {
        const char *label;
        int field; // entry of ComboBox1
        QString op;
        // A pointer to the radio button member, not to a button, because the table is built
        // without reference to a dialog object; the callback applies it to the dialog it is given.
        QRadioButton *TPesquisaDialog::*caseButton;
        QString text;
        QList<int> expected;
    };
    // The first two cases belong together. Raising only a to z turns aÇougue into AÇOUGUE, which
    // finds client 1, but açougue into AçOUGUE, which finds nobody. In the two cases on 3 and 4,
    // the first compares codigo as a number and gives 3 and 4, the second looks for the character
    // 4 in its text.
    const Case cases[] = {
        { "capitals: only a to z are raised", 1, u"Iniciado"_s, &TPesquisaDialog::RadioMaiuscula,
            u"aÇougue"_s, { 1 } },
        { "capitals: a small ç stays small", 1, u"Iniciado"_s, &TPesquisaDialog::RadioMaiuscula,
            u"açougue"_s, {} },
        { "small letters", 2, u"Contendo"_s, &TPesquisaDialog::RadioMinuscula, u"CHAPEC"_s,
            { 1, 3 } },
        { "exact is case-sensitive", 1, u"Finalizado"_s, &TPesquisaDialog::RadioIdentico, u"sul"_s,
            {} },
        { "number compared as number", 0, u">="_s, &TPesquisaDialog::RadioIdentico, u"3"_s,
            { 3, 4 } },
        { "number as text", 0, u"Contendo"_s, &TPesquisaDialog::RadioMaiuscula, u"4"_s, { 4 } },
        // Nothing typed is NULL to Oracle: no row, on every database.
        { "nothing typed, equal", 1, u"="_s, &TPesquisaDialog::RadioIdentico, u""_s, {} },
        { "only blanks typed, different", 1, u"<>"_s, &TPesquisaDialog::RadioIdentico, u"  "_s,
            {} },
        { "nothing typed, a number compared", 0, u">="_s, &TPesquisaDialog::RadioIdentico, u""_s,
            {} },
        { "nothing typed, contained: every row", 1, u"Contendo"_s, &TPesquisaDialog::RadioIdentico,
            u""_s, { 1, 2, 3, 4 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QList<int> found;
        // Registered anew in each round, since each round calls Open once. Cancel ends the round,
        // so the rows are read before the click.
        whenShown<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2 *f) {
            f->ComboBox1->setCurrentIndex(c.field);
            f->ComboBox2->setCurrentText(c.op);
            (f->*c.caseButton)->setChecked(true);
            search(f, c.text);
            found = codes(f->DBGrid1);
            f->B_Cancela->click();
        });
        // The lists are compared element by element, so the statement fixes the row order; without
        // ORDER BY a correct result could arrive in another order.
        d->Open(QString::fromLatin1(kClientes) + u" ORDER BY codigo"_s, 1, 1, 1, pgWordSearch);
        EXPECT_EQ(found, c.expected);
    }
    delete d;
}

// In this dialog a second click on the same title sorts ascending again, where TF_PesquisaGlobal
// would turn to descending.
TEST_F(SearchDialogs, Global5TitleClickSortsAscendingEveryTimeAndKeepsTheSearch)
{
    TF_PesquisaGlobal5 *d = ui::constructForm<TF_PesquisaGlobal5>();
    QList<QList<int>> orders;
    whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5 *f) {
        f->ComboBox1->setCurrentText(u"cidade"_s);
        f->ComboBox2->setCurrentText(u"<>"_s);
        // Excluding this city leaves three clients. More than one row has to remain, as a single
        // one would confirm the dialog before the titles could be clicked.
        search(f, u"XANXERÊ"_s);
        // Column 1 is nome, so the rows are sorted by name although the search is on cidade.
        // Client 2 must not come back with the sort: the full order by name is 1, 4, 2, 3 and the
        // filtered one 1, 4, 3.
        emit f->DBGrid1->titleClicked(1);
        orders.append(codes(f->DBGrid1));
        emit f->DBGrid1->titleClicked(1);
        orders.append(codes(f->DBGrid1));
        f->B_Cancela->click();
    });
    d->Open(QString::fromLatin1(kClientes), 1, 1, 1, pgWordSearch, {});
    EXPECT_EQ(orders, (QList<QList<int>> { { 1, 4, 3 }, { 1, 4, 3 } }));
    delete d;
}

// Adds nothing to the fixture; it gives the tests of the prepared-statement dialog a suite name of
// their own.
class PreparedSearch : public SearchDialogs { };

TEST_F(PreparedSearch, TitleClicksCycleAscendingDescendingAscending)
{
    TF_PesquisaGlobal *d = ui::constructForm<TF_PesquisaGlobal>();
    d->WordSearch = true;
    d->ResultField = 2;
    // The caller supplies the whole statement, and the dialog fills the WordSearch parameter. The
    // column is raised with UPPER, yet the test types small letters and still finds its row.
    d->Query->setSql(u"select codigo, nome from sd_cliente where UPPER(nome) like :WordSearch"_s);
    QList<QList<int>> orders;
    QStringList statements;
    whenShown<TF_PesquisaGlobal>([&](TF_PesquisaGlobal *f) {
        orders.append(codes(f->DBGrid1));
        // Puts three lists after the one seen on opening, so orders[1] to orders[3] belong to the
        // clicks, while statements has no opening entry and statements[1] belongs to the second
        // click.
        for (int i = 0; i < 3; ++i) {
            emit f->DBGrid1->titleClicked(1);
            orders.append(codes(f->DBGrid1));
            statements.append(f->Query->sql());
        }
        f->Word_Search->setFocus();
        f->Word_Search->setText(u"carnes"_s);
        QTest::keyClick(f->Word_Search, Qt::Key_Return); // searches; the sort stays
        orders.append(codes(f->DBGrid1));
        f->DBGrid1->setFocus();
        QTest::keyClick(f->DBGrid1, Qt::Key_Return); // the popup's OK
    });
    const QVariant v = d->Open();
    // The expectations below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(orders.size(), 5);
    EXPECT_EQ(orders[1], (QList<int> { 1, 4, 2, 3 }));
    EXPECT_EQ(orders[2], (QList<int> { 3, 2, 4, 1 }));
    EXPECT_EQ(orders[3], (QList<int> { 1, 4, 2, 3 }));
    EXPECT_EQ(orders[4], (QList<int> { 4 }));
    // The second click is the descending one. The direction is also written into the statement as
    // a comment, next to the DESC that does the sorting.
    EXPECT_TRUE(statements[1].contains(u"DESC /* ORDER DESC */"_s));
    EXPECT_EQ(v.toString(), u"Casa de Carnes Sul"_s);
    // GetResults counts columns from one, as ResultField does: 1 is codigo and gives 4, 2 is nome
    // and gives the text above. It can still be asked after Open has returned.
    EXPECT_EQ(d->GetResults(1).toInt(), 4);
    delete d;
}

struct SortCase {
    const char *label;
    QString sql;
    QString expected;
};
// In the first case the statement is already ordered by the clicked field, and the click takes the
// order away instead of adding a second one. In the second, the letters where inside nowhere are
// taken for the keyword, which cuts the column name in two.
const SortCase kSorts[] = {
    { "an order by the clicked field goes away",
        u"select codigo, nome from sd_cliente order by \"nome\"\n"_s,
        u"select codigo, nome from sd_cliente "_s },
    { "a where inside a column name still splits",
        u"select codigo, nome as nowhere from sd_cliente"_s,
        u"select codigo, nome as no where  as from sd_cliente order by \"nowhere\" ASC /* ORDER ASC */"_s },
};

// Calls the rewrite directly on a plain grid and query, without a dialog, so the exact statement
// text can be compared.
TEST_F(PreparedSearch, OrdenaGridColunaRewritesAsTheHostDid)
{
    db::Query q(u"Data_Base"_s);
    ui::DataGrid grid(u"DBGrid1"_s, nullptr, ui::DataGrid::Kind::Plain);
    grid.setDataSet(&q);
    for (const SortCase &c : kSorts) {
        SCOPED_TRACE(c.label);
        q.setSql(c.sql);
        // A statement that cannot be opened does not end the loop here; the checks below decide
        // the case.
        try {
            q.open();
        } catch (...) {
        }
        grid.createColumnsFromFields();
        ui::guard(nullptr, [&] { OrdenaGridColuna(&grid, 1); });
        // The label chooses the expectation: a label with the word where in it is taken as a
        // refused statement, so this matters when a case is added or renamed.
        if (QString(c.label).contains(u"where"_s)) {
            // The split statement is refused; the list goes back to the caller's statement.
            ASSERT_FALSE(script.messages.isEmpty());
            EXPECT_EQ(script.messages.last().text, u"Erro no filtro!"_s);
            EXPECT_EQ(q.sql(), c.sql);
            EXPECT_TRUE(q.active());
        } else {
            EXPECT_EQ(q.sql(), c.expected);
        }
    }
}

class MultipleSelection : public SearchDialogs { };

// Covers both ways to leave the dialog with a result: rows ticked by hand give one value each, and
// a search with a single hit gives every field of that row.
TEST_F(MultipleSelection, TickedRowsGiveTheirResultFieldAndOneRowGivesAllFields)
{
    TF_PesquisaGlobal5Report *d = ui::constructForm<TF_PesquisaGlobal5Report>();
    d->parametrosPesquisa.Sql
        = u"SELECT 0 SEL, codigo, nome, ativo FROM sd_cliente ORDER BY codigo"_s;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // SEL is column 0 here, so 1 is codigo and the ticked rows come back as client codes.
    d->parametrosPesquisa.ResultField = 1;
    QStringList visibleCaptions;
    QColor inactive;
    whenShown<TF_PesquisaGlobal5Report>([&](TF_PesquisaGlobal5Report *f) {
        EXPECT_TRUE(f->pnlAtivo->isVisible());
        EXPECT_TRUE(f->pnlMultiplasSelecao->isVisible());
        EXPECT_EQ(codes(f->cxGrid1), (QList<int> { 1, 2, 4 })); // opened on the active rows
        f->chkInativos->click();                                // both: every row
        EXPECT_EQ(codes(f->cxGrid1), (QList<int> { 1, 2, 3, 4 }));
        for (int c = 0; c < f->cxGrid1->columnCount(); ++c)
            if (!f->cxGrid1->isColumnHidden(c))
                visibleCaptions.append(f->cxGrid1->column(c).caption);
        // Row 2 is the third row, client 3, the one that appeared only when inactive clients were
        // let in. Its text is red.
        inactive = f->cxGrid1->model()->index(2, 2).data(Qt::ForegroundRole).value<QColor>();
        QAbstractItemModel *m = f->cxGrid1->model();
        // Ticking is done through the check state of the SEL column. With all four rows listed by
        // code, rows 1 and 3 are clients 2 and 4.
        m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        m->setData(m->index(3, 0), Qt::Checked, Qt::CheckStateRole);
        f->B_OK->click();
    });
    const auto chosen = d->Open();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (QStringList { u"2"_s, u"4"_s }));
    EXPECT_EQ(visibleCaptions, (QStringList { QString(), u"codigo"_s, u"nome"_s }));
    EXPECT_EQ(inactive, QColor(Qt::red));
    // The settings are back at their defaults after a call.
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());
    EXPECT_EQ(d->parametrosPesquisa.DefaultOperator.toInt(), 3);

    // Open has cleared the settings, so statement and options have to be given again before the
    // second call.
    d->parametrosPesquisa.Sql = u"SELECT 0 SEL, codigo, nome, ativo FROM sd_cliente"_s;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    d->parametrosPesquisa.DefaultField = 2; // nome, after SEL and the active flag left
    d->parametrosPesquisa.DefaultOperator = 3;
    whenShown<TF_PesquisaGlobal5Report>([&](TF_PesquisaGlobal5Report *f) {
        search(f, u"central"_s); // one row: confirmed at once
    });
    const auto one = d->Open();
    ASSERT_TRUE(one.has_value());
    // All four columns as text in statement order: SEL, codigo, nome, ativo. The hidden ativo is
    // included.
    EXPECT_EQ(*one, (QStringList { u"0"_s, u"1"_s, u"Açougue Central"_s, u"1"_s }));
    delete d;
}

TEST_F(MultipleSelection, SelectionButtonsAndNeitherSituationMessage)
{
    TF_PesquisaGlobal5Report *d = ui::constructForm<TF_PesquisaGlobal5Report>();
    d->parametrosPesquisa.Sql = u"SELECT '0' SEL, codigo, nome, ativo FROM sd_cliente"_s;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QList<int> rowsKept;
    whenShown<TF_PesquisaGlobal5Report>([&](TF_PesquisaGlobal5Report *f) {
        // Select all and then invert leaves nothing ticked, so the one row ticked next is the only
        // one chosen. SEL is text in this statement and a number in the test above; ticking works
        // with both.
        f->b_SelecionarTodos->click();
        f->b_InverterSelecao->click();
        f->cxGrid1->model()->setData(
            f->cxGrid1->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        // Unchecking the last situation raises the message and leaves the three active rows
        // listed, and the tick set before survives it.
        f->chkAtivos->click(); // neither checked now
        rowsKept = codes(f->cxGrid1);
        f->B_OK->click();
    });
    const auto chosen = d->Open();
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Information);
    EXPECT_EQ(script.messages[0].text, u"Informe uma das situações, \"Ativo\" ou \"Inativo\" !"_s);
    EXPECT_EQ(rowsKept.size(), 3);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->size(), 1);
    delete d;
}

// A statement the database refuses gives an empty optional, not an empty list, and the settings
// are cleared as after a successful call.
TEST_F(MultipleSelection, AFailingStatementGivesNothing)
{
    TF_PesquisaGlobal5Report *d = ui::constructForm<TF_PesquisaGlobal5Report>();
    d->parametrosPesquisa.Sql = u"SELECT nada FROM tabela_que_nao_existe"_s;
    EXPECT_FALSE(d->Open().has_value());
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());
    delete d;
}

// The prepared-statement dialog sits on the shell the other search dialogs share: the same
// toolbar, popup menus and Enter routing, with its own search line (Enter anywhere in it
// searches, here with the mode "Iniciado por").
TEST_F(PreparedSearch, SharesTheSearchDialogsShell)
{
    TF_PesquisaGlobal *d = ui::constructForm<TF_PesquisaGlobal>();
    ASSERT_TRUE(qobject_cast<TPesquisaBase *>(d));
    EXPECT_EQ(d->objectName(), u"F_PesquisaGlobal"_s);
    EXPECT_EQ(d->B_Pesquisa->parentWidget(), d->Panel1);
    EXPECT_EQ(d->Word_Search->parentWidget(), d->Panel1);
    EXPECT_EQ(d->Pesquisar2->objectName(), u"Pesquisar2"_s);
    QStringList menu1;
    for (QAction *a : d->PopupMenu1->actions())
        menu1 << a->text();
    // The empty text between Pesquisar and OK is the separator.
    EXPECT_EQ(menu1, (QStringList { u"&Pesquisar"_s, QString(), u"OK"_s, u"Cancela"_s }));
    EXPECT_EQ(d->PopupMenu2->actions().size(), 1);
    EXPECT_EQ(d->PopupMenu2->actions().first()->text(), u"&Localizar"_s);

    d->WordSearch = true;
    d->Query->setSql(u"select codigo, nome from sd_cliente where UPPER(nome) like :WordSearch"_s);
    QList<QList<int>> lists;
    bool tabelaHidden = false;
    whenShown<TF_PesquisaGlobal>([&](TF_PesquisaGlobal *f) {
        tabelaHidden = !f->B_Tabela->isVisible();
        lists.append(codes(f->DBGrid1));
        f->Word_Search->setText(u"casa"_s);
        f->RadioButton2->setFocus();
        f->RadioButton2->setChecked(true);
        // Enter goes to the radio button, not to the text box, and still has to search. Only
        // client 4, Casa de Carnes Sul, starts with casa.
        QTest::keyClick(f->RadioButton2, Qt::Key_Return); // the search line's item
        lists.append(codes(f->DBGrid1));
        QTest::keyClick(f->DBGrid1, Qt::Key_Escape); // Cancela
    });
    EXPECT_FALSE(d->Open().isValid());
    EXPECT_TRUE(tabelaHidden);
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].size(), 4);
    EXPECT_EQ(lists[1], (QList<int> { 4 }));
    // The query belongs to the dialog and must not stay open after Open has returned.
    EXPECT_FALSE(d->Query->active());
    delete d;
}

} // namespace
