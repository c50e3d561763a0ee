#include "net/Redaction.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QSharedData>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VK_REDACTION_AVX2 1
#endif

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

// JSON's "\u00e9" at `i`, its character in `cp`, read where it stands: what escapeIn reads of it,
// in the most frequent escape of an answer.
template<typename Ch> bool jsonUnicodeAt(const Ch *t, qsizetype i, qsizetype n, char32_t &cp)
{
    if (i + 6 > n || t[i] != '\\' || t[i + 1] != 'u') return false;
    uint v = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int h = t[k] < 0x80 ? hexValue(t[k]) : -1;
        if (h < 0) return false;
        v = v * 16 + uint(h);
    }
    cp = v;
    return true;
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

#ifdef VK_REDACTION_AVX2
// Sixteen bytes in both halves of a vector, for lookUp.
[[gnu::target("avx2")]] inline __m256i table(const std::array<uint8_t, 16> &bytes)
{
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes.data())));
}

// For sixteen ASCII units (one a lane, under 0x80), given as their low four bits and their high
// three: from a table of a byte for each low four bits and one for each high three, the two
// bytes of each unit and-ed (in its lane's low byte; the high byte is noise).
[[gnu::target("avx2")]] inline __m256i lookUp(
    __m256i low, __m256i high, __m256i low4, __m256i high3)
{
    return _mm256_and_si256(_mm256_shuffle_epi8(low, low4), _mm256_shuffle_epi8(high, high3));
}

// The units of sixteen or thirty-two places (each as its low four bits and high three) looked up
// in the tables of one half of the buckets: for each place the buckets its unit and the next fall
// in together (`pair`), and those that its next but one falls in as well (`triple`), or-ed in.
struct Places {
    __m256i aLow, aHigh, bLow, bHigh, cLow, cHigh;
};

[[gnu::target("avx2")]] inline void inBuckets(
    const __m256i l[6], const Places &p, __m256i &pair, __m256i &triple)
{
    const __m256i both = _mm256_and_si256(
        lookUp(l[0], l[1], p.aLow, p.aHigh), lookUp(l[2], l[3], p.bLow, p.bHigh));
    pair = _mm256_or_si256(pair, both);
    triple = _mm256_or_si256(triple, _mm256_and_si256(both, lookUp(l[4], l[5], p.cLow, p.cHigh)));
}

// A unit beyond ASCII as lookUp reads it: 0x7F where a form may have it (above `wideAbove`),
// else NUL; `beyond` the lanes of such units.
[[gnu::target("avx2")]] inline __m256i asAscii16(__m256i u, __m256i wideAbove, __m256i &beyond)
{
    const __m256i top = _mm256_set1_epi16(0x7F), ones = _mm256_set1_epi16(-1);
    beyond = _mm256_xor_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(u, top), u), ones);
    const __m256i wide
        = _mm256_xor_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(u, wideAbove), u), ones);
    return _mm256_blendv_epi8(u, _mm256_and_si256(wide, top), beyond);
}

// The same of a byte of UTF-8: a lead of `wideLead` or above as 0x7F.
[[gnu::target("avx2")]] inline __m256i asAscii8(__m256i u, __m256i wideLead)
{
    const __m256i top = _mm256_set1_epi8(0x7F);
    const __m256i ascii = _mm256_cmpeq_epi8(_mm256_min_epu8(u, top), u);
    const __m256i wide = _mm256_cmpeq_epi8(_mm256_max_epu8(u, wideLead), u);
    return _mm256_blendv_epi8(_mm256_and_si256(wide, top), u, ascii);
}

[[gnu::target("avx2")]] inline __m256i low8(__m256i u)
{
    return _mm256_and_si256(u, _mm256_set1_epi8(0x0F));
}

[[gnu::target("avx2")]] inline __m256i high8(__m256i u)
{
    return _mm256_and_si256(_mm256_srli_epi16(u, 4), _mm256_set1_epi8(0x0F));
}

// Sixty-four bytes of UTF-8 as asAscii8 reads them, and sixty-four ASCII units each looked up in
// a table of 128 bytes (two vectors).
[[gnu::target("avx512f,avx512bw")]] inline __m512i asAscii8(__m512i u, __m512i wideLead)
{
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(u), u,
        _mm512_maskz_mov_epi8(_mm512_cmpge_epu8_mask(u, wideLead), _mm512_set1_epi8(0x7F)));
}

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512i lookUp(
    const __m512i (&table)[2], __m512i u)
{
    return _mm512_permutex2var_epi8(table[0], u, table[1]);
}

