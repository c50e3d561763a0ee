#include "soap/Envelope_p.h"

#include "soap/Errors.h"
#include "soap/ReadOrder.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace soap::envelope {

using xml::kEncodingNs;
using xml::kEnvelopeNs;
using xml::kXsdNs;
using xml::kXsiNs;

QString Call::wireName() const
{
    return method && !method->externalName.isEmpty() ? method->externalName : operation.name;
}

QString Call::returnName() const
{
    return method && !method->returnName.isEmpty() ? method->returnName
                                                   : operation.name + QStringLiteral("Result");
}

bool Call::latin1() const
{
    const QString e = interface.encoding.toLower();
    return e == QStringLiteral("iso-8859-1") || e == QStringLiteral("latin1")
        || e == QStringLiteral("iso8859-1");
}

QString Call::encoding() const
{
    return latin1() ? interface.encoding
                    : (interface.encoding.isEmpty() ? QStringLiteral("utf-8") : interface.encoding);
}

namespace {

const QString kNone; // no namespace, no item name

// A double as the schema writes it: NaN, INF, -INF or the shortest text that reads back as the
// same number; its length.
std::size_t doubleText(double d, char (&out)[32])
{
    const auto copy = [&](const char *text) {
        const std::size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return n;
    };
    if (std::isnan(d)) return copy("NaN");
    if (std::isinf(d)) return copy(d < 0 ? "-INF" : "INF");
    return static_cast<std::size_t>(std::to_chars(out, out + sizeof out, d).ptr - out);
}

QString formatDouble(double d)
{
    char buf[32];
    return QString::fromLatin1(buf, static_cast<qsizetype>(doubleText(d, buf)));
}

// Room for any value's text that asciiText writes.
constexpr std::size_t kAsciiSize = std::max<std::size_t>(32, TXSDateTime::kTextSize);

// The text of a number, a boolean or a date, all ASCII with nothing to escape, into out; its
// length, or nothing for the other types.
std::optional<std::size_t> asciiText(Xs xs, const void *v, char (&out)[kAsciiSize])
{
    const auto number = [&](auto n) {
        return static_cast<std::size_t>(std::to_chars(out, out + sizeof out, n).ptr - out);
    };
    switch (xs) {
    case Xs::Int:
        return number(*static_cast<const qint32 *>(v));
    case Xs::Short:
        return number(*static_cast<const qint16 *>(v));
    case Xs::Byte:
        return number(unsigned(*static_cast<const quint8 *>(v)));
    case Xs::Long:
        return number(*static_cast<const qint64 *>(v));
    case Xs::Boolean: {
        const bool b = *static_cast<const bool *>(v);
        std::memcpy(out, b ? "true" : "false", b ? 4 : 5);
        return b ? 4 : 5;
    }
    case Xs::Double: {
        char d[32];
        const std::size_t n = doubleText(*static_cast<const double *>(v), d);
        std::memcpy(out, d, n);
        return n;
    }
    case Xs::DateTime:
        return static_cast<const TXSDateTime *>(v)->writeText(out);
    default:
        return std::nullopt;
    }
}

QString simpleText(Xs xs, const void *v)
{
    char ascii[kAsciiSize];
    if (const auto n = asciiText(xs, v, ascii))
        return QString::fromLatin1(ascii, static_cast<qsizetype>(*n));
    switch (xs) {
    case Xs::String:
        return *static_cast<const QString *>(v);
    case Xs::Decimal:
        return static_cast<const TXSDecimal *>(v)->NativeToXS();
    case Xs::Base64:
        return QString::fromLatin1(static_cast<const QByteArray *>(v)->toBase64());
    default:
        return {};
    }
}

// anyType: the schema type that the held value travels as, and its text.
std::pair<Xs, QString> variantValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UChar:
        return { Xs::Byte, QString::number(v.toUInt()) };
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return { Xs::Int, QString::number(v.toInt()) };
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return { Xs::Long, QString::number(v.toLongLong()) };
    case QMetaType::Bool:
        return { Xs::Boolean, v.toBool() ? QStringLiteral("true") : QStringLiteral("false") };
    case QMetaType::Double:
    case QMetaType::Float:
        return { Xs::Double, formatDouble(v.toDouble()) };
    case QMetaType::QByteArray:
        return { Xs::Base64, QString::fromLatin1(v.toByteArray().toBase64()) };
    case QMetaType::QDateTime:
        return { Xs::DateTime, TXSDateTime(v.toDateTime()).NativeToXS() };
    default:
        return { Xs::String, v.toString() };
    }
}

class Encoder {
public:
    Encoder(bool latin1, bool rpc, unsigned options)
        : w(latin1)
        , rpc_(rpc)
        , options_(options)
        , types_(RemClassRegistry())
    {
    }

    // One element for a value; v is the value (null when none is held).
    void element(const QString &ns, const QString &name, const TypeInfo &t, const void *v,
        int flags, const QString &contentNs, const QString &itemName)
    {
        if (v && (flags & Nillable) && t.isNull && t.isNull(v))
            v = nullptr; // a null text or an array made from nullptr: no value
        if (!v) {
            if (options_ & soDontSendEmptyNodes) return;
            if (!rpc_ && !(flags & Nillable))
                return; // absent: a document element that is not nillable has no nil form
            w.start(ns, name);
            w.attribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
            w.end();
            return;
        }
        switch (t.kind) {
        case Kind::Simple:
            w.start(ns, name);
            if (t.xs == Xs::Xml) {
                w.raw(static_cast<const TXMLData *>(v)->XML());
            } else if (t.xs == Xs::AnyType) {
                variant(*static_cast<const QVariant *>(v));
            } else {
                if (rpc_) typeAttribute(t);
                simple(t.xs, v);
            }
            w.end();
            return;
        case Kind::Enum: {
            w.start(ns, name);
            if (rpc_) typeAttribute(t);
            const int index = t.enumGet(v);
            const QStringList &texts = t.enumMeta().texts();
            if (index >= 0 && index < texts.size()) w.text(texts[index]);
            w.end();
            return;
        }
        case Kind::Class:
            object(ns, name, *static_cast<const TRemotable *>(v), contentNs);
            return;
        case Kind::Array:
            array(ns, name, t, v, contentNs, itemName);
            return;
        }
    }

