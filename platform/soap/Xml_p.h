#pragma once
// The XML layer under the envelope writer and reader: a namespace-aware writer that declares
// each namespace once where it is first needed, and a small tree of the answer in which every
// element knows its resolved namespace, its xsi:type and nil, and its id/href (multi-references
// of rpc/encoded answers).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamAttributes>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct _xmlParserCtxt; // libxml2's

namespace soap::xml {

inline const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kEncodingNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
inline const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Limits no real answer reaches: the readers go down the document (and along href references)
// on the stack, and the parsers check repeated attributes pair by pair.
inline constexpr int kMaxDepth = 256;
inline constexpr int kMaxAttributes = 256; // per element, namespace declarations included
// An answer this large that nothing else holds is let go of as it is parsed (Events).
inline constexpr qsizetype kLetGoFrom = qsizetype(1) << 20;

// xsi:nil as XML Schema's boolean reads it: "true" or "1" (blanks around allowed), nothing else.
inline bool isNil(QStringView value)
{
    const QStringView v = value.trimmed();
    return v == u"true" || v == u"1";
}

// "A resposta do serviço X" (or "A resposta" when no service is named), for errors about it.
QString answerOf(const QString &service);
// The errors of an answer that is not well-formed (why: net::xmlFailureReason) and of one that
// nests deeper than kMaxDepth.
[[noreturn]] void throwNotWellFormed(const QString &why);
[[noreturn]] void throwTooDeep(const QString &service);

// Throws soap::ResponseError when one element of the bytes carries more than kMaxAttributes
// attributes; a scan of the raw bytes, before any parser sees them.
void checkAttributeCounts(const QByteArray &bytes, const QString &service);

class Writer {
public:
    // latin1: characters beyond ISO-8859-1 are written as character references.
    explicit Writer(bool latin1)
        : latin1_(latin1)
    {
    }

    void declaration(const QString &encoding);
    void start(const QString &ns, const QString &name); // ns empty: no namespace
    // The element with a prefix of our choice for a namespace not yet in scope.
    void start(const QString &ns, const QString &name, const QString &prefix);
    // The element with ns declared as the default namespace on it.
    void startDefault(const QString &ns, const QString &name);
    void ensure(const QString &ns); // ns bound in scope, declared on the open start tag if not
    void declare(const QString &prefix, const QString &ns);    // on the open start tag
    QString qualified(const QString &ns, const QString &name); // a QName value, declared if need be
    void attribute(const QString &ns, const QString &name, const QString &value);
    void text(const QString &value);
    // Text of ASCII characters that need no escaping (a number, a date): written as it is.
    void asciiText(const char *text, std::size_t length);
    void raw(const QString &xml); // inserted as it is
    void end();
    QByteArray finish(); // the message; nothing is written after it

private:
    struct Binding {
        QString prefix, ns;
        int depth;
    };
    struct Default {
        QString ns;
        int depth; // of the element that declared it (0: none did)
    };
    struct Open {
        qsizetype at, length; // the element's qualified name among the bytes written
    };
    void open(const QString &prefix, const QString &name);
    const QString *prefixOf(const QString &ns) const; // null when not in scope
    const QString &prefixFor(const QString &ns);      // declared on the open start tag if need be
    QString newPrefix() const;
    void setDefault(const QString &ns);
    void closeStartTag();
    // The characters in the message's encoding; `escaped` holds the bits of kEscaped that
    // mark the characters replaced or dropped (0: none, as for names).
    void write(QStringView s, std::uint8_t escaped);
    void escape(const QString &value, bool attribute);
    void put(QStringView s)
    {
        if (s.size() == 1 && s.front().unicode() < 0x80) // a prefix, mostly
            put(static_cast<char>(s.front().unicode()));
        else
            write(s, 0);
    }
    void put(const char *ascii, std::size_t length)
    {
        std::memcpy(room(static_cast<qsizetype>(length)), ascii, length);
        size_ += static_cast<qsizetype>(length);
    }
    void put(const char *ascii) { put(ascii, std::strlen(ascii)); }
    void put(char c)
    {
        *room(1) = c;
        ++size_;
    }
    // Space for n more bytes at the end of those written.
    char *room(qsizetype n)
    {
        if (capacity_ - size_ < n) grow(n);
        return data_ + size_;
    }
    void grow(qsizetype n);

