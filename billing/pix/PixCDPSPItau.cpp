/*
 * Supplies one provider's base URLs, token exchange, extra request headers and the request and
 * renewal of its TLS client certificate. The environment of the linked Pix component picks
 * production or sandbox hosts, and the headers and use of the certificate follow the same choice.
 * Token and certificate calls both end in postar(), which sends whatever body and headers the
 * shared HTTP client holds, so callers clear that client first and fill it last. The certificate
 * calls also build and sign a CSR from the private key, the client id and the receiver's data.
 */
#include "billing/pix/PixCDPSPItau.h"

#include "billing/pix/PixCDLoc.h"
#include "billing/pix/PixJson_p.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Accepts a host with or without the scheme and with any number of trailing slashes, so a
// configured value cannot double either one. The path must bring its own leading slash.
QString https(const QString &host, const char *path)
{
    QString h = host.trimmed();
    if (h.startsWith(u"https://"_s, Qt::CaseInsensitive)) h.remove(0, 8);
    while (h.endsWith(u'/'))
        h.chop(1);
    return u"https://"_s + h + QLatin1StringView(path);
}

template<class T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Req = std::unique_ptr<X509_REQ, Deleter<X509_REQ, X509_REQ_free>>;
using P12 = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;

// The BIO reads the caller's bytes in place, without a copy, so the array must outlive it.
Bio memoria(const QByteArray &dados)
{
    return Bio(BIO_new_mem_buf(dados.constData(), static_cast<int>(dados.size())));
}

// A private key in PEM or DER (encrypted with the password when it is), or a PFX that brings one.
PKey lerChave(const QByteArray &dados, const QByteArray &senha)
{
    QByteArray pass = senha; // NUL-terminated for OpenSSL
    void *u = pass.isEmpty() ? nullptr : pass.data();
    // With no callback given, OpenSSL takes the last argument as the password itself. Each format
    // gets a fresh BIO, because a failed attempt has already consumed part of the previous one.
    PKey chave(PEM_read_bio_PrivateKey(memoria(dados).get(), nullptr, nullptr, u));
    if (!chave) chave.reset(d2i_PrivateKey_bio(memoria(dados).get(), nullptr));
    if (!chave) {
        if (P12 p12(d2i_PKCS12_bio(memoria(dados).get(), nullptr)); p12) {
            EVP_PKEY *k = nullptr;
            X509 *c = nullptr;
            // A successful parse hands over both the key and the certificate; the key moves into
            // the smart pointer and the unneeded certificate is freed here. A PFX without a key
            // leaves the result null.
            if (PKCS12_parse(p12.get(), pass.constData(), &k, &c, nullptr) == 1) {
                chave.reset(k);
                X509_free(c);
            }
        }
    }
    // Failed format attempts leave entries in the thread's OpenSSL error queue, where a later TLS
    // call could mistake them for its own.
    ERR_clear_error();
    return chave;
}

// An unreadable file gives an empty array, which lerChave() turns into a null key.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TPixCDPSPItau::TPixCDPSPItau()
    : Hosts(HostsPadrao())
{
    setClassName(u"TPixCDPSPItau"_s);
}

TPixCDPSPItau::~TPixCDPSPItau() = default;

TPixItauHosts &TPixCDPSPItau::HostsPadrao()
{
    static TPixItauHosts hosts;
    return hosts;
}

// Without a linked component the answer is the test environment, so production is reached only by
// an explicit setting.
TPixCDAmbienteLoc TPixCDPSPItau::ambiente() const
{
    return PixCD() ? PixCD()->Ambiente() : TPixCDAmbienteLoc::ambTeste;
}

QString TPixCDPSPItau::ObterURLAmbiente(TPixCDAmbienteLoc amb)
{
    return amb == TPixCDAmbienteLoc::ambProducao
        ? https(Hosts.API, "/pix_recebimentos/v2")
        : https(Hosts.Portal, "/sandboxapi/pix_recebimentos_ext_v2/v2");
}

QString TPixCDPSPItau::URLToken() const
{
    return ambiente() == TPixCDAmbienteLoc::ambProducao
        ? https(Hosts.Autenticacao, "/as/token.oauth2")
        : https(Hosts.Portal, "/api/jwt");
}

QString TPixCDPSPItau::URLCertificado(bool renovacao) const
{
    if (ambiente() == TPixCDAmbienteLoc::ambProducao)
        return https(Hosts.Autenticacao,
            renovacao ? "/seguranca/v1/certificado/renovacao"
                      : "/seguranca/v1/certificado/solicitacao");
    return https(Hosts.Portal,
        renovacao ? "/sandboxapi/seguranca/v1/certificado/renovacao"
                  : "/sandboxapi/seguranca/v1/certificado/solicitacao");
}

void TPixCDPSPItau::ConfigurarHeaders(const QString &method, const QString &url)
{
    TPSPCertificate::ConfigurarHeaders(method, url);
    // A blank property gives every request its own identifier; a filled one is repeated on all of
    // them.
    QString correlacao = xCorrelationID.trimmed();
    if (correlacao.isEmpty())
        correlacao = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    Http().Headers.append(u"x-correlationID: "_s + correlacao);
    if (ambiente() == TPixCDAmbienteLoc::ambTeste && !token().isEmpty())
        Http().Headers.append(u"x-sandbox-token: "_s + token());
}

