#pragma once
// Data objects of SOAP messages and the descriptions the runtime writes and reads them by.
//
// A data class is declared once, as a table of its members in wire order:
//
//     SOAP_CLASS(Retorno2, soap::TRemotable,
//         (int,     Id,            soap::Required),
//         (QString, Mensagem,      soap::Optional),
//         (QString, Identificador, soap::Optional));
//     SOAP_CLASS(Retorno, Retorno2);                  // element class: adds nothing
//
// Each row becomes a public member `soap::Field<Type> Name` and a descriptor (name, type,
// XML options). Assigning a field sets its Specified flag (also for "", 0, false, an empty
// array and no object); an Optional member is written only when the flag is set, any other
// member always. Reading a message assigns exactly the members it carries.
//
// "No value": a null QString, an array assigned nullptr, a member of soap::Nullable<T> without
// a value and a member holding no object travel as nil when the member is Nillable.
//
// Ownership: a member of a class type, TXSDecimal or TXSDateTime holds a std::unique_ptr, an
// array of a class type a vector of them; the object owns them, so destroying the outermost
// object frees the whole tree once, and assigning a new object to a member frees the one it
// held (take() hands it back instead). An object has one owner: assigning one that another
// member or array already holds, or one that would come to hold itself, throws
// std::logic_error and changes nothing. Strings, numbers, enumerations and Variants are values.
//
// Types in a row: QString, int (Integer), qint16 (SmallInt), quint8 (Byte), qint64 (Int64),
// bool, double, soap::TXSDecimal, soap::TXSDateTime, soap::Variant (anyType), QByteArray
// (base64Binary), soap::TXMLData (an XML fragment), an enumeration made with SOAP_ENUM, a data
// class, an array made with SOAP_ARRAY, a named simple type made with SOAP_SIMPLE_TYPE, or
// soap::Nullable<T> of a number, bool or enumeration (held as std::optional<T>). A class
// may be used before its definition (types that refer to each other) when it is declared first:
// `class Pessoa2;`.

#include "soap/Preprocessor.h"
#include "soap/XSTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace soap {

// XML options of a member, parameter or result; combine them with |.
enum XmlOption : int {
    Required = 0,
    Optional = 1,           // written only once assigned (its Specified flag)
    Unbounded = 2,          // an array written as repeated elements with no wrapper element
    Nillable = 4,           // "no value" travels as an empty element with xsi:nil="true"
    Unqualified = 8,        // the element is in no namespace
    ElementRef = 128,       // the element is a global element of its type's namespace
    DefaultWhenUnset = 256, // a member's date-time never set is written as 0001-01-01T00:00:00
    InSequence = 512,       // read in wire order and required (soap/ReadOrder.h)
    Confidential = 1024,    // a member's text is kept out of error texts (a password)
};

enum class Kind { Simple, Class, Array, Enum };
enum class Xs {
    String,
    Int,
    Short,
    Byte,
    Long,
    Boolean,
    Double,
    Decimal,
    DateTime,
    AnyType,
    Base64,
    Xml, // an XML fragment carried as it is (TXMLData)
};

using Variant = QVariant; // anyType; null (invalid) means no value

class TRemotable;
class ClassMeta;
class EnumMeta;

// How the runtime reaches a value through its holder: the storage of a member, an array item,
// a parameter or a result (a std::unique_ptr for owned kinds, the value itself otherwise).
struct TypeInfo {
    Kind kind = Kind::Simple;
    Xs xs = Xs::String;                        // Simple: schema type of the value
    const char *name = "";                     // declared name, registered by default
    const ClassMeta &(*classMeta)() = nullptr; // Class
    const TypeInfo &(*item)() = nullptr;       // Array
    const EnumMeta &(*enumMeta)() = nullptr;   // Enum

