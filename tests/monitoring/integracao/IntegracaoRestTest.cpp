// The shared pieces of the REST exchanges that need no form.
#include "monitoring/IntegracaoRest.h"

#include "framework/Exception.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace monitoring;

namespace {

// Checks, by direct calls with fixed inputs, the text helpers behind the REST exchanges: searching
// a JSON answer for a field, wording an HTTP status, filling a URL, and writing dates and numbers.
// The larger groups are tables of input and expected text, walked by one loop that puts the row's
// label or status in the failure trace. The tables are constant and no test leaves state behind,
// so the tests can run in any order; one loop does depend on a row's position in its table.
struct JsonCase {
    const char *label;
    QString json;
    QString out;
};
// Three outcomes need telling apart. An empty array ends the whole search, so the 5 after it is
// not reached. An empty id ends only the object holding it: in {"a": {"id": ""}, "id": 7} the
// search leaves a and still finds 7. An array whose first element has no match lets the search go
// on to the next key, which gives 6.
const JsonCase kCampos[] = {
    { "an empty array first ends the search", uR"({"data": [], "id": 5})"_s, u""_s },
    { "an empty id inside stops only its object", uR"({"a": {"id": ""}, "id": 7})"_s, u"7"_s },
    { "an empty id first stops the search", uR"({"id": "", "x": {"id": 9}})"_s, u""_s },
    { "blanks around the name match, the value keeps them", uR"({" id ": " 12 "})"_s, u" 12 "_s },
    { "letters outside ASCII come back as they stand", uR"({"id": "São 😀 ü"})"_s, u"São 😀 ü"_s },
    { "a top-level array gives nothing", uR"([{"id": 1}])"_s, u""_s },
    { "the first element of an array is searched", uR"({"data": [{"id": 3}, {"id": 4}]})"_s,
        u"3"_s },
    { "a key holding an object never matches", uR"({"id": {"x": 1}})"_s, u""_s },
    { "true and null come back as their words", uR"({"success": true})"_s, u"true"_s },
    { "not JSON gives nothing", u"<html>erro</html>"_s, u""_s },
    { "text that stops being JSON after the match gives nothing", uR"({"id": 5, "x": [})"_s,
        u""_s },
    { "the later elements of an array are not searched",
        uR"({"data": [{"a": 1}, {"id": 4}], "id": 6})"_s, u"6"_s },
    { "a number comes back as JSON writes it", uR"({"id": 1.50})"_s, u"1.5"_s },
    { "a name written twice: its first pair is met first", uR"({"id": 4, "id": 5})"_s, u"4"_s },
    { "a name written twice, empty first: the object's search stops",
        uR"({"a": {"id": "", "id": 5}, "id": 6})"_s, u"6"_s },
};

TEST(GetCamposJsonString, FindsTheFirstValueDepthFirst)
{
    for (const auto &c : kCampos) {
        SCOPED_TRACE(c.label);
        // The row at index 8 is the one searched for "success"; the others are searched for "id".
        // The labels are compared as pointers, which works because c refers to the table's own
        // element. A row inserted before index 8 shifts the choice, so the index must move with
        // it.
        EXPECT_EQ(getCamposJsonString(c.json, c.label == kCampos[8].label ? u"success"_s : u"id"_s),
            c.out);
    }
}

// An id is a string or a number: null, true and false are no id, wherever the search meets them.
TEST(GetCamposJsonString, AnIdIsAStringOrANumber)
{
    // Differs from getCamposJsonString, which gives back true and null as words. A rejected value
    // still ends its object as an empty one does: after a null id the nested 3 is not reached,
    // while a true inside data ends only data and the outer 5 is found.
    const JsonCase cases[] = {
        { "a number", uR"({"id": 7})"_s, u"7"_s },
        { "a string", uR"({"id": "a-1"})"_s, u"a-1"_s },
        { "null", uR"({"id": null})"_s, u""_s },
        { "false", uR"({"id": false})"_s, u""_s },
        { "true in a nested object, a number after it", uR"({"data": {"id": true}, "id": 5})"_s,
            u"5"_s },
        { "null ends its object", uR"({"id": null, "x": {"id": 3}})"_s, u""_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(idJson(c.json, u"id"_s), c.out);
    }
}

// The text is read as it stands: a key and a value in any letters, escaped or not, are found and
// come back as the peer wrote them; half of a surrogate pair alone reads as U+FFFD.
TEST(GetCamposJsonString, ReadsTheTextInAnyLetters)
{
    struct Case {
        const char *label;
        QString json;
        QString key;
        QString out;
    };
    const QString solto = QString(QChar(0xD83D)); // a pair's first half, alone
    const Case cases[] = {
        { "a key with accents", uR"({"situação": "entregue"})"_s, u"situação"_s, u"entregue"_s },
        { "a key with accents in capitals", uR"({"SITUAÇÃO": 3})"_s, u"situação"_s, u"3"_s },
        { "a value escaped", uR"({"token": "tok-\u00e7\ud83d\ude00"})"_s, u"token"_s, u"tok-ç😀"_s },
        { "a value of letters beyond the first plane", uR"({"token": "𝔱𝔬𝔨-81"})"_s, u"token"_s,
            u"𝔱𝔬𝔨-81"_s },
        { "half a pair alone in a value", u"{\"id\": \"a"_s + solto + u"b\"}"_s, u"id"_s,
            u"a\uFFFDb"_s },
        { "half a pair alone escaped: no JSON", uR"({"id": "a\ud83d", "x": 1})"_s, u"id"_s, u""_s },
        { "letters before the key found", uR"({"nome": "José Ñandú", "id": "ação"})"_s, u"id"_s,
            u"ação"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(getCamposJsonString(c.json, c.key), c.out);
        // The values here are strings or numbers, so the stricter id search must agree with the
        // general one.
        EXPECT_EQ(idJson(c.json, c.key), c.out);
    }
}

TEST(GetCamposJsonString, NullDataReadsAsTheWordNull)
{
    EXPECT_EQ(getCamposJsonString(uR"({"success":true,"data":null})"_s, u"data"_s), u"null"_s);
}

struct StatusCase {
    int status;
    const char16_t *message; // nullptr: returns
};
// 400 and 404 share one text, and 402, 409 and 499 stand for the client errors with no advice of
// their own. 500 expects no text, as 200 and 302 do, so an empty result does not mean that the
// request succeeded.
const StatusCase kStatus[] = {
    { 200, nullptr },
    { 302, nullptr },
    { 400, u"Falha de Comunicação, verifique a URL no Cadastro de API" },
    { 404, u"Falha de Comunicação, verifique a URL no Cadastro de API" },
    { 401, u"Acesso não Autorizado, verifique as Credenciais no Cadastro de API" },
    { 403, u"Falha de Comunicação, verifique as regras de Acesso a Internet" },
    { 402, u"Falha de Comunicação" },
    { 409, u"Falha de Comunicação" },
    { 499, u"Falha de Comunicação" },
    { 500, nullptr },
};

TEST(TextoDoStatusHttp, NamesWhatToCheckForAClientError)
{
    for (const auto &c : kStatus) {
        SCOPED_TRACE(c.status);
        // A null and an empty QString compare equal, so this accepts either as "no text".
        EXPECT_EQ(
            textoDoStatusHttp(c.status), c.message ? QString::fromUtf16(c.message) : QString());
        // Only the statuses that name what to check in the registry, for the form's line.
        const bool proprio = c.message && QStringView(c.message) != u"Falha de Comunicação";
        // With the flag set the general text is dropped too: 402 gives an empty string, while 401
        // keeps its full message.
        EXPECT_EQ(
            textoDoStatusHttp(c.status, true), proprio ? QString::fromUtf16(c.message) : QString());
    }
}

TEST(SituacaoIntegracao, NamesTheOutcomeByStatusClass)
{
    // The neighbouring pairs 414/415 and 511/512 fix where the client and server ranges end; a
    // status just past either is unknown, not pending. 999 has a text of its own, and 0 is
    // unknown.
    const std::pair<int, QString> cases[] = {
        { 200, u"Integração Concluida"_s },
        { 299, u"Integração Concluida"_s },
        { 414, u"Integração Pendente (Cliente)"_s },
        { 415, u"ERRO DESCONHECIDO"_s },
        { 511, u"Integração Pendente (Servidor)"_s },
        { 512, u"ERRO DESCONHECIDO"_s },
        { 999, u"Integração Pendente (Falha)"_s },
        { 0, u"ERRO DESCONHECIDO"_s },
    };
    for (const auto &[status, text] : cases) {
        SCOPED_TRACE(status);
        EXPECT_EQ(situacaoIntegracao(status), text);
    }
}

TEST(IdentificadorComTipo, AppendsTheKindWord)
{
    // With an empty identifier the kind word stands alone, with no space before it.
    EXPECT_EQ(identificadorComTipo(u""_s, 0), u"INCLUSÃO"_s);
    EXPECT_EQ(identificadorComTipo(u"Atualização Token"_s, 0), u"Atualização Token INCLUSÃO"_s);
    EXPECT_EQ(identificadorComTipo(u"X"_s, 2), u"X CONSULTA"_s);
    EXPECT_EQ(identificadorComTipo(u"X"_s, 4), u"X PATCH"_s);
}

TEST(SubstituirMarcador, EncodesTheValueAtEveryOccurrence)
{
    // The slash must become %2F, or the value would add a segment to the path.
    EXPECT_EQ(
        substituirMarcador(u"/r/:id/x/:id"_s, u":id"_s, u"a/b c"_s), u"/r/a%2Fb%20c/x/a%2Fb%20c"_s);
    // Markers other than the one named stay in place, so a path can be filled one marker at a
    // time. The ã is encoded as its two UTF-8 bytes, C3 A3.
    EXPECT_EQ(substituirMarcador(u"/cidade/:estadoId/:nome"_s, u":nome"_s, u"São Paulo"_s),
        u"/cidade/:estadoId/S%C3%A3o%20Paulo"_s);
}

TEST(UrlDoRegistro, TakesAnAddressWithoutSchemeAsHttps)
{
    EXPECT_EQ(urlDoRegistro(u"api.example.com/v1/"_s).scheme(), u"https"_s);
    EXPECT_EQ(urlDoRegistro(u"http://127.0.0.1:9/"_s).scheme(), u"http"_s);
    // Credentials are refused for a scheme such as ftp.
    EXPECT_FALSE(credenciaisPermitidas(u"ftp://example.com/"_s));
}

TEST(TextoIsoLocal, CarriesTheOffsetOfTheClock)
{
    // The zone is a fixed offset in seconds, -10800 for -03:00, so the result does not depend on
    // the machine's time zone.
    const QDateTime saoPaulo(QDate(2026, 12, 15), QTime(7, 48, 31, 5), QTimeZone(-3 * 3600));
    EXPECT_EQ(textoIsoLocal(saoPaulo), u"2026-12-15T07:48:31.005-03:00"_s);
    const QDateTime utc(QDate(2026, 1, 2), QTime(0, 0), QTimeZone(0));
    // Zero offset is written as +00:00, not Z, and the milliseconds appear even when they are
    // zero.
    EXPECT_EQ(textoIsoLocal(utc), u"2026-01-02T00:00:00.000+00:00"_s);
}

TEST(TextoIsoRavex, WritesTheWallClockMarkedZWhateverTheOffset)
{
    const QDateTime saoPaulo(QDate(2026, 12, 15), QTime(7, 48, 31, 5), QTimeZone(-3 * 3600));
    // The hour stays 07 although the offset is -03:00: nothing is converted to UTC, so the Z does
    // not mark the true instant.
    EXPECT_EQ(textoIsoRavex(saoPaulo), u"2026-12-15T07:48:31.005Z"_s);
    // textoValor writes a date and time in this same form, and a date without a time as midnight.
    EXPECT_EQ(textoValor(QVariant(saoPaulo)), u"2026-12-15T07:48:31.005Z"_s);
    EXPECT_EQ(textoValor(QVariant(QDate(2026, 1, 2))), u"2026-01-02T00:00:00.000Z"_s);
}

TEST(TextoNumero, WritesAPointAndNoThousands)
{
    EXPECT_EQ(textoNumero(1234.5), u"1234.5"_s);
    // Three decimals must survive, so the text cannot be rounded to cents; a whole number gets no
    // point.
    EXPECT_EQ(textoNumero(12.345), u"12.345"_s);
    EXPECT_EQ(textoNumero(3), u"3"_s);
    EXPECT_EQ(textoNumero(-0.25), u"-0.25"_s);
}

TEST(Ponteiro, ReadsWhatItWrites)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The pointer is day/month/year, to the second: 4 March is 04/03. Milliseconds would be lost
    // on the way back, so t has none.
    EXPECT_EQ(textoPonteiro(t), u"04/03/2026 05:06:07"_s);
    EXPECT_EQ(lerPonteiro(u"04/03/2026 05:06:07"_s), t);
    // An empty pointer reads as an invalid date, which callers can test for.
    EXPECT_FALSE(lerPonteiro(u""_s).isValid());
}

} // namespace
