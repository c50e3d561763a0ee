// The redaction of a peer's text: every form a secret can come back in is masked, wherever it
// starts and wherever the text is cut; a secret too short to mask drops the excerpt.
#include "net/Redaction.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>

#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every table here holds the engine: each redaction made uses Vectorscan, however short the text
// (the automata alone read a short one otherwise).
[[maybe_unused]] const bool kEngine
    = (net::detail::setEngine(net::detail::Engine::Vectorscan), true);

const QString kSenha = u"s3nh@<&>\"é"_s;
const QString kUsuario = u"operador"_s;

QString base64(const QString &s)
{
    return QString::fromLatin1(s.toUtf8().toBase64());
}

QString numericReferences(const QString &s, bool hex)
{
    QString out;
    for (QChar c : s)
        out += hex ? u"&#x%1;"_s.arg(c.unicode(), 0, 16) : u"&#%1;"_s.arg(c.unicode());
    return out;
}

QString hex(const QString &s)
{
    return QString::fromLatin1(s.toUtf8().toHex());
}

// Base64 of the bytes, a line break after every 76 letters (MIME's and .NET's wrap).
QString wrappedBase64(const QByteArray &bytes, const QString &lineBreak)
{
    const QString flat = QString::fromLatin1(bytes.toBase64());
    QString out;
    for (qsizetype at = 0; at < flat.size(); at += 76)
        out += (at ? lineBreak : QString()) + flat.mid(at, 76);
    return out;
}

// The bytes in hex, `separator` between two bytes; xxd parts them in groups of two bytes.
QString hexDump(const QString &s, const QString &separator, int bytesPerGroup = 1)
{
    const QByteArray bytes = s.toUtf8();
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i && i % bytesPerGroup == 0) out += separator;
        out += QString::fromLatin1(bytes.mid(i, 1).toHex());
    }
    return out;
}

QString byteEscapes(const QString &s)
{
    QString out;
    for (char b : s.toUtf8())
        out += u"\\x"_s + QString::fromLatin1(QByteArray(1, b).toHex());
    return out;
}

// The peer's text masked, as text and from its UTF-8 bytes: both entries mask the same spans.
QString peer(const net::Redaction &r, const QString &text, qsizetype limit = -1)
{
    const QString out = r.peerText(text, limit);
    EXPECT_EQ(r.peerTextFromUtf8(text.toUtf8(), limit).toStdString(), out.toStdString())
        << "from UTF-8, limit " << limit << ": " << text.left(300).toStdString();
    return out;
}

struct Form {
    const char *name;
    QString echoed; // the secret as the peer sends it back
};

