#pragma once
// Errors of the database layer. what() is the user-facing text in UTF-8: for a failure reported
// by the driver it is the driver's own message, unchanged; the engineer's details (every
// diagnostic record, the statement and its bound values) travel in diagnostics().

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace db {

struct DiagnosticRecord {
    QString sqlState; // five characters, e.g. "42P01"
    int nativeError = 0;
    QString message; // as the driver wrote it
};

struct Diagnostics {
    std::vector<DiagnosticRecord> records;
    QString sql;             // the statement as sent, empty for statements that carry a secret
    QStringList boundValues; // "name=value" per parameter, in order of first use; secrets masked
    // Multi-line text for the technical part of an error message.
    QString toString() const;
};

class Error : public std::runtime_error {
public:
    enum Kind {
        Connect,     // opening a connection failed
        Handle,      // the handle handed to Database cannot be used
        Statement,   // the driver refused or failed a statement
        Parameter,   // a parameter name that the statement does not have
        Field,       // a field name that the dataset does not have
        Conversion,  // a value that cannot be read as the asked type
        Transaction, // start/commit/rollback in the wrong state
        State,       // an operation that the object's state does not allow
    };

    Error(Kind kind, const QString &message, Diagnostics diagnostics = {});

    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }
    const Diagnostics &diagnostics() const { return m_diagnostics; }
    // SQLSTATE of the first diagnostic record, empty when the error did not come from the driver.
    QString sqlState() const;
    // For an engineer: the kind, the SQLSTATE and the diagnostics, one item a line.
    QString technicalText() const;

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    Diagnostics m_diagnostics;
};

} // namespace db
