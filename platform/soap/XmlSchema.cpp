/*
 * Turns a registered interface into XML Schema documents, one per namespace, plus an envelope
 * schema that imports them all. Builder works in two passes that must run in this order:
 * operations() walks the sent parameters and, through typeName() and classType(), follows the
 * types they reach, appending each declaration to the document of its namespace; write() then adds
 * headers, prefixes and imports and saves the files. Prefixes are handed out during the walk, so
 * no header can be written before it is over.
 */
#include "soap/XmlSchema.h"

#include "soap/Registry.h"
#include "soap/Xml_p.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamWriter>

#include <map>
#include <set>

namespace soap {

namespace {

const QString kXs = xml::kXsdNs;

// Ordered by namespace first and local name second, which std::set needs; the same local name in
// two namespaces stays two entries.
struct Name {
    QString ns, local;
    bool operator<(const Name &o) const { return std::tie(ns, local) < std::tie(o.ns, o.local); }
};

// One schema document's declarations, as XML text written later.
struct Document {
    // Grows by whole top-level declarations; the xs:schema tags around them are added by write().
    QString body;
};

// Good for one run: done_ guards types only, so a second operations() would append the operation
// elements again.
class Builder {
public:
    explicit Builder(const InterfaceRecord &record)
        : record_(record)
        , types_(RemClassRegistry())
    {
    }

    // Appends one global element per operation to the service namespace, holding a sequence of its
    // parameters. Names given in the registry win over those in the metadata, and an operation or
    // parameter without a record falls back to the latter.
    void operations()
    {
        const QString &svc = record_.ns;
        for (const OperationSpec &op : record_.meta->operations) {
            const MethodRecord *method = record_.method(op.name);
            QString seq;
            for (const ParamSpec &p : op.params) {
                if (!p.sent()) continue; // an out parameter only comes back
                const ParamRecord *r = method ? method->param(p.name) : nullptr;
                const QString name = r && !r->externalName.isEmpty() ? r->externalName : p.name;
                const int flags = r ? r->flags : 0;
                const TypeInfo &t = p.type();
                QString item = r ? r->itemName : QString();
                if (t.kind == Kind::Array && item.isEmpty()) item = defaultItemName(t.item());
                // Passing true makes every parameter omissible and nillable, whatever its flags
                // say. An array type without a registered name goes to the parameter's own
                // namespace if it has one, else to the service's.
                seq += element(
                    name, typeName(t, item, r && !r->ns.isEmpty() ? r->ns : svc), flags, true);
            }
            const QString wire
                = method && !method->externalName.isEmpty() ? method->externalName : op.name;
            // seq is complete by now; building it may already have appended type declarations to
            // this same body.
            doc(svc).body += QStringLiteral("<xs:element name=\"") + wire
                + QStringLiteral("\"><xs:complexType><xs:sequence>") + seq
                + QStringLiteral("</xs:sequence></xs:complexType></xs:element>");
        }
    }

    // Returns the path of envelope.xsd, the one file a validator has to be given, since it imports
    // the rest. If the interface has no operations, docs_ is empty and the envelope is the only
    // file written.
    QString write(const QString &directory)
    {
        // The result is not looked at: if the directory is missing afterwards, save() throws when
        // it cannot open the file.
        QDir().mkpath(directory);
        std::map<QString, QString> files;
        int n = 0;
        // File names are settled for all namespaces first, because each document names the others
        // in its imports. Numbers follow the map's sorted order, so with "urn:a" and "urn:b" the
        // first is ns0.xsd and the second ns1.xsd.
        for (const auto &[ns, d] : docs_)
            files[ns] = QStringLiteral("ns%1.xsd").arg(n++);
        for (const auto &[ns, d] : docs_) {
            QString text
                = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><xs:schema xmlns:xs=\"")
                + kXs + QStringLiteral("\" targetNamespace=\"") + escape(ns)
                + QStringLiteral("\" elementFormDefault=\"qualified\"") + prefixDeclarations()
                + u'>';
            // Every other document is imported, used or not. A prefix is only given to a namespace
            // that also gets a document, so each type reference is covered.
            for (const auto &[other, file] : files)
                if (other != ns)
                    text += QStringLiteral("<xs:import namespace=\"") + escape(other)
                        + QStringLiteral("\" schemaLocation=\"") + file + QStringLiteral("\"/>");
            text += d.body + QStringLiteral("</xs:schema>");
            save(directory + u'/' + files[ns], text);
        }
        QString envelope
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><xs:schema xmlns:xs=\"")
            + kXs + QStringLiteral("\" targetNamespace=\"") + xml::kEnvelopeNs
            + QStringLiteral("\" elementFormDefault=\"qualified\">");
        for (const auto &[ns, file] : files)
            envelope += QStringLiteral("<xs:import namespace=\"") + escape(ns)
                + QStringLiteral("\" schemaLocation=\"") + file + QStringLiteral("\"/>");
        // The strict wildcard in Body accepts only elements that have a global declaration, which
        // the operation elements are; header content is lax, checked only where a declaration is
        // found.
        envelope += QStringLiteral(
            "<xs:element name=\"Envelope\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"Header\" minOccurs=\"0\"><xs:complexType><xs:sequence>"
            "<xs:any processContents=\"lax\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
            "</xs:sequence></xs:complexType></xs:element>"
            "<xs:element name=\"Body\"><xs:complexType><xs:sequence>"
            "<xs:any namespace=\"##other\" processContents=\"strict\" minOccurs=\"0\" "
            "maxOccurs=\"unbounded\"/></xs:sequence><xs:anyAttribute namespace=\"##other\" "
            "processContents=\"lax\"/></xs:complexType></xs:element></xs:sequence>"
            "<xs:anyAttribute namespace=\"##other\" processContents=\"lax\"/></xs:complexType>"
            "</xs:element></xs:schema>");
        const QString path = directory + QStringLiteral("/envelope.xsd");
        save(path, envelope);
        return path;
    }

private:
    static QString escape(const QString &s) { return s.toHtmlEscaped(); }