std::vector<Form> forms()
{
    return {
        { "as it stands", kSenha },
        { "XML-escaped", kSenha.toHtmlEscaped() },
        { "decimal character references", numericReferences(kSenha, false) },
        { "hexadecimal character references", numericReferences(kSenha, true) },
        { "references mixed with letters", u"s3nh@&lt;&#38;&#x3E;&quot;&#233;"_s },
        // Escaped from its second character on: the form starts at a letter as it stands.
        { "every character but the first as a reference",
            u"s"_s + numericReferences(kSenha.mid(1), false) },
        { "every character but the first URL-encoded",
            u"s"_s + QString::fromLatin1(QUrl::toPercentEncoding(kSenha.mid(1), {}, "s3nh")) },
        { "URL-encoded", QString::fromLatin1(QUrl::toPercentEncoding(kSenha)) },
        { "URL-encoded, lower-case hex",
            QString::fromLatin1(QUrl::toPercentEncoding(kSenha)).toLower() },
        { "JSON-escaped", u"s3nh@<&>\\\"\\u00e9"_s },
        { "JSON inside XML", u"s3nh@&lt;&amp;&gt;\\&quot;\\u00e9"_s },
        { "base64", base64(kSenha) },
        { "base64 after one byte", base64(u"x"_s + kSenha) },
        { "base64 after two bytes", base64(u"xy"_s + kSenha) },
        { "Basic header", u"Basic "_s + base64(kUsuario + u':' + kSenha) },
        { "hexadecimal", hex(kSenha) },
        { "hexadecimal, upper case", hex(kSenha).toUpper() },
        // 55 bytes before it: the secret's letters start at the 74th, the break is after the 76th.
        { "base64 after 55 bytes, wrapped with CR LF",
            wrappedBase64(QByteArray(55, 'x') + kSenha.toUtf8(), u"\r\n"_s) },
        { "base64 after 55 bytes, wrapped with LF",
            wrappedBase64(QByteArray(55, 'x') + kSenha.toUtf8(), u"\n"_s) },
        { "base64 after 55 bytes, wrapped inside a JSON string",
            wrappedBase64(QByteArray(55, 'x') + kSenha.toUtf8(), u"\\r\\n"_s) },
        { "base64 after 55 bytes, wrapped inside XML",
            wrappedBase64(QByteArray(55, 'x') + kSenha.toUtf8(), u"&#13;&#10;"_s) },
        { "base64 after 55 bytes, wrapped with CR LF and an indent",
            wrappedBase64(QByteArray(55, 'x') + kSenha.toUtf8(), u"\r\n        "_s) },
        { "base64 after 55 bytes, wrapped with a tab before the LF",
            wrappedBase64(QByteArray(55, 'x') + kSenha.toUtf8(), u"\t\n"_s) },
        { "base64 after 55 bytes, wrapped with LF and a tab",
            wrappedBase64(QByteArray(55, 'x') + kSenha.toUtf8(), u"\n\t\t"_s) },
        { "base64 after 55 bytes, parted by a lone space",
            wrappedBase64(QByteArray(55, 'x') + kSenha.toUtf8(), u" "_s) },
        { "hexadecimal with colons", hexDump(kSenha, u":"_s) },
        { "hexadecimal with colons, upper case", hexDump(kSenha, u":"_s).toUpper() },
        { "hexadecimal with hyphens", hexDump(kSenha, u"-"_s) },
        { "hexadecimal with blanks", hexDump(kSenha, u" "_s) },
        { "hexadecimal in xxd's groups", hexDump(kSenha, u" "_s, 2) },
        { "\\xHH escapes", byteEscapes(kSenha) },
        { "\\xHH escapes inside a JSON string", byteEscapes(kSenha).replace(u"\\"_s, u"\\\\"_s) },
        { "upper case", kSenha.toUpper() },
        { "upper case, XML-escaped", kSenha.toUpper().toHtmlEscaped() },
        { "upper case, URL-encoded",
            QString::fromLatin1(QUrl::toPercentEncoding(kSenha.toUpper())) },
    };
}

TEST(Redaction, MasksEveryFormOfASecretInThePeersText)
{
    net::Redaction r;
    r.addCredentials(kUsuario, kSenha);
    for (const Form &f : forms()) {
        const QString text = u"Internal error: pedido 51234 recusado ("_s + f.echoed + u") fim"_s;
        const QString out = peer(r, text);
        EXPECT_TRUE(out.contains(QString::fromUtf16(net::Redaction::kMask))) << f.name;
        EXPECT_TRUE(out.startsWith(u"Internal error: pedido 51234 recusado ("_s)) << f.name;
        EXPECT_TRUE(out.endsWith(u") fim"_s)) << f.name;
        // No piece of the secret that says anything is left.
        for (const QString &piece : { u"s3nh"_s, u"3nh@"_s, base64(kSenha).left(8),
                 hex(kSenha).left(8), hex(kSenha).left(8).toUpper(),
                 base64(u"xyz"_s + kSenha).mid(4, 8), hexDump(kSenha, u":"_s).left(8),
                 hexDump(kSenha, u" "_s, 2).left(9), byteEscapes(kSenha).left(8) })
            EXPECT_FALSE(out.contains(piece, Qt::CaseInsensitive))
                << f.name << ": " << out.toStdString();
    }
}

TEST(Redaction, MasksBeforeTheCut)
{
    net::Redaction r;
    r.add(kSenha);
    for (const Form &f : forms()) {
        // Their first letters are no secret: "Basic ", the letters of the bytes before it.
        if (f.echoed.startsWith(u"Basic "_s) || QByteArray(f.name).startsWith("base64 after"))
            continue;
        for (qsizetype before : { 1990, 1995, 1999 }) {
            const QString text = QString(before, u'x') + f.echoed + QString(100, u'y');
            const QString out = peer(r, text, 2000);
            EXPECT_LE(out.size(), 2000);
            EXPECT_FALSE(out.mid(before).startsWith(f.echoed.left(2000 - before)))
                << f.name << " at " << before;
        }
    }
}

