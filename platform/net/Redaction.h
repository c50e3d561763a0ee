#pragma once
// Takes the secrets of a call (passwords, tokens, credentials) out of what a peer sent back
// before any of it reaches an error text, a log row or the progress console.
//
// A peer that echoes a request may hand a secret back in any of the forms it travelled in or
// that its own stack produces: as it stands, XML/HTML-escaped (named entities or numeric
// character references, any mix), URL- or form-encoded, JSON-escaped, as "\xHH" bytes, in
// hexadecimal (either case, its bytes parted by ":", "-", "." or blanks as dumps write them), or
// base64'd (the Basic header's user:password among them), also where blanks wrap or part the
// base64 (MIME and .NET wrap at 76, an indented XML echo adds its indent); and in upper or lower
// case. Every such form is masked, wherever it starts.
// The text is masked before it is cut, so no prefix survives at the edge. The forms of the
// secrets are found by Vectorscan (Hyperscan's portable fork, which picks its code for the
// processor at run time) in one pass over the text: each form as it stands, where a hexadecimal
// or base64 form may start (its kind's automaton reads on from there), and the escapes that a
// form may be read through, around which the library's own automata read the text and its
// decoded readings (detail::Engine); a short text, the automata alone. So masking costs about
// what reading the text costs; a text to be cut is read only as far as the cut needs. A peer's
// answer that arrives as UTF-8 is masked in its bytes (half the memory of its text to read), and
// made text once, the masks laid as it is made.
//
// A secret shorter than kMinimumLength cannot be masked safely: its letters occur in ordinary
// text and its base64 has no fixed form. While the call holds one, the peer's text is not shown
// at all; the notice says why.
//
// Only the peer's text goes through here: the library's own words are never masked.

#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QExplicitlySharedDataPointer>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net {

namespace detail {
class RedactionForms;
}

class Redaction {
public:
    static constexpr qsizetype kMinimumLength = 6;

    Redaction();
    ~Redaction();
    Redaction(const Redaction &other);
    Redaction &operator=(const Redaction &other);

    static constexpr const char16_t *kMask = u"******";

    // A secret of the call; empty and blank values are ignored.
    void add(const QString &secret);
    // Secrets of the call, their forms made once for all of them.
    void add(const QStringList &secrets);
    // A user and password sent as credentials: the password, and the pair as the Basic header
    // carries it.
    void addCredentials(const QString &user, const QString &password);
    void add(const Redaction &other);
    // A field whose value is a secret wherever it stands, however short: the content of every
    // XML element of that local name (<token>…</token>, any prefix) and the value of every
    // header line of that name, any case ("Authorization: …"). For the library's own requests,
    // where the place of a secret is known and its value may be too short to mask by itself.
    void addField(const QString &name);

    bool isEmpty() const { return secrets_.isEmpty() && fields_.isEmpty(); }
    // A secret too short to mask is held: peerText() gives the notice only.
    bool holdsShortSecret() const;

    // The peer's text with every form of every secret masked, then cut to `limit` characters
    // (no cut when negative). With a limit only the start of the text that the cut keeps is
    // read.
    QString peerText(const QString &text, qsizetype limit = -1) const;
    // The same of a peer's text as it arrived, in UTF-8: what peerText(QString::fromUtf8(utf8),
    // limit) gives, its forms found in the bytes and the text made once, with the masks laid
    // as it is made; with a limit only the bytes that the cut keeps are read and made text.
    // Bytes that are no valid UTF-8 are masked in the text made of them.
    QString peerTextFromUtf8(QByteArrayView utf8, qsizetype limit = -1) const;
    // The same, or none where the bytes read are no valid UTF-8: for a caller whose decoder
    // makes of broken bytes another text than QString::fromUtf8 does.
    std::optional<QString> peerTextOfValidUtf8(QByteArrayView utf8, qsizetype limit = -1) const;
    // What a peer's excerpt is replaced with while a short secret is held.
    static QString omittedNotice();
    // A text of mixed origin (the library's words around a peer's excerpt that went through
    // peerText() already): the forms of the secrets long enough to mask, masked; nothing dropped.
    // A text handed over (moved in) is masked in its own memory where the masks take no more
    // room than what they replace, so a large one is not held twice.
    QString masked(QString text) const;
    // The same, cut to `limit` characters; only the start that the cut keeps is read.
    QString masked(const QString &text, qsizetype limit) const;

private:
    QString mask(QString text) const;
    QString maskedStart(const QString &text, qsizetype limit) const;
    void rebuild();
    QStringList secrets_; // longest first
    QStringList fields_;
    // Each field's two expressions (its elements, its header lines).
    QList<QRegularExpression> fieldPatterns_;
    // The automaton of the secrets' forms, shared by the copies of this object.
    QExplicitlySharedDataPointer<const detail::RedactionForms> forms_;
};

namespace detail {
// What finds the secrets' forms in a redaction made from here on. Vectorscan: its database
// compiled when the redaction first masks a text (some tens of milliseconds), the library's own
// automata reading only the stretches around the escapes that a form may be read through.
// Automata: those automata alone, over the whole text (what the tests and the fuzz target hold
// Vectorscan to). Automatic, the default: Vectorscan for a text of kEngineFrom bytes or more,
// and for any text once its database is compiled; the automata for a shorter one, which they
// read in less time than the database takes to compile.
enum class Engine { Automatic, Vectorscan, Automata };
constexpr qsizetype kEngineFrom = qsizetype(1) << 20;
void setEngine(Engine engine);
// Vectorscan's code path for a redaction made from here on: the one it picks for this
// processor (Native, the default), or the one it has for a narrower kind (each database then
// compiled for that kind), to measure and test each on one machine. False, and nothing changed,
// where this processor or the library lacks that path.
enum class ScanPath { Native, Avx512, Avx2, Sse42 };
bool setScanPath(ScanPath path);
// The engine and code path of a redaction made now, as a benchmark's output names them.
std::string engineName();
// The text of UTF-8 bytes with the spans of bytes (in any order, overlapping or touching ones as
// one mask) masked: the pieces between them decoded once into the text's one block, the masks
// laid between; none where the bytes are no valid UTF-8 (peerTextFromUtf8 masks its own spans
// so, and a benchmark's limit writes the same text with it).
std::optional<QString> maskedUtf8(
    QByteArrayView utf8, std::vector<std::pair<qsizetype, qsizetype>> spans);
} // namespace detail

// For a log writer: `text` (a peer's answer, a request it echoed) with every form of every one
// of `secrets` masked, then cut to `limit` characters; the notice alone while one of them is too
// short to mask. Empty secrets are ignored.
QString redact(const QString &text, const QStringList &secrets, qsizetype limit = -1);

} // namespace net