    // A simple value's text (not anyType, not a fragment): numbers, booleans and dates go out as
    // they are made, with nothing to escape.
    void simple(Xs xs, const void *v)
    {
        char ascii[kAsciiSize];
        if (const auto n = asciiText(xs, v, ascii))
            w.asciiText(ascii, *n);
        else if (xs == Xs::String)
            w.text(*static_cast<const QString *>(v));
        else
            w.text(simpleText(xs, v));
    }

    // The content of an anyType element, its xsi:type included: a list is a SOAP-encoded array
    // of anyType items, each with its own type; a null item is nil.
    void variant(const QVariant &v)
    {
        if (v.metaType().id() != QMetaType::QVariantList) {
            const auto [xs, text] = variantValue(v);
            typeAttribute(kXsdNs, QString::fromLatin1(detail::xsName(xs)));
            w.text(text);
            return;
        }
        const QVariantList items = v.toList();
        w.ensure(kXsiNs);
        w.attribute(
            kXsiNs, QStringLiteral("type"), w.qualified(kEncodingNs, QStringLiteral("Array")));
        w.attribute(kEncodingNs, QStringLiteral("arrayType"),
            w.qualified(kXsdNs, QStringLiteral("anyType")) + u'[' + QString::number(items.size())
                + u']');
        for (const QVariant &item : items) {
            w.start(QString(), QStringLiteral("item"));
            if (item.isValid())
                variant(item);
            else
                w.attribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
            w.end();
        }
    }

    void object(
        const QString &ns, const QString &name, const TRemotable &o, const QString &contentNs)
    {
        const ClassMeta &meta = o.soapClass();
        w.start(ns, name);
        if (rpc_) {
            const auto &xml = xmlName(meta);
            typeAttribute(
                xml ? xml->ns : contentNs, xml ? xml->name : QString::fromUtf8(meta.name()));
        } else {
            parameterDeclarations(contentNs);
        }
        auto *self = const_cast<TRemotable *>(&o); // fields are only read here
        bool first = true;
        const auto &members = meta.members();
        const auto &names = meta.memberNames();
        for (std::size_t k = 0; k < members.size(); ++k) {
            const MemberSpec *m = members[k];
            const FieldRef f = m->field(self);
            if ((m->flags & Optional) && !f.specified()) continue;
            const TypeInfo &mt = m->type();
            const QString &memberNs = rpc_ || (m->flags & Unqualified) ? kNone : contentNs;
            if (!memberNs.isEmpty() && std::exchange(first, false))
                w.ensure(memberNs); // once, on the object's element
            const QString &memberName = names[k];
            const void *mv = mt.get(f.holder);
            if (!mv && (m->flags & DefaultWhenUnset) && mt.kind == Kind::Simple
                && mt.xs == Xs::DateTime) {
                // An always-written date-time of a data contract that was never set goes out as
                // its type's default value, as the service itself writes it.
                static const TXSDateTime unset;
                mv = &unset;
            }
            if (mt.kind == Kind::Array) {
                const QString &registered = itemNameOf(meta, m);
                if (m->flags & Unbounded) {
                    const QString &item = registered.isEmpty() ? memberName : registered;
                    const TypeInfo &it = mt.item();
                    for (std::size_t i = 0, n = mt.size(mv); i < n; ++i) {
                        const void *iv = it.get(mt.at(mv, i));
                        element(memberNs, item, it, iv, m->flags | Nillable,
                            contentOf(it, iv, contentNs), kNone);
                    }
                    continue;
                }
                element(memberNs, memberName, mt, mv, m->flags, arrayNs(mt, contentNs),
                    registered.isEmpty() ? defaultItemName(mt.item()) : registered);
            } else {
                element(
                    memberNs, memberName, mt, mv, m->flags, contentOf(mt, mv, contentNs), kNone);
            }
        }
        w.end();
    }

    void array(const QString &ns, const QString &name, const TypeInfo &t, const void *v,
        const QString &itemsNs, const QString &itemName)
    {
        const std::size_t n = t.size(v);
        if (n == 0 && (options_ & soDontSendEmptyNodes)) return;
        const TypeInfo &it = t.item();
        w.start(ns, name);
        if (rpc_) {
            w.attribute(
                kXsiNs, QStringLiteral("type"), w.qualified(kEncodingNs, QStringLiteral("Array")));
            const auto &xml = xmlName(it);
            const QString itemType = it.kind == Kind::Simple
                ? w.qualified(kXsdNs, QString::fromLatin1(it.name))
                : w.qualified(
                    xml ? xml->ns : itemsNs, xml ? xml->name : QString::fromUtf8(it.name));
            w.attribute(kEncodingNs, QStringLiteral("arrayType"),
                itemType + u'[' + QString::number(n) + u']');
        } else {
            parameterDeclarations(itemsNs);
            if (n > 0) w.ensure(itemsNs);
        }
        static const QString rpcItem = QStringLiteral("item");
        const QString &elementNs = rpc_ ? kNone : itemsNs;
        const QString &item = rpc_ ? rpcItem : itemName;
        for (std::size_t i = 0; i < n; ++i) {
            const void *iv = it.get(t.at(v, i));
            element(elementNs, item, it, iv, Nillable, contentOf(it, iv, itemsNs),
                it.kind == Kind::Array ? defaultItemName(it.item()) : kNone);
        }
        w.end();
    }

    const QString &defaultItemName(const TypeInfo &t)
    {
        if (const auto &xml = xmlName(t)) return xml->name;
        auto it = declaredNames_.find(&t);
        if (it == declaredNames_.end())
            it = declaredNames_.emplace(&t, QString::fromUtf8(t.name)).first;
        return it->second;
    }

    // The registry's answers, kept for the rest of the message.
    const std::optional<XmlName> &xmlName(const ClassMeta &c)
    {
        auto it = classNames_.find(&c);
        if (it == classNames_.end()) it = classNames_.emplace(&c, types_.xmlName(c)).first;
        return it->second;
    }
    const std::optional<XmlName> &xmlName(const TypeInfo &t)
    {
        if (t.kind == Kind::Class) return xmlName(t.classMeta());
        auto it = typeNames_.find(&t);
        if (it == typeNames_.end()) it = typeNames_.emplace(&t, types_.xmlName(t)).first;
        return it->second;
    }
    const QString &itemNameOf(const ClassMeta &meta, const MemberSpec *m)
    {
        auto it = itemNames_.find(m);
        if (it == itemNames_.end())
            it = itemNames_.emplace(m, types_.itemName(meta, m->name)).first;
        return it->second;
    }

