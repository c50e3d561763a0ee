#pragma once
// How a failure reads for its user. The library's own errors carry their Portuguese text in
// what(); what the C++ runtime, a driver or another library raises is English or technical
// ("std::bad_alloc", a driver's message): its user reads a Portuguese sentence instead, and the
// original text stays as the detail, for support.

#include <QString>

#include <exception>

class QObject;

namespace ui {

struct ErrorText {
    QString text;     // for the user, in Portuguese
    QString detail;   // technicalText() of the error
    bool own = false; // `text` is the error's own message
};

// The error as its user reads it: its own message when the library worded it (its own error
// types, a plain std::runtime_error, a database error without a driver record, and an error
// that the database's own code raised: Oracle's ORA-20000 to ORA-20999, PostgreSQL's RAISE);
// otherwise a sentence that says what failed (memory, the connection to the database, the
// database's answer, the program itself) and what to do.
ErrorText errorText(const std::exception &e);

// For an engineer: the error's message, a database error's diagnostics, and each nested cause
// (std::throw_with_nested) below it.
QString technicalText(const std::exception &e);

// What the user was doing when `sender` raised: a button's or a menu item's caption, without
// its accelerator; empty for anything else.
QString actionName(const QObject *sender);

// "Não foi possível concluir "Gerar"." (or "… a operação." without an action) followed by the
// error's text: the message of a failure that reached an application-wide handler.
QString failedAction(const QObject *sender, const QString &text);

} // namespace ui
