#pragma once
// The generic planner's fixed-width text files: the order file (PED, 63 characters a line) and
// the customer file (CLI, 225 characters a line), in Windows-1252 with CR LF after every line,
// and the names of the planner files, made from the server's clock.

#include "routing/plannerfiles/PlannerData.h"

#include "text/DateTime.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// Prefixes (PreencheEsquerda) or appends (PreencheDireita) Fill while Text is shorter than Width;
// a longer text keeps its first Width characters.
QString PreencheEsquerda(const QString &Text, int Width, const QString &Fill);
QString PreencheDireita(const QString &Text, int Width, const QString &Fill);

namespace routing {

// "PED" + date and time + ".txt": the date and time as the process writes them (short date, a
// blank, the long time; no time at exactly midnight) with "/" and ":" removed and blanks turned
// into "_" (PED13122026_205214.txt).
QString plannerFileName(const QString &prefix, text::DayCount serverTime, const QString &extension);

// Called once per record with its index from 0, before the record is made.
using RecordProgress = std::function<void(int index)>;

// The order file's bytes: customer code, order number, cancelled flag, weight and volume. A
// value that does not fit its field raises text::RecordError naming the order (or, below, the
// customer) and the field; nothing is returned then.
QByteArray pedFile(
    const std::vector<TPedidoRoteirizador> &orders, const RecordProgress &progress = {});
// The customer file's bytes.
QByteArray cliFile(
    const std::vector<TClienteRoteirizador> &customers, const RecordProgress &progress = {});

// Writes the bytes as the file `folder`/`name`, replacing one of that name. The file appears
// whole or not at all. Throws std::runtime_error naming the file when it cannot be written.
void writePlannerFile(const QString &folder, const QString &name, const QByteArray &bytes);

} // namespace routing