// A long text is read a window at a time: a secret is masked wherever it falls,
// across a window's edge too, and nothing else changes.
TEST(Redaction, MasksEverywhereInALongText)
{
    net::Redaction r;
    r.add(kSenha);
    const QString filler = u"{\"id\":1,\"nome\":\"Frigor\\u00edfico & Cia\"}, "_s;
    for (const Form &f : forms()) {
        if (f.echoed.startsWith(u"Basic "_s)) continue; // the pair is not a secret here
        const QString alone = peer(r, f.echoed);
        QString text, expected;
        for (qsizetype at : { qsizetype(1) << 16, (qsizetype(1) << 17) - 3 }) {
            while (text.size() < at - f.echoed.size() / 2) {
                text += filler;
                expected += filler;
            }
            text += f.echoed;
            expected += alone;
        }
        // Masked as where it stands alone, and the text around it kept.
        EXPECT_NE(alone, f.echoed) << f.name;
        EXPECT_EQ(peer(r, text), expected) << f.name;
    }
}

// A secret beyond the basic plane travels as a surrogate pair: each form of it is masked as well.
TEST(Redaction, MasksASecretBeyondTheBasicPlane)
{
    const QString secret = u"chave\U0001F511x9"_s;
    net::Redaction r;
    r.add(secret);
    const QString forms[] = {
        secret,
        secret.toUpper(),
        u"chave\\ud83d\\udd11x9"_s,
        u"chave&#128273;x9"_s,
        u"chave&#x1f511;x9"_s,
        QString::fromLatin1(QUrl::toPercentEncoding(secret)),
        hex(secret),
        base64(secret),
        byteEscapes(secret),
    };
    for (const QString &form : forms) {
        const QString out = peer(r, u"{\"eco\":\""_s + form + u"\"}"_s);
        EXPECT_TRUE(out.startsWith(u"{\"eco\":\"******"_s) && out.endsWith(u"\"}"_s))
            << form.toStdString() << " -> " << out.toStdString();
    }
}

