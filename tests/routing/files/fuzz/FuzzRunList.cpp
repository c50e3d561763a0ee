// Fuzz target: the recovery's reader of a run's list of staged files (".gerar_*.lista") takes
// any bytes. Whatever they hold, every name it gives is one plain file of the list's folder,
// given once; a decision written on the list is read back as written, whatever its last line
// holds (cut short included), and changes nothing else the list says. A crash or a sanitizer
// report is a fault; a failed check aborts.
#include "routing/plannerfiles/RunList.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds) std::abort();
}

// What a recovery acts on: the same in both readings.
bool sameRun(const routing::RunList &a, const routing::RunList &b)
{
    if (a.files.size() != b.files.size() || a.mark != b.mark || a.committed != b.committed
        || a.flushed != b.flushed || a.owner.has_value() != b.owner.has_value())
        return false;
    for (size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].name != b.files[i].name || a.files[i].made != b.files[i].made
            || a.files[i].replace != b.files[i].replace
            || a.files[i].flushed.has_value() != b.files[i].flushed.has_value())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const routing::RunList run = routing::readRunList(bytes);
    QSet<QString> names;
    for (const routing::RunList::Staged &s : run.files) {
        check(routing::plainName(s.name) && !names.contains(s.name));
        names.insert(s.name);
    }
    // A list's decision, written as the recovery writes it, within the bound.
    if (run.owner && !run.settled && size + 64 <= std::size_t(routing::kListLimit)) {
        const routing::RunList decided
            = routing::readRunList(routing::withSettleLine(bytes, routing::Settle::Remove, true));
        check(decided.settled == routing::Settle::Remove && decided.asked);
        // A last line cut short stays cut: it says nothing either way.
        check(sameRun(run, decided));
    }
    return 0;
}
