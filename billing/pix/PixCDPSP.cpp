/*
 * Carries a provider's API calls from an endpoint name to an HTTP exchange and back, with token
 * handling, logging and application hooks on the way. PrepararHTTP authenticates and empties the
 * request, the endpoint then adds its parameters and body, and AcessarEndPoint adds the token,
 * builds the URL and sends through TransmitirHttp. All these steps work on one shared client,
 * fHttpSend, so their order matters: whatever is set before PrepararHTTP is lost. A reply with an
 * unexpected code goes to TratarRetornoComErro, which fills a problem record from the same client.
 * TPSPCertificate adds a client certificate to each request as its headers are set.
 */
#include "billing/pix/PixCDPSP.h"

#include "billing/pix/PixCDLoc.h"

#include "net/FailureText.h"
#include "net/Redaction.h"
#include "text/CodePage.h"

#include <QFile>
#include <QUrl>

#include <cctype>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

const QString kCRLF = u"\r\n"_s;

// Bytes that travel as "%XX" besides controls, blanks and bytes from 0x7F up.
constexpr char kReservados[] = "\"#%&+/:;<=>?@[\\]^`{|}";

bool reservado(unsigned char b)
{
    // Letters, digits and marks outside the list, such as "-", "." and "_", travel as they are.
    if (b <= 0x20 || b >= 0x7F) return true;
    for (const char *p = kReservados; *p; ++p)
        if (static_cast<unsigned char>(*p) == b) return true;
    return false;
}

QString nomeDoCabecalho(const QString &linha)
{
    const auto colon = linha.indexOf(u':');
    // A line without a colon counts as a name in full.
    return (colon < 0 ? linha : linha.left(colon)).trimmed();
}

// Redirects followed by one exchange: the eleventh redirect reply comes back as it is.
constexpr int kMaxRedirecionamentos = 11;

// The target of a redirect as the HTTP layer resolved it, without the Location's parameters
// (whatever follows its first ";").
QString alvoSemParametros(const QUrl &alvo)
{
    QByteArray encoded = alvo.toEncoded();
    if (const auto semi = encoded.indexOf(';'); semi >= 0) encoded.truncate(semi);
    return QString::fromLatin1(encoded);
}

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    // Reset so that a failed open does not report an error number left by an earlier call.
    errno = 0;
    if (!f.open(QIODevice::ReadOnly))
        throw net::CertificateError(
            net::fileFailure(net::FileAction::Read, caminho, errno).toStdString());
    return f.readAll();
}

