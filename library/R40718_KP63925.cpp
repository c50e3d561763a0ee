// The library's three exports and its load and unload. They are extern "C" for their names, but
// exceptions pass through them to the host as C++ exceptions (std::exception, what() in UTF-8):
// the host must be a C++ program built with the same runtime.

#include "framework/U_Library.h"

#include "billing/banks/BankRegistry.h"
#include "billing/print/UDeDadosParaJSON.h"
#include "monitoring/ApisulLog.h"
#include "monitoring/ApisulLogProd.h"
#include "monitoring/U_AverbacaoSeguroATM.h"
#include "monitoring/WSIntegracaoRavex.h"
#include "monitoring/WSIntegracaoSafeTrace.h"
#include "monitoring/WS_PamCard.h"
#include "routing/form/RoutingRegistration.h"
#include "routing/lookups/SefazRegistration.h"
#include "routing/lookups/WS_CEP.h"
#include "routing/returns/U_RoterizacaoVisilogWS.h"
#include "services/cargo/WSCargas.h"
#include "services/fiscal/DizozuvUvivServices1.h"
#include "services/fiscal/WSCTe.h"
#include "services/fiscal/WSMDFe.h"
#include "services/fiscal/WSNFe.h"
#include "services/fiscal/WS_MDE.h"
#include "ui/Application.h"

#define VK_EXPORT extern "C" __attribute__((visibility("default")))

// The first and the third arguments are ignored; the second is the host's open ODBC connection.
VK_EXPORT void DBSync(void *, SQLHDBC hostHandle, void *)
{
    DBSyncImpl(hostHandle);
}

// The first argument is ignored.
VK_EXPORT void Ex_F_IntegracaoPedidosRoteirizacao(void *, bool Modal)
{
    ExFIntegracaoPedidosRoteirizacaoImpl(Modal);
}

VK_EXPORT void LibExit()
{
    LibExitImpl();
}

__attribute__((constructor)) static void libraryLoaded()
{
    // The subsystems' registrations, in link order, before the main block: the one list, one
    // line per unit. They live here, not in the framework, whose own tests link no subsystem.
    registerRouting();
    registerSefaz(); // the registry check and the Visilog import on the form's hooks
    U_RoterizacaoVisilogWS::initialization();
    WS_CEP::initialization();
    WSIntegracaoRavex::initialization();
    WS_PamCard::initialization();
    WSIntegracaoSafeTrace::initialization();
    U_AverbacaoSeguroATM::initialization();
    ApisulLogProd::initialization();
    ApisulLog::initialization();
    RegisterBancos();           // bank slips: the bank rules by name; nothing unregisters them
    RegisterUDeDadosParaJSON(); // the slip API field map, freed at unload
    WSCargas::initialization(); // the cargo service's interface and types
    WSNFe::initialization();    // the NF-e, CT-e and MDF-e endpoints of the same service
    WSCTe::initialization();
    WSMDFe::initialization();
    DizozuvUvivServices1::initialization(); // the NF-e listing service
    WS_MDE::initialization();               // the application server's IKXR
    LibraryLoad();
}

__attribute__((destructor)) static void libraryUnloaded()
{
    LibraryUnload();
    // The application object we made goes with our code; only a real unload may free it (tests
    // that unload between cases keep theirs for the peers' threads).
    ui::releaseApplication();
    // Units finalize in the reverse order of their initialization.
    WS_MDE::finalization();
    DizozuvUvivServices1::finalization();
    WSMDFe::finalization();
    WSCTe::finalization();
    WSNFe::finalization();
    WSCargas::finalization();
    UnregisterUDeDadosParaJSON();
    ApisulLog::finalization();
    ApisulLogProd::finalization();
    U_AverbacaoSeguroATM::finalization();
    WSIntegracaoSafeTrace::finalization();
    WS_PamCard::finalization();
    WSIntegracaoRavex::finalization();
    WS_CEP::finalization();
    U_RoterizacaoVisilogWS::finalization();
}
