/*
 * Writes XML messages straight into a growing byte buffer and reads answers into a flat tree of
 * nodes. On the writing side, open_ holds the open elements, and its size is the depth under which
 * namespace declarations are recorded, so that end() can drop those of the element it closes. A
 * start tag stays unfinished until content or end() arrives, which is when attributes and
 * declarations may still be added. On the reading side, parse() limits attributes, decodes the
 * bytes and makes one pass, linking nodes by index. The look-ups child(), extra(), resolve() and
 * innerXml() then work on those indexes.
 */
#include "soap/Xml_p.h"

#include "soap/Errors.h"

#include "net/FailureText.h"

#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace soap::xml {

namespace {

// The ASCII characters that are not written as they are: bit 1 in text, bit 2 in attribute
// values (replaced by a reference, or dropped: not representable in XML 1.0).
constexpr std::uint8_t kInText = 1, kInAttribute = 2;
constexpr auto kEscaped = [] {
    std::array<std::uint8_t, 0x80> t {};
    // Tab, line feed and carriage return are flagged as well, so they leave the fast path and
    // replacement() decides whether they go as they are, as a reference or not at all.
    for (int c = 0; c < 0x20; ++c)
        t[c] = kInText | kInAttribute;
    t[u'&'] = t[u'<'] = t[u'>'] = kInText | kInAttribute;
    // Only attribute values need this, because they are written between double quotes.
    t[u'"'] = kInAttribute;
    return t;
}();

// Null for the characters that are dropped. In text a line feed and a tab go as they are; a
// carriage return is referenced everywhere (a reader would turn it into a line feed), and so are
// the line feed and the tab in attribute values (a reader would turn them into blanks).
const char *replacement(char16_t c, bool attribute)
{
    switch (c) {
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'"':
        // The null is not a dropped quote: quotes are not flagged for text, so write() does not
        // ask for one there.
        return attribute ? "&quot;" : nullptr;
    case u'\r':
        return "&#13;";
    case u'\n':
        return attribute ? "&#10;" : "\n";
    case u'\t':
        return attribute ? "&#9;" : "\t";
    default:
        return nullptr;
    }
}

// Namespaces and prefixes compared many times over are mostly copies of one string.
bool same(const QString &a, const QString &b)
{
    // Sizes are compared first, so the memcmp length holds for both strings; the pointer test then
    // spares the comparison for shared copies.
    return a.size() == b.size()
        && (a.constData() == b.constData()
            || std::memcmp(a.constData(), b.constData(), sizeof(QChar) * std::size_t(a.size()))
                == 0);
}

} // namespace

// bytes_ is kept at full capacity and only its first size_ bytes are content. Doubling keeps the
// number of copies low: with 1000 bytes used of 1024 and 100 wanted, the capacity becomes 2048.
// Resizing can move the buffer, so data_ is fetched again and pointers taken before the call are
// stale.
void Writer::grow(qsizetype n)
{
    capacity_ = std::max({ size_ + n, 2 * capacity_, qsizetype(1024) });
    bytes_.resize(capacity_);
    data_ = bytes_.data();
}

void Writer::declaration(const QString &encoding)
{
    put("<?xml version=\"1.0\" encoding=\"");
    put(encoding);
    put("\"?>");
}

// ASCII, nearly all of a message, a byte a character straight into the bytes; characters of
// Latin-1 or of the basic plane in the message's encoding; surrogates as QString encodes them,
// up to the next character escaped here (so that no pair is split).
void Writer::write(QStringView s, std::uint8_t escaped)
{
    const char16_t *p = s.utf16();
    const char16_t *const end = p + s.size();
    while (p < end) {
        // Room for one byte per remaining character, enough for the ASCII runs. Longer forms ask
        // for their own room, which may move the buffer, so d is taken afresh on each turn.
        char *d = room(end - p);
        char *const from = d;
#ifdef __SSE2__
        // Eight characters at a time while none of them is escaped or past ASCII.
        const __m128i least = _mm_set1_epi16(escaped ? 0x1f : -1), ascii = _mm_set1_epi16(0x80);
        // A -1 switches a comparison off: it equals only 0xffff, which the range test already
        // refuses.
        const __m128i amp = _mm_set1_epi16(escaped ? '&' : -1),
                      lt = _mm_set1_epi16(escaped ? '<' : -1),
                      gt = _mm_set1_epi16(escaped ? '>' : -1),
                      quot = _mm_set1_epi16(escaped & kInAttribute ? '"' : -1);
        // Two bits a character: set where it goes as it is.
        const auto asItIs = [&](__m128i v) {
            // The comparisons are signed: characters from 0x8000 up count as negative and fail the
            // first test, those from 0x80 to 0x7fff fail the second. With nothing escaped, the
            // lower bound of -1 lets control characters through too.
            const __m128i plain
                = _mm_and_si128(_mm_cmpgt_epi16(v, least), _mm_cmplt_epi16(v, ascii));
            const __m128i markup
                = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)),
                    _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, quot)));
            // The mask has one bit per byte, hence two per character: 0xffff means that all eight
            // pass, and 0xff in the low half that the first four do.
            return _mm_movemask_epi8(_mm_andnot_si128(markup, plain));
        };
        for (; end - p >= 8; p += 8, d += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            if (asItIs(v) != 0xffff) break;
            // Packing saturates, but these values are below 0x80 and come out exact.
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(v, v));
        }
        if (end - p >= 4) { // and four
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
            if ((asItIs(v) & 0xff) == 0xff) {
                const int four = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
                std::memcpy(d, &four, 4);
                p += 4;
                d += 4;
            }
        }