void TPixCDPSPItau::AjustarParametrosConsulta(const QString &method, const QString &endPoint)
{
    TPSPCertificate::AjustarParametrosConsulta(method, endPoint);
    // A simulated status answers only in the sandbox; production must never see it.
    if (!SandboxStatusCode.isEmpty() && ambiente() != TPixCDAmbienteLoc::ambProducao)
        URLQueryParams().SetValue(u"status_code"_s, SandboxStatusCode);
}

// The certificate cannot be shown while it is still being asked for, so a URL with "/solicitacao"
// goes without it, while "/renovacao" presents the current one. UsaChavePrivada() keeps the same
// condition, so that certificate and key go together.
bool TPixCDPSPItau::UsaCertificado(const QString &method, const QString &url)
{
    return TPSPCertificate::UsaCertificado(method, url)
        && ambiente() == TPixCDAmbienteLoc::ambProducao && !url.contains(u"/solicitacao"_s);
}

bool TPixCDPSPItau::UsaChavePrivada(const QString &method, const QString &url)
{
    return TPSPCertificate::UsaChavePrivada(method, url)
        && ambiente() == TPixCDAmbienteLoc::ambProducao && !url.contains(u"/solicitacao"_s);
}

// Builds the form by hand and posts it directly. It does not go through PrepararHTTP(), which
// itself authenticates when needed and would lead back here.
void TPixCDPSPItau::Autenticar()
{
    LimparHTTP();
    const QString url = URLToken();
    TQueryParams corpo;
    const std::pair<QString, QString> campos[] = { { u"grant_type"_s, u"client_credentials"_s },
        { u"client_id"_s, ClientID() }, { u"client_secret"_s, ClientSecret() } };
    for (const auto &[nome, valor] : campos)
        if (!valor.isEmpty()) corpo.SetValue(nome, valor);
    // Percent-encoding leaves only ASCII, so the conversion to Latin-1 loses nothing.
    Http().Document = corpo.AsURL().toLatin1();
    Http().MimeType = "application/x-www-form-urlencoded";

    const pix::Json j = pix::parseJson(postar(url));
    const QString token = pix::text(j, "access_token").trimmed();
    if (token.isEmpty()) {
        setToken({}, {}, 0); // a blank token is no token: the next call authenticates again
        DispararExcecao(EPixHttpException(u"Erro de Autenticação"_s));
    }
    // The lifetime comes in seconds and validity is an absolute time counted in days: 3600 s adds
    // 3600 / 86400, about 0.0417 of a day, to the present moment.
    const qint64 segundos = pix::integer(j, "expires_in");
    setToken(token, pix::text(j, "refresh_token"), text::now() + double(segundos) / 86'400.0);
}

QByteArray TPixCDPSPItau::postar(const QString &url)
{
    // Token bodies hold the secret and the tokens; a certificate reply may bring a new secret.
    const Sigilo sigilo(*this);
    QByteArray resposta;
    int codigo = 0;
    TransmitirHttp(u"POST"_s, url, resposta, codigo);
    // Only 200 passes: 201 raises as well, and so does 0, when nothing arrived.
    if (codigo != 200)
        DispararExcecao(EPixHttpException(u"Erro HTTP: %1, Metodo: %2, URL: %3"_s.arg(
            QString::number(Http().ResultCode), u"POST"_s, url)));
    return resposta;
}

QString TPixCDPSPItau::postarCSR(const QString &url, const QString &bearer, bool renovacao)
{
    // Built before the client is touched, so a missing property or key raises with the previous
    // request state intact.
    const QString csr = GerarCertificadoCSR();
    LimparHTTP();
    if (renovacao) {
        // May run a whole token exchange on the same client, which leaves its own form body there.
        // The CSR and its type are therefore set after this branch, never before.
        PrepararHTTP();
        ConfigurarAutenticacao(u"POST"_s, u"/renovacao"_s);
    } else if (!bearer.isEmpty()) {
        Http().Headers.insert(0, u"Authorization:Bearer "_s + bearer);
    }
    Http().Document = csr.toLatin1();
    Http().MimeType = "text/plain";

    postar(url);
    return QString::fromUtf8(Http().ResponseBody); // as it came, whatever a hook made of it
}

// Outside production the sandbox token is obtained first, so token() has a value to fall back on
// when the temporary token is blank. In production a blank one falls back on whatever token is
// already held.
QString TPixCDPSPItau::SolicitarCertificado(const QString &TokenTemporario)
{
    VerificarPixCDAtribuido();
    if (ambiente() != TPixCDAmbienteLoc::ambProducao) VerificarAutenticacao();
    const QString url = URLCertificado(false);
    const QString temporario = TokenTemporario.trimmed();
    return postarCSR(url, temporario.isEmpty() ? token() : temporario, false);
}

QString TPixCDPSPItau::RenovarCertificado()
{
    VerificarPixCDAtribuido();
    if (ambiente() != TPixCDAmbienteLoc::ambProducao) VerificarAutenticacao();
    return postarCSR(URLCertificado(true), {}, true);
}

// Looks for the key in an existing file, then in the text property, then through the callback, and
// stops at the first source present, even if its content proves unreadable.
QString TPixCDPSPItau::GerarCertificadoCSR()
{
    VerificarPixCDAtribuido();
    PKey chave;
    if (!ArquivoChavePrivada().isEmpty() && QFileInfo::exists(ArquivoChavePrivada())) {
        chave = lerChave(lerArquivo(ArquivoChavePrivada()), SenhaPFX());
    } else if (!ChavePrivada().isEmpty()) {
        chave = lerChave(ChavePrivada(), SenhaPFX());
    } else if (QuandoNecessitarCredenciais) {
        QByteArray resposta;
        QuandoNecessitarCredenciais(TOpenSSLCredential::crePrivKey, resposta);
        if (!resposta.trimmed().isEmpty()) {
            chave = lerChave(resposta, SenhaPFX());
            // Checked at once, because the later diagnosis looks only at the properties and would
            // report a bad callback key as a missing one.
            if (!chave) throw EPSPException(u"Chave privada inválida ou senha incorreta."_s);
        }
    }

    const QString clientId = ClientID().trimmed();
    TPixCDLoc &pix = *PixCD();
    const QString nome = pix.Recebedor().Nome().trimmed();
    const QString cidade = pix.Recebedor().Cidade().trimmed();
    const QString uf = pix.Recebedor().UF().trimmed();
    const QString aplicacao = pix.DadosAutomacao().NomeAplicacao.trimmed();
    // The pairs hold references to the locals above, which must stay alive through the loop. The
    // first blank value in this order is the one named in the exception.
    const std::pair<const QString &, const char *> exigidos[] = {
        { clientId, "ClientID" },
        { nome, "PixCD.Recebedor.Nome" },
        { cidade, "PixCD.Recebedor.Cidade" },
        { uf, "PixCD.Recebedor.UF" },
        { aplicacao, "PixCD.DadosAutomacao.NomeAplicacao" },
    };
    for (const auto &[valor, propriedade] : exigidos)
        if (valor.isEmpty())
            throw EPSPException(
                u"Propriedade %1 não atribuida"_s.arg(QLatin1StringView(propriedade)));
    // Separates three causes: a key that was given but could not be read, a named file that does
    // not exist, and no key at all.
    if (!chave) {
        if (!ChavePrivada().isEmpty() || QFileInfo::exists(ArquivoChavePrivada()))
            throw EPSPException(u"Chave privada inválida ou senha incorreta."_s);
        if (!ArquivoChavePrivada().isEmpty())
            throw EPSPException(
                u"Arquivo da chave privada não encontrado: %1"_s.arg(ArquivoChavePrivada()));
        throw EPSPException(u"Propriedade %1 não atribuida"_s.arg(u"ChavePrivada"_s));
    }

    Req req(X509_REQ_new());
    // The subject belongs to the request and must not be freed separately.
    X509_NAME *sujeito = X509_REQ_get_subject_name(req.get());
    const std::pair<const char *, QString> entradas[] = { { "C", u"BR"_s }, { "ST", uf },
        { "L", cidade }, { "OU", aplicacao }, { "O", nome }, { "CN", clientId } };
    bool ok = req && X509_REQ_set_version(req.get(), 0) == 1;
    for (const auto &[campo, valor] : entradas) {
        const QByteArray v = valor.toUtf8();
        // Position -1 with set 0 appends each entry as its own component, so the subject keeps the
        // array's order. OpenSSL enforces length limits, such as 64 characters for CN, O and OU; a
        // longer value fails here and ends in the exception below.
        ok = ok
            && X509_NAME_add_entry_by_txt(sujeito, campo, MBSTRING_UTF8,
                   reinterpret_cast<const unsigned char *>(v.constData()),
                   static_cast<int>(v.size()), -1, 0)
                == 1;
    }
    // The public key goes in before signing because the signature covers it. Signing returns the
    // signature's length, hence the test for more than 0 instead of 1.
    ok = ok && X509_REQ_set_pubkey(req.get(), chave.get()) == 1
        && X509_REQ_sign(req.get(), chave.get(), EVP_sha512()) > 0;
    Bio saida(BIO_new(BIO_s_mem()));
    ok = ok && PEM_write_bio_X509_REQ(saida.get(), req.get()) == 1;
    ERR_clear_error();
    if (!ok) throw EPSPException(u"Não foi possível assinar a requisição de certificado (CSR)"_s);
    char *dados = nullptr;
    // The pointer refers to memory owned by the BIO and has no terminating NUL, so the text is
    // copied out by length before the BIO is released.
    const long tamanho = BIO_get_mem_data(saida.get(), &dados);
    return QString::fromLatin1(dados, static_cast<qsizetype>(tamanho));
}
