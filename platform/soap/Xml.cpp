#include "soap/Xml_p.h"

#include "soap/Errors.h"

#include "net/FailureText.h"

#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace soap::xml {

void Writer::declaration(const QString &encoding)
{
    put("<?xml version=\"1.0\" encoding=\"");
    put(encoding);
    put("\"?>");
}

// ASCII, nearly all of a message, byte by byte; the rest as QString encodes it (a piece ends at
// an ASCII character or at the end, so no character is split).
void Writer::put(QStringView s)
{
    const char16_t *p = s.utf16();
    const char16_t *const end = p + s.size();
    for (; p < end && *p < 0x80; ++p)
        out_.push_back(static_cast<char>(*p));
    if (p == end) return;
    const QByteArray rest = latin1_ ? QStringView(p, end).toLatin1() : QStringView(p, end).toUtf8();
    out_.append(rest.constData(), static_cast<std::size_t>(rest.size()));
}

QString Writer::prefixOf(const QString &ns) const
{
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->ns == ns) return it->prefix;
    return {};
}

QString Writer::newPrefix() const
{
    // The shortest name not bound in scope: a, b, ... z, a1, b1 ...
    for (int n = 0;; ++n) {
        QString p = QString(QChar(u'a' + n % 26));
        if (n >= 26) p += QString::number(n / 26);
        bool used = false;
        for (const Binding &b : bindings_)
            used |= b.prefix == p;
        if (!used) return p;
    }
}

void Writer::closeStartTag()
{
    if (startOpen_) {
        put('>');
        startOpen_ = false;
    }
}

void Writer::open(const QString &prefix, const QString &name)
{
    closeStartTag();
    put('<');
    if (!prefix.isEmpty()) {
        put(prefix);
        put(':');
    }
    put(name);
    names_.push_back({ prefix, name });
    defaults_.push_back(defaults_.back());
    startOpen_ = true;
}

void Writer::start(const QString &ns, const QString &name)
{
    if (ns.isEmpty()) {
        const bool reset = !defaults_.back().isEmpty();
        open(QString(), name);
        if (reset) {
            defaults_.back() = QString();
            put(" xmlns=\"\"");
        }
        return;
    }
    if (defaults_.back() == ns) {
        open(QString(), name);
        return;
    }
    QString prefix = prefixOf(ns);
    const bool declare = prefix.isNull();
    if (declare) prefix = newPrefix();
    open(prefix, name);
    if (declare) this->declare(prefix, ns);
}

void Writer::start(const QString &ns, const QString &name, const QString &prefix)
{
    if (!prefixOf(ns).isNull() || defaults_.back() == ns) {
        start(ns, name);
        return;
    }
    open(prefix, name);
    declare(prefix, ns);
}

void Writer::startDefault(const QString &ns, const QString &name)
{
    open(QString(), name);
    if (defaults_[defaults_.size() - 2] != ns) declare(QString(), ns);
}

void Writer::ensure(const QString &ns)
{
    if (!ns.isEmpty() && defaults_.back() != ns && prefixOf(ns).isNull()) declare(newPrefix(), ns);
}

void Writer::declare(const QString &prefix, const QString &ns)
{
    const int depth = static_cast<int>(names_.size());
    if (prefix.isEmpty()) {
        defaults_.back() = ns;
        put(" xmlns=\"");
    } else {
        bindings_.push_back({ prefix, ns, depth });
        put(" xmlns:");
        put(prefix);
        put("=\"");
    }
    escape(ns, true);
    put('"');
}

QString Writer::qualified(const QString &ns, const QString &name)
{
    if (ns.isEmpty()) return name;
    QString prefix = prefixOf(ns);
    if (prefix.isNull()) {
        prefix = newPrefix();
        declare(prefix, ns);
    }
    return prefix + u':' + name;
}

void Writer::attribute(const QString &ns, const QString &name, const QString &value)
{
    const QString qname = qualified(ns, name); // may declare ns first
    put(' ');
    put(qname);
    put("=\"");
    escape(value, true);
    put('"');
}

void Writer::text(const QString &value)
{
    if (value.isEmpty()) return;
    closeStartTag();
    escape(value, false);
}

void Writer::raw(const QString &xml)
{
    if (xml.isEmpty()) return;
    closeStartTag();
    put(xml);
}

