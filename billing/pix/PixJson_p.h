#pragma once
// JSON of the Pix client: ordered objects (keys stay in the order written or received) and a
// reader that keeps the text of decimal numbers, so an amount that a peer sends as a number
// reaches Currency digit for digit.

#include "billing/banks/Currency.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace pix {

using Json = nlohmann::ordered_json;

// Parses a JSON text; a decimal number becomes a string holding its text. Throws EPixException
// for text that is not JSON.
Json parseJson(const QByteArray &text);
QByteArray dumpJson(const Json &j);

// Readers: a missing member or one of another type gives the empty value.
QString text(const Json &j, const char *name);
qint64 integer(const Json &j, const char *name);
const Json &member(const Json &j, const char *name); // null when missing
// An amount given as a string or number ("10.50", 10.5); zero when missing; EPixException when
// it is not a decimal number.
Currency amount(const Json &j, const char *name);
QDateTime timestamp(const Json &j, const char *name); // RFC 3339; invalid when missing
QDate date(const Json &j, const char *name);          // YYYY-MM-DD

// Writers leave out empty texts; amounts go as strings with two decimals.
void putText(Json &j, const char *name, const QString &value);
void putAmount(Json &j, const char *name, Currency value);
void putTimestamp(Json &j, const char *name, const QDateTime &value);
void putDate(Json &j, const char *name, const QDate &value);
std::string utf8(const QString &s);

} // namespace pix