    const void *(*get)(const void *holder) = nullptr; // the value; null when none is held
    void *(*make)(void *holder) = nullptr;            // the value's storage, created if owned
    void (*adopt)(void *holder, TRemotable *object) = nullptr; // Class: takes ownership
    void (*release)(void *holder) = nullptr; // frees owned values (array items too)
    std::size_t (*size)(const void *array) = nullptr;
    const void *(*at)(const void *array, std::size_t i) = nullptr; // item holder
    void *(*append)(void *array) = nullptr;                        // new default item holder
    int (*enumGet)(const void *value) = nullptr;
    void (*enumSet)(void *value, int index) = nullptr;
    bool (*isNull)(const void *value) = nullptr; // strings and arrays that hold "no value"
    const TypeInfo &(*nullableOf)() = nullptr;   // Nullable<T>: the type of T
    const TypeInfo &(*heldFor)() = nullptr;      // a member's own holder of the type: the type

    // The type the registry knows: T for a Nullable<T>, the type itself for a member's holder.
    const TypeInfo &registered() const
    {
        return heldFor ? heldFor().registered() : nullableOf ? nullableOf() : *this;
    }

    bool owned() const
    {
        return kind == Kind::Class || xs == Xs::Decimal || xs == Xs::DateTime || xs == Xs::Xml;
    }
};

template<class T> const TypeInfo &typeOf();

template<class T>
concept RemotableClass = std::is_base_of_v<TRemotable, T>;

struct ArrayMarker { };
struct NamedMarker { };

// A number, bool or enumeration that may hold "no value" apart from 0, false and the first
// enumeration value: a row type, held as std::optional<T>.
template<class T> struct Nullable {
    static_assert(
        std::is_arithmetic_v<T> || std::is_enum_v<T>, "Nullable of a number, bool or enum");
    using ValueType = T;
};

namespace detail {
template<class T> constexpr bool isPlainValue()
{
    if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>)
        return true;
    else if constexpr (std::is_same_v<T,
                           QString> || std::is_same_v<T, QByteArray> || std::is_same_v<T, QVariant>)
        return true;
    else if constexpr (requires { sizeof(T); }) // arrays and named types are complete when used
        return std::is_base_of_v<ArrayMarker, T> || std::is_base_of_v<NamedMarker, T> || requires
        {
            typename T::ValueType;
        }; // Nullable
    else
        return false; // a class declared further on
}
} // namespace detail

// Values are held as they are; data classes (also those only declared so far, for types that
// refer to each other), TXSDecimal, TXSDateTime and TXMLData through std::unique_ptr.
template<class T> struct HolderOf {
    using type = std::conditional_t<detail::isPlainValue<T>(), T, std::unique_ptr<T>>;
};
template<class T> struct HolderOf<Nullable<T>> {
    using type = std::optional<T>;
};
template<class T> using Holder = typename HolderOf<T>::type;

template<class T> class Array;
namespace detail {
template<class T> struct IsObjectArray : std::false_type {
};
template<class T>
requires std::is_base_of_v<ArrayMarker, T>
struct IsObjectArray<T> : std::bool_constant<RemotableClass<typename T::ItemType>> {
};

// One owner per object: see Field::operator=. Both throw std::logic_error and change nothing.
void placeObject(const void *field, std::unique_ptr<TRemotable> &object);
void placeObjects(const void *field, std::span<std::unique_ptr<TRemotable>> objects);
void releaseObject(TRemotable *object); // no longer owned by a member (take())
} // namespace detail

// The two parts of a member that the runtime touches: its Specified flag, one bit of a byte of
// the member (a text member keeps it in a spare bit of its pointer), and its value's holder.
struct FieldRef {
    unsigned char *flags;
    unsigned char bit;
    void *holder;

    bool specified() const { return (*flags & bit) != 0; }
    void setSpecified() const { *flags |= bit; }
};

namespace detail {
// A text member's holder: the address of the QString held apart, or 0 for a null QString, with
// the member's Specified flag in bit 0 (a QString's address is even).
struct HeldText {
    static_assert(alignof(QString) >= 2);
    static constexpr std::uintptr_t kSpecified = 1;