// Whole answers of escapes, read once and twice, never back in the text's state for long: what
// is no secret stays as it came, and an echo after them is masked.
TEST(Redaction, MasksAnEchoAfterAMegabyteOfEscapes)
{
    net::Redaction r;
    r.add(kSenha);
    struct Case {
        const char *label;
        QString unit; // repeated to a megabyte
    };
    const Case cases[] = {
        { "%HH bytes", u"%41"_s },
        { "\\uXXXX escapes", u"\\u00e9"_s },
        { "references twice escaped", u"&amp;#38;"_s },
        { "\\xHH bytes in a JSON string", u"\\\\x41"_s },
        { "bare ampersands", u"&"_s },
        { "references never closed", u"&#1234567890"_s },
        { "bare percent signs", u"%"_s },
        { "backslashes", u"\\"_s },
        { "hexadecimal digits", u"0123456789abcdef:"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString escapes = c.unit.repeated((1 << 20) / c.unit.size());
        // Every form after them, each masked as where it stands alone.
        QString text = escapes, expected = escapes;
        for (const Form &f : forms()) {
            if (f.echoed.startsWith(u"Basic "_s)) continue; // the pair is not a secret here
            text += u" ("_s + f.echoed + u')';
            expected += u" ("_s + peer(r, f.echoed) + u')';
        }
        const QString out = peer(r, text);
        EXPECT_TRUE(out == expected) << out.right(300).toStdString();
    }
}

// A text handed over is masked in its own memory: an echo in a large answer leaves no second
// copy of it beside the first. The masks are laid in place, what follows moved up.
TEST(Redaction, MasksAHandedOverTextInItsOwnMemory)
{
    net::Redaction r;
    r.add(kSenha);
    for (const qsizetype size : { qsizetype(1) << 10, qsizetype(1) << 20, qsizetype(16) << 20 }) {
        SCOPED_TRACE(size);
        const QString filler = u"{\"id\":1,\"nome\":\"Frigor\u00edfico\"},"_s;
        QString text = filler.repeated(size / filler.size() / 2) + kSenha.toHtmlEscaped();
        text += filler.repeated(size / filler.size() / 2) + numericReferences(kSenha, false);
        const QString expected = QString(text)
                                     .replace(kSenha.toHtmlEscaped(), u"******"_s)
                                     .replace(numericReferences(kSenha, false), u"******"_s);
        const QChar *before = text.constData();
        const QString out = r.masked(std::move(text));
        EXPECT_EQ(out.constData(), before);
        EXPECT_EQ(out, expected);
    }
}

// A cut text of mixed origin: masked before the cut wherever a form falls at it, however long
// the text after it.
TEST(Redaction, MasksAMixedTextBeforeItsCut)
{
    net::Redaction r;
    r.add(kSenha);
    const QString after = QString(1 << 20, u'y');
    for (const Form &f : forms()) {
        if (f.echoed.startsWith(u"Basic "_s) || QByteArray(f.name).startsWith("base64 after"))
            continue;
        for (qsizetype before : { 2990, 2995, 2999 }) {
            const QString out = r.masked(QString(before, u'x') + f.echoed + after, 3000);
            EXPECT_EQ(out.size(), 3000) << f.name;
            EXPECT_FALSE(out.mid(before).startsWith(f.echoed.left(3000 - before)))
                << f.name << " at " << before;
            EXPECT_EQ(out.left(before), QString(before, u'x')) << f.name;
        }
    }
}

TEST(Redaction, ASecretTooShortToMaskDropsTheExcerpt)
{
    for (const QString &secret : { u"a"_s, u"1234"_s, u"12345"_s }) {
        net::Redaction r;
        r.add(secret);
        ASSERT_TRUE(r.holdsShortSecret());
        const QString out = peer(r, u"Internal: pedido 51234, senha "_s + secret, 2000);
        EXPECT_EQ(out, net::Redaction::omittedNotice()) << secret.toStdString();
        // Text of mixed origin is never mangled letter by letter.
        EXPECT_EQ(r.masked(u"Internal 51234"_s), u"Internal 51234"_s);
    }
}

TEST(Redaction, ALogWriterRedactsInOneCall)
{
    const QString echoed = u"resposta: "_s + kSenha.toHtmlEscaped() + u" / token abcdef123"_s;
    EXPECT_EQ(net::redact(echoed, { kSenha, u"abcdef123"_s, QString() }),
        u"resposta: ****** / token ******"_s);
    EXPECT_EQ(net::redact(echoed, { kSenha }, 12), u"resposta: **"_s);
    EXPECT_EQ(net::redact(echoed, { kSenha, u"1234"_s }), net::Redaction::omittedNotice());
    EXPECT_EQ(net::redact(echoed, {}), echoed);
}

// A field's value is masked by its place, however short: an access code of a few digits in the
// library's own request, a header's value in a log line.
TEST(Redaction, MasksAFieldByItsPlace)
{
    net::Redaction r;
    r.addField(u"token"_s);
    r.addField(u"Authorization"_s);
    struct Case {
        const char *label;
        QString in, out;
    };
    const Case cases[] = {
        { "an element", u"<InsereSMP><token>123</token><a>123</a></InsereSMP>"_s,
            u"<InsereSMP><token>******</token><a>123</a></InsereSMP>"_s },
        { "with a prefix and attributes", u"<ns1:token xsi:type=\"xsd:int\">42</ns1:token>"_s,
            u"<ns1:token xsi:type=\"xsd:int\">******</ns1:token>"_s },
        { "an empty one stays", u"<token></token><tokens>7</tokens>"_s,
            u"<token></token><tokens>7</tokens>"_s },
        { "header lines, any case", u"Accept: */*\r\nauthorization: Bearer abc\r\nX: 1"_s,
            u"Accept: */*\r\nauthorization: ******\r\nX: 1"_s },
        { "the first line", u"Authorization: Basic dTpw"_s, u"Authorization: ******"_s },
        { "the word elsewhere", u"X-Authorization-Hint: a; token 5"_s,
            u"X-Authorization-Hint: a; token 5"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(r.masked(c.in), c.out);
        EXPECT_EQ(peer(r, c.in), c.out);
    }
}

// Vectorscan finds the forms as they stand and the escapes, the automata read only the stretches
// around those: the redaction masks what the automata over the whole text mask, on each of
// Vectorscan's code paths that this processor runs. Random texts over each set of secrets' own
// letters, escapes, blanks, marks, letters beyond ASCII (the Kelvin sign and the long s read as
// 'k' and 's') and beyond the basic plane, with pieces of the secrets' forms in them.
TEST(Redaction, TheEngineMasksWhatTheAutomataMask)
{
    struct Secrets {
        const char *label;
        QStringList secrets;
    };
    const Secrets sets[] = {
        { "the password with marks and a letter beyond ASCII", { kSenha } },
        { "the monitoring log's three",
            { u"s3nh@Secreta"_s, u"tok-7f3a9c2e41b84d0fa6e5c1d2b3a49e8f"_s,
                u"usuario:s3nh@Secreta"_s } },
        { "backslashes and percents of its own", { u"a\\b%c&d\\e"_s } },
        { "letters that fold", { u"Kasksks1"_s } },
        { "a second letter beyond ASCII or one that folds", { u"aésenha1"_s, u"skasenha"_s } },
    };
    const QStringList noise { u"\\u00e9"_s, u"\\u0073"_s, u"&amp;"_s, u"&#115;"_s, u"&#x33;"_s,
        u"%73"_s, u"%2"_s, u"\\x73"_s, u"\\"_s, u"&"_s, u"%"_s, u" "_s, u"\r\n"_s, u":"_s, u"-"_s,
        u"."_s, u"é"_s, u"ã"_s, u"\u212A"_s, u"\u017F"_s, u"😀"_s, u"\""_s, u"7"_s, u"0"_s, u"+"_s,
        u"{\"id\":1,"_s,
        // JSON escapes of Latin-1 letters (passed over where they stand), beside ones of a
        // form's letters, of none and cut short, and a run that puts them at every place of a
        // step of the scan.
        u"\\u00E9"_s, u"\\u00ff"_s, u"\\u0080"_s, u"\\u007f"_s, u"\\u00e"_s, u"\\u00g9"_s,
        u"\\u0041"_s, u"\\\\u00e9"_s, u"%5Cu00e9"_s, u"\"motorista\":\"Jos\\u00e9 da Silva\","_s };
    for (const Secrets &set : sets) {
        SCOPED_TRACE(set.label);
        QStringList pieces = noise;
        for (const QString &secret : set.secrets)
            pieces << secret << secret.toUpper() << secret.left(3) << base64(secret) << hex(secret)
                   << hex(secret).toUpper() << numericReferences(secret, true)
                   << QString::fromLatin1(QUrl::toPercentEncoding(secret)) << secret.mid(2, 4)
                   << QString(secret).at(0) << base64(u"xy"_s + secret).mid(3)
                   << QString(secret).replace(u'k', u'\u212A').replace(u's', u'\u017F');
        const auto made = [&](net::detail::Engine engine) {
            net::detail::setEngine(engine);
            net::Redaction r;
            for (const QString &secret : set.secrets)
                r.add(secret);
            net::detail::setEngine(net::detail::Engine::Vectorscan);
            return r;
        };
        const net::Redaction automata = made(net::detail::Engine::Automata);
        // Each code path of the engine that runs here (where the processor lacks one, it is left
        // out); the processor's own first.
        std::vector<std::pair<std::string, net::Redaction>> engines;
        using net::detail::ScanPath;
        for (const ScanPath path :
            { ScanPath::Native, ScanPath::Avx512, ScanPath::Avx2, ScanPath::Sse42 }) {
            if (!net::detail::setScanPath(path)) continue;
            engines.emplace_back(net::detail::engineName(), made(net::detail::Engine::Vectorscan));
        }
        net::detail::setScanPath(ScanPath::Native);
        ASSERT_FALSE(engines.empty());
        uint32_t seed = 12345;
        const auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        for (int round = 0; round < 3000; ++round) {
            QString text;
            const int count = int(next() % 40);
            for (int k = 0; k < count; ++k) {
                const QString &piece = pieces.at(qsizetype(next() % pieces.size()));
                text
                    += next() % 3 ? piece : u"abcdefghij klmnopqrst"_s.mid(next() % 16, next() % 6);
                if (next() % 8 == 0)
                    text += u"\"placa\":\"ABC1D23\",\"lat\":-23.5505,"_s.left(next() % 40);
            }
            const std::string expected = peer(automata, text).toStdString();
            for (const auto &[name, engine] : engines)
                ASSERT_EQ(peer(engine, text).toStdString(), expected)
                    << name << ": " << text.toStdString();
        }
    }
}

// Bytes masked as they arrived give what the text made of them (QString::fromUtf8) gives masked:
// around characters of two to four bytes, a byte-order mark, broken bytes (where the text has
// U+FFFD), a cut inside a character, a named field, a secret only the text can hold.
TEST(Redaction, MasksTheBytesAsTheTextMadeOfThem)
{
    struct Case {
        const char *label;
        QByteArray bytes;
        QStringList secrets;
        QString field;
        bool masked; // a mask in what is shown
    };
    const QByteArray senha = kSenha.toUtf8();
    const QByteArray emoji = "\xF0\x9F\x94\x91";
    const Case cases[] = {
        { "a secret among letters beyond ASCII",
            "S\xC3\xA3o Jo\xC3\xA3o " + senha + " \xE2\x82\xAC", { kSenha }, {}, true },
        { "a secret in upper case", kSenha.toUpper().toUtf8(), { kSenha }, {}, true },
        { "a secret beyond the basic plane", "x" + emoji + "chave" + emoji + "x9" + emoji,
            { u"chave\U0001F511x9"_s }, {}, true },
        { "a byte-order mark first", "\xEF\xBB\xBF" + senha, { kSenha }, {}, true },
        { "two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + senha, { kSenha }, {}, true },
        { "a broken byte inside the secret", "s3n\x80h@<&>\"\xC3\xA9", { kSenha }, {}, false },
        { "broken bytes around the secret", "\xE2\x82" + senha + "\x80\xC0\xAF\xED\xA0\x80",
            { kSenha }, {}, true },
        { "a sequence cut short at the end", senha + "\xF0\x9F\x98", { kSenha }, {}, true },
        { "escapes", "&#115;3nh@&lt;&amp;&gt;&quot;&#233; \\u0073" + senha.mid(1), { kSenha }, {},
            true },
        { "a named field", "<token>123</token> " + senha, { kSenha }, u"token"_s, true },
        { "a secret with U+FFFD",
            "abc\xFF"
            "defgh",
            { u"abc\uFFFDdefgh"_s }, {}, true },
        { "a secret of a lone surrogate", "chave\xF0\x9F\x94\x91", { u"chave"_s + QChar(0xD83D) },
            {}, true },
        { "no secret", "S\xC3\xA3o Jo\xC3\xA3o \xF0\x9F\x98\x80", {}, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        net::Redaction r;
        for (const QString &secret : c.secrets)
            r.add(secret);
        if (!c.field.isEmpty()) r.addField(c.field);
        const QString text = QString::fromUtf8(c.bytes);
        // Every cut, those inside a character among them.
        for (qsizetype limit = -1; limit <= text.size() + 1; ++limit) {
            const QString expected = r.peerText(text, limit);
            EXPECT_EQ(r.peerTextFromUtf8(c.bytes, limit).toStdString(), expected.toStdString())
                << "limit " << limit;
        }
        const QString whole = r.peerTextFromUtf8(c.bytes);
        EXPECT_EQ(whole.contains(QStringView(net::Redaction::kMask)), c.masked)
            << whole.toStdString();
        for (const QString &secret : c.secrets)
            EXPECT_FALSE(whole.contains(secret, Qt::CaseInsensitive)) << whole.toStdString();
        // Bytes that are no valid UTF-8 have no text of their own for a decoder that reads
        // them otherwise.
        EXPECT_EQ(
            r.peerTextOfValidUtf8(c.bytes).has_value(), QUtf8StringView(c.bytes).isValidUtf8());
    }
}

TEST(Redaction, LeavesTextWithoutSecretsAlone)
{
    net::Redaction none;
    EXPECT_EQ(peer(none, u"a&amp;b"_s, 3), u"a&a"_s);
    net::Redaction r;
    r.add(u"   "_s);
    r.add(kSenha);
    EXPECT_FALSE(r.holdsShortSecret()); // blank values are no secret
    EXPECT_EQ(peer(r, u"pedido 51234 &amp; 100% + \\n"_s), u"pedido 51234 &amp; 100% + \\n"_s);
}

} // namespace
