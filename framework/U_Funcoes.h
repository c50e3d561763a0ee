#pragma once
// Database utilities: the small questions every form asks. Each runs one statement on its own
// query object on "Data_Base" and frees it before returning, also on failure; none starts,
// commits or rolls back a transaction. Database errors propagate unchanged (db::Error), except
// in ProximoSequencial.

#include "text/DateTime.h"

#include <QString>
#include <QVariant>

namespace db {
class Dialect;
}

// The database server's date and time.
text::DayCount DataHoraServidor();

// The next value of a sequence. Any failure raises "Sequence <name> não existe!" with the
// trimmed name.
double ProximoSequencial(const QString &sequence);

QString UsuarioAtual();
int CodigoUsuarioAtual();
// The session's current company as an int variant.
QVariant EmpresaAtual();

// "<Todas>" for a code <= 0; else the company's name with a to z raised (accents kept), empty
// when there is no such company.
QString NomeEmpresaPorCodigo(double codigo);

// One column of a table by key (bound as text), with an optional extra condition; Null when
// there is no row. Table (optionally schema-qualified), field and key field must be plain names
// and are quoted as such; anything else raises "Nome SQL inválido: ..." before the server sees
// it. The extra condition is SQL and goes into the statement as it stands: only program text may
// reach it, never text typed by a user or read from a file or a peer.
QVariant BuscaValorCampo(const QString &table, const QString &field, const QString &keyField,
    const QString &extraCondition, const QVariant &keyValue);
// The statement BuscaValorCampo sends.
QString BuscaValorCampoSql(const db::Dialect &dialect, const QString &table, const QString &field,
    const QString &keyField, const QString &extraCondition);

// One column of the configuration table; Null when the table has no row. The column must be a
// plain name, as in BuscaValorCampo.
QVariant ValorConfiguracao(const QString &column);

// Clears a key of the IN-clause table, and inserts one value under it: numbers (16/32-bit
// integers, single, double, currency (text/Currency.h), unsigned byte) go to NUMERO, dates to DATA,
// strings (QString or 8-bit QByteArray) to CARACTER; any other type raises "Tipo de dado inválido!"
// and inserts nothing.
void LimpaClausulaIn(int chave);
void InsereClausulaIn(int chave, const QVariant &value);

// Every occurrence of search replaced, scanning left to right and never rescanning replaced
// text; an empty search gives the source.
QString SubstituiTexto(const QString &source, const QString &search, const QString &replacement);

// A variant as text with the current format settings: "" for Null, dates as the short date
// followed by the time when it is not midnight, numbers with the decimal separator (a currency
// exactly, up to its four decimals).
QString VariantToText(const QVariant &value, QChar decimalSeparator);