    static QString *text(std::uintptr_t bits)
    {
        return reinterpret_cast<QString *>(bits & ~kSpecified);
    }
    // The text, made empty first when none is held.
    static QString &make(std::uintptr_t &bits)
    {
        if (!text(bits)) bits |= reinterpret_cast<std::uintptr_t>(new QString);
        return *text(bits);
    }
    // The byte of the holder that bit 0 lies in.
    static unsigned char *flagByte(std::uintptr_t &bits)
    {
        return reinterpret_cast<unsigned char *>(&bits)
            + (std::endian::native == std::endian::little ? 0 : sizeof bits - 1);
    }
};
} // namespace detail

// A member of a data class: its value and its Specified flag.
template<class T> class Field {
public:
    using Value = Holder<T>;

    Field() = default;
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    Field &operator=(Value &&v)
    {
        adopt(v);
        value_ = std::move(v);
        specified_ = true;
        return *this;
    }
    Field &operator=(const Value &v) requires std::is_copy_constructible_v<Value>
    {
        Value copy(v);
        return *this = std::move(copy);
    }

    bool specified() const { return specified_; }
    const Value &value() const { return value_; }
    operator const Value &() const { return value_; }
    // Changing the value in place counts as an assignment. Objects moved out this way are the
    // caller's to place again.
    Value &edit()
    {
        specified_ = true;
        if constexpr (RemotableClass<T>) {
            detail::releaseObject(value_.get());
        } else if constexpr (detail::IsObjectArray<T>::value) {
            for (auto &item : value_)
                detail::releaseObject(item.get());
        }
        return value_;
    }
    // The object held (null when none), or the value itself for the other kinds.
    auto operator->() const
    {
        if constexpr (requires { value_.get(); })
            return value_.get();
        else
            return &value_;
    }
    decltype(auto) operator*() const
    {
        if constexpr (requires { value_.get(); })
            return *value_;
        else
            return (value_);
    }
    // Hands the held value back to the caller; the Specified flag stays as it was.
    Value take()
    {
        if constexpr (RemotableClass<T>) {
            detail::releaseObject(value_.get());
        } else if constexpr (detail::IsObjectArray<T>::value) {
            for (auto &item : value_)
                detail::releaseObject(item.get());
        }
        return std::exchange(value_, Value {});
    }

    FieldRef soapRef() { return { &specified_, 1, &value_ }; }

private:
    // An object, or the objects of an array, become this member's: refused (std::logic_error,
    // nothing changed) when another holder owns one already or when one would hold itself.
    void adopt(Value &v)
    {
        if constexpr (RemotableClass<T>) {
            if (!v) return;
            std::unique_ptr<TRemotable> o(v.release());
            try {
                detail::placeObject(this, o);
            } catch (...) {
                v.reset(static_cast<T *>(o.release()));
                throw;
            }
            v.reset(static_cast<T *>(o.release()));
        } else if constexpr (detail::IsObjectArray<T>::value) {
            std::vector<std::unique_ptr<TRemotable>> items;
            items.reserve(v.size());
            for (auto &item : v)
                items.emplace_back(item.release());
            const auto putBack = [&] {
                for (std::size_t i = 0; i < items.size(); ++i)
                    v[i].reset(static_cast<typename T::ItemType *>(items[i].release()));
            };
            try {
                detail::placeObjects(this, items);
            } catch (...) {
                putBack();
                throw;
            }
            putBack();
        }
    }

    Value value_ {};
    unsigned char specified_ = 0; // bit 0, as FieldRef reaches it
};

