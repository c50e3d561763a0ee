// Masking a service's answer (net::redact: its automaton of the secrets' forms made, the whole
// text read, the masked text written) beside the least a program does for the same result: the
// same secrets' encoded forms, each as a literal string, searched for by the fastest matcher at
// hand, Hyperscan's literal matcher (vectorised), over the answer's bytes as they arrived
// (UTF-8), its database compiled before the timing; and the same masked text written from what
// it found. Each side runs once untimed first, then in turn with the other, so both are equally
// warm.
//
// The answer is a planner's JSON list of routes (accented names, a JSON escape in every record)
// of N MB, with every secret echoed in several of its forms at its start, middle and end. The
// secrets are the password alone, or the three the monitoring log holds: the password, a token
// and the Basic pair.
//
//   bench_net_redaction [--runs N] [MB...]   (default 5 runs, 1 10 60 MB)
// Prints each case's runs as every benchmark does (bench/support/Runs.h), on the CPU clock of
// the process and on the wall clock. Exits with 1 when a case failed, or when the sides did not
// mask the same text.
#include "net/Redaction.h"

#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <hs/hs.h>
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kSenha = QStringLiteral("s3nh@Secreta");
const QString kToken = QStringLiteral("tok-7f3a9c2e41b84d0fa6e5c1d2b3a49e8f");
const QString kPar = QStringLiteral("usuario:") + kSenha;

double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs()
{
    return std::chrono::duration<double, std::milli>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString hexOf(const QByteArray &bytes, const QString &separator, bool upper)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i) out += separator;
        const QString h = QString::fromLatin1(bytes.mid(i, 1).toHex());
        out += upper ? h.toUpper() : h;
    }
    return out;
}

// The base64 letters that the secret's bytes alone decide, at each of the three places it can
// start in a longer base64'd text, in the standard and the URL alphabet.
QStringList base64Letters(const QString &written)
{
    const QByteArray bytes = written.toUtf8();
    QStringList out;
    for (int offset = 0; offset < 3; ++offset) {
        const QByteArray encoded = (QByteArray(offset, '\0') + bytes).toBase64();
        const qsizetype first = (8 * offset + 5) / 6, last = (8 * offset + bytes.size() * 8) / 6;
        const QString core = QString::fromLatin1(encoded.mid(first, last - first));
        out << core << QString(core).replace(u'+', u'-').replace(u'/', u'_');
    }
    return out;
}

// Every encoded form of a secret that the redaction masks and that a literal string can stand
// for: as it stands and in either case, escaped for XML, HTML, URLs, JSON and C, as numeric
// character references, in hexadecimal (plain or as dumps part it), as base64.
QStringList literalForms(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    QString xml = s, decimal, hexRefs, json, cBytes;
    xml.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    for (const QChar c : s) {
        decimal += QStringLiteral("&#%1;").arg(c.unicode());
        hexRefs += QStringLiteral("&#x%1;").arg(c.unicode(), 0, 16);
        if (c == u'"' || c == u'\\') json += u'\\';
        json += c.unicode() < 0x80 ? QString(c)
                                   : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    for (const char b : utf8)
        cBytes += QStringLiteral("\\x") + QString::fromLatin1(QByteArray(1, b).toHex());
    const QString url = QString::fromLatin1(QUrl::toPercentEncoding(s));
    QStringList forms { s, s.toUpper(), s.toLower(), xml, s.toHtmlEscaped(), decimal, hexRefs, url,
        url.toLower(), json, cBytes,
        QString(cBytes).replace(QStringLiteral("\\"), QStringLiteral("\\\\")),
        hexOf(utf8, {}, false), hexOf(utf8, {}, true), hexOf(utf8, QStringLiteral(":"), false),
        hexOf(utf8, QStringLiteral("-"), false), hexOf(utf8, QStringLiteral(" "), false) };
    for (const QString &written : { s, xml, s.toHtmlEscaped(), json })
        forms << base64Letters(written);
    forms.removeDuplicates();
    return forms;
}

using Spans = std::vector<std::pair<qsizetype, qsizetype>>;

// A copy of the text with the spans (in any order, overlapping or not) masked.
QString maskedCopy(const QString &text, Spans spans)
{
    std::sort(spans.begin(), spans.end());
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (std::size_t i = 0; i < spans.size();) {
        qsizetype begin = spans[i].first, end = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= end; ++i)
            end = std::max(end, spans[i].second);
        out.append(QStringView(text).sliced(at, begin - at));
        out.append(QStringView(net::Redaction::kMask));
        at = end;
    }
    out.append(QStringView(text).sliced(at));
    return out;
}

