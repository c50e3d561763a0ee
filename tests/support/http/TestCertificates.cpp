/*
 * Builds X.509 certificates in memory with OpenSSL. make() does the work for every kind: it takes
 * a fresh P-256 key, fills in the certificate, signs it and returns both as PEM text. The
 * authority is made on first use and kept for the rest of the process; the issuing functions parse
 * its PEM back into OpenSSL objects to sign with them, so none of those objects outlives a call.
 * The PFX and DER conversions start from the stored PEM in the same way.
 */
#include "tests/support/http/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace fake {

namespace {

template<class T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char *what)
{
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The BIO only lends its buffer, so the bytes are copied and the result outlives it.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, n);
}

QByteArray pemOf(X509 *cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
    return drain(bio.get());
}

QByteArray pemOf(EVP_PKEY *key)
{
    // With no cipher given the key is written unencrypted, so keyFromPem needs no passphrase.
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key PEM");
    return drain(bio.get());
}

Cert certFromPem(const QByteArray &pem)
{
    // The BIO reads straight from pem's bytes without copying them, so pem must stay alive until
    // the parse ends.
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

Key keyFromPem(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, at the end for position -1, so ext is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

enum class Kind { Authority, Server, Client };

// issuer/issuerKey null: self-signed.
IssuedCertificate make(Kind kind, const QString &commonName, X509 *issuer, EVP_PKEY *issuerKey)
{
    static long serial = 1;
    Key key = newKey();
    Cert cert(X509_new());
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Valid from an hour ago until seven days (604800 seconds) ahead, so a slightly slow clock
    // does not reject it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // This points into the certificate, so adding the CN edits the subject in place; it must come
    // before the issuer name is set, because a self-signed certificate copies its own subject
    // there.
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509 *signer = issuer ? issuer : cert.get();
    switch (kind) {
    case Kind::Authority:
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        break;
    case Kind::Server:
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // Clients that connect by address match it against an IP entry here, not a DNS one.
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        break;
    case Kind::Client:
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_ext_key_usage, "clientAuth");
        break;
    }
    // Signing comes last because the signature covers all fields and extensions set above; it
    // returns the signature's size, hence the test for more than 0.
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key.get(), EVP_sha256()) > 0, "signing");
    return { pemOf(cert.get()), pemOf(key.get()) };
}

} // namespace

const IssuedCertificate &testAuthority()
{
    // Built once, on the first call, so certificates issued later in the process share one signer.
    static const IssuedCertificate authority
        = make(Kind::Authority, QStringLiteral("Autoridade de teste"), nullptr, nullptr);
    return authority;
}

IssuedCertificate issueServerCertificate()
{
    Cert ca = certFromPem(testAuthority().certificatePem);
    Key caKey = keyFromPem(testAuthority().keyPem);
    return make(Kind::Server, QStringLiteral("127.0.0.1"), ca.get(), caKey.get());
}

IssuedCertificate issueClientCertificate(const QString &commonName)
{
    Cert ca = certFromPem(testAuthority().certificatePem);
    Key caKey = keyFromPem(testAuthority().keyPem);
    return make(Kind::Client, commonName, ca.get(), caKey.get());
}

IssuedCertificate issueUntrustedServerCertificate()
{
    // Without an issuer it is signed by its own key, so no chain leads to testAuthority().
    return make(Kind::Server, QStringLiteral("127.0.0.1"), nullptr, nullptr);
}

QByteArray IssuedCertificate::toPfx(const QByteArray &password) const
{
    Cert cert = certFromPem(certificatePem);
    Key key = keyFromPem(keyPem);
    // The zeros pick OpenSSL's default algorithms and iteration counts; "cliente" is the entry's
    // friendly name.
    PKCS12 *p12 = PKCS12_create(
        password.constData(), "cliente", key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0);
    check(p12 != nullptr, "PKCS#12");
    Bio bio(BIO_new(BIO_s_mem()));
    i2d_PKCS12_bio(bio.get(), p12);
    PKCS12_free(p12);
    return drain(bio.get());
}

QByteArray IssuedCertificate::certificateDer() const
{
    Cert cert = certFromPem(certificatePem);
    // A null pointer makes i2d_X509 allocate the buffer, which is freed once copied.
    unsigned char *out = nullptr;
    const int n = i2d_X509(cert.get(), &out);
    QByteArray der(reinterpret_cast<const char *>(out), n);
    OPENSSL_free(out);
    return der;
}

QByteArray IssuedCertificate::keyDer() const
{
    Key key = keyFromPem(keyPem);
    unsigned char *out = nullptr;
    const int n = i2d_PrivateKey(key.get(), &out);
    QByteArray der(reinterpret_cast<const char *>(out), n);
    OPENSSL_free(out);
    return der;
}

} // namespace fake
