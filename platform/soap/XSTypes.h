#pragma once
// The two schema types that have no plain C++ counterpart. Members of these types are owned by
// the object that holds them (std::unique_ptr), as data objects are.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

namespace soap {

// xs:decimal kept as its text, so that the scale travels as given ("1.50" stays "1.50").
class TXSDecimal {
public:
    TXSDecimal() = default;                   // "0"
    explicit TXSDecimal(const QString &text); // throws ConversionError unless text is an xs:decimal

    void XSToNative(const QString &text); // same check
    QString NativeToXS() const { return text_; }
    QString DecimalString() const { return text_; }

    static bool isValid(QStringView text);

private:
    QString text_ = QStringLiteral("0");
};

// xs:dateTime "yyyy-mm-ddThh:nn:ss" with up to seven fraction digits and its kind: unspecified
// (no suffix), UTC ("Z") or an offset ("-03:00", "+00:00"). A value read from a message is
// written back in the same form. From a QDateTime: UTC as Z, local time and other zones as
// their offset, milliseconds as three digits.
class TXSDateTime {
public:
    enum class Zone { Unspecified, Utc, Offset };

    TXSDateTime() = default;                      // 0001-01-01T00:00:00, no zone
    explicit TXSDateTime(const QDateTime &value); // UTC as Z, other zones as their offset
    TXSDateTime(QDate date, QTime time, Zone zone = Zone::Unspecified, int offsetMinutes = 0);

    void XSToNative(const QString &text); // throws ConversionError on another form
    QString NativeToXS() const;
    // The same text in ASCII into out, which holds kTextSize bytes; its length.
    static constexpr std::size_t kTextSize = 48;
    std::size_t writeText(char *out) const;

    QDateTime AsDateTime() const; // local time when the zone is unspecified
    QDate date() const { return date_; }
    // The digits after the seconds' point, at most seven (100 ns); empty for none. Throws
    // ConversionError for anything else.
    QString fraction() const { return fraction_; }
    void setFraction(const QString &digits);
    Zone zone() const { return zone_; }
    int offsetMinutes() const { return offsetMinutes_; }

private:
    QDate date_ { 1, 1, 1 };
    int hour_ = 0, minute_ = 0, second_ = 0;
    QString fraction_; // digits after the point, as read (at most 7)
    Zone zone_ = Zone::Unspecified;
    int offsetMinutes_ = 0;
};

// An XML fragment that travels as it is: written unescaped as the element's content, read as
// the element's children re-serialised. The caller answers for what it puts in.
class TXMLData {
public:
    TXMLData() = default;
    explicit TXMLData(QString xml)
        : xml_(std::move(xml))
    {
    }
    const QString &XML() const { return xml_; }
    void setXML(QString xml) { xml_ = std::move(xml); }

private:
    QString xml_;
};

inline std::unique_ptr<TXSDecimal> decimal(const QString &text)
{
    return std::make_unique<TXSDecimal>(text);
}

inline std::unique_ptr<TXSDateTime> dateTime(const QDateTime &value)
{
    return std::make_unique<TXSDateTime>(value);
}

} // namespace soap