    // Where the content of a value goes: its class's (or array's) registered namespace, else
    // the namespace it is written in.
    const QString &contentOf(const TypeInfo &t, const void *v, const QString &fallback)
    {
        if (t.kind == Kind::Class && v) {
            if (const auto &xml = xmlName(static_cast<const TRemotable *>(v)->soapClass()))
                return xml->ns;
            if (const auto &xml = xmlName(t.classMeta())) return xml->ns;
        }
        if (t.kind == Kind::Array) return arrayNs(t, fallback);
        return fallback;
    }

    const QString &arrayNs(const TypeInfo &t, const QString &fallback)
    {
        if (const auto &xml = xmlName(t)) return xml->ns;
        if (const auto &xml = xmlName(t.item()); xml && t.item().kind == Kind::Class)
            return xml->ns;
        return fallback;
    }

    void typeAttribute(const QString &ns, const QString &name)
    {
        w.ensure(kXsiNs);
        w.attribute(kXsiNs, QStringLiteral("type"), w.qualified(ns, name));
    }

    void typeAttribute(const TypeInfo &t)
    {
        if (const auto &xml = xmlName(t))
            typeAttribute(xml->ns, xml->name);
        else if (t.kind == Kind::Simple)
            typeAttribute(kXsdNs, QString::fromLatin1(detail::xsName(t.xs)));
        else
            typeAttribute(QString(), QString::fromUtf8(t.name));
    }

    xml::Writer w;
    bool parameter = false; // the next element is a document parameter of complex content

private:
    // WCF's own form: a complex or list parameter declares its content's namespace and the
    // schema-instance namespace on itself.
    void parameterDeclarations(const QString &contentNs)
    {
        if (!parameter) return;
        parameter = false;
        (void)contentNs; // declared with the first element that is in it
        w.declare(QStringLiteral("i"), kXsiNs);
    }

    bool rpc_;
    unsigned options_;
    const TRemotableTypeRegistry &types_;
    std::unordered_map<const ClassMeta *, std::optional<XmlName>> classNames_;
    std::unordered_map<const TypeInfo *, std::optional<XmlName>> typeNames_;
    std::unordered_map<const MemberSpec *, QString> itemNames_;
    std::unordered_map<const TypeInfo *, QString> declaredNames_;
};

bool isTrue(QStringView s)
{
    return s == QStringLiteral("true") || s == QStringLiteral("1");
}

[[noreturn]] void badValue(const QString &text, const char *type)
{
    throw ConversionError(QStringLiteral(
        "A resposta do serviço traz o valor \"%1\", que não é válido para o tipo %2.")
                              .arg(text, QLatin1String(type)));
}

// Plain digits, an optional minus sign before them: the whole text of nearly every number of an
// answer, read here; anything else (blanks, a plus sign, more digits) as QString reads it.
std::optional<qlonglong> plainInteger(QStringView text)
{
    const qsizetype sign = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
    const qsizetype digits = text.size() - sign;
    if (digits < 1 || digits > 18) return std::nullopt;
    qlonglong v = 0;
    for (const QChar c : text.sliced(sign)) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return sign ? -v : v;
}

template<class T> T integer(const QString &text, const char *type)
{
    bool ok = true;
    qlonglong v = 0;
    if (const std::optional<qlonglong> plain = plainInteger(text))
        v = *plain;
    else
        v = text.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        badValue(text, type);
    return static_cast<T>(v);
}

double toDouble(const QString &text)
{
    const QString t = text.trimmed();
    if (t == QStringLiteral("INF")) return HUGE_VAL;
    if (t == QStringLiteral("-INF")) return -HUGE_VAL;
    if (t == QStringLiteral("NaN")) return std::nan("");
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) badValue(text, "double");
    return d;
}

// A simple value from its element's text (not anyType, not a fragment).
void fromText(Xs xs, void *v, const QString &text)
{
    switch (xs) {
    case Xs::String: // an empty element is "", not "no value"
        *static_cast<QString *>(v) = text.isNull() ? QStringLiteral("") : text;
        return;
    case Xs::Int:
        *static_cast<qint32 *>(v) = integer<qint32>(text, "int");
        return;
    case Xs::Short:
        *static_cast<qint16 *>(v) = integer<qint16>(text, "short");
        return;
    case Xs::Byte:
        *static_cast<quint8 *>(v) = integer<quint8>(text, "unsignedByte");
        return;
    case Xs::Long:
        *static_cast<qint64 *>(v) = integer<qint64>(text, "long");
        return;
    case Xs::Boolean: {
        const QString t = text.trimmed();
        if (t != QStringLiteral("true") && t != QStringLiteral("false") && t != QStringLiteral("1")
            && t != QStringLiteral("0"))
            badValue(text, "boolean");
        *static_cast<bool *>(v) = isTrue(t);
        return;
    }
    case Xs::Double:
        *static_cast<double *>(v) = toDouble(text);
        return;
    case Xs::Decimal:
        static_cast<TXSDecimal *>(v)->XSToNative(text);
        return;
    case Xs::DateTime:
        static_cast<TXSDateTime *>(v)->XSToNative(text);
        return;
    case Xs::Base64: {
        auto r = QByteArray::fromBase64Encoding(
            text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) badValue(text, "base64Binary");
        *static_cast<QByteArray *>(v) = *r;
        return;
    }
    case Xs::AnyType:
    case Xs::Xml:
        break;
    }
}

// An anyType value of simple content, by its xsi:type (the schema's or SOAP-ENC's own simple
// types); text when it names none of them.
QVariant variantOf(const QString &typeNs, const QString &type, const QString &text)
{
    if (typeNs != kXsdNs && typeNs != kEncodingNs) return text;
    if (type == QStringLiteral("int") || type == QStringLiteral("short")
        || type == QStringLiteral("byte") || type == QStringLiteral("unsignedByte")
        || type == QStringLiteral("unsignedShort"))
        return integer<qint32>(text, "int");
    if (type == QStringLiteral("long") || type == QStringLiteral("unsignedInt")
        || type == QStringLiteral("integer"))
        return integer<qint64>(text, "long");
    if (type == QStringLiteral("boolean")) {
        bool b = false;
        fromText(Xs::Boolean, &b, text);
        return b;
    }
    if (type == QStringLiteral("double") || type == QStringLiteral("float")) return toDouble(text);
    if (type == QStringLiteral("dateTime")) {
        TXSDateTime d;
        d.XSToNative(text);
        return d.AsDateTime();
    }
    if (type == QStringLiteral("base64Binary") || type == QStringLiteral("base64")) {
        QByteArray b;
        fromText(Xs::Base64, &b, text);
        return b;
    }
    if (type == QStringLiteral("decimal")) {
        TXSDecimal d;
        d.XSToNative(text);
        return d.NativeToXS();
    }
    return text;
}