void Writer::end()
{
    const int depth = static_cast<int>(names_.size());
    if (startOpen_) {
        put("/>");
        startOpen_ = false;
    } else {
        put("</");
        if (!names_.back().first.isEmpty()) {
            put(names_.back().first);
            put(':');
        }
        put(names_.back().second);
        put('>');
    }
    names_.pop_back();
    defaults_.pop_back();
    while (!bindings_.empty() && bindings_.back().depth >= depth)
        bindings_.pop_back();
}

void Writer::escape(const QString &value, bool attribute)
{
    const QChar *p = value.constData();
    const QChar *end = p + value.size();
    const QChar *run = p;
    const auto flush = [&](const QChar *upTo) {
        if (upTo > run) put(QStringView(run, upTo));
    };
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        const char *replacement = nullptr;
        switch (c) {
        case u'&':
            replacement = "&amp;";
            break;
        case u'<':
            replacement = "&lt;";
            break;
        case u'>':
            replacement = "&gt;";
            break;
        case u'"':
            replacement = attribute ? "&quot;" : nullptr;
            break;
        case u'\r':
            replacement = "&#13;";
            break;
        case u'\n':
            replacement = attribute ? "&#10;" : nullptr;
            break;
        case u'\t':
            replacement = attribute ? "&#9;" : nullptr;
            break;
        default:
            break;
        }
        if (replacement) {
            flush(p);
            put(replacement);
            run = p + 1;
        } else if (c < 0x20) {
            // Not representable in XML 1.0: dropped.
            flush(p);
            run = p + 1;
        } else if (latin1_ && c > 0xff) {
            flush(p);
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && p + 1 < end && p[1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c, p[1].unicode());
                ++p;
            }
            put("&#");
            put(std::to_string(static_cast<std::uint32_t>(code)).c_str());
            put(';');
            run = p + 1;
        }
    }
    flush(end);
}

QByteArray Writer::finish() const
{
    return QByteArray(out_.data(), static_cast<qsizetype>(out_.size()));
}

namespace {

// Equal strings share one buffer: an answer repeats few names and namespaces many times. The
// keys are views of the stored values, so a look-up allocates nothing.
class Interner {
public:
    QString operator()(QStringView s)
    {
        auto it = pool_.constFind(s);
        if (it != pool_.cend()) return *it;
        const QString copy = s.toString();
        pool_.insert(QStringView(copy), copy);
        return copy;
    }

private:
    QHash<QStringView, QString> pool_;
};

// The encoding named by the XML declaration, empty when there is none.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(200).trimmed();
    if (!head.startsWith("<?xml")) return {};
    const QByteArray decl = head.left(head.indexOf("?>"));
    const auto at = decl.indexOf("encoding");
    if (at < 0) return {};
    const auto open = decl.indexOf('=', at);
    if (open < 0) return {};
    QByteArray value = decl.mid(open + 1).trimmed();
    if (value.isEmpty() || (value[0] != '"' && value[0] != '\'')) return {};
    const char quote = value[0];
    const auto close = value.indexOf(quote, 1);
    return close < 0 ? QByteArray() : value.mid(1, close - 1);
}

} // namespace

bool decodeAnswer(const QByteArray &bytes, const QByteArray &charset, QString &text)
{
    // The declaration's encoding, else the HTTP charset, else a byte-order mark, else UTF-8.
    // QXmlStreamReader reads text that is already decoded about twice as fast as bytes.
    QByteArray encoding = declaredEncoding(bytes);
    if (encoding.isEmpty()) encoding = charset;
    if (encoding.isEmpty()) {
        if (const auto bom = QStringConverter::encodingForData(bytes); bom) {
            QStringDecoder decoder(*bom);
            text = decoder.decode(bytes);
            return !decoder.hasError();
        }
        encoding = "UTF-8";
    }
    const QByteArray lower = encoding.toLower();
    if (lower == "utf-8" || lower == "utf8") {
        QStringDecoder decoder(QStringConverter::Utf8);
        text = decoder.decode(bytes);
        return !decoder.hasError();
    }
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) return false;
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

