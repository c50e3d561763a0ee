#include "ui/ErrorText.h"

#include "ui/Abort.h"

#include "db/DbError.h"

#include <QAbstractButton>
#include <QAction>
#include <QRegularExpression>

#include <new>
#include <regex>
#include <stdexcept>
#include <system_error>

namespace ui {
namespace {

const QString kSupport = QStringLiteral("Contate o suporte com as informações técnicas do erro.");

// An error raised by the database's own code carries the text its author wrote for the user.
bool raisedByDatabaseCode(const db::Error &e)
{
    for (const db::DiagnosticRecord &r : e.diagnostics().records)
        if ((r.nativeError >= 20000 && r.nativeError <= 20999) || r.sqlState == u"P0001"
            || r.message.contains(QLatin1String("ORA-20")))
            return true;
    return false;
}

// PostgreSQL's driver words a RAISE as "ERROR: <text>;\n<what the driver was doing>": the user
// reads the text its author wrote, without the driver's English around it.
QString raisedText(const db::Error &e)
{
    QString text = e.message();
    for (const db::DiagnosticRecord &r : e.diagnostics().records)
        if (r.sqlState == u"P0001") {
            text = r.message;
            break;
        }
    static const QRegularExpression severity(QStringLiteral("^ERROR:\\s*"));
    if (!text.contains(severity)) return e.message();
    text.remove(severity);
    if (const qsizetype end = text.lastIndexOf(QStringLiteral(";\n")); end >= 0) text.truncate(end);
    return text.trimmed();
}

// The standard library's runtime errors carry its own English words.
bool fromTheStandardLibrary(const std::exception &e)
{
    return dynamic_cast<const std::system_error *>(&e) || dynamic_cast<const std::range_error *>(&e)
        || dynamic_cast<const std::overflow_error *>(&e)
        || dynamic_cast<const std::underflow_error *>(&e)
        || dynamic_cast<const std::regex_error *>(&e);
}

// A connection that was open and broke: the driver does not reconnect, and the host's connection
// stays dead, so every later command fails the same way until the program starts again.
bool connectionLost(const db::Error &e)
{
    static const QRegularExpression oracleLost(
        QStringLiteral("ORA-0(0028|1012|1092|2396|3113|3114|3135)\\b"));
    for (const db::DiagnosticRecord &r : e.diagnostics().records) {
        // 08001 and 08004 refuse a connection being opened, which a later try may get.
        if (r.sqlState.startsWith(u"08") && r.sqlState != u"08001" && r.sqlState != u"08004")
            return true;
        // PostgreSQL ended the session: an administrator, a crash, an idle time-out.
        if (r.sqlState == u"57P01" || r.sqlState == u"57P02" || r.sqlState == u"57P05"
            || r.sqlState == u"25P03")
            return true;
        if (r.message.contains(oracleLost)) return true;
    }
    return false;
}

QString databaseSentence(const db::Error &e)
{
    const QString state = e.sqlState();
    // Opening a connection may work on a later try, once the network or the server is back.
    if (e.kind() == db::Error::Connect || state == u"08001" || state == u"08004")
        return QStringLiteral("A conexão com o banco de dados falhou. Verifique a rede e tente "
                              "novamente; se o problema continuar, contate o suporte.");
    if (connectionLost(e))
        return QStringLiteral("A conexão com o banco de dados foi perdida e não pode ser refeita "
                              "com o programa aberto. Feche o programa e abra-o novamente; se o "
                              "problema continuar, contate o suporte.");
    if (state == u"HYT00" || state == u"HYT01" || state == u"57014")
        return QStringLiteral("O banco de dados não respondeu a tempo. Tente novamente.");
    return QStringLiteral("O comando no banco de dados falhou. ") + kSupport;
}

QString nestedText(const std::exception &e, int depth)
{
    QString out = QString::fromUtf8(e.what());
    if (const auto *dbError = dynamic_cast<const db::Error *>(&e))
        out += u'\n' + dbError->technicalText();
    if (depth >= 16) return out;
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception &cause) {
        out += QStringLiteral("\nCausa: ") + nestedText(cause, depth + 1);
    } catch (...) {
        out += QStringLiteral("\nCausa: exceção desconhecida");
    }
    return out;
}

} // namespace

ErrorText errorText(const std::exception &e)
{
    ErrorText out { QString(), technicalText(e), false };
    if (const auto *dbError = dynamic_cast<const db::Error *>(&e)) {
        const bool raised = raisedByDatabaseCode(*dbError);
        out.own = dbError->diagnostics().records.empty() || raised;
        out.text = raised ? raisedText(*dbError)
            : out.own     ? dbError->message()
                          : databaseSentence(*dbError);
        return out;
    }
    if (dynamic_cast<const std::bad_alloc *>(&e)) {
        out.text = QStringLiteral(
            "Falta memória no computador. Feche outros programas e tente novamente.");
        return out;
    }
    // The library raises its own error types and plain runtime errors (and the silent abort,
    // whose text its callers show by design); anything else (a logic error, a parser's or the
    // runtime's own exception) is a fault of the program.
    out.own = (dynamic_cast<const std::runtime_error *>(&e) && !fromTheStandardLibrary(e))
        || dynamic_cast<const Abort *>(&e);
    out.text = out.own ? QString::fromUtf8(e.what())
                       : QStringLiteral("Ocorreu um erro interno. ") + kSupport;
    return out;
}

QString technicalText(const std::exception &e)
{
    return nestedText(e, 0);
}

QString actionName(const QObject *sender)
{
    QString caption;
    if (const auto *button = qobject_cast<const QAbstractButton *>(sender))
        caption = button->text();
    else if (const auto *action = qobject_cast<const QAction *>(sender))
        caption = action->text();
    // "&Gerar" reads "Gerar"; "&&" is a literal ampersand.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption.trimmed();
}

QString failedAction(const QObject *sender, const QString &text)
{
    const QString action = actionName(sender);
    const QString lead = action.isEmpty()
        ? QStringLiteral("Não foi possível concluir a operação.")
        : QStringLiteral("Não foi possível concluir \"%1\".").arg(action);
    return lead + u' ' + text;
}

} // namespace ui
