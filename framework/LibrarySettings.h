#pragma once
// Settings of the library that are not the host's: the development database of the data module
// and the application role's password. They live in an INI file, R40718_KP63925.ini beside the
// library, or the file named by the environment variable R40718_KP63925_SETTINGS:
//
//   [database]
//   serverName=...      ODBC data source of the development database ("SERVER NAME")
//   userName=...        its administrative user ("USER NAME")
//   password=...        that user's password ("PASSWORD")
//   rolePassword=...    password of the role VELKA_USER (capital letters and digits)
//
//   [visilog]           namespace=... the Visilog route service's target namespace
//   [apisulLog]         address=, serviceNamespace=, dataContractRoot= of the ApisulLog binding
//
//   [transportService]  the transport-management service's SOAP bindings (services/)
//   serviceNamespace=... its service namespace ("http://tempuri.org/" when empty)
//   dataContractRoot=... the root of its data-contract namespaces
//                        ("http://schemas.datacontract.org/2004/07/" when empty)
//
// Missing keys are empty. Passwords are never shown or logged. docs/settings.md has every key,
// its default and its reader; library/R40718_KP63925.ini is the installed template.

#include <QString>

namespace LibrarySettings {

QString filePath();
QString value(const QString &key);

} // namespace LibrarySettings