// A text member holds its QString apart, only when it has a value: a data class has dozens of
// text members of which an answer carries a few, and a QString in place is 24 bytes whether it
// holds one or not. The Specified flag lies in a spare bit of the pointer, so that a member is
// 8 bytes. Reads and assignments are those of any member; "no value" (a null QString) holds
// nothing.
template<> class Field<QString> {
public:
    using Value = QString;

    Field() = default;
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;
    ~Field() { delete box(); }

    Field &operator=(QString &&v)
    {
        hold(std::move(v));
        bits_ |= detail::HeldText::kSpecified;
        return *this;
    }
    Field &operator=(const QString &v)
    {
        QString copy(v);
        return *this = std::move(copy);
    }

    bool specified() const { return (bits_ & detail::HeldText::kSpecified) != 0; }
    const QString &value() const { return box() ? *box() : none(); }
    operator const QString &() const { return value(); }
    // Changing the value in place counts as an assignment.
    QString &edit()
    {
        bits_ |= detail::HeldText::kSpecified;
        return detail::HeldText::make(bits_);
    }
    const QString *operator->() const { return &value(); }
    const QString &operator*() const { return value(); }
    // Hands the held value back to the caller; the Specified flag stays as it was.
    QString take()
    {
        QString *held = box();
        if (!held) return QString();
        QString v = std::move(*held);
        delete held;
        bits_ &= detail::HeldText::kSpecified;
        return v;
    }

    FieldRef soapRef() { return { detail::HeldText::flagByte(bits_), 1, &bits_ }; }

private:
    static const QString &none()
    {
        static const QString empty;
        return empty;
    }
    QString *box() const { return detail::HeldText::text(bits_); }
    void hold(QString &&v)
    {
        if (v.isNull()) {
            delete box();
            bits_ &= detail::HeldText::kSpecified;
        } else {
            detail::HeldText::make(bits_) = std::move(v);
        }
    }

    std::uintptr_t bits_ = 0; // see detail::HeldText
};

struct MemberSpec {
    const char *name = nullptr;
    const TypeInfo &(*type)() = nullptr;
    int flags = 0;
    FieldRef (*field)(TRemotable *) = nullptr;
};

// The description of a data class: its name, parent and members.
class ClassMeta {
public:
    ClassMeta(const char *name, const ClassMeta *base, const MemberSpec *members, std::size_t count,
        TRemotable *(*create)(), std::size_t size = 0);

    const char *name() const { return name_; }
    std::size_t size() const { return size_; } // sizeof the class
    const ClassMeta *base() const { return base_; }
    std::span<const MemberSpec> ownMembers() const { return { members_, count_ }; }
    const std::vector<const MemberSpec *> &members() const; // the parent's first, wire order
    const std::vector<QString> &memberNames() const;        // the same, as text
    const MemberSpec *member(const QString &name) const;    // null when none is so named
    bool derivesFrom(const ClassMeta &other) const;         // true for itself
    TRemotable *create() const { return create_(); }

private:
    void index() const;
    const char *name_;
    const ClassMeta *base_;
    const MemberSpec *members_;
    std::size_t count_;
    TRemotable *(*create_)();
    std::size_t size_;
    mutable std::once_flag indexed_;
    mutable std::vector<const MemberSpec *> all_;
    mutable std::vector<QString> names_;
    mutable QHash<QString, const MemberSpec *> byName_;
};

// Base of every data class. Not copyable: a data object is owned by one holder at a time.
class TRemotable {
public:
    TRemotable() = default;
    TRemotable(const TRemotable &) = delete;
    TRemotable &operator=(const TRemotable &) = delete;
    virtual ~TRemotable() = default;

    static const ClassMeta &soapMeta();
    virtual const ClassMeta &soapClass() const { return soapMeta(); }

private:
    friend void detail::placeObject(const void *, std::unique_ptr<TRemotable> &);
    friend void detail::placeObjects(const void *, std::span<std::unique_ptr<TRemotable>>);
    friend void detail::releaseObject(TRemotable *);
    friend void adoptedByReader(TRemotable *object);
    bool soapOwned_ = false; // held by a member or an array item
};

// An object the reader placed into its holder is owned from then on.
inline void adoptedByReader(TRemotable *object)
{
    if (object) object->soapOwned_ = true;
}

// Frees what the class's own members own: first every item of each array of objects, in member
// order, then each object member in member order. The generated destructors call it, so the
// tree goes in the same order whatever the fields' declaration does.
void releaseOwned(TRemotable *object, const ClassMeta &meta);

// Enumeration values travel as their texts, exactly as declared.
class EnumMeta {
public:
    EnumMeta(const char *name, const char *commaSeparatedTexts);
    EnumMeta(const char *name, std::initializer_list<const char *> texts);
    const char *name() const { return name_; }
    const QStringList &texts() const { return texts_; }
    int indexOf(const QString &text) const; // -1 when unknown

private:
    const char *name_;
    QStringList texts_;
    QHash<QString, int> index_;
};

