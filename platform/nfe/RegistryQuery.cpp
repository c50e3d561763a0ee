/*
 * Asks a state's taxpayer registry about one company over SOAP and hands back the answer's
 * retConsCad element as XML text. Settings are loaded first and hold the address, time-out and
 * extra roots that a query needs. The query builds the envelope, posts it with the client
 * certificate and passes whatever HTTP reply arrives to the reply reader. That reader checks
 * nesting depth, SOAP fault and status in that order before it extracts the element. There is no
 * shared mutable state: each step takes its input as arguments and reports failure by throwing.
 */
#include "nfe/RegistryQuery.h"

#include "net/FailureText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>

namespace nfe {
namespace {

const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Keeps ASCII 0 to 9 only, so "12.345.678/0001-95" becomes "12345678000195". The length is not
// checked, and text without digits gives an empty string.
QString digits(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') out += c;
    return out;
}

// Form of an address used in user messages: a user name, password or query string in the
// configured URL must not be displayed.
QString where(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

// Copies the element the reader stands on, with its content, into the writer; names lose their
// prefixes and the element takes its own namespace as the default one.
void copyElement(QXmlStreamReader &in, QXmlStreamWriter &out)
{
    int depth = 0;
    QString currentNs;
    do {
        if (in.isStartElement()) {
            out.writeStartElement(in.name().toString());
            const QString ns = in.namespaceUri().toString();
            if (depth == 0 || ns != currentNs) {
                out.writeDefaultNamespace(ns);
                currentNs = ns;
            }
            // Attributes that belong to a namespace are dropped: their prefixes are not declared
            // in the output, which uses default namespaces only.
            for (const QXmlStreamAttribute &a : in.attributes())
                if (a.namespaceUri().isEmpty())
                    out.writeAttribute(a.name().toString(), a.value().toString());
            ++depth;
        } else if (in.isEndElement()) {
            out.writeEndElement();
            --depth;
        } else if (in.isCharacters()) {
            out.writeCharacters(in.text().toString());
        }
        // Depth returns to 0 at the end tag matching the first start tag, so the reader stops
        // there and siblings are not copied. A read error ends the loop through atEnd() instead,
        // leaving a partial copy that the caller must detect with hasError().
        if (depth == 0) break;
        in.readNext();
    } while (!in.atEnd());
}

// Deeper than any registry answer or fault.
constexpr int kMaxNesting = 256;

// Whether the document nests elements deeper than kMaxNesting (read without recursion).
bool tooDeep(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // The 256th level still passes and the 257th returns true at once. Malformed XML also ends
        // the loop, with false; registryReply reports that error when it parses the body itself.
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxNesting) return true;
        if (token == QXmlStreamReader::EndElement) --depth;
    }
    return false;
}

// The fault's reason text of a SOAP 1.2 (or 1.1) fault, empty when the body holds none.
QString faultText(const QByteArray &body)
{
    // Matches local names, so prefixes and the SOAP version do not matter. The first non-empty
    // code and reason win, which keeps a nested subcode's Value from replacing the main code. The
    // code goes in front: "soap:Receiver" and "Falha" give "soap:Receiver: Falha".
    QXmlStreamReader xml(body);
    bool inFault = false;
    QString code, reason;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const auto name = xml.name();
        if (name == u"Fault") {
            inFault = true;
        } else if (inFault && (name == u"Value" || name == u"faultcode") && code.isEmpty()) {
            code = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (inFault && (name == u"Text" || name == u"faultstring") && reason.isEmpty()) {
            reason = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        }
    }
    if (!inFault) return {};
    return code.isEmpty() ? reason : code + QStringLiteral(": ") + reason;
}

} // namespace

Settings Settings::fromFile(const QString &path)
{
    Settings s;
    if (!QFileInfo::exists(path)) return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ConsultaCadastro"));
    for (const QString &key : ini.childKeys()) {
        if (key.compare(u"Timeout", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            // Text that is not a number, a value too large for int, zero and negatives all leave
            // the default time-out in place.
            const int ms = ini.value(key).toString().trimmed().toInt(&ok);
            if (ok && ms > 0) s.timeoutMs = ms;
            continue;
        }
        const QString address = ini.value(key).toString().trimmed();
        // Upper-case keys match the upper-cased state that queryRegistry looks up. Blank addresses
        // are not stored, so such a state is reported as having no address.
        if (!address.isEmpty()) s.registryAddresses.insert(key.trimmed().toUpper(), QUrl(address));
    }
    // Must come before the next read: inside the group, the key would be looked up under
    // ConsultaCadastro.
    ini.endGroup();
    const QString roots
        = ini.value(QStringLiteral("Certificados/Autoridades")).toString().trimmed();
    if (!roots.isEmpty()) {
        QFile f(roots);
        // Cleared so that a failure which sets no errno is not explained by an older, unrelated
        // one.
        errno = 0;
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral(
                "Não foi possível ler o arquivo de autoridades certificadoras %1: %2.")
                            .arg(QDir::toNativeSeparators(roots),
                                net::fileFailureReason(net::FileAction::Read, roots, errno)));
        s.authorities = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
        if (s.authorities.isEmpty())
            throw Error(
                QStringLiteral("O arquivo %1 não contém certificados no formato PEM.").arg(roots));
    }
    return s;
}

