#pragma once
// Invokable interfaces: the operations of a service port, in slot order, with typed methods that
// callers use. A binding declares its interface as a class:
//
//     class ISMP : public soap::IInvokable {
//         SOAP_INTERFACE(ISMP, "{5B2B023F-CFF0-626F-907F-6461A5C8AB92}",
//             (InsereSMP, "token", "smp"),
//             (BuscaListaSMP, "token"));
//     public:
//         std::unique_ptr<RetornoInsereSMP2> InsereSMP(int token, const SMPModeloIntegracao2 *smp)
//         const { return call<&ISMP::InsereSMP>(token, smp); }
//         ...
//     };
//
// Each row names a method and its parameters' wire names; parameter and result types come from
// the method's signature. Parameters are read-only: a data class, TXSDecimal or TXSDateTime is
// passed as a const pointer (null travels as nil or not at all), every other type by value or
// const reference. A result is returned owned by the caller (std::unique_ptr for objects).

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

struct ParamSpec {
    QString name;
    const TypeInfo &(*type)() = nullptr;
    bool byPointer = false; // the argument is the value's address (objects, decimals, dates)
};

struct OperationSpec {
    QString name;
    std::vector<ParamSpec> params;
    const TypeInfo &(*result)() = nullptr; // null for a procedure
    const void *key = nullptr;
};

class InterfaceMeta {
public:
    // Throws std::logic_error when a row names more or fewer parameters than its method has.
    InterfaceMeta(const char *name, const char *guid, std::vector<OperationSpec> operations);

    QString name;
    QUuid guid;
    std::vector<OperationSpec> operations;

    int slotOf(const void *key) const; // -1 when no row has that method
};

namespace detail {

template<auto M> const void *operationKey()
{
    static const char key = 0;
    return &key;
}

template<class T> struct ParamOf {
    using type = std::remove_cvref_t<T>;
    static constexpr bool byPointer = false;
};
template<class T> struct ParamOf<const T *> {
    using type = T;
    static constexpr bool byPointer = true;
};
template<class T> struct ResultOf {
    using type = T;
};
template<class T> struct ResultOf<std::unique_ptr<T>> {
    using type = T;
};

template<class M> struct MethodTraits;
template<class C, class R, class... A> struct MethodTraits<R (C::*)(A...) const> {
    using Class = C;
    using Result = R;
    static constexpr std::size_t arity = sizeof...(A);
    static std::vector<ParamSpec> params(std::initializer_list<const char *> names)
    {
        if (names.size() != arity)
            throw std::logic_error("operation row and method differ in parameter count");
        std::vector<ParamSpec> out;
        auto name = names.begin();
        (out.push_back({ QString::fromUtf8(*name++), &typeOf<typename ParamOf<A>::type>,
             ParamOf<A>::byPointer }),
            ...);
        return out;
    }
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

} // namespace detail

template<auto M>
OperationSpec operation(const char *name, std::initializer_list<const char *> params)
{
    using Traits = detail::MethodTraits<decltype(M)>;
    OperationSpec op { QString::fromUtf8(name), Traits::params(params), nullptr,
        detail::operationKey<M>() };
    if constexpr (!std::is_void_v<typename Traits::Result>)
        op.result = &typeOf<typename detail::ResultOf<typename Traits::Result>::type>;
    return op;
}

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
            invoke(meta, slot, argv, &result);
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

#define SOAP_PP_OPERATION(name, ...) ::soap::operation<&Self::name>(#name, { __VA_ARGS__ }),

// Inside the interface class: its name, GUID and operation rows (method, parameter names...).
#define SOAP_INTERFACE(Name, Guid, ...)                                                            \
public:                                                                                            \
    static const ::soap::InterfaceMeta &soapInterface()                                            \
    {                                                                                              \
        using Self = Name;                                                                         \
        static const ::soap::InterfaceMeta meta(                                                   \
            #Name, Guid, { SOAP_FOR_EACH(SOAP_PP_OPERATION, __VA_ARGS__) });                       \
        return meta;                                                                               \
    }                                                                                              \
                                                                                                   \
private:
