#include "routing/plannerfiles/RunList.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>

#include <utility>

using namespace Qt::StringLiterals;

namespace routing {

namespace {

constexpr auto kPublish = u"publish";
constexpr auto kRemove = u"remove";

QByteArray jsonLine(const QJsonObject &line)
{
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

bool plainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/')
        && !name.contains(QChar(0));
}

QByteArray withSettleLine(QByteArrayView list, Settle settle, bool asked)
{
    QByteArray bytes = list.toByteArray();
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += '\n';
    return bytes
        + jsonLine(
            { { u"settle"_s, QString::fromUtf16(settle == Settle::Publish ? kPublish : kRemove) },
                { u"asked"_s, asked } });
}

RunList readRunList(QByteArrayView whole)
{
    QByteArrayView bytes = whole;
    if (bytes.size() > kListLimit) {
        // Past the bound only whole lines are read: a line cut there is none of the list's.
        bytes = bytes.first(kListLimit);
        bytes = bytes.first(bytes.lastIndexOf('\n') + 1);
    }
    RunList run;
    QHash<QString, size_t> at;
    bool first = true;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView raw = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        const QJsonObject line = QJsonDocument::fromJson(raw.toByteArray()).object();
        if (std::exchange(first, false)) {
            // The owner is the list's first line, written before the list took its name.
            if (line.value(u"run"_s).isObject()) {
                const QJsonObject o = line.value(u"run"_s).toObject();
                run.owner = RunOwner { o.value(u"machine"_s).toString(),
                    o.value(u"boot"_s).toString(), o.value(u"station"_s).toString(),
                    o.value(u"start"_s).toString(), o.value(u"pid"_s).toString().toLongLong() };
                continue;
            }
        }
        if (!run.owner) {
            // "K name" or "R name" a line.
            if (raw.startsWith("K ") || raw.startsWith("R "))
                run.oldFormat << QFileInfo(QString::fromUtf8(raw.sliced(2))).fileName();
            continue;
        }
        if (line.value(u"mark"_s).isString()) run.mark = line.value(u"mark"_s).toString();
        if (line.value(u"committed"_s).toBool()) run.committed = true;
        // The first decision is the one its files were settled by.
        if (const QString settle = line.value(u"settle"_s).toString();
            !run.settled && (settle == kPublish || settle == kRemove)) {
            run.settled = settle == kPublish ? Settle::Publish : Settle::Remove;
            run.asked = line.value(u"asked"_s).toBool();
        }
        for (const QString &kind : { u"claiming"_s, u"claim"_s, u"staged"_s, u"flushed"_s }) {
            const QString name = line.value(kind).toString();
            if (!plainName(name)) continue;
            auto found = at.constFind(name);
            if (found == at.cend()) {
                // Only a claimed name is the run's (and says whether it may replace a file).
                if (kind != u"claiming"_s && kind != u"claim"_s) continue;
                found = at.insert(name, run.files.size());
                run.files.push_back({ name, false, false, {}, {} });
            }
            RunList::Staged &staged = run.files[*found];
            if (kind == u"claiming"_s) continue;
            if (kind == u"claim"_s) {
                staged.made = true;
                staged.replace = line.value(u"replace"_s).toBool();
            }
            staged.ids.push_back(line.value(u"id"_s).toObject());
            if (kind == u"flushed"_s) {
                staged.flushed = line;
                run.flushed = true;
            }
        }
    }
    return run;
}

} // namespace routing
