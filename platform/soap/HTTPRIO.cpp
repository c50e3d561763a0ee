/*
 * Runs one remote operation from a typed interface call to a filled result. IInvokable::invoke()
 * hands the slot and argument addresses to THTTPRIO::invoke(), which finds the registration,
 * writes the envelope and collects the secrets; exchange() then resolves the address, posts the
 * bytes and picks the reader for the answer. endpoint() may fetch a WSDL first and keeps the last
 * address it found in the object for later calls. Errors raised by the exchange pass through
 * rethrowRedacted() when the call has secrets, so the caller gets the same error types with masked
 * texts.
 */
#include "soap/HTTPRIO.h"

#include "soap/Envelope_p.h"
#include "soap/Errors.h"

#include "net/FailureText.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace soap {

namespace {

// Credentials and the query string are dropped because this label ends up in messages shown to
// users.
QString serviceLabel(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

// For replies that never arrived, hence status 0 in each error; the reply's own errorString
// travels as the technical text. The time-out is shown in seconds with up to three significant
// digits: 30000 gives 30 and 1500 gives 1.5.
[[noreturn]] void transportFailure(const net::Response &r, const QUrl &url, int timeoutMs)
{
    const QString where = serviceLabel(url);
    switch (r.failure) {
    case net::Response::Failure::Timeout:
        throw TransportError(
            QStringLiteral("O serviço %1 não respondeu em %2 segundos. Tente novamente mais tarde.")
                .arg(where)
                .arg(timeoutMs / 1000.0, 0, 'g', 3),
            0, r.errorString);
    case net::Response::Failure::Tls:
        throw TransportError(QStringLiteral("Não foi possível estabelecer uma conexão segura com o "
                                            "serviço %1 (verifique o certificado digital e a data "
                                            "e a hora do computador).")
                                 .arg(where),
            0, r.errorString);
    case net::Response::Failure::Unsafe:
        throw TransportError(
            QStringLiteral("Nada foi enviado ao serviço %1: %2.").arg(where, net::failureReason(r)),
            0, r.errorString);
    default:
        throw TransportError(QStringLiteral("Falha na comunicação com o serviço %1: %2.")
                                 .arg(where, net::failureReason(r)),
            0, r.errorString);
    }
}

// The search runs on a lower-cased copy, whose positions also fit the original bytes, so the value
// keeps its case. From text/xml; charset="UTF-8"; a=b it cuts at the next semicolon and strips the
// quotes, leaving UTF-8. Without a charset the result is empty.
QByteArray charsetOf(const net::Response &r)
{
    const QByteArray type = r.header("Content-Type");
    const auto at = type.toLower().indexOf("charset=");
    if (at < 0) return {};
    QByteArray charset = type.mid(at + 8);
    if (const auto end = charset.indexOf(';'); end >= 0) charset.truncate(end);
    return charset.trimmed().replace('"', "");
}

// The secret strings of a value: itself when it is marked, and the marked members of the objects
// it holds, at any depth.
void collectSecrets(const TypeInfo &t, const void *v, bool marked, net::Redaction &out)
{
    if (!v) return;
    switch (t.kind) {
    case Kind::Simple:
        // Only text is collected; a marked number, date or enumeration adds nothing to the
        // redaction.
        if (marked && t.xs == Xs::String) out.add(*static_cast<const QString *>(v));
        return;
    case Kind::Class: {
        // The pointer must be the address of the TRemotable base, which is what detail::argument()
        // passes for objects. Members come from the object's own soapClass(), and the cast only
        // serves to reach their fields; nothing is written.
        auto *self = const_cast<TRemotable *>(static_cast<const TRemotable *>(v));
        for (const MemberSpec *m : self->soapClass().members()) {
            const TypeInfo &mt = m->type();
            // The mark is inherited: once a member is Confidential, the strings in the objects and
            // arrays below it count as secret too, even where their own members are not marked.
            collectSecrets(
                mt, mt.get(m->field(self).holder), marked || (m->flags & Confidential), out);
        }
        return;
    }
    case Kind::Array: {
        const TypeInfo &it = t.item();
        for (std::size_t i = 0, n = t.size(v); i < n; ++i)
            collectSecrets(it, it.get(t.at(v, i)), marked, out);
        return;
    }
    case Kind::Enum:
        return;
    }
}

// The secrets of one call: its secret parameters and the secret members of its objects.
net::Redaction secretsOf(const OperationSpec &op, const void *const *args)
{
    net::Redaction secrets;
    for (std::size_t i = 0; i < op.params.size(); ++i) {
        const ParamSpec &p = op.params[i];
        // A pure out parameter carries no value of the caller's yet; its holder is filled from the
        // answer.
        if (!p.sent()) continue;
        const TypeInfo &t = p.type();
        // A by-pointer argument already is the value's address, possibly null, while the others
        // are addresses of holders that the type's get() must open.
        collectSecrets(t, p.byPointer ? args[i] : t.get(args[i]), p.secret, secrets);
    }
    return secrets;
}

// A message of this library that quotes values of the answer: with a secret too short to mask,
// the quoted values are left out.
QString quotingMessage(const QString &message, const net::Redaction &secrets)
{
    // For example, valor "12" inválido becomes valor "…" inválido followed by the notice.
    if (!secrets.holdsShortSecret()) return secrets.peerText(message);
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    QString out = message;
    out.replace(quoted, QStringLiteral("\"…\""));
    return out + u' ' + net::Redaction::omittedNotice();
}

// Rethrows the error being handled with every secret of the call taken out of the service's
// texts in it.
[[noreturn]] void rethrowRedacted(const net::Redaction &secrets)
{
    // Must be called from inside a catch handler, since the bare throw below needs a current
    // exception. The derived types are caught before Error; the other way round, each would come
    // out as a plain Error and callers could no longer tell them apart.
    const auto peer = [&](const QString &text) { return secrets.peerText(text); };
    try {
        throw;
    } catch (const Fault &f) {
        throw Fault(peer(f.faultCode), peer(f.faultString), peer(f.faultActor), peer(f.detail));
    } catch (const TransportError &) {
        throw; // its texts were masked where they were made
    } catch (const ResponseError &e) {
        throw ResponseError(quotingMessage(e.message(), secrets));
    } catch (const ConversionError &e) {
        throw ConversionError(quotingMessage(e.message(), secrets));
    } catch (const Error &e) {
        throw Error(quotingMessage(e.message(), secrets));
    }
}

} // namespace

void IInvokable::invoke(
    const InterfaceMeta &meta, int slot, const void *const *args, void *result) const
{
    rio_->invoke(meta, slot, args, result);
}

// The lookup goes by GUID; the name serves only the message. as() calls this at the cast, so an
// unregistered interface fails before any operation is tried.
void THTTPRIO::check(const InterfaceMeta &meta) const
{
    if (!InvRegistry().find(meta.guid))
        throw Error(QStringLiteral("A interface %1 (%2) não está registrada.")
                        .arg(meta.name, meta.guid.toString(QUuid::WithBraces).toUpper()));
}

// Built anew for the WSDL fetch and for the POST, so changed node settings apply from the next
// request and each of the two carries the full time-out.
net::Request THTTPRIO::httpRequest() const
{
    net::Request request;
    request.timeoutMs = HTTPWebNode.ReceiveTimeout;
    request.clientCertificate = HTTPWebNode.ClientCertificate;
    request.caCertificates = HTTPWebNode.CACertificates;
    return request;
}

QUrl THTTPRIO::endpoint()
{
    if (!URL.isEmpty()) return QUrl(URL);
    if (WSDLLocation.isEmpty())
        throw Error(Service.isEmpty()
                ? QStringLiteral("O endereço do serviço não está configurado.")
                : QStringLiteral("O endereço do serviço %1 não está configurado.").arg(Service));
    // The line breaks keep the three parts apart, so that "ab" with "c" differs from "a" with
    // "bc". They also keep the key from ever equalling the initial empty wsdlKey_.
    const QString key = WSDLLocation + u'\n' + Service + u'\n' + Port;
    if (key == wsdlKey_) return wsdlAddress_;

    net::Request request = httpRequest();
    request.url = QUrl(WSDLLocation);
    const net::Response r = net::send(request);
    if (!r.arrived()) transportFailure(r, request.url, request.timeoutMs);
    if (r.status != 200)
        throw TransportError(
            QStringLiteral("Não foi possível obter a descrição do serviço (WSDL) em %1: o "
                           "servidor respondeu com o código HTTP %2.")
                .arg(WSDLLocation)
                .arg(r.status),
            r.status, QString::fromUtf8(r.reason));

    // wsdl:service[@name=Service]/wsdl:port[@name=Port]/*:address/@location
    QXmlStreamReader xml(r.body);
    // The flags follow the nesting, so an address counts only inside a matching port of a matching
    // service; an empty Service or Port matches the first one met. Names are compared without
    // their prefix. Malformed XML ends the loop too, and then leads to the missing-address error
    // below.
    bool inService = false, inPort = false;
    QString location;
    while (!xml.atEnd() && location.isEmpty()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            const auto attr = xml.attributes().value(QStringLiteral("name"));
            if (name == QStringLiteral("service"))
                inService = Service.isEmpty() || attr == Service;
            else if (name == QStringLiteral("port") && inService)
                inPort = Port.isEmpty() || attr == Port;
            else if (name == QStringLiteral("address") && inPort)
                location = xml.attributes().value(QStringLiteral("location")).toString();
        } else if (xml.isEndElement()) {
            if (xml.name() == QStringLiteral("service"))
                inService = false;
            else if (xml.name() == QStringLiteral("port"))
                inPort = false;
        }
    }
    if (location.isEmpty())
        throw Error(QStringLiteral("O WSDL %1 não tem o endereço da porta %2 do serviço %3.")
                        .arg(WSDLLocation, Port, Service));
    // Stored only once an address was found, so a failed lookup is tried again on the next call.
    wsdlKey_ = key;
    wsdlAddress_ = QUrl(location);
    return wsdlAddress_;
}

