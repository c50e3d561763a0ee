#pragma once
// The Pix payment-service provider (PSP) and its HTTP transport. TPixCDPSP turns an endpoint
// call ("POST" on "/loc", "GET" on "/loc" with an id) into a URL, headers, a bearer token and one
// HTTP exchange; it follows redirects within the same host, decompresses replies, turns error
// replies into a problem record, keeps its token alive and writes a graded log through the Pix
// component it is linked to (TPixCDLoc). TPSPCertificate adds the client credentials and the TLS
// client certificate. A concrete provider (TPixCDPSPItau) gives the base URL of each environment
// and its own authentication.
//
// Ownership: the provider owns its HTTP client, its parameter lists and its location endpoint;
// it never owns the Pix component. Destroying either side of the link clears the other's.
// Security: TLS peers are always verified; a redirect to another scheme, host or port is not
// followed, so the token and the client certificate never leave the PSP's host; credentials
// are held as given, in memory only, and no log line carries a credential, a token or key
// material.

#include "billing/pix/PixBase.h"
#include "billing/pix/PixSchemas.h"

#include "net/HttpClient.h"
#include "text/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

class TPixCDLoc;
class TPixEndPointLoc;

enum class TPSPScope : int {
    scCobWrite,
    scCobRead,
    scCobVWrite,
    scCobVRead,
    scLoteCobVWrite,
    scLoteCobVRead,
    scPixWrite,
    scPixRead,
    scWebhookWrite,
    scWebhookRead,
    scPayloadLocationWrite,
    scPayloadLocationRead,
};
using TPSPScopes = std::set<TPSPScope>;

namespace pix {
// Percent-encoding of URL parts and form bodies: the text in Windows-1252, every control
// character, blank, byte from 0x7F up and " # % & + / : ; < = > ? @ [ \ ] ^ ` { | } as "%XX"
// (upper-case hexadecimal); letters, digits and - . _ ~ ! $ ' ( ) * , pass unchanged.
QString urlEncode(const QString &text);
// "%XX" of either case back to its byte; the bytes read as Windows-1252.
QString urlDecode(const QString &text);
} // namespace pix

// Name=Value lines of a URL's query.
class TQueryParams {
public:
    QStringList Lines;

    void Clear() { Lines.clear(); }
    void SetValue(const QString &name, const QString &value); // replaces a line of that name
    QString Value(const QString &name) const;
    // The lines with a name, each as encoded name "=" encoded value, joined with "&".
    QString AsURL() const;
    // Clears, trims, drops one leading "?", decodes the whole text, then splits it at every "&".
    void SetAsURL(const QString &url);
};

// The HTTP client of a provider: the request being built, the TLS client material, the proxy
// and time-out, and the last reply. HTTPMethod() sends one request through net::send, following
// up to maxRedirects redirects through onRedirect (none by default), and never throws for what
// happens on the wire; it raises net::CertificateError when the client certificate or key cannot
// be read.
class PixHttp {
public:
    // Request, emptied by Clear().
    QStringList Headers; // "Name: value" lines, sent in this order
    QByteArray Document; // request body
    QByteArray MimeType;
    QString UserName;
    QString Password;

    // TLS client material: text (PEM or DER) or file names; Clear() keeps them.
    QByteArray PFX;
    QString PFXfile;
    QByteArray KeyPassword;
    QByteArray Certificate;
    QString CertificateFile;
    QByteArray PrivateKey;
    QString PrivateKeyFile;
    void ClearTLS();

    net::Proxy Proxy;
    int Timeout = 0; // milliseconds; 0 = the HTTP layer's own (30 s)

    // Last reply.
    int ResultCode = 0;
    QString ResultString;        // the status line's text, or why nothing arrived
    QStringList ResponseHeaders; // "Name: value" lines
    QByteArray ResponseBody;     // decompressed
    net::Response::Failure Failure = net::Response::Failure::None;

    void Clear();
    bool HTTPMethod(const QByteArray &method, const QString &url, int maxRedirects = 0,
        const std::function<bool(net::Redirect &)> &onRedirect = {});
    QString ResponseHeader(const QString &name) const; // first of that name, any case
    // The request as it stands, without redirects; the last reply taken from an answer.
    net::Request Request(const QByteArray &method, const QString &url) const;
    void TakeAnswer(const net::Response &answer);
};

