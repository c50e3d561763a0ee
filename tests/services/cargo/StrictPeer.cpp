/*
 * Turns a SOAP request into a Reading by walking it against the registrations. parse() builds a
 * tree of Nodes; readRequest() finds the Body, the operation and its parameters in that tree and
 * hands each parameter to Reader::value(), which branches by kind and recurses through object()
 * and array(). All levels write to the one Reading in the Reader, so paths, dropped elements and
 * the first fault gather there. The interface must be registered beforehand: without its record
 * every request ends with the fault "no envelope".
 */
#include "tests/services/cargo/StrictPeer.h"

#include "soap/Registry.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <vector>

using namespace Qt::StringLiterals;

namespace strict {

namespace {

const QString kEnvelope = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
const QString kInstance = u"http://www.w3.org/2001/XMLSchema-instance"_s;

// text collects only the characters directly inside the element. The root that parse() returns is
// an empty holder whose first child is the document element.
struct Node {
    QString ns, name, text;
    bool nil = false;
    bool nilWrong = false; // a nil attribute whose text is not a boolean
    std::vector<Node> kids;
};

Node parse(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    Node root;
    std::vector<Node *> stack { &root };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            Node n;
            n.ns = r.namespaceUri().toString();
            n.name = r.name().toString();
            for (const auto &a : r.attributes())
                if (a.namespaceUri() == kInstance && a.name() == u"nil"_s) {
                    n.nil = a.value() == u"true"_s || a.value() == u"1"_s;
                    n.nilWrong = !n.nil && a.value() != u"false"_s && a.value() != u"0"_s;
                }
            stack.back()->kids.push_back(std::move(n));
            // The stack points into the kids vectors, which move their nodes when they grow. That
            // does no harm here: a parent receives another child only after the previous one has
            // ended and its pointer has been popped.
            stack.push_back(&stack.back()->kids.back());
        } else if (r.isEndElement()) {
            stack.pop_back();
        } else if (r.isCharacters()) {
            stack.back()->text += r.text();
        }
    }
    // XML that is not well formed throws instead of being reported as a fault, because there is no
    // reliable tree to read.
    if (r.hasError()) throw std::runtime_error(r.errorString().toStdString());
    return root;
}

class Reader {
public:
    Reading out;

    // contentNs is the namespace expected of the children of n, not of n itself, which the caller
    // has already checked. Nil is settled before the kind is looked at: a class, a list, a text or
    // an anyType accepts it even without the Nillable flag, and only value types are refused. A
    // refused value is still listed in kept.
    void value(const Node &n, const soap::TypeInfo &t, const QString &contentNs, bool nillable,
        const QString &path, const QString &itemName = {})
    {
        if (n.nilWrong) fault(path, u"nil that is not a boolean"_s);
        if (n.nil) {
            const bool valueType = t.kind == soap::Kind::Enum
                || (t.kind == soap::Kind::Simple && t.xs != soap::Xs::String
                    && t.xs != soap::Xs::AnyType);
            if (valueType && !nillable) fault(path, u"nil for a value type"_s);
            out.kept << path + u"=nil"_s;
            return;
        }
        switch (t.kind) {
        case soap::Kind::Class:
            object(n, t.classMeta(), contentNs, path);
            return;
        case soap::Kind::Array:
            array(n, t, contentNs, itemName, path);
            return;
        case soap::Kind::Enum:
            if (t.enumMeta().indexOf(n.text) < 0) fault(path, u"unknown value "_s + n.text);
            break;
        case soap::Kind::Simple:
            simple(n, t, path);
            break;
        }
        out.kept << path + u'=' + n.text;
    }

private:
    void fault(const QString &path, const QString &why)
    {
        // The first fault stays and reading goes on, so dropped still covers the rest of the
        // request.
        if (out.fault.isEmpty()) out.fault = path + u": "_s + why;
    }

    static QString nsOf(const soap::TypeInfo &t)
    {
        const auto n = soap::RemClassRegistry().xmlName(t);
        return n ? n->ns : QString();
    }

    // Empty text matches none of the patterns, so an empty number, boolean or dateTime is a fault.
    // Types without a case here are accepted as they stand.
    void simple(const Node &n, const soap::TypeInfo &t, const QString &path)
    {
        static const QRegularExpression integer(u"^-?[0-9]+$"_s);
        static const QRegularExpression decimal(u"^-?[0-9]+(\\.[0-9]+)?$"_s);
        static const QRegularExpression dateTime(
            u"^-?[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,7})?(Z|[+-][0-9]{2}:[0-9]{2})?$"_s);
        switch (t.xs) {
        case soap::Xs::Int:
        case soap::Xs::Long:
        case soap::Xs::Short:
        case soap::Xs::Byte:
            if (!integer.match(n.text).hasMatch()) fault(path, u"not an integer: "_s + n.text);
            break;
        case soap::Xs::Boolean:
            if (n.text != u"true"_s && n.text != u"false"_s && n.text != u"1"_s && n.text != u"0"_s)
                fault(path, u"not a boolean: "_s + n.text);
            break;
        case soap::Xs::Decimal:
            if (!decimal.match(n.text).hasMatch()) fault(path, u"not a decimal: "_s + n.text);
            break;
        case soap::Xs::DateTime:
            if (!dateTime.match(n.text).hasMatch()) fault(path, u"not a dateTime: "_s + n.text);
            break;
        default:
            break;
        }
    }