    bool latin1_;
    // The message's bytes, encoded as written; bytes_ is as large as its capacity and size_
    // tells how much of it is written.
    QByteArray bytes_;
    char *data_ = nullptr;
    qsizetype size_ = 0, capacity_ = 0;
    std::vector<Binding> bindings_;
    std::vector<Open> open_;
    std::vector<Default> defaults_ { { QString(), 0 } }; // the default namespace in scope: back()
    bool startOpen_ = false;
};

// The answer's text: decoded by its XML declaration, else by the HTTP charset, else as UTF-8.
// False when the encoding is unknown or the bytes are not in it.
bool decodeAnswer(const QByteArray &bytes, const QByteArray &charset, QString &text);

// The answer as UTF-8 by the same rules: the bytes themselves when they are in UTF-8, else
// decoded and written again (reencoded true: the declaration's encoding no longer holds).
bool utf8Answer(
    const QByteArray &bytes, const QByteArray &charset, QByteArray &utf8, bool &reencoded);

struct Node {
    QString ns, name, text;
    bool nil = false;
    int firstChild = -1, nextSibling = -1;
    int extra = -1; // index of its Extra, for the few elements with attributes
};

// What only elements with attributes have; kept apart so that the many plain elements of a
// large answer stay small.
struct Extra {
    QString typeNs, typeName; // xsi:type, resolved; typeName empty when none
    QString href;
    QXmlStreamAttributes attributes; // all of them, for fragments that travel as they are
};

class Document {
public:
    // Throws soap::Error when the bytes are not well-formed XML, soap::ResponseError when they
    // nest deeper than kMaxDepth or carry more than kMaxAttributes on an element. charset, when
    // given, decodes bytes that carry no encoding of their own; service names the answer's
    // service in the errors.
    static Document parse(
        const QByteArray &bytes, const QByteArray &charset, const QString &service = {});

    const Node &node(int i) const { return nodes_[i]; }
    const Extra &extra(int i) const; // an empty one for elements without attributes
    int root() const { return nodes_.empty() ? -1 : 0; }
    int child(int parent, const QString &ns, const QString &name) const; // first match or -1
    int firstElement(int parent) const { return nodes_[parent].firstChild; }
    int next(int i) const { return nodes_[i].nextSibling; }
    // Follows href="#id" (and the target's own href, if it has one); the node itself when it
    // has none. Throws soap::ResponseError for an id the document lacks or a chain that loops.
    int resolve(int i, const QString &service = {}) const;
    std::size_t size() const { return nodes_.size(); }
    QString innerXml(int i) const; // the element's content written out again

private:
    std::vector<Node> nodes_;
    std::vector<Extra> extras_;
    QHash<QString, int> ids_;
};

struct EventsBuilder;

// A document/literal answer as libxml2's SAX parser reports it, a piece of the bytes at a time:
// the events of one piece (start, text, end), each distinct name made text once. The streaming
// reader walks them and asks for the next piece when it is through; no tree is built, and the
// memory held is that of one piece whatever the answer's size (a list of the whole answer's
// events is larger than the answer itself, and memory that large is new to the process on every
// read). libxml2 reads about three times as fast as QXmlStreamReader.
class Events {
public:
    enum Kind : std::uint8_t { Start, Text, End };
    struct Event {
        Kind kind;
        std::uint32_t name = 0, ns = 0;     // Start: indexes into the names
        std::uint32_t first = 0, count = 0; // Start: its attributes; Text: its bytes
    };
    // An attribute, or a namespace declaration (name = its prefix, ns = its namespace).
    struct Attribute {
        std::uint32_t name, ns;
        std::uint32_t offset, length; // its value's bytes
        bool declaration;
    };