#endif
        // Takes the rest one at a time and stops exactly at the character that needs other
        // treatment, also when a block above was refused because of just one of its characters.
        for (; p < end; ++p) {
            const char16_t c = *p;
            if (c >= 0x80 || (kEscaped[c] & escaped)) break;
            *d++ = static_cast<char>(c);
        }
        // The run must be counted before anything below appends, or the next bytes would overwrite
        // it.
        size_ += d - from;
        if (p == end) return;
        const char16_t c = *p;
        if (c < 0x80) { // escaped
            // A null drops the character, as for U+0001.
            if (const char *r = replacement(c, escaped == kInAttribute)) put(r);
            ++p;
            continue;
        }
        // In Latin-1 the code of the character is its byte.
        if (latin1_ && c <= 0xff) {
            put(static_cast<char>(c));
            ++p;
            continue;
        }
        // Latin-1 has no byte for these, so they go as decimal references: U+20AC becomes
        // "&#8364;". A surrogate pair makes one reference, d83d de00 giving "&#128512;".
        if (latin1_ && escaped) {
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
                code = QChar::surrogateToUcs4(c, p[1]);
                // Steps over the high half; the increment further down steps over the low one.
                ++p;
            }
            char digits[16];
            const auto r = std::to_chars(digits, digits + sizeof digits, std::uint32_t(code));
            put("&#");
            put(digits, static_cast<std::size_t>(r.ptr - digits));
            put(';');
            ++p;
            continue;
        }
        if (!latin1_ && !QChar::isSurrogate(c)) {
            // Three bytes are the most that UTF-8 needs for a character of the basic plane.
            char *u = room(3);
            // Two bytes carry 5 + 6 bits: U+00E9 becomes c3 a9.
            if (c < 0x800) {
                u[0] = static_cast<char>(0xc0 | (c >> 6));
                u[1] = static_cast<char>(0x80 | (c & 0x3f));
                size_ += 2;
            } else {
                u[0] = static_cast<char>(0xe0 | (c >> 12));
                u[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
                u[2] = static_cast<char>(0x80 | (c & 0x3f));
                size_ += 3;
            }
            ++p;
            continue;
        }
        // Reached by surrogates in UTF-8, and by characters past 0xff when a Latin-1 message is
        // written without escaping. The stretch is converted in one call, which keeps both halves
        // of a pair together.
        const char16_t *q = p + 1;
        while (q < end
            && !(*q < 0x80 ? (kEscaped[*q] & escaped) != 0 : latin1_ && escaped && *q > 0xff))
            ++q;
        const QStringView piece(p, q);
        const QByteArray bytes = latin1_ ? piece.toLatin1() : piece.toUtf8();
        put(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        p = q;
    }
}

// Searches from the innermost declaration outwards. The default namespace is not considered, since
// an unprefixed attribute does not take it. The pointer leads into bindings_ and holds only until
// that changes.
const QString *Writer::prefixOf(const QString &ns) const
{
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (same(it->ns, ns)) return &it->prefix;
    return nullptr;
}

QString Writer::newPrefix() const
{
    // The shortest name not bound in scope: a, b, ... z, a1, b1 ...
    static const auto letters = [] {
        std::array<QString, 26> l;
        for (int n = 0; n < 26; ++n)
            l[n] = QString(QChar(u'a' + n));
        return l;
    }();
    for (int n = 0;; ++n) {
        QString p = letters[n % 26];
        // After z the letters start again with a number: n = 26 gives "a1", 27 "b1" and 52 "a2".
        if (n >= 26) p += QString::number(n / 26);
        bool used = false;
        // Bindings of outer elements count as well, so a new prefix does not hide one that is
        // still in use.
        for (const Binding &b : bindings_)
            used |= same(b.prefix, p);
        if (!used) return p;
    }
}

