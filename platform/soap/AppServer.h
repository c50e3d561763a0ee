#pragma once
// The data-provider operations of the product's application server (a DataSnap-style server):
// every module interface it serves declares these seven first, in this slot order, then its own.
// SOAP_APPSERVER_OPERATIONS is their rows for SOAP_INTERFACE:
//
//     SOAP_INTERFACE(IKXR, "{...}", SOAP_APPSERVER_OPERATIONS, (quint8, XmlArmazenado, {}, ...));
//
// The in-out parameters are references whose values the answer replaces; the out parameters
// (ErrorCount, RecsOut) only receive. CommandText is query text the server runs as it is: only
// program text may reach it.

#include "soap/Invokable.h"
#include "soap/Remotable.h"

// clang-format off
#define SOAP_APPSERVER_OPERATIONS                                                                  \
    (soap::Variant, AS_ApplyUpdates, {},                                                           \
        (QString,                    ProviderName),                                                \
        (soap::Variant,              Delta),                                                       \
        (int,                        MaxErrors),                                                   \
        (soap::InOut<soap::Variant>, OwnerData),                                                   \
        (soap::Out<int>,             ErrorCount)),                                                 \
    (soap::Variant, AS_GetRecords, {},                                                             \
        (QString,                    ProviderName),                                                \
        (int,                        Count),                                                       \
        (int,                        Options),                                                     \
        (QString,                    CommandText),                                                 \
        (soap::InOut<soap::Variant>, Params),                                                      \
        (soap::InOut<soap::Variant>, OwnerData),                                                   \
        (soap::Out<int>,             RecsOut)),                                                    \
    (soap::Variant, AS_DataRequest, {},                                                            \
        (QString,                    ProviderName),                                                \
        (soap::Variant,              Data)),                                                       \
    (soap::Variant, AS_GetProviderNames, {}),                                                      \
    (soap::Variant, AS_GetParams, {},                                                              \
        (QString,                    ProviderName),                                                \
        (soap::InOut<soap::Variant>, OwnerData)),                                                  \
    (soap::Variant, AS_RowRequest, {},                                                             \
        (QString,                    ProviderName),                                                \
        (soap::Variant,              Row),                                                         \
        (int,                        RequestType),                                                 \
        (soap::InOut<soap::Variant>, OwnerData)),                                                  \
    (void, AS_Execute, {},                                                                         \
        (QString,                    ProviderName),                                                \
        (QString,                    CommandText),                                                 \
        (soap::InOut<soap::Variant>, Params),                                                      \
        (soap::InOut<soap::Variant>, OwnerData))
// clang-format on