void THTTPRIO::invoke(const InterfaceMeta &meta, int slot, const void *const *args, void *result)
{
    // slotOf() gives -1 for a method without a row, which ends here instead of indexing the table.
    if (slot < 0 || slot >= static_cast<int>(meta.operations.size()))
        throw std::logic_error("method missing from its interface's operation table");
    const InterfaceRecord *record = InvRegistry().find(meta.guid);
    if (!record) check(meta);
    const OperationSpec &op = meta.operations[static_cast<std::size_t>(slot)];
    const envelope::Call call { *record, record->method(op.name), op, Converter.Options, {} };

    QByteArray body = envelope::writeRequest(call, args);
    if (OnBeforeExecute) OnBeforeExecute(op.name, body);
    // Collected before the exchange because reading the answer may overwrite the in-out holders,
    // and the values that were sent would be lost to the masking.
    net::Redaction secrets = secretsOf(op, args);
    secrets.add(Secrets);
    if (secrets.isEmpty()) return exchange(call, body, result, args, secrets);
    try {
        exchange(call, body, result, args, secrets);
    } catch (const Error &) {
        rethrowRedacted(secrets);
    }
}

void THTTPRIO::exchange(const envelope::Call &call, const QByteArray &body, void *result,
    const void *const *args, const net::Redaction &secrets)
{
    const OperationSpec &op = call.operation;
    const InterfaceRecord *record = &call.interface;

    net::Request request = httpRequest();
    request.method = "POST";
    request.url = endpoint();
    request.body = body;
    // The charset comes from the same call that wrote the envelope, so the header and the XML
    // declaration name one encoding.
    request.contentType = "text/xml; charset=" + call.encoding().toLatin1();
    if (!(HTTPWebNode.InvokeOptions & wnoNoSOAPActionHeader))
        request.headers.append(
            { "SOAPAction", '"' + record->soapAction(call.wireName()).toUtf8() + '"' });

    net::Response r = net::send(request);
    if (!r.arrived()) transportFailure(r, request.url, request.timeoutMs);
    if (OnAfterExecute) OnAfterExecute(op.name, r.body);

    // Only builds the error; several paths below throw it. The status line and body excerpt are
    // masked here, since rethrowRedacted() passes a TransportError on unchanged.
    const auto httpError = [&] {
        return TransportError(
            QStringLiteral("O serviço %1 não atendeu a solicitação (erro HTTP %2). Tente novamente "
                           "mais tarde; se continuar, contate o suporte.")
                .arg(serviceLabel(request.url))
                .arg(r.status),
            r.status,
            QStringLiteral("HTTP %1 %2\n").arg(r.status).arg(secrets.peerTextFromUtf8(r.reason))
                + r.peerText(secrets, 2000));
    };
    const bool failed = r.status < 200 || r.status >= 300;
    // A UTF-8 byte-order mark may come before the XML; the readers take the XML after it.
    QByteArray answer = std::move(r.body);
    if (answer.startsWith("\xEF\xBB\xBF")) answer.remove(0, 3);
    r.body = answer;
    const QByteArrayView trimmed = QByteArrayView(answer).trimmed();
    // Blanks before the first tag are tolerated in this test only; the readers still get the
    // answer untrimmed. An operation with a result cannot accept an empty body, so it falls
    // through to the format error.
    if (!trimmed.startsWith('<')) {
        if (failed) throw httpError();
        if (!op.result && trimmed.isEmpty())
            return; // a procedure acknowledged without a body (202 Accepted, say)
        throw TransportError(
            QStringLiteral("A resposta do serviço %1 não está no formato esperado "
                           "(SOAP). Verifique o endereço do serviço na configuração.")
                .arg(serviceLabel(request.url)),
            r.status, r.peerText(secrets, 2000));
    }
    // A document answer is read as it is parsed; the tree is for rpc (href/id), faults and
    // HTTP errors.
    envelope::Call located = call; // names the service in errors about its answer
    located.service = serviceLabel(request.url);
    if (!failed) {
        // The answer alone holds the bytes while they are read, so that a large one can go as
        // it is read; the reply gets them back for the tree and the errors.
        r.body = {};
        if (envelope::readDocumentResponse(located, answer, charsetOf(r), result, args)) return;
        r.body = answer;
    }
    std::optional<xml::Document> doc;
    try {
        doc = xml::Document::parse(answer, charsetOf(r), located.service);
    } catch (const ResponseError &) {
        // This handler must precede the one for Error, its base, or an HTTP failure would hide the
        // limit that was exceeded.
        throw; // past a limit (depth, attributes): that says more than the HTTP status
    } catch (const Error &) {
        if (failed) throw httpError();
        throw;
    }
    // A fault raises whatever the status; an HTTP error without one raises as such.
    if (failed) {
        // With faultOnly set and null holders this either throws the fault or returns without
        // touching the caller's result, and the HTTP error follows. A 500 with a fault thus raises
        // Fault, a 500 with other XML a TransportError.
        envelope::readResponse(located, *doc, nullptr, nullptr, true);
        throw httpError();
    }
    // False means well-formed XML without a SOAP body, such as an XHTML page sent with status 200.
    if (!envelope::readResponse(located, *doc, result, args))
        throw TransportError(
            QStringLiteral("A resposta do serviço %1 não está no formato esperado "
                           "(SOAP). Verifique o endereço do serviço na configuração.")
                .arg(serviceLabel(request.url)),
            r.status, r.peerText(secrets, 2000));
}

void ServiceHost::set(const QString &host)
{
    QString h = host.trimmed();
    while (h.endsWith(u'/'))
        h.chop(1);
    QMutexLocker lock(&mutex_);
    host_ = std::move(h);
}

QString ServiceHost::get() const
{
    // The returned copy is made under the lock, so a later set() does not change what the caller
    // holds.
    QMutexLocker lock(&mutex_);
    return host_;
}

} // namespace soap