// The limit's matcher: Hyperscan's literal matcher over the answer's UTF-8 bytes, the forms as
// their UTF-8 bytes; compiled once, before the timing. The spans it finds, in the text's units.
class ByteSearch {
public:
    explicit ByteSearch(const QStringList &forms)
    {
        std::vector<QByteArray> utf8;
        std::vector<const char *> bytes;
        std::vector<std::size_t> lengths;
        std::vector<unsigned> ids, flags(std::size_t(forms.size()), 0);
        for (const QString &f : forms)
            utf8.push_back(f.toUtf8());
        for (const QByteArray &f : utf8) {
            bytes.push_back(f.constData());
            lengths.push_back(std::size_t(f.size()));
            ids.push_back(unsigned(ids.size()));
            m_lengths.push_back(f.size());
        }
        hs_compile_error_t *error = nullptr;
        if (hs_compile_lit_multi(bytes.data(), flags.data(), ids.data(), lengths.data(),
                unsigned(forms.size()), HS_MODE_BLOCK, nullptr, &m_database, &error)
            != HS_SUCCESS) {
            std::printf("ERROR: Hyperscan: %s\n", error ? error->message : "no database");
            hs_free_compile_error(error);
            return;
        }
        hs_alloc_scratch(m_database, &m_scratch);
    }
    ~ByteSearch()
    {
        hs_free_scratch(m_scratch);
        hs_free_database(m_database);
    }
    ByteSearch(const ByteSearch &) = delete;
    ByteSearch &operator=(const ByteSearch &) = delete;

    // The text with the forms found in its bytes masked.
    QString masked(const QByteArray &bytes, const QString &text) const
    {
        struct Found {
            const std::vector<qsizetype> &lengths;
            Spans spans;
        } found { m_lengths, {} };
        const auto onMatch = [](unsigned id, unsigned long long, unsigned long long to, unsigned,
                                 void *context) -> int {
            Found &f = *static_cast<Found *>(context);
            f.spans.emplace_back(qsizetype(to) - f.lengths[id], qsizetype(to));
            return 0;
        };
        if (!m_database
            || hs_scan(m_database, bytes.constData(), unsigned(bytes.size()), 0, m_scratch, onMatch,
                   &found)
                != HS_SUCCESS)
            return {};
        return maskedCopy(text, inUnits(bytes, std::move(found.spans)));
    }

private:
    // Byte offsets as the text's: the units before each, counted in the bytes between one and
    // the next (a UTF-8 sequence is one unit, two from four bytes on).
    static Spans inUnits(const QByteArray &bytes, Spans spans)
    {
        std::vector<qsizetype> offsets;
        for (const auto &[begin, end] : spans)
            offsets.insert(offsets.end(), { begin, end });
        std::sort(offsets.begin(), offsets.end());
        std::vector<std::pair<qsizetype, qsizetype>> units; // byte offset, unit offset
        const char *b = bytes.constData();
        qsizetype at = 0, count = 0;
        for (const qsizetype o : offsets) {
            count += unitsIn(b + at, o - at);
            at = o;
            units.emplace_back(o, count);
        }
        const auto unitOf = [&](qsizetype o) {
            return std::lower_bound(units.begin(), units.end(), std::pair { o, qsizetype(0) })
                ->second;
        };
        for (auto &[begin, end] : spans) {
            begin = unitOf(begin);
            end = unitOf(end);
        }
        return spans;
    }

    // The UTF-16 units of `n` bytes of UTF-8, eight bytes a step: every byte but a continuation
    // (10xxxxxx) begins a unit, a lead of four bytes (11110xxx) two. The processor's own count
    // of bits, where the build's baseline would call a library's.
    [[gnu::target("popcnt")]] static qsizetype unitsIn(const char *b, qsizetype n)
    {
        constexpr uint64_t kHigh = 0x8080808080808080ull;
        qsizetype count = n, i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, b + i, 8);
            const uint64_t continuation = w & kHigh & ~(w << 1);
            const uint64_t four = w & (w << 1) & (w << 2) & (w << 3) & kHigh;
            count += std::popcount(four) - std::popcount(continuation);
        }
        for (; i < n; ++i) {
            const auto c = static_cast<unsigned char>(b[i]);
            count += (c >= 0xF0) - ((c & 0xC0) == 0x80);
        }
        return count;
    }

    hs_database_t *m_database = nullptr;
    hs_scratch_t *m_scratch = nullptr;
    std::vector<qsizetype> m_lengths; // per form: its length in bytes
};

