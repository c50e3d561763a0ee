#include "XSTypes.h"

#include "Errors.h"

#include <QRegularExpression>

namespace soap {

bool TXSDecimal::isValid(QStringView text)
{
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    return re.match(text.toString()).hasMatch();
}

TXSDecimal::TXSDecimal(const QString &text)
{
    XSToNative(text);
}

void TXSDecimal::XSToNative(const QString &text)
{
    const QString t = text.trimmed();
    if (!isValid(t))
        throw ConversionError(QStringLiteral("\"%1\" não é um número decimal válido.").arg(text));
    text_ = t;
}

TXSDateTime::TXSDateTime(const QDateTime &value)
{
    date_ = value.date();
    const QTime t = value.time();
    hour_ = t.hour();
    minute_ = t.minute();
    second_ = t.second();
    if (t.msec())
        fraction_ = QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    if (value.timeSpec() == Qt::UTC) {
        zone_ = Zone::Utc;
    } else {
        zone_ = Zone::Offset;
        offsetMinutes_ = value.offsetFromUtc() / 60;
    }
}

TXSDateTime::TXSDateTime(QDate date, QTime time, Zone zone, int offsetMinutes)
    : date_(date), hour_(time.hour()), minute_(time.minute()), second_(time.second())
    , zone_(zone), offsetMinutes_(zone == Zone::Offset ? offsetMinutes : 0)
{
    if (time.msec())
        fraction_ = QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
}

void TXSDateTime::XSToNative(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:\.(\d{1,7}))?(Z|[+-]\d\d:\d\d)?$)"));
    const auto m = re.match(text.trimmed());
    const auto fail = [&] {
        throw ConversionError(QStringLiteral("\"%1\" não é uma data e hora válida.").arg(text));
    };
    if (!m.hasMatch())
        fail();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (!date.isValid() || h > 24 || mi > 59 || s > 59 || (h == 24 && (mi || s)))
        fail();
    date_ = date;
    hour_ = h;
    minute_ = mi;
    second_ = s;
    fraction_ = m.captured(7);
    const QString zone = m.captured(8);
    offsetMinutes_ = 0;
    if (zone.isEmpty()) {
        zone_ = Zone::Unspecified;
    } else if (zone == QStringLiteral("Z")) {
        zone_ = Zone::Utc;
    } else {
        zone_ = Zone::Offset;
        offsetMinutes_ = (zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt())
                         * (zone.startsWith(u'-') ? -1 : 1);
    }
}

QString TXSDateTime::NativeToXS() const
{
    QString s = QStringLiteral("%1-%2-%3T%4:%5:%6")
                    .arg(date_.year(), 4, 10, QLatin1Char('0'))
                    .arg(date_.month(), 2, 10, QLatin1Char('0'))
                    .arg(date_.day(), 2, 10, QLatin1Char('0'))
                    .arg(hour_, 2, 10, QLatin1Char('0'))
                    .arg(minute_, 2, 10, QLatin1Char('0'))
                    .arg(second_, 2, 10, QLatin1Char('0'));
    if (!fraction_.isEmpty())
        s += u'.' + fraction_;
    if (zone_ == Zone::Utc) {
        s += u'Z';
    } else if (zone_ == Zone::Offset) {
        const int m = std::abs(offsetMinutes_);
        s += QStringLiteral("%1%2:%3")
                 .arg(QChar(offsetMinutes_ < 0 ? u'-' : u'+'))
                 .arg(m / 60, 2, 10, QLatin1Char('0'))
                 .arg(m % 60, 2, 10, QLatin1Char('0'));
    }
    return s;
}

QDateTime TXSDateTime::AsDateTime() const
{
    const int msec = fraction_.isEmpty() ? 0 : (fraction_ + QStringLiteral("00")).left(3).toInt();
    QDate date = date_;
    int hour = hour_;
    if (hour == 24) { // 24:00:00 is the next day's midnight
        hour = 0;
        date = date.addDays(1);
    }
    const QTime time(hour, minute_, second_, msec);
    switch (zone_) {
    case Zone::Utc:
        return QDateTime(date, time, Qt::UTC);
    case Zone::Offset:
        return QDateTime(date, time, Qt::OffsetFromUTC, offsetMinutes_ * 60);
    case Zone::Unspecified:
        break;
    }
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace soap