// Nothing arrived: the PSP's server and why, in Portuguese.
QString textoDaFalha(const net::Response &r, const QUrl &url)
{
    return net::failureText(u"o PSP"_s, url, r);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// URL coding and query parameters

QString pix::urlEncode(const QString &text)
{
    // Works on Windows-1252 bytes, not on UTF-8: "ç" becomes "%E7". A blank becomes "%20" and a
    // plus sign "%2B". The two digits are the high and the low half of the byte, so 0xE7 gives E
    // and 7.
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text::toWindows1252(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (reservado(b)) {
            out += u'%';
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0x0F]);
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

QString pix::urlDecode(const QString &text)
{
    const QByteArray in = text::toWindows1252(text);
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A percent sign without two hex digits after it is kept as plain text, so "100%" comes
        // back unchanged. A plus sign is not turned into a blank.
        if (in[i] == '%' && i + 2 < in.size() && isxdigit(static_cast<unsigned char>(in[i + 1]))
            && isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            out += static_cast<char>(in.mid(i + 1, 2).toInt(nullptr, 16));
            // Together with the loop's own step this passes over all three characters of "%XX".
            i += 2;
        } else {
            out += in[i];
        }
    }
    return text::fromWindows1252(out);
}

void TQueryParams::SetValue(const QString &name, const QString &value)
{
    const QString line = name + u'=' + value;
    // The name is whatever precedes the first "=", compared case-sensitively. The first line with
    // that name is replaced in its place, so the order of the parameters holds; a new name goes to
    // the end.
    for (QString &l : Lines)
        if (l.section(u'=', 0, 0) == name) {
            l = line;
            return;
        }
    Lines.append(line);
}

QString TQueryParams::Value(const QString &name) const
{
    // Cutting by the length of the name keeps later equal signs: for the line "a=b=c" the value of
    // "a" is "b=c". An unknown name and a name without a value both give an empty string.
    for (const QString &l : Lines)
        if (l.section(u'=', 0, 0) == name) return l.mid(name.size() + 1);
    return {};
}

QString TQueryParams::AsURL() const
{
    QStringList parts;
    for (const QString &l : Lines) {
        // Lines may also be filled without SetValue, so each shape is handled: "a" is sent as
        // "a=", "=x" is left out, and "b=1&2" becomes "b=1%262".
        const auto eq = l.indexOf(u'=');
        const QString name = eq < 0 ? l : l.left(eq);
        if (name.isEmpty()) continue;
        parts.append(
            pix::urlEncode(name) + u'=' + pix::urlEncode(eq < 0 ? QString() : l.mid(eq + 1)));
    }
    return parts.join(u'&');
}

void TQueryParams::SetAsURL(const QString &url)
{
    Lines.clear();
    QString s = url.trimmed();
    if (s.startsWith(u'?')) s.remove(0, 1);
    s = pix::urlDecode(s);
    // Splitting an empty string would yield one empty line, so the list is left empty instead.
    if (!s.isEmpty()) Lines = s.split(u'&');
}

// ---------------------------------------------------------------------------------------------
// HTTP client

void PixHttp::ClearTLS()
{
    PFX.clear();
    PFXfile.clear();
    KeyPassword.clear();
    Certificate.clear();
    CertificateFile.clear();
    PrivateKey.clear();
    PrivateKeyFile.clear();
}

void PixHttp::Clear()
{
    // Covers the request alone. The certificate fields, proxy, time-out and the last reply stay;
    // certificates need ClearTLS, and the reply is still read when a problem record is filled.
    Headers.clear();
    Document.clear();
    MimeType.clear();
    UserName.clear();
    Password.clear();
}

QString PixHttp::ResponseHeader(const QString &name) const
{
    // Names are compared without regard to case, as HTTP requires. When a header occurs more than
    // once the first one wins; an absent one gives an empty string.
    for (const QString &l : ResponseHeaders)
        if (nomeDoCabecalho(l).compare(name, Qt::CaseInsensitive) == 0)
            return l.mid(l.indexOf(u':') + 1).trimmed();
    return {};
}

net::Request PixHttp::Request(const QByteArray &method, const QString &url) const
{
    net::Request r;
    r.method = method;
    r.url = QUrl(url, QUrl::TolerantMode);
    r.body = Document;
    r.contentType = MimeType;
    // Redirects are off in a bare request; HTTPMethod turns them on together with its limit and
    // callback.
    r.followRedirects = false;
    // A time-out of 0 leaves the request's own default in force.
    if (Timeout > 0) r.timeoutMs = Timeout;
    r.proxy = Proxy;
    for (const QString &l : Headers) {
        const auto colon = l.indexOf(u':');
        // A line without a colon, or with nothing in front of it, is not a header and is dropped.
        if (colon <= 0) continue;
        r.headers.append(
            { l.left(colon).trimmed().toLatin1(), l.mid(colon + 1).trimmed().toUtf8() });
    }
    if (!UserName.isEmpty()) r.setBasicAuth(UserName, Password);

    // One source of the certificate is used, in a fixed order: PFX bytes, PFX file, then the PEM
    // pair. Within the pair, bytes held in memory go before a file, separately for certificate and
    // key.
    if (!PFX.isEmpty()) {
        r.clientCertificate = net::ClientCertificate::fromPfx(PFX, KeyPassword);
    } else if (!PFXfile.isEmpty()) {
        r.clientCertificate = net::ClientCertificate::fromPfxFile(PFXfile, KeyPassword);
    } else {
        const QByteArray cert = !Certificate.isEmpty() ? Certificate
            : !CertificateFile.isEmpty()               ? lerArquivo(CertificateFile)
                                                       : QByteArray();
        const QByteArray key = !PrivateKey.isEmpty() ? PrivateKey
            : !PrivateKeyFile.isEmpty()              ? lerArquivo(PrivateKeyFile)
                                                     : QByteArray();
        // A certificate and its key are useful only together, so half a pair raises here, before
        // anything is sent. An empty file counts as not given.
        if (!cert.isEmpty() && key.isEmpty())
            throw net::CertificateError("A chave privada do certificado não foi informada.");
        if (cert.isEmpty() && !key.isEmpty())
            throw net::CertificateError("O certificado da chave privada não foi informado.");
        if (!cert.isEmpty())
            r.clientCertificate = net::ClientCertificate::fromPem(cert, key, KeyPassword);
    }
    return r;
}

void PixHttp::TakeAnswer(const net::Response &res)
{
    ResultCode = res.status;
    // When nothing arrived there is no reason phrase, so the Portuguese failure text takes its
    // place; it can later become the title of the problem record.
    ResultString = res.arrived() ? QString::fromLatin1(res.reason) : textoDaFalha(res, res.url);
    Failure = res.failure;
    // The headers are rebuilt as "name: value" lines, the form that ResponseHeader searches and
    // the log joins.
    ResponseHeaders.clear();
    for (const auto &[name, value] : res.headers)
        ResponseHeaders.append(QString::fromLatin1(name) + u": "_s + QString::fromLatin1(value));
    ResponseBody = res.body;
}

bool PixHttp::HTTPMethod(const QByteArray &method, const QString &url, int maxRedirects,
    const std::function<bool(net::Redirect &)> &onRedirect)
{
    net::Request r = Request(method, url);
    r.followRedirects = maxRedirects > 0;
    r.maxRedirects = maxRedirects;
    r.onRedirect = onRedirect;
    const net::Response res = net::send(r);
    TakeAnswer(res);
    // True means that a reply arrived, whatever its status: a 404 returns true as well.
    return res.arrived();
}

// ---------------------------------------------------------------------------------------------
// Provider

TPixCDPSP::TPixCDPSP()
    : m_className(u"TPixCDPSP"_s)
{
    fepLoc = std::make_unique<TPixEndPointLoc>(this); // reads IsBacen: after every member
}

TPixCDPSP::~TPixCDPSP()
{
    // The component is told only while it still points here; it then clears its pointer without
    // calling back.
    if (fPixCD && fPixCD->PSP() == this) fPixCD->pspDestruido(this);
}

void TPixCDPSP::setPixCD(TPixCDLoc *pixCD)
{
    if (pixCD == fPixCD) return;
    TPixCDLoc *antigo = fPixCD;
    // Set before the other side is called, as in the component's setPSP: the nested call finds the
    // link in place and returns, which ends the mutual updates. A component that was linked before
    // loses its pointer to this provider.
    fPixCD = pixCD;
    if (antigo && antigo->PSP() == this) antigo->setPSP(nullptr);
    if (pixCD && pixCD->PSP() != this) pixCD->setPSP(this);
}

void TPixCDPSP::setChavePIX(const QString &chave)
{
    if (chave == fChavePIX) return;
    const QString limpa = chave.trimmed();
    // Detection works on the trimmed key, and it raises before either field changes, so key and
    // kind stay a matching pair. Once a key is set, an empty one does not clear it but raises.
    const TPIXTipoChave tipo = DetectarTipoChave(limpa);
    if (tipo == TPIXTipoChave::tchNenhuma) throw EPixException(u"Chave Inválida: %1"_s.arg(chave));
    fChavePIX = limpa;
    fTipoChave = tipo;
}

void TPixCDPSP::setClientID(const QString &value)
{
    if (value == fClientID) return;
    fClientID = value;
    // A token obtained with the old credentials no longer counts, so the next PrepararHTTP
    // authenticates again. Setting the same value returns earlier and keeps the session.
    fpAutenticado = false;
}

void TPixCDPSP::setClientSecret(const QString &value)
{
    if (value == fClientSecret) return;
    fClientSecret = value;
    fpAutenticado = false;
}

void TPixCDPSP::setToken(const QString &token, const QString &refreshToken, text::DayCount validade)
{
    fpToken = token;
    fpRefreshToken = refreshToken;
    // A validity of 0 switches the expiry check off, so a token given with 0 is used until
    // something else drops the authentication. An empty token resets both the validity and the
    // authenticated state.
    fpValidadeToken = token.isEmpty() ? 0 : validade;
    fpAutenticado = !token.isEmpty();
}

int TPixCDPSP::NivelLog() const
{
    // Without a component the level is 1, which skips the detailed lines; RegistrarLog would
    // discard them anyway.
    return fPixCD ? fPixCD->NivelLog() : 1;
}

void TPixCDPSP::RegistrarLog(const QString &linha)
{
    // Each line is passed on as level 1, so the component cannot filter the detailed ones. Callers
    // must test NivelLog() themselves before a line of a higher level.
    if (fPixCD) fPixCD->RegistrarLog(linha, 1);
}

void TPixCDPSP::VerificarPixCDAtribuido()
{
    if (!fPixCD) throw EPixException(u"Componente PSP não atribuido"_s);
}

QString TPixCDPSP::corpoParaLog(const QByteArray &body) const
{
    // While m_sigilo is set the whole body is replaced by the mask, for requests and replies
    // alike.
    return m_sigilo ? QString::fromUtf16(net::Redaction::kMask) : QString::fromUtf8(body);
}

QString TPixCDPSP::cabecalhosParaLog(const QStringList &headers) const
{
    // The masking applies to a joined copy for the log; the headers that are sent stay as they
    // are.
    net::Redaction credenciais;
    credenciais.addField(u"Authorization"_s);
    credenciais.addField(u"x-sandbox-token"_s);
    return credenciais.masked(headers.join(kCRLF));
}

QString TPixCDPSP::ObterURLAmbiente(TPixCDAmbienteLoc)
{
    // The base class knows no address, and CalcularURLEndPoint needs one, so a usable provider
    // overrides this.
    DispararExcecao(EPixHttpException(
        u"Método %1 não implementado na Classe %2"_s.arg(u"ObterURLAmbiente"_s, ClassName())));
}

void TPixCDPSP::ConfigurarHTTP()
{
    if (NivelLog() > 2) RegistrarLog(u"ConfigurarHTTP"_s);
    ConfigurarProxy();
    ConfigurarTimeOut();
}

void TPixCDPSP::ConfigurarProxy()
{
    if (NivelLog() > 3) RegistrarLog(u"ConfigurarProxy"_s);
    VerificarPixCDAtribuido();
    const THttpProxy &p = fPixCD->Proxy();
    // Taken from the component again for each request and each redirect, so a changed proxy
    // applies from the next one on. An empty or non-numeric port becomes 0.
    fHttpSend.Proxy = { p.Host, static_cast<quint16>(p.Port.toUInt()), p.User, p.Pass };
}

void TPixCDPSP::ConfigurarTimeOut()
{
    if (NivelLog() > 3) RegistrarLog(u"ConfigurarTimeOut"_s);
    VerificarPixCDAtribuido();
    // 0 leaves the client's present time-out untouched.
    if (fPixCD->TimeOut() != 0) fHttpSend.Timeout = fPixCD->TimeOut();
}

void TPixCDPSP::ConfigurarHeaders(const QString &method, const QString &url)
{
    if (NivelLog() > 2) RegistrarLog(u"ConfigurarHeaders( "_s + method + u", "_s + url + u" )"_s);
    fHttpSend.Headers.append(u"Accept-Encoding: gzip, compress, deflate"_s);
}

void TPixCDPSP::ConfigurarAutenticacao(const QString &method, const QString &endPoint)
{
    if (NivelLog() > 2)
        RegistrarLog(u"ConfigurarAutenticacao( "_s + method + u", "_s + endPoint + u" )"_s);
    // No blank is needed after the colon, because Request splits there and trims both parts.
    // Without a token no header is added.
    if (!fpToken.isEmpty()) fHttpSend.Headers.insert(0, u"Authorization:Bearer "_s + fpToken);
}

// Called while the URL is being built, before the path and query lists are read, so an override
// can still change both lists.
void TPixCDPSP::AjustarParametrosCaminho(const QString &, const QString &) { }

void TPixCDPSP::AjustarParametrosConsulta(const QString &, const QString &) { }

// An override changes the body in place; the endpoint stores it in the client afterwards.
void TPixCDPSP::AjustarCorpo(const QString &, const QString &, QByteArray &) { }

void TPixCDPSP::LimparHTTP()
{
    fHttpSend.Clear();
    fURLPathParams.clear();
    fURLQueryParams.Clear();
}

void TPixCDPSP::PrepararHTTP()
{
    VerificarPixCDAtribuido();
    // Comes before the clearing because an authentication may use the same client; what it leaves
    // there must not reach the real request. A missing component raises before either step.
    VerificarAutenticacao();
    LimparHTTP();
}

QString TPixCDPSP::CalcularCaminhoEndPoint(const QString &, const QString &endPoint)
{
    // The path goes out as the endpoint names it; an override can map it to a provider's own path.
    return endPoint.trimmed();
}

QString TPixCDPSP::CalcularURLEndPoint(const QString &method, const QString &endPoint)
{
    if (NivelLog() > 3)
        RegistrarLog(u"CalcularURLEndPoint( "_s + method + u", "_s + endPoint + u" )"_s);
    const QString caminho = CalcularCaminhoEndPoint(method, endPoint);
    VerificarPixCDAtribuido();
    QString base = ObterURLAmbiente(fPixCD->Ambiente()).trimmed();
    // The endpoint brings its own leading slash, so a base ending in "/v2/" and "/loc" join as
    // "/v2/loc".
    while (base.endsWith(u'/'))
        base.chop(1);
    QString url = base + caminho;
    // Both adjustments must run before the loop and the query below, which read the lists they may
    // change.
    AjustarParametrosCaminho(method, endPoint);
    AjustarParametrosConsulta(method, endPoint);
    for (const QString &p : fURLPathParams) {
        url = url.trimmed();
        if (!url.endsWith(u'/')) url += u'/';
        // Each parameter is one path segment: "/loc" with "12" gives "/loc/12", and a slash inside
        // a value is sent as "%2F", so it does not start a new segment.
        url += pix::urlEncode(p);
    }
    if (const QString q = fURLQueryParams.AsURL(); !q.isEmpty()) url += u'?' + q;
    if (NivelLog() > 3) RegistrarLog(u"  "_s + url);
    return url;
}

QString TPixCDPSP::NomeEscopo(TPSPScope scope) const
{
    // Indexed by the numeric value of the scope, so the order here must match the order of
    // TPSPScope.
    static const char *const kNomes[] = { "cob.write", "cob.read", "cobv.write", "cobv.read",
        "lotecobv.write", "lotecobv.read", "pix.write", "pix.read", "webhook.write", "webhook.read",
        "payloadlocation.write", "payloadlocation.read" };
    return QString::fromLatin1(kNomes[static_cast<int>(scope)]);
}

bool TPixCDPSP::AcessarEndPoint(
    const QString &method, const QString &endPoint, QByteArray &respostaHttp, int &resultCode)
{
    respostaHttp.clear();
    if (NivelLog() > 1)
        RegistrarLog(u"AcessarEndPoint( "_s + method + u", "_s + endPoint + u" )"_s);
    // The token has to be in the headers before TransmitirHttp saves them for use after a
    // redirect.
    ConfigurarAutenticacao(method, endPoint);
    QString url = CalcularURLEndPoint(method, endPoint);
    QString metodo = method;
    // The hook may change the address and the method; what it leaves is what gets transmitted.
    ChamarEventoQuandoAcessarEndPoint(endPoint, url, metodo);
    const bool ok = TransmitirHttp(metodo, url, respostaHttp, resultCode);
    // May replace the code and the reply that the caller sees. The return value keeps telling
    // whether a reply arrived.
    ChamarEventoQuandoReceberRespostaEndPoint(endPoint, url, metodo, resultCode, respostaHttp);
    if (NivelLog() > 1) RegistrarLog(u"  ResultCode:"_s + QString::number(resultCode));
    if (NivelLog() > 2) RegistrarLog(u"  RespostaHttp: "_s + corpoParaLog(respostaHttp));
    return ok;
}

bool TPixCDPSP::TransmitirHttp(
    const QString &method, const QString &url, QByteArray &respostaHttp, int &resultCode)
{
    respostaHttp.clear();
    VerificarPixCDAtribuido();
    if (NivelLog() > 1) RegistrarLog(u"TransmitirHttp( "_s + method + u", "_s + url + u" )"_s);

    // Saved before PrepararRequisicao adds its own headers. Every hop starts from this copy and is
    // prepared again, so Accept-Encoding is present once instead of piling up.
    const QStringList cabecalhos = fHttpSend.Headers;
    const QByteArray corpo = fHttpSend.Document;
    const QByteArray tipo = fHttpSend.MimeType;
    QString metodo = method;
    QString endereco = url;
    // The HTTP layer follows the redirects: it resolves the target, rewrites the method (GET,
    // without the body, after a 303, and after a 301 or 302 to a POST) and never takes the token
    // or the certificate off the origin. Each hop is prepared, hooked and logged here as the
    // first request was, from the headers, body and content type saved before it.
    const auto redirecionar = [&](net::Redirect &hop) {
        // The redirect reply becomes the client's current answer, so the log shows its code and
        // reason before the next hop overwrites them.
        fHttpSend.TakeAnswer(hop.answer);
        RegistrarResultado();
        if (NivelLog() > 2) RegistrarLog(u"  Redirect: "_s + QString::number(hop.count));
        // Without a target there is nowhere to go, so following stops.
        if (hop.next.url.isEmpty()) return false;
        const QString alvo = alvoSemParametros(hop.next.url);
        // The request carries the token and may carry the client certificate and secret.
        if (!hop.sameOrigin) {
            if (NivelLog() > 1) RegistrarLog(u"  Redirect recusado (outro servidor): "_s + alvo);
            return false;
        }
        fHttpSend.Clear();
        fHttpSend.Headers = cabecalhos;
        // After a switch to GET the body is gone, and its content type goes with it.
        if (!hop.toGet) {
            fHttpSend.Document = corpo;
            fHttpSend.MimeType = tipo;
        }
        // These outlive the callback, so the hook after the exchange gets the address and method
        // of the last hop, not those of the first request.
        metodo = QString::fromLatin1(hop.next.method);
        endereco = alvo;
        PrepararRequisicao(metodo, endereco);
        fHttpSend.ResponseBody.clear();
        // The request is rebuilt from the prepared client, which takes in the changes made by the
        // hook and the certificate chosen for this address.
        hop.next = fHttpSend.Request(metodo.toLatin1(), endereco);
        return true;
    };
    // Takes both by reference: the transmit hook may rewrite them before the request is sent.
    PrepararRequisicao(metodo, endereco);
    fHttpSend.ResponseBody.clear();
    const bool ok
        = fHttpSend.HTTPMethod(metodo.toLatin1(), endereco, kMaxRedirecionamentos, redirecionar);
    RegistrarResultado();

    const QString encoding = fHttpSend.ResponseHeader(u"Content-Encoding"_s);
    // Only the log line depends on the encoding; the body is taken as the HTTP layer delivered it.
    if ((encoding.contains(u"gzip"_s) || encoding.contains(u"compress"_s)
            || encoding.contains(u"deflate"_s))
        && NivelLog() > 2)
        RegistrarLog(u"    Decompress Content"_s);
    respostaHttp = fHttpSend.ResponseBody;
    if (NivelLog() > 2) RegistrarLog(u"Resp.Body:"_s + kCRLF + corpoParaLog(respostaHttp));
    resultCode = fHttpSend.ResultCode;
    // Runs last so that the hook works on the final code and body, and its changes reach the
    // caller.
    ChamarEventoQuandoReceberRespostaHttp(endereco, metodo, resultCode, respostaHttp);
    return ok;
}

void TPixCDPSP::PrepararRequisicao(QString &method, QString &url)
{
    ConfigurarHTTP();
    ConfigurarHeaders(method, url);
    // Follows the proxy, time-out and header steps, so the hook sees the complete headers and can
    // change them. The lines below are logged after it and thus show what is really sent.
    ChamarEventoQuandoTransmitirHttp(url, method);
    if (NivelLog() > 2) {
        RegistrarLog(u"  Req.Headers:"_s + kCRLF + cabecalhosParaLog(fHttpSend.Headers));
        RegistrarLog(u"  Req.Body:"_s + kCRLF + corpoParaLog(fHttpSend.Document));
    }
    if (fPixCD && (!fHttpSend.PrivateKeyFile.isEmpty() || !fHttpSend.CertificateFile.isEmpty())) {
        QString linha = kCRLF;
        if (!fHttpSend.PrivateKeyFile.isEmpty())
            linha += u"Http.Sock.SSL.PrivateKeyFile: "_s + fHttpSend.PrivateKeyFile + kCRLF;
        if (!fHttpSend.CertificateFile.isEmpty())
            linha += u"Http.Sock.SSL.CertificateFile: "_s + fHttpSend.CertificateFile + kCRLF;
        // Goes to the component directly because it needs level 4, which RegistrarLog of this
        // class cannot pass. The component's log handler receives it at any level.
        fPixCD->RegistrarLog(linha, 4);
    }
}

void TPixCDPSP::RegistrarResultado()
{
    if (NivelLog() > 1)
        RegistrarLog(u"  ResultCode: "_s + QString::number(fHttpSend.ResultCode) + u" - "_s
            + fHttpSend.ResultString);
    if (NivelLog() > 3) {
        RegistrarLog(
            u"  Sock.LastError: "_s + QString::number(static_cast<int>(fHttpSend.Failure)));
        RegistrarLog(u"  Resp.Headers:"_s + kCRLF + fHttpSend.ResponseHeaders.join(kCRLF));
    }
}

void TPixCDPSP::TratarRetornoComErro(
    int resultCode, const QByteArray &respostaHttp, TPIXProblema &problema)
{
    if (NivelLog() > 2)
        RegistrarLog(u"TratarRetornoComErro( "_s + QString::number(resultCode) + u" )"_s);
    // The call that met the 401 is not repeated; the next PrepararHTTP authenticates again.
    if (resultCode == 401) fpAutenticado = false;
    problema.Clear();
    // With no body to parse, the record comes from the HTTP status and reason alone.
    if (respostaHttp.trimmed().isEmpty()) {
        PreencherProblemaPadrao(problema);
        return;
    }
    try {
        problema.SetAsJSON(respostaHttp);
    } catch (const EPixException &) {
        problema.Clear(); // not a problem record: the HTTP reply fills it
    }
    // A parsed record without a detail keeps the fields it has; only its gaps are filled.
    if (problema.detail.isEmpty()) PreencherProblemaPadrao(problema);
}

void TPixCDPSP::PreencherProblemaPadrao(TPIXProblema &problema)
{
    // Fills only what is still missing. For a 502 whose body is plain text, the status becomes
    // 502, the title the reason phrase and the detail that text.
    if (problema.status == 0) problema.status = fHttpSend.ResultCode;
    if (problema.title.isEmpty()) problema.title = fHttpSend.ResultString;
    if (problema.detail.isEmpty()) problema.detail = QString::fromUtf8(fHttpSend.ResponseBody);
}

void TPixCDPSP::Clear()
{
    // Request and endpoint results go; the credentials, token and its validity stay.
    LimparHTTP();
    fepLoc->Clear();
}

void TPixCDPSP::Autenticar()
{
    // No exchange takes place here: a provider that needs a token overrides this and stores one.
    // Without a token ConfigurarAutenticacao adds no header.
    fpAutenticado = true;
}

void TPixCDPSP::VerificarValidadeToken()
{
    // 0 means that no expiry is known, so such a token is not renewed here.
    if (fpValidadeToken != 0 && text::now() > fpValidadeToken) {
        if (NivelLog() > 2) RegistrarLog(u"RenovarToken"_s);
        RenovarToken();
    }
}

void TPixCDPSP::RenovarToken()
{
    Autenticar();
    // Gives the application the new token and its validity, for instance to keep them for a later
    // run.
    if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, fpValidadeToken);
}

