/*
 * Builds the run-time descriptions of data classes and enumerations, and enforces the single-owner
 * rule for the objects that members and arrays hold. A class description starts as a bare table of
 * its own rows; the first lookup joins it to the parent's and indexes the result. Assignments to
 * object members pass through the placing functions, which walk those same descriptions to find
 * cycles and then set the ownership mark on the object. Taking or editing a member clears that
 * mark, so the object can be placed again.
 */
#include "soap/Remotable.h"

namespace soap {

ClassMeta::ClassMeta(const char *name, const ClassMeta *base, const MemberSpec *members,
    std::size_t count, TRemotable *(*create)(), std::size_t size)
    : name_(name)
    , base_(base)
    , members_(members)
    , count_(count)
    , create_(create)
    , size_(size ? size : sizeof(TRemotable))
{
}

void ClassMeta::index() const
{
    // Runs once per description. Asking the parent for its members indexes the parent first, under
    // its own flag, so a parent with 3 members and a class with 2 give positions 0-2 and 3-4.
    std::call_once(indexed_, [this] {
        if (base_) all_ = base_->members();
        for (const MemberSpec &m : ownMembers())
            all_.push_back(&m);
        for (const MemberSpec *m : all_) {
            names_.push_back(QString::fromUtf8(m->name));
            // Inserting an existing key replaces its entry, so a member that repeats an inherited
            // name wins the lookup by name, while both stay in the ordered lists.
            byName_.insert(names_.back(), m);
        }
    });
}

const std::vector<const MemberSpec *> &ClassMeta::members() const
{
    index();
    return all_;
}

const std::vector<QString> &ClassMeta::memberNames() const
{
    index();
    return names_;
}

const MemberSpec *ClassMeta::member(const QString &name) const
{
    index();
    // An unknown name yields a default-constructed pointer, which is null.
    return byName_.value(name);
}

bool ClassMeta::derivesFrom(const ClassMeta &other) const
{
    // Descriptions are compared by address, which works because each class keeps its own in one
    // static object.
    for (const ClassMeta *m = this; m; m = m->base_)
        if (m == &other) return true;
    return false;
}

const ClassMeta &TRemotable::soapMeta()
{
    // An array cannot have zero length, so one blank row stands here and the count passed below is
    // 0.
    static const MemberSpec none[] = { {} };
    static const ClassMeta meta(
        "TRemotable", nullptr, none, 0, []() -> TRemotable * { return new TRemotable; });
    return meta;
}

void releaseOwned(TRemotable *object, const ClassMeta &meta)
{
    // Inherited members are left to the parent's own destructor. Releasing resets the holders, so
    // the field destructors that run afterwards find nothing to free twice.
    for (const MemberSpec &m : meta.ownMembers()) {
        const TypeInfo &t = m.type();
        if (t.kind == Kind::Array && t.item().kind == Kind::Class)
            t.release(m.field(object).holder);
    }
    for (const MemberSpec &m : meta.ownMembers()) {
        const TypeInfo &t = m.type();
        if (t.kind != Kind::Array && t.owned()) t.release(m.field(object).holder);
    }
}

EnumMeta::EnumMeta(const char *name, const char *commaSeparatedTexts)
    : name_(name)
{
    // The text "Entrega, Coleta" gives Entrega 0 and Coleta 1. Values are cast to and from these
    // positions, so the enumerators must count up from 0 without gaps.
    for (const QString &part : QString::fromUtf8(commaSeparatedTexts).split(u','))
        if (!part.trimmed().isEmpty()) texts_.append(part.trimmed());
    for (int i = 0; i < texts_.size(); ++i)
        index_.insert(texts_[i], i);
}

EnumMeta::EnumMeta(const char *name, std::initializer_list<const char *> texts)
    : name_(name)
{
    for (const char *t : texts)
        texts_.append(QString::fromUtf8(t));
    for (int i = 0; i < texts_.size(); ++i)
        index_.insert(texts_[i], i);
}

int EnumMeta::indexOf(const QString &text) const
{
    return index_.value(text, -1);
}

namespace detail {

namespace {

// Whether address lies inside root or inside an object that root's tree holds.
bool holdsAddress(const TRemotable *root, const void *address)
{
    const auto *begin = reinterpret_cast<const char *>(root);
    const auto *at = static_cast<const char *>(address);
    const ClassMeta &meta = root->soapClass();
    // The size comes from the object's dynamic class, so fields added by derived classes fall
    // within the range too.
    if (at >= begin && at < begin + meta.size()) return true;
    auto *self = const_cast<TRemotable *>(root); // only read
    for (const MemberSpec *m : meta.members()) {
        const TypeInfo &t = m->type();
        const void *holder = m->field(self).holder;
        if (t.kind == Kind::Class) {
            if (const void *o = t.get(holder);
                o && holdsAddress(static_cast<const TRemotable *>(o), address))
                return true;
        } else if (t.kind == Kind::Array && t.item().kind == Kind::Class) {
            const TypeInfo &it = t.item();
            // Array items live in separate heap storage, outside the range tested above, so each
            // one is searched in turn.
            for (std::size_t i = 0, n = t.size(holder); i < n; ++i)
                if (const void *o = it.get(t.at(holder, i));
                    o && holdsAddress(static_cast<const TRemotable *>(o), address))
                    return true;
        }
    }
    return false;
}

[[noreturn]] void refuse(const TRemotable *o, const char *why)
{
    throw std::logic_error(std::string("a ") + o->soapClass().name() + why);
}

} // namespace

void placeObject(const void *field, std::unique_ptr<TRemotable> &object)
{
    TRemotable *o = object.get();
    if (o->soapOwned_) {
        // A second pointer to an object that a member or array holds: dropped, so that the
        // object is freed once, by its owner.
        (void)object.release();
        refuse(o, " object already belongs to another member or array");
    }
    // If A holds B and A is assigned to a field of B, that field's address is found inside A's
    // tree. The caller still has the object here and can put it back.
    if (holdsAddress(o, field)) refuse(o, " object cannot be placed inside itself");
    o->soapOwned_ = true;
}

void placeObjects(const void *field, std::span<std::unique_ptr<TRemotable>> objects)
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        TRemotable *o = objects[i].get();
        if (!o) continue;
        // Read before the rollback below, which can clear this very mark when the same pointer
        // occurs twice in the array.
        const bool owned = o->soapOwned_;
        if (owned || holdsAddress(o, field)) {
            // Earlier items were all unowned and got their marks from this call, so clearing them
            // restores the state before it. With one object at positions 0 and 2, the mark set at
            // 0 exposes the repeat at 2.
            for (std::size_t k = 0; k < i; ++k)
                if (objects[k]) objects[k]->soapOwned_ = false;
            if (owned) {
                (void)objects[i].release();
                refuse(o, " object already belongs to another member or array");
            }
            refuse(o, " object cannot be placed inside itself");
        }
        o->soapOwned_ = true;
    }
}

