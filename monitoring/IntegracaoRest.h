#pragma once
// What every REST exchange of the trip-monitoring form shares and that needs no form: the search
// of a key in a JSON answer, the user messages of HTTP statuses, the log's outcome texts, secrets
// masked out of logged text, URL placeholders, and the texts numbers and dates travel as.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

namespace monitoring {

// The first value of `value` in a JSON object, depth first; empty when there is none, when the
// text is no JSON object, or when an array on the way is empty or holds no object first. The
// text is read as it stands, in any letters (a token, an id, a message as the peer wrote them).
// Never raises.
QString getCamposJsonString(const QString &json, const QString &value);
// The same search for an id or a token: only a string or a number is one, so that JSON null,
// true or false is a missing value (empty), never the text "null" or "false".
QString idJson(const QString &json, const QString &value);

// Writes a provider id back to its row: sql binds :id (as text) and :chave. An empty id is no id:
// it raises (Exception) and writes nothing.
void gravarId(const char16_t *sql, const QString &id, double chave);

// Why the column SCHEMA.TABLE.COLUMN cannot be used: the user message naming it and the upgrade
// script of the host's database that adds it; empty when the database has it. Asks the catalog.
QString colunaPendente(const QString &coluna, const QString &atualizacao);
// Raises that message (Exception) when the column is missing, before anything needs it.
void exigirColuna(const QString &coluna, const QString &atualizacao);

// A status of the 2xx class: the only answers that say a request went through.
inline bool statusDeSucesso(int status)
{
    return status >= 200 && status <= 299;
}

// The user message of an HTTP error status; empty for any other status. With `soProprio`, only
// the statuses whose text says what to check (400, 401, 403, 404).
QString textoDoStatusHttp(int status, bool soProprio = false);
// For a look-up, whose "not found" is an answer of its own: the user message of every status
// but 2xx (textoDoStatusHttp's where it has one), so that no answer (status 0), a redirect that
// was not followed or a server error is never read as "not found"; empty for 2xx.
QString falhaDaRespostaHttp(int status);
// What a redirect the exchange did not follow (to another host) tells the user.
QString textoRedirecionamento(int status);

// The log's outcome text for a status ("Integração Concluida", ...).
QString situacaoIntegracao(int status);
// The identifier with the suffix of a log kind 0-4 (" INCLUSÃO", ...); empty gives the word alone.
QString identificadorComTipo(const QString &identificador, int tipo);

// Every occurrence of the placeholder replaced by the value, percent-encoded so that it stays
// one path segment or query value.
QString substituirMarcador(
    const QString &address, const QString &placeholder, const QString &value);
// The value percent-encoded for a path or query.
QString codificarUrl(const QString &value);

// The registry's address as a URL: one without a scheme is taken as https. Credentials may go to
// it only when it is https, or plain http written out as such.
QUrl urlDoRegistro(const QString &address);
bool credenciaisPermitidas(const QString &address);

// A local date and time as ISO 8601 with milliseconds and the offset of the local clock at that
// moment ("2026-12-15T07:48:31.000-03:00"), as Trafegus reads its forecasts.
QString textoIsoLocal(const QDateTime &local);
// A local date and time as Ravex reads it: the wall-clock time as it stands, with milliseconds
// and the mark "Z" ("2026-12-15T07:48:31.000Z" for 07:48:31 in São Paulo). The "Z" is the form
// the platform has always received, not a conversion to UTC.
QString textoIsoRavex(const QDateTime &local);
// A number as JSON text wants it: "." as decimal separator, no thousands, shortest form.
QString textoNumero(double value);
// A column's value as a JSON string value: "" for null, numbers as textoNumero, dates as
// textoIsoRavex, text as it stands.
QString textoValor(const QVariant &value);

// A stop's address within 50 characters: the trimmed street, "," and the trimmed number; a street
// too long loses its end so that the number stays whole.
QString logradouroComNumero(const QString &street, const QString &number);

// The local clock of the exchanges (log times, pointers, token ages). Tests may set another.
QDateTime agoraLocal();
void definirRelogio(std::function<QDateTime()> clock); // empty restores the system clock

// 'dd/mm/yyyy hh24:mi:ss', the registry's text of a local date and time.
QString textoPonteiro(const QDateTime &local);
QDateTime lerPonteiro(const QString &text); // invalid when the text is not one

} // namespace monitoring