// Keeps one entry per depth: a second default on the same element replaces the first, and a deeper
// element adds its own. defaults_ must not be empty here, as back() is read untested.
void Writer::setDefault(const QString &ns)
{
    const int depth = static_cast<int>(open_.size());
    if (defaults_.back().depth == depth)
        defaults_.back().ns = ns;
    else
        defaults_.push_back({ ns, depth });
}

// Called before content is written. Until then the tag stays open for attributes and declarations,
// and end() can still shorten it to "/>".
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
    // The name is remembered by offset, not by pointer, because the buffer may move before end()
    // copies it into the closing tag.
    const qsizetype at = size_;
    if (!prefix.isEmpty()) {
        put(prefix);
        put(':');
    }
    put(name);
    // Pushed before any declaration is made, so that the depth used by declare() and setDefault()
    // already counts this element.
    open_.push_back({ at, size_ - at });
    startOpen_ = true;
}

// Picks the shortest correct form: no prefix when the default namespace fits, then a prefix
// already in scope, and only then a new prefix declared on the element itself.
void Writer::start(const QString &ns, const QString &name)
{
    if (ns.isEmpty()) {
        const bool reset = !defaults_.back().ns.isEmpty();
        open(QString(), name);
        // Without xmlns="" the unprefixed name would fall into the default namespace of an outer
        // element.
        if (reset) {
            setDefault(QString());
            put(" xmlns=\"\"");
        }
        return;
    }
    if (same(defaults_.back().ns, ns)) {
        open(QString(), name);
        return;
    }
    if (const QString *prefix = prefixOf(ns)) {
        open(*prefix, name);
        return;
    }
    const QString prefix = newPrefix();
    open(prefix, name);
    declare(prefix, ns);
}

// The given prefix is only a wish: where the namespace is already the default or has a prefix,
// that one is used.
void Writer::start(const QString &ns, const QString &name, const QString &prefix)
{
    if (prefixOf(ns) || same(defaults_.back().ns, ns)) {
        start(ns, name);
        return;
    }
    open(prefix, name);
    declare(prefix, ns);
}

// Writes the name without a prefix even where the namespace has one in scope, so that descendants
// can go unprefixed too.
void Writer::startDefault(const QString &ns, const QString &name)
{
    const bool inScope = same(defaults_.back().ns, ns); // the parent's
    open(QString(), name);
    if (!inScope) declare(QString(), ns);
}

// Declares the namespace on the current element ahead of its use, so that descendants share one
// prefix instead of each declaring its own. The start tag must still be open.
void Writer::ensure(const QString &ns)
{
    if (!ns.isEmpty() && !same(defaults_.back().ns, ns) && !prefixOf(ns)) declare(newPrefix(), ns);
}

