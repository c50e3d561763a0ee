#pragma once
// The period of a page, typed into two masked date edits (dd/mm/yyyy): the route-planning form's
// "Período" and the initial loads' dates.

#include "text/DateTime.h"

#include <optional>
#include <utility>

class QLineEdit;
class QWidget;

namespace routing {

// A masked date edit named `name`, made as `parent`'s child.
QLineEdit *dateEdit(QWidget *parent, const QString &name);

// The day typed into an edit; nullopt when its text is not a date.
std::optional<text::DayCount> typedDay(const QLineEdit *edit);

// The first and last days typed, both included; nullopt after a warning that names the edit at
// fault (the period's start or end), which then takes the focus.
std::optional<std::pair<text::DayCount, text::DayCount>> typedPeriod(
    QLineEdit *from, QLineEdit *to);

} // namespace routing