// The lanes where the units (bytes) from `t` on are `u`.
[[gnu::target("avx2")]] inline __m256i unitsAre(const char16_t *t, char16_t u)
{
    return _mm256_cmpeq_epi16(
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t)), _mm256_set1_epi16(short(u)));
}

[[gnu::target("avx2")]] inline __m256i unitsAre(const uchar *t, char u)
{
    return _mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t)), _mm256_set1_epi8(u));
}

// The lanes of a hexadecimal digit, and of one from 8 on (the high digit of a Latin-1 letter's
// low byte: "\\u00e9"): of sixteen units, and of thirty-two bytes.
[[gnu::target("avx2")]] inline __m256i below16(__m256i u, char16_t from, int count)
{
    const __m256i d = _mm256_sub_epi16(u, _mm256_set1_epi16(short(from)));
    return _mm256_cmpeq_epi16(_mm256_min_epu16(d, _mm256_set1_epi16(short(count - 1))), d);
}

[[gnu::target("avx2")]] inline __m256i hexDigit(const char16_t *t)
{
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t));
    const __m256i lower = _mm256_or_si256(u, _mm256_set1_epi16(0x20));
    return _mm256_or_si256(below16(u, u'0', 10), below16(lower, u'a', 6));
}

[[gnu::target("avx2")]] inline __m256i latinHigh(const char16_t *t)
{
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t));
    const __m256i lower = _mm256_or_si256(u, _mm256_set1_epi16(0x20));
    return _mm256_or_si256(below16(u, u'8', 2), below16(lower, u'a', 6));
}

[[gnu::target("avx2")]] inline __m256i below8(__m256i u, char from, int count)
{
    const __m256i d = _mm256_sub_epi8(u, _mm256_set1_epi8(from));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(char(count - 1))), d);
}

[[gnu::target("avx2")]] inline __m256i hexDigit(const uchar *t)
{
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t));
    const __m256i lower = _mm256_or_si256(u, _mm256_set1_epi8(0x20));
    return _mm256_or_si256(below8(u, '0', 10), below8(lower, 'a', 6));
}

[[gnu::target("avx2")]] inline __m256i latinHigh(const uchar *t)
{
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t));
    const __m256i lower = _mm256_or_si256(u, _mm256_set1_epi8(0x20));
    return _mm256_or_si256(below8(u, '8', 2), below8(lower, 'a', 6));
}

// The places from `t` on where a JSON escape of a Latin-1 letter starts ("\\u0080" to "\\u00ff"),
// as movemask gives them.
template<typename Ch> [[gnu::target("avx2")]] inline unsigned latinJsonEscapes(const Ch *t)
{
    const __m256i escape = _mm256_and_si256(unitsAre(t, '\\'), unitsAre(t + 1, 'u'));
    const __m256i high = _mm256_and_si256(unitsAre(t + 2, '0'), unitsAre(t + 3, '0'));
    return unsigned(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_and_si256(escape, high), _mm256_and_si256(latinHigh(t + 4), hexDigit(t + 5)))));
}

// The bits of the places (two a lane of sixteen, one a byte of thirty-two) in some bucket.
[[gnu::target("avx2")]] inline unsigned anyBucket16(__m256i v)
{
    return ~unsigned(_mm256_movemask_epi8(
        _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(0xFF)), _mm256_setzero_si256())));
}

[[gnu::target("avx2")]] inline unsigned anyBucket8(__m256i v)
{
    return ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

// The units beyond ASCII that a plain form's comparison reads as ASCII (the Kelvin sign as 'k',
// the long s as 's'), found once.
const std::vector<char16_t> &foldingToAscii()
{
    static const std::vector<char16_t> units = [] {
        std::vector<char16_t> out;
        for (uint32_t c = 0x80; c <= 0xFFFF; ++c)
            if (plainUnit(char16_t(c)) < 0x80) out.push_back(char16_t(c));
        return out;
    }();
    return units;
}
#endif

// setVectorScan's choice.
std::atomic<detail::VectorScan> &vectorScan()
{
    static std::atomic<detail::VectorScan> widest { detail::VectorScan::Avx512 };
    return widest;
}

} // namespace

