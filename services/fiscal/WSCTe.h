#pragma once
// WSCTe: the client binding of the transport-management service's CT-e endpoint. Its port ICTe (its
// operations, counted there by the generator) is in services/fiscal/ICTe.h, the data types in
// WSFiscalTipos.h and services/cargo/WSTransporteTipos.h. This header is only the unit's start-up,
// so that the library's start-up does not compile the catalogue. No endpoint address is built in:
//
//     soap::THTTPRIO rio;
//     rio.URL = address;
//     const auto r = rio.as<WSCTe::ICTe>()->...;

namespace WSCTe {

// Registers the interface, its operations' records and the types they reach, once per load;
// finalization only moves the run-once counter back and unregisters nothing.
void initialization();
void finalization();

} // namespace WSCTe
