#include "db/NamedParams.h"

#include <QHash>

namespace db {
namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

ParsedSql parseNamedParams(const QString &sql)
{
    ParsedSql out;
    out.odbcSql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    QHash<QString, QString> firstSpelling;
    auto copyUntil = [&](qsizetype end) {
        out.odbcSql += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            qsizetype end = i + 1;
            while (end < n) {
                if (sql[end] == c) {
                    if (end + 1 < n && sql[end + 1] == c) { // doubled quote inside
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            copyUntil(end);
        } else if (c == u'-' && next == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i);
            copyUntil(eol < 0 ? n : eol);
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            copyUntil(close < 0 ? n : close + 2);
        } else if (c == u'$' && (i == 0 || !isNameChar(sql[i - 1]))) {
            // $tag$ ... $tag$
            qsizetype t = i + 1;
            while (t < n && (sql[t].isLetterOrNumber() || sql[t] == u'_'))
                ++t;
            if (t < n && sql[t] == u'$') {
                const QString tag = sql.mid(i, t - i + 1);
                const qsizetype close = sql.indexOf(tag, t + 1);
                copyUntil(close < 0 ? n : close + tag.size());
            } else {
                copyUntil(i + 1);
            }
        } else if (c == u':' && (next == u':' || next == u'=')) {
            copyUntil(i + 2);
        } else if (c == u':' && isNameChar(next)) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            QString name = sql.mid(i + 1, end - i - 1);
            // A statement over a batch of rows has thousands of markers: found by hash.
            const auto known = firstSpelling.constFind(name.toCaseFolded());
            if (known != firstSpelling.constEnd()) {
                name = *known;
            } else {
                firstSpelling.insert(name.toCaseFolded(), name);
                out.names << name;
            }
            out.markerNames << name;
            out.odbcSql += u'?';
            i = end;
        } else {
            copyUntil(i + 1);
        }
    }
    return out;
}

} // namespace db
