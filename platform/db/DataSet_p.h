#pragma once
// Dates and texts a query leaves in its dataset's cells as the driver gave them, until first
// read.

#include <QDateTime>

#include <cstddef>
#include <optional>

namespace db::detail {

// A date and time as the driver gave it (a date: midnight; a time of day: on day 0).
struct DateTimeParts {
    int year, month, day, hour, minute, second, msec;
    bool operator==(const DateTimeParts &) const = default;
};

// Its local QDateTime. Making one converts through the C library's local time (mktime), which
// costs more than the rest of our part of the value's fetch: a query leaves the parts packed in
// the cell, the cell's bit set in its row's `pending`, and the dataset makes the QDateTime when
// the cell is first read, so a walk that never reads the column does not pay it.
inline QDateTime dateTimeOf(const DateTimeParts &p)
{
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

// Columns a row has a pending bit for.
constexpr std::size_t kPendingColumns = 64;

// The parts in one number (held by a QVariant in place): the year in 16 bits, then month 4,
// day 5, hour 5, minute 6, second 6 and milliseconds 10; nothing when one does not fit.
inline std::optional<qulonglong> packed(const DateTimeParts &p)
{
    const auto fits = [](int v, int bits) { return v >= 0 && v < (1 << bits); };
    if (p.year < -32768 || p.year > 32767 || !fits(p.month, 4) || !fits(p.day, 5)
        || !fits(p.hour, 5) || !fits(p.minute, 6) || !fits(p.second, 6) || !fits(p.msec, 10))
        return std::nullopt;
    return qulonglong(quint16(p.year)) | qulonglong(p.month) << 16 | qulonglong(p.day) << 20
        | qulonglong(p.hour) << 25 | qulonglong(p.minute) << 30 | qulonglong(p.second) << 36
        | qulonglong(p.msec) << 42;
}

// A text left in the dataset's texts: where it starts there (40 bits) and its length (24 bits);
// nothing when one does not fit.
inline std::optional<qulonglong> textRef(std::size_t offset, std::size_t length)
{
    if (offset >= (std::size_t(1) << 40) || length >= (std::size_t(1) << 24)) return std::nullopt;
    return qulonglong(offset) << 24 | qulonglong(length);
}
inline std::size_t textOffset(qulonglong ref)
{
    return std::size_t(ref >> 24);
}
inline std::size_t textLength(qulonglong ref)
{
    return std::size_t(ref & ((1u << 24) - 1));
}

inline DateTimeParts unpacked(qulonglong v)
{
    const auto at = [v](int shift, int bits) { return int(v >> shift & ((1u << bits) - 1)); };
    return { qint16(quint16(v & 0xFFFF)), at(16, 4), at(20, 5), at(25, 5), at(30, 6), at(36, 6),
        at(42, 10) };
}

} // namespace db::detail
