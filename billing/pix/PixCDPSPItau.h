#pragma once
// The Pix provider of Banco Itaú (bank 341): client-credentials tokens (over mutual TLS in
// production), the bank's correlation and sandbox headers, and the request and renewal of the
// client certificate through a certificate signing request (PKCS#10, SHA-512, PEM) made from the
// receiver's data.
//
// The bank's three hosts are settings: a new provider takes HostsPadrao(), which the bank's
// published hosts fill and an application (or a test) may change. Every URL is HTTPS. A sandbox
// status code is sent only outside production.

#include "billing/pix/PixCDPSP.h"

#include <functional>

enum class TOpenSSLCredential : int { crePubKey, crePrivKey, crePFX, creCertX09 };

// "host" or "host:port" of each of the bank's services.
struct TPixItauHosts {
    QString API = QStringLiteral("secure.api.itau");          // production Pix API
    QString Autenticacao = QStringLiteral("sts.itau.com.br"); // production tokens, certificates
    QString Portal = QStringLiteral("devportal.itau.com.br"); // everything outside production
};

class TPixCDPSPItau : public TPSPCertificate {
public:
    using TQuandoNecessitarCredencial
        = std::function<void(const TOpenSSLCredential &TipoCredencial, QByteArray &Resposta)>;

    TPixCDPSPItau();
    ~TPixCDPSPItau() override;

    // What a new provider takes as its hosts.
    static TPixItauHosts &HostsPadrao();
    TPixItauHosts Hosts;

    QString SandboxStatusCode; // "status_code" query of the sandbox; never sent to production
    QString xCorrelationID;    // empty: a new braced GUID per request
    TQuandoNecessitarCredencial QuandoNecessitarCredenciais;

    QString ObterURLAmbiente(TPixCDAmbienteLoc ambiente) override;
    void ConfigurarHeaders(const QString &method, const QString &url) override;
    void AjustarParametrosConsulta(const QString &method, const QString &endPoint) override;
    // POSTs the client credentials to the token URL. Raises EPixHttpException "Erro HTTP: %d,
    // Metodo: %s, URL: %s" for a reply other than 200 and "Erro de Autenticação" for a 200
    // without a token (the provider is then unauthenticated); a reply that is not JSON raises
    // EPixException.
    void Autenticar() override;
    // True only in production, and not for the certificate request itself.
    bool UsaCertificado(const QString &method, const QString &url) override;
    bool UsaChavePrivada(const QString &method, const QString &url) override;

    // Sends a new CSR; the bearer is TokenTemporario, or else the token held. Returns the
    // reply's body (the certificate); raises "Erro HTTP: ..." for a reply other than 200.
    QString SolicitarCertificado(const QString &TokenTemporario);
    // The same on the renewal path, authenticated with the token held (and in production with
    // the current client certificate).
    QString RenovarCertificado();
    // PKCS#10 in PEM, signed with the private key (SHA-512), subject C=BR, ST, L, OU, O, CN from
    // the receiver's state and city, the application's name, the receiver's name and ClientID.
    // Raises EPSPException "Propriedade %s não atribuida" for each missing item and for a
    // missing private key, EPSPException when the key cannot be read or the request signed.
    QString GerarCertificadoCSR();

    QString URLToken() const;
    QString URLCertificado(bool renovacao) const;

private:
    TPixCDAmbienteLoc ambiente() const;
    // POSTs what the caller set up, its bodies kept out of the log; raises "Erro HTTP: ..." for
    // a reply other than 200.
    QByteArray postar(const QString &url);
    QString postarCSR(const QString &url, const QString &bearer, bool renovacao);
};