    Events();
    ~Events();
    Events(const Events &) = delete;
    Events &operator=(const Events &) = delete;

    // Prepares the reading of the bytes; false when they pass no parser's limits up front (too
    // many attributes on an element) or do not decode. The encoding follows decodeAnswer's
    // rules. Nothing is parsed yet. mayLetGo: the caller holds the bytes alone and will not read
    // them again once letGoOfWhatIsRead() was called.
    bool start(const QByteArray &bytes, const QByteArray &charset, bool mayLetGo = false);
    // From here on, the pages of a large answer already parsed go back to the system as the
    // parsing goes on (when start allowed it, and the answer has no href the tree would follow),
    // so that the answer is not held whole beside what is made of it.
    void letGoOfWhatIsRead() { lettingGo_ = mayLetGo_; }
    // Whether some of the bytes went: the tree can no longer read them.
    bool letGone() const { return letGoneTo_ != 0; }
    // Why the bytes failed (failed()), in the words the tree reports it with; for an answer the
    // tree can no longer read.
    [[noreturn]] void throwFailure(const QString &service) const;
    // Drops the events read so far and parses on until there are new ones; false at the end of
    // the document and when the bytes turn out not to be well-formed, to hold a document type
    // declaration (no SOAP message may) or to pass the parser's limits (kMaxDepth included):
    // failed() then tells.
    bool more();
    bool failed() const { return failed_; }
    // Parses what is left; true when the whole document was well-formed and within the limits.
    // The tree reads an answer that is not, and reports what is wrong with it.
    bool finish();

    const std::vector<Event> &events() const { return events_; }
    const QString &name(std::uint32_t i) const { return names_[i].text; }
    const Attribute &attribute(std::uint32_t i) const { return attributes_[i]; }
    // The text of a Text event's bytes, or of an attribute's value; a short one made once for
    // the whole answer and shared by every reader of the same text.
    QString text(std::uint32_t offset, std::uint32_t length) const;
    // The same for a text put together from several events: an equal one read before, else it.
    QString shared(QString text) const;

private:
    friend struct EventsBuilder;
    struct Name {
        std::string utf8;
        QString text;
    };
    std::uint32_t intern(const char *utf8);
    std::uint32_t append(const char *begin, std::size_t length); // into bytes_, its offset
    bool feed(); // the next piece of the input to the parser; false when none is left
    void letGoOfParsed();

    std::vector<Event> events_;
    std::vector<Attribute> attributes_;
    std::string bytes_;      // text and attribute values of the piece's events, UTF-8
    std::deque<Name> names_; // [0] is the empty name; references stay valid as it grows
    struct Recent {
        const char *pointer = nullptr, *text = nullptr; // the parser's, the name's own
        std::uint32_t index = 0;
    };
    std::array<Recent, 256> recent_ {};
    // Short texts repeat over a large answer (codes, kinds, names, remarks): each is made once
    // and the objects read share it, as they would share a copy.
    struct RecentText {
        std::string utf8;
        QString text;
    };
    mutable std::array<RecentText, 1024> recentTexts_ {};
    mutable std::array<QString, 256> recentPieced_ {};
    std::unordered_map<const void *, std::uint32_t> byPointer_; // the parser's interned names
    std::unordered_map<std::string, std::uint32_t> byText_;
    QByteArray input_; // UTF-8
    qsizetype fed_ = 0;
    bool terminated_ = false, failed_ = false;
    bool mayLetGo_ = false, lettingGo_ = false;
    std::uintptr_t letGoneTo_ = 0; // the end of the pages let go
    ::_xmlParserCtxt *context_ = nullptr;
    std::unique_ptr<EventsBuilder> builder_;
};

} // namespace soap::xml