// A planner's answer of `mb` MB (characters), every secret echoed in several forms at its
// start, middle and end.
QString answerOf(int mb, const QStringList &secrets)
{
    const qsizetype size = qsizetype(mb) << 20;
    QString echoes;
    for (const QString &s : secrets) {
        const QStringList forms = literalForms(s);
        for (const qsizetype pick : { 0, 3, 5, 7, 9, 12 })
            echoes += QStringLiteral("{\"eco\":\"%1\"},").arg(forms.value(pick));
    }
    QString out = QStringLiteral("{\"success\":true,\"data\":[") + echoes;
    out.reserve(size + 4 * echoes.size());
    const QString record = QStringLiteral(
        "{\"id\":%1,\"placa\":\"ABC1D23\",\"motorista\":\"Jos\\u00e9 da Silva\",\"cliente\":"
        "\"Frigorífico São João Ltda\",\"lat\":-23.5505,\"lng\":-46.6333,\"peso\":1250.5,"
        "\"entregue\":false},");
    bool middle = false;
    for (int i = 0; out.size() < size; ++i) {
        out += record.arg(i);
        if (!middle && out.size() >= size / 2) {
            out += echoes;
            middle = true;
        }
    }
    return out + echoes + QStringLiteral("{}]}");
}

} // namespace

int main(int argc, char **argv)
{
    const auto [runs, sizes] = bench::runsAndSizesFromArguments(argc, argv, 5, { 1, 10, 60 }, 1024);
    // Both sides' copies from memory the process keeps: handed fresh pages by the system at each
    // copy, a side got the other's, warm, or new ones at random, and the page faults of a copy of
    // 60 MB outweighed either side's own work.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);

    bench::Report report;
    int status = 0;
    for (const int mb : sizes)
        for (const QStringList &secrets :
            { QStringList { kSenha }, QStringList { kSenha, kToken, kPar } }) {
            const QString text = answerOf(mb, secrets);
            QStringList forms;
            for (const QString &s : secrets)
                forms << literalForms(s);
            const std::string label = bench::grouped(mb) + " MB, "
                + (secrets.size() == 1 ? "1 secret" : std::to_string(secrets.size()) + " secrets");
            // The answer's bytes as they arrived, and the limit's matcher, made before the timing.
            const QByteArray bytes = text.toUtf8();
            const ByteSearch search(forms);
            // Warm: each side once, untimed; both must mask the same text. Let go before the
            // timing, as each side's copy is before the other runs, so both write into the same
            // warm memory.
            {
                const QString library = net::redact(text, secrets);
                const QString limit = search.masked(bytes, text);
                if (library.contains(kSenha) || library != limit) {
                    std::printf("ERROR: %s: the redaction and the matcher masked differently "
                                "(%lld and %lld characters)\n",
                        label.c_str(), (long long)library.size(), (long long)limit.size());
                    status = 1;
                }
            }
            const auto timed = [&](auto &&side, double &cpu, double &wall) {
                const double c0 = cpuMs(), w0 = wallMs();
                const qsizetype size = side().size();
                cpu = cpuMs() - c0;
                wall = wallMs() - w0;
                return size;
            };
            for (int run = 0; run < runs; ++run) {
                double libraryCpu = 0, libraryWall = 0, limitCpu = 0, limitWall = 0;
                const qsizetype a
                    = timed([&] { return net::redact(text, secrets); }, libraryCpu, libraryWall);
                const qsizetype b
                    = timed([&] { return search.masked(bytes, text); }, limitCpu, limitWall);
                report(label, bench::Clock::Cpu).add(libraryCpu, limitCpu);
                report(label, bench::Clock::Wall).add(libraryWall, limitWall);
                if (a != b) status = 1;
            }
        }
    return std::max(status, report.print());
}