QByteArray registryRequest(const QString &uf, const QString &cnpj)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument(QStringLiteral("1.0"));
    // Written before any element is open, so the prefix declaration lands on Envelope and Body can
    // reuse it.
    w.writeNamespace(kSoap12, QStringLiteral("soap12"));
    w.writeStartElement(kSoap12, QStringLiteral("Envelope"));
    w.writeStartElement(kSoap12, QStringLiteral("Body"));
    w.writeStartElement(QStringLiteral("nfeDadosMsg"));
    // A default namespace applies to the element just started and its descendants, so it has to
    // follow writeStartElement. ConsCad then switches to its own, which infCons and its fields
    // inherit.
    w.writeDefaultNamespace(kRegistryServiceNamespace);
    w.writeStartElement(QStringLiteral("ConsCad"));
    w.writeDefaultNamespace(kNfeNamespace);
    w.writeAttribute(QStringLiteral("versao"), kRegistryVersion);
    w.writeStartElement(QStringLiteral("infCons"));
    w.writeTextElement(QStringLiteral("xServ"), QStringLiteral("CONS-CAD"));
    w.writeTextElement(QStringLiteral("UF"), uf.trimmed().toUpper());
    w.writeTextElement(QStringLiteral("CNPJ"), digits(cnpj));
    w.writeEndElement(); // infCons
    w.writeEndElement(); // ConsCad
    w.writeEndElement(); // nfeDadosMsg
    w.writeEndElement(); // Body
    w.writeEndElement(); // Envelope
    w.writeEndDocument();
    return bytes;
}

// Checks the address and certificate before sending anything, so a configuration mistake never
// reaches the network. Only a request without an HTTP reply is handled here; HTTP error statuses
// go on to registryReply.
QString queryRegistry(const Settings &settings, const QString &uf, const QString &cnpj,
    const net::ClientCertificate &certificate)
{
    const QString state = uf.trimmed().toUpper();
    const QUrl address = settings.registryAddresses.value(state);
    // A state missing from the table yields a default QUrl, which is empty, so this test covers
    // both absent and malformed addresses.
    if (!address.isValid() || address.isEmpty())
        throw Error(QStringLiteral(
            "Não há endereço do serviço Consulta Cadastro para a UF %1 no arquivo de "
            "configuração da NF-e. Peça ao suporte que inclua o endereço.")
                        .arg(state));
    if (certificate.isNull())
        throw Error(QStringLiteral("O certificado digital da empresa não foi informado."));

    net::Request request;
    request.method = "POST";
    request.url = address;
    request.body = registryRequest(state, cnpj);
    // SOAP 1.2 carries the action as a parameter of the content type, not in a separate SOAPAction
    // header. The charset matches the UTF-8 that QXmlStreamWriter puts in the byte array.
    request.contentType = "application/soap+xml; charset=utf-8; action=\""
        + kRegistryServiceNamespace.toUtf8() + "/consultaCadastro\"";
    request.timeoutMs = settings.timeoutMs;
    request.clientCertificate = certificate;
    request.caCertificates = settings.authorities;
    // The body goes nowhere but this address.
    request.followRedirects = false;

    const net::Response r = net::send(request);
    if (!r.arrived()) {
        switch (r.failure) {
        case net::Response::Failure::Timeout:
            throw Error(QStringLiteral(
                "O serviço %1 não respondeu em %2 segundos. Tente novamente mais tarde.")
                            .arg(where(address))
                            .arg(settings.timeoutMs / 1000.0, 0, 'g', 3));
        case net::Response::Failure::Tls:
            throw Error(
                QStringLiteral("Não foi possível estabelecer uma conexão segura com o serviço "
                               "%1 (verifique o certificado digital e a data e a hora do "
                               "computador).")
                    .arg(where(address)));
        case net::Response::Failure::Unsafe:
            throw Error(QStringLiteral("Nada foi enviado ao serviço %1: %2.")
                            .arg(where(address), net::failureReason(r)));
        default:
            throw Error(QStringLiteral("Falha na comunicação com o serviço %1: %2.")
                            .arg(where(address), net::failureReason(r)));
        }
    }
    return registryReply(r.body, r.status, r.reason, where(address));
}

// The reason phrase is the server's English: the status alone is shown.
QString registryReply(
    const QByteArray &body, int status, const QByteArray & /*reason*/, const QString &service)
{
    // Comes first, so an over-nested body is refused before any text is taken from it.
    if (tooDeep(body))
        throw Error(
            QStringLiteral("A resposta do serviço %1 foi recusada: tem mais de %2 níveis de "
                           "elementos (formato inesperado).")
                .arg(service)
                .arg(kMaxNesting));
    // Tested before the status because SOAP faults normally arrive with HTTP 500, and the fault's
    // own text explains more than the number.
    if (const QString fault = faultText(body); !fault.isEmpty())
        throw Error(QStringLiteral("O serviço %1 recusou a consulta: %2.").arg(service, fault));
    if (status < 200 || status >= 300)
        throw Error(QStringLiteral("O serviço %1 não atendeu a solicitação (erro HTTP %2). Tente "
                                   "novamente mais tarde; se continuar, contate o suporte.")
                        .arg(service)
                        .arg(status));

    QXmlStreamReader in(body);
    while (!in.atEnd()) {
        in.readNext();
        // Found at any depth by local name, so the envelope, wrapper elements and prefixes around
        // it are irrelevant; the first match is used.
        if (in.isStartElement() && in.name() == u"retConsCad") {
            QString text;
            QXmlStreamWriter out(&text);
            copyElement(in, out);
            // The copy may have stopped midway on malformed XML. Leaving the loop discards the
            // partial text and lets the error check below throw.
            if (in.hasError()) break;
            return text;
        }
    }
    // An empty body also ends here, since the reader reports a premature end of document.
    if (in.hasError())
        throw Error(QStringLiteral("A resposta do serviço %1 não está no formato XML esperado: %2.")
                        .arg(service, net::xmlFailureReason(in)));
    throw Error(QStringLiteral("A resposta do serviço %1 não traz o retorno da Consulta Cadastro "
                               "(retConsCad).")
                    .arg(service));
}

} // namespace nfe
