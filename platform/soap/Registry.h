#pragma once
// The two process-wide registries the bindings fill at load.
//
// The invocation registry knows each interface's namespace, encoding, SOAP-action template,
// style and per-operation names; the remotable-type registry maps data classes, arrays,
// enumerations and named simple types to their namespace and XML name, and array members to
// their item names. A second registration of what is already known is ignored. Registering
// something the interface or class does not have (an unknown operation, parameter or member)
// is a fault of the binding and throws std::logic_error. Both registries lock internally.

#include "soap/Invokable.h"
#include "soap/Remotable.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace soap {

enum InvokeOption : unsigned {
    ioDocument = 1, // document/literal; without it rpc/encoded
    ioLiteral = 2,
};

enum MultiRefOption { ocDefault, ocMultiRef, ocNoMultiRef };

// Option texts: [Key="value", Key2="value2"].
QString returnNameOption(const QString &returnName);
QString namespaceOption(const QString &ns, const QString &arrayItemName = {});
QString itemNameOption(const QString &arrayItemName);
QHash<QString, QString> parseOptions(const QString &text); // throws std::logic_error if malformed

struct ParamRecord {
    QString externalName, ns, itemName;
    int flags = 0;
};

struct MethodRecord {
    bool hasInfo = false; // RegisterMethodInfo ran (parameters may come first)
    QString externalName, returnName;
    int flags = 0;
    std::unordered_map<QString, ParamRecord> params;
    const ParamRecord *param(const QString &name) const;
};

struct InterfaceRecord {
    const InterfaceMeta *meta = nullptr;
    QString ns, encoding, doc, externalName, defaultAction;
    bool hasDefaultAction = false;
    unsigned options = 0;
    std::unordered_map<QString, MethodRecord> methods;

    const MethodRecord *method(const QString &name) const;
    bool document() const { return options & ioDocument; }
    QString soapAction(const QString &operation) const;
};

class TInvokableClassRegistry {
public:
    void RegisterInterface(const InterfaceMeta &Info, const QString &Namespace = {},
        const QString &WSDLEncoding = {}, const QString &Doc = {}, const QString &ExtName = {});
    void RegisterDefaultSOAPAction(const InterfaceMeta &Info, const QString &DefSOAPAction);
    void RegisterInvokeOptions(const InterfaceMeta &Info, unsigned InvokeOption);
    void RegisterMethodInfo(const InterfaceMeta &Info, const QString &InternalName,
        const QString &ExternalName, const QString &ReturnName, int XMLOptions = 0);
    void RegisterParamInfo(const InterfaceMeta &Info, const QString &MethodName,
        const QString &InternalParamName, const QString &ExternalParamName,
        const QString &Namespace, int XMLOptions = 0);

    // Null when no interface with that GUID is registered. The record lives as long as the
    // process.
    const InterfaceRecord *find(const QUuid &guid) const;

private:
    InterfaceRecord &record(const InterfaceMeta &info);
    mutable std::mutex mutex_;
    std::map<QUuid, InterfaceRecord> interfaces_;
};

struct XmlName {
    QString ns, name;
};

class TRemotableTypeRegistry {
public:
    void RegisterXSClass(const ClassMeta &AClass, const QString &URI = {}, const QString &Name = {},
        const QString &ExtName = {}, bool IsScalar = false, MultiRefOption MultiRefOpt = ocDefault);
    void RegisterXSInfo(const TypeInfo &Info, const QString &URI = {}, const QString &Name = {},
        const QString &ExtName = {});
    void RegisterExternalPropName(
        const ClassMeta &Info, const QString &InternalName, const QString &ExternalName);

