#pragma once
// Invokable interfaces: the operations of a service port, in slot order, one row each. A row
// gives the result type, the operation, its method record and its parameters, each as (type,
// name) or (type, name, parameter record); the row yields the typed method, the operation's wire
// names and the records that registerInterface() registers:
//
//     class ISMP : public soap::IInvokable {
//         SOAP_INTERFACE(ISMP, "{5B2B023F-CFF0-626F-907F-6461A5C8AB92}",
//             (RetornoInsereSMP2, InsereSMP, soap::method(soap::Optional | soap::Nillable,
//                                                 soap::param(kRetorno, soap::Nillable)),
//                 (int, token),
//                 (SMPModeloIntegracao2, smp, soap::param(kModelo, soap::Nillable))),
//             (void, Ping, {}));
//     };
//
// gives `soap::Result<RetornoInsereSMP2> InsereSMP(int token, const SMPModeloIntegracao2 *smp)
// const` and `void Ping() const`. `{}` is "no method record"; a parameter without a record has
// none. Parameters are read-only: a data class, TXSDecimal, TXSDateTime or TXMLData is passed
// as a const pointer (null travels as nil or not at all), numbers, bools and enumerations by
// value, everything else by const reference. A result is returned owned by the caller:
// soap::Result<T> for objects, the value or array itself otherwise.

#include "soap/Errors.h"
#include "soap/Remotable.h"

#include <QString>
#include <QUuid>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace soap {

class THTTPRIO;

// The object an operation returns, the caller's: a std::unique_ptr that may hold no object (the
// answer's result was nil). Using it through * or -> without testing it first throws
// soap::ResponseError instead of touching a null pointer.
template<class T> class Result : public std::unique_ptr<T> {
public:
    Result() = default;
    Result(std::unique_ptr<T> p)
        : std::unique_ptr<T>(std::move(p))
    {
    }
    T &operator*() const { return *checked(); }
    T *operator->() const { return checked(); }

private:
    T *checked() const
    {
        if (T *p = this->get()) return p;
        throw ResponseError(QStringLiteral("A resposta do serviço não trouxe o objeto %1.")
                                .arg(QString::fromUtf8(T::soapMeta().name())));
    }
};

// A parameter record (RegisterParamInfo): the content's namespace, a list's item name, the
// wire name when it differs from the declared one, and the XML options. Made with param() and
// list().
struct ParamInfo {
    bool registered = false;
    QString ns, itemName, externalName;
    int flags = 0;
};

// A method record (RegisterMethodInfo) and the record of its result element. Made with
// method(); {} in a row is "no record".
struct MethodInfo {
    bool registered = false;
    QString returnName; // empty: the operation's name followed by "Result"
    QString externalName;
    int flags = 0;
    ParamInfo result;
};

inline ParamInfo param(int flags)
{
    return { true, {}, {}, {}, flags };
}
inline ParamInfo param(const QString &ns, int flags)
{
    return { true, ns, {}, {}, flags };
}
// A list parameter or result: its items' namespace (may be empty) and item name.
inline ParamInfo list(const QString &ns, const QString &itemName, int flags)
{
    return { true, ns, itemName, {}, flags };
}
// The same record travelling under another wire name.
inline ParamInfo renamed(ParamInfo info, const QString &externalName)
{
    info.externalName = externalName;
    return info;
}
inline MethodInfo method(int flags, ParamInfo result = {})
{
    return { true, {}, {}, flags, std::move(result) };
}
inline MethodInfo method(const QString &returnName, int flags, ParamInfo result = {})
{
    return { true, returnName, {}, flags, std::move(result) };
}

enum class Direction { In, InOut, Out };

// Row types of in-out and out parameters.
template<class T> struct InOut {
};
template<class T> struct Out {
};
template<class T> struct Secret {
};

struct ParamSpec {
    QString name;
    const TypeInfo &(*type)() = nullptr;
    bool byPointer = false; // the argument is the value's address (objects, decimals, dates)
    ParamInfo record;
    Direction direction = Direction::In; // otherwise the argument is the caller's holder
    bool secret = false;                 // its value is kept out of error texts

    bool sent() const { return direction != Direction::Out; }
    bool returned() const { return direction != Direction::In; }
};

struct OperationSpec {
    QString name;
    std::vector<ParamSpec> params;
    const TypeInfo &(*result)() = nullptr; // null for a procedure
    const void *key = nullptr;
    MethodInfo method;
};

class InterfaceMeta {
public:
    InterfaceMeta(const char *name, const char *guid, std::vector<OperationSpec> operations);

    QString name;
    QUuid guid;
    std::vector<OperationSpec> operations;

    int slotOf(const void *key) const; // -1 when no row has that method
};

// How a row's parameter of type T is passed, and what an operation returning T gives back.
template<class T> constexpr bool passedByPointer()
{
    return !detail::isPlainValue<T>();
}
namespace detail {
template<class T> struct ParamTraits {
    using Wire = T;
    static constexpr bool secret = false;
    static constexpr Direction direction = Direction::In;
    using Type = std::conditional_t<passedByPointer<T>(), const T *,
        std::conditional_t<std::is_arithmetic_v<T> || std::is_enum_v<T>, T, const Holder<T> &>>;
};
template<class T> struct ParamTraits<InOut<T>> {
    using Wire = T;
    static constexpr bool secret = false;
    static constexpr Direction direction = Direction::InOut;
    using Type = Holder<T> &;
};
template<class T> struct ParamTraits<Secret<T>> : ParamTraits<T> {
    static constexpr bool secret = true;
};
template<class T> struct ParamTraits<Out<T>> {
    using Wire = T;
    static constexpr bool secret = false;
    static constexpr Direction direction = Direction::Out;
    using Type = Holder<T> &;
};
} // namespace detail
template<class T> using ParamType = typename detail::ParamTraits<T>::Type;

