/*
 * Stores what the bindings register about interfaces and types, and answers lookups by GUID, type
 * or XML name. registerTypes and registerOperations turn a binding's rows into calls on the two
 * registries; return, namespace and item names travel in those calls as bracketed option text,
 * which parseOptions takes apart again. An interface has to be registered before its action,
 * options, methods and parameters, since those calls look its record up by GUID and throw without
 * it.
 */
#include "soap/Registry.h"

#include <QRegularExpression>

namespace soap {

namespace {

// The value must hold no double quote: nothing is escaped, and parseOptions ends a value at the
// next quote.
QString quoteOption(const QString &key, const QString &value)
{
    return key + QStringLiteral("=\"") + value + u'"';
}

const OperationSpec *operationOf(const InterfaceMeta &meta, const QString &name)
{
    for (const OperationSpec &op : meta.operations)
        if (op.name == name) return &op;
    return nullptr;
}

// Being noreturn, it lets callers go on after a failed check without an else, as record() does
// before it dereferences the iterator.
[[noreturn]] void fault(const QString &text)
{
    throw std::logic_error(text.toStdString());
}

} // namespace

QString returnNameOption(const QString &returnName)
{
    return u'[' + quoteOption(QStringLiteral("ReturnName"), returnName) + u']';
}

QString namespaceOption(const QString &ns, const QString &arrayItemName)
{
    QString s = u'[' + quoteOption(QStringLiteral("Namespace"), ns);
    if (!arrayItemName.isEmpty())
        s += QStringLiteral(", ") + quoteOption(QStringLiteral("ArrayItemName"), arrayItemName);
    return s + u']';
}

QString itemNameOption(const QString &arrayItemName)
{
    return u'[' + quoteOption(QStringLiteral("ArrayItemName"), arrayItemName) + u']';
}

// Blank text and [] both give an empty hash, so a missing key later reads as an empty string. If a
// key occurs twice, the last value stays.
QHash<QString, QString> parseOptions(const QString &text)
{
    QHash<QString, QString> out;
    const QString t = text.trimmed();
    if (t.isEmpty()) return out;
    if (!t.startsWith(u'[') || !t.endsWith(u']'))
        fault(QStringLiteral("option text %1 is not in brackets").arg(text));
    // One pair with its closing comma or the end of the text. In Namespace="urn:x",
    // ArrayItemName="item" the first match ends after the comma, and the second takes the space
    // before ArrayItemName.
    static const QRegularExpression pair(
        QString::fromLatin1(R"re(\s*(\w+)\s*=\s*"([^"]*)"\s*(,|$))re"));
    const QString body = t.mid(1, t.size() - 2);
    qsizetype at = 0;
    while (at < body.size()) {
        // Anchoring makes each match begin exactly where the last one ended; without it, the
        // search would skip over stray text instead of reporting it as malformed.
        const auto m = pair.match(body, at, QRegularExpression::NormalMatch,
            QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) fault(QStringLiteral("option text %1 is malformed").arg(text));
        out.insert(m.captured(1), m.captured(2));
        at = m.capturedEnd();
    }
    return out;
}

const ParamRecord *MethodRecord::param(const QString &name) const
{
    const auto it = params.find(name);
    return it == params.end() ? nullptr : &it->second;
}

const MethodRecord *InterfaceRecord::method(const QString &name) const
{
    const auto it = methods.find(name);
    return it == methods.end() ? nullptr : &it->second;
}

// With no registered template the action is the namespace, # and the operation. With the template
// urn:x/%operationName%, operation Get gives urn:x/Get; a template without the placeholder is
// returned unchanged, and an empty one gives an empty action.
QString InterfaceRecord::soapAction(const QString &operation) const
{
    if (!hasDefaultAction) return ns + u'#' + operation;
    // Copied because replace() edits the string in place, and the stored template must keep its
    // placeholder for the next operation.
    QString action = defaultAction;
    return action.replace(QStringLiteral("%operationName%"), operation);
}

// The caller must already hold mutex_. It is not recursive, so locking here again would hang the
// public methods that call this.
InterfaceRecord &TInvokableClassRegistry::record(const InterfaceMeta &info)
{
    const auto it = interfaces_.find(info.guid);
    if (it == interfaces_.end())
        fault(QStringLiteral("interface %1 is not registered").arg(info.name));
    return it->second;
}

void TInvokableClassRegistry::RegisterInterface(const InterfaceMeta &Info, const QString &Namespace,
    const QString &WSDLEncoding, const QString &Doc, const QString &ExtName)
{
    std::lock_guard lock(mutex_);
    if (interfaces_.count(Info.guid)) return;
    InterfaceRecord r;
    // Only the address is kept, so the InterfaceMeta must outlive the registry.
    r.meta = &Info;
    r.ns = Namespace;
    r.encoding = WSDLEncoding;
    r.doc = Doc;
    r.externalName = ExtName;
    interfaces_.emplace(Info.guid, std::move(r));
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(
    const InterfaceMeta &Info, const QString &DefSOAPAction)
{
    std::lock_guard lock(mutex_);
    InterfaceRecord &r = record(Info);
    // A flag rather than a test for empty text, so that an empty template also counts as
    // registered and blocks later ones.
    if (r.hasDefaultAction) return;
    r.hasDefaultAction = true;
    r.defaultAction = DefSOAPAction;
}

void TInvokableClassRegistry::RegisterInvokeOptions(
    const InterfaceMeta &Info, unsigned InvokeOption)
{
    std::lock_guard lock(mutex_);
    // Bits accumulate over repeated calls; this method cannot clear one.
    record(Info).options |= InvokeOption;
}

void TInvokableClassRegistry::RegisterMethodInfo(const InterfaceMeta &Info,
    const QString &InternalName, const QString &ExternalName, const QString &ReturnName,
    int XMLOptions)
{
    std::lock_guard lock(mutex_);
    InterfaceRecord &r = record(Info);
    if (!operationOf(*r.meta, InternalName))
        fault(QStringLiteral("%1 has no operation %2").arg(Info.name, InternalName));
    // The entry may already exist, made by RegisterParamInfo; hasInfo, not the presence of the
    // entry, tells whether the method's own data was set.
    MethodRecord &m = r.methods[InternalName];
    if (m.hasInfo) return;
    m.hasInfo = true;
    m.externalName = ExternalName;
    m.returnName = parseOptions(ReturnName).value(QStringLiteral("ReturnName"));
    m.flags = XMLOptions;
}

void TInvokableClassRegistry::RegisterParamInfo(const InterfaceMeta &Info,
    const QString &MethodName, const QString &InternalParamName, const QString &ExternalParamName,
    const QString &Namespace, int XMLOptions)
{
    std::lock_guard lock(mutex_);
    InterfaceRecord &r = record(Info);
    const OperationSpec *op = operationOf(*r.meta, MethodName);
    if (!op) fault(QStringLiteral("%1 has no operation %2").arg(Info.name, MethodName));
    MethodRecord &m = r.methods[MethodName];
    // The result is registered like a parameter, under the method's return name, the method name
    // plus Result, or return. A custom return name is recognised only after RegisterMethodInfo has
    // stored it, so that call must come first.
    bool known = m.returnName == InternalParamName
        || InternalParamName == MethodName + QStringLiteral("Result")
        || InternalParamName == QStringLiteral("return");
    for (const ParamSpec &p : op->params)
        known |= p.name == InternalParamName;
    if (!known)
        fault(QStringLiteral("%1.%2 has no parameter %3")
                  .arg(Info.name, MethodName, InternalParamName));
    if (m.params.count(InternalParamName)) return;
    const auto options = parseOptions(Namespace);
    m.params.emplace(InternalParamName,
        ParamRecord { ExternalParamName, options.value(QStringLiteral("Namespace")),
            options.value(QStringLiteral("ArrayItemName")), XMLOptions });
}

const InterfaceRecord *TInvokableClassRegistry::find(const QUuid &guid) const
{
    std::lock_guard lock(mutex_);
    const auto it = interfaces_.find(guid);
    // The pointer stays valid after the lock is released, because std::map does not move its nodes
    // when others are inserted and no record is erased here.
    return it == interfaces_.end() ? nullptr : &it->second;
}

void TRemotableTypeRegistry::RegisterXSClass(const ClassMeta &AClass, const QString &URI,
    const QString &Name, const QString &ExtName, bool, MultiRefOption)
{
    std::lock_guard lock(mutex_);
    if (classes_.count(&AClass)) return;
    // The external name wins over the declared one, and the name in the class metadata is the last
    // resort.
    const QString xml = !ExtName.isEmpty() ? ExtName
        : !Name.isEmpty()                  ? Name
                                           : QString::fromUtf8(AClass.name());
    classes_.emplace(&AClass, XmlName { URI, xml });
    byXmlName_.emplace(URI + u' ' + xml, &AClass); // keeps the first: the type class
}

void TRemotableTypeRegistry::RegisterXSInfo(
    const TypeInfo &Info, const QString &URI, const QString &Name, const QString &ExtName)
{
    // xmlName looks types up through registered() as well, so both sides use the same key.
    const TypeInfo &type = Info.registered();
    std::lock_guard lock(mutex_);
    if (infos_.count(&type)) return;
    const QString xml = !ExtName.isEmpty() ? ExtName
        : !Name.isEmpty()                  ? Name
                                           : QString::fromUtf8(type.name);
    infos_.emplace(&type, XmlName { URI, xml });
}

void TRemotableTypeRegistry::RegisterExternalPropName(
    const ClassMeta &Info, const QString &InternalName, const QString &ExternalName)
{
    const MemberSpec *m = nullptr;
    // Searches the class's own members only; an inherited array member has to be registered on the
    // base that declares it, where itemName finds it.
    for (const MemberSpec &own : Info.ownMembers())
        if (InternalName == QLatin1String(own.name)) m = &own;
    if (!m || m->type().kind != Kind::Array)
        fault(QStringLiteral("%1 has no array member %2")
                  .arg(QString::fromUtf8(Info.name()), InternalName));
    // ExternalName is option text such as [ArrayItemName="item"], not the bare name.
    const QString item = parseOptions(ExternalName).value(QStringLiteral("ArrayItemName"));
    std::lock_guard lock(mutex_);
    itemNames_[&Info].emplace(InternalName, item);
}

std::optional<XmlName> TRemotableTypeRegistry::xmlName(const ClassMeta &cls) const
{
    std::lock_guard lock(mutex_);
    const auto it = classes_.find(&cls);
    if (it == classes_.end()) return std::nullopt;
    return it->second;
}

std::optional<XmlName> TRemotableTypeRegistry::xmlName(const TypeInfo &type) const
{
    // Delegates before taking the lock, since the class overload locks the same non-recursive
    // mutex.
    if (type.kind == Kind::Class) return xmlName(type.classMeta());
    std::lock_guard lock(mutex_);
    const auto it = infos_.find(&type.registered());
    if (it == infos_.end()) return std::nullopt;
    return it->second;
}

bool TRemotableTypeRegistry::isRegistered(const TypeInfo &type) const
{
    return xmlName(type).has_value();
}

const ClassMeta *TRemotableTypeRegistry::classFor(const QString &ns, const QString &name) const
{
    std::lock_guard lock(mutex_);
    const auto it = byXmlName_.find(ns + u' ' + name);
    return it == byXmlName_.end() ? nullptr : it->second;
}

QString TRemotableTypeRegistry::itemName(const ClassMeta &cls, const char *member) const
{
    std::lock_guard lock(mutex_);
    const QString name = QString::fromUtf8(member);
    // Walks from the class towards its root, so an entry on a derived class hides one on a base. A
    // class that has entries, but none for this member, does not stop the walk.
    for (const ClassMeta *c = &cls; c; c = c->base()) {
        const auto it = itemNames_.find(c);
        if (it == itemNames_.end()) continue;
        const auto item = it->second.find(name);
        if (item != it->second.end()) return item->second;
    }
    return {};
}

TInvokableClassRegistry &InvRegistry()
{
    // Built on the first call, so bindings that register while the program is still loading find
    // it ready, whatever the initialization order of the translation units.
    static TInvokableClassRegistry registry;
    return registry;
}

TRemotableTypeRegistry &RemClassRegistry()
{
    static TRemotableTypeRegistry registry;
    return registry;
}

void registerTypes(std::initializer_list<TypeRegistration> rows)
{
    TRemotableTypeRegistry &reg = RemClassRegistry();
    for (const TypeRegistration &row : rows) {
        // The member test comes first because item-name rows set cls too and would otherwise be
        // registered as classes.
        if (row.member)
            reg.RegisterExternalPropName(
                *row.cls, QString::fromUtf8(row.member), itemNameOption(row.item));
        else if (row.cls)
            reg.RegisterXSClass(*row.cls, row.ns, QString::fromUtf8(row.cls->name()), row.extName);
        else
            reg.RegisterXSInfo(*row.info, row.ns, QString::fromUtf8(row.info->name), row.extName);
    }
}

namespace {

// With neither a namespace nor an item name the text is empty, which parseOptions reads as no
// options.
QString annotation(const ParamInfo &r)
{
    if (!r.ns.isEmpty()) return namespaceOption(r.ns, r.itemName);
    if (!r.itemName.isEmpty()) return itemNameOption(r.itemName);
    return {};
}

} // namespace

// The method record goes in before its parameters and result, because RegisterParamInfo checks a
// custom return name against it. Rows not marked as registered are skipped and add no record.
void registerOperations(const InterfaceMeta &meta)
{
    TInvokableClassRegistry &inv = InvRegistry();
    for (const OperationSpec &op : meta.operations) {
        const MethodInfo &m = op.method;
        // An operation Get without a return name of its own uses GetResult, a name
        // RegisterParamInfo accepts even when no method record was registered.
        const QString returnName
            = m.returnName.isEmpty() ? op.name + QStringLiteral("Result") : m.returnName;
        if (m.registered)
            inv.RegisterMethodInfo(
                meta, op.name, m.externalName, returnNameOption(returnName), m.flags);
        for (const ParamSpec &p : op.params)
            if (p.record.registered)
                inv.RegisterParamInfo(meta, op.name, p.name, p.record.externalName,
                    annotation(p.record), p.record.flags);
        if (m.result.registered)
            inv.RegisterParamInfo(meta, op.name, returnName, m.result.externalName,
                annotation(m.result), m.result.flags);
    }
}

InterfaceMeta::InterfaceMeta(
    const char *name, const char *guid, std::vector<OperationSpec> operations)
    : name(QString::fromUtf8(name))
    , guid(QUuid::fromString(QLatin1String(guid)))
    , operations(std::move(operations))
{
    // QUuid::fromString yields a null GUID for malformed text. Interfaces are keyed by GUID, so
    // two null ones would collide and the second registration would be dropped.
    if (this->guid.isNull())
        throw std::logic_error(std::string("interface ") + name + " has no valid GUID");
}

// The slot is the operation's position in the table, found by comparing key addresses; -1 means
// the key belongs to no operation here.
int InterfaceMeta::slotOf(const void *key) const
{
    for (std::size_t i = 0; i < operations.size(); ++i)
        if (operations[i].key == key) return static_cast<int>(i);
    return -1;
}

} // namespace soap
