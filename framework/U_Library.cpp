#include "framework/U_Library.h"

#include "framework/Exception.h"
#include "framework/U_Datamodule_Library.h"
#include "framework/U_Funcoes.h"
#include "text/Numbers.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_Erro.h"
#include "ui/Application.h"
#include "ui/Form.h"

#include <QList>

namespace {

RoutePlanningFormUnit &routePlanningUnit()
{
    static RoutePlanningFormUnit unit;
    return unit;
}

// Modeless route-planning forms still alive; LibExit frees them before the data module their
// queries run on (the host unloads the module's code right after).
QList<QPointer<QObject>> &modelessForms()
{
    static QList<QPointer<QObject>> forms;
    return forms;
}

template<typename T> void freeAndNil(T *&variable)
{
    T *object = variable;
    variable = nullptr;
    delete object;
}

bool loaded = false;

// The host calls the exports when its user asks, from its own window: during a step of the library
// that is a pass of the step's event loop. DBSync would close the step's data sets and attach
// another handle under it, and the form's export would open a form whose work runs inside the
// step's (a modal call cannot wait for the step either: the step goes on only once the call has
// returned), so both are refused with the running step's text, which the host shows its user.
// LibExit is deferred instead (LibExitImpl).
void refuseDuringAStep()
{
    if (ui::Step::refuses(nullptr)) throw Exception(ui::Step::runningText());
}

} // namespace

void registerRoutePlanningFormUnit(RoutePlanningFormUnit unit)
{
    routePlanningUnit() = std::move(unit);
}

void LibraryLoad()
{
    if (loaded) return;
    loaded = true;
    // The subsystems' registrations have run before this (see R40718_KP63925.cpp).

    // Main block.
    // 1. The grid toolkit's deferred unit initializations: nothing to do for ours.
    // 2. Created in this order, each form's create handler inside its construction, the
    //    variable assigned afterwards; the forms belong to the application object.
    ui::ensureApplication();
    F_PesquisaGlobal = ui::constructForm<TF_PesquisaGlobal>();
    F_PesquisaGlobal2 = ui::constructForm<TF_PesquisaGlobal2>();
    F_PesquisaGlobal5 = ui::constructForm<TF_PesquisaGlobal5>();
    F_PesquisaGlobal5Report = ui::constructForm<TF_PesquisaGlobal5Report>();
    F_Erro = ui::constructForm<TF_Erro>();
    DataModule_Library = new TDataModule_Library();
    // 3.
    text::formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void LibraryUnload()
{
    LibExitImpl(); // a host that never called LibExit must not leave our objects behind
    loaded = false;
}

void DBSyncImpl(SQLHDBC hostHandle)
{
    if (!DataModule_Library)
        throw Exception(QStringLiteral("A biblioteca já foi liberada (LibExit)."));
    refuseDuringAStep();
    // 1. The application object.
    ui::ensureApplication();
    // 2. F_Erro's Translate handles every exception that reaches the event loop; the handler
    //    belongs to F_Erro and is never called once F_Erro is freed.
    if (F_Erro)
        ui::setExceptionHandler(
            F_Erro, [](QObject *sender, const std::exception &e) { F_Erro->Translate(sender, e); });

    db::Database &database = DataModule_Library->Database1;
    // 3.
    database.closeDataSets();
    database.close();
    database.setHandle(hostHandle);
    // 4.
    const QString parameters = SincronizaParametrosSessao();
    // 5.
    database.setHandle(nullptr);
    database.params().setText(parameters);
    database.setHandle(hostHandle);
    // 6.
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(
        text::strToIntDef(database.params().value(QStringLiteral("LANGUAGE")), 1));
}

bool ClocksTooFarApart(text::DayCount server, text::DayCount local)
{
    return server - 0.125 > local || server + 0.125 < local;
}

void ExibeIntegracaoPedidosRoteirizacao(QObject *form, bool Modal)
{
    const RoutePlanningFormUnit &unit = routePlanningUnit();
    // A modal form is freed on return; so is a modeless one whose opening fails before it shows.
    std::unique_ptr<QObject> owned(form);
    const text::DayCount server = DataHoraServidor();
    const text::DayCount local = text::now();
    if (!Modal) {
        modelessForms() << QPointer<QObject>(owned.release());
        unit.showModeless(form);
        return;
    }
    if (ClocksTooFarApart(server, local)) {
        unit.warning(QString::fromUtf8(kClockWarning));
        return;
    }
    unit.showModal(form);
}

void ExFIntegracaoPedidosRoteirizacaoImpl(bool Modal)
{
    refuseDuringAStep();
    const RoutePlanningFormUnit &unit = routePlanningUnit();
    if (!unit.create)
        throw Exception(QStringLiteral(
            "O formulário de integração de pedidos com a roteirização não está disponível nesta "
            "versão da biblioteca."));
    try {
        ExibeIntegracaoPedidosRoteirizacao(unit.create(), Modal);
    } catch (const db::Error &error) {
        // Without the host's connection the library connected by itself and failed: say from
        // which settings, not only the driver's words.
        if (error.kind() != db::Error::Connect || !DataModule_Library
            || DataModule_Library->Database1.attached())
            throw;
        throw Exception(TDataModule_Library::FalhaConexaoPropria(error));
    }
}

void LibExitImpl()
{
    // Called while a form's step runs (the host closing from inside the step's event loop):
    // the steps that stop are asked to, and the library is freed once every step has ended,
    // never under one.
    if (ui::Step::anyRunning()) {
        ui::Step::stopAll();
        ui::Step::whenNoneRuns([] { LibExitImpl(); });
        return;
    }
    // Forms opened modelessly would otherwise outlive the data module and the module's code.
    for (QPointer<QObject> &form : modelessForms())
        delete form.data();
    modelessForms().clear();

    freeAndNil(F_PesquisaGlobal);
    freeAndNil(F_PesquisaGlobal2);
    freeAndNil(F_PesquisaGlobal5);
    freeAndNil(F_PesquisaGlobal5Report);
    // A late exception goes to the default error box, never to the freed F_Erro.
    ui::resetExceptionHandler();
    freeAndNil(F_Erro);
    freeAndNil(DataModule_Library); // detaches from the host's handle, never disconnects it
    // The grid toolkit's deferred units: nothing to finalize for ours.
}