    static void save(const QString &path, const QString &text)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::logic_error(("cannot write " + path).toStdString());
        f.write(text.toUtf8());
    }

    Document &doc(const QString &ns) { return docs_[ns]; }

    // Numbers by the count so far: the first namespace asked for becomes t0, the next t1, and
    // asking again gives the same prefix.
    QString prefix(const QString &ns)
    {
        auto it = prefixes_.find(ns);
        if (it == prefixes_.end())
            it = prefixes_.emplace(ns, QStringLiteral("t%1").arg(prefixes_.size())).first;
        return it->second;
    }

    QString prefixDeclarations() const
    {
        QString s;
        for (const auto &[ns, p] : prefixes_)
            s += QStringLiteral(" xmlns:") + p + QStringLiteral("=\"") + escape(ns) + u'"';
        return s;
    }

    QString qname(const Name &n) { return prefix(n.ns) + u':' + n.local; }

    // An optional element may be left out or sent as nil, so optional implies nillable even
    // without that flag. Unqualified overrides the schema-wide elementFormDefault for this element
    // alone.
    QString element(const QString &name, const QString &type, int flags, bool optional)
    {
        QString e = QStringLiteral("<xs:element name=\"") + name + QStringLiteral("\" type=\"")
            + type + u'"';
        if (optional) e += QStringLiteral(" minOccurs=\"0\"");
        if (flags & Unbounded) e += QStringLiteral(" maxOccurs=\"unbounded\"");
        if (flags & Nillable || optional) e += QStringLiteral(" nillable=\"true\"");
        if (flags & Unqualified) e += QStringLiteral(" form=\"unqualified\"");
        return e + QStringLiteral("/>");
    }

    QString defaultItemName(const TypeInfo &t) const
    {
        if (const auto x = types_.xmlName(t)) return x->name;
        return QString::fromUtf8(t.name);
    }

    Name registered(const TypeInfo &t) const
    {
        const auto x = types_.xmlName(t);
        if (!x) throw std::logic_error(std::string("type ") + t.name + " is not registered");
        return { x->ns, x->name };
    }

    // The schema type of a value; fallbackNs places arrays whose type is not registered.
    QString typeName(const TypeInfo &t, const QString &itemName, const QString &fallbackNs)
    {
        switch (t.kind) {
        case Kind::Simple:
            // Tested before the registry, so a registered name has no effect on these two kinds.
            if (t.xs == Xs::Xml || t.xs == Xs::AnyType) return QStringLiteral("xs:anyType");
            if (const auto x = types_.xmlName(t)) {
                const Name n { x->ns, x->name };
                // insert().second is true only the first time a name is seen; later uses just
                // refer to the declaration.
                if (done_.insert(n).second)
                    doc(n.ns).body += QStringLiteral("<xs:simpleType name=\"") + n.local
                        + QStringLiteral("\"><xs:restriction base=\"xs:")
                        + QLatin1String(detail::xsName(t.xs))
                        + QStringLiteral("\"/></xs:simpleType>");
                return qname(n);
            }
            return QStringLiteral("xs:") + QLatin1String(detail::xsName(t.xs));
        case Kind::Enum: {
            const Name n = registered(t);
            if (done_.insert(n).second) {
                QString s = QStringLiteral("<xs:simpleType name=\"") + n.local
                    + QStringLiteral("\"><xs:restriction base=\"xs:string\">");
                for (const QString &v : t.enumMeta().texts())
                    s += QStringLiteral("<xs:enumeration value=\"") + escape(v)
                        + QStringLiteral("\"/>");
                doc(n.ns).body += s + QStringLiteral("</xs:restriction></xs:simpleType>");
            }
            return qname(n);
        }
        case Kind::Class:
            return classType(t.classMeta());
        case Kind::Array: {
            const auto x = types_.xmlName(t);
            const TypeInfo &it = t.item();
            QString ns = x ? x->ns : fallbackNs;
            // An unregistered array of classes moves to the namespace of its item class, whatever
            // the caller's fallback; registered() throws if that class is unknown.
            if (!x && it.kind == Kind::Class) ns = registered(it).ns;
            const QString base = x ? x->name : QString::fromUtf8(t.name);
            // The item name is part of the type name because it is part of the content: an array
            // type List used with items "a" and "b" yields List__a and List__b, two separate
            // declarations.
            const Name n { ns, base + QStringLiteral("__") + itemName };
            if (done_.insert(n).second) {
                // Passing ns on keeps a nested array without a registered name in the namespace of
                // the outer one, unless its own items are classes.
                const QString itemType = typeName(it, defaultItemName(it), ns);
                doc(ns).body += QStringLiteral("<xs:complexType name=\"") + n.local
                    + QStringLiteral("\"><xs:sequence>") + QStringLiteral("<xs:element name=\"")
                    + itemName + QStringLiteral("\" type=\"") + itemType
                    + QStringLiteral(
                        "\" minOccurs=\"0\" maxOccurs=\"unbounded\" nillable=\"true\"/>")
                    + QStringLiteral("</xs:sequence></xs:complexType>");
            }
            return qname(n);
        }
        }
        return QStringLiteral("xs:anyType");
    }

    QString classType(const ClassMeta &meta)
    {
        const auto x = types_.xmlName(meta);
        if (!x) throw std::logic_error(std::string("class ") + meta.name() + " is not registered");
        const Name n { x->ns, x->name };
        // The name is marked before the members are walked. A class that contains itself, directly
        // or through others, then gets its qualified name back here instead of recursing without
        // end.
        if (!done_.insert(n).second) return qname(n);
        QString seq;
        for (const MemberSpec *m : meta.members()) {
            const TypeInfo &t = m->type();
            const QString name = QString::fromUtf8(m->name);
            const bool optional = (m->flags & Optional) || t.owned();
            // An unbounded array has no wrapper: its items repeat directly in the class's
            // sequence, so the element takes the item type and the item name, or the member's name
            // if none is registered. It may occur zero times, as an empty array leaves no element.
            if (t.kind == Kind::Array && (m->flags & Unbounded)) {
                QString item = types_.itemName(meta, m->name);
                if (item.isEmpty()) item = name;
                seq += element(item, typeName(t.item(), defaultItemName(t.item()), n.ns),
                    m->flags | Unbounded, true);
                continue;
            }
            QString item;
            if (t.kind == Kind::Array) {
                item = types_.itemName(meta, m->name);
                if (item.isEmpty()) item = defaultItemName(t.item());
            }
            seq += element(name, typeName(t, item, n.ns), m->flags, optional);
        }
        doc(n.ns).body += QStringLiteral("<xs:complexType name=\"") + n.local
            + QStringLiteral("\"><xs:sequence>") + seq
            + QStringLiteral("</xs:sequence></xs:complexType>");
        return qname(n);
    }

    // Both references are borrowed, so the record and the registry must outlive the builder.
    const InterfaceRecord &record_;
    const TRemotableTypeRegistry &types_;
    std::map<QString, Document> docs_;
    std::map<QString, QString> prefixes_;
    std::set<Name> done_;
};

} // namespace

// Throws std::logic_error if the interface or a class or enum it reaches is not registered, or a
// file cannot be opened. Types are walked before anything is written, so an unregistered one
// leaves no files behind.
QString writeSchemas(const InterfaceMeta &meta, const QString &directory)
{
    const InterfaceRecord *record = InvRegistry().find(meta.guid);
    if (!record)
        throw std::logic_error(("interface " + meta.name + " is not registered").toStdString());
    Builder b(*record);
    b.operations();
    return b.write(directory);
}

} // namespace soap