// An array type: a vector of owned objects, or of values for the simple kinds. An array made
// from nullptr holds "no value" (nil when the member is Nillable) until items are added.
template<class Item> class Array : public std::vector<Holder<Item>>, public ArrayMarker {
public:
    using ItemType = Item;
    using std::vector<Holder<Item>>::vector;
    Array() = default;
    Array(std::nullptr_t)
        : null_(true)
    {
    }
    bool isNull() const { return null_ && this->empty(); }

private:
    bool null_ = false;
};

// A simple type with a name of its own (a restriction of string, say).
template<class Base> struct Named : NamedMarker {
    Named() = default;
    Named(Base v)
        : value(std::move(v))
    {
    }
    operator const Base &() const { return value; }
    Base value {};
};

namespace detail {

template<class T> const void *getPlain(const void *h)
{
    return h;
}
template<class T> void *makePlain(void *h)
{
    return h;
}
template<class T> const void *getOwned(const void *h)
{
    return static_cast<const std::unique_ptr<T> *>(h)->get();
}
template<class T> void *makeOwned(void *h)
{
    auto &p = *static_cast<std::unique_ptr<T> *>(h);
    if (!p) p = std::make_unique<T>();
    return p.get();
}
template<class T> void releaseOwned(void *h)
{
    static_cast<std::unique_ptr<T> *>(h)->reset();
}
template<class T> const void *getObject(const void *h)
{
    return static_cast<const TRemotable *>(static_cast<const std::unique_ptr<T> *>(h)->get());
}
template<class T> void adoptObject(void *h, TRemotable *o)
{
    static_cast<std::unique_ptr<T> *>(h)->reset(static_cast<T *>(o));
    adoptedByReader(o);
}
const void *getVariant(const void *h);
bool stringIsNull(const void *v);
const void *getHeldText(const void *h); // a text member's holder (Field<QString>)
void *makeHeldText(void *h);
template<class A> bool arrayIsNull(const void *a)
{
    return static_cast<const A *>(a)->isNull();
}
template<class T> const void *getOptional(const void *h)
{
    const auto &o = *static_cast<const std::optional<T> *>(h);
    return o ? &*o : nullptr;
}
template<class T> void *makeOptional(void *h)
{
    auto &o = *static_cast<std::optional<T> *>(h);
    if (!o) o.emplace();
    return &*o;
}
template<class N> const void *getNamed(const void *h)
{
    return &static_cast<const N *>(h)->value;
}
template<class N> void *makeNamed(void *h)
{
    return &static_cast<N *>(h)->value;
}
template<class A> std::size_t arraySize(const void *a)
{
    return static_cast<const A *>(a)->size();
}
template<class A> const void *arrayAt(const void *a, std::size_t i)
{
    return &(*static_cast<const A *>(a))[i];
}
template<class A> void *arrayAppend(void *a)
{
    auto &v = *static_cast<A *>(a);
    v.emplace_back();
    return &v.back();
}
template<class A> void arrayRelease(void *a)
{
    auto &v = *static_cast<A *>(a);
    if constexpr (requires { v.front().reset(); })
        for (auto &item : v)
            item.reset();
    v.clear();
}
template<class E> int enumGet(const void *v)
{
    return static_cast<int>(*static_cast<const E *>(v));
}
template<class E> void enumSet(void *v, int i)
{
    *static_cast<E *>(v) = static_cast<E>(i);
}

template<class T> constexpr Xs xsOf()
{
    if constexpr (std::is_same_v<T, QString>)
        return Xs::String;
    else if constexpr (std::is_same_v<T, qint32>)
        return Xs::Int;
    else if constexpr (std::is_same_v<T, qint16>)
        return Xs::Short;
    else if constexpr (std::is_same_v<T, quint8>)
        return Xs::Byte;
    else if constexpr (std::is_same_v<T, qint64>)
        return Xs::Long;
    else if constexpr (std::is_same_v<T, bool>)
        return Xs::Boolean;
    else if constexpr (std::is_same_v<T, double>)
        return Xs::Double;
    else if constexpr (std::is_same_v<T, TXSDecimal>)
        return Xs::Decimal;
    else if constexpr (std::is_same_v<T, TXSDateTime>)
        return Xs::DateTime;
    else if constexpr (std::is_same_v<T, QVariant>)
        return Xs::AnyType;
    else if constexpr (std::is_same_v<T, QByteArray>)
        return Xs::Base64;
    else if constexpr (std::is_same_v<T, TXMLData>)
        return Xs::Xml;
    else
        static_assert(sizeof(T) == 0, "not a type of SOAP messages");
}

const char *xsName(Xs xs);

// Whether "no value" of T has a nil form by nature: text, objects, arrays, Variants, bytes and
// Nullables do; numbers, bools and enumerations don't.
template<class T> constexpr int nillableByDefault()
{
    if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>)
        return 0;
    else if constexpr (requires { typename T::ValueType; } || !isPlainValue<T>())
        return Nillable;
    else if constexpr (std::is_base_of_v<NamedMarker, T>)
        return nillableByDefault<decltype(T::value)>();
    else
        return Nillable;
}

} // namespace detail

