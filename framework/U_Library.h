#pragma once
// The library's frame: what loading the module does, the work behind the three exports, and
// what unloading does. R40718_KP63925.cpp only forwards the exports here, so tests drive the
// same code without loading the shared library.
//
// Everything runs on the host's user-interface thread.

#include "text/DateTime.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <sqltypes.h>

// Module-level objects of the main block, in creation order: F_PesquisaGlobal,
// F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report and F_Erro, then
// DataModule_Library, each declared by its own unit (C_PesquisaGlobal*.h, U_Erro.h,
// U_Datamodule_Library.h); the forms are owned by the application object.

// The route-planning form's unit tells the export how to make and show its form.
struct RoutePlanningFormUnit {
    // Creates a new form and assigns F_IntegracaoPedidosRoteirizacao before the form's create
    // handler runs.
    std::function<QObject *()> create;
    std::function<void(QObject *)> showModal;
    std::function<void(QObject *)> showModeless;
    // The warning dialog (OK button).
    std::function<void(const QString &)> warning;
};
void registerRoutePlanningFormUnit(RoutePlanningFormUnit unit);

// Module load: every unit's registration, then the main block.
void LibraryLoad();
// Module unload: the units' finalization, in reverse order.
void LibraryUnload();

// DBSync: attaches the host's connection, takes over its session parameters, sets the language.
void DBSyncImpl(SQLHDBC hostHandle);
// Ex_F_IntegracaoPedidosRoteirizacao.
void ExFIntegracaoPedidosRoteirizacaoImpl(bool Modal);
void ExibeIntegracaoPedidosRoteirizacao(QObject *form, bool Modal);
// LibExit: frees the main block's objects in order. Safe to call twice.
void LibExitImpl();

// More than 0.125 day (3 hours) apart, on either side, strictly.
bool ClocksTooFarApart(text::DayCount server, text::DayCount local);

constexpr auto kClockWarning = "Data/hora do servidor é muito diferente do computador local.";