// Text, objects, arrays, Variants, bytes and fragments have a "no value" of their own.
bool hasNoValue(const TypeInfo &t)
{
    if (t.kind == Kind::Class || t.kind == Kind::Array) return true;
    if (t.kind == Kind::Enum) return false;
    switch (t.xs) {
    case Xs::String:
    case Xs::AnyType:
    case Xs::Base64:
    case Xs::Xml:
        return true;
    default:
        return false;
    }
}

QString typeLabel(const TypeInfo &t)
{
    if (t.kind == Kind::Enum) return QString::fromUtf8(t.enumMeta().name());
    return QLatin1String(detail::xsName(t.xs));
}

// How a class whose members are InSequence is read, as a data contract's reader does: members
// are looked for from the one after the last read; one found further on may pass over only
// members that are not InSequence; one that comes again, or after a later member, is skipped.
class Sequence {
public:
    Sequence(const ClassMeta &meta, const QString &element, const QString &service)
        : members_(meta.members())
        , names_(meta.memberNames())
        , element_(element)
        , service_(service)
    {
    }

    // The member the element is read into; null when it is skipped (unknown, repeated, out of
    // order).
    const MemberSpec *accept(const QString &name)
    {
        if (next_ > 0 && (members_[next_ - 1]->flags & Unbounded) && names_[next_ - 1] == name)
            return members_[next_ - 1]; // the next item of a list without a wrapper
        for (std::size_t k = next_; k < names_.size(); ++k) {
            if (names_[k] != name) continue;
            requireUpTo(k);
            next_ = k + 1;
            return members_[k];
        }
        return nullptr;
    }

    // Throws for an InSequence member that the answer has not carried.
    void finish() { requireUpTo(members_.size()); }

private:
    void requireUpTo(std::size_t end) const
    {
        for (std::size_t k = next_; k < end; ++k)
            if (members_[k]->flags & InSequence)
                throw ResponseError(
                    QStringLiteral("%1 traz o elemento %2 sem o campo obrigatório %3.")
                        .arg(xml::answerOf(service_), element_, names_[k]));
    }

    const std::vector<const MemberSpec *> &members_;
    const std::vector<QString> &names_;
    const QString &element_;
    const QString &service_;
    std::size_t next_ = 0;
};

class Decoder {
public:
    Decoder(const xml::Document &doc, const QString &service)
        : doc_(doc)
        , types_(RemClassRegistry())
        , service_(service)
        , budget_(16 * doc.size() + 100000)
    {
    }

    // Reads node into holder; false (holder untouched) for a nil element. flags: the XML
    // options of the member, item, parameter or result read.
    bool read(const TypeInfo &t, void *holder, int index, int flags)
    {
        const Visit visit(*this, index);
        index = visit.target;
        const xml::Node &n = doc_.node(index);
        if (n.nil) {
            if (!(flags & Nillable) && !t.nullableOf && !hasNoValue(t))
                throw ConversionError(
                    QStringLiteral("O elemento %1 veio sem valor, mas o tipo %2 exige um valor.")
                        .arg(n.name, typeLabel(t)));
            return false;
        }
        switch (t.kind) {
        case Kind::Simple:
            simple(t.xs, t.make(holder), n, index);
            return true;
        case Kind::Enum: {
            const EnumMeta &e = t.enumMeta();
            const int i = e.indexOf(n.text);
            if (i < 0)
                throw ConversionError(
                    QStringLiteral("A resposta do serviço traz o valor \"%1\", que não é "
                                   "válido para o tipo %2.")
                        .arg(n.text, QString::fromUtf8(e.name())));
            t.enumSet(t.make(holder), i);
            return true;
        }
        case Kind::Class: {
            const ClassMeta *meta = &t.classMeta();
            if (const xml::Extra &x = doc_.extra(index); !x.typeName.isEmpty())
                if (const ClassMeta *c = types_.classFor(x.typeNs, x.typeName);
                    c && c->derivesFrom(*meta))
                    meta = c;
            TRemotable *o = meta->create();
            t.adopt(holder, o); // owned from here on, also when reading it fails
            object(*o, *meta, index);
            return true;
        }
        case Kind::Array: {
            void *array = t.make(holder);
            const TypeInfo &it = t.item();
            for (int c = doc_.firstElement(index); c >= 0; c = doc_.next(c))
                read(it, t.append(array), c, 0);
            return true;
        }
        }
        return false;
    }

    void object(TRemotable &o, const ClassMeta &meta, int index)
    {
        if (readInSequence(meta)) {
            Sequence order(meta, doc_.node(index).name, service_);
            for (int c = doc_.firstElement(index); c >= 0; c = doc_.next(c))
                if (const MemberSpec *m = order.accept(doc_.node(c).name)) member(o, *m, c);
            order.finish();
            return;
        }
        for (int c = doc_.firstElement(index); c >= 0; c = doc_.next(c)) {
            const MemberSpec *m = meta.member(doc_.node(c).name);
            if (!m) continue; // unknown elements are skipped
            member(o, *m, c);
        }
    }

    void member(TRemotable &o, const MemberSpec &m, int c)
    {
        const FieldRef f = m.field(&o);
        const TypeInfo &mt = m.type();
        if (mt.kind == Kind::Array && (m.flags & Unbounded)) {
            read(mt.item(), mt.append(mt.make(f.holder)), c, 0);
            f.setSpecified();
            return;
        }
        if (f.specified()) return; // a repeated member: the first one counts
        read(mt, f.holder, c, m.flags);
        f.setSpecified(); // nil included: present, without a value
    }

    void simple(Xs xs, void *v, const xml::Node &n, int index = -1)
    {
        switch (xs) {
        case Xs::AnyType:
            *static_cast<QVariant *>(v) = variant(n, doc_.extra(index), index);
            return;
        case Xs::Xml:
            static_cast<TXMLData *>(v)->setXML(doc_.innerXml(index));
            return;
        default:
            fromText(xs, v, n.text);
        }
    }