void TPixCDPSP::VerificarAutenticacao()
{
    // The application's own token is asked for first, and Autenticar runs only when none was
    // accepted. While already authenticated, neither is called.
    if (!fpAutenticado && !AutenticarManualmente()) {
        if (NivelLog() > 2) RegistrarLog(u"Autenticar"_s);
        Autenticar();
        if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, fpValidadeToken);
    }
    // Checked after both ways of authenticating, so a manually supplied token that has already
    // expired is renewed before the request.
    VerificarValidadeToken();
}

bool TPixCDPSP::AutenticarManualmente()
{
    if (!OnAntesAutenticar) return false;
    QString token;
    text::DayCount validade = 0;
    OnAntesAutenticar(token, validade);
    // Both parts are required: a token with validity 0 is ignored, and the caller goes on to
    // Autenticar.
    if (!token.isEmpty() && validade != 0) {
        fpToken = token;
        fpValidadeToken = validade;
        fpAutenticado = true;
        if (NivelLog() > 1)
            RegistrarLog(u"Efetuada autenticação manual"_s + kCRLF + u" - Validade: "_s
                + text::formatDateTime(u"dd/mm/yyyy hh:nn:ss"_s, validade));
    }
    // The caller gets here only while this is false, so true means that the token was just
    // accepted.
    return fpAutenticado;
}

