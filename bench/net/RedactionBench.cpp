// Masking a service's answer from its bytes as they arrived (UTF-8) to the masked text, as the
// library does with an answer's body (net::Response::peerText, Redaction::peerTextFromUtf8):
// every form of the secrets found in the bytes, the text made once with the masks laid as it is
// made. The redaction is made before the timing, as the library makes it when a call's secrets
// are known and uses it for each of the call's answers (IntegrationLog, THTTPRIO); the time it
// takes to make is printed on a line of its own. Beside it the least a program does for the same
// result: the same secrets' encoded forms, each as a literal string, searched for by the fastest
// matcher at hand, Vectorscan's literal matcher, over the same bytes on the same code path, its
// database compiled before the timing (its time printed too); and the same masked text made from
// the spans it found, by the same code (net::detail::maskedUtf8). Each side runs once untimed
// first, then in turn with the other, so both are equally warm. The redaction of the text made
// first (peerText, UTF-16) is timed in the same runs against the same limit, a case of its own.
//
// The answer is a planner's JSON list of routes (accented names, a JSON escape in every record)
// of N MB, with every secret echoed in several of its forms at its start, middle and end. The
// secrets are the password alone, or the three the monitoring log holds: the password, a token
// and the Basic pair.
//
//   bench_net_redaction [--runs N] [--scan native|avx512|avx2|sse42] [MB...]
//   (default 5 runs, 1 10 60 MB; --scan: Vectorscan's code path, for the library and the limit
//   alike: the processor's own (native, the default) or the one for a narrower processor, its
//   databases compiled for that one, to measure each kind on one machine)
// Prints each case's runs as every benchmark does (bench/support/Runs.h), on the CPU clock of
// the process and on the wall clock. Exits with 1 when a case failed, or when the sides (and the
// redaction of the text) did not mask the same text.
#include "net/Redaction.h"

#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <dlfcn.h>
#include <hs/hs.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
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

// The code path of --scan for the limit's matcher: the scan Vectorscan has for that processor
// kind and the platform its database is compiled for (none: this processor's own), as the
// library takes them.
struct Path {
    decltype(&hs_scan) scan = &hs_scan;
    std::optional<hs_platform_info_t> platform;
};

Path pathOf(std::string_view name)
{
    const std::pair<std::string_view, std::pair<const char *, unsigned long long>> known[]
        = { { "avx512", { "avx512_hs_scan", HS_CPU_FEATURES_AVX2 | HS_CPU_FEATURES_AVX512 } },
              { "avx2", { "avx2_hs_scan", HS_CPU_FEATURES_AVX2 } },
              { "sse42", { "corei7_hs_scan", 0 } } };
    for (const auto &[kind, at] : known)
        if (kind == name) {
            hs_platform_info_t platform {};
            platform.tune = HS_TUNE_FAMILY_GENERIC;
            platform.cpu_features = at.second;
            return { reinterpret_cast<decltype(&hs_scan)>(dlsym(RTLD_DEFAULT, at.first)),
                platform };
        }
    return {};
}

Path g_path;

// The limit's matcher: Vectorscan's literal matcher over the answer's UTF-8 bytes, the forms as
// their UTF-8 bytes; compiled once, before the timing.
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
                unsigned(forms.size()), HS_MODE_BLOCK,
                g_path.platform ? &*g_path.platform : nullptr, &m_database, &error)
            != HS_SUCCESS) {
            std::printf("ERROR: Vectorscan: %s\n", error ? error->message : "no database");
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

    // The text of the bytes with the forms found in them masked.
    QString masked(const QByteArray &bytes) const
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
            || g_path.scan(m_database, bytes.constData(), unsigned(bytes.size()), 0, m_scratch,
                   onMatch, &found)
                != HS_SUCCESS)
            return {};
        // The same masked text as the library's, written by the same code.
        return net::detail::maskedUtf8(bytes, std::move(found.spans)).value_or(QString());
    }

