#include "soap/Xml_p.h"

#include "soap/Errors.h"

#include "net/FailureText.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>

namespace soap::xml {

std::uint32_t Events::intern(const char *utf8)
{
    if (!utf8 || !*utf8) return 0;
    // Names come from the parser's dictionary, so one pointer is mostly one name; the text is
    // compared all the same, for a name that did not come from there. The few names of a
    // message are found by their pointer in a small table first.
    // 256 slots: the top eight bits of the pointer's Fibonacci hash.
    const auto slot = (reinterpret_cast<std::uintptr_t>(utf8) * 0x9e3779b97f4a7c15u) >> 56;
    Recent &recent = recent_[slot];
    if (recent.pointer == utf8 && std::strcmp(recent.text, utf8) == 0) return recent.index;
    std::uint32_t index = 0;
    if (const auto it = byPointer_.find(utf8);
        it != byPointer_.end() && names_[it->second].utf8 == utf8) {
        index = it->second;
    } else {
        auto [named, added] = byText_.try_emplace(std::string(utf8), 0);
        if (added) {
            named->second = static_cast<std::uint32_t>(names_.size());
            names_.push_back({ named->first, QString::fromUtf8(utf8) });
        }
        byPointer_[utf8] = index = named->second;
    }
    recent = { utf8, names_[index].utf8.c_str(), index }; // the names stay where they are
    return index;
}

std::uint32_t Events::append(const char *begin, std::size_t length)
{
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    bytes_.append(begin, length);
    return offset;
}

struct EventsBuilder {
    Events &out;
    xmlParserCtxtPtr context = nullptr;
    bool refused = false;
    int depth = 0;

    static EventsBuilder &of(void *user) { return *static_cast<EventsBuilder *>(user); }
    static const char *text(const xmlChar *s) { return reinterpret_cast<const char *>(s); }

    static void start(void *user, const xmlChar *localName, const xmlChar *, const xmlChar *uri,
        int declarations, const xmlChar **namespaces, int attributes, int, const xmlChar **values)
    {
        EventsBuilder &b = of(user);
        // libxml2 stops a little deeper on its own (XML_PARSE_HUGE is never set); the tree
        // reader refuses at this very depth, with the message.
        if (++b.depth > kMaxDepth) {
            b.refused = true;
            xmlStopParser(b.context);
            return;
        }
        Events &e = b.out;
        Events::Event ev { Events::Start, e.intern(text(localName)), e.intern(text(uri)),
            static_cast<std::uint32_t>(e.attributes_.size()), 0 };
        for (int i = 0; i < declarations; ++i) {
            const char *value = text(namespaces[2 * i + 1]);
            const std::size_t length = value ? std::strlen(value) : 0;
            e.attributes_.push_back({ e.intern(text(namespaces[2 * i])), e.intern(value),
                e.append(value, length), static_cast<std::uint32_t>(length), true });
        }
        for (int i = 0; i < attributes; ++i) {
            const xmlChar **a = values + 5 * i; // local name, prefix, namespace, value, its end
            const auto length = static_cast<std::size_t>(a[4] - a[3]);
            e.attributes_.push_back({ e.intern(text(a[0])), e.intern(text(a[2])),
                e.append(text(a[3]), length), static_cast<std::uint32_t>(length), false });
        }
        ev.count = static_cast<std::uint32_t>(e.attributes_.size()) - ev.first;
        e.events_.push_back(ev);
    }

    static void end(void *user, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        EventsBuilder &b = of(user);
        --b.depth;
        b.out.events_.push_back({ Events::End });
    }

    static void characters(void *user, const xmlChar *chars, int length)
    {
        Events &e = of(user).out;
        const auto offset = e.append(text(chars), static_cast<std::size_t>(length));
        if (!e.events_.empty() && e.events_.back().kind == Events::Text) // one text, told in parts
            e.events_.back().count += static_cast<std::uint32_t>(length);
        else
            e.events_.push_back({ Events::Text, 0, 0, offset, static_cast<std::uint32_t>(length) });
    }

    // No SOAP message may carry a document type declaration; stopping here also keeps entity
    // declarations (and their expansion) out.
    static void documentType(void *user, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        EventsBuilder &b = of(user);
        b.refused = true;
        xmlStopParser(b.context);
    }