bool utf8Answer(
    const QByteArray &bytes, const QByteArray &charset, QByteArray &utf8, bool &reencoded)
{
    QByteArray encoding = declaredEncoding(bytes);
    if (encoding.isEmpty()) encoding = charset;
    const QByteArray lower = encoding.toLower();
    const bool isUtf8 = encoding.isEmpty()
        ? QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8)
            == QStringConverter::Utf8
        : lower == "utf-8" || lower == "utf8";
    reencoded = !isUtf8;
    if (isUtf8) {
        utf8 = bytes;
        return true;
    }
    QString text;
    if (!decodeAnswer(bytes, charset, text)) return false;
    utf8 = text.toUtf8();
    return true;
}

QString answerOf(const QString &service)
{
    return service.isEmpty() ? QStringLiteral("A resposta")
                             : QStringLiteral("A resposta do serviço %1").arg(service);
}

void checkAttributeCounts(const QByteArray &bytes, const QString &service)
{
    // No attribute value holds '<', so an element's attributes all lie between its '<' and the
    // next one; a stretch too short for kMaxAttributes + 1 of them (` a=""` each) is passed with
    // one memchr. A longer one is read up to its tag's end: comments, CDATA sections and
    // processing instructions are passed over whole, and in a tag each quoted value is one
    // attribute.
    constexpr std::ptrdiff_t shortest = 5 * (kMaxAttributes + 1);
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    const auto find = [&](const char *from, char c) -> const char * {
        const void *at = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return at ? static_cast<const char *>(at) : end;
    };
    const auto skipPast = [&](const char *from, std::string_view close) -> const char * {
        const std::string_view rest(from, static_cast<std::size_t>(end - from));
        const auto at = rest.find(close);
        return at == std::string_view::npos ? end : from + at + close.size();
    };
    for (p = find(p, '<'); p < end;) {
        const char *next = find(p + 1, '<');
        if (next - p < shortest) {
            p = next;
            continue;
        }
        ++p;
        const std::string_view rest(p, static_cast<std::size_t>(end - p));
        if (rest.starts_with("!--")) {
            p = find(skipPast(p + 3, "-->"), '<');
            continue;
        }
        if (rest.starts_with("![CDATA[")) {
            p = find(skipPast(p + 8, "]]>"), '<');
            continue;
        }
        if (rest.starts_with("?")) {
            p = find(skipPast(p + 1, "?>"), '<');
            continue;
        }
        int count = 0;
        for (; p < end && *p != '>' && *p != '<'; ++p) {
            if (*p != '"' && *p != '\'') continue;
            if (++count > kMaxAttributes)
                throw ResponseError(QStringLiteral("%1 foi recusada: um elemento tem mais de %2 "
                                                   "atributos (formato inesperado).")
                                        .arg(answerOf(service))
                                        .arg(kMaxAttributes));
            p = find(p + 1, *p); // the value's closing quote
            if (p == end) return;
        }
        p = find(p, '<');
    }
}

