// Renders every form of the framework with sample rows into PNG files (build/screenshots), so
// a person can look at them; checks only that each picture was written.
#include "framework/C_Filter.h"
#include "framework/C_Form5.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/NumEdit.h"
#include "framework/U_Erro.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "tests/framework/forms/FormsFixture.h"

#include "db/Database.h"
#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The directory is set by the build. mkpath also creates missing parents and accepts a directory
// that already exists, so each save may call this.
QString folder()
{
    const QString dir = QStringLiteral(VK_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

// A failed ASSERT returns from this function only; the calling test is marked as failed but goes
// on to its next picture.
void save(QWidget *w, const QString &name)
{
    const QString path = QDir(folder()).filePath(name + u".png"_s);
    ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
}

// Takes the connection, the customer table and the clean-up of unfinished polls from the fixture.
class Screenshots : public FormsOnDatabase {
protected:
    template<typename T>
    void grabWhenShown(const QString &name, std::function<void(T *)> prepare = {})
    {
        // Captures by value, because the step runs after this function has returned.
        whenShown<T>([name, prepare](T *f) {
            if (prepare) prepare(f);
            // Runs the event loop briefly so that pending layout and painting, also from
            // `prepare`, are done before the picture is taken.
            QTest::qWait(20);
            save(f, name);
            f->setModalResult(ui::mrCancel);
        });
    }
};

TEST_F(Screenshots, BaseFormsAndNumericEdit)
{
    // These forms are shown without being modal, so the test goes straight on and needs no poll.
    TF_Single_Form5 work;
    work.setObjectName(u"F_Exemplo"_s);
    work.setWindowTitle(u"Formulário de trabalho"_s);
    auto *l = new QFormLayout(work.clientArea());
    l->addRow(u"Descrição:"_s, new QLineEdit(u"Pedido de exemplo"_s));
    // The layout hands its widgets to the client area, which deletes them together with the form.
    auto *n = new TNumEdit;
    n->setValue(1234567.891);
    l->addRow(u"Valor (TNumEdit):"_s, n);
    auto *n0 = new TNumEdit;
    n0->setDecimals(0);
    n0->setShowSeparator(false);
    n0->setValue(42);
    l->addRow(u"Janela (0 decimais):"_s, n0);
    l->addRow(u"Observação:"_s, new QPlainTextEdit(u"Entrega pela manhã."_s));
    work.resize(500, 300);
    work.show();
    QTest::qWait(20);
    save(&work, u"TF_Single_Form5"_s);

    TFilter filter;
    new QLabel(u"Filtro de exemplo"_s, filter.clientArea());
    filter.show();
    QTest::qWait(20);
    save(&filter, u"TFilter"_s);

    TF_Global_Form5 global;
    global.show();
    QTest::qWait(20);
    save(&global, u"TF_Global_Form5"_s);
}

TEST_F(Screenshots, ErrorDialogAndInconsistencies)
{
    auto *erro = ui::constructForm<TF_Erro>();
    // Has to be registered before Translate, which does not return until the dialog closes.
    grabWhenShown<TF_Erro>(u"TF_Erro"_s);
    erro->Translate(nullptr, std::runtime_error("ERROR:  null value in column \"razao_social\""));

    db::Query q(*database);
    // Sets the session's company before the accounting error is raised; the sample rows cover
    // companies 1 and 2.
    q.setSql(u"CALL velka.pkg_velka__set_empresa(1)"_s);
    q.execSql();
    q.setSql(u"INSERT INTO velka_fis.inconsistencia_sessao "
             "(codigo_empresa, data, chave, especie, documento, descricao_erro) VALUES "
             "(1, '2024-03-01', '1001', 'NF', '000123', 'Conta contábil não encontrada para o "
             "produto 55 (Picanha bovina)'), "
             "(1, '2024-03-01', '1002', 'CT', '000456', 'Centro de custo inativo'), "
             "(2, '2024-03-02', '1003', 'NF', '000789', 'Histórico padrão sem conta')"_s);
    q.execSql();
    grabWhenShown<TF_ProcessarContabilizacaoInconsistencia>(
        u"TF_ProcessarContabilizacaoInconsistencia"_s);
    // The marker in the message leads to the list of inconsistencies instead of the error dialog,
    // hence the other form type in the step above.
    erro->Translate(nullptr, std::runtime_error("CTB_ONLINE"));
    // Deleted here, while the connection is still open; TearDown closes it afterwards.
    delete erro;
}

TEST_F(Screenshots, SearchDialogs)
{
    const QString sql = u"SELECT codigo, nome, cidade FROM sd_cliente ORDER BY codigo"_s;
    auto *p5 = ui::constructForm<TF_PesquisaGlobal5>();
    // The search text is set once the form is up, so the picture shows the form after a search
    // entry.
    grabWhenShown<TF_PesquisaGlobal5>(
        u"TF_PesquisaGlobal5"_s, [](TF_PesquisaGlobal5 *f) { f->Word_Search->setText(u"a"_s); });
    // Blocks until the step cancels the form, so the delete that follows never meets an open
    // window.
    p5->Open(sql, 1, 2, 3, pgWordSearch, {});
    delete p5;

    auto *p2 = ui::constructForm<TF_PesquisaGlobal2>();
    grabWhenShown<TF_PesquisaGlobal2>(u"TF_PesquisaGlobal2"_s);
    p2->Open(sql, 1, 2, 1, pgWordSearch);
    delete p2;

    auto *p = ui::constructForm<TF_PesquisaGlobal>();
    p->WordSearch = true;
    // The flag set above goes with the :WordSearch parameter in this statement; the query is given
    // before Open.
    p->Query->setSql(u"select codigo, nome from sd_cliente where upper(nome) like :WordSearch"_s);
    grabWhenShown<TF_PesquisaGlobal>(u"TF_PesquisaGlobal"_s);
    p->Open();
    delete p;

    auto *r = ui::constructForm<TF_PesquisaGlobal5Report>();
    // Supplies a SEL column that is 0 in each row, next to the switch for multiple selection.
    r->parametrosPesquisa.Sql = u"SELECT 0 SEL, codigo, nome, cidade, ativo FROM sd_cliente"_s;
    r->parametrosPesquisa.utilizaMultiplasSelecao = true;
    grabWhenShown<TF_PesquisaGlobal5Report>(
        u"TF_PesquisaGlobal5Report"_s, [](TF_PesquisaGlobal5Report *f) {
            // Both clicks come before the picture, so it shows the form after the check box and
            // the inverted selection.
            f->chkInativos->click();
            f->b_InverterSelecao->click();
        });
    r->Open();
    delete r;
    // The steps run only if their forms appear, so the last picture is also looked for from
    // outside its step.
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(u"TF_PesquisaGlobal5Report.png"_s)));
}

} // namespace