class TPixCDPSP {
public:
    using TQuandoAcessarEndPoint
        = std::function<void(const QString &AEndPoint, QString &AURL, QString &AMethod)>;
    using TQuandoReceberRespostaEndPoint = std::function<void(const QString &AEndPoint,
        const QString &AURL, const QString &AMethod, int &AResultCode, QByteArray &RespostaHttp)>;
    using TQuandoTransmitirHttp = std::function<void(
        QString &AURL, QString &AMethod, QStringList &ReqHeaders, QByteArray &ReqBody)>;
    using TQuandoReceberRespostaHttp
        = std::function<void(const QString &AURL, const QString &AMethod, QStringList &RespHeaders,
            int &AResultCode, QByteArray &RespostaHttp)>;
    using TOnAntesAutenticar = std::function<void(QString &aToken, text::DayCount &aValidadeToken)>;
    using TOnDepoisAutenticar
        = std::function<void(const QString &aToken, const text::DayCount &aValidadeToken)>;

    TPixCDPSP();
    virtual ~TPixCDPSP();
    TPixCDPSP(const TPixCDPSP &) = delete;
    TPixCDPSP &operator=(const TPixCDPSP &) = delete;

    QString ClassName() const { return m_className; }
    QString Name; // the component's name, for the log

    TPixCDLoc *PixCD() const { return fPixCD; }
    void setPixCD(TPixCDLoc *pixCD);
    QString ChavePIX() const { return fChavePIX; }
    // Raises EPixException "Chave Inválida: %s" for a key of no known kind; the old one stays.
    void setChavePIX(const QString &chave);
    TPIXTipoChave TipoChave() const { return fTipoChave; }
    TPSPScopes Scopes = { TPSPScope::scCobWrite, TPSPScope::scCobRead, TPSPScope::scPixWrite,
        TPSPScope::scPixRead };
    TPIXAPIVersion APIVersion = TPIXAPIVersion::ver262;

    TQuandoTransmitirHttp QuandoTransmitirHttp;
    TQuandoReceberRespostaHttp QuandoReceberRespostaHttp;
    TQuandoAcessarEndPoint QuandoAcessarEndPoint;
    TQuandoReceberRespostaEndPoint QuandoReceberRespostaEndPoint;
    TOnAntesAutenticar OnAntesAutenticar;
    TOnDepoisAutenticar OnDepoisAutenticar;

    bool Autenticado() const { return fpAutenticado; }
    text::DayCount ValidadeToken() const { return fpValidadeToken; }
    TPixEndPointLoc &epLoc() { return *fepLoc; }
    PixHttp &Http() { return fHttpSend; }
    bool IsBacen() const { return fpIsBacen; }
    QStringList &URLPathParams() { return fURLPathParams; }
    TQueryParams &URLQueryParams() { return fURLQueryParams; }

    // The operations, in the order a provider overrides them; the endpoints call them.
    virtual QString ObterURLAmbiente(TPixCDAmbienteLoc ambiente);
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const QString &method, const QString &url);
    virtual void ConfigurarAutenticacao(const QString &method, const QString &endPoint);
    virtual void AjustarParametrosCaminho(const QString &method, const QString &endPoint);
    virtual void AjustarParametrosConsulta(const QString &method, const QString &endPoint);
    virtual void AjustarCorpo(const QString &method, const QString &endPoint, QByteArray &body);
    virtual void LimparHTTP();
    // Raises when no Pix component is linked; authenticates when needed.
    virtual void PrepararHTTP();
    // One endpoint call. True when the exchange completed at the connection level; callers judge
    // the call by the result code (0 when nothing arrived).
    virtual bool AcessarEndPoint(
        const QString &method, const QString &endPoint, QByteArray &respostaHttp, int &resultCode);
    virtual QString CalcularURLEndPoint(const QString &method, const QString &endPoint);
    virtual QString CalcularCaminhoEndPoint(const QString &method, const QString &endPoint);
    virtual QString NomeEscopo(TPSPScope scope) const;
    virtual bool TransmitirHttp(
        const QString &method, const QString &url, QByteArray &respostaHttp, int &resultCode);
    virtual void TratarRetornoComErro(
        int resultCode, const QByteArray &respostaHttp, TPIXProblema &problema);
    virtual void PreencherProblemaPadrao(TPIXProblema &problema);
    virtual void Clear();
    virtual void Autenticar();
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    virtual void VerificarAutenticacao();

    // Raises EPixException "Componente PSP não atribuido" when no Pix component is linked.
    void VerificarPixCDAtribuido();
    // Writes the exception's class name and message to the log, then raises it.
    template<class E> [[noreturn]] void DispararExcecao(const E &e)
    {
        RegistrarLog(e.className() + QStringLiteral(": ") + e.message());
        throw e;
    }
    void RegistrarLog(const QString &linha);
    int NivelLog() const;