void detail::setVectorScan(VectorScan widest)
{
    vectorScan() = widest;
}

namespace detail {

// The automata of a set of secrets' forms and the class of every UTF-16 unit in each.
class RedactionForms : public QSharedData {
public:
    explicit RedactionForms(const QStringList &secrets);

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
    // From `i` on, the first place where a form may start (its first two units, or an escape):
    // before it every automaton stays at its root. `n` - 1 when there is none before the last.
    template<typename Ch> qsizetype nextStart(const Ch *t, qsizetype i, qsizetype n) const
    {
        for (;;) {
#ifdef VK_REDACTION_AVX2
            bool found = false;
            if constexpr (std::is_same_v<Ch, uchar>)
                if (avx512_) i = nextStartAvx512(t, i, n, found);
            if (!found && avx2_) i = nextStartAvx2(t, i, n, found);
            if (found) return i;
#endif
            while (i + 1 < n && !startsAt(t, i, n))
                ++i;
            if (i + 1 >= n) return i;
            const qsizetype past = passEscapes_ ? pastEscape(t, i, n) : -1;
            if (past < 0) return i;
            i = past;
        }
    }

private:
    void findStarts();
    bool startsWith(char16_t a, char16_t b, char16_t c) const;
    template<typename Ch> qsizetype pastEscape(const Ch *t, qsizetype p, qsizetype n) const;
    bool passEscapes_ = vectorScan().load() != VectorScan::Units;
    bool readsUtf8_ = true;
    // Whether a form or an escape may start at `i`. A unit beyond ASCII that no form has reads
    // as any other unit of no form would (as NUL): no form goes on through it. In UTF-8 the
    // characters' first units are read; no form starts inside a character.
    template<typename Ch> bool startsAt(const Ch *t, qsizetype i, qsizetype n) const
    {
        const char16_t a = t[i] < 0x80 ? t[i] : charAt(t, i, n).c[0];
        const char16_t b = t[i + 1] < 0x80 ? t[i + 1] : charAt(t, i + 1, n).c[0];
        if (a >= 0x80) return wideClasses(a) != 0;
        if (b >= 0x80 && wideClasses(b) != 0) return (starts_[a >> 6] >> (a & 63)) & 1;
        const uint32_t pair = uint32_t(a) << 7 | (b < 0x80 ? b : 0);
        return (pairs_[pair >> 6] >> (pair & 63)) & 1;
    }
#ifdef VK_REDACTION_AVX2
    // nextStart sixteen pairs a step (`found`: a place found), to where fewer than sixteen are
    // left: read one unit at a time, the text's pairs cost more than the rest of masking it. Only
    // the places that may start are looked at one by one. A place may start where its unit starts
    // an escape; where its unit is above wideAbove_; or where its unit and the next fall in one of
    // sixteen buckets of pairs, each of first units that start a form and of the units that follow
    // them (a unit beyond ASCII read as 0x7F, which follows any, when a form may have it, else as
    // NUL, which follows none).
    // The places of the block at `i` that may start (`per` bits a place in `may`), each looked at
    // as nextStart reads it, an escape of no form passed where it stands: true with `next` at the
    // first where a form may start; else false with `next` where the scan goes on (the next
    // block, or past an escape that reaches into it).
    // Those of `defer` are left to the next step, which starts at the first of them.
    template<typename Ch>
    bool stopsIn(const Ch *t, qsizetype i, qsizetype n, unsigned may, int per, qsizetype &next,
        unsigned defer = 0) const
    {
        while (may) {
            const qsizetype p = i + std::countr_zero(may) / per;
            if (may & defer & -may) {
                next = p;
                return false;
            }
            may &= may - 1;
            if (per == 2) may &= may - 1;
            if (!startsAt(t, p, n)) continue;
            const qsizetype past = passEscapes_ ? pastEscape(t, p, n) : -1;
            if (past < 0) {
                next = p;
                return true;
            }
            if (past >= next) {
                next = past;
                return false;
            }
            may &= ~0u << ((past - i) * per);
        }
        return false;
    }
    [[gnu::target("avx2")]] qsizetype nextStartAvx2(
        const char16_t *t, qsizetype i, qsizetype n, bool &found) const
    {
        return halves_ == 1 ? scanAvx2<1>(t, i, n, found) : scanAvx2<2>(t, i, n, found);
    }
    [[gnu::target("avx2")]] qsizetype nextStartAvx2(
        const uchar *t, qsizetype i, qsizetype n, bool &found) const
    {
        return halves_ == 1 ? scanAvx2<1>(t, i, n, found) : scanAvx2<2>(t, i, n, found);
    }
    // The places of a step at `i` that may start (`may`, `per` bits a place) less those that
    // pastEscape passes over at a JSON escape of a Latin-1 letter ("\\u00e9", its places `latin`
    // by its backslash): the escape's own, where none of its other units starts anything, and the
    // place before it unless that one starts an escape itself (`escapes`). Only escapes that end
    // in the step are seen whole: the places from `tail` on are left to a step that starts there.
    template<typename Ch>
    unsigned pastLatinEscapes(const Ch *t, qsizetype i, qsizetype n, unsigned may, unsigned latin,
        unsigned escapes, int per) const
    {
        const unsigned place = per == 2 ? 3u : 1u;
        unsigned passed = 0;
        for (unsigned l = latin & ~tail(per); l; l &= ~(place << std::countr_zero(l))) {
            const int at = std::countr_zero(l) / per;
            bool none = true;
            for (unsigned own = (may >> ((at + 1) * per)) & ((1u << (5 * per)) - 1); own && none;
                 own &= ~(place << std::countr_zero(own)))
                none = !startsAt(t, i + at + 1 + std::countr_zero(own) / per, n);
            if (none) passed |= ((1u << (6 * per)) - 1) << (at * per);
        }
        return may & ~(passed | ((passed >> per) & ~escapes));
    }
    static constexpr unsigned tail(int per)
    {
        return ~((1u << (32 - 6 * per)) - 1);
    }
    // The places `may` of the step at `i` looked at as stopsIn does, those of the JSON escapes
    // of Latin-1 letters passed first (`escapes`: the places that start an escape).
    template<typename Ch>
    [[gnu::target("avx2")]] bool stopsInStep(const Ch *t, qsizetype i, qsizetype n, unsigned may,
        unsigned escapes, int per, qsizetype &next) const
    {
        if (latinJson_) may = pastLatinEscapes(t, i, n, may, latinJsonEscapes(t + i), escapes, per);
        return may && stopsIn(t, i, n, may, per, next, latinJson_ ? tail(per) : 0);
    }
    // The places of a step where a form may start as far as its three units tell (`triple`),
    // or where its next unit is an escape or beyond ASCII and the pair tells (`pair`, as
    // startsAt reads it: what such a unit stands for is not known here); with those of an
    // escape or a unit above wideAbove_ (`own`). `next` holds the bits of the places whose next
    // unit starts an escape.
    template<typename Bits> static Bits mayStart(Bits own, Bits pair, Bits triple, Bits next)
    {
        return own | (pair & (triple | next));
    }
    template<int Halves>
    [[gnu::target("avx2")]] qsizetype scanAvx2(
        const char16_t *t, qsizetype i, qsizetype n, bool &found) const
    {
        __m256i look[2][6];
        for (int half = 0; half < Halves; ++half)
            for (int k = 0; k < 6; ++k)
                look[half][k] = table(buckets_[half][k]);
        const __m256i top = _mm256_set1_epi16(0x7F), nibble = _mm256_set1_epi16(0x0F),
                      zero = _mm256_setzero_si256(), ones = _mm256_set1_epi16(-1);
        const __m256i wideAbove = _mm256_set1_epi16(short(wideAbove_));
        const __m256i amp = _mm256_set1_epi16('&'), percent = _mm256_set1_epi16('%'),
                      backslash = _mm256_set1_epi16('\\');
        for (qsizetype next = i + 16; i + 22 <= n; i = next, next = i + 16) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + i + 1));
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + i + 2));
            const __m256i escape = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi16(a, amp), _mm256_cmpeq_epi16(a, percent)),
                _mm256_cmpeq_epi16(a, backslash));
            const __m256i wide
                = _mm256_xor_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(a, wideAbove), a), ones);
            __m256i bBeyond, cBeyond;
            const __m256i a7 = _mm256_min_epu16(a, top), b2 = asAscii16(b, wideAbove, bBeyond),
                          c2 = asAscii16(c, wideAbove, cBeyond);
            const Places at { _mm256_and_si256(a7, nibble), _mm256_srli_epi16(a7, 4),
                _mm256_and_si256(b2, nibble), _mm256_srli_epi16(b2, 4),
                _mm256_and_si256(c2, nibble), _mm256_srli_epi16(c2, 4) };
            __m256i pair = zero, triple = zero;
            inBuckets(look[0], at, pair, triple);
            if constexpr (Halves == 2) inBuckets(look[1], at, pair, triple);
            const unsigned own = unsigned(_mm256_movemask_epi8(_mm256_or_si256(escape, wide)));
            const unsigned nextEscape = (own & ~unsigned(_mm256_movemask_epi8(wide))) >> 2
                | (startsEscape(t[i + 16]) ? 3u << 30 : 0u);
            const unsigned may = mayStart(own, anyBucket16(pair), anyBucket16(triple),
                nextEscape | unsigned(_mm256_movemask_epi8(bBeyond)));
            // Two bits a lane.
            if (may
                && stopsInStep(t, i, n, may, own & ~unsigned(_mm256_movemask_epi8(wide)), 2, next))
                return found = true, next;
        }
        return i;
    }
    // The same over UTF-8, thirty-two bytes a step. A byte beyond ASCII is a lead byte or a
    // continuation: a place may start at a lead of wideLead_ or above, the one of the least
    // character above wideAbove_; as the byte after a unit, such a lead reads as 0x7F, any
    // other byte beyond ASCII as NUL.
    template<int Halves>
    [[gnu::target("avx2")]] qsizetype scanAvx2(
        const uchar *t, qsizetype i, qsizetype n, bool &found) const
    {
        __m256i look[2][6];
        for (int half = 0; half < Halves; ++half)
            for (int k = 0; k < 6; ++k)
                look[half][k] = table(buckets_[half][k]);
        const __m256i top = _mm256_set1_epi8(0x7F), zero = _mm256_setzero_si256(),
                      wideLead = _mm256_set1_epi8(char(wideLead_));
        const __m256i amp = _mm256_set1_epi8('&'), percent = _mm256_set1_epi8('%'),
                      backslash = _mm256_set1_epi8('\\');
        for (qsizetype next = i + 32; i + 38 <= n; i = next, next = i + 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + i + 1));
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + i + 2));
            const __m256i escape = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(a, amp), _mm256_cmpeq_epi8(a, percent)),
                _mm256_cmpeq_epi8(a, backslash));
            const __m256i wide = _mm256_cmpeq_epi8(_mm256_max_epu8(a, wideLead), a);
            const __m256i a7 = _mm256_min_epu8(a, top), b2 = asAscii8(b, wideLead),
                          c2 = asAscii8(c, wideLead);
            const Places at { low8(a7), high8(a7), low8(b2), high8(b2), low8(c2), high8(c2) };
            __m256i pair = zero, triple = zero;
            inBuckets(look[0], at, pair, triple);
            if constexpr (Halves == 2) inBuckets(look[1], at, pair, triple);
            const unsigned escapes = unsigned(_mm256_movemask_epi8(escape));
            const unsigned nextEscape = escapes >> 1 | (startsEscape(t[i + 32]) ? 1u << 31 : 0u);
            const unsigned may
                = mayStart(escapes | unsigned(_mm256_movemask_epi8(wide)), anyBucket8(pair),
                    anyBucket8(triple), nextEscape | unsigned(_mm256_movemask_epi8(b)));
            if (may && stopsInStep(t, i, n, may, escapes, 1, next)) return found = true, next;
        }
        return i;
    }
    // The same sixty-four bytes a step, each unit looked up whole in a table of 128 bytes (a
    // half's buckets that have it) where scanAvx2 ands the bytes of its low four bits and high
    // three; the places that may start looked at as the two steps of scanAvx2 look at them.
    [[gnu::target("avx512f,avx512bw,avx512vbmi")]] qsizetype nextStartAvx512(
        const uchar *t, qsizetype i, qsizetype n, bool &found) const
    {
        return halves_ == 1 ? scanAvx512<1>(t, i, n, found) : scanAvx512<2>(t, i, n, found);
    }
    template<int Halves>
    [[gnu::target("avx512f,avx512bw,avx512vbmi")]] qsizetype scanAvx512(
        const uchar *t, qsizetype i, qsizetype n, bool &found) const
    {
        __m512i look[2][3][2];
        for (int half = 0; half < Halves; ++half)
            for (int k = 0; k < 3; ++k)
                for (int part = 0; part < 2; ++part)
                    look[half][k][part] = _mm512_loadu_si512(units_[half][k].data() + 64 * part);
        const __m512i top = _mm512_set1_epi8(0x7F), zero = _mm512_setzero_si512(),
                      wideLead = _mm512_set1_epi8(char(wideLead_));
        const __m512i amp = _mm512_set1_epi8('&'), percent = _mm512_set1_epi8('%'),
                      backslash = _mm512_set1_epi8('\\');
        for (qsizetype next = i + 64; i + 70 <= n; i = next, next = i + 64) {
            const __m512i a = _mm512_loadu_si512(t + i), b = _mm512_loadu_si512(t + i + 1),
                          c = _mm512_loadu_si512(t + i + 2);
            const uint64_t escapes = _mm512_cmpeq_epi8_mask(a, amp)
                | _mm512_cmpeq_epi8_mask(a, percent) | _mm512_cmpeq_epi8_mask(a, backslash);
            const __m512i a7 = _mm512_min_epu8(a, top), b2 = asAscii8(b, wideLead),
                          c2 = asAscii8(c, wideLead);
            __m512i pair = zero, triple = zero;
            for (int half = 0; half < Halves; ++half) {
                const __m512i both
                    = _mm512_and_si512(lookUp(look[half][0], a7), lookUp(look[half][1], b2));
                pair = _mm512_or_si512(pair, both);
                triple = _mm512_or_si512(triple, _mm512_and_si512(both, lookUp(look[half][2], c2)));
            }
            const uint64_t nextEscape
                = escapes >> 1 | (startsEscape(t[i + 64]) ? uint64_t(1) << 63 : 0);
            const uint64_t may = mayStart<uint64_t>(escapes | _mm512_cmpge_epu8_mask(a, wideLead),
                _mm512_test_epi8_mask(pair, pair), _mm512_test_epi8_mask(triple, triple),
                nextEscape | _mm512_movepi8_mask(b));
            if (!may) continue;
            qsizetype half = i + 32;
            if (uint32_t(may) && stopsInStep(t, i, n, uint32_t(may), uint32_t(escapes), 1, half))
                return found = true, half;
            if (half != i + 32) { // into the second half, or on from a place deferred
                next = half;
                continue;
            }
            if ((may >> 32)
                && stopsInStep(t, half, n, unsigned(may >> 32), unsigned(escapes >> 32), 1, next))
                return found = true, next;
        }
        return i;
    }
    bool avx2_ = vectorScan().load() != VectorScan::Units && __builtin_cpu_supports("avx2");
    bool avx512_ = vectorScan().load() == VectorScan::Avx512 && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vbmi");
    // For scanAvx512, each half's tables of the buckets that have a unit as a first unit, as a
    // following one and as a third.
    std::array<std::array<std::array<uint8_t, 0x80>, 3>, 2> units_ {};
    // For lookUp, two halves of eight buckets: the first units' low four bits and high three,
    // and the following units' low four and high three, each entry the bits of the buckets that
    // have a unit with those bits. The first units that start a form (escapes aside) are each in
    // a bucket of their own while there are sixteen at most.
    std::array<std::array<std::array<uint8_t, 16>, 6>, 2> buckets_ {};
    int halves_ = 1; // of buckets in use
    // Whether a JSON escape of a Latin-1 letter stands for nothing of a form and no escape, and
    // its backslash for no form's character either: pastEscape passes it over.
    bool latinJson_ = false;
    // The units beyond ASCII that a form may have are above this one: the least that folds to
    // an ASCII letter of a form, less one (they are beyond Latin-1, so Latin-1 text passes), or
    // 0x7F when a form has units beyond ASCII of its own; 0xFFFF for none.
    char16_t wideAbove_ = 0xFFFF;
    uchar wideLead_ = 0xFF; // 0xFF: a byte of no character
