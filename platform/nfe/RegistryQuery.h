#pragma once
// The state taxpayer registry's NF-e web service ("consulta cadastro", layout 2.00 of the
// registry messages, service CadConsultaCadastro4): one consCad request in a SOAP 1.2 envelope,
// sent with the company's A1 certificate for mutual TLS, and the retConsCad element of the
// answer returned as text.
//
// The service addresses (one per state), extra trusted authorities and the time-out come from
// an INI file (nfeConfig.ini):
//
//   [ConsultaCadastro]
//   SP=https://host/ws/cadconsultacadastro4.asmx     one address per state
//   Timeout=12000                                    milliseconds (12000 when missing)
//   [Certificados]
//   Autoridades=/path/roots.pem                      PEM roots trusted beside the system store
//
// Every failure (no address for the state, the certificate, the network, TLS, an HTTP error, a
// SOAP fault, an answer without retConsCad) raises nfe::Error with a Portuguese message; no
// failure comes back as an answer.

#include "net/HttpClient.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace nfe {

inline const QString kNfeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
inline const QString kRegistryServiceNamespace
    = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4");
inline const QString kRegistryVersion = QStringLiteral("2.00");

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

struct Settings {
    QHash<QString, QUrl> registryAddresses; // by state, upper case
    QList<QSslCertificate> authorities;
    int timeoutMs = 12000;

    // Reads the file; a file that does not exist gives empty settings. An authorities file
    // that cannot be read raises Error.
    static Settings fromFile(const QString &path);
};

// The request's SOAP 1.2 envelope for a CNPJ (reduced to its digits) in a state.
QByteArray registryRequest(const QString &uf, const QString &cnpj);

// Asks the state's registry about the CNPJ and returns the answer's retConsCad element as XML
// text (default namespace, no prefixes). Raises Error on any failure.
QString queryRegistry(const Settings &settings, const QString &uf, const QString &cnpj,
    const net::ClientCertificate &certificate);

// The retConsCad element of an answer that arrived (its status, reason and body as they came),
// as queryRegistry returns it; `service` names the service in the errors. Raises Error for an
// answer nested too deeply, a SOAP fault, an HTTP error, XML that is not well formed or an
// answer without retConsCad.
QString registryReply(
    const QByteArray &body, int status, const QByteArray &reason, const QString &service);

} // namespace nfe
