// Masking a service's answer (net::redact: its automaton of the secrets' forms made, the whole
// text read, the masked text written) beside the least a program does for the same result: the
// same text searched for the same secrets' encoded forms, each as a literal string, and the
// masked text written from what it found. The search is the faster, run by run, of two
// multi-pattern matchers timed in the same run: Hyperscan (its literal matcher, vectorised) over
// the text's UTF-16 bytes, and Aho-Corasick over its UTF-16 units (one table step a unit). Every
// side makes its matcher in the run, reads the same text and writes a copy of it with the same
// spans masked; each side runs once untimed first, then in turn with the others, so all are
// equally warm.
//
// The answer is a planner's JSON list of routes (accented names, a JSON escape in every record)
// of N MB, with every secret echoed in several of its forms at its start, middle and end. The
// secrets are the password alone, or the three the monitoring log holds: the password, a token
// and the Basic pair.
//
//   bench_net_redaction [--runs N] [MB...]   (default 5 runs, 1 10 60 MB)
// Prints each case's runs as every benchmark does (bench/support/Runs.h), on the CPU clock of
// the process and on the wall clock, and each matcher's median beside it. Exits with 1 when a
// case failed, or when the sides did not mask the same text.
#include "net/Redaction.h"

#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <hs/hs.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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

// One matcher of the limit: Aho-Corasick over UTF-16 units, every transition resolved, the forms'
// units as classes (one table step a unit); the spans it finds masked into a copy of the text.
class PlainSearch {
public:
    explicit PlainSearch(const QStringList &forms)
        : m_class(0x10000, 0)
    {
        for (const QString &f : forms)
            for (const QChar c : f)
                if (!m_class[c.unicode()]) m_class[c.unicode()] = uint16_t(m_classes++);
        m_next.assign(m_classes, -1);
        m_length.assign(1, 0);
        for (const QString &f : forms) {
            int s = 0;
            for (const QChar c : f) {
                const std::size_t at = std::size_t(s) * m_classes + m_class[c.unicode()];
                if (m_next[at] < 0) {
                    m_next[at] = int(m_length.size());
                    m_length.push_back(0);
                    m_next.resize(m_next.size() + m_classes, -1);
                }
                s = m_next[std::size_t(s) * m_classes + m_class[c.unicode()]];
            }
            m_length[std::size_t(s)] = std::max(m_length[std::size_t(s)], int(f.size()));
        }
        std::vector<int> fail(m_length.size(), 0), queue;
        for (uint32_t k = 0; k < m_classes; ++k) {
            int &t = m_next[k];
            if (t < 0)
                t = 0;
            else
                queue.push_back(t);
        }
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const int u = queue[q];
            for (uint32_t k = 0; k < m_classes; ++k) {
                int &t = m_next[std::size_t(u) * m_classes + k];
                const int via = m_next[std::size_t(fail[std::size_t(u)]) * m_classes + k];
                if (t < 0) {
                    t = via;
                } else {
                    fail[std::size_t(t)] = via;
                    m_length[std::size_t(t)]
                        = std::max(m_length[std::size_t(t)], m_length[std::size_t(via)]);
                    queue.push_back(t);
                }
            }
        }
        // Rows by offset.
        for (int &t : m_next)
            t *= int(m_classes);
    }

    QString masked(const QString &text) const
    {
        Spans spans;
        const char16_t *t = QStringView(text).utf16();
        const int *next = m_next.data();
        const uint16_t *cls = m_class.data();
        int s = 0;
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            s = next[s + cls[t[i]]];
            if (const int length = m_length[std::size_t(s) / m_classes]) [[unlikely]]
                spans.emplace_back(i + 1 - length, i + 1);
        }
        return maskedCopy(text, std::move(spans));
    }

private:
    std::vector<uint16_t> m_class; // 0: no form's unit
    uint32_t m_classes = 1;
    std::vector<int> m_next;
    std::vector<int> m_length; // per state: the longest form that ends there
};

