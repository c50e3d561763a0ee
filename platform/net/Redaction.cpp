#include "net/Redaction.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QSharedData>

#include <dlfcn.h>
#include <hs/hs.h>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

namespace {

using Span = std::pair<qsizetype, qsizetype>;

int hexValue(char16_t u)
{
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// A byte escaped as "%HH" (width 3) or "\xHH" (width 4): its value, or -1.
int hexByteAt(QStringView s, qsizetype i, qsizetype width)
{
    if (i + width > s.size()) return -1;
    if (width == 3 ? s[i] != u'%' : (s[i] != u'\\' || s[i + 1] != u'x')) return -1;
    const int hi = hexValue(s[i + width - 2].unicode()), lo = hexValue(s[i + width - 1].unicode());
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// "&amp;", "&#38;", "&#x26;": the character and the reference's length, or 0. The ';' is looked
// for only as far as a reference reaches, so a text of bare '&' is read once.
qsizetype characterReference(QStringView s, qsizetype i, char32_t &cp)
{
    const qsizetype semi = s.sliced(i + 1, std::min<qsizetype>(12, s.size() - i - 1)).indexOf(u';');
    if (semi < 0) return 0;
    const QStringView body = s.sliced(i + 1, semi);
    if (body.startsWith(u'#')) {
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const QStringView digits = body.sliced(hex ? 2 : 1);
        bool ok = false;
        const uint v = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok || digits.isEmpty() || v > 0x10FFFF) return 0;
        cp = v;
        return semi + 2;
    }
    static const std::pair<const char16_t *, char32_t> kNamed[] = { { u"amp", '&' }, { u"lt", '<' },
        { u"gt", '>' }, { u"quot", '"' }, { u"apos", '\'' }, { u"nbsp", 0xA0 } };
    for (const auto &[name, value] : kNamed)
        if (body.compare(QStringView(name), Qt::CaseInsensitive) == 0) {
            cp = value;
            return semi + 2;
        }
    return 0;
}

// A run of %HH (or \xHH) bytes that makes one UTF-8 character: the character and the run's
// length, or 0.
qsizetype escapedUtf8(QStringView s, qsizetype i, qsizetype width, char32_t &cp)
{
    const int lead = hexByteAt(s, i, width);
    if (lead < 0) return 0;
    int extra = 0;
    if (lead < 0x80) {
        cp = char32_t(lead);
        return width;
    }
    if ((lead & 0xE0) == 0xC0)
        extra = 1, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, cp = lead & 0x07;
    else {
        cp = char32_t(lead); // a Latin-1 byte
        return width;
    }
    for (int k = 1; k <= extra; ++k) {
        const int b = hexByteAt(s, i + width * k, width);
        if (b < 0 || (b & 0xC0) != 0x80) {
            cp = char32_t(lead);
            return width;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return width * (extra + 1);
}

// JSON's escapes: "\u00e9", "\"", "\\", "\/" and the control letters.
qsizetype jsonEscape(QStringView s, qsizetype i, char32_t &cp)
{
    if (i + 1 >= s.size()) return 0;
    const char16_t next = s[i + 1].unicode();
    if (next == u'u') {
        if (i + 6 > s.size()) return 0;
        uint v = 0;
        for (qsizetype k = i + 2; k < i + 6; ++k) {
            const int h = hexValue(s[k].unicode());
            if (h < 0) return 0;
            v = v * 16 + uint(h);
        }
        cp = v;
        return 6;
    }
    static const std::pair<char16_t, char16_t> kSimple[]
        = { { u'"', u'"' }, { u'\\', u'\\' }, { u'/', u'/' }, { u'b', u'\b' }, { u'f', u'\f' },
              { u'n', u'\n' }, { u'r', u'\r' }, { u't', u'\t' } };
    for (const auto &[letter, value] : kSimple)
        if (next == letter) {
            cp = value;
            return 2;
        }
    return 0;
}

bool startsEscape(char16_t u)
{
    return u == u'&' || u == u'%' || u == u'\\';
}

// The escape at `i` (a character reference, %HH bytes, a JSON escape, C's and Python's "\xHH"
// bytes): its length and the character it stands for, or 0.
qsizetype escapeAt(QStringView s, qsizetype i, char32_t &cp)
{
    switch (s[i].unicode()) {
    case u'&':
        return characterReference(s, i, cp);
    case u'%':
        return escapedUtf8(s, i, 3, cp);
    case u'\\':
        if (const qsizetype n = jsonEscape(s, i, cp)) return n;
        return escapedUtf8(s, i, 4, cp);
    }
    return 0;
}

int toUtf16(char32_t cp, char16_t out[2])
{
    if (cp > 0xFFFF && cp <= 0x10FFFF) {
        out[0] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        out[1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        return 2;
    }
    out[0] = char16_t(cp);
    return 1;
}

// One character of a text read by the automata: the UTF-16 units QString makes of it, and how
// many places of the text (units, or bytes of UTF-8) it takes.
struct Char {
    char16_t c[2] { 0xFFFD, 0 };
    int units = 1;
    qsizetype width = 1;
};

// In UTF-16 every unit is a character of its own to the automata (a pair's two halves as well).
Char charAt(const char16_t *t, qsizetype i, qsizetype)
{
    return { { t[i], 0 }, 1, 1 };
}

// The character whose UTF-8 starts at byte `i` of `n`. A byte that starts no whole and valid
// sequence (a continuation byte, a sequence cut short, overlong or of a surrogate) reads as
// U+FFFD, one byte wide, as QString::fromUtf8 makes it; a text that holds one is masked as text
// (Redaction::peerTextFromUtf8).
Char charAt(const uchar *t, qsizetype i, qsizetype n)
{
    const uchar lead = t[i];
    if (lead < 0x80) return { { lead, 0 }, 1, 1 };
    Char out;
    int extra = 0;
    char32_t cp = 0;
    uchar low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return out;
    }
    if (i + extra >= n) return out;
    for (int k = 1; k <= extra; ++k) {
        const uchar b = t[i + k];
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return out;
        cp = cp << 6 | (b & 0x3F);
    }
    out.units = toUtf16(cp, out.c);
    out.width = extra + 1;
    return out;
}

// Where the character that ends at `at` starts.
qsizetype charBefore(const char16_t *, qsizetype at, qsizetype)
{
    return at - 1;
}

qsizetype charBefore(const uchar *t, qsizetype at, qsizetype n)
{
    qsizetype b = at - 1;
    for (int k = 0; k < 3 && b > 0 && (t[b] & 0xC0) == 0x80; ++k)
        --b;
    return b + charAt(t, b, n).width == at ? b : at - 1;
}

qsizetype escapeIn(const char16_t *t, qsizetype i, qsizetype n, char32_t &cp)
{
    return escapeAt(QStringView(t, n), i, cp);
}

// An escape in UTF-8: read from its characters as the text's, as many as the widest escape
// takes (sixteen units: four \xHH), its length counted back in bytes.
qsizetype escapeIn(const uchar *t, qsizetype i, qsizetype n, char32_t &cp)
{
    constexpr int kWidest = 16;
    char16_t units[kWidest + 1];
    if (i + kWidest <= n) {
        uint64_t w[2];
        std::memcpy(w, t + i, sizeof w);
        if (((w[0] | w[1]) & 0x8080808080808080ull) == 0) { // ASCII: a unit a byte
            std::copy(t + i, t + i + kWidest, units);
            return escapeAt(QStringView(units, kWidest), 0, cp);
        }
    }
    qsizetype ends[kWidest + 1];
    int count = 0;
    for (qsizetype p = i; p < n && count < kWidest;) {
        const Char c = charAt(t, p, n);
        p += c.width;
        for (int j = 0; j < c.units; ++j) {
            units[count] = c.c[j];
            ends[count++] = p;
        }
    }
    const qsizetype length = escapeAt(QStringView(units, count), 0, cp);
    return length ? ends[length - 1] - i : 0;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// Blanks and the marks that part the bytes of a hex dump ("51:78", "51-78", xxd's "5178 6b33").
bool isHexSeparator(char16_t c)
{
    return isBlank(c) || c == u':' || c == u'-' || c == u'.' || c == u',';
}

// The base64 letters that depend on the secret's bytes alone, for each of the three places it
// can start at inside a longer base64'd text; in the standard and the URL alphabet.
QStringList base64Cores(const QString &secret)
{
    const QByteArray bytes = secret.toUtf8();
    QStringList cores;
    const qsizetype bits = bytes.size() * 8;
    for (int offset = 0; offset < 3; ++offset) {
        const QByteArray encoded = (QByteArray(offset, '\0') + bytes).toBase64();
        const qsizetype first = (8 * offset + 5) / 6;
        const qsizetype last = (8 * offset + bits) / 6; // one past
        if (last - first < 4) continue;
        const QString core = QString::fromLatin1(encoded.mid(first, last - first));
        cores << core;
        QString urlSafe = core;
        urlSafe.replace(u'+', u'-').replace(u'/', u'_');
        if (urlSafe != core) cores << urlSafe;
    }
    return cores;
}

QString jsonEscaped(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'"' || c == u'\\') out += u'\\';
        out += c;
    }
    return out;
}

// What one character of a form can take in the text: a character reference, a run of %HH of
// up to 12 characters or of \xHH of up to 16, each of which may be escaped once more.
constexpr qsizetype kWidestCharacter = 16 * 12;

// The three kinds of form, each read in the text its own way: the secret in any letter case (a
// '+' read as the blank form encoding makes it); the hexadecimal of its UTF-8 in either case,
// through the marks that part a dump's bytes; its base64 letters, through the blanks that wrap
// or part them.
enum Kind { Plain, Hex, Base64, kKinds };

// The unit classes of a kind: 0 reads as no form's character, 1 is passed over (Hex, Base64).
constexpr uint32_t kOther = 0, kPassed = 1;

// Where each kind's class sits in a unit's entry of the class table, and the mark of a unit that
// may start an escape.
constexpr int kShift[kKinds] = { 0, 12, 17 };
constexpr uint32_t kMask[kKinds] = { 0xFFF, 0x1F, 0x7F };
constexpr uint32_t kEscapeMark = 1u << 24;

// A transition's target is the offset of its row; the high bit says that a form ends there.
constexpr uint32_t kEnds = 1u << 31;
constexpr uint32_t kRow = ~kEnds;

// How a plain form and the text are compared: unit by unit, case-folded, '+' as a blank.
char16_t plainUnit(char16_t c)
{
    if (c == u'+') return u' ';
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

// The forms of one kind as one automaton (Aho-Corasick, every transition resolved), over the
// kind's classes of units.
struct Automaton {
    uint32_t classes = 2;
    std::vector<uint32_t> next;    // a row of `classes` transitions per state
    std::vector<uint32_t> longest; // per state: the longest form that ends there (0: none)
    std::vector<uint32_t> depth;   // per state: the length of the prefix it stands for

    uint32_t state(uint32_t t) const { return (t & kRow) / classes; }

    // `forms` as sequences of classes (2 and above).
    void build(const std::vector<std::vector<uint32_t>> &forms)
    {
        constexpr uint32_t kUnset = ~0u;
        std::size_t units = 1;
        for (const auto &form : forms)
            units += form.size();
        next.reserve(units * classes);
        next.assign(classes, kUnset);
        longest.assign(1, 0);
        depth.assign(1, 0);
        for (const auto &form : forms) {
            uint32_t s = 0;
            for (const uint32_t k : form) {
                uint32_t &t = next[s * classes + k];
                if (t == kUnset) {
                    t = uint32_t(longest.size());
                    next.resize(next.size() + classes, kUnset);
                    longest.push_back(0);
                    depth.push_back(depth[s] + 1);
                }
                s = next[s * classes + k];
            }
            longest[s] = uint32_t(form.size());
        }
        // Breadth first: a state's failure is resolved before its children's.
        std::vector<uint32_t> fail(longest.size(), 0), queue;
        queue.reserve(longest.size());
        for (uint32_t k = 0; k < classes; ++k) {
            uint32_t &t = next[k];
            if (t == kUnset || k == kPassed)
                t = 0;
            else
                queue.push_back(t);
        }
        for (std::size_t at = 0; at < queue.size(); ++at) {
            const uint32_t u = queue[at];
            for (uint32_t k = 0; k < classes; ++k) {
                uint32_t &t = next[u * classes + k];
                const uint32_t viaFailure = next[fail[u] * classes + k];
                if (t == kUnset) {
                    t = viaFailure;
                } else {
                    fail[t] = viaFailure;
                    if (!longest[t]) longest[t] = longest[viaFailure];
                    queue.push_back(t);
                }
            }
        }
        // Rows by offset, the mark of a form's end on the way in; a unit passed over leaves the
        // state as it is and reports nothing again.
        for (uint32_t s = 0; s < longest.size(); ++s)
            for (uint32_t k = 0; k < classes; ++k) {
                uint32_t &t = next[s * classes + k];
                t = k == kPassed ? s * classes : t * classes | (longest[t] ? kEnds : 0);
            }
    }
};

// The engine's choices for the redactions made from here on.
std::atomic<detail::Engine> &engineChoice()
{
    static std::atomic<detail::Engine> engine { detail::Engine::Automatic };
    return engine;
}

std::atomic<detail::ScanPath> &pathChoice()
{
    static std::atomic<detail::ScanPath> path { detail::ScanPath::Native };
    return path;
}

using ScanFunction = decltype(&hs_scan);

// A Vectorscan code path: the scan to call and the processor to compile its databases for (none:
// this one).
struct Path {
    ScanFunction scan = nullptr;
    std::optional<hs_platform_info_t> platform;
    const char *name = "";
};

// The path of each choice, or none where this processor or the library lacks it. The library
// built with Vectorscan's run-time dispatch has a scan for each processor kind, under the names
// below; hs_scan is the one it picks for this processor.
std::optional<Path> pathOf(detail::ScanPath choice)
{
    if (choice == detail::ScanPath::Native) {
        hs_platform_info_t here {};
        const bool known = hs_populate_platform(&here) == HS_SUCCESS;
        const char *name = !known                               ? "native"
            : (here.cpu_features & HS_CPU_FEATURES_AVX512) != 0 ? "avx512"
            : (here.cpu_features & HS_CPU_FEATURES_AVX2) != 0   ? "avx2"
                                                                : "sse4.2";
        return Path { &hs_scan, std::nullopt, name };
    }
#if defined(__x86_64__) && defined(__GNUC__)
    struct Known {
        detail::ScanPath choice;
        const char *symbol, *name;
        unsigned long long features;
        bool here;
    };
    const Known known[] = {
        { detail::ScanPath::Avx512, "avx512_hs_scan", "avx512",
            HS_CPU_FEATURES_AVX2 | HS_CPU_FEATURES_AVX512,
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                && __builtin_cpu_supports("avx512vl") },
        { detail::ScanPath::Avx2, "avx2_hs_scan", "avx2", HS_CPU_FEATURES_AVX2,
            __builtin_cpu_supports("avx2") != 0 },
        { detail::ScanPath::Sse42, "corei7_hs_scan", "sse4.2", 0,
            __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt") },
    };
    for (const Known &k : known) {
        if (k.choice != choice) continue;
        void *scan = k.here ? dlsym(RTLD_DEFAULT, k.symbol) : nullptr;
        if (!scan) return std::nullopt;
        hs_platform_info_t platform {};
        platform.tune = HS_TUNE_FAMILY_GENERIC;
        platform.cpu_features = k.features;
        return Path { reinterpret_cast<ScanFunction>(scan), platform, k.name };
    }
#endif
    return std::nullopt;
}

} // namespace

void detail::setEngine(Engine engine)
{
    engineChoice() = engine;
}

bool detail::setScanPath(ScanPath path)
{
    if (!pathOf(path)) return false;
    pathChoice() = path;
    return true;
}

std::string detail::engineName()
{
    if (engineChoice().load() == Engine::Automata) return "the library's own automata";
    const std::optional<Path> path = pathOf(pathChoice().load());
    const std::string version = hs_version();
    return "Vectorscan " + version.substr(0, version.find(' ')) + ", " + (path ? path->name : "?")
        + " code path";
}

namespace detail {

// The automata of a set of secrets' forms and the class of every UTF-16 unit in each, and the
// Vectorscan databases of the same forms (one for UTF-8 bytes, one for UTF-16 text), each
// compiled when first used.
class RedactionForms : public QSharedData {
public:
    explicit RedactionForms(const QStringList &secrets);
    ~RedactionForms();
    RedactionForms(const RedactionForms &) = delete;
    RedactionForms &operator=(const RedactionForms &) = delete;

    bool empty() const { return longest_ == 0; }
    qsizetype longest() const { return longest_; }
    // Whether UTF-8 bytes are read as the text made of them: not where a secret holds what
    // no valid UTF-8 gives (a lone surrogate) or what only invalid bytes become (U+FFFD).
    bool readsUtf8() const { return readsUtf8_; }
    // Every span of the `n` units (char16_t) or bytes of UTF-8 (uchar) at `t` that holds a form.
    template<typename Ch> void find(const Ch *t, qsizetype n, std::vector<Span> &spans) const;

    // A unit's class in each kind, and the mark of one that may start an escape.
    uint32_t classes(char16_t c) const { return c < 0x80 ? ascii_[c] : wideClasses(c); }
    uint32_t classOf(char16_t c, int kind) const
    {
        return (classes(c) >> kShift[kind]) & kMask[kind];
    }
    const Automaton &automaton(int kind) const { return automata_[kind]; }
    const uint32_t *ascii() const { return ascii_.data(); }
    // Beyond ASCII only plain forms have characters, and no unit is passed over.
    uint32_t wideClasses(char16_t c) const;
    uint32_t foldedClasses(char16_t c) const; // the same, looked up

    // A compiled database and what each of its expressions stands for.
    struct Database {
        hs_database_t *db = nullptr;
        ScanFunction scan = nullptr;
        // Per expression: the kind of its form and the form's length (in units, those passed over
        // not counted), or less the length of the start of a form of that kind that it finds, or
        // kKinds for an escape that the readings must read around.
        std::vector<std::pair<int, qsizetype>> expressions;
    };

private:
    const Database *database(bool utf16) const;
    void compile(Database &into, bool utf16) const;
    // Where the forms may start and end around the escapes found: see find().
    template<typename Ch> qsizetype before(const Ch *t, qsizetype at, qsizetype n) const;
    template<typename Ch> qsizetype after(const Ch *t, qsizetype at, qsizetype n) const;
    template<typename Ch>
    qsizetype readOn(
        const Ch *t, qsizetype at, qsizetype n, int kind, std::vector<Span> &spans) const;

    bool readsUtf8_ = true;
    detail::Engine engine_ = engineChoice().load();
    detail::ScanPath path_ = pathChoice().load();
    std::array<QStringList, kKinds> forms_;
    mutable std::array<Database, 2> databases_;
    mutable std::array<std::once_flag, 2> compiled_;
    mutable std::array<std::atomic<bool>, 2> made_ {}; // compiled_ done

    std::array<uint32_t, 0x80> ascii_ {};
    std::vector<std::pair<char16_t, uint32_t>> wide_; // a plain form's units beyond ASCII, in order
    std::array<uint32_t, 0x80> latin_ {};             // wideClasses of the units to 0xFF, at hand
    std::array<Automaton, kKinds> automata_;
    qsizetype longest_ = 0;
};

} // namespace detail

namespace {

using detail::RedactionForms;

// One unit of a reading of the text: its characters (two for a surrogate pair) and the span of
// the text it was read from.
struct Unit {
    qsizetype begin = 0, end = 0;
    char16_t c[2] {};
    int n = 1;
    bool asItStands = true; // the text's own character
};

// One pass over a text (or a stretch of it): the automata run on the text as it stands, and on its
// decoded readings (every escape read once, and the result read once more) only from an escape on
// until each reading is back in the state the text is in, its units since then the text's own: away
// from escapes a reading is the text itself. Over UTF-16 (Ch char16_t) a place is a unit, over
// UTF-8 (uchar) a byte, and a character is read where it starts, as the units UTF-16 has of it.
template<typename Ch> class Scanner {
public:
    Scanner(const RedactionForms &forms, const Ch *t, qsizetype n, std::vector<Span> &spans)
        : f_(forms)
        , n_(n)
        , t_(t)
        , spans_(spans)
        , reach_((forms.longest() + 1) * kWidestCharacter)
    {
        for (int k = 0; k < kKinds; ++k)
            next_[k] = forms.automaton(k).next.data();
        readings_[0].level = 1;
        readings_[1].level = 2;
        for (auto &slot : once_)
            slot.first = -1;
    }

    // The places [from, to), from the roots and in step at `from`: a place where every
    // automaton may start afresh (see RedactionForms::find).
    void run(qsizetype from, qsizetype to)
    {
        checked_ = from;
        const uint32_t *ascii = f_.ascii();
        const uint32_t *plain = next_[Plain], *hex = next_[Hex], *base64 = next_[Base64];
        uint32_t s[kKinds] = { 0, 0, 0 };
        const auto advance = [&](uint32_t k) {
            s[Plain] = plain[(s[Plain] & kRow) + (k & kMask[Plain])];
            s[Hex] = hex[(s[Hex] & kRow) + ((k >> kShift[Hex]) & kMask[Hex])];
            s[Base64] = base64[(s[Base64] & kRow) + ((k >> kShift[Base64]) & kMask[Base64])];
        };
        bool readings = false; // a reading is out of step with the text
        const qsizetype n = n_;
        for (qsizetype i = from; i < to; ++i) {
            const Ch c = t_[i];
            const std::array<uint32_t, kKinds> before { s[0], s[1], s[2] };
            uint32_t k = 0;
            qsizetype last = i; // the character's last place
            if (c < 0x80) {
                k = ascii[c];
                advance(k);
            } else if constexpr (sizeof(Ch) == 2) {
                k = f_.wideClasses(c);
                advance(k);
            } else {
                const Char wide = charAt(t_, i, n);
                last = i + wide.width - 1;
                k = f_.wideClasses(wide.c[0]);
                advance(k);
                if (wide.units == 2) {
                    for (int kind = 0; kind < kKinds; ++kind)
                        if (s[kind] & kEnds) found(nullptr, last + 1, kind, s[kind]);
                    advance(f_.wideClasses(wide.c[1]));
                }
            }
            if ((((s[0] | s[1] | s[2]) & kEnds) | (k & kEscapeMark)) == 0 && !readings) {
                i = last;
                continue;
            }
            for (int kind = 0; kind < kKinds; ++kind)
                if (s[kind] & kEnds) found(nullptr, last + 1, kind, s[kind]);
            if (!readings && (k & kEscapeMark) && passEscape(i, s, readings)) continue;
            const std::array<uint32_t, kKinds> after { s[0], s[1], s[2] };
            readings = false;
            for (Reading &r : readings_)
                readings |= !step(r, last, k, before, after);
            i = last;
        }
    }

private:
    // An escape at `i` (the readings in step, the text's states `s` after its first unit) that
    // stands for characters of no form and no escape, as most do (JSON's "\u00e9"): either
    // reading reads it into the roots, where what it reads next is the text's own and the text
    // finds it. So only the text reads the escape's own units; the readings are in step again
    // when the text is at its roots after them, else they go on from theirs as step() leaves
    // them. Whether it was such an escape; `i` is then its last unit.
    bool passEscape(qsizetype &i, uint32_t s[kKinds], bool &readings)
    {
        const Unit u = onceAt(i);
        if (u.asItStands) return false;
        for (int j = 0; j < u.n; ++j)
            if (f_.classes(u.c[j]) != 0) return false;
        std::array<uint32_t, kKinds> at { s[0], s[1], s[2] };
        for (qsizetype j = i + 1; j < u.end;) {
            const Char c = charAt(t_, j, n_);
            j += c.width;
            for (int unit = 0; unit < c.units; ++unit) {
                const uint32_t k = f_.classes(c.c[unit]);
                for (int kind = 0; kind < kKinds; ++kind)
                    at[kind] = next_[kind][(at[kind] & kRow) + ((k >> kShift[kind]) & kMask[kind])];
                if ((at[0] | at[1] | at[2]) & kEnds)
                    for (int kind = 0; kind < kKinds; ++kind)
                        if (at[kind] & kEnds) found(nullptr, j, kind, at[kind]);
            }
        }
        std::copy(at.begin(), at.end(), s);
        i = u.end - 1;
        readings = (s[0] | s[1] | s[2]) != 0;
        if (readings)
            for (Reading &r : readings_) {
                std::fill(std::begin(r.s), std::end(r.s), 0u);
                std::fill(std::begin(r.run), std::end(r.run), qsizetype(0));
                r.inStep = false;
                r.next = u.end;
                r.own.assign(1, u);
                r.dropped = -1;
            }
        return true;
    }

    // A decoded reading: once (level 1) or twice (level 2).
    struct Reading {
        int level = 1;
        uint32_t s[kKinds] {};
        bool inStep = true;       // its state and units are the text's
        qsizetype next = 0;       // where its next unit starts, while out of step
        qsizetype run[kKinds] {}; // units of each kind read since its last unit of its own
        std::vector<Unit> own;    // its units that are not the text's, since it left the text
        qsizetype dropped = -1;   // where the oldest unit dropped from `own` ended
    };

    // The unit of the reading that starts at `p`.
    Unit unitAt(int level, qsizetype p) const
    {
        const Unit u = onceAt(p);
        if (level == 1 || u.n != 1 || !startsEscape(u.c[0])) return u;
        // Read once more: the characters of the first reading from here, as many as an escape
        // takes, each with where its unit ends. Where the first reading decodes nothing that far,
        // its characters are the text's, which read as they stand here already.
        if (u.asItStands && !onceDecodesWithin(p + 1, p + 16)) return u;
        char16_t chars[20];
        qsizetype ends[20];
        int count = 0;
        for (Unit v = u; count < 16;) {
            for (int k = 0; k < v.n; ++k) {
                chars[count] = v.c[k];
                ends[count++] = v.end;
            }
            if (v.end >= n_) break;
            v = onceAt(v.end);
        }
        char32_t cp = 0;
        const qsizetype n = escapeAt(QStringView(chars, count), 0, cp);
        if (n == 0) return u;
        Unit twice;
        twice.begin = p;
        twice.end = ends[n - 1];
        twice.n = toUtf16(cp, twice.c);
        twice.asItStands = false;
        return twice;
    }

    // The first reading's unit that starts at `p`, kept for the few places around it that ask.
    Unit onceAt(qsizetype p) const
    {
        auto &[at, kept] = once_[std::size_t(p) % once_.size()];
        if (at == p) return kept;
        Unit u;
        u.begin = p;
        const Char c = charAt(t_, p, n_);
        u.end = p + c.width;
        u.c[0] = c.c[0];
        u.c[1] = c.c[1];
        u.n = c.units;
        char32_t cp = 0;
        if (startsEscape(u.c[0]))
            if (const qsizetype n = escapeIn(t_, p, n_, cp)) {
                u.end = p + n;
                u.n = toUtf16(cp, u.c);
                u.asItStands = false;
            }
        at = p;
        kept = u;
        return u;
    }

    // Whether the first reading decodes an escape that starts between `from` and `to` (the
    // places asked for only grow).
    bool onceDecodesWithin(qsizetype from, qsizetype to) const
    {
        for (to = std::min(to, n_ - 1); checked_ < to;) {
            const qsizetype p = ++checked_;
            if (startsEscape(t_[p]) && !onceAt(p).asItStands) lastDecoded_ = p;
        }
        return lastDecoded_ >= from;
    }

    // Moves a reading over the text's unit `i` (its classes `k`; the text's states before and
    // after it); whether the reading is in step with the text afterwards.
    bool step(Reading &r, qsizetype i, uint32_t k, const std::array<uint32_t, kKinds> &before,
        const std::array<uint32_t, kKinds> &after)
    {
        if (r.inStep) {
            if (!(k & kEscapeMark)) return true;
            const Unit u = unitAt(r.level, i);
            if (u.asItStands) return true;
            std::copy(before.begin(), before.end(), r.s);
            r.inStep = false;
            r.own.clear();
            r.dropped = -1;
            read(r, u);
            r.next = u.end;
        } else {
            while (r.next <= i) {
                const Unit u = unitAt(r.level, r.next);
                read(r, u);
                r.next = u.end;
            }
        }
        // Back in step when it is where the text is, in the same states, and each state's prefix
        // lies in units that are the text's own: what it finds from here the text finds.
        if (r.next != i + 1) return false;
        for (int kind = 0; kind < kKinds; ++kind) {
            const Automaton &a = f_.automaton(kind);
            if (r.s[kind] != after[kind] || a.depth[a.state(r.s[kind])] > r.run[kind]) return false;
        }
        r.inStep = true;
        return true;
    }

    void read(Reading &r, const Unit &u)
    {
        if (!u.asItStands) {
            if (r.own.size() >= 8192) {
                r.dropped = r.own[4095].end;
                r.own.erase(r.own.begin(), r.own.begin() + 4096);
            }
            r.own.push_back(u);
        }
        for (int j = 0; j < u.n; ++j) {
            const uint32_t k = f_.classes(u.c[j]);
            for (int kind = 0; kind < kKinds; ++kind) {
                const uint32_t cls = (k >> kShift[kind]) & kMask[kind];
                r.s[kind] = next_[kind][(r.s[kind] & kRow) + cls];
                if (r.s[kind] & kEnds) found(&r, u.end, kind, r.s[kind]);
                if (!u.asItStands)
                    r.run[kind] = 0;
                else if (cls != kPassed)
                    ++r.run[kind];
            }
        }
    }

    // A form of `kind` ends at `end` of the text (`r`: in that reading), in `state`.
    void found(const Reading *r, qsizetype end, int kind, uint32_t state)
    {
        const Automaton &a = f_.automaton(kind);
        const qsizetype symbols = a.longest[a.state(state)];
        spans_.emplace_back(start(r, end, kind, symbols), end);
    }

    // Where a form of `symbols` units of `kind` (those passed over not counted) ending at `end`
    // starts: back over the reading's own units and the text's.
    qsizetype start(const Reading *r, qsizetype end, int kind, qsizetype symbols) const
    {
        qsizetype at = end;
        std::size_t own = r ? r->own.size() : 0;
        while (symbols > 0 && at > 0) {
            if (own > 0 && r->own[own - 1].end == at) {
                const Unit &u = r->own[--own];
                for (int j = 0; j < u.n; ++j)
                    symbols -= f_.classOf(u.c[j], kind) != kPassed;
                at = u.begin;
                continue;
            }
            // Units dropped from memory: the widest the form can be.
            if (r && own == 0 && at <= r->dropped) return std::max<qsizetype>(0, end - reach_);
            const qsizetype from = charBefore(t_, at, n_);
            const Char c = charAt(t_, from, n_);
            for (int j = 0; j < c.units; ++j)
                symbols -= f_.classOf(c.c[j], kind) != kPassed;
            at = from;
        }
        return at;
    }

    const RedactionForms &f_;
    const qsizetype n_;
    const Ch *t_;
    std::vector<Span> &spans_;
    const qsizetype reach_;
    const uint32_t *next_[kKinds];
    std::array<Reading, 2> readings_;
    mutable std::array<std::pair<qsizetype, Unit>, 64> once_;
    mutable qsizetype checked_ = 0, lastDecoded_ = -1;
};

} // namespace

namespace detail {

RedactionForms::RedactionForms(const QStringList &secrets)
{
    std::array<QStringList, kKinds> formsOf;
    for (const QString &secret : secrets) {
        if (secret.size() < Redaction::kMinimumLength) continue;
        if (secret.contains(QChar(0xFFFD)) || !QStringView(secret).isValidUtf16())
            readsUtf8_ = false;
        // An echo may change the letters' case (an upper-cased field).
        for (const QString &cased : { secret, secret.toCaseFolded(), secret.toUpper() }) {
            QString form = cased;
            for (QChar &c : form)
                c = QChar(plainUnit(c.unicode()));
            formsOf[Plain] << form;
        }
        formsOf[Hex] << QString::fromLatin1(secret.toUtf8().toHex());
        // A base64'd request carries the secret as the request wrote it.
        QString xmlText = secret;
        xmlText.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
        for (const QString &written :
            { secret, xmlText, secret.toHtmlEscaped(), jsonEscaped(secret) })
            formsOf[Base64] << base64Cores(written);
    }
    for (QStringList &forms : formsOf) {
        forms.removeDuplicates();
        for (const QString &form : forms)
            longest_ = std::max(longest_, form.size());
    }
    if (longest_ == 0) return;

    // The classes: each character of a form its own (2 and above), the same for every unit read
    // as it; the rest none, or passed over.
    for (int kind = 0; kind < kKinds; ++kind) {
        QHash<char16_t, uint32_t> ofChar;
        const auto formUnit = [kind](QChar c) {
            return kind == Hex && c.unicode() < 0x80 ? char16_t(QChar::toLower(c.unicode()))
                                                     : c.unicode();
        };
        uint32_t classes = 2;
        for (const QString &form : formsOf[kind])
            for (QChar c : form)
                if (!ofChar.contains(formUnit(c)))
                    ofChar.insert(formUnit(c), std::min(classes++, kMask[kind]));
        automata_[kind].classes = std::min(classes, kMask[kind] + 1);
        for (char16_t c = 0; c < 0x80; ++c) {
            uint32_t k = kOther;
            if (kind == Plain)
                k = ofChar.value(plainUnit(c), kOther);
            else if (kind == Hex)
                k = isHexSeparator(c) ? kPassed : ofChar.value(formUnit(QChar(c)), kOther);
            else
                k = isBlank(c) ? kPassed : ofChar.value(c, kOther);
            ascii_[c] |= k << kShift[kind];
        }
        if (kind == Plain)
            for (auto it = ofChar.cbegin(); it != ofChar.cend(); ++it)
                if (it.key() >= 0x80) wide_.emplace_back(it.key(), it.value() << kShift[Plain]);
        std::vector<std::vector<uint32_t>> symbols;
        for (const QString &form : formsOf[kind]) {
            std::vector<uint32_t> &s = symbols.emplace_back();
            for (QChar c : form)
                s.push_back(ofChar.value(formUnit(c)));
        }
        automata_[kind].build(symbols);
    }
    std::sort(wide_.begin(), wide_.end());
    for (char16_t c = 0x80; c < 0x100; ++c)
        latin_[c - 0x80] = foldedClasses(c);
    for (const char16_t c : { u'&', u'%', u'\\' })
        ascii_[c] |= kEscapeMark;
    forms_ = std::move(formsOf);
}

RedactionForms::~RedactionForms()
{
    for (Database &d : databases_)
        hs_free_database(d.db);
}

uint32_t RedactionForms::wideClasses(char16_t c) const
{
    return c < 0x100 ? latin_[c - 0x80] : foldedClasses(c);
}

uint32_t RedactionForms::foldedClasses(char16_t c) const
{
    const char16_t folded = plainUnit(c);
    if (folded < 0x80) return ascii_[folded] & (kMask[Plain] << kShift[Plain]);
    const auto it = std::lower_bound(wide_.begin(), wide_.end(), std::pair { folded, 0u });
    return it != wide_.end() && it->first == folded ? it->second : 0;
}

} // namespace detail

namespace {

// `at`, or in UTF-8 the start of the character that holds it.
qsizetype charStart(const char16_t *, qsizetype at, qsizetype)
{
    return at;
}

qsizetype charStart(const uchar *t, qsizetype at, qsizetype size)
{
    for (int k = 0; k < 3 && at > 0 && at < size && (t[at] & 0xC0) == 0x80; ++k)
        --at;
    return at;
}

// Every UTF-16 unit with the unit a plain form's comparison reads it as (plainUnit), in that
// unit's order: the units that a plain form's unit stands for in the text. Made once.
const std::vector<std::pair<char16_t, char16_t>> &unitsByPlainUnit()
{
    static const std::vector<std::pair<char16_t, char16_t>> units = [] {
        std::vector<std::pair<char16_t, char16_t>> out;
        out.reserve(0x10000);
        for (uint32_t c = 0; c <= 0xFFFF; ++c)
            out.emplace_back(plainUnit(char16_t(c)), char16_t(c));
        std::sort(out.begin(), out.end());
        return out;
    }();
    return units;
}

std::vector<char16_t> readAs(char16_t formUnit)
{
    const auto &all = unitsByPlainUnit();
    const auto [from, to] = std::equal_range(all.begin(), all.end(), std::pair { formUnit, u'\0' },
        [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<char16_t> out;
    for (auto it = from; it != to; ++it)
        out.push_back(it->second);
    return out;
}

// Vectorscan's expressions over the bytes of a text, UTF-16 (little-endian, as QString holds it)
// or UTF-8, a character at a time; every byte written as \xHH.
class Expressions {
public:
    explicit Expressions(bool utf16)
        : utf16_(utf16)
    {
    }

    static std::string byte(uint32_t b)
    {
        static const char digits[] = "0123456789ABCDEF";
        return { '\\', 'x', digits[(b >> 4) & 15], digits[b & 15] };
    }
    static std::string bytes(uint32_t from, uint32_t to)
    {
        return from == to ? byte(from) : byte(from) + '-' + byte(to);
    }

    // One of the units (in UTF-8 the characters; surrogates have none of their own there).
    std::string oneOf(std::vector<char16_t> units) const
    {
        std::sort(units.begin(), units.end());
        units.erase(std::unique(units.begin(), units.end()), units.end());
        std::vector<std::string> alternatives;
        if (utf16_) {
            for (std::size_t i = 0; i < units.size();) {
                const uint32_t high = units[i] >> 8;
                std::string lows;
                for (; i < units.size() && (units[i] >> 8) == high; ++i)
                    lows += byte(units[i] & 0xFF);
                alternatives.push_back('[' + lows + ']' + byte(high));
            }
        } else {
            std::string ascii;
            for (const char16_t u : units) {
                if (u < 0x80)
                    ascii += byte(u);
                else if (u < 0xD800 || u > 0xDFFF)
                    alternatives.push_back(utf8(u));
            }
            if (!ascii.empty()) alternatives.push_back('[' + ascii + ']');
        }
        if (alternatives.empty()) return "[^\\x00-\\xFF]"; // matches nothing
        std::string out = "(?:";
        for (std::size_t i = 0; i < alternatives.size(); ++i)
            out += (i ? "|" : "") + alternatives[i];
        return out + ')';
    }
    std::string unit(char16_t u) const { return oneOf({ u }); }
    // A character beyond the basic plane, as its surrogate pair.
    std::string pair(char16_t high, char16_t low) const
    {
        if (utf16_) return unit(high) + unit(low);
        const char32_t cp = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
        return byte(0xF0 | cp >> 18) + byte(0x80 | ((cp >> 12) & 0x3F))
            + byte(0x80 | ((cp >> 6) & 0x3F)) + byte(0x80 | (cp & 0x3F));
    }
    std::string ascii(std::string_view s) const
    {
        std::string out;
        for (const char c : s)
            out += unit(char16_t(c));
        return out;
    }
    // Any one unit (in UTF-8 any byte) but the ASCII ones given.
    std::string noneOf(std::string_view asciiUnits) const
    {
        std::string set;
        for (const char c : asciiUnits)
            set += byte(uchar(c));
        if (!utf16_) return "[^" + set + ']';
        return "(?:[^" + set + "][\\x00-\\xFF]|[\\x00-\\xFF][\\x01-\\xFF])";
    }

private:
    static std::string utf8(char16_t u)
    {
        if (u < 0x800) return byte(0xC0 | u >> 6) + byte(0x80 | (u & 0x3F));
        return byte(0xE0 | u >> 12) + byte(0x80 | ((u >> 6) & 0x3F)) + byte(0x80 | (u & 0x3F));
    }
    bool utf16_;
};

constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";

// The widest match of an escape that the readings must read around, in places.
constexpr qsizetype kEscapeWidth = 16;

// Per thread, the scratch space of every database it scans with, grown to suit each.
hs_scratch_t *scratchFor(const hs_database_t *db)
{
    struct Scratch {
        hs_scratch_t *s = nullptr;
        ~Scratch() { hs_free_scratch(s); }
    };
    thread_local Scratch scratch;
    return hs_alloc_scratch(db, &scratch.s) == HS_SUCCESS ? scratch.s : nullptr;
}

} // namespace

namespace detail {

const RedactionForms::Database *RedactionForms::database(bool utf16) const
{
    Database &d = databases_[utf16];
    std::call_once(compiled_[utf16], [&] {
        compile(d, utf16);
        made_[utf16] = true;
    });
    return d.db ? &d : nullptr;
}

// The expressions: every form of every kind as it stands in the text (a plain form's units each
// as any unit read as it, a hexadecimal form's digits in either case with a dump's marks between
// them, a base64 form's letters with blanks between them), and the escapes around which the
// decoded readings must be read (see find()).
void RedactionForms::compile(Database &into, bool utf16) const
{
    const std::optional<Path> path = pathOf(path_);
    if (!path) return;
    const Expressions e(utf16);
    std::vector<std::string> patterns;
    const auto add = [&](std::string pattern, int kind, qsizetype symbols) {
        patterns.push_back(std::move(pattern));
        into.expressions.emplace_back(kind, symbols);
    };
    for (const QString &form : forms_[Plain]) {
        std::string p;
        for (qsizetype k = 0; k < form.size(); ++k) {
            const char16_t u = form[k].unicode();
            if (QChar::isHighSurrogate(u) && k + 1 < form.size() && form[k + 1].isLowSurrogate()) {
                p += e.pair(u, form[k + 1].unicode());
                ++k;
            } else {
                p += e.oneOf(readAs(u));
            }
        }
        add(std::move(p), Plain, form.size());
    }
    // A hexadecimal or base64 form may have units passed over anywhere between its own, so no
    // string of more than one unit is in every match of it, and an expression of it costs
    // Vectorscan an automaton over every byte. Vectorscan finds where one may start instead, and
    // that kind's automaton reads on from there until it is back at its root (see find()).
    for (const int kind : { Hex, Base64 }) {
        const auto cased = [&](char16_t u) {
            return kind == Hex && u >= 'a' && u <= 'f'
                ? std::vector<char16_t> { u, char16_t(u - 32) }
                : std::vector<char16_t> { u };
        };
        const std::vector<char16_t> passed = kind == Hex
            ? std::vector<char16_t> { u' ', u'\t', u'\r', u'\n', u'\f', u'\v', u':', u'-', u'.',
                  u',' }
            : std::vector<char16_t> { u' ', u'\t', u'\r', u'\n', u'\f', u'\v' };
        const std::string anyPassed = e.oneOf(passed);
        // Its first units: a base64 form's first two, a hexadecimal form's three (digits are
        // frequent in text, a dump's marks too), each after the first its own or one passed over.
        const qsizetype width = kind == Hex ? 3 : 2;
        QStringList starts;
        for (const QString &form : forms_[kind])
            starts << form.first(width);
        starts.removeDuplicates();
        std::sort(starts.begin(), starts.end());
        const auto ownOrPassed = [&](const std::vector<char16_t> &own) {
            std::vector<char16_t> out = passed;
            for (const char16_t u : own)
                for (const char16_t c : cased(u))
                    out.push_back(c);
            return e.oneOf(out);
        };
        for (qsizetype i = 0; i < starts.size();) {
            // Those of one first unit (and in a hexadecimal form one second) together.
            const QStringView head = QStringView(starts[i]).first(width - 1);
            std::vector<char16_t> last, afterPassed;
            for (; i < starts.size() && QStringView(starts[i]).startsWith(head); ++i) {
                last.push_back(starts[i][width - 1].unicode());
                afterPassed.push_back(starts[i][width - 2].unicode());
            }
            std::string p = e.oneOf(cased(head[0].unicode()));
            if (width == 2)
                p += ownOrPassed(last);
            else
                p += "(?:" + e.oneOf(cased(head[1].unicode())) + ownOrPassed(last) + '|' + anyPassed
                    + ownOrPassed(afterPassed) + ')';
            add(p, kind, -width);
        }
    }
    // The escapes that the decoded readings must be read around: each that may stand for a unit
    // of some form's, one passed over, or one that an escape is written with (so each escape of a
    // decoded reading made of escapes has one of them within its first sixteen units). JSON's
    // "\u00e9" of a letter of no form is none of them.
    const QString written
        = u"0123456789abcdefABCDEFxXuU#;+ampltgquosnbAMPLTGQUOSNB\"\\/%& \t\n\v\f\r"_s;
    const auto relevant = [&](char16_t u) { return classes(u) != 0 || written.contains(QChar(u)); };
    const std::string hexDigit = e.oneOf({ kHexDigits.begin(), kHexDigits.end() });
    add(e.ascii("&#"), kKinds, 0);
    for (const auto &[name, c] : { std::pair { "amp", u'&' }, { "lt", u'<' }, { "gt", u'>' },
             { "quot", u'"' }, { "apos", u'\'' }, { "nbsp", char16_t(0xA0) } })
        if (relevant(c)) {
            std::string p = e.ascii("&");
            for (const char *l = name; *l; ++l)
                p += e.oneOf({ char16_t(*l), char16_t(*l - 32) });
            add(p + e.ascii(";"), kKinds, 0);
        }
    add(e.ascii("%") + hexDigit + hexDigit, kKinds, 0);
    add(e.ascii("\\x") + hexDigit + hexDigit, kKinds, 0);
    std::vector<char16_t> letters;
    for (const auto &[letter, c] : { std::pair { u'"', u'"' }, { u'\\', u'\\' }, { u'/', u'/' },
             { u'b', u'\b' }, { u'f', u'\f' }, { u'n', u'\n' }, { u'r', u'\r' }, { u't', u'\t' } })
        if (relevant(c)) letters.push_back(letter);
    add(e.ascii("\\") + e.oneOf(letters), kKinds, 0);
    // JSON's \uXXXX of any ASCII unit, and of each unit beyond it that a plain form may have.
    add(e.ascii("\\u00") + e.oneOf({ u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7' }) + hexDigit,
        kKinds, 0);
    std::vector<char16_t> units;
    for (const QString &form : forms_[Plain])
        for (const QChar c : form)
            for (const char16_t u : readAs(c.unicode()))
                if (u >= 0x80) units.push_back(u);
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    if (!units.empty()) {
        std::string p = e.ascii("\\u") + "(?:";
        for (std::size_t i = 0; i < units.size(); ++i) {
            p += i ? "|" : "";
            for (int shift = 12; shift >= 0; shift -= 4) {
                const int digit = (units[i] >> shift) & 15;
                const char lower = "0123456789abcdef"[digit];
                p += digit < 10 ? e.unit(char16_t(lower))
                                : e.oneOf({ char16_t(lower), char16_t(lower - 32) });
            }
        }
        add(p + ')', kKinds, 0);
    }

    std::vector<const char *> expressions;
    std::vector<unsigned> flags(patterns.size(), 0), ids;
    for (const std::string &p : patterns) {
        expressions.push_back(p.c_str());
        ids.push_back(unsigned(ids.size()));
    }
    hs_compile_error_t *error = nullptr;
    if (hs_compile_multi(expressions.data(), flags.data(), ids.data(), unsigned(patterns.size()),
            HS_MODE_BLOCK, path->platform ? &*path->platform : nullptr, &into.db, &error)
        != HS_SUCCESS) {
        // Left to the automata over the whole text.
        hs_free_compile_error(error);
        into.db = nullptr;
        return;
    }
    into.scan = path->scan;
}

// A stretch of the text read by the automata, from the roots, must start early enough that
// their states where its first escape starts are the text's: as many units before it, not
// counting blanks and a dump's marks (the only units a form passes over), as the longest form
// has, and the widest escape (which may hold the stretch's first place) more.
template<typename Ch> qsizetype RedactionForms::before(const Ch *t, qsizetype at, qsizetype n) const
{
    qsizetype count = longest_ + 2 * kEscapeWidth;
    while (at > 0 && count > 0) {
        --at;
        const Ch c = t[at];
        if ((sizeof(Ch) == 2 || (c & 0xC0) != 0x80) && !(c < 0x80 && isHexSeparator(c))) --count;
    }
    return charStart(t, at, n);
}

// ... and go on after its last escape as far as an escape of a decoded reading that holds it may
// reach (each of its escapes is one of those found, and after the last at most fifteen units of
// its own), then as far as the longest form.
template<typename Ch> qsizetype RedactionForms::after(const Ch *t, qsizetype at, qsizetype n) const
{
    at = std::min(n, at + 2 * kEscapeWidth);
    qsizetype count = longest_ + 2 * kEscapeWidth;
    while (at < n && count > 0) {
        const Ch c = t[at++];
        if ((sizeof(Ch) == 2 || (c & 0xC0) != 0x80) && !(c < 0x80 && isHexSeparator(c))) --count;
    }
    return charStart(t, std::min(n, at + 4), n);
}

// The automaton of `kind` over the text as it stands from `at`, from its root, until it is back
// there: the spans of its forms found; where it stopped.
template<typename Ch>
qsizetype RedactionForms::readOn(
    const Ch *t, qsizetype at, qsizetype n, int kind, std::vector<Span> &spans) const
{
    const Automaton &a = automata_[kind];
    uint32_t s = 0;
    for (qsizetype i = at; i < n; ++i) {
        // Beyond ASCII no unit is of a hexadecimal or base64 form.
        const uint32_t k = t[i] < 0x80 ? (ascii_[t[i]] >> kShift[kind]) & kMask[kind] : kOther;
        s = a.next[(s & kRow) + k];
        if (s & kEnds) {
            qsizetype from = i + 1;
            for (qsizetype left = a.longest[a.state(s)]; left > 0 && from > 0;)
                left -= classOf(t[--from], kind) != kPassed;
            spans.emplace_back(from, i + 1);
        }
        if ((s & kRow) == 0) return i + 1;
    }
    return n;
}

// Vectorscan finds every form as it stands in the text, and the escapes that a form may be read
// through. The automata read the text and its decoded readings only around those escapes, each
// stretch from the roots and in step: the readings' states away from the escapes are the text's
// own, and a form that holds a decoded unit lies within a stretch. Where there is no database
// (the automata chosen, or one that did not compile), the automata read the whole text.
template<typename Ch>
void RedactionForms::find(const Ch *t, qsizetype n, std::vector<Span> &spans) const
{
    if (empty() || n <= 0) return;
    const bool utf16 = sizeof(Ch) == 2;
    const bool engine = engine_ == Engine::Vectorscan
        || (engine_ == Engine::Automatic
            && (n * qsizetype(sizeof(Ch)) >= detail::kEngineFrom || made_[utf16].load()));
    const Database *d = engine ? database(utf16) : nullptr;
    hs_scratch_t *scratch = d ? scratchFor(d->db) : nullptr;
    struct Found {
        const RedactionForms &forms;
        const Database &d;
        const Ch *t;
        qsizetype n;
        std::vector<Span> spans;
        std::vector<qsizetype> escapes;                // where each ends
        std::vector<std::pair<int, qsizetype>> starts; // of a hexadecimal or base64 form
    };
    if (scratch) {
        Found found { *this, *d, t, n, {}, {}, {} };
        const auto onMatch = [](unsigned id, unsigned long long, unsigned long long to, unsigned,
                                 void *context) -> int {
            Found &f = *static_cast<Found *>(context);
            if (sizeof(Ch) == 2 && (to & 1)) return 0; // not at a unit's start
            const qsizetype end = qsizetype(to / sizeof(Ch));
            const auto [kind, symbols] = f.d.expressions[id];
            if (kind == kKinds) {
                f.escapes.push_back(end);
                return 0;
            }
            if (symbols < 0) { // as many ASCII units as it says
                f.starts.emplace_back(kind, end + symbols);
                return 0;
            }
            // Back over the form's units, those passed over not counted.
            qsizetype at = end;
            for (qsizetype left = symbols; left > 0 && at > 0;) {
                at = charBefore(f.t, at, f.n);
                const Char c = charAt(f.t, at, f.n);
                for (int j = 0; j < c.units; ++j)
                    left -= f.forms.classOf(c.c[j], kind) != kPassed;
            }
            f.spans.emplace_back(at, end);
            return 0;
        };
        if (d->scan(d->db, reinterpret_cast<const char *>(t), unsigned(n * qsizetype(sizeof(Ch))),
                0, scratch, onMatch, &found)
            == HS_SUCCESS) {
            spans.insert(spans.end(), found.spans.begin(), found.spans.end());
            // From each place where a hexadecimal or base64 form may start, its kind's automaton
            // on until it is back at its root: every form of that kind that starts there ends
            // before. One that starts before the last such read ended was found by that read.
            std::sort(found.starts.begin(), found.starts.end());
            qsizetype readTo = -1;
            int kindRead = -1;
            for (const auto &[kind, at] : found.starts) {
                if (kind != kindRead) kindRead = kind, readTo = -1;
                if (at < readTo) continue;
                readTo = readOn(t, at, n, kind, spans);
            }
            std::sort(found.escapes.begin(), found.escapes.end());
            qsizetype from = -1, to = -1;
            for (const qsizetype end : found.escapes) {
                const qsizetype start = std::max<qsizetype>(0, end - kEscapeWidth);
                if (to >= 0 && start <= to) {
                    to = std::max(to, after(t, end, n));
                    continue;
                }
                const qsizetype stretch = before(t, start, n);
                if (to >= 0 && stretch <= to) {
                    to = std::max(to, after(t, end, n));
                    continue;
                }
                if (to >= 0) Scanner<Ch>(*this, t, n, spans).run(from, to);
                from = stretch;
                to = after(t, end, n);
            }
            if (to >= 0) Scanner<Ch>(*this, t, n, spans).run(from, to);
            return;
        }
    }
    Scanner<Ch>(*this, t, n, spans).run(0, n);
}

} // namespace detail

namespace {

// The spans in order, those that overlap or touch as one.
std::vector<Span> merged(std::vector<Span> spans)
{
    std::sort(spans.begin(), spans.end());
    std::vector<Span> out;
    for (const Span &s : spans) {
        if (!out.empty() && s.first <= out.back().second)
            out.back().second = std::max(out.back().second, s.second);
        else
            out.push_back(s);
    }
    return out;
}

// The text with each span replaced by the mask; in the text's own memory when it is its only
// holder and no mask is longer than what it replaces.
QString applied(QString text, const std::vector<Span> &spans)
{
    if (spans.empty()) return text;
    const std::vector<Span> parts = merged(spans);
    const QStringView mask(Redaction::kMask);
    const bool inPlace = text.isDetached()
        && std::all_of(parts.begin(), parts.end(),
            [&](const Span &s) { return s.second - s.first >= mask.size(); });
    if (!inPlace) {
        QString out;
        out.reserve(text.size());
        qsizetype at = 0;
        for (const auto &[begin, end] : parts) {
            out.append(QStringView(text).sliced(at, begin - at));
            out.append(mask);
            at = end;
        }
        out.append(QStringView(text).sliced(at));
        return out;
    }
    QChar *d = text.data();
    qsizetype to = 0, at = 0;
    for (const auto &[begin, end] : parts) {
        std::copy(d + at, d + begin, d + to);
        to += begin - at;
        std::copy(mask.begin(), mask.end(), d + to);
        to += mask.size();
        at = end;
    }
    std::copy(d + at, d + text.size(), d + to);
    text.truncate(to + text.size() - at);
    return text;
}

// The `n` bytes of UTF-8 at `t` as UTF-16 at `out`, which has room for `n` units and 16 more:
// sixteen ASCII bytes a step (a loop the compiler makes vector code of for any processor), and
// each character beyond ASCII as charAt reads it. False at a byte that starts no valid sequence.
bool decodeUtf8(const uchar *t, qsizetype n, char16_t *&out)
{
    qsizetype i = 0;
    while (i < n) {
        if (i + 16 <= n) {
            uint64_t w[2];
            std::memcpy(w, t + i, sizeof w);
            const uint64_t high[2] = { w[0] & 0x8080808080808080ull, w[1] & 0x8080808080808080ull };
            for (int k = 0; k < 16; ++k)
                out[k] = t[i + k];
            // The ASCII bytes before the first that is not (a block of them all, or fewer).
            const int ascii = high[0] ? std::countr_zero(high[0]) / 8
                : high[1]             ? 8 + std::countr_zero(high[1]) / 8
                                      : 16;
            i += ascii;
            out += ascii;
            if (ascii == 16) continue;
        }
        if (t[i] < 0x80) {
            *out++ = t[i++];
            continue;
        }
        const Char c = charAt(t, i, n);
        if (c.width == 1) return false;
        for (int k = 0; k < c.units; ++k)
            *out++ = c.c[k];
        i += c.width;
    }
    return true;
}

} // namespace

std::optional<QString> detail::maskedUtf8(
    QByteArrayView utf8, std::vector<std::pair<qsizetype, qsizetype>> spans)
{
    const std::vector<Span> parts = merged(std::move(spans));
    const QStringView mask(Redaction::kMask);
    QString out(utf8.size() + qsizetype(parts.size()) * mask.size() + 32, Qt::Uninitialized);
    const auto *t = reinterpret_cast<const uchar *>(utf8.data());
    auto *d = reinterpret_cast<char16_t *>(out.data());
    qsizetype at = 0;
    for (const auto &[begin, end] : parts) {
        if (!decodeUtf8(t + at, begin - at, d)) return std::nullopt;
        d = std::copy(mask.utf16(), mask.utf16() + mask.size(), d);
        at = end;
    }
    if (!decodeUtf8(t + at, utf8.size() - at, d)) return std::nullopt;
    out.truncate(reinterpret_cast<QChar *>(d) - out.constData());
    return out;
}

namespace {

// The UTF-16 units of the places [from, to) of a text: in UTF-8 every byte but a continuation
// starts one, a lead of four bytes two.
qsizetype unitsIn(const char16_t *, qsizetype from, qsizetype to)
{
    return to - from;
}

qsizetype unitsIn(const uchar *t, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i)
        count += ((t[i] & 0xC0) != 0x80) + (t[i] >= 0xF0);
    return count;
}

// The place after the first `units` units from `from`, `to` at most; in UTF-8 after the whole
// character that holds the last of them.
qsizetype pastUnits(const char16_t *, qsizetype from, qsizetype to, qsizetype units)
{
    return std::min(to, from + units);
}

qsizetype pastUnits(const uchar *t, qsizetype from, qsizetype to, qsizetype units)
{
    qsizetype i = from;
    while (i < to && units > 0) {
        units -= 1 + (t[i] >= 0xF0);
        for (++i; i < to && (t[i] & 0xC0) == 0x80;)
            ++i;
    }
    return i;
}

// Where in the text the masked text's first `limit` units end.
template<typename Ch>
qsizetype endOfCut(const Ch *t, const std::vector<Span> &spans, qsizetype length, qsizetype limit)
{
    const qsizetype mask = QStringView(Redaction::kMask).size();
    qsizetype shown = 0, at = 0;
    for (const auto &[begin, end] : merged(spans)) {
        const qsizetype gap = unitsIn(t, at, begin);
        if (shown + gap >= limit) return pastUnits(t, at, begin, limit - shown);
        shown += gap + mask;
        at = end;
        if (shown >= limit) return at;
    }
    return pastUnits(t, at, length, limit - shown);
}

// The most places of a text that a form of `forms` takes.
qsizetype reachOf(const RedactionForms *forms)
{
    return ((forms ? forms->longest() : 0) + 1) * kWidestCharacter;
}

// How much of the start of a text of `size` places a cut to `limit` units must read, and the
// spans found there (`spansOf(read)`, in its first `read` places): as far as every form that
// reaches into what the cut keeps lies whole in what is read.
template<typename Ch, typename SpansOf>
std::pair<qsizetype, std::vector<Span>> startOfCut(
    const Ch *t, qsizetype size, qsizetype limit, qsizetype reach, const SpansOf &spansOf)
{
    qsizetype read = charStart(t, std::min(size, std::max(limit * 16 + 1024, limit + reach)), size);
    for (;;) {
        std::vector<Span> spans = spansOf(read);
        const qsizetype cut = endOfCut(t, spans, read, limit);
        if (read == size || cut + reach <= read) return { read, std::move(spans) };
        read = charStart(t, std::min(size, std::max(2 * read, cut + reach)), size);
    }
}

} // namespace

Redaction::Redaction() = default;
Redaction::~Redaction() = default;
Redaction::Redaction(const Redaction &other) = default;
Redaction &Redaction::operator=(const Redaction &other) = default;

void Redaction::add(const QString &secret)
{
    add(QStringList { secret });
}

void Redaction::add(const QStringList &secrets)
{
    bool added = false;
    for (const QString &secret : secrets)
        for (const QString &s : { secret, secret.trimmed() }) {
            if (s.trimmed().isEmpty() || secrets_.contains(s)) continue;
            secrets_.append(s);
            added = true;
        }
    if (!added) return;
    std::stable_sort(secrets_.begin(), secrets_.end(),
        [](const QString &a, const QString &b) { return a.size() > b.size(); });
    rebuild();
}

void Redaction::addCredentials(const QString &user, const QString &password)
{
    if (password.trimmed().isEmpty()) return;
    add(QStringList { password, user + u':' + password });
}

void Redaction::add(const Redaction &other)
{
    add(other.secrets_);
    for (const QString &f : other.fields_)
        addField(f);
}

void Redaction::addField(const QString &name)
{
    const QString field = name.trimmed();
    if (field.isEmpty() || fields_.contains(field)) return;
    fields_.append(field);
    // Made once, here: every text masked is searched with them.
    const QString escaped = QRegularExpression::escape(field);
    fieldPatterns_ << QRegularExpression(u"<(?:[\\w.-]+:)?"_s + escaped + u"\\b[^>]*>([^<]*)</"_s)
                   << QRegularExpression(
                          u"(?:^|\\n)[ \\t]*"_s + escaped + u"[ \\t]*:[ \\t]*([^\\r\\n]*)"_s,
                          QRegularExpression::CaseInsensitiveOption);
}

void Redaction::rebuild()
{
    forms_ = QExplicitlySharedDataPointer<const detail::RedactionForms>(
        new detail::RedactionForms(secrets_));
}

bool Redaction::holdsShortSecret() const
{
    return std::any_of(secrets_.begin(), secrets_.end(),
        [](const QString &s) { return s.size() < kMinimumLength; });
}

QString Redaction::omittedNotice()
{
    return QStringLiteral("(resposta do serviço não exibida: a senha ou o token desta integração é "
                          "curto demais para ser ocultado com segurança)");
}

QString Redaction::peerText(const QString &whole, qsizetype limit) const
{
    if (isEmpty() || whole.isEmpty()) return limit >= 0 ? whole.left(limit) : whole;
    if (holdsShortSecret()) return omittedNotice();
    return limit >= 0 ? maskedStart(whole, limit) : mask(whole);
}

QString Redaction::masked(QString text) const
{
    return isEmpty() || text.isEmpty() ? text : mask(std::move(text));
}

QString Redaction::masked(const QString &text, qsizetype limit) const
{
    if (limit < 0) return masked(text);
    return isEmpty() || text.isEmpty() ? text.left(limit) : maskedStart(text, limit);
}

namespace {

void findFields(
    const QList<QRegularExpression> &patterns, QStringView text, std::vector<Span> &spans)
{
    for (const QRegularExpression &re : patterns)
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength(1) > 0) spans.emplace_back(m.capturedStart(1), m.capturedEnd(1));
        }
}

// Every span of `text` to mask: the named fields' values and the secrets' forms.
std::vector<Span> spansIn(
    const QList<QRegularExpression> &fields, const RedactionForms *forms, QStringView text)
{
    std::vector<Span> spans;
    findFields(fields, text, spans);
    if (forms) forms->find(text.utf16(), text.size(), spans);
    return spans;
}

} // namespace

QString Redaction::mask(QString text) const
{
    const std::vector<Span> spans = spansIn(fieldPatterns_, forms_.data(), text);
    return applied(std::move(text), spans);
}

QString Redaction::maskedStart(const QString &text, qsizetype limit) const
{
    const QStringView whole(text);
    const auto [read, spans] = startOfCut(whole.utf16(), whole.size(), limit,
        reachOf(forms_.data()),
        [&](qsizetype read) { return spansIn(fieldPatterns_, forms_.data(), whole.first(read)); });
    return applied(whole.first(read).toString(), spans).left(limit);
}

QString Redaction::peerTextFromUtf8(QByteArrayView utf8, qsizetype limit) const
{
    // Bytes that are no valid UTF-8: masked in the text made of them.
    std::optional<QString> out = peerTextOfValidUtf8(utf8, limit);
    return out ? *std::move(out) : peerText(QString::fromUtf8(utf8), limit);
}

std::optional<QString> Redaction::peerTextOfValidUtf8(QByteArrayView whole, qsizetype limit) const
{
    if (!isEmpty() && !whole.isEmpty() && holdsShortSecret()) return omittedNotice();
    // A named field is found by an expression over text, and a secret that holds what only
    // invalid bytes become only in the text made of them.
    if (!fields_.isEmpty() || (forms_ && !forms_->readsUtf8())) {
        if (!QUtf8StringView(whole).isValidUtf8()) return std::nullopt;
        return peerText(QString::fromUtf8(whole), limit);
    }
    // QString::fromUtf8 takes a byte-order mark at the start off.
    const QByteArrayView utf8 = whole.startsWith("\xEF\xBB\xBF") ? whole.sliced(3) : whole;
    const auto *t = reinterpret_cast<const uchar *>(utf8.data());
    const auto spansOf = [&](qsizetype read) {
        std::vector<Span> spans;
        if (forms_) forms_->find(t, read, spans);
        return spans;
    };
    if (limit < 0) return detail::maskedUtf8(utf8, spansOf(utf8.size()));
    const auto [read, spans] = startOfCut(t, utf8.size(), limit, reachOf(forms_.data()), spansOf);
    std::optional<QString> out = detail::maskedUtf8(utf8.first(read), spans);
    if (out) out->truncate(limit);
    return out;
}

QString redact(const QString &text, const QStringList &secrets, qsizetype limit)
{
    Redaction r;
    r.add(secrets);
    return r.peerText(text, limit);
}

} // namespace net