    static void quiet(void *, xmlErrorPtr) { } // errors are judged by the tree reader
};

Events::Events() = default;

Events::~Events()
{
    if (context_) xmlFreeParserCtxt(context_);
}

namespace {

// Whether some stretch of the bytes holds no '<' over 8 MB: libxml2 (without XML_PARSE_HUGE)
// stops at 10 MB of input it has to look through in one go, a text that long say. A step
// finds the last '<' within 8 MB of where it starts, so a whole answer takes a few.
bool hasLongRun(std::string_view bytes)
{
    constexpr std::size_t kRun = std::size_t(8) << 20;
    for (std::size_t at = 0; bytes.size() - at > kRun;) {
        const void *last = memrchr(bytes.data() + at, '<', kRun);
        if (!last) return true;
        at = std::size_t(static_cast<const char *>(last) - bytes.data()) + 1;
    }
    return false;
}

} // namespace

bool Events::start(const QByteArray &bytes, const QByteArray &charset, bool mayLetGo)
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmlInitParser(); });

    try {
        checkAttributeCounts(bytes, {}); // libxml2 compares an element's attributes pair by pair
    } catch (const Error &) {
        return false;
    }
    bool reencoded = false;
    if (!utf8Answer(bytes, charset, input_, reencoded)) return false;
    if (input_.size() >= std::numeric_limits<std::uint32_t>::max() / 2
        || input_.size() > std::numeric_limits<int>::max())
        return false;
    // What only the tree reads stays readable by it: href references, anywhere in the answer,
    // and a text too long for libxml2.
    const std::string_view all(input_.constData(), std::size_t(input_.size()));
    mayLetGo_ = mayLetGo && !reencoded && input_.size() >= kLetGoFrom
        && all.find("href") == std::string_view::npos && !hasLongRun(all);

    names_.push_back({});
    context_ = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
    if (!context_) return false;
    // Predefined entities and character references replaced in attribute values too; no
    // other entity can be declared (see documentType), nothing is fetched.
    int options = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (reencoded) options |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(context_, options);
    if (reencoded) xmlSwitchEncoding(context_, XML_CHAR_ENCODING_UTF8);

    builder_ = std::make_unique<EventsBuilder>(EventsBuilder { *this, context_ });
    xmlSAXHandler &sax = *context_->sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &EventsBuilder::start;
    sax.endElementNs = &EventsBuilder::end;
    sax.characters = &EventsBuilder::characters;
    sax.cdataBlock = &EventsBuilder::characters;
    sax.ignorableWhitespace = &EventsBuilder::characters;
    sax.internalSubset = &EventsBuilder::documentType;
    sax.serror = &EventsBuilder::quiet;
    context_->userData = builder_.get();
    return true;
}

QString Events::text(std::uint32_t offset, std::uint32_t length) const
{
    const char *p = bytes_.data() + offset;
    const auto n = static_cast<qsizetype>(length);
    if (n == 0 || n > 48) return QString::fromUtf8(p, n);
    const std::string_view utf8(p, length);
    RecentText &r = recentTexts_[std::hash<std::string_view> {}(utf8) % recentTexts_.size()];
    if (r.utf8 != utf8) {
        r.utf8.assign(utf8);
        r.text = QString::fromUtf8(p, n);
    }
    return r.text;
}

QString Events::shared(QString text) const
{
    if (text.size() > 96) return text;
    QString &r = recentPieced_[qHash(text) % recentPieced_.size()];
    if (r != text) r = std::move(text);
    return r;
}

bool Events::feed()
{
    if (terminated_ || failed_ || !context_) return false;
    constexpr qsizetype kPiece = 64 * 1024;
    const qsizetype n = std::min(kPiece, input_.size() - fed_);
    terminated_ = fed_ + n == input_.size();
    xmlParseChunk(context_, input_.constData() + fed_, static_cast<int>(n), terminated_ ? 1 : 0);
    fed_ += n;
    if (!context_->wellFormed || builder_->refused)
        failed_ = true;
    else if (lettingGo_)
        letGoOfParsed();
    return !failed_;
}

// The parser keeps its own copy of what it was fed, so the pages wholly fed go back to the
// system. The block stays allocated (the allocator's words before and at its start untouched)
// and nothing reads those pages again.
void Events::letGoOfParsed()
{
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(input_.constData());
    const std::uintptr_t from = letGoneTo_ ? letGoneTo_ : (base + 64 + page - 1) / page * page;
    const std::uintptr_t to = (base + static_cast<std::uintptr_t>(fed_)) / page * page;
    if (to > from && madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) == 0)
        letGoneTo_ = to;
}

void Events::throwFailure(const QString &service) const
{
    // Past kMaxDepth (a document type declaration, refused too, comes before any element).
    if (builder_ && builder_->refused) throwTooDeep(service);
    const xmlError *e = context_ ? xmlCtxtGetLastError(context_) : nullptr;
    const int code = e ? e->code : 0;
    // The bytes ended inside an element (inside a text, a tag, a character): cut short.
    const bool cut = terminated_ && builder_ && builder_->depth > 0
        && (code == XML_ERR_DOCUMENT_END || code == XML_ERR_GT_REQUIRED
            || code == XML_ERR_TAG_NOT_FINISHED || code == XML_ERR_DOCUMENT_EMPTY);
    throwNotWellFormed(net::xmlFailureReason(cut, e ? e->line : 0, e ? e->int2 : 0));
}

bool Events::more()
{
    events_.clear();
    attributes_.clear();
    bytes_.clear();
    while (events_.empty())
        if (!feed()) break;
    if (failed_) events_.clear();
    return !events_.empty();
}

bool Events::finish()
{
    while (more()) { }
    return context_ && terminated_ && !failed_;
}

} // namespace soap::xml