#endif

    std::array<uint32_t, 0x80> ascii_ {};
    // The ASCII units that start a form of some kind or an escape, and the pairs of ASCII units
    // that do (the second a form's next unit, one passed over, or the start of an escape).
    std::array<uint64_t, 2> starts_ {};
    std::array<uint64_t, 0x80 * 0x80 / 64> pairs_ {};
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

// One pass over a text: the automata run on the text as it stands, and on its decoded readings
// (every escape read once, and the result read once more) only from an escape on until each
// reading is back in the state the text is in, its units since then the text's own: away from
// escapes a reading is the text itself. Over UTF-16 (Ch char16_t) a place is a unit, over UTF-8
// (uchar) a byte, and a character is read where it starts, as the units UTF-16 has of it.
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

    void run()
    {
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
        for (qsizetype i = 0; i < n; ++i) {
            // At the roots, in step: on to where a form may start.
            if (!readings && (s[0] | s[1] | s[2]) == 0) i = f_.nextStart(t_, i, n);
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
#ifdef VK_REDACTION_AVX2
    latinJson_ = passEscapes_ && ascii_[u'\\'] == 0
        && std::all_of(latin_.begin(), latin_.end(), [](uint32_t k) { return k == 0; });
#endif
    for (const char16_t c : { u'&', u'%', u'\\' })
        ascii_[c] |= kEscapeMark;
    findStarts();
}

void RedactionForms::findStarts()
{
    const auto set = [](auto &bits, uint32_t at) { bits[at >> 6] |= uint64_t(1) << (at & 63); };
    for (char16_t a = 0; a < 0x80; ++a) {
        const bool escape = ascii_[a] & kEscapeMark;
        for (int kind = 0; kind < kKinds && !escape; ++kind) {
            const Automaton &m = automata_[kind];
            const uint32_t ka = classOf(a, kind);
            const uint32_t after = ka == kPassed ? 0 : m.next[ka];
            if ((after & kRow) == 0) continue;
            set(starts_, a);
            for (char16_t b = 0; b < 0x80; ++b) {
                const uint32_t kb = classOf(b, kind);
                const uint32_t then = m.next[(after & kRow) + kb];
                if (kb == kPassed || (ascii_[b] & kEscapeMark) || m.depth[m.state(then)] == 2)
                    set(pairs_, uint32_t(a) << 7 | b);
            }
        }
        if (!escape) continue;
        set(starts_, a);
        for (char16_t b = 0; b < 0x80; ++b)
            set(pairs_, uint32_t(a) << 7 | b);
    }
#ifdef VK_REDACTION_AVX2
    // Each first unit's followers and the units that may come third. A unit beyond ASCII that a
    // form may have reads as 0x7F, and follows any; as the third unit it does, and so does an
    // escape, and each unit that goes on a form from the pair.
    using Units = std::array<bool, 0x80>;
    std::vector<std::pair<Units, Units>> kinds; // the first units of a bucket have the same
    uint32_t count = 0;
    for (uint32_t a = 0; a < 0x80; ++a) {
        if (!((starts_[a >> 6] >> (a & 63)) & 1) || (ascii_[a] & kEscapeMark)) continue;
        Units second {}, third {};
        third[0x7F] = third['&'] = third['%'] = third['\\'] = true;
        for (uint32_t b = 0; b < 0x80; ++b) {
            const uint32_t pair = a << 7 | b;
            if (b != 0x7F && !((pairs_[pair >> 6] >> (pair & 63)) & 1)) continue;
            second[b] = true;
            for (uint32_t c = 0; c < 0x80; ++c)
                third[c] = third[c] || startsWith(char16_t(a), char16_t(b), char16_t(c));
        }
        // Units that go on alike (a letter in either case) share a bucket, so that a bucket's
        // pairs and threes are those of each of its units.
        const auto same = std::find(kinds.begin(), kinds.end(), std::pair { second, third });
        uint32_t bucket = uint32_t(same - kinds.begin()) % 16;
        if (same == kinds.end()) {
            kinds.emplace_back(second, third);
            bucket = count++ % 16;
        }
        auto &in = buckets_[bucket / 8];
        const uint8_t bit = uint8_t(1u << (bucket % 8));
        auto &whole = units_[bucket / 8];
        in[0][a & 15] |= bit;
        in[1][a >> 4] |= bit;
        whole[0][a] |= bit;
        for (uint32_t u = 0; u < 0x80; ++u) {
            if (second[u]) in[2][u & 15] |= bit, in[3][u >> 4] |= bit, whole[1][u] |= bit;
            if (third[u]) in[4][u & 15] |= bit, in[5][u >> 4] |= bit, whole[2][u] |= bit;
        }
        halves_ = std::max(halves_, int(bucket / 8) + 1);
    }
    if (!wide_.empty()) {
        wideAbove_ = 0x7F;
    } else {
        for (const char16_t c : foldingToAscii())
            if (wideClasses(c)) {
                wideAbove_ = char16_t(c - 1);
                break;
            }
    }
    // UTF-8 keeps the order of the characters: those above wideAbove_ lead with its lead or above.
    if (const uint32_t first = uint32_t(wideAbove_) + 1; first <= 0xFFFF)
        wideLead_ = uchar(first < 0x800 ? 0xC0 | first >> 6 : 0xE0 | first >> 12);
#endif
}

// Whether a form of some kind starts with the ASCII units `a`, `b` and `c` (of no escape), those
// passed over not counted.
bool RedactionForms::startsWith(char16_t a, char16_t b, char16_t c) const
{
    for (int kind = 0; kind < kKinds; ++kind) {
        const Automaton &m = automata_[kind];
        uint32_t s = 0, read = 0;
        bool on = true;
        for (const char16_t u : { a, b, c }) {
            const uint32_t k = classOf(u, kind);
            if (k == kPassed && read > 0) continue;
            s = m.next[(s & kRow) + k];
            on = m.depth[m.state(s)] == ++read;
            if (!on) break;
        }
        if (on) return true;
    }
    return false;
}

// A place where startsAt holds only for an escape there or right after it (the unit there a
// form's first, the escape's own units no form's) that stands for a character of no form and
// of no escape, its other units starting nothing either, as most escapes are (JSON's "\u00e9"):
// from the roots, in step, the text and both readings are at the roots again after the escape,
// where the text goes on. The place after the escape; -1 when it is no such place.
template<typename Ch>
qsizetype RedactionForms::pastEscape(const Ch *t, qsizetype p, qsizetype n) const
{
    const auto onlyEscape = [&](Ch c) { return c < 0x80 && ascii_[c] == kEscapeMark; };
    const qsizetype at = onlyEscape(t[p]) ? p : p + 1;
    if (!onlyEscape(t[at])) return -1;
    char32_t cp = 0;
    const qsizetype length = jsonUnicodeAt(t, at, n, cp) ? 6 : escapeIn(t, at, n, cp);
    if (length == 0) return -1;
    char16_t c[2];
    for (int j = 0, units = toUtf16(cp, c); j < units; ++j)
        if (classes(c[j]) != 0) return -1;
    const qsizetype end = at + length;
    for (qsizetype q = at + 1; q < end; ++q)
        if (q + 1 >= n || startsAt(t, q, n)) return -1;
    return end;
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

template<typename Ch>
void RedactionForms::find(const Ch *t, qsizetype n, std::vector<Span> &spans) const
{
    if (!empty() && n > 0) Scanner<Ch>(*this, t, n, spans).run();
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

// The `n` bytes of UTF-8 at `t` as UTF-16 at `out`, which has room for `n` units and 32 more:
// thirty-two ASCII bytes a step where the processor can, and each character beyond ASCII as
// charAt reads it. False at a byte that starts no valid sequence.
#ifdef VK_REDACTION_AVX2
[[gnu::target("avx2")]]
#endif
bool decodeUtf8(const uchar *t, qsizetype n, char16_t *&out, bool vector)
{
    qsizetype i = 0;
    while (i < n) {
#ifdef VK_REDACTION_AVX2
        if (vector && i + 32 <= n) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + i));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i *>(out), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 16),
                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
            const auto wide = unsigned(_mm256_movemask_epi8(v));
            const int ascii = wide ? std::countr_zero(wide) : 32;
            i += ascii;
            out += ascii;
            if (ascii == 32) continue;
        }
#endif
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
#ifdef VK_REDACTION_AVX2
    static const bool vector = __builtin_cpu_supports("avx2");
#else
    constexpr bool vector = false;
#endif
    auto *d = reinterpret_cast<char16_t *>(out.data());
    qsizetype at = 0;
    for (const auto &[begin, end] : parts) {
        if (!decodeUtf8(t + at, begin - at, d, vector)) return std::nullopt;
        d = std::copy(mask.utf16(), mask.utf16() + mask.size(), d);
        at = end;
    }
    if (!decodeUtf8(t + at, utf8.size() - at, d, vector)) return std::nullopt;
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
    bool added = false;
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
    add(password);
    add(user + u':' + password);
}

void Redaction::add(const Redaction &other)
{
    for (const QString &s : other.secrets_)
        add(s);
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
    for (const QString &s : secrets)
        r.add(s);
    return r.peerText(text, limit);
}

} // namespace net