// Writes into the current start tag, so it belongs between open() and the first content. The
// recorded depth is what lets end() take the declaration out of scope.
void Writer::declare(const QString &prefix, const QString &ns)
{
    const int depth = static_cast<int>(open_.size());
    if (prefix.isEmpty()) {
        setDefault(ns);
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

// The reference leads into bindings_, so the next declaration or end() may invalidate it. A new
// declaration goes into the start tag, which must still be open.
const QString &Writer::prefixFor(const QString &ns)
{
    if (const QString *bound = prefixOf(ns)) return *bound;
    declare(newPrefix(), ns);
    return bindings_.back().prefix;
}

// Builds a prefixed name for use inside a value. It may write a declaration, so it has to be
// called before the attribute that holds the name is begun.
QString Writer::qualified(const QString &ns, const QString &name)
{
    if (ns.isEmpty()) return name;
    return prefixFor(ns) + u':' + name;
}

void Writer::attribute(const QString &ns, const QString &name, const QString &value)
{
    if (ns.isEmpty()) {
        put(' ');
    } else {
        // Has to come before the blank and the name, or a new declaration would land in the middle
        // of this attribute.
        const QString &prefix = prefixFor(ns); // may declare ns first
        put(' ');
        put(prefix);
        put(':');
    }
    put(name);
    put("=\"");
    escape(value, true);
    put('"');
}

void Writer::text(const QString &value)
{
    // An empty value leaves the start tag open, so that end() can write "/>".
    if (value.isEmpty()) return;
    closeStartTag();
    escape(value, false);
}

// Copies the bytes without escaping, so the caller must pass only ASCII that needs none, such as
// formatted numbers or dates.
void Writer::asciiText(const char *text, std::size_t length)
{
    if (length == 0) return;
    closeStartTag();
    put(text, length);
}

// The fragment goes in unescaped, so its markup becomes part of the message and must be
// well-formed with the prefixes it uses.
void Writer::raw(const QString &xml)
{
    if (xml.isEmpty()) return;
    closeStartTag();
    put(xml);
}

void Writer::end()
{
    const int depth = static_cast<int>(open_.size());
    const Open name = open_.back();
    if (startOpen_) {
        put("/>");
        startOpen_ = false;
    } else {
        // Room for "</", the name and ">": 3 bytes more than the name. It is requested before
        // data_ is read below, since the call may move the buffer.
        char *d = room(name.length + 3);
        d[0] = '<';
        d[1] = '/';
        std::memcpy(d + 2, data_ + name.at, static_cast<std::size_t>(name.length));
        d[name.length + 2] = '>';
        size_ += name.length + 3;
    }
    open_.pop_back();
    // Declarations made on this element carry its depth and go out of scope with it; those of
    // outer elements have a smaller one and stay.
    while (defaults_.back().depth >= depth)
        defaults_.pop_back();
    while (!bindings_.empty() && bindings_.back().depth >= depth)
        bindings_.pop_back();
}

void Writer::escape(const QString &value, bool attribute)
{
    write(value, attribute ? kInAttribute : kInText);
}

// Cuts the buffer from its capacity to the bytes written and hands it over. The fields are reset
// so that no pointer into the handed-over bytes remains. Elements still open are not closed here.
QByteArray Writer::finish()
{
    bytes_.resize(size_);
    bytes_.squeeze();
    data_ = nullptr;
    size_ = capacity_ = 0;
    return std::move(bytes_);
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
        // The key views the buffer of copy, which the stored value shares and keeps alive. The
        // stored strings must therefore not be modified.
        pool_.insert(QStringView(copy), copy);
        return copy;
    }

private:
    QHash<QStringView, QString> pool_;
};

// The encoding named by the XML declaration, empty when there is none.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    // Only the first 200 bytes are searched. Bytes that begin with a byte-order mark or are in
    // UTF-16 do not match "<?xml" and count as having no declaration.
    const QByteArray head = bytes.left(200).trimmed();
    if (!head.startsWith("<?xml")) return {};
    const QByteArray decl = head.left(head.indexOf("?>"));
    const auto at = decl.indexOf("encoding");
    if (at < 0) return {};
    const auto open = decl.indexOf('=', at);
    if (open < 0) return {};
    QByteArray value = decl.mid(open + 1).trimmed();
    if (value.isEmpty() || (value[0] != '"' && value[0] != '\'')) return {};
    // Either kind of quote may open the value, and the same kind must close it.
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
            // On false, text has already been overwritten with what could be decoded.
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
    // An encoding that Qt does not know gives false with text untouched; parse() then passes the
    // raw bytes to the reader.
    if (!decoder.isValid()) return false;
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Chooses the encoding in the same order as decodeAnswer. UTF-8 bytes are passed on unchanged and
// unchecked. After a conversion the XML declaration still names the old encoding, and reencoded
// tells the caller so.
bool utf8Answer(
    const QByteArray &bytes, const QByteArray &charset, QByteArray &utf8, bool &reencoded)
{
    QByteArray encoding = declaredEncoding(bytes);
    if (encoding.isEmpty()) encoding = charset;
    const QByteArray lower = encoding.toLower();
    // With no name from either source a byte-order mark decides, and without a mark the bytes
    // count as UTF-8.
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

void throwNotWellFormed(const QString &why)
{
    throw Error(QStringLiteral("A resposta não está no formato XML esperado: %1.").arg(why));
}

void throwTooDeep(const QString &service)
{
    throw ResponseError(
        QStringLiteral("%1 foi recusada: tem mais de %2 níveis de elementos (formato inesperado).")
            .arg(answerOf(service))
            .arg(kMaxDepth));
}

// Runs on the raw bytes before the reader sees them, so an element with too many attributes is
// refused before a list of them is built.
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
    // Returns end when the character is missing, which ends the loops below without a test of
    // their own.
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
            // Only the opening quote is counted, so single- and double-quoted values count alike;
            // exactly kMaxAttributes still pass.
            if (*p != '"' && *p != '\'') continue;
            if (++count > kMaxAttributes)
                throw ResponseError(QStringLiteral("%1 foi recusada: um elemento tem mais de %2 "
                                                   "atributos (formato inesperado).")
                                        .arg(answerOf(service))
                                        .arg(kMaxAttributes));
            // Jumping to the matching quote keeps a '>' or the other kind of quote inside the
            // value from being read as markup: a="x>y" counts as one.
            p = find(p + 1, *p); // the value's closing quote
            // An unclosed value is no matter of counting; the reader reports it.
            if (p == end) return;
        }
        p = find(p, '<');
    }
}