    std::optional<XmlName> xmlName(const ClassMeta &cls) const;
    std::optional<XmlName> xmlName(const TypeInfo &type) const;              // classes too
    const ClassMeta *classFor(const QString &ns, const QString &name) const; // first registered
    // Item name registered for an array member of the class or of a parent; empty when none.
    QString itemName(const ClassMeta &cls, const char *member) const;
    bool isRegistered(const TypeInfo &type) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<const ClassMeta *, XmlName> classes_;
    std::unordered_map<const TypeInfo *, XmlName> infos_;
    std::unordered_map<QString, const ClassMeta *> byXmlName_; // ns + ' ' + name
    std::unordered_map<const ClassMeta *, std::unordered_map<QString, QString>> itemNames_;
};

TInvokableClassRegistry &InvRegistry();
TRemotableTypeRegistry &RemClassRegistry();

// Catalogue rows for the type registrations of a binding, run in the order given:
//
//     soap::registerTypes({
//         soap::xsClass<Retorno2>(kNamespace, u"Retorno"_s), // type class, XML name differs
//         soap::xsClass<Retorno>(kNamespace),                // element class
//         soap::xsInfo<ArrayOfEntrega>(kNamespace),
//         soap::itemName<programacao>("destinatarios", u"DestinatarioProgramacao"_s),
//     });
//
// Name is the declared name of the class or type; ExtName is given only when the XML name
// differs from it.
struct TypeRegistration {
    const ClassMeta *cls = nullptr;
    const TypeInfo *info = nullptr;
    QString ns, extName;
    const char *member = nullptr; // item-name row
    QString item;
};

template<class C> TypeRegistration xsClass(const QString &ns, const QString &extName = {})
{
    return { &C::soapMeta(), nullptr, ns, extName, nullptr, {} };
}
template<class T> TypeRegistration xsInfo(const QString &ns, const QString &extName = {})
{
    return { nullptr, &typeOf<T>(), ns, extName, nullptr, {} };
}
template<class C> TypeRegistration itemName(const char *member, const QString &item)
{
    return { &C::soapMeta(), nullptr, {}, {}, member, item };
}
void registerTypes(std::initializer_list<TypeRegistration> rows);

// The run-once guard of a binding unit: initialization runs the registration only when the
// counter was 0 (and takes one off), finalization puts one back and unregisters nothing.
class UnitCounter {
public:
    // constexpr: the library's load runs the units' initialization before the dynamic
    // initialization of the other translation units, so the counter must be set up before it.
    constexpr explicit UnitCounter(void (*registration)() = nullptr)
        : registration_(registration)
    {
    }
    bool initialize() { return count_-- == 0; }
    void finalize() { ++count_; }
    void initialization()
    {
        if (initialize() && registration_) registration_();
    }
    void finalization() { finalize(); }

private:
    void (*registration_)();
    int count_ = 0;
};

// A binding unit's initialization() and finalization() around its counter, written inside the
// unit's namespace after its registration function.
#define SOAP_BINDING_UNIT(registration)                                                            \
    namespace {                                                                                    \
    constinit ::soap::UnitCounter soapUnit_(&registration);                                        \
    }                                                                                              \
    void initialization()                                                                          \
    {                                                                                              \
        soapUnit_.initialization();                                                                \
    }                                                                                              \
    void finalization()                                                                            \
    {                                                                                              \
        soapUnit_.finalization();                                                                  \
    }

// The records of the interface's operation rows, in row order: per operation its method record,
// then the records of its parameters in parameter order, then the record of its result.
void registerOperations(const InterfaceMeta &meta);

// The interface with its namespace, encoding and action template (document style adds
// ioDocument), then the records of its operation rows.
template<class I>
void registerInterface(
    const QString &ns, const QString &encoding, const QString &action, unsigned options)
{
    const InterfaceMeta &meta = I::soapInterface();
    InvRegistry().RegisterInterface(meta, ns, encoding, {}, {});
    InvRegistry().RegisterDefaultSOAPAction(meta, action);
    if (options) InvRegistry().RegisterInvokeOptions(meta, options);
    registerOperations(meta);
}

} // namespace soap