protected:
    void setClassName(const QString &name) { m_className = name; }
    // Credentials as given; changing one drops the token.
    QString clientID() const { return fClientID; }
    QString clientSecret() const { return fClientSecret; }
    void setClientID(const QString &value);
    void setClientSecret(const QString &value);
    QString token() const { return fpToken; }
    // A new token from the PSP; an empty one drops the old and leaves the provider unauthenticated.
    void setToken(const QString &token, const QString &refreshToken, text::DayCount validade);

    // Keeps the bodies of a token or certificate exchange out of the log while it lives.
    class Sigilo {
    public:
        explicit Sigilo(TPixCDPSP &psp)
            : m_psp(psp)
            , m_antes(psp.m_sigilo)
        {
            psp.m_sigilo = true;
        }
        ~Sigilo() { m_psp.m_sigilo = m_antes; }
        Sigilo(const Sigilo &) = delete;
        Sigilo &operator=(const Sigilo &) = delete;

    private:
        TPixCDPSP &m_psp;
        bool m_antes;
    };

    bool fpAutenticado = false;

private:
    friend class TPixCDLoc;
    // One request's preparation (configuration, headers, hook, log) and its result's log lines.
    void PrepararRequisicao(QString &method, QString &url);
    void RegistrarResultado();
    bool AutenticarManualmente();
    void ChamarEventoQuandoAcessarEndPoint(const QString &endPoint, QString &url, QString &method);
    void ChamarEventoQuandoReceberRespostaEndPoint(const QString &endPoint, const QString &url,
        const QString &method, int &resultCode, QByteArray &resposta);
    void ChamarEventoQuandoTransmitirHttp(QString &url, QString &method);
    void ChamarEventoQuandoReceberRespostaHttp(
        const QString &url, const QString &method, int &resultCode, QByteArray &resposta);
    void registrarPedidoModificado(const QString &urlAntes, const QString &url,
        const QString &metodoAntes, const QString &metodo);
    void registrarRespostaModificada(int codigoAntes, int codigo, const QByteArray &respostaAntes,
        const QByteArray &resposta, const QString &rotulo);
    QString corpoParaLog(const QByteArray &body) const;
    QString cabecalhosParaLog(const QStringList &headers) const;

    QString m_className;
    QString fChavePIX;
    QStringList fURLPathParams;
    TQueryParams fURLQueryParams;
    QString fClientID;
    QString fClientSecret;
    TPIXTipoChave fTipoChave = TPIXTipoChave::tchNenhuma;
    std::unique_ptr<TPixEndPointLoc> fepLoc;
    TPixCDLoc *fPixCD = nullptr;
    PixHttp fHttpSend;
    bool fpIsBacen = true;
    QString fpToken;
    QString fpRefreshToken;
    text::DayCount fpValidadeToken = 0;
    bool m_sigilo = false;
};

// A provider that authenticates with client credentials and, where the PSP demands it, a TLS
// client certificate: a PFX (with its password), or a certificate and a private key, each as a
// file or as text (PEM or DER). For each kind the file and the text exclude each other.
class TPSPCertificate : public TPixCDPSP {
public:
    TPSPCertificate();

    QString ClientID() const { return clientID(); }
    void setClientID(const QString &v) { TPixCDPSP::setClientID(v); }
    QString ClientSecret() const { return clientSecret(); }
    void setClientSecret(const QString &v) { TPixCDPSP::setClientSecret(v); }

    QString ArquivoCertificado() const { return fArquivoCertificado; }
    void setArquivoCertificado(const QString &v);
    QString ArquivoChavePrivada() const { return fArquivoChavePrivada; }
    void setArquivoChavePrivada(const QString &v);
    QString ArquivoPFX() const { return fArquivoPFX; }
    void setArquivoPFX(const QString &v);
    QByteArray Certificado() const { return fCertificado; }
    void setCertificado(const QByteArray &v);
    QByteArray ChavePrivada() const { return fChavePrivada; }
    void setChavePrivada(const QByteArray &v);
    QByteArray PFX() const { return fPFX; }
    void setPFX(const QByteArray &v);
    QByteArray SenhaPFX() const { return fSenhaPFX; }
    void setSenhaPFX(const QByteArray &v) { fSenhaPFX = v; }

    // Presents the material that UsaPFX, UsaCertificado and UsaChavePrivada choose for this
    // request, and nothing else.
    void ConfigurarHeaders(const QString &method, const QString &url) override;
    virtual bool UsaPFX(const QString &method, const QString &url);
    virtual bool UsaCertificado(const QString &method, const QString &url);
    virtual bool UsaChavePrivada(const QString &method, const QString &url);

private:
    QString fArquivoCertificado;
    QString fArquivoChavePrivada;
    QString fArquivoPFX;
    QByteArray fSenhaPFX;
    QByteArray fCertificado;
    QByteArray fChavePrivada;
    QByteArray fPFX;
};
