/*
 * Decides whether a modal window may wait for its user or is to be reported as unanswered.
 * setUnattended stores the report function, ModalWatch objects register window classes while they
 * live, and mayWaitFor consults both; windowText gathers the words for such a report.
 */
#include "ui/Unattended.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

UnansweredReport gReport = nullptr;

std::vector<const QMetaObject *> &watches()
{
    static std::vector<const QMetaObject *> kinds;
    return kinds;
}

} // namespace

void setUnattended(UnansweredReport report)
{
    gReport = report;
}

ModalWatch::ModalWatch(const QMetaObject &kind)
    : kind_(&kind)
{
    watches().push_back(kind_);
}

ModalWatch::~ModalWatch()
{
    auto &kinds = watches();
    // Removes a single entry, so with two watches on one class the other still counts after this
    // one ends.
    kinds.erase(std::find(kinds.begin(), kinds.end(), kind_));
}

bool mayWaitFor(const QMetaObject &kind, const std::function<QString()> &what)
{
    if (!gReport) return true;
    const auto &kinds = watches();
    if (std::any_of(
            kinds.begin(), kinds.end(), [&](const QMetaObject *k) { return kind.inherits(k); }))
        return true;
    // The text is built on this path alone; a window that may wait never calls what().
    gReport(what());
    return false;
}

QString windowText(const QWidget &window)
{
    QStringList parts { window.windowTitle() };
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (w->isHidden()) continue;
        QString text;
        if (const auto *l = qobject_cast<const QLabel *>(w))
            text = l->text();
        else if (const auto *e = qobject_cast<const QLineEdit *>(w))
            text = e->text();
        else if (const auto *p = qobject_cast<const QPlainTextEdit *>(w))
            text = p->toPlainText();
        else if (const auto *t = qobject_cast<const QTextEdit *>(w))
            text = t->toPlainText();
        if (!text.trimmed().isEmpty()) parts << text.trimmed();
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace ui