Document Document::parse(const QByteArray &bytes, const QByteArray &charset, const QString &service)
{
    checkAttributeCounts(bytes, service);
    QXmlStreamReader reader;
    QString decoded;
    if (decodeAnswer(bytes, charset, decoded))
        reader.addData(decoded);
    else
        reader.addData(bytes); // let the reader judge (and report) what we could not decode
    reader.setNamespaceProcessing(true);

    Document doc;
    doc.nodes_.reserve(static_cast<std::size_t>(bytes.size() / 24)); // about one per 30 bytes
    Interner intern;
    QString lastNs;
    struct Open {
        int node;
        int lastChild;
        qsizetype bindings;
    };
    std::vector<Open> stack;
    std::vector<std::pair<QString, QString>> bindings; // prefix, namespace, innermost last
    const auto resolvePrefix = [&](const QString &prefix) -> QString {
        for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
            if (it->first == prefix) return it->second;
        return {};
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (stack.size() >= static_cast<std::size_t>(kMaxDepth))
                throw ResponseError(QStringLiteral("%1 foi recusada: tem mais de %2 níveis de "
                                                   "elementos (formato inesperado).")
                                        .arg(answerOf(service))
                                        .arg(kMaxDepth));
            const int index = static_cast<int>(doc.nodes_.size());
            doc.nodes_.emplace_back();
            Node &n = doc.nodes_.back();
            const QStringView uri = reader.namespaceUri();
            if (uri != lastNs) // most elements share their parent's namespace
                lastNs = intern(uri);
            n.ns = lastNs;
            n.name = intern(reader.name());
            const qsizetype mark = static_cast<qsizetype>(bindings.size());
            const QXmlStreamNamespaceDeclarations &declarations = reader.namespaceDeclarations();
            for (const auto &d : declarations)
                bindings.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
            const QXmlStreamAttributes &attributes = reader.attributes();
            if (!attributes.isEmpty()) { // most elements have none: nothing more for them
                n.extra = static_cast<int>(doc.extras_.size());
                doc.extras_.emplace_back();
                Extra &x = doc.extras_.back();
                x.attributes = attributes;
                for (const auto &a : attributes) {
                    const auto name = a.name();
                    if (a.namespaceUri() == kXsiNs) {
                        if (name == QStringLiteral("nil")) {
                            n.nil = isNil(a.value());
                        } else if (name == QStringLiteral("type")) {
                            const QString value = a.value().trimmed().toString();
                            const auto colon = value.indexOf(u':');
                            x.typeName = intern(colon < 0 ? value : value.mid(colon + 1));
                            x.typeNs
                                = intern(resolvePrefix(colon < 0 ? QString() : value.left(colon)));
                        }
                    } else if (a.namespaceUri().isEmpty()) {
                        if (name == QStringLiteral("id"))
                            doc.ids_.insert(a.value().toString(), index);
                        else if (name == QStringLiteral("href"))
                            x.href = a.value().toString();
                    }
                }
            }
            if (!stack.empty()) {
                Open &parent = stack.back();
                if (parent.lastChild < 0)
                    doc.nodes_[parent.node].firstChild = index;
                else
                    doc.nodes_[parent.lastChild].nextSibling = index;
                parent.lastChild = index;
            }
            stack.push_back({ index, -1, mark });
            break;
        }
        case QXmlStreamReader::EndElement:
            bindings.resize(static_cast<std::size_t>(stack.back().bindings));
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!stack.empty()) doc.nodes_[stack.back().node].text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw Error(QStringLiteral("A resposta não está no formato XML esperado: %1.")
                        .arg(net::xmlFailureReason(reader)));
    return doc;
}

int Document::child(int parent, const QString &ns, const QString &name) const
{
    for (int c = nodes_[parent].firstChild; c >= 0; c = nodes_[c].nextSibling)
        if (nodes_[c].name == name && nodes_[c].ns == ns) return c;
    return -1;
}

QString Document::innerXml(int i) const
{
    QString out;
    QXmlStreamWriter w(&out);
    const std::function<void(int)> write = [&](int e) {
        const Node &n = nodes_[e];
        w.writeStartElement(n.ns, n.name);
        for (const auto &a : extra(e).attributes)
            w.writeAttribute(
                a.namespaceUri().toString(), a.name().toString(), a.value().toString());
        w.writeCharacters(n.text);
        for (int c = n.firstChild; c >= 0; c = nodes_[c].nextSibling)
            write(c);
        w.writeEndElement();
    };
    const Node &n = nodes_[i];
    if (n.firstChild < 0) return n.text;
    for (int c = n.firstChild; c >= 0; c = nodes_[c].nextSibling)
        write(c);
    return out;
}

const Extra &Document::extra(int i) const
{
    static const Extra none;
    const int x = nodes_[i].extra;
    return x < 0 ? none : extras_[static_cast<std::size_t>(x)];
}

int Document::resolve(int i, const QString &service) const
{
    // A value is normally one reference away; a reference to a reference is followed, a few
    // steps at most, never round a loop.
    std::vector<int> seen { i };
    for (;;) {
        const QString &href = extra(i).href;
        if (!href.startsWith(u'#')) return i;
        const auto it = ids_.constFind(href.mid(1));
        if (it == ids_.constEnd())
            throw ResponseError(QStringLiteral(
                "%1 faz referência (href=\"%2\") a um elemento que não existe na resposta.")
                                    .arg(answerOf(service), href));
        if (std::find(seen.begin(), seen.end(), *it) != seen.end())
            throw ResponseError(QStringLiteral("%1 tem referências (href=\"%2\") em ciclo.")
                                    .arg(answerOf(service), href));
        if (seen.size() > static_cast<std::size_t>(kMaxDepth))
            throw ResponseError(
                QStringLiteral("%1 encadeia referências (href) em mais de %2 passos.")
                    .arg(answerOf(service))
                    .arg(kMaxDepth));
        seen.push_back(*it);
        i = *it;
    }
}

} // namespace soap::xml
