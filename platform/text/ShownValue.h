#pragma once
// A value read from a file, as an error message quotes it: control characters (a NUL byte
// included, which would end the message there) become escapes like "\x00".

#include <QString>
#include <QStringView>

namespace text {

QString shownValue(QStringView value);

} // namespace text