// ---------------------------------------------------------------------------------------------
// Hooks: each runs only when assigned, and each change it makes is adopted.

void TPixCDPSP::registrarPedidoModificado(
    const QString &urlAntes, const QString &url, const QString &metodoAntes, const QString &metodo)
{
    // The modification lines belong to level 3 and up; each is written only when its value really
    // changed.
    if (NivelLog() < 3) return;
    if (url != urlAntes) RegistrarLog(u"  URL modificada: "_s + urlAntes + u" -> "_s + url);
    if (metodo != metodoAntes)
        RegistrarLog(u"  Method modificado: "_s + metodoAntes + u" -> "_s + metodo);
}

void TPixCDPSP::registrarRespostaModificada(int codigoAntes, int codigo,
    const QByteArray &respostaAntes, const QByteArray &resposta, const QString &rotulo)
{
    if (codigo != codigoAntes && NivelLog() > 2)
        RegistrarLog(u"  ResultCode modificado: "_s + QString::number(codigoAntes) + u" -> "_s
            + QString::number(codigo));
    // An unchanged reply needs no line. Otherwise the original body appears from level 4 and the
    // label alone from level 3.
    if (resposta == respostaAntes) return;
    if (NivelLog() > 3)
        RegistrarLog(u"  RespostaHttp Original:"_s + kCRLF + corpoParaLog(respostaAntes));
    if (NivelLog() > 2) RegistrarLog(rotulo);
}

