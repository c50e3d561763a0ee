/*
 * Answers small database questions and keeps the IN-list table, with text helpers beside them. The
 * database functions get their connection from dataBase(), which connects it on demand, and take
 * the SQL that differs between servers from that connection's dialect. Data values travel as bound
 * parameters, while table and column names given by callers of BuscaValorCampo and
 * ValorConfiguracao are spliced in through quotedName. VariantToText links the two halves: it
 * renders the key for BuscaValorCampo and the strings for InsereClausulaIn.
 */
#include "framework/U_Funcoes.h"

#include "db/Query.h"
#include "framework/Exception.h"
#include "text/Currency.h"
#include "text/Numbers.h"

#include <QDateTime>

namespace {

// EmpresaAtual fills %1 with the dialect's form of the function call and reads the result back by
// the alias EMPRESA, so alias and reader must change together.
constexpr auto kEmpresa = R"(select %1 EMPRESA from dual)";
constexpr auto kNomeEmpresa
    = R"(select RAZAO_SOCIAL NOME from VELKA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa)";
constexpr auto kConfiguracao = R"(SELECT %1 FROM VELKA.CONFIG_VELKA)";
// Oracle also takes "DELETE table"; FROM makes it a statement both databases accept.
constexpr auto kLimpaClausulaIn = R"(DELETE FROM VELKA.CLAUSULA_IN WHERE CHAVE = :Chave)";

// Looks the connection up by name on every call, so nothing here keeps a pointer to it between
// calls. A missing connection raises an exception instead of dereferencing null.
db::Database &dataBase()
{
    db::Database *d = db::Database::find(QStringLiteral("Data_Base"));
    if (!d) throw Exception(QStringLiteral("O módulo de dados da biblioteca não existe."));
    d->ensureConnected();
    return *d;
}

// Blanks and control characters at both ends.
QString trimControls(const QString &s)
{
    // The end is exclusive: "  AB " starts at 0 and 5, stops at 2 and 4, and yields the two
    // characters "AB". A string of blanks ends with both at the same place and yields an empty
    // one.
    qsizetype begin = 0, end = s.size();
    while (begin < end && s[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

// A name of the calling code spliced into a statement: plain, and quoted as such.
QString quotedName(const db::Dialect &dialect, const QString &name, int maxParts)
{
    // Only the dialect's rejection of the name is translated, so that the message shows the
    // offending name; other exceptions pass through.
    try {
        return dialect.quotedName(name, maxParts);
    } catch (const std::invalid_argument &) {
        throw Exception(QStringLiteral("Nome SQL inválido: ") + name);
    }
}

// Raises only the 26 ASCII letters, which lie 32 above their capitals, so "São" becomes "SãO". The
// argument is a copy, and the caller's string stays as it was.
QString upperAsciiOnly(QString s)
{
    for (QChar &c : s) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    }
    return s;
}

} // namespace

text::DayCount DataHoraServidor()
{
    db::Database &database = dataBase();
    db::Query query(database);
    // The dialect's statement must name its result column "Data", since the value is fetched by
    // that name.
    query.setSql(database.dialect().serverClockQuery());
    query.open();
    return query.fieldByName(QStringLiteral("Data")).asDateTime();
}

double ProximoSequencial(const QString &sequence)
{
    const QString name = trimControls(sequence);
    // The connection look-up and the building of the statement are inside the try as well, so a
    // missing "Data_Base" also ends in the message about the sequence. The name is trimmed outside
    // it because the handler needs it.
    try {
        db::Database &database = dataBase();
        db::Query query(database);
        query.setSql(database.dialect().nextValueQuery(name));
        query.open();
        return query.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!"));
    }
}

QString UsuarioAtual()
{
    db::Database &database = dataBase();
    db::Query query(database);
    query.setSql(database.dialect().currentUserQuery());
    query.open();
    return query.fieldByName(QStringLiteral("USER")).asString();
}

int CodigoUsuarioAtual()
{
    db::Database &database = dataBase();
    db::Query query(database);
    query.setSql(database.dialect().currentUserIdQuery());
    query.open();
    return query.fieldByName(QStringLiteral("CODIGO_USER")).asInteger();
}

QVariant EmpresaAtual()
{
    db::Database &database = dataBase();
    db::Query query(database);
    query.setSql(QString::fromUtf8(kEmpresa).arg(
        database.dialect().functionCall(QStringLiteral("VELKA.PKG_VELKA.Get_Empresa"))));
    query.open();
    const db::Field &empresa = query.fieldByName(QStringLiteral("EMPRESA"));
    // Null is tested before the conversion, so a session without a company stops here and callers
    // never receive a number standing for none.
    if (empresa.isNull())
        throw Exception(QStringLiteral("Nenhuma empresa está definida para a sessão. Selecione a "
                                       "empresa e tente novamente."));
    return QVariant(empresa.asInteger());
}

QString NomeEmpresaPorCodigo(double codigo)
{
    // Answered before dataBase() is called, so this case needs no connection.
    if (codigo <= 0) return QStringLiteral("<Todas>");
    db::Query query(dataBase());
    query.setSql(QString::fromUtf8(kNomeEmpresa));
    query.param(QStringLiteral("empresa")).setKey(codigo);
    query.open();
    return upperAsciiOnly(query.fieldByName(QStringLiteral("NOME")).asString());
}

QString BuscaValorCampoSql(const db::Dialect &dialect, const QString &table, const QString &field,
    const QString &keyField, const QString &extraCondition)
{
    // The table may have two name parts, schema and table; the columns have one. The key
    // placeholder is literally named "1", and BuscaValorCampo binds it under that name.
    QString sql = QStringLiteral("SELECT ") + quotedName(dialect, field, 1)
        + QStringLiteral(" FROM ") + quotedName(dialect, table, 2) + QStringLiteral(" WHERE ")
        + quotedName(dialect, keyField, 1) + QStringLiteral(" = :1");
    // The parentheses keep an OR inside the condition from bypassing the key test: A = 1 OR B = 2
    // becomes AND (A = 1 OR B = 2).
    if (!extraCondition.isEmpty()) sql += QStringLiteral("\nAND (") + extraCondition + u')';
    return sql;
}

QVariant BuscaValorCampo(const QString &table, const QString &field, const QString &keyField,
    const QString &extraCondition, const QVariant &keyValue)
{
    db::Database &database = dataBase();
    db::Query query(database);
    query.setSql(BuscaValorCampoSql(database.dialect(), table, field, keyField, extraCondition));
    // The key is bound as text, so a fractional number must carry the decimal sign the dialect
    // chooses, given the one in the current format settings.
    const QChar separator
        = database.dialect().textDecimalSeparator(text::formatSettings().decimalSeparator);
    // A Null key becomes empty text here, because VariantToText returns an empty string for it.
    query.param(QStringLiteral("1")).setString(VariantToText(keyValue, separator));
    query.open();
    if (query.isEmpty()) return db::null();
    return query.field(0).value();
}

QVariant ValorConfiguracao(const QString &column)
{
    db::Database &database = dataBase();
    db::Query query(database);
    query.setSql(QString::fromUtf8(kConfiguracao).arg(quotedName(database.dialect(), column, 1)));
    query.open();
    if (query.isEmpty()) return db::null();
    // Read by position, as the statement selects one column whose name varies with the caller.
    return query.field(0).value();
}

// InsereClausulaIn only adds rows, so a key that is used again must be cleared here first or its
// earlier values stay in the list.
void LimpaClausulaIn(int chave)
{
    db::Query query(dataBase());
    query.setSql(QString::fromUtf8(kLimpaClausulaIn));
    query.param(QStringLiteral("Chave")).setInteger(chave);
    query.execSql();
}

void InsereClausulaIn(int chave, const QVariant &value)
{
    // The column is settled before a query exists, which is why a rejected type leaves the table
    // untouched. Currency is compared by meta-type ahead of the switch because a custom type's id
    // is assigned at run time and cannot be a case label.
    QString column;
    if (value.metaType() == QMetaType::fromType<Currency>())
        column = QStringLiteral("NUMERO ) ");
    else
        switch (value.typeId()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::Float:
        case QMetaType::Double:
        case QMetaType::UChar:
            column = QStringLiteral("NUMERO ) ");
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            column = QStringLiteral("DATA )");
            break;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            column = QStringLiteral("CARACTER ) ");
            break;
        default: // empty, Null, Boolean, signed byte, unsigned 16/32, 64-bit, lists, ...
            throw Exception(QStringLiteral("Tipo de dado inválido!"));
        }
    db::Query query(dataBase());
    // The column text brings its own closing parenthesis: an Int gives ( CHAVE , NUMERO ) followed
    // by VALUES ( :CHAVE , :DADOS ).
    query.addSql(QStringLiteral("INSERT INTO VELKA.CLAUSULA_IN ( CHAVE , "));
    query.addSql(column);
    query.addSql(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    query.param(QStringLiteral("CHAVE")).setInteger(chave);
    // Numbers and dates go in their own types: as text the database would read them with the
    // session's date format and decimal separator (Oracle's NLS settings).
    db::Param &dados = query.param(QStringLiteral("DADOS"));
    // Currency is a custom type, so it is bound as a double. Both string types are bound as text;
    // the separator passed for them has no effect, as no number is formatted.
    if (value.metaType() == QMetaType::fromType<Currency>())
        dados.setFloat(value.value<Currency>().toDouble());
    else if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        dados.setString(VariantToText(value, u'.'));
    else
        dados.setValue(value);
    query.execSql();
}

QString SubstituiTexto(const QString &source, const QString &search, const QString &replacement)
{
    // Without this return the loop would never end: an empty search matches at the current
    // position and moves it by zero.
    if (search.isEmpty()) return source;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = source.indexOf(search, from, Qt::CaseSensitive);
        if (at < 0) break;
        out += QStringView(source).mid(from, at - from);
        out += replacement;
        // Continuing after the match keeps matches from overlapping: replacing "aa" by "b" in
        // "aaa" matches at 0, goes on from 2 and appends the remaining "a", giving "ba".
        from = at + search.size();
    }
    out += QStringView(source).mid(from);
    return out;
}

QString VariantToText(const QVariant &value, QChar decimalSeparator)
{
    if (db::isNull(value) || !value.isValid()) return {};
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        // Exact: the whole part, then the ten-thousandths without trailing zeros.
        const std::int64_t raw = value.value<Currency>().raw();
        // The negation is done unsigned because the most negative 64-bit value has no positive
        // signed counterpart.
        const std::uint64_t magnitude
            = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
        QString out = QString::number(magnitude / Currency::kScale);
        if (const std::uint64_t fraction = magnitude % Currency::kScale; fraction != 0) {
            // Padding keeps the leading zeros: raw 10050 leaves the fraction 50, which becomes
            // "0050", then "005", so the result is 1.005 and not 1.5. The trimming stops in time
            // because the fraction is not zero.
            QString digits = QString::number(fraction).rightJustified(4, u'0');
            while (digits.endsWith(u'0'))
                digits.chop(1);
            out += decimalSeparator + digits;
        }
        // The sign is added last so that it survives a whole part of zero: raw -5000 gives "-0.5"
        // with a point as separator.
        return raw < 0 ? u'-' + out : out;
    }
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return text::dateTimeToStr(text::fromDateTime(value.toDateTime()));
    case QMetaType::QDate:
        return text::dateToStr(text::fromDate(value.toDate()));
    case QMetaType::Float:
    case QMetaType::Double: {
        // A copy, so the caller's separator does not change the shared format settings.
        text::FormatSettings fs = text::formatSettings();
        fs.decimalSeparator = decimalSeparator;
        return text::floatToStr(value.toDouble(), fs);
    }
    case QMetaType::Bool:
        // Spelled out because QVariant's own conversion gives lower-case "true" and "false".
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::UChar: // bytes are numbers here, not characters
    case QMetaType::SChar:
    case QMetaType::Char:
        return QString::number(value.toInt());
    case QMetaType::QByteArray:
        // Latin-1 maps each byte to one character, whereas QVariant's own conversion would read
        // the bytes as UTF-8.
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}
