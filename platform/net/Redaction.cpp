#include "net/Redaction.h"

#include <QByteArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <utility>
#include <vector>

namespace net {

namespace {

// One character of a decoded view of a text, and the span of the text it was decoded from.
struct Unit {
    qsizetype begin;
    qsizetype end;
    char16_t c;
    char16_t alt; // a second reading ('+' is a space in form encoding)
};
using View = std::vector<Unit>;

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// A byte escaped as "%HH" (width 3) or "\xHH" (width 4): its value, or -1.
int hexByteAt(const QString &s, qsizetype i, qsizetype width)
{
    if (i + width > s.size()) return -1;
    if (width == 3 ? s[i] != u'%' : (s[i] != u'\\' || s[i + 1] != u'x')) return -1;
    const int hi = hexValue(s[i + width - 2]), lo = hexValue(s[i + width - 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

void appendCodePoint(View &out, qsizetype begin, qsizetype end, char32_t cp)
{
    if (cp > 0xFFFF && cp <= 0x10FFFF) {
        const char16_t hi = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        const char16_t lo = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        out.push_back({ begin, end, hi, hi });
        out.push_back({ begin, end, lo, lo });
    } else {
        out.push_back({ begin, end, char16_t(cp), char16_t(cp) });
    }
}

// "&amp;", "&#38;", "&#x26;": the character and the reference's length, or 0.
qsizetype characterReference(const QString &s, qsizetype i, char32_t &cp)
{
    const qsizetype semi = s.indexOf(u';', i + 1);
    if (semi < 0 || semi - i > 12) return 0;
    const QStringView body = QStringView(s).sliced(i + 1, semi - i - 1);
    if (body.startsWith(u'#')) {
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const QStringView digits = body.sliced(hex ? 2 : 1);
        bool ok = false;
        const uint v = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok || digits.isEmpty() || v > 0x10FFFF) return 0;
        cp = v;
        return semi - i + 1;
    }
    static const std::pair<const char16_t *, char32_t> kNamed[] = { { u"amp", '&' }, { u"lt", '<' },
        { u"gt", '>' }, { u"quot", '"' }, { u"apos", '\'' }, { u"nbsp", 0xA0 } };
    for (const auto &[name, value] : kNamed)
        if (body.compare(QStringView(name), Qt::CaseInsensitive) == 0) {
            cp = value;
            return semi - i + 1;
        }
    return 0;
}

// A run of %HH (or \xHH) bytes that makes one UTF-8 character: the character and the run's
// length, or 0.
qsizetype escapedUtf8(const QString &s, qsizetype i, qsizetype width, char32_t &cp)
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
qsizetype jsonEscape(const QString &s, qsizetype i, char32_t &cp)
{
    if (i + 1 >= s.size()) return 0;
    const char16_t next = s[i + 1].unicode();
    if (next == u'u') {
        if (i + 6 > s.size()) return 0;
        uint v = 0;
        for (qsizetype k = i + 2; k < i + 6; ++k) {
            const int h = hexValue(s[k]);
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

bool needsDecoding(QStringView s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'&' || u == u'%' || u == u'\\' || u == u'+') return true;
    }
    return false;
}

// The text with every escape of the kinds above read as the character it stands for.
View decode(const QString &s)
{
    View out;
    out.reserve(std::size_t(s.size()));
    for (qsizetype i = 0; i < s.size();) {
        const char16_t u = s[i].unicode();
        char32_t cp = 0;
        qsizetype n = 0;
        if (u == u'&')
            n = characterReference(s, i, cp);
        else if (u == u'%')
            n = escapedUtf8(s, i, 3, cp);
        else if (u == u'\\') {
            n = jsonEscape(s, i, cp);
            // C's and Python's "\xHH" bytes.
            if (n == 0) n = escapedUtf8(s, i, 4, cp);
        }
        if (n > 0) {
            appendCodePoint(out, i, i + n, cp);
            i += n;
        } else {
            out.push_back({ i, i + 1, u, u == u'+' ? u' ' : u });
            ++i;
        }
    }
    return out;
}

QString textOf(const View &v)
{
    QString s;
    s.reserve(qsizetype(v.size()));
    for (const Unit &u : v)
        s.append(QChar(u.c));
    return s;
}

// A view of a view, its spans taken back to the first text.
View decodeAgain(const View &first)
{
    View second = decode(textOf(first));
    for (Unit &u : second) {
        u.begin = first[std::size_t(u.begin)].begin;
        u.end = first[std::size_t(u.end - 1)].end;
    }
    return second;
}

// The text as it stands, one unit per character.
View identity(QStringView s)
{
    View out;
    out.reserve(std::size_t(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i)
        out.push_back({ i, i + 1, s[i].unicode(), s[i].unicode() });
    return out;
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

// A view without its blanks: base64 has none of its own, so base64 that MIME or .NET wrapped
// (at 76 letters), indented in an XML echo or parted by a space reads whole.
View withoutBlanks(const View &v)
{
    View out;
    out.reserve(v.size());
    for (const Unit &u : v)
        if (!isBlank(u.c)) out.push_back(u);
    return out;
}

// A view without the separators of a hex dump, its digits in lower case.
View hexDigits(const View &v)
{
    View out;
    out.reserve(v.size());
    for (Unit u : v) {
        if (isHexSeparator(u.c)) continue;
        if (u.c >= u'A' && u.c <= u'F') u.c = char16_t(u.c - u'A' + u'a');
        u.alt = u.c;
        out.push_back(u);
    }
    return out;
}

using Span = std::pair<qsizetype, qsizetype>;

char16_t folded(char16_t c)
{
    return c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) : QChar::toCaseFolded(c);
}

// Every place of the view that reads `form`; with `anyCase`, in any letter case (the form then
// given case-folded).
void findIn(const View &view, const QString &form, std::vector<Span> &spans, bool anyCase = false)
{
    const std::size_t m = std::size_t(form.size());
    if (m == 0 || view.size() < m) return;
    const auto same
        = [anyCase](char16_t t, char16_t f) { return t == f || (anyCase && folded(t) == f); };
    for (std::size_t p = 0; p + m <= view.size(); ++p) {
        std::size_t k = 0;
        while (k < m
            && (same(view[p + k].c, form[qsizetype(k)].unicode())
                || same(view[p + k].alt, form[qsizetype(k)].unicode())))
            ++k;
        if (k == m) spans.emplace_back(view[p].begin, view[p + m - 1].end);
    }
}

void findRaw(QStringView text, const QString &form, std::vector<Span> &spans,
    Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (qsizetype at = text.indexOf(form, 0, cs); at >= 0; at = text.indexOf(form, at + 1, cs))
        spans.emplace_back(at, at + form.size());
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
// Texts longer than this are masked a window at a time, so that the decoded views stay small
// whatever the text's size.
constexpr qsizetype kWindow = 1 << 16;

} // namespace

void Redaction::add(const QString &secret)
{
    for (const QString &s : { secret, secret.trimmed() }) {
        if (s.trimmed().isEmpty() || secrets_.contains(s)) continue;
        secrets_.append(s);
    }
    std::stable_sort(secrets_.begin(), secrets_.end(),
        [](const QString &a, const QString &b) { return a.size() > b.size(); });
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
    if (!name.trimmed().isEmpty() && !fields_.contains(name.trimmed()))
        fields_.append(name.trimmed());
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
    // A mask never shortens a form to less than a sixteenth of it ("\xHH" bytes), so the start
    // of the text decides everything the cut keeps.
    const QString masked = mask(limit >= 0 ? whole.left(limit * 16 + 1024) : whole);
    return limit >= 0 ? masked.left(limit) : masked;
}

QString Redaction::masked(const QString &text) const
{
    return isEmpty() || text.isEmpty() ? text : mask(text);
}

void Redaction::findFields(const QString &text, std::vector<Span> &spans) const
{
    for (const QString &field : fields_) {
        const QString name = QRegularExpression::escape(field);
        const QRegularExpression element(u"<(?:[\\w.-]+:)?"_s + name + u"\\b[^>]*>([^<]*)</"_s);
        const QRegularExpression header(
            u"(?:^|\\n)[ \\t]*"_s + name + u"[ \\t]*:[ \\t]*([^\\r\\n]*)"_s,
            QRegularExpression::CaseInsensitiveOption);
        for (const QRegularExpression *re : { &element, &header })
            for (auto it = re->globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (m.capturedLength(1) > 0)
                    spans.emplace_back(m.capturedStart(1), m.capturedEnd(1));
            }
    }
}

Redaction::Forms Redaction::forms() const
{
    Forms f;
    for (const QString &secret : secrets_) {
        if (secret.size() < kMinimumLength) continue;
        // An echo may change the letters' case (an upper-cased field).
        f.plain << secret.toCaseFolded();
        f.hex << QString::fromLatin1(secret.toUtf8().toHex());
        // A base64'd request carries the secret as the request wrote it.
        QString xmlText = secret;
        xmlText.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
        for (const QString &written :
            { secret, xmlText, secret.toHtmlEscaped(), jsonEscaped(secret) })
            f.base64 << base64Cores(written);
    }
    f.plain.removeDuplicates();
    f.hex.removeDuplicates();
    f.base64.removeDuplicates();
    for (const QStringList *list : { &f.plain, &f.hex, &f.base64 })
        for (const QString &form : *list)
            f.longest = std::max(f.longest, form.size());
    return f;
}

// The spans of one piece of the text that hold a form, as offsets into the piece.
void Redaction::find(QStringView text, const Forms &forms, std::vector<Span> &spans)
{
    View once, twice;
    if (needsDecoding(text)) {
        once = decode(text.toString());
        twice = decodeAgain(once);
    }
    for (const QString &form : forms.plain) {
        findRaw(text, form, spans, Qt::CaseInsensitive);
        findIn(once, form, spans, true);
        findIn(twice, form, spans, true);
    }
    // Hex and base64 read through the marks and blanks that part or wrap them; each view is made
    // once for all the forms.
    const bool blanks = std::any_of(
        text.begin(), text.end(), [](QChar c) { return isHexSeparator(c.unicode()); });
    const View raw = blanks ? identity(text) : View();
    const auto each = [&](const QStringList &list, const View &view) {
        for (const QString &form : list)
            findIn(view, form, spans);
    };
    if (blanks) {
        each(forms.hex, hexDigits(raw));
        each(forms.base64, withoutBlanks(raw));
    } else {
        for (const QString &form : forms.hex)
            findRaw(text, form, spans, Qt::CaseInsensitive);
        for (const QString &form : forms.base64)
            findRaw(text, form, spans);
    }
    for (const View *view : { &once, &twice }) {
        if (view->empty()) continue;
        each(forms.hex, hexDigits(*view));
        each(forms.base64, withoutBlanks(*view));
    }
}

QString Redaction::mask(const QString &text) const
{
    std::vector<Span> spans;
    findFields(text, spans);
    const Forms forms = this->forms();
    // Windows overlap by the most a form can take, so every form lies whole in one of them.
    const qsizetype reach = (forms.longest + 1) * kWidestCharacter;
    const qsizetype step = std::max(kWindow, 4 * reach);
    for (qsizetype start = 0; forms.longest > 0 && start < text.size(); start += step) {
        const qsizetype end = std::min(text.size(), start + step + reach);
        std::vector<Span> found;
        find(QStringView(text).sliced(start, end - start), forms, found);
        for (const auto &[b, e] : found)
            spans.emplace_back(start + b, start + e);
        if (end == text.size()) break;
    }
    if (spans.empty()) return text;

    std::sort(spans.begin(), spans.end());
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (std::size_t i = 0; i < spans.size();) {
        qsizetype begin = spans[i].first, end = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= end; ++i)
            end = std::max(end, spans[i].second);
        out.append(QStringView(text).sliced(at, begin - at));
        out.append(QString::fromUtf16(kMask));
        at = end;
    }
    out.append(QStringView(text).sliced(at));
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
