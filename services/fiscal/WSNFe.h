#pragma once
// WSNFe: the client binding of the transport-management service's NF-e endpoint. Its port INFe (its
// operations, counted there by the generator) is in services/fiscal/INFe.h, the data types in
// WSFiscalTipos.h and services/cargo/WSTransporteTipos.h. This header is only the unit's start-up,
// so that the library's start-up does not compile the catalogue. No endpoint address is built in:
//
//     soap::THTTPRIO rio;
//     rio.URL = address;
//     const auto r = rio.as<WSNFe::INFe>()->...;

namespace WSNFe {

// Registers the interface, its operations' records and the types they reach, once per load;
// finalization only moves the run-once counter back and unregisters nothing.
void initialization();
void finalization();

} // namespace WSNFe