template<class T> const TypeInfo &typeOf()
{
    using namespace detail;
    if constexpr (RemotableClass<T>) {
        static const TypeInfo t { .kind = Kind::Class,
            .name = T::soapMeta().name(),
            .classMeta = &T::soapMeta,
            .get = &getObject<T>,
            .adopt = &adoptObject<T>,
            .release = &detail::releaseOwned<T> };
        return t;
    } else if constexpr (requires {
                             typename T::ItemType;
                             T::soapArrayName();
                         }) {
        static const TypeInfo t { .kind = Kind::Array,
            .name = T::soapArrayName(),
            .item = &typeOf<typename T::ItemType>,
            .get = &getPlain<T>,
            .make = &makePlain<T>,
            .release = &arrayRelease<T>,
            .size = &arraySize<T>,
            .at = &arrayAt<T>,
            .append = &arrayAppend<T>,
            .isNull = &arrayIsNull<T> };
        return t;
    } else if constexpr (requires { typename T::ValueType; }) { // Nullable<V>
        using V = typename T::ValueType;
        static const TypeInfo nullable = [] {
            TypeInfo t = typeOf<V>();
            t.get = &getOptional<V>;
            t.make = &makeOptional<V>;
            t.nullableOf = &typeOf<V>;
            return t;
        }();
        return nullable;
    } else if constexpr (std::is_enum_v<T>) {
        static const TypeInfo t { .kind = Kind::Enum,
            .name = soapEnum(T {}).name(),
            .enumMeta = []() -> const EnumMeta & { return soapEnum(T {}); },
            .get = &getPlain<T>,
            .make = &makePlain<T>,
            .enumGet = &enumGet<T>,
            .enumSet = &enumSet<T> };
        return t;
    } else if constexpr (requires { T::soapSimpleName(); }) {
        using Base = decltype(T::value);
        static const TypeInfo t { .kind = Kind::Simple,
            .xs = xsOf<Base>(),
            .name = T::soapSimpleName(),
            .get = &getNamed<T>,
            .make = &makeNamed<T>,
            .isNull = xsOf<Base>() == Xs::String ? &stringIsNull : nullptr };
        return t;
    } else if constexpr (xsOf<T>() == Xs::Decimal || xsOf<T>() == Xs::DateTime
        || xsOf<T>() == Xs::Xml) {
        static const TypeInfo t { .kind = Kind::Simple,
            .xs = xsOf<T>(),
            .name = xsName(xsOf<T>()),
            .get = &getOwned<T>,
            .make = &makeOwned<T>,
            .release = &detail::releaseOwned<T> };
        return t;
    } else if constexpr (xsOf<T>() == Xs::AnyType) {
        static const TypeInfo t { .kind = Kind::Simple,
            .xs = Xs::AnyType,
            .name = "anyType",
            .get = &getVariant,
            .make = &makePlain<T> };
        return t;
    } else {
        static const TypeInfo t { .kind = Kind::Simple,
            .xs = xsOf<T>(),
            .name = xsName(xsOf<T>()),
            .get = &getPlain<T>,
            .make = &makePlain<T>,
            .isNull = xsOf<T>() == Xs::String ? &stringIsNull : nullptr };
        return t;
    }
}