    QVariant variant(const xml::Node &n, const xml::Extra &x, int index)
    {
        // A SOAP-encoded array is a list of its items.
        if (x.typeNs == kEncodingNs && x.typeName == QStringLiteral("Array")) {
            QVariantList items;
            for (int c = doc_.firstElement(index); c >= 0; c = doc_.next(c)) {
                const Visit visit(*this, c);
                const int item = visit.target;
                const xml::Node &in = doc_.node(item);
                items.append(in.nil ? QVariant() : variant(in, doc_.extra(item), item));
            }
            return items;
        }
        return variantOf(x.typeNs, x.typeName, n.text);
    }

private:
    // One element read, for as long as it is being read: href references followed, and
    // refused when they lead back into an element being read (a cycle), go deeper than any
    // answer nests, or make the answer read as many times more elements than it holds (shared
    // references that multiply).
    struct Visit {
        Decoder &d;
        int target;
        bool referenced;
        Visit(Decoder &decoder, int index)
            : d(decoder)
            , target(decoder.doc_.resolve(index, decoder.service_))
            , referenced(target != index)
        {
            if (d.open_.size() >= static_cast<std::size_t>(xml::kMaxDepth))
                throw ResponseError(
                    QStringLiteral("%1 foi recusada: tem mais de %2 níveis de valores (por "
                                   "referências href; formato inesperado).")
                        .arg(xml::answerOf(d.service_))
                        .arg(xml::kMaxDepth));
            if (referenced && std::find(d.open_.begin(), d.open_.end(), target) != d.open_.end())
                throw ResponseError(QStringLiteral("%1 tem referências (href=\"%2\") em ciclo.")
                                        .arg(xml::answerOf(d.service_), d.doc_.extra(index).href));
            if (d.budget_ == 0)
                throw ResponseError(QStringLiteral("%1 foi recusada: as referências (href) repetem "
                                                   "elementos em excesso (formato inesperado).")
                                        .arg(xml::answerOf(d.service_)));
            --d.budget_;
            d.open_.push_back(target);
        }
        ~Visit() { d.open_.pop_back(); }
        Visit(const Visit &) = delete;
        Visit &operator=(const Visit &) = delete;
    };

    const xml::Document &doc_;
    const TRemotableTypeRegistry &types_;
    QString service_;
    std::size_t budget_;
    std::vector<int> open_; // the elements being read, outermost first
};

// Raised inside the streaming reader for what only the tree reads (href/id references); the
// answer is then read again from its tree.
struct NeedsTree { };

// Reads a document/literal answer straight from the parser's events into the objects, with no
// tree in between. It follows the tree reader's rules exactly (Decoder above); what it cannot do
// alone (multi-references) it hands back as NeedsTree.
class StreamDecoder {
public:
    enum Token { StartElement, Characters, EndElement, EndDocument };

    StreamDecoder(xml::Events &events, const QString &service)
        : e_(events)
        , events_(events.events())
        , types_(RemClassRegistry())
        , service_(service)
    {
    }

    // The next event, keeping the namespace bindings in scope for xsi:type values.
    Token next()
    {
        if (++at_ >= events_.size()) {
            // The next piece of the answer; one that is not well-formed goes to the tree.
            if (!e_.more()) {
                if (e_.failed()) throw NeedsTree {};
                at_ = events_.size();
                return EndDocument;
            }
            at_ = 0;
        }
        const xml::Events::Event &ev = events_[at_];
        switch (ev.kind) {
        case xml::Events::Start:
            marks_.push_back(bindings_.size());
            for (std::uint32_t i = ev.first; i < ev.first + ev.count; ++i)
                if (const auto &a = e_.attribute(i); a.declaration)
                    bindings_.emplace_back(a.name, a.ns);
            return StartElement;
        case xml::Events::End:
            bindings_.resize(marks_.back());
            marks_.pop_back();
            return EndElement;
        case xml::Events::Text:
            return Characters;
        }
        return EndDocument;
    }

    // The next child element of the current one (true), or its end (false).
    bool nextChild()
    {
        for (;;) {
            switch (next()) {
            case StartElement:
                return true;
            case EndElement:
            case EndDocument:
                return false;
            case Characters:
                break;
            }
        }
    }

    // Passes over the rest of the current element.
    void skip()
    {
        for (int depth = 1; depth > 0;) {
            switch (next()) {
            case StartElement:
                ++depth;
                break;
            case EndElement:
                --depth;
                break;
            case EndDocument:
                return;
            case Characters:
                break;
            }
        }
    }

    // The current element's (or text's) name, namespace and text.
    const QString &name() const { return e_.name(events_[at_].name); }
    const QString &namespaceUri() const { return e_.name(events_[at_].ns); }
    QString characters() const { return e_.text(events_[at_].first, events_[at_].count); }

    // The element's own text (its children's left out), up to its end.
    QString text()
    {
        QString out;
        bool pieces = false; // text around a reference comes in several
        for (;;) {
            switch (next()) {
            case Characters:
                if (out.isNull()) {
                    out = characters();
                } else {
                    out += characters();
                    pieces = true;
                }
                break;
            case StartElement:
                skip();
                break;
            case EndElement:
            case EndDocument:
                return pieces ? e_.shared(std::move(out)) : out;
            }
        }
    }

    // Reads the current element into holder, up to its end; false (holder untouched) for nil.
    bool read(const TypeInfo &t, void *holder, int flags)
    {
        bool nil = false;
        QString typeNs, typeName;
        const xml::Events::Event &ev = events_[at_];
        for (std::uint32_t i = ev.first; i < ev.first + ev.count; ++i) {
            const auto &a = e_.attribute(i);
            if (a.declaration) continue;
            const QString &ns = e_.name(a.ns);
            const QString &local = e_.name(a.name);
            if (ns == kXsiNs) {
                if (local == QStringLiteral("nil")) {
                    nil = xml::isNil(e_.text(a.offset, a.length));
                } else if (local == QStringLiteral("type")) {
                    const QString value = e_.text(a.offset, a.length).trimmed();
                    const auto colon = value.indexOf(u':');
                    typeName = colon < 0 ? value : value.mid(colon + 1);
                    typeNs
                        = namespaceOf(colon < 0 ? QStringView() : QStringView(value).left(colon));
                }
            } else if (ns.isEmpty() && local == QStringLiteral("href")) {
                throw NeedsTree {};
            }
        }
        if (nil) {
            if (!(flags & Nillable) && !t.nullableOf && !hasNoValue(t))
                throw ConversionError(
                    QStringLiteral("O elemento %1 veio sem valor, mas o tipo %2 exige um valor.")
                        .arg(name(), typeLabel(t)));
            skip();
            return false;
        }
        switch (t.kind) {
        case Kind::Simple:
            if (t.xs == Xs::AnyType)
                *static_cast<QVariant *>(t.make(holder)) = variant(typeNs, typeName);
            else if (t.xs == Xs::Xml)
                static_cast<TXMLData *>(t.make(holder))->setXML(innerXml());
            else
                fromText(t.xs, t.make(holder), text());
            return true;
        case Kind::Enum: {
            const EnumMeta &e = t.enumMeta();
            const QString value = text();
            const int i = e.indexOf(value);
            if (i < 0)
                throw ConversionError(
                    QStringLiteral("A resposta do serviço traz o valor \"%1\", que não é "
                                   "válido para o tipo %2.")
                        .arg(value, QString::fromUtf8(e.name())));
            t.enumSet(t.make(holder), i);
            return true;
        }
        case Kind::Class: {
            const ClassMeta *meta = &t.classMeta();
            if (!typeName.isEmpty())
                if (const ClassMeta *c = types_.classFor(typeNs, typeName);
                    c && c->derivesFrom(*meta))
                    meta = c;
            TRemotable *o = meta->create();
            t.adopt(holder, o); // owned from here on, also when reading it fails
            object(*o, *meta);
            return true;
        }
        case Kind::Array: {
            void *array = t.make(holder);
            const TypeInfo &it = t.item();
            while (nextChild())
                read(it, t.append(array), 0);
            return true;
        }
        }
        skip();
        return false;
    }

