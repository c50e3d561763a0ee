#pragma once
// Variants as the host's database layer hands them out: a QVariant, where SQL NULL is a real
// Null (a variant holding std::nullptr_t), distinct from an empty QVariant (unassigned).

#include <QVariant>

namespace db {

inline QVariant null()
{
    return QVariant::fromValue(nullptr);
}

// True for Null only; an unassigned (invalid) QVariant or an empty string is not Null.
inline bool isNull(const QVariant &v)
{
    return v.typeId() == QMetaType::Nullptr;
}

// True for the integer and floating-point types a variant of a dataset or parameter holds.
bool isNumber(const QVariant &v);

} // namespace db