namespace detail {
template<class T> struct ResultTypeOf {
    using type = std::conditional_t<RemotableClass<T>, Result<T>, Holder<T>>;
};
template<> struct ResultTypeOf<void> {
    using type = void;
};
} // namespace detail
template<class T> using ResultType = typename detail::ResultTypeOf<T>::type;

namespace detail {

template<auto M> const void *operationKey()
{
    static const char key = 0;
    return &key;
}

template<class T> struct ResultOf {
    using type = T;
};
template<class T> struct ResultOf<std::unique_ptr<T>> {
    using type = T;
};
template<class T> struct ResultOf<Result<T>> {
    using type = T;
};

// The holder the reader fills: the std::unique_ptr inside a Result.
template<class R> void *holderOf(R &result)
{
    if constexpr (requires { typename R::element_type; })
        return static_cast<std::unique_ptr<typename R::element_type> *>(&result);
    else
        return &result;
}

template<class M> struct MethodTraits;
template<class C, class R, class... A> struct MethodTraits<R (C::*)(A...) const> {
    using Class = C;
    using Result = R;
};

template<class A> const void *argument(const A &a)
{
    if constexpr (std::is_pointer_v<A>) {
        using T = std::remove_cv_t<std::remove_pointer_t<A>>;
        if constexpr (RemotableClass<T>)
            return static_cast<const TRemotable *>(a);
        else
            return a;
    } else {
        return &a;
    }
}

template<class T> ParamSpec paramSpec(const char *name, ParamInfo record = {})
{
    using Traits = ParamTraits<T>;
    using Wire = typename Traits::Wire;
    constexpr bool in = Traits::direction == Direction::In;
    return { QString::fromUtf8(name), &typeOf<Wire>, in && passedByPointer<Wire>(),
        std::move(record), Traits::direction, Traits::secret };
}

template<auto M, class R>
OperationSpec operation(const char *name, MethodInfo method, std::vector<ParamSpec> params)
{
    OperationSpec op { QString::fromUtf8(name), std::move(params), nullptr,
        detail::operationKey<M>(), std::move(method) };
    if constexpr (!std::is_void_v<R>) op.result = &typeOf<R>;
    return op;
}

} // namespace detail

// Base of the interfaces: calls go through the remote-interface object it was cast from.
class IInvokable {
public:
    THTTPRIO &rio() const { return *rio_; }

protected:
    template<auto M, class... A> auto call(const A &...args) const
    {
        using Traits = detail::MethodTraits<decltype(M)>;
        const InterfaceMeta &meta = Traits::Class::soapInterface();
        const void *argv[] = { detail::argument(args)..., nullptr };
        const int slot = meta.slotOf(detail::operationKey<M>());
        if constexpr (std::is_void_v<typename Traits::Result>) {
            invoke(meta, slot, argv, nullptr);
        } else {
            typename Traits::Result result {};
            invoke(meta, slot, argv, detail::holderOf(result));
            return result;
        }
    }

private:
    friend class THTTPRIO;
    void invoke(const InterfaceMeta &meta, int slot, const void *const *args, void *result) const;
    THTTPRIO *rio_ = nullptr;
    std::shared_ptr<THTTPRIO> owner_; // a factory-made object lives as long as its interface
};

} // namespace soap

#define SOAP_PP_PARAM_DECL(type, name, ...) ::soap::ParamType<type> name
#define SOAP_PP_PARAM_NAME(type, name, ...) name
#define SOAP_PP_PARAM_SPEC(type, name, ...)                                                        \
    ::soap::detail::paramSpec<type>(#name __VA_OPT__(, __VA_ARGS__)),
#define SOAP_PP_OPERATION_METHOD(result, name, record, ...)                                        \
    ::soap::ResultType<result> name(SOAP_FOR_EACH_B_COMMA(SOAP_PP_PARAM_DECL, __VA_ARGS__)) const  \
    {                                                                                              \
        return call<&Self::name>(SOAP_FOR_EACH_B_COMMA(SOAP_PP_PARAM_NAME, __VA_ARGS__));          \
    }
#define SOAP_PP_OPERATION_SPEC(result, name, record, ...)                                          \
    ::soap::detail::operation<&Self::name, result>(                                                \
        #name, record, { SOAP_FOR_EACH_B(SOAP_PP_PARAM_SPEC, __VA_ARGS__) }),

// Inside the interface class: its name, GUID and operation rows (see the top of this file). The
// typed methods are public.
#define SOAP_INTERFACE(Name, Guid, ...)                                                            \
public:                                                                                            \
    using Self = Name;                                                                             \
    SOAP_FOR_EACH(SOAP_PP_OPERATION_METHOD, __VA_ARGS__)                                           \
    static const ::soap::InterfaceMeta &soapInterface()                                            \
    {                                                                                              \
        static const ::soap::InterfaceMeta meta(                                                   \
            #Name, Guid, { SOAP_FOR_EACH(SOAP_PP_OPERATION_SPEC, __VA_ARGS__) });                  \
        return meta;                                                                               \
    }                                                                                              \
                                                                                                   \
private:
