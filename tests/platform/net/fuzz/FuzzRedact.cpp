// Fuzz target: the masking (as net::redact masks) against a plain reference, and Vectorscan's
// engine against the automata over the whole text. Three readings of each input's first kInputBytes
// bytes:
// - Built: secrets and a text drawn from letters in which no secret can take any form but its
//   own (no '&', '%', '\', no hexadecimal digit, and no run of the letters is base64 of a secret,
//   whose every group holds a character outside them), the secrets written among them in any
//   case: there the masking must give exactly what the
//   reference gives - every occurrence of a secret, in any case, masked (overlapping or touching
//   ones as one mask), then the text cut - or the notice while a secret is too short to mask.
// - Raw: the bytes as text, with secrets taken out of the text itself: no occurrence of a secret
//   long enough to mask is left in what the masking gives, and nothing longer than the cut.
// - Engine: the bytes as text, and as they arrived (Redaction::peerTextFromUtf8, broken sequences
//   and all), masked by Vectorscan's engine for one of two sets of secrets (the first byte says
//   which: escapes and marks of their own, letters that fold, beyond the basic plane, the built
//   reading's letters), whole and cut: what the automata over the whole text give. Each set's
//   redactions are made once (Vectorscan's database takes milliseconds to compile).
// In the built and raw readings too, the bytes masked as they arrive give what the text made of
// them gives.
// A mismatch aborts (a crash for the fuzzer).
#include "net/Redaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void mismatch(const char *what, const QString &text, const QStringList &secrets,
    qsizetype limit, const QString &got, const QString &expected)
{
    std::fprintf(stderr, "%s\ntext: %s\nsecrets: %s\nlimit: %lld\ngot: %s\nexpected: %s\n", what,
        qPrintable(text), qPrintable(secrets.join(u" | ")), static_cast<long long>(limit),
        qPrintable(got), qPrintable(expected));
    std::abort();
}

char16_t folded(QChar c)
{
    return QChar::toCaseFolded(c.unicode());
}

bool occursAt(const QString &text, qsizetype at, const QString &secret)
{
    if (at + secret.size() > text.size()) return false;
    for (qsizetype k = 0; k < secret.size(); ++k)
        if (folded(text[at + k]) != folded(secret[k])) return false;
    return true;
}

// The reference: every occurrence of every secret, in any case, masked; spans that overlap or
// touch make one mask; then the cut.
QString reference(const QString &text, const QStringList &secrets, qsizetype limit)
{
    bool held = false;
    for (const QString &s : secrets)
        held = held
            || (!s.trimmed().isEmpty() && s.trimmed().size() < net::Redaction::kMinimumLength);
    if (held && !text.isEmpty()) return net::Redaction::omittedNotice();
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (const QString &s : secrets) {
        if (s.trimmed().isEmpty()) continue;
        for (qsizetype at = 0; at < text.size(); ++at)
            if (occursAt(text, at, s)) spans.emplace_back(at, at + s.size());
    }
    std::sort(spans.begin(), spans.end());
    QString out;
    qsizetype at = 0;
    for (std::size_t i = 0; i < spans.size();) {
        const qsizetype begin = spans[i].first;
        qsizetype end = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= end; ++i)
            end = std::max(end, spans[i].second);
        out += QStringView(text).sliced(at, begin - at);
        out += QStringView(net::Redaction::kMask);
        at = end;
    }
    out += QStringView(text).sliced(at);
    return limit >= 0 ? out.left(limit) : out;
}