void TPixCDPSP::ChamarEventoQuandoAcessarEndPoint(
    const QString &endPoint, QString &url, QString &method)
{
    if (!QuandoAcessarEndPoint) return;
    if (NivelLog() > 2)
        RegistrarLog(u"ChamarEventoQuandoAcessarEndPoint( "_s + endPoint + u", "_s + url + u", "_s
            + method + u" )"_s);
    // The hook has no body parameter, so a change it makes to the client's body is found by
    // comparing with this copy.
    const QByteArray corpoAntes = fHttpSend.Document;
    // The hook works on copies, which leaves the old values available for the log until the new
    // ones are adopted below.
    QString novaURL = url, novoMetodo = method;
    QuandoAcessarEndPoint(endPoint, novaURL, novoMetodo);
    registrarPedidoModificado(url, novaURL, method, novoMetodo);
    if (NivelLog() > 2 && fHttpSend.Document != corpoAntes) {
        RegistrarLog(u"  Body Modificado"_s);
        if (NivelLog() > 3) RegistrarLog(u"  Body Original:"_s + kCRLF + corpoParaLog(corpoAntes));
    }
    url = novaURL;
    method = novoMetodo;
}

void TPixCDPSP::ChamarEventoQuandoReceberRespostaEndPoint(const QString &endPoint,
    const QString &url, const QString &method, int &resultCode, QByteArray &resposta)
{
    if (!QuandoReceberRespostaEndPoint) return;
    if (NivelLog() > 2)
        RegistrarLog(u"ChamarEventoQuandoReceberRespostaEndPoint( "_s + endPoint + u", "_s + method
            + u" )"_s);
    // Copies again, so that the log can compare before and after; the assignments at the end make
    // the changes count.
    int novoCodigo = resultCode;
    QByteArray novaResposta = resposta;
    QuandoReceberRespostaEndPoint(endPoint, url, method, novoCodigo, novaResposta);
    registrarRespostaModificada(
        resultCode, novoCodigo, resposta, novaResposta, u"  RespostaHTTP Modificada:"_s);
    resultCode = novoCodigo;
    resposta = novaResposta;
}

