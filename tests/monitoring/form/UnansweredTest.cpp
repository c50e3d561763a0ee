// A test never waits for a user: a modal window that no step of a form test answers fails that
// test at once, naming what the window says, and is closed as the user would close it. Each case
// runs in a child process of this executable and must fail so, not hang.
#include "tests/monitoring/integracao/MonitoringFixture.h"
#include "tests/support/ChildProcess.h"

using namespace monitoringtest;

namespace {

// Cancela asks before it does anything; no script answers the question here.
TEST(Unanswered, DISABLED_CancelasConfirmation)
{
    ui::ensureApplication();
    TF_IntegracaoMonitoramentoViagens form;
    form.btnCancelaClick();
}

// The library's error box, for an error of the form's show handler: the company's parameters
// cannot be read.
class UnansweredError : public MonitoringTest { };

TEST_F(UnansweredError, DISABLED_TheErrorBoxOfAFailedShow)
{
    host->exec(u"ALTER TABLE velka_ven.parametros RENAME TO parametros_fora"_s);
    form->show();
}

TEST(Unanswered, DISABLED_AFileDialog)
{
    ui::ensureApplication();
    ui::Dialogs::saveFileName(u"Exportar dados do grid"_s, u"Excel XLSX (*.xlsx)|*.XLSX"_s);
}

struct Caso {
    const char *label;
    const char *filter;
    const char *text; // what the failure says of the window
};
const Caso kCasos[] = {
    { "Cancela's confirmation", "Unanswered.DISABLED_CancelasConfirmation",
        "Confirmação: Atenção! Confirma o cancelamento?!" },
    { "the error box of a failed show", "UnansweredError.DISABLED_TheErrorBoxOfAFailedShow",
        "TF_Erro: Mensagem | Não foi possível concluir a operação. O comando no banco de dados "
        "falhou." },
    { "a file dialog", "Unanswered.DISABLED_AFileDialog", "Exportar dados do grid" },
};

TEST(Unanswered, AModalWindowThatNoStepAnswersFailsTheTestAtOnce)
{
    for (const Caso &c : kCasos) {
        SCOPED_TRACE(c.label);
        childtest::expectFails(c.filter,
            std::string("a modal window opened with no one to answer it: ") + c.text, 120);
    }
}

} // namespace