// Reads the input a byte at a time; past its end, zeros.
struct Bytes {
    const std::uint8_t *p;
    std::size_t n;
    std::uint8_t next()
    {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

// Only the start of an input is read: what the masking does to a longer text it does to a
// shorter one, and an input of a few kilobytes is masked many times a millisecond.
constexpr std::size_t kInputBytes = 4096;

// The text masked, as net::redact masks it; the bytes masked as they arrive must give the same.
QString maskedBoth(
    const QByteArray &bytes, const QString &text, const QStringList &secrets, qsizetype limit)
{
    net::Redaction r;
    r.add(secrets);
    const QString ofText = r.peerText(text, limit);
    const QString got = r.peerTextFromUtf8(bytes, limit);
    if (got != ofText) mismatch("the bytes masked otherwise", text, secrets, limit, got, ofText);
    return ofText;
}

// A set of secrets, masked by the engine and by the automata alone.
struct Engines {
    QStringList secrets;
    net::Redaction engine, automata;
};

const std::vector<Engines> &engines()
{
    static const std::vector<Engines> made = [] {
        // Two sets (a database compiles in tens of milliseconds, more under the sanitizer):
        // escapes, marks and a letter beyond ASCII of their own, letters that fold, a character
        // beyond the basic plane; backslashes and percents, the built reading's letters, digits
        // that are hexadecimal.
        const std::vector<QStringList> sets
            = { { QStringLiteral(u"s3nh@<&>\"é"), QStringLiteral("Kasksks1"),
                    QStringLiteral(u"chave\U0001F511x9") },
                  { QStringLiteral("a\\b%c&d\\e"), QStringLiteral(u"xyz-çx"),
                      QStringLiteral("0123456789abcdef") } };
        std::vector<Engines> out;
        for (const QStringList &secrets : sets) {
            Engines e { secrets, {}, {} };
            for (const auto &[engine, into] :
                { std::pair { net::detail::Engine::Vectorscan, &e.engine },
                    std::pair { net::detail::Engine::Automata, &e.automata } }) {
                net::detail::setEngine(engine);
                into->add(secrets);
            }
            net::detail::setEngine(net::detail::Engine::Automatic);
            out.push_back(std::move(e));
        }
        return out;
    }();
    return made;
}

void byEngine(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) return;
    const Engines &e = engines()[data[0] % engines().size()];
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    const qsizetype limit = size > 1 && data[1] % 2 ? qsizetype(data[1]) : -1;
    for (const qsizetype cut : { qsizetype(-1), limit }) {
        const QString expected = e.automata.peerText(text, cut);
        const QString got = e.engine.peerText(text, cut);
        if (got != expected)
            mismatch("the engine masked otherwise", text, e.secrets, cut, got, expected);
        const QString fromBytes = e.engine.peerTextFromUtf8(bytes, cut);
        const QString expectedFromBytes = e.automata.peerTextFromUtf8(bytes, cut);
        if (fromBytes != expectedFromBytes)
            mismatch("the engine masked the bytes otherwise", text, e.secrets, cut, fromBytes,
                expectedFromBytes);
        if (fromBytes != expected)
            mismatch("the bytes masked otherwise", text, e.secrets, cut, fromBytes, expected);
    }
}

void built(Bytes in)
{
    static const QString kSecretLetters = QStringLiteral(u"xyz-ç");
    static const QString kTextLetters = QStringLiteral(u"xyzXYZ-. çÇ");
    const std::uint8_t head = in.next();
    QStringList secrets;
    for (int i = 0, count = 1 + head % 3; i < count; ++i) {
        QString s;
        for (int k = 0, length = 1 + in.next() % 12; k < length; ++k)
            s += kSecretLetters[in.next() % kSecretLetters.size()];
        secrets << s;
    }
    // The text: letters, and now and then a secret whose letters each byte of a mask puts in
    // capitals or not (a byte of 0xC0 or more says which secret).
    QString text;
    while (in.n > 0) {
        const std::uint8_t b = in.next();
        if (b < 0xC0) {
            text += kTextLetters[b % kTextLetters.size()];
            continue;
        }
        const QString &s = secrets[b % secrets.size()];
        const std::uint8_t capitals = in.next();
        for (qsizetype k = 0; k < s.size(); ++k)
            text += (capitals >> (k % 8)) & 1 ? s[k].toUpper() : s[k];
    }
    const qsizetype limit = (head / 3) % 2 ? -1 : qsizetype(head / 6);
    const QString got = maskedBoth(text.toUtf8(), text, secrets, limit);
    const QString expected = reference(text, secrets, limit);
    if (got != expected) mismatch("built text", text, secrets, limit, got, expected);
}

void raw(const std::uint8_t *data, std::size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (text.isEmpty()) return;
    // Secrets out of the text itself, where the first units say.
    QStringList secrets;
    for (int i = 0; i < 3 && i < text.size(); ++i) {
        const qsizetype from = text[i].unicode() % text.size();
        const qsizetype length = 6 + text[i].unicode() % 10;
        const QString s = text.mid(from, length);
        if (s.size() >= net::Redaction::kMinimumLength && !s.contains(u'*')
            && s.trimmed().size() >= net::Redaction::kMinimumLength)
            secrets << s;
    }
    const qsizetype limit = text[0].unicode() % 2 ? -1 : qsizetype(text[0].unicode() % 300);
    const QString got
        = maskedBoth(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)),
            text, secrets, limit);
    if (limit >= 0 && got.size() > limit)
        mismatch("longer than the cut", text, secrets, limit, got, {});
    for (const QString &s : secrets)
        for (qsizetype at = 0; at < got.size(); ++at)
            if (occursAt(got, at, s)) mismatch("a secret left", text, secrets, limit, got, s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    size = std::min(size, kInputBytes);
    built(Bytes { data, size });
    raw(data, size);
    byEngine(data, size);
    return 0;
}
