#pragma once
// WSCargas: the client binding of the transport-management service's cargo endpoint. Its port
// ICargas (its operations in slot order, the count stated there by the generator) is in
// services/cargo/ICargas.h, the cargo data types in WSCargasTipos.h and, for the types that the
// fiscal-document endpoints share, WSTransporteTipos.h. This header is only the unit's start-up, so
// that the library's start-up does not compile the whole catalogue. No endpoint address is built
// in:
//
//     soap::THTTPRIO rio;
//     rio.URL = address;
//     const auto r = rio.as<WSCargas::ICargas>()->FecharCarga(protocolo);
//     if (r->Status.specified() && r->Status.value()) ...

namespace WSCargas {

// Registers the interface, its operations' records and every type once per load;
// finalization only moves the run-once counter back and unregisters nothing.
void initialization();
void finalization();

} // namespace WSCargas