    void object(TRemotable &o, const ClassMeta &meta)
    {
        if (readInSequence(meta)) {
            const QString element = name();
            Sequence order(meta, element, service_);
            while (nextChild()) {
                if (const MemberSpec *m = order.accept(name()))
                    member(o, *m);
                else
                    skip();
            }
            order.finish();
            return;
        }
        const auto &members = meta.members();
        const auto &names = meta.memberNames();
        const std::size_t count = members.size();
        std::size_t cursor = 0; // members mostly come in wire order: look there first
        while (nextChild()) {
            const QString &local = name();
            const MemberSpec *m = nullptr;
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t at = (cursor + k) % count;
                if (names[at] == local) {
                    m = members[at];
                    cursor = at + 1;
                    break;
                }
            }
            if (!m) { // unknown elements are skipped
                skip();
                continue;
            }
            member(o, *m);
        }
    }

    // Reads the current element into the member, up to its end.
    void member(TRemotable &o, const MemberSpec &m)
    {
        const FieldRef f = m.field(&o);
        const TypeInfo &mt = m.type();
        if (mt.kind == Kind::Array && (m.flags & Unbounded)) {
            read(mt.item(), mt.append(mt.make(f.holder)), 0);
            f.setSpecified();
            return;
        }
        if (f.specified()) { // a repeated member: the first one counts
            skip();
            return;
        }
        read(mt, f.holder, m.flags);
        f.setSpecified(); // nil included: present, without a value
    }

private:
    QString namespaceOf(QStringView prefix) const
    {
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
            if (e_.name(it->first) == prefix) return e_.name(it->second);
        return {};
    }

    QVariant variant(const QString &typeNs, const QString &typeName)
    {
        if (typeNs == kEncodingNs && typeName == QStringLiteral("Array")) {
            QVariantList items;
            static const TypeInfo &any = typeOf<QVariant>();
            while (nextChild()) {
                QVariant item;
                read(any, &item, Nillable);
                items.append(item);
            }
            return items;
        }
        return variantOf(typeNs, typeName, text());
    }

    // The element's content written out again, as the tree's innerXml() writes it.
    QString innerXml()
    {
        QString direct, out;
        QXmlStreamWriter w(&out);
        int depth = 0;
        bool children = false;
        for (;;) {
            switch (next()) {
            case StartElement: {
                children = true;
                ++depth;
                w.writeStartElement(namespaceUri(), name());
                const xml::Events::Event &ev = events_[at_];
                for (std::uint32_t i = ev.first; i < ev.first + ev.count; ++i)
                    if (const auto &a = e_.attribute(i); !a.declaration)
                        w.writeAttribute(
                            e_.name(a.ns), e_.name(a.name), e_.text(a.offset, a.length));
                break;
            }
            case Characters:
                if (depth == 0)
                    direct += characters();
                else
                    w.writeCharacters(characters());
                break;
            case EndElement:
                if (depth-- == 0) return children ? out : direct;
                w.writeEndElement();
                break;
            case EndDocument:
                return out;
            }
        }
    }

    xml::Events &e_;
    const std::vector<xml::Events::Event> &events_;
    std::size_t at_ = std::size_t(-1); // before the first event
    const TRemotableTypeRegistry &types_;
    QString service_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bindings_; // prefix, namespace
    std::vector<std::size_t> marks_;
};

QString allText(const xml::Document &doc, int index)
{
    QString s = doc.node(index).text.trimmed();
    for (int c = doc.firstElement(index); c >= 0; c = doc.next(c)) {
        const QString inner = allText(doc, c);
        if (!inner.isEmpty()) s += (s.isEmpty() ? QString() : QStringLiteral(" ")) + inner;
    }
    return s;
}

int childByLocalName(const xml::Document &doc, int parent, const QString &name)
{
    for (int c = doc.firstElement(parent); c >= 0; c = doc.next(c))
        if (doc.node(c).name == name) return c;
    return -1;
}

} // namespace

QByteArray writeRequest(const Call &call, const void *const *args)
{
    const bool rpc = !call.interface.document();
    Encoder e(call.latin1(), rpc, call.converterOptions);
    xml::Writer &w = e.w;
    const QString &serviceNs = call.interface.ns;
    w.declaration(call.encoding());
    w.start(kEnvelopeNs, QStringLiteral("Envelope"), QStringLiteral("SOAP-ENV"));
    if (rpc) {
        w.declare(QStringLiteral("xsd"), kXsdNs);
        w.declare(QStringLiteral("xsi"), kXsiNs);
        w.declare(QStringLiteral("SOAP-ENC"), kEncodingNs);
    }
    w.start(kEnvelopeNs, QStringLiteral("Body"));
    if (rpc) {
        w.attribute(kEnvelopeNs, QStringLiteral("encodingStyle"), kEncodingNs);
        w.start(serviceNs, call.wireName(), QStringLiteral("NS1"));
    } else {
        w.startDefault(serviceNs, call.wireName());
    }
    const auto &params = call.operation.params;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const ParamSpec &p = params[i];
        if (!p.sent()) continue;
        const TypeInfo &t = p.type();
        const void *v = p.byPointer ? args[i] : t.get(args[i]);
        const ParamRecord *record = call.method ? call.method->param(p.name) : nullptr;
        const QString name
            = record && !record->externalName.isEmpty() ? record->externalName : p.name;
        const int flags = record ? record->flags : 0;
        const QString contentNs = record && !record->ns.isEmpty() ? record->ns : serviceNs;
        const QString ns = rpc || (flags & Unqualified) ? QString() : serviceNs;
        QString item = record ? record->itemName : QString();
        if (t.kind == Kind::Array && item.isEmpty()) item = e.defaultItemName(t.item());
        e.parameter = !rpc && (t.kind == Kind::Class || t.kind == Kind::Array);
        e.element(ns, name, t, v, flags, contentNs, item);
        e.parameter = false;
    }
    w.end();
    w.end();
    w.end();
    return w.finish();
}

