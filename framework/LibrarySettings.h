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
//   [trafegus]
//   codigoAplicacao=... the application code Trafegus gives the installation (three digits,
//                        the "X-App-Trafegus" header); no default: Trafegus calls refuse to run
//                        without it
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

// The namespaces of a WCF service as a section of the file sets them (its keys serviceNamespace
// and dataContractRoot: [apisulLog], [transportService]), WCF's defaults for a key not set.
struct WcfNamespaces {
    QString service;          // "http://tempuri.org/" by default
    QString dataContractRoot; // "http://schemas.datacontract.org/2004/07/" by default
};
WcfNamespaces wcfNamespaces(const QString &section);

} // namespace LibrarySettings