private:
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
    // The engine whatever the text's size, its databases compiled when first used (the "made"
    // line's figure).
    net::detail::setEngine(net::detail::Engine::Vectorscan);
    std::vector<char *> rest(argv, argv + argc);
    for (auto at = rest.begin() + 1; at != rest.end() && at + 1 != rest.end(); ++at)
        if (std::string_view(*at) == "--scan") {
            using net::detail::ScanPath;
            const std::pair<std::string_view, ScanPath> scans[]
                = { { "native", ScanPath::Native }, { "avx512", ScanPath::Avx512 },
                      { "avx2", ScanPath::Avx2 }, { "sse42", ScanPath::Sse42 } };
            const auto scan = std::find_if(std::begin(scans), std::end(scans),
                [&](const auto &s) { return s.first == at[1]; });
            if (scan == std::end(scans)) {
                std::fprintf(stderr, "--scan: native, avx512, avx2 or sse42\n");
                return 2;
            }
            if (!net::detail::setScanPath(scan->second)) {
                std::fprintf(
                    stderr, "--scan %s: this processor or Vectorscan lacks that path\n", at[1]);
                return 2;
            }
            g_path = pathOf(scan->first);
            rest.erase(at, at + 2);
            break;
        }
    const auto [runs, sizes]
        = bench::runsAndSizesFromArguments(int(rest.size()), rest.data(), 5, { 1, 10, 60 }, 1024);
    // Both sides' copies from memory the process keeps: handed fresh pages by the system at each
    // copy, a side got the other's, warm, or new ones at random, and the page faults of a copy of
    // 60 MB outweighed either side's own work.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);

    std::printf("engine: %s; the limit on the same code path\n", net::detail::engineName().c_str());
    bench::Report report;
    int status = 0;
    const auto timed = [&](auto &&side, double &cpu, double &wall) {
        const double c0 = cpuMs(), w0 = wallMs();
        const qsizetype size = side().size();
        cpu = cpuMs() - c0;
        wall = wallMs() - w0;
        return size;
    };
    for (const int mb : sizes)
        for (const QStringList &secrets :
            { QStringList { kSenha }, QStringList { kSenha, kToken, kPar } }) {
            const QString text = answerOf(mb, secrets);
            QStringList forms;
            for (const QString &s : secrets)
                forms << literalForms(s);
            const std::string label = bench::grouped(mb) + " MB, "
                + (secrets.size() == 1 ? "1 secret" : std::to_string(secrets.size()) + " secrets");
            // The answer's bytes as they arrived; the library's redaction, made when a call's
            // secrets are known and used for each of its answers, and the limit's matcher: both
            // made before the timing, each timed apart here.
            const QByteArray bytes = text.toUtf8();
            std::vector<double> madeMs, compiledMs;
            for (int run = 0; run < std::max(runs, 1); ++run) {
                double cpu = 0, wall = 0;
                timed(
                    [&] {
                        net::Redaction r;
                        for (const QString &s : secrets)
                            r.add(s);
                        // Its databases are compiled when it first masks.
                        return r.peerTextFromUtf8("x") + r.peerText(QStringLiteral("x"));
                    },
                    cpu, wall);
                madeMs.push_back(wall);
                timed(
                    [&] {
                        const ByteSearch made(forms);
                        return QString();
                    },
                    cpu, wall);
                compiledMs.push_back(wall);
            }
            std::printf(
                "%s: made outside the timing: the redaction and its two databases in %.3f ms, "
                "the limit's database in %.3f ms (wall, median of %d)\n",
                label.c_str(), bench::median(madeMs), bench::median(compiledMs), std::max(runs, 1));
            const ByteSearch search(forms);
            net::Redaction prepared;
            for (const QString &s : secrets)
                prepared.add(s);
            // Warm: each side once, untimed; both must mask the same text, and the same as the
            // redaction of the text made first. Let go before the timing, as each side's copy is
            // before the other runs, so both write into the same warm memory.
            {
                const QString library = prepared.peerTextFromUtf8(bytes);
                const QString limit = search.masked(bytes);
                const QString ofText = prepared.peerText(text);
                if (library.contains(kSenha) || library != limit || library != ofText) {
                    std::printf("ERROR: %s: the redaction and the matcher masked differently "
                                "(%lld, %lld and %lld from the text)\n",
                        label.c_str(), (long long)library.size(), (long long)limit.size(),
                        (long long)ofText.size());
                    status = 1;
                }
            }
            for (int run = 0; run < runs; ++run) {
                double libraryCpu = 0, libraryWall = 0, limitCpu = 0, limitWall = 0, cpu = 0,
                       wall = 0;
                const qsizetype a = timed(
                    [&] { return prepared.peerTextFromUtf8(bytes); }, libraryCpu, libraryWall);
                const qsizetype b
                    = timed([&] { return search.masked(bytes); }, limitCpu, limitWall);
                timed([&] { return prepared.peerText(text); }, cpu, wall);
                report(label, bench::Clock::Cpu).add(libraryCpu, limitCpu);
                report(label, bench::Clock::Wall).add(libraryWall, limitWall);
                report(label + ", the text made first", bench::Clock::Wall).add(wall, limitWall);
                if (a != b) status = 1;
            }
        }
    return std::max(status, report.print());
}
