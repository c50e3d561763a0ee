#pragma once
// A Gerar run's list of its staged files (".gerar_*.lista", written by FileRun) as the recovery
// reads it back: who ran it, each name it claimed with the files it had under the temporary
// name, what each held at the flush before the commit, the run's mark, and what was decided for
// its files before any of them was touched.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace routing {

// A list far above a real run's (a handful of files, a few lines each) is not read past this:
// a damaged or hostile file on a shared folder must not hold the form.
inline constexpr qint64 kListLimit = 1 << 20;

// Who runs a list: the station (stationId()), the boot, the process and its start (a later
// process may be given its number), and the station's name for messages.
struct RunOwner {
    QString machine, boot, station, start;
    qint64 pid = 0;
};

// What is done with a killed run's files: the user's choice, or the recovery's own, written on
// the run's list before any file is touched.
enum class Settle { Leave, Publish, Remove };

struct RunList {
    std::optional<RunOwner> owner; // none: not a list of this format
    struct Staged {
        QString name;
        bool replace = false;
        bool made = false; // its "claim" line: the run made the staged file
        std::vector<QJsonObject> ids;
        std::optional<QJsonObject> flushed;
    };
    std::vector<Staged> files;
    bool flushed = false; // the run reached prepareCommit()
    std::optional<QString> mark;
    bool committed = false; // said by the run itself, after its commit
    // What a recovery decided for the files (Publish or Remove), written before it touched one;
    // `asked`: the user's answer, not the recovery's own decision.
    std::optional<Settle> settled;
    bool asked = false;
    QStringList oldFormat; // names of a list written before this format
};

// A name as a list may give it: one file directly in the list's folder.
bool plainName(const QString &name);

// What the list's lines say; a line that is not one of the list's own (not JSON, cut, of
// another kind, naming a file outside the folder) is passed over. Reads at most kListLimit
// bytes of `bytes` (a longer list is read as far as its last whole line within them).
RunList readRunList(QByteArrayView bytes);

// The list's bytes followed by the line that records `settle` (readRunList reads it back as
// `settled`), on a line of its own also after a last line cut short.
QByteArray withSettleLine(QByteArrayView list, Settle settle, bool asked);

} // namespace routing