// The other matcher: Hyperscan's literal matcher over the text's bytes, the forms as their
// UTF-16 bytes; a match that starts inside a unit is none.
class VectorSearch {
public:
    explicit VectorSearch(const QStringList &forms)
    {
        std::vector<const char *> bytes;
        std::vector<std::size_t> lengths;
        std::vector<unsigned> ids, flags(std::size_t(forms.size()), 0);
        for (const QString &f : forms) {
            bytes.push_back(reinterpret_cast<const char *>(f.utf16()));
            lengths.push_back(std::size_t(f.size()) * 2);
            ids.push_back(unsigned(ids.size()));
            m_units.push_back(f.size());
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
    ~VectorSearch()
    {
        hs_free_scratch(m_scratch);
        hs_free_database(m_database);
    }
    VectorSearch(const VectorSearch &) = delete;
    VectorSearch &operator=(const VectorSearch &) = delete;

    QString masked(const QString &text) const
    {
        struct Found {
            const std::vector<qsizetype> &units;
            Spans spans;
        } found { m_units, {} };
        const auto onMatch = [](unsigned id, unsigned long long, unsigned long long to, unsigned,
                                 void *context) -> int {
            Found &f = *static_cast<Found *>(context);
            if (to % 2 == 0) {
                const qsizetype end = qsizetype(to / 2);
                f.spans.emplace_back(end - f.units[id], end);
            }
            return 0;
        };
        if (!m_database
            || hs_scan(m_database, reinterpret_cast<const char *>(text.utf16()),
                   unsigned(text.size() * 2), 0, m_scratch, onMatch, &found)
                != HS_SUCCESS)
            return {};
        return maskedCopy(text, std::move(found.spans));
    }

private:
    hs_database_t *m_database = nullptr;
    hs_scratch_t *m_scratch = nullptr;
    std::vector<qsizetype> m_units; // per form: its length in units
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
            // Warm: each side once, untimed; all must mask the same text.
            const QString library = net::redact(text, secrets);
            const QString vector = VectorSearch(forms).masked(text);
            const QString plain = PlainSearch(forms).masked(text);
            if (library.contains(kSenha) || library != vector || library != plain) {
                std::printf("ERROR: %s: the redaction and the matchers masked differently "
                            "(%lld, %lld and %lld characters)\n",
                    label.c_str(), (long long)library.size(), (long long)vector.size(),
                    (long long)plain.size());
                status = 1;
            }
            std::vector<double> vectorMs, plainMs;
            for (int run = 0; run < runs; ++run) {
                double c0 = cpuMs(), w0 = wallMs();
                const QString a = net::redact(text, secrets);
                const double libraryCpu = cpuMs() - c0, libraryWall = wallMs() - w0;
                c0 = cpuMs();
                w0 = wallMs();
                const QString b = VectorSearch(forms).masked(text);
                const double vectorCpu = cpuMs() - c0, vectorWall = wallMs() - w0;
                c0 = cpuMs();
                w0 = wallMs();
                const QString c = PlainSearch(forms).masked(text);
                const double plainCpu = cpuMs() - c0, plainWall = wallMs() - w0;
                // The limit is the faster matcher of this run, on each clock.
                report(label, bench::Clock::Cpu).add(libraryCpu, std::min(vectorCpu, plainCpu));
                report(label, bench::Clock::Wall).add(libraryWall, std::min(vectorWall, plainWall));
                vectorMs.push_back(vectorWall);
                plainMs.push_back(plainWall);
                if (a.size() != b.size() || a.size() != c.size()) status = 1;
            }
            std::printf("%s: matchers [wall]: Hyperscan %.1f ms median, %.1f ms worst; "
                        "Aho-Corasick %.1f ms median, %.1f ms worst\n",
                label.c_str(), bench::median(vectorMs), bench::worst(vectorMs),
                bench::median(plainMs), bench::worst(plainMs));
        }
    return std::max(status, report.print());
}