// The type of a member's holder: the type's own, but for a text member, whose QString is held
// apart (Field<QString>).
template<class T> const TypeInfo &memberTypeOf()
{
    if constexpr (std::is_same_v<T, QString>) {
        static const TypeInfo held = [] {
            TypeInfo t = typeOf<QString>();
            t.get = &detail::getHeldText;
            t.make = &detail::makeHeldText;
            t.heldFor = &typeOf<QString>;
            return t;
        }();
        return held;
    } else {
        return typeOf<T>();
    }
}

template<class T> const ClassMeta &classOf()
{
    return T::soapMeta();
}

} // namespace soap

// The row types are named through a helper struct outside the class, so that a member may
// bear the name of its own type (a member Situacao of the enumeration Situacao).
#define SOAP_PP_TYPE(type, name, flags) using name##_t = type;
#define SOAP_PP_FIELD(type, name, flags) ::soap::Field<soapTypes_::name##_t> name;
#define SOAP_PP_MEMBER(type, name, flags)                                                          \
    { #name, &::soap::memberTypeOf<soapTypes_::name##_t>, (flags),                                 \
        [](::soap::TRemotable *o) { return static_cast<Self *>(o)->name.soapRef(); } },

// The part of a data class that both forms share: the helper struct of the row types, the
// fields and soapMetaOf(), the description built from the rows (a template, so that a unit
// that only declares the class compiles no description).
#define SOAP_PP_CLASS_HEAD(Name, Base, ...)                                                        \
    struct Name##_soapTypes {                                                                      \
        SOAP_FOR_EACH(SOAP_PP_TYPE, __VA_ARGS__)                                                   \
    };                                                                                             \
    class Name : public Base {                                                                     \
        using soapTypes_ = Name##_soapTypes;                                                       \
                                                                                                   \
    public:                                                                                        \
        SOAP_FOR_EACH(SOAP_PP_FIELD, __VA_ARGS__)                                                  \
        Name() = default;                                                                          \
        template<int = 0> static const ::soap::ClassMeta &soapMetaOf()                             \
        {                                                                                          \
            using Self [[maybe_unused]] = Name;                                                    \
            static const ::soap::MemberSpec members[]                                              \
                = { SOAP_FOR_EACH(SOAP_PP_MEMBER, __VA_ARGS__) {} };                               \
            static const ::soap::ClassMeta meta(                                                   \
                #Name, &Base::soapMeta(), members, std::size(members) - 1,                         \
                []() -> ::soap::TRemotable * { return new Name; }, sizeof(Name));                  \
            return meta;                                                                           \
        }

// A data class and its member table; rows are (Type, Name, XML options), in wire order.
#define SOAP_CLASS(Name, Base, ...)                                                                \
    SOAP_PP_CLASS_HEAD(Name, Base, __VA_ARGS__)                                                    \
    ~Name() override                                                                               \
    {                                                                                              \
        ::soap::releaseOwned(this, soapMeta());                                                    \
    }                                                                                              \
    static const ::soap::ClassMeta &soapMeta()                                                     \
    {                                                                                              \
        return soapMetaOf<>();                                                                     \
    }                                                                                              \
    const ::soap::ClassMeta &soapClass() const override                                            \
    {                                                                                              \
        return soapMeta();                                                                         \
    }                                                                                              \
    }