void TPixCDPSP::ChamarEventoQuandoTransmitirHttp(QString &url, QString &method)
{
    if (!QuandoTransmitirHttp) return;
    if (NivelLog() > 2)
        RegistrarLog(u"ChamarEventoQuandoTransmitirHttp( "_s + url + u", "_s + method + u" )"_s);
    QString novaURL = url, novoMetodo = method;
    QByteArray corpo = fHttpSend.Document;
    // The headers are the client's own list, so changes to them take effect at once and are not
    // logged as modified. The body is a copy, stored below only when it differs.
    QuandoTransmitirHttp(novaURL, novoMetodo, fHttpSend.Headers, corpo);
    registrarPedidoModificado(url, novaURL, method, novoMetodo);
    if (corpo != fHttpSend.Document) {
        if (NivelLog() > 3)
            RegistrarLog(u"  Body Original:"_s + kCRLF + corpoParaLog(fHttpSend.Document));
        if (NivelLog() > 2) RegistrarLog(u"  Body Modificado:"_s);
        fHttpSend.Document = corpo;
    }
    url = novaURL;
    method = novoMetodo;
}

void TPixCDPSP::ChamarEventoQuandoReceberRespostaHttp(
    const QString &url, const QString &method, int &resultCode, QByteArray &resposta)
{
    if (!QuandoReceberRespostaHttp) return;
    if (NivelLog() > 2)
        RegistrarLog(
            u"ChamarEventoQuandoReceberRespostaHttp( "_s + url + u", "_s + method + u" )"_s);
    int novoCodigo = resultCode;
    QByteArray novaResposta = resposta;
    // The hook gets the client's header lines themselves, while code and reply pass through copies
    // that are adopted afterwards.
    QuandoReceberRespostaHttp(url, method, fHttpSend.ResponseHeaders, novoCodigo, novaResposta);
    registrarRespostaModificada(
        resultCode, novoCodigo, resposta, novaResposta, u"  RespostaHttp Modificada:"_s);
    resultCode = novoCodigo;
    resposta = novaResposta;
}

