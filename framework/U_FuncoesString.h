#pragma once
// String utilities shared by the planner files, the route imports and the registry look-up.
// No database, no global state.

#include <QChar>
#include <QString>
#include <QVariant>

// The characters "0" to "9" of S, in order (other Unicode digits are dropped).
QString SomenteNumeros(const QString &S);
// Folds the accented letters of the host's table (ê, Ê, î, Î, û, Û and unlisted letters stay);
// with StripSymbols also deletes the listed symbols.
QString RemoveAcentos(const QString &S, bool StripSymbols);
// N blanks; empty when N <= 0.
QString Espacos(int N);
// S with every FromCh replaced by ToCh (case-sensitive).
QString TrocaCaracter(const QString &S, QChar FromCh, QChar ToCh);
// Value unless it is Null (an empty string or an unassigned variant is not Null), else Default.
QVariant Nvl(const QVariant &Value, const QVariant &Default);