// The same class with its description, destructor and virtual table compiled once, in the
// unit that writes SOAP_CLASS_DEFINE(Name): for catalogues of hundreds of classes, whose
// header many units include.
#define SOAP_CLASS_EXTERN(Name, Base, ...)                                                         \
    SOAP_PP_CLASS_HEAD(Name, Base, __VA_ARGS__)                                                    \
    ~Name() override;                                                                              \
    static const ::soap::ClassMeta &soapMeta();                                                    \
    const ::soap::ClassMeta &soapClass() const override;                                           \
    }
#define SOAP_CLASS_DEFINE(Name)                                                                    \
    Name::~Name()                                                                                  \
    {                                                                                              \
        ::soap::releaseOwned(this, soapMeta());                                                    \
    }                                                                                              \
    const ::soap::ClassMeta &Name::soapMeta()                                                      \
    {                                                                                              \
        return soapMetaOf<>();                                                                     \
    }                                                                                              \
    const ::soap::ClassMeta &Name::soapClass() const                                               \
    {                                                                                              \
        return soapMeta();                                                                         \
    }

// A named array type of Item (a data class or a simple type).
#define SOAP_ARRAY(Name, Item)                                                                     \
    struct Name : ::soap::Array<Item> {                                                            \
        using ::soap::Array<Item>::Array;                                                          \
        static constexpr const char *soapArrayName() { return #Name; }                             \
    }

// An enumeration whose values travel as their names: SOAP_ENUM(TipoPedido, Entrega, Coleta).
#define SOAP_ENUM(Name, ...)                                                                       \
    enum class Name : int { __VA_ARGS__ };                                                         \
    inline const ::soap::EnumMeta &soapEnum(Name)                                                  \
    {                                                                                              \
        static const ::soap::EnumMeta meta(#Name, #__VA_ARGS__);                                   \
        return meta;                                                                               \
    }

// A simple type with a name of its own, held as Base.
#define SOAP_SIMPLE_TYPE(Name, Base)                                                               \
    struct Name : ::soap::Named<Base> {                                                            \
        using ::soap::Named<Base>::Named;                                                          \
        static constexpr const char *soapSimpleName() { return #Name; }                            \
    }

// The result wrapper RetornoOf<T> of the WCF services, one line per instance:
//     SOAP_RETORNO_OF(RetornoOfint2, int);
//     SOAP_RETORNO_OF(RetornoOfArrayOfCargaVQbIXuKl2, ArrayOfCarga);
// Objeto is Optional, and Nillable when T is text, a class, an array or a Nullable.
#define SOAP_PP_RETORNO_ROWS(T)                                                                    \
    (int, CodigoMensagem, ::soap::Optional),                                                       \
        (QString, DataRetorno, ::soap::Optional | ::soap::Nillable),                               \
        (QString, Mensagem, ::soap::Optional | ::soap::Nillable),                                  \
        (T, Objeto, ::soap::Optional | ::soap::detail::nillableByDefault<T>()),                    \
        (bool, Status, ::soap::Optional)
#define SOAP_RETORNO_OF(Name, T) SOAP_CLASS(Name, ::soap::TRemotable, SOAP_PP_RETORNO_ROWS(T))
#define SOAP_RETORNO_OF_EXTERN(Name, T)                                                            \
    SOAP_CLASS_EXTERN(Name, ::soap::TRemotable, SOAP_PP_RETORNO_ROWS(T))

// The page wrapper PaginacaoOf<T>: SOAP_PAGINACAO_OF(PaginacaoOfint2, ArrayOfint). Its items
// are named after their type's XML name unless an item-name row says otherwise.
#define SOAP_PP_PAGINACAO_ROWS(ArrayType)                                                          \
    (ArrayType, Itens, ::soap::Optional | ::soap::Nillable),                                       \
        (int, NumeroTotalDeRegistro, ::soap::Optional)
#define SOAP_PAGINACAO_OF(Name, ArrayType)                                                         \
    SOAP_CLASS(Name, ::soap::TRemotable, SOAP_PP_PAGINACAO_ROWS(ArrayType))
#define SOAP_PAGINACAO_OF_EXTERN(Name, ArrayType)                                                  \
    SOAP_CLASS_EXTERN(Name, ::soap::TRemotable, SOAP_PP_PAGINACAO_ROWS(ArrayType))