bool readResponse(const Call &call, const xml::Document &doc, void *result, const void *const *args,
    bool faultOnly)
{
    const int root = doc.root();
    if (root < 0 || doc.node(root).name != QStringLiteral("Envelope")
        || doc.node(root).ns != kEnvelopeNs)
        return false;
    const int body = doc.child(root, kEnvelopeNs, QStringLiteral("Body"));
    if (body < 0) return false;
    const int first = doc.firstElement(body);
    if (first >= 0 && doc.node(first).name == QStringLiteral("Fault")
        && doc.node(first).ns == kEnvelopeNs) {
        const auto part = [&](const char *name) {
            const int c = childByLocalName(doc, first, QString::fromLatin1(name));
            return c < 0 ? QString() : allText(doc, c);
        };
        throw Fault(part("faultcode"), part("faultstring"), part("faultactor"), part("detail"));
    }
    if (faultOnly) return true;
    const auto &params = call.operation.params;
    const auto paramName = [&](const ParamSpec &p) {
        const ParamRecord *record = call.method ? call.method->param(p.name) : nullptr;
        return record && !record->externalName.isEmpty() ? record->externalName : p.name;
    };
    const bool returnsParams = std::any_of(
        params.begin(), params.end(), [](const ParamSpec &p) { return p.returned(); });
    const bool document = call.interface.document();
    const QString wrapper = call.wireName() + QStringLiteral("Response");
    if (first < 0) {
        if (!call.operation.result && !returnsParams) return true;
        throw ResponseError(QStringLiteral("A resposta da operação %1 veio sem o elemento %2.")
                                .arg(call.wireName(), wrapper));
    }
    if (document && doc.node(first).name != wrapper)
        throw ResponseError(
            QStringLiteral("A resposta da operação %1 trouxe o elemento %2 em vez de %3.")
                .arg(call.wireName(), doc.node(first).name, wrapper));
    Decoder decoder(doc, call.service);
    if (call.operation.result) {
        int value = -1;
        int flags = Nillable;
        if (document) {
            const QString name = call.returnName();
            value = childByLocalName(doc, first, name);
            if (value < 0 && !call.method)
                value = childByLocalName(doc, first, QStringLiteral("return"));
            if (value < 0)
                throw ResponseError(
                    QStringLiteral("A resposta da operação %1 veio sem o elemento %2.")
                        .arg(call.wireName(), name));
            // The result element is in the service namespace, or in none when its record says
            // so; a binding without records accepts either.
            const ParamRecord *record = call.method ? call.method->param(name) : nullptr;
            if (record) flags = record->flags;
            const QString &ns = doc.node(value).ns;
            const bool unqualified = record && (record->flags & Unqualified);
            const bool expected = !call.method
                ? (ns == call.interface.ns || ns.isEmpty())
                : (unqualified ? ns.isEmpty() : ns == call.interface.ns);
            if (!expected)
                throw ResponseError(QStringLiteral("O elemento %1 da resposta da operação %2 está "
                                                   "no namespace \"%3\", diferente do esperado "
                                                   "(\"%4\").")
                                        .arg(doc.node(value).name, call.wireName(), ns,
                                            unqualified ? QString() : call.interface.ns));
        } else if (call.method && !call.method->returnName.isEmpty()) {
            value = childByLocalName(doc, first, call.method->returnName);
        } else {
            // The first child that is not a returned parameter's value.
            for (int c = doc.firstElement(first); c >= 0 && value < 0; c = doc.next(c)) {
                value = c;
                for (const ParamSpec &p : params)
                    if (p.returned() && doc.node(c).name == paramName(p)) value = -1;
            }
        }
        if (value < 0)
            throw ResponseError(QStringLiteral("A resposta da operação %1 veio sem o resultado.")
                                    .arg(call.wireName()));
        decoder.read(call.operation.result(), result, value, flags);
    }
    // In-out and out parameters: the answer's element of the same name replaces the caller's
    // value; nil leaves "no value"; an answer without it leaves the caller's value as it was.
    for (std::size_t i = 0; i < params.size(); ++i) {
        const ParamSpec &p = params[i];
        if (!p.returned() || !args) continue;
        const QString name = paramName(p);
        const int c = childByLocalName(doc, first, name);
        if (c < 0) continue;
        const ParamRecord *record = call.method ? call.method->param(p.name) : nullptr;
        const TypeInfo &t = p.type();
        void *holder = const_cast<void *>(args[i]); // the caller's own variable
        if (!decoder.read(t, holder, c, record ? record->flags : 0)) {
            if (t.kind == Kind::Simple && t.xs == Xs::AnyType)
                *static_cast<QVariant *>(holder) = QVariant();
            else if (t.release)
                t.release(holder);
        }
    }
    return true;
}