// ---------------------------------------------------------------------------------------------
// Client certificate

TPSPCertificate::TPSPCertificate()
{
    // Log lines and error texts name the provider by this string.
    setClassName(u"TPSPCertificate"_s);
}

void TPSPCertificate::setArquivoCertificado(const QString &v)
{
    fArquivoCertificado = v.trimmed();
    // File and content are two sources of the same item: setting one forgets the other, so the
    // last one set counts. An empty file name therefore leaves no certificate at all.
    fCertificado.clear();
}

void TPSPCertificate::setArquivoChavePrivada(const QString &v)
{
    fArquivoChavePrivada = v.trimmed();
    fChavePrivada.clear();
}

void TPSPCertificate::setArquivoPFX(const QString &v)
{
    fArquivoPFX = v.trimmed();
    fPFX.clear();
}

void TPSPCertificate::setCertificado(const QByteArray &v)
{
    fCertificado = v;
    // The reverse of setArquivoCertificado: the bytes replace the file name.
    fArquivoCertificado.clear();
}

void TPSPCertificate::setChavePrivada(const QByteArray &v)
{
    fChavePrivada = v;
    fArquivoChavePrivada.clear();
}

void TPSPCertificate::setPFX(const QByteArray &v)
{
    fPFX = v;
    fArquivoPFX.clear();
}