void releaseObject(TRemotable *object)
{
    if (object) object->soapOwned_ = false;
}

bool stringIsNull(const void *v)
{
    // Null differs from empty: "" counts as a value.
    return static_cast<const QString *>(v)->isNull();
}

const void *getHeldText(const void *h)
{
    static const QString none;
    const QString *text = HeldText::text(*static_cast<const std::uintptr_t *>(h));
    // With no text held, a shared null QString is returned instead of a null pointer, so the
    // null-string test still applies.
    return text ? text : &none;
}

void *makeHeldText(void *h)
{
    return &HeldText::make(*static_cast<std::uintptr_t *>(h));
}

const void *getVariant(const void *h)
{
    const auto *v = static_cast<const QVariant *>(h);
    return v->isValid() ? v : nullptr;
}

const char *xsName(Xs xs)
{
    switch (xs) {
    case Xs::String:
        return "string";
    case Xs::Int:
        return "int";
    case Xs::Short:
        return "short";
    case Xs::Byte:
        return "unsignedByte";
    case Xs::Long:
        return "long";
    case Xs::Boolean:
        return "boolean";
    case Xs::Double:
        return "double";
    case Xs::Decimal:
        return "decimal";
    case Xs::DateTime:
        return "dateTime";
    case Xs::AnyType:
        return "anyType";
    case Xs::Base64:
        return "base64Binary";
    case Xs::Xml:
        return "anyType";
    }
    // Reached only by a value outside the enumerators.
    return "string";
}

} // namespace detail

} // namespace soap
