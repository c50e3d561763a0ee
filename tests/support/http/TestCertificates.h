#pragma once
// Certificates made at test time: one private certification authority per test process, and
// server and client certificates issued by it. Nothing is read from or written to disk.

#include <QByteArray>
#include <QString>

namespace fake {

struct IssuedCertificate {
    QByteArray certificatePem;
    QByteArray keyPem; // unencrypted PKCS#8
    QByteArray toPfx(const QByteArray &password) const;
    QByteArray certificateDer() const;
    QByteArray keyDer() const;
};

// The authority's own certificate (PEM): what a client must trust to reach a fake HTTPS peer.
const IssuedCertificate &testAuthority();

// A server certificate for 127.0.0.1 and localhost, or a client certificate with this common
// name; both signed by testAuthority().
IssuedCertificate issueServerCertificate();
IssuedCertificate issueClientCertificate(const QString &commonName);

// A self-signed server certificate for 127.0.0.1 that no client trusts.
IssuedCertificate issueUntrustedServerCertificate();

} // namespace fake