    // next is the first member that may still come. With members A, B, C and the elements B, A,
    // reading B moves next to 2; A is then not found from there on, but is found before it, and is
    // dropped as out of order. Members left out are simply skipped, and a dropped element leaves
    // next where it was.
    void object(const Node &n, const soap::ClassMeta &meta, const QString &ns, const QString &path)
    {
        const auto &members = meta.members();
        std::size_t next = 0;
        for (const Node &k : n.kids) {
            const QString at = path + u'.' + k.name;
            std::size_t i = next;
            while (i < members.size() && QString::fromUtf8(members[i]->name) != k.name)
                ++i;
            if (i == members.size()) {
                bool earlier = false;
                for (std::size_t j = 0; j < next; ++j)
                    earlier = earlier || QString::fromUtf8(members[j]->name) == k.name;
                out.dropped << at + (earlier ? u": out of order"_s : u": unknown"_s);
                continue;
            }
            if (k.ns != ns) {
                out.dropped << at + u": in namespace "_s + k.ns;
                continue;
            }
            next = i + 1;
            const soap::MemberSpec &m = *members[i];
            const soap::TypeInfo &t = m.type();
            const QString inner = t.kind == soap::Kind::Array && t.item().kind != soap::Kind::Class
                ? nsOf(t)
                : nsOf(t);
            value(k, t, inner, m.flags & soap::Nillable, at,
                soap::RemClassRegistry().itemName(meta, m.name));
        }
    }

    // index advances only for accepted items, so a dropped item is reported with the number that
    // the next good one will take.
    void array(const Node &n, const soap::TypeInfo &t, const QString &ns, QString item,
        const QString &path)
    {
        const soap::TypeInfo &it = t.item();
        if (item.isEmpty()) {
            const auto x = soap::RemClassRegistry().xmlName(it);
            item = x ? x->name : QString::fromUtf8(it.name);
        }
        int index = 0;
        for (const Node &k : n.kids) {
            const QString at = path + u'[' + QString::number(index) + u']';
            if (k.name != item || k.ns != ns) {
                out.dropped << at + u": item "_s + k.ns + u' ' + k.name;
                continue;
            }
            ++index;
            value(k, it, nsOf(it), true, at);
        }
        // Keeps an empty list apart from an absent one, which leaves no entry at all.
        if (index == 0) out.kept << path + u"=[]"_s;
    }
};

} // namespace

Reading readRequest(const QByteArray &envelope, const soap::InterfaceMeta &meta)
{
    const Node root = parse(envelope);
    Reader reader;
    const soap::InterfaceRecord *rec = soap::InvRegistry().find(meta.guid);
    if (!rec || root.kids.empty() || root.kids[0].ns != kEnvelope) {
        reader.out.fault = u"no envelope"_s;
        return reader.out;
    }
    const Node *body = nullptr;
    for (const Node &k : root.kids[0].kids)
        if (k.ns == kEnvelope && k.name == u"Body"_s) body = &k;
    if (!body || body->kids.empty()) {
        reader.out.fault = u"no body"_s;
        return reader.out;
    }
    const Node &wrapper = body->kids[0];
    const soap::OperationSpec *op = nullptr;
    for (const auto &o : meta.operations)
        if (o.name == wrapper.name) op = &o;
    if (!op || wrapper.ns != rec->ns) {
        reader.out.fault = u"no operation "_s + wrapper.ns + u' ' + wrapper.name;
        return reader.out;
    }
    reader.out.operation = op->name;
    const soap::MethodRecord *m = rec->method(op->name);
    std::size_t next = 0;
    for (const Node &k : wrapper.kids) {
        std::size_t i = next;
        while (i < op->params.size() && op->params[i].name != k.name)
            ++i;
        if (i == op->params.size() || k.ns != rec->ns) {
            reader.out.dropped << k.name + u": parameter "_s + k.ns;
            continue;
        }
        next = i + 1;
        const soap::ParamRecord *p = m ? m->param(k.name) : nullptr;
        // A parameter without a record, such as a plain int, takes the service namespace and
        // counts as not nillable, so nil for it becomes a fault.
        const QString ns = p && !p->ns.isEmpty() ? p->ns : rec->ns;
        reader.value(k, op->params[i].type(), ns, p && (p->flags & soap::Nillable), k.name,
            p ? p->itemName : QString());
    }
    return reader.out;
}

} // namespace strict