namespace {

// The parameter's wire name.
QString paramName(const Call &call, const ParamSpec &p)
{
    const ParamRecord *record = call.method ? call.method->param(p.name) : nullptr;
    return record && !record->externalName.isEmpty() ? record->externalName : p.name;
}

// The streaming reading of a document answer; false when it is one for the tree (a fault, no
// envelope, multi-references, text that does not decode).
bool streamResponse(const Call &call, xml::Events &events, void *result, const void *const *args,
    std::vector<bool> &paramRead)
{
    StreamDecoder d(events, call.service);
    if (!d.nextChild() || d.name() != QStringLiteral("Envelope") || d.namespaceUri() != kEnvelopeNs)
        return false;
    bool inBody = false;
    while (!inBody && d.nextChild()) {
        if (d.name() == QStringLiteral("Body") && d.namespaceUri() == kEnvelopeNs)
            inBody = true;
        else
            d.skip();
    }
    if (!inBody) return false;
    const bool hasFirst = d.nextChild();
    if (hasFirst && d.name() == QStringLiteral("Fault") && d.namespaceUri() == kEnvelopeNs)
        return false;
    const auto &params = call.operation.params;
    const bool returnsParams = std::any_of(
        params.begin(), params.end(), [](const ParamSpec &p) { return p.returned(); });
    const QString wrapper = call.wireName() + QStringLiteral("Response");
    if (!hasFirst) {
        if (!call.operation.result && !returnsParams) return true;
        throw ResponseError(QStringLiteral("A resposta da operação %1 veio sem o elemento %2.")
                                .arg(call.wireName(), wrapper));
    }
    if (d.name() != wrapper)
        throw ResponseError(
            QStringLiteral("A resposta da operação %1 trouxe o elemento %2 em vez de %3.")
                .arg(call.wireName(), d.name(), wrapper));

    const QString name = call.returnName();
    const ParamRecord *record = call.method ? call.method->param(name) : nullptr;
    const int flags = record ? record->flags : Nillable;
    bool resultRead = !call.operation.result;
    paramRead.assign(params.size(), false);
    while (d.nextChild()) {
        const QString &local = d.name();
        if (!resultRead && local == name) {
            // The result element is in the service namespace, or in none when its record says
            // so; a binding without records accepts either.
            const QString &ns = d.namespaceUri();
            const bool unqualified = record && (record->flags & Unqualified);
            const bool expected = !call.method
                ? (ns == call.interface.ns || ns.isEmpty())
                : (unqualified ? ns.isEmpty() : ns == call.interface.ns);
            if (!expected)
                throw ResponseError(QStringLiteral("O elemento %1 da resposta da operação %2 está "
                                                   "no namespace \"%3\", diferente do esperado "
                                                   "(\"%4\").")
                                        .arg(name, call.wireName(), ns,
                                            unqualified ? QString() : call.interface.ns));
            // From here on nothing sends the answer to the tree but damage, which the parser
            // reports alike.
            events.letGoOfWhatIsRead();
            d.read(call.operation.result(), result, flags);
            resultRead = true;
            continue;
        }
        if (!resultRead && !call.method && local == QStringLiteral("return"))
            throw NeedsTree {}; // the fallback name: the tree looks for the first choice first
        bool matched = false;
        for (std::size_t i = 0; i < params.size() && !matched; ++i) {
            const ParamSpec &p = params[i];
            if (!p.returned() || !args || paramRead[i] || local != paramName(call, p)) continue;
            matched = paramRead[i] = true;
            const ParamRecord *pr = call.method ? call.method->param(p.name) : nullptr;
            const TypeInfo &t = p.type();
            void *holder = const_cast<void *>(args[i]); // the caller's own variable
            if (!d.read(t, holder, pr ? pr->flags : 0)) {
                if (t.kind == Kind::Simple && t.xs == Xs::AnyType)
                    *static_cast<QVariant *>(holder) = QVariant();
                else if (t.release)
                    t.release(holder);
            }
        }
        if (!matched) d.skip();
    }
    if (!resultRead)
        throw ResponseError(QStringLiteral("A resposta da operação %1 veio sem o elemento %2.")
                                .arg(call.wireName(), name));
    return true; // a returned parameter the answer lacks keeps the caller's value
}

// Puts the holders that a stopped streaming read filled back to "nothing read"; the returned
// parameters it did not reach keep the caller's values.
void resetHolders(
    const Call &call, void *result, const void *const *args, const std::vector<bool> &paramRead)
{
    if (call.operation.result && result && call.operation.result().release)
        call.operation.result().release(result);
    const auto &params = call.operation.params;
    for (std::size_t i = 0; args && i < params.size() && i < paramRead.size(); ++i)
        if (paramRead[i] && params[i].returned() && params[i].type().release)
            params[i].type().release(const_cast<void *>(args[i]));
}

} // namespace

bool readDocumentResponse(const Call &call, QByteArray &bytes, const QByteArray &charset,
    void *result, const void *const *args)
{
    if (!call.interface.document()) return false;
    xml::Events events;
    // A large answer held by the caller alone is let go of as it is read.
    if (!events.start(bytes, charset, !bytes.data_ptr().isShared()))
        return false; // the tree reports it
    std::vector<bool> paramRead;
    // An answer that is not well-formed further on goes to the tree whatever was read from it
    // before, so that its error is the one reported, as when nothing had been read.
    try {
        const bool read = streamResponse(call, events, result, args, paramRead);
        if (events.finish()) return read;
    } catch (const NeedsTree &) {
    } catch (...) {
        if (events.finish()) throw;
    }
    resetHolders(call, result, args, paramRead);
    if (events.letGone()) events.throwFailure(call.service);
    return false;
}

void readValue(const TypeInfo &type, void *holder, const QByteArray &bytes, int depth)
{
    {
        xml::Events events;
        if (events.start(bytes, {})) {
            try {
                StreamDecoder d(events, {});
                int level = 0;
                while (level < depth && d.nextChild())
                    ++level;
                if (level == depth) d.read(type, holder, Nillable);
                if (events.finish()) {
                    if (level < depth)
                        throw ResponseError(QStringLiteral(
                            "A resposta do serviço não tem o elemento esperado no nível %1.")
                                                .arg(level));
                    return;
                }
            } catch (const NeedsTree &) {
            } catch (...) {
                if (events.finish()) throw;
            }
            if (type.release) type.release(holder);
        }
    }
    // What the parser refuses the tree reads, or reports.
    const auto doc = xml::Document::parse(bytes, {});
    int node = doc.root();
    for (int level = 1; level < depth && node >= 0; ++level)
        node = doc.firstElement(node);
    if (node < 0)
        throw ResponseError(
            QStringLiteral("A resposta do serviço não tem o elemento esperado no nível %1.")
                .arg(depth));
    readValue(type, holder, doc, node);
}

void readValue(
    const TypeInfo &type, void *holder, const xml::Document &doc, int node, const QString &service)
{
    Decoder(doc, service).read(type, holder, node, Nillable);
}

QByteArray writeValue(
    const TypeInfo &type, const void *value, const QString &ns, const QString &name, bool encoded)
{
    Encoder e(false, encoded, 0);
    e.element(ns, name, type, value, Nillable, e.contentOf(type, value, ns),
        type.kind == Kind::Array ? e.defaultItemName(type.item()) : QString());
    return e.w.finish();
}

} // namespace soap::envelope