bool TPSPCertificate::UsaPFX(const QString &, const QString &)
{
    // Either source is enough. ConfigurarHeaders passes the method and URL of each request, but
    // the answer here does not depend on them.
    return !fPFX.isEmpty() || !fArquivoPFX.isEmpty();
}

bool TPSPCertificate::UsaCertificado(const QString &, const QString &)
{
    return !fCertificado.isEmpty() || !fArquivoCertificado.isEmpty();
}

bool TPSPCertificate::UsaChavePrivada(const QString &, const QString &)
{
    return !fChavePrivada.isEmpty() || !fArquivoChavePrivada.isEmpty();
}

void TPSPCertificate::ConfigurarHeaders(const QString &method, const QString &url)
{
    TPixCDPSP::ConfigurarHeaders(method, url);
    PixHttp &http = Http();
    // What an earlier request presented does not carry over to one that must go without it.
    http.ClearTLS();
    // A PFX already holds certificate and key, so it is preferred and the separate pair is left
    // out; Request picks in the same order.
    if (UsaPFX(method, url)) {
        if (!fPFX.isEmpty())
            http.PFX = fPFX;
        else
            http.PFXfile = fArquivoPFX;
        http.KeyPassword = fSenhaPFX;
        return;
    }
    if (UsaCertificado(method, url)) {
        if (!fCertificado.isEmpty())
            http.Certificate = fCertificado;
        else
            http.CertificateFile = fArquivoCertificado;
    }
    // Certificate and key are chosen independently; if only one of them is set, Request raises.
    if (UsaChavePrivada(method, url)) {
        if (!fChavePrivada.isEmpty())
            http.PrivateKey = fChavePrivada;
        else
            http.PrivateKeyFile = fArquivoChavePrivada;
        // The one password serves both forms: it opens the PFX or the separate private key.
        http.KeyPassword = fSenhaPFX;
    }
}