// Builds the tree in document order: a node's index is its place in nodes_, and children are
// chained through firstChild and nextSibling. The stack holds the open elements, the innermost
// last.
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
        // Stays -1 until the first child; afterwards it lets a sibling be appended without walking
        // the chain.
        int lastChild;
        // Size of the prefix list before this element's own declarations, to which its end tag
        // cuts it back.
        qsizetype bindings;
    };
    std::vector<Open> stack;
    std::vector<std::pair<QString, QString>> bindings; // prefix, namespace, innermost last
    // The innermost declaration wins. An empty prefix finds the default namespace, and an unknown
    // one gives an empty string.
    const auto resolvePrefix = [&](const QString &prefix) -> QString {
        for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
            if (it->first == prefix) return it->second;
        return {};
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The stack holds the ancestors only, so kMaxDepth levels pass and the next one is
            // refused. This also bounds the recursion in innerXml().
            if (stack.size() >= static_cast<std::size_t>(kMaxDepth)) throwTooDeep(service);
            const int index = static_cast<int>(doc.nodes_.size());
            doc.nodes_.emplace_back();
            // Holds only until nodes_ grows again, so no other node may be added while n is in
            // use.
            Node &n = doc.nodes_.back();
            const QStringView uri = reader.namespaceUri();
            if (uri != lastNs) // most elements share their parent's namespace
                lastNs = intern(uri);
            n.ns = lastNs;
            n.name = intern(reader.name());
            // Taken before the element's own declarations are added. They in turn must be added
            // before its attributes are read, because an xsi:type may use a prefix declared on the
            // same element.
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
                            // The prefix is split off and resolved now, while its declaration is
                            // in scope: "tns:Foo" gives the name "Foo" and the namespace bound to
                            // "tns". A name without a colon takes the default namespace.
                            const auto colon = value.indexOf(u':');
                            x.typeName = intern(colon < 0 ? value : value.mid(colon + 1));
                            x.typeNs
                                = intern(resolvePrefix(colon < 0 ? QString() : value.left(colon)));
                        }
                    } else if (a.namespaceUri().isEmpty()) {
                        // Ids are indexed for resolve(); if one is repeated, the last element
                        // carrying it wins.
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
            // Pushed only after the linking above, which needs the parent on top of the stack.
            stack.push_back({ index, -1, mark });
            break;
        }
        case QXmlStreamReader::EndElement:
            bindings.resize(static_cast<std::size_t>(stack.back().bindings));
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text can arrive in several pieces, around children or CDATA sections, and is joined
            // in the node of the innermost open element.
            if (!stack.empty()) doc.nodes_[stack.back().node].text += reader.text();
            break;
        default:
            break;
        }
    }
    // The loop also ends at an error, so the half-built document must be refused here.
    if (reader.hasError()) throwNotWellFormed(net::xmlFailureReason(reader));
    return doc;
}

// Returns the first match among the direct children, or -1. The parent must be a valid index.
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
    // A std::function, so that the lambda can call itself for the children.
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
    // Starts from the children, so the tags of element i itself are not part of the result.
    for (int c = n.firstChild; c >= 0; c = nodes_[c].nextSibling)
        write(c);
    return out;
}

const Extra &Document::extra(int i) const
{
    // One shared empty object, so callers can read attributes or href without testing whether the
    // node has extras.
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
        // No href, or one that does not point into this document, means that the node holds the
        // value itself.
        if (!href.startsWith(u'#')) return i;
        const auto it = ids_.constFind(href.mid(1));
        if (it == ids_.constEnd())
            throw ResponseError(QStringLiteral(
                "%1 faz referência (href=\"%2\") a um elemento que não existe na resposta.")
                                    .arg(answerOf(service), href));
        // seen begins with the starting node, so an element that refers to itself is caught at the
        // first step.
        if (std::find(seen.begin(), seen.end(), *it) != seen.end())
            throw ResponseError(QStringLiteral("%1 tem referências (href=\"%2\") em ciclo.")
                                    .arg(answerOf(service), href));
        // seen also counts the start, so kMaxDepth steps are followed and the next one throws.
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
