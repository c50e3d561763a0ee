/*
 * Builds the masked date edits and turns the text of two of them into a checked period.
 * typedPeriod runs typedDay on each edit, start first, so a warning concerns one edit at a time
 * and the caller gets either both days or nothing.
 */
#include "routing/form/PeriodEdits.h"

#include "ui/Dialogs.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace routing {

QLineEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setInputMask(u"99/99/9999;_"_s);
    e->setFixedWidth(86);
    return e;
}

std::optional<text::DayCount> typedDay(const QLineEdit *edit)
{
    // With nothing typed the mask still leaves "//" as the text, which does not count as a date.
    const auto d = text::tryStrToDateTime(edit->text().trimmed());
    if (!d) return std::nullopt;
    return text::dateOf(*d);
}

std::optional<std::pair<text::DayCount, text::DayCount>> typedPeriod(QLineEdit *from, QLineEdit *to)
{
    const auto refused = [](QLineEdit *edit, const QString &message) {
        ui::Dialogs::warning(message);
        edit->setFocus();
        edit->selectAll();
        return std::nullopt;
    };
    for (const auto &[edit, which] :
        { std::pair { from, u"inicial"_s }, std::pair { to, u"final"_s } }) {
        if (typedDay(edit)) continue;
        // The mask's blanks and separators alone: nothing was typed.
        const QString typed = edit->text().remove(u'/').trimmed();
        if (typed.isEmpty()) return refused(edit, u"Informe a data %1 do período."_s.arg(which));
        return refused(edit,
            u"A data %1 do período (\"%2\") não é uma data válida. Digite a data no formato "
            "dd/mm/aaaa."_s.arg(which, edit->text().trimmed()));
    }
    // The loop has returned for an edit without a date, so both values exist here. Equal days pass
    // and make a period of one day.
    const text::DayCount first = *typedDay(from), last = *typedDay(to);
    if (first > last)
        return refused(from,
            u"A data inicial do período é posterior à data final. Corrija o "
            "período."_s);
    return std::pair { first, last };
}

} // namespace routing
