#include "U_Library.h"

#include "Exception.h"
#include "Numbers.h"
#include "U_Datamodule_Library.h"
#include "U_Funcoes.h"

#include <QList>

QPointer<QObject> F_PesquisaGlobal;
QPointer<QObject> F_PesquisaGlobal2;
QPointer<QObject> F_PesquisaGlobal5;
QPointer<QObject> F_PesquisaGlobal5Report;
QPointer<QObject> F_Erro;
TDataModule_Library *DataModule_Library = nullptr;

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

void freeAndNil(QPointer<QObject> &variable)
{
    QObject *object = variable.data();
    variable = nullptr;
    delete object;
}

bool loaded = false;

// Registrations that run when the module loads, in link order: each subsystem's function
// registers its SOAP bindings, bank classes or field maps. Add one line per subsystem.
void registerUnits()
{
    // routing:          registerRouting();
    // monitoring:       registerMonitoring();
    // billing:          registerBilling();
    // services/cargo:   registerCargo();
    // services/fiscal:  registerFiscal();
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
    registerUnits();

    // Main block.
    // 1. The grid toolkit's deferred unit initializations: nothing to do for ours.
    // 2. Created in this order, each form's create handler inside its construction, the
    //    variable assigned afterwards. The four search dialogs and the error dialog are made by
    //    the user-interface units, owned by the application object:
    //      F_PesquisaGlobal        = TF_PesquisaGlobal
    //      F_PesquisaGlobal2       = TF_PesquisaGlobal2
    //      F_PesquisaGlobal5       = TF_PesquisaGlobal5
    //      F_PesquisaGlobal5Report = TF_PesquisaGlobal5Report
    //      F_Erro                  = TF_Erro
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
    // 1. The application object's window handle and 2. F_Erro's Translate as the application's
    //    exception handler: both belong to the user-interface layer's application object and go
    //    here, before the database steps.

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
    std::unique_ptr<QObject> owned(Modal ? form : nullptr); // a modal form is freed on return
    if (!Modal) modelessForms() << QPointer<QObject>(form);
    const text::DayCount server = DataHoraServidor();
    const text::DayCount local = text::now();
    if (!Modal) {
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
    const RoutePlanningFormUnit &unit = routePlanningUnit();
    if (!unit.create)
        throw Exception(QStringLiteral(
            "O formulário de integração de pedidos com a roteirização não está disponível."));
    ExibeIntegracaoPedidosRoteirizacao(unit.create(), Modal);
}

void LibExitImpl()
{
    // Forms opened modelessly would otherwise outlive the data module and the module's code.
    for (QPointer<QObject> &form : modelessForms())
        delete form.data();
    modelessForms().clear();

    freeAndNil(F_PesquisaGlobal);
    freeAndNil(F_PesquisaGlobal2);
    freeAndNil(F_PesquisaGlobal5);
    freeAndNil(F_PesquisaGlobal5Report);
    // The application's exception handler refers to F_Erro: the user-interface layer removes
    // it here, before F_Erro goes, so that a late exception finds no freed dialog.
    freeAndNil(F_Erro);
    freeAndNil(DataModule_Library); // detaches from the host's handle, never disconnects it
    // The grid toolkit's deferred units: nothing to finalize for ours.
}
