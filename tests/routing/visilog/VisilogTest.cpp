// The Visilog route service and the import of its JSON route list: the request and its
// authentication text, the answer's "T" prefix and faults, and the routes and orders kept,
// rejected or refused.
#include "tests/routing/returns/ReturnsFixture.h"

#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/plannerfiles/PlannerFormats.h"
#include "routing/returns/RouteImport.h"
#include "routing/returns/U_ImportacaoVisilogRotas.h"
#include "routing/returns/U_RoterizacaoVisilogWS.h"

#include "net/Redaction.h"
#include "soap/Errors.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/http/FakePeer.h"

#include <QLineEdit>
#include <QUrl>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using namespace returns_test;

namespace {

// Escaping turns the JSON quotes and any angle brackets into entities, so the list travels as
// plain text inside getRotasPerResult and the XML reader gives it back unchanged: [{"ROT_PLACA"
// goes out as [{&quot;ROT_PLACA&quot;. Without it an answer such as <html> would become child
// elements.
QByteArray soapAnswer(const QString &result)
{
    QString escaped = result.toHtmlEscaped();
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            "<getRotasPerResponse xmlns=\"http://tempuri.org/\"><getRotasPerResult>"_s
        + escaped + u"</getRotasPerResult></getRotasPerResponse></soap:Body></soap:Envelope>"_s)
        .toUtf8();
}

// The texts of the request's parameters, by name.
QMap<QString, QString> parameters(const QByteArray &body)
{
    QMap<QString, QString> out;
    QXmlStreamReader r(body);
    bool in = false;
    // Elements before getRotasPer, such as the envelope and body, are skipped. After it, each
    // start element counts as a parameter and readElementText moves the reader past its end tag. A
    // parameter with child elements puts the reader in error, which also makes atEnd() true and
    // ends the loop.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"getRotasPer") {
            EXPECT_EQ(r.namespaceUri(), u"http://tempuri.org/"_s);
            in = true;
        } else if (in && r.isStartElement()) {
            // The parameters must share the namespace of the operation element, not just sit
            // inside it.
            EXPECT_EQ(r.namespaceUri(), u"http://tempuri.org/"_s);
            const QString name = r.name().toString();
            out[name] = r.readElementText();
        }
    }
    return out;
}

routing::VisilogAccount account(const fake::HttpPeer &peer)
{
    // The host keeps the trailing slash of the peer's address, while VisilogHook stores its
    // address without one, so both spellings have to lead to the same service path. The password
    // is se"nha\1: its quote and backslash both need escaping in JSON, and the quote can change
    // again in XML.
    routing::VisilogAccount a;
    a.host = peer.url(u"/"_s).toString();
    a.conta = 1234;
    a.local = u"007"_s;
    a.usuario = u"frigo"_s;
    a.senha = u"se\"nha\\1"_s;
    return a;
}

class VisilogService : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application object and the service unit's initialization come once, before the first
        // test of the suite.
        ui::ensureApplication();
        U_RoterizacaoVisilogWS::initialization();
    }
    // GoogleTest builds a new fixture object for each test, so the peer's routes and recorded
    // requests do not carry over from one test to the next.
    fake::HttpPeer peer;
};

TEST_F(VisilogService, AuthenticationIsEscapedJson)
{
    // The raw string shows the exact text expected: an array holding one object, its members in
    // alphabetical order. The account is a bare number, the place stays text so that 007 keeps its
    // zeros, and the password se"nha\1 becomes se\"nha\\1.
    EXPECT_EQ(routing::visilogAuthentication(account(peer)),
        uR"([{"AUT_CONTA":1234,"AUT_LOCAL":"007","AUT_SENHA":"se\"nha\\1","AUT_USUARIO":"frigo"}])"_s);
}

TEST_F(VisilogService, RequestAndAnswer)
{
    struct Case {
        const char *label;
        QString answer, result;
    };
    // The expected result is the JSON alone: "T;[]" must lose its first two characters, while a
    // list that comes without the prefix must pass through untouched.
    const Case cases[] = {
        { "plain list", u"[{\"ROT_PLACA\":\"ABC1234\"}]"_s, u"[{\"ROT_PLACA\":\"ABC1234\"}]"_s },
        { "T prefix", u"T;[]"_s, u"[]"_s },
        { "empty", u"[]"_s, u"[]"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The same path gets a new answer on each pass, set before the call that will read it.
        peer.route("POST", "/Visilog_Rotas_PR_G/Service/VisiLog_Rotas_PRO_WS.asmx",
            fake::Reply(
                200, { { "Content-Type", "text/xml; charset=utf-8" } }, soapAnswer(c.answer)));
        EXPECT_EQ(routing::consultaRotasVisilog(account(peer), u"01/12/2026"_s, u"15/12/2026"_s),
            c.result);
    }
    // This is the request of the last pass. The passes differ in the answer alone, so one request
    // stands for all three.
    const fake::RecordedRequest r = peer.lastRequest();
    EXPECT_EQ(r.header("SOAPAction"), QByteArray("\"http://tempuri.org/getRotasPer\""));
    const QMap<QString, QString> p = parameters(r.body);
    // QMap returns its keys sorted, capitals before small letters, so the comparison does not
    // depend on the order of the elements in the body. It also proves that each parameter was
    // sent, which the lookups below cannot, because operator[] gives an empty string for a missing
    // name.
    EXPECT_EQ(p.keys(),
        (QStringList {
            u"Lote"_s, u"SeacAut"_s, u"codRota"_s, u"dateF"_s, u"dateI"_s, u"status"_s }));
    EXPECT_EQ(p[u"SeacAut"_s], routing::visilogAuthentication(account(peer)));
    EXPECT_EQ(p[u"dateI"_s], u"01/12/2026"_s);
    EXPECT_EQ(p[u"dateF"_s], u"15/12/2026"_s);
    EXPECT_EQ(p[u"Lote"_s], QString());
}

TEST_F(VisilogService, FaultReachesTheCaller)
{
    // SOAP 1.1 sends its faults with HTTP status 500, so the client has to read the body of a
    // failed answer to find the fault text instead of stopping at the status.
    peer.route("POST", "/Visilog_Rotas_PR_G/Service/VisiLog_Rotas_PRO_WS.asmx",
        fake::Reply(500, { { "Content-Type", "text/xml" } },
            "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
            "envelope/\"><soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>"
            "Usuario invalido</faultstring></soap:Fault></soap:Body></soap:Envelope>"));
    try {
        routing::consultaRotasVisilog(account(peer), u"01/12/2026"_s, u"15/12/2026"_s);
        // Reached when the call returns normally. An exception of another type is not caught here
        // and GoogleTest reports it as a failure.
        FAIL() << "no fault";
    } catch (const soap::Fault &f) {
        EXPECT_TRUE(QString::fromUtf8(f.what()).contains(u"Usuario invalido"_s));
    }
}

// A service that echoes the request in its fault, in the forms its stack may use: the password
// (inside the authentication text) shows in no text of the error; a password too short to mask
// drops the service's text and says why.
TEST_F(VisilogService, AnEchoedPasswordShowsInNoError)
{
    struct Case {
        const char *label;
        QString senha;
        std::function<QByteArray(const QByteArray &)> echo;
    };
    // The request is XML itself, so it has to be escaped once more to sit as text inside
    // faultstring. Once the fault is parsed, the text holds the request as it was sent, with the
    // password in its JSON form and possibly with XML entities too.
    const auto escaped
        = [](const QByteArray &r) { return QString::fromUtf8(r).toHtmlEscaped().toUtf8(); };
    const std::vector<Case> cases {
        { "request XML-escaped", u"se\"nha\\1"_s, escaped },
        { "request base64", u"se\"nha\\1"_s, [](const QByteArray &r) { return r.toBase64(); } },
        { "request URL-encoded", u"se\"nha\\1"_s,
            [](const QByteArray &r) { return QUrl::toPercentEncoding(QString::fromUtf8(r)); } },
        { "one-letter password", u"a"_s, escaped },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The reply is built when the request arrives, because it has to contain that request's
        // body. The lambda refers to the case of the current pass, and the next pass sets its own
        // handler before it calls the service.
        peer.route("POST", "/Visilog_Rotas_PR_G/Service/VisiLog_Rotas_PRO_WS.asmx",
            [&](const fake::RecordedRequest &req) {
                return fake::Reply(500, { { "Content-Type", "text/xml" } },
                    "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/"
                    "soap/envelope/\"><soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                    "<faultstring>Internal: "
                        + c.echo(req.body)
                        + "</faultstring></soap:Fault></soap:Body></soap:Envelope>");
            });
        routing::VisilogAccount a = account(peer);
        a.senha = c.senha;
        try {
            routing::consultaRotasVisilog(a, u"01/12/2026"_s, u"15/12/2026"_s);
            FAIL() << "no fault";
        } catch (const soap::Fault &f) {
            // The three places where the error can carry the service's text are searched together,
            // so a password left in any one of them fails the test.
            const QString text = f.faultString + f.detail + QString::fromUtf8(f.what());
            // The password's length picks the expectation: below the minimum the whole fault text
            // gives way to the notice, otherwise the text stays with the password masked.
            if (c.senha.size() < net::Redaction::kMinimumLength) {
                EXPECT_EQ(f.faultString, net::Redaction::omittedNotice());
            } else {
                // The start of the service's text has to survive, which shows that masking did not
                // simply discard the message.
                EXPECT_TRUE(f.faultString.startsWith(u"Internal: "_s)) << text.toStdString();
                // The pieces are the start of the password plain, JSON-escaped and XML-escaped,
                // and the member name followed by its first letters. They stop before the
                // backslash, so a password masked only at its end is still found.
                for (const QString &piece :
                    { u"se\"nha"_s, u"se\\\"nha"_s, u"se&quot;nha"_s, u"AUT_SENHA\":\"se"_s })
                    EXPECT_FALSE(text.contains(piece)) << text.toStdString();
            }
        }
    }
}

class VisilogImport : public ReturnsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the statements below change the data it prepared.
        // They replace the carriers with a single one, number 80, which loadLists then shows as
        // its third field.
        ReturnsTest::SetUp();
        exec(u"DELETE FROM velka_ven.transportadora;"
             "INSERT INTO velka_ven.entidade (id_entidade, cpf_cnpj) VALUES (70, '44555666000177');"
             "INSERT INTO velka_ven.transportadora (sequencial_transportadora, id_entidade) "
             "VALUES (80, 70)"_s);
    }
    double import(const QString &json)
    {
        // The form lives for this one call, so its rejection rows are copied to listed before it
        // goes. In the tests below the result is a positive id when no order or route was
        // rejected, 0 when the return was kept with rejections, and -1 when nothing was kept.
        TF_ImportacaoVisilogRotas form;
        const double r = form.processaRetorno(json, 1);
        listed.clear();
        for (int i = 0; i < form.qryInconsistencias.recordCount(); ++i)
            listed << form.qryInconsistencias.valueAt(i, 2).toString() + u'|'
                    + form.qryInconsistencias.valueAt(i, 6).toString() + u'|'
                    + form.qryInconsistencias.valueAt(i, 3).toString();
        return r;
    }
    // Load lists in order: "vehicle:plate:carrier:orders by loading order".
    static QString loadLists()
    {
        // The fields are vehicle, plate, carrier, transport type, freight and the orders as
        // number/loading order. The dash stands for null in carrier and freight: in SQL, joining a
        // null makes the whole text null, and string_agg would then leave the load list out.
        return scalar(
            u"SELECT string_agg(r.codigo_veiculo || ':' || r.placa_veiculo || ':' || "
            "COALESCE(CAST(r.sequencial_transportadora AS text), '-') || ':' || r.tipo_transporte "
            "|| ':' || COALESCE(r.frete, '-') || ':' || (SELECT string_agg(p.sequencial_pedido || "
            "'/' || p.ordem_carregamento, ',' ORDER BY p.ordem_carregamento) FROM velka_ven.pedido "
            "p WHERE p.sequencial_romaneio = r.sequencial_romaneio), ' ' ORDER BY "
            "r.sequencial_romaneio) FROM velka_ven.romaneio r"_s);
    }
    // The rejections of the latest import call, one text per row as order|plate|reason. Order 0
    // marks a message about the route or its plate rather than about one order.
    QStringList listed;
};

TEST_F(VisilogImport, RoutesInReverseSequence)
{
    // Order numbers and sequences come both as numbers and as digit text, and both must be read
    // alike.
    const double id = import(uR"([{"ROT_PLACA":"ABC-1234","ROT_CODROTA":"R1","ROT_LISTPED":[
        {"PED_DOC":1001,"PED_ROTA_SEQ":1,"PED_ROTA":77},
        {"PED_DOC":"1002","PED_ROTA_SEQ":2,"PED_ROTA":77},
        {"PED_DOC":1003,"PED_ROTA_SEQ":"3","PED_ROTA":77}]},
        {"ROT_PLACA":"DEF5678","ROT_LISTPED":[{"PED_DOC":1004,"PED_ROTA_SEQ":1,"PED_ROTA":78}]}])"_s);
    ASSERT_GT(id, 0);
    EXPECT_EQ(shown(), QStringList { routing::kImportadoComSucesso });
    // The loading order runs against the route sequence: of three orders, sequence 1 becomes 3, 2
    // stays 2 and 3 becomes 1, while a single order keeps 1. The plate with a hyphen still finds
    // vehicle 10, as ABC1234 does in the next test, and is stored as it was sent.
    EXPECT_EQ(loadLists(), u"10:ABC-1234:80:TE:-:1003/1,1002/2,1001/3 11:DEF5678:80:TE:-:1004/1"_s);
    // The last field is the order's PED_ROTA (77 or 78), not the ROT_CODROTA of its route, which
    // is R1 here and absent from the second route.
    EXPECT_EQ(scalar(u"SELECT string_agg(sequencial_pedido || ':' || placa || ':' || "
                     "ordem_carregamento || ':' || codigo_rota_visilog, ' ' ORDER BY "
                     "sequencial_pedido) FROM velka_ven.retorno_roteirizador_pedido"_s),
        u"1001:ABC-1234:3:77 1002:ABC-1234:2:77 1003:ABC-1234:1:77 1004:DEF5678:1:78"_s);
    // The return has a fixed file name and no file content, since the list came from a service;
    // COALESCE makes a null content count as length 0.
    EXPECT_EQ(scalar(u"SELECT nome_arquivo || ':' || situacao || ':' || COALESCE(length(arquivo), "
                     "0) FROM velka_ven.retorno_roteirizador"_s),
        u"WSVisilog.txt:F:0"_s);
    EXPECT_TRUE(listed.isEmpty());
}

TEST_F(VisilogImport, KeepsWhatPassed)
{
    // Four routes with different outcomes: one with a rejected order in the middle, one with a
    // null plate, one whose only order is rejected, and one with no order list at all.
    const double id = import(uR"([
        {"ROT_PLACA":"ABC1234","ROT_LISTPED":[{"PED_DOC":1001,"PED_ROTA_SEQ":1,"PED_ROTA":5},
            {"PED_DOC":1007,"PED_ROTA_SEQ":2,"PED_ROTA":5},{"PED_DOC":1002,"PED_ROTA_SEQ":3,"PED_ROTA":5}]},
        {"ROT_PLACA":null,"ROT_CODROTA":9},
        {"ROT_PLACA":"DEF5678","ROT_LISTPED":[{"PED_DOC":2001,"PED_ROTA_SEQ":1,"PED_ROTA":6}]},
        {"ROT_PLACA":"GHI9J01"}])"_s);
    // Zero tells the caller that something was rejected. It does not mean that nothing was stored:
    // the count at the end still finds the return.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(shown(), QStringList { routing::kPedidosNaoImportados });
    // The consistent orders stay; the route without plate, the all-rejected route and the route
    // without orders leave no load list.
    EXPECT_EQ(loadLists(), u"10:ABC1234:80:TE:-:1002/1,1001/3"_s);
    // The rows come by order number, not by position in the list. The route without orders adds no
    // row. In the load list above, 1001 keeps loading order 3 and 1002 has 1: the rejected 1007
    // still counts among the three and leaves a gap at 2.
    EXPECT_EQ(listed,
        (QStringList { u"0||Placa não Cadastrada para a Rota: 9"_s,
            u"1007|ABC1234|O pedido está cancelado ou reprovado."_s,
            u"2001|DEF5678|O pedido não é da empresa selecionada."_s }));
    // The rejection of the route without plate carries the load-list number drawn for it.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.retorno_roteirizador_inconsis i WHERE "
                     "i.sequencial_pedido = 0 AND i.sequencial_romaneio > (SELECT "
                     "min(sequencial_romaneio) FROM velka_ven.romaneio) AND "
                     "i.data_importacao = CAST(CURRENT_DATE AS timestamp)"_s),
        u"1"_s);
    EXPECT_EQ(count(u"velka_ven.retorno_roteirizador"_s), 1);
}

// A route without orders whose load list was already written (the batch of load lists filled
// as it came) is deleted from the database again.
TEST_F(VisilogImport, AnEmptyRouteAfterAFullBatchIsDeletedAgain)
{
    // The 249 routes with one order each and the empty one after them make 250 load lists, so the
    // empty one is the last to enter the batch.
    moreOrders(5000, 249);
    QStringList routes;
    for (int i = 0; i < 249; ++i)
        routes
            << uR"({"ROT_PLACA":"ABC1234","ROT_LISTPED":[{"PED_DOC":%1,"PED_ROTA_SEQ":1,"PED_ROTA":1}]})"_s
                   .arg(5000 + i);
    routes << uR"({"ROT_PLACA":"DEF5678","ROT_LISTPED":[]})"_s;
    const double id = import(u'[' + routes.join(u',') + u']');
    ASSERT_GT(id, 0);
    EXPECT_EQ(shown(), QStringList { routing::kImportadoComSucesso });
    EXPECT_EQ(count(u"velka_ven.romaneio"_s), 249);
    // Vehicle 11 belongs to plate DEF5678, which only the empty route names, so this looks for
    // that very load list and not just for the right total.
    EXPECT_EQ(count(u"velka_ven.romaneio"_s, u"codigo_veiculo = 11"_s), 0);
    EXPECT_EQ(count(u"velka_ven.pedido"_s, u"sequencial_romaneio IS NOT NULL"_s), 249);
}

// The rejections are read back by lists of their ids a batch at a time: more than a batch are
// all listed, by order.
TEST_F(VisilogImport, RejectionsBeyondABatchAreAllListedByOrder)
{
    QStringList orders, expected;
    for (int i = 0; i < 300; ++i) {
        // Orders no company has, named from the last to the first.
        orders << uR"({"PED_DOC":%1,"PED_ROTA_SEQ":%2,"PED_ROTA":3})"_s.arg(90299 - i).arg(i + 1);
        // The orders go in from 90299 down to 90000 and are expected from 90000 up, so neither the
        // order of arrival nor that of the batches can pass for the sorted list.
        expected << u"%1|ABC1234|O pedido não é da empresa selecionada."_s.arg(90000 + i);
    }
    const double id
        = import(uR"([{"ROT_PLACA":"ABC1234","ROT_LISTPED":[%1]}])"_s.arg(orders.join(u',')));
    // A well-formed list whose orders are all rejected gives 0, not the -1 of a list that cannot
    // be read.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(listed, expected);
}

TEST_F(VisilogImport, PlateWithoutVehicleIsShown)
{
    const double id = import(
        uR"([{"ROT_PLACA":"ZZZ9999","ROT_LISTPED":[{"PED_DOC":1001,"PED_ROTA_SEQ":1,"PED_ROTA":1}]}])"_s);
    // An unknown plate is a warning and not a rejection: the import still returns an id, and the
    // load list is written with vehicle 0 and no carrier. The message is listed under order 0.
    ASSERT_GT(id, 0);
    EXPECT_EQ(loadLists(), u"0:ZZZ9999:-:TE:-:1001/1"_s);
    EXPECT_EQ(listed, QStringList { u"0|ZZZ9999|Veículo não cadastrado."_s });
}

TEST_F(VisilogImport, EmptyListsAndRefusedText)
{
    struct Case {
        const char *label;
        QString json;
        int result; // 1: a new id
        QString message;
        int returns;
    };
    // Some cases sit close to input that is accepted. A missing ROT_LISTPED is a route without
    // orders, but a null one refuses the whole list; a null plate rejects its own route, but a
    // missing plate member refuses everything. PED_DOC may be text if it holds digits, as "1002"
    // does elsewhere, but not "x".
    const Case cases[] = {
        // No route is no return, however the empty list is written.
        { "empty array", u"[]"_s, -1, u"Não foi Encontrada rotas Ativas nesse Período!"_s, 0 },
        { "empty array with a blank", u"[ ]"_s, -1,
            u"Não foi Encontrada rotas Ativas nesse Período!"_s, 0 },
        { "not JSON", u"<html>erro</html>"_s, -1, routing::kFalhaImportacao, 0 },
        { "not an array", u"{\"ROT_PLACA\":\"A\"}"_s, -1, routing::kFalhaImportacao, 0 },
        { "order without PED_ROTA",
            uR"([{"ROT_PLACA":"ABC1234","ROT_LISTPED":[{"PED_DOC":1001,"PED_ROTA_SEQ":1}]}])"_s, -1,
            routing::kFalhaImportacao, 0 },
        { "ROT_LISTPED null", uR"([{"ROT_PLACA":"ABC1234","ROT_LISTPED":null}])"_s, -1,
            routing::kFalhaImportacao, 0 },
        { "text PED_DOC",
            uR"([{"ROT_PLACA":"ABC1234","ROT_LISTPED":[{"PED_DOC":"x","PED_ROTA_SEQ":1,"PED_ROTA":1}]}])"_s,
            -1, routing::kFalhaImportacao, 0 },
        { "no plate member", uR"([{"ROT_CODROTA":1}])"_s, -1, routing::kFalhaImportacao, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one test, so the seed is laid again and the messages are cleared before
        // each, which keeps the counts below about the current case.
        exec(QString::fromUtf8(kSeed));
        script.messages.clear();
        const double r = import(c.json);
        if (c.result == 1)
            EXPECT_GT(r, 0);
        else
            EXPECT_EQ(r, c.result);
        ASSERT_EQ(script.messages.size(), 1);
        // Only the start is compared, because the failure message goes on with the reason of the
        // particular case.
        EXPECT_TRUE(script.messages[0].text.startsWith(c.message))
            << script.messages[0].text.toStdString();
        EXPECT_EQ(count(u"velka_ven.retorno_roteirizador"_s), c.returns);
        EXPECT_EQ(count(u"velka_ven.romaneio"_s), 0);
    }
}

// The conversion takes each byte as one character, so the pieces passed in must stay plain ASCII
// or Latin-1.
QString aninhado(int niveis, const char *abre, const char *meio, const char *fecha)
{
    return QString::fromLatin1(childtest::nested(niveis, abre, meio, fecha));
}

// Defined ahead of the table that copies it: objects at namespace scope in one source file are
// initialized in the order they are written, so placed lower it would still be empty when copied.
const QString kProfundo
    = u"A resposta do serviço Visilog foi recusada porque veio em formato inesperado (mais de 256 "
      u"níveis). Tente novamente; se continuar, contate o suporte."_s;

// Route lists of a failing or hostile Visilog service. Each one fails the import with its reason
// and keeps nothing.
struct ListaHostil {
    const char *label;
    QString json;
    QString motivo; // in the failure message
};

// The deep cases put the nesting at the top, in a list of orders and in a plate, so the limit must
// hold wherever a value is read. 1e999 is valid JSON syntax but lies beyond the range of a double.
// Positions in the messages count from 1: in [[1],[2]] the first element is already reported as
// route 1.
const ListaHostil kListaHostil[] = {
    { "50,000 nested arrays", aninhado(50000, "[", "", "]"), kProfundo },
    { "a list of orders nested 200,000 deep",
        u"[{\"ROT_PLACA\":\"ABC1234\",\"ROT_LISTPED\":"_s + aninhado(200000, "[", "", "]")
            + u"}]"_s,
        kProfundo },
    { "a plate inside 20,000 objects",
        u"[{\"ROT_PLACA\":"_s + aninhado(20000, "{\"p\":", "1", "}") + u"}]"_s, kProfundo },
    { "a sequence past any number",
        uR"([{"ROT_PLACA":"ABC1234","ROT_LISTPED":[{"PED_DOC":1001,"PED_ROTA_SEQ":1e999,"PED_ROTA":1}]}])"_s,
        u"a resposta do serviço Visilog veio em formato inválido"_s },
    { "a list of lists", u"[[1],[2]]"_s, u"A rota 1 da lista não está no formato esperado."_s },
    { "an order that is a list", uR"([{"ROT_PLACA":"ABC1234","ROT_LISTPED":[[1001,1,1]]}])"_s,
        u"O pedido 1 da rota 1 não está no formato esperado."_s },
    { "a list cut short", uR"([{"ROT_PLACA":"ABC1234","ROT_LISTPED":[{"PED_DOC":1)"_s,
        u"a resposta do serviço Visilog veio em formato inválido"_s },
};

// The parameter is an index into kListaHostil, so a new row in the table becomes a new case
// without further change.
class VisilogImportCaso : public VisilogImport, public ::testing::WithParamInterface<size_t> { };

// GoogleTest skips a DISABLED_ test in a plain run. VisilogHostil below runs these cases in a
// child process, so a stack overflow on a deep list ends that process and not the whole test run.
TEST_P(VisilogImportCaso, DISABLED_HostileList)
{
    const ListaHostil &c = kListaHostil[GetParam()];
    EXPECT_EQ(import(c.json), -1);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].text.startsWith(routing::kFalhaImportacao))
        << script.messages[0].text.toStdString();
    EXPECT_TRUE(script.messages[0].text.contains(c.motivo))
        << script.messages[0].text.toStdString();
    EXPECT_EQ(count(u"velka_ven.retorno_roteirizador"_s), 0);
    EXPECT_EQ(count(u"velka_ven.romaneio"_s), 0);
}

// The prefix, the class and the test name form the full names,
// Casos/VisilogImportCaso.DISABLED_HostileList/0 to /6 for the seven rows.
INSTANTIATE_TEST_SUITE_P(
    Casos, VisilogImportCaso, ::testing::Range<size_t>(0, std::size(kListaHostil)));

TEST(VisilogHostil, EachListFailsTheImportInAChildProcess)
{
    // The pattern repeats those names as text, so renaming the prefix, the class or the test means
    // changing it here too. The table's size goes along as the number of cases.
    childtest::expectPasses(
        "Casos/VisilogImportCaso.DISABLED_HostileList/*", std::size(kListaHostil));
}

} // namespace

namespace {

// Processar Retorno of the Visilog layout through its row of the planner formats.
class VisilogHook : public ReturnsTest {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one of the base class, so the base preparation has to be
        // called by hand.
        ReturnsTest::SetUpTestSuite();
        U_RoterizacaoVisilogWS::initialization();
    }
    void SetUp() override
    {
        ReturnsTest::SetUp();
        // The trailing slash is cut off, leaving the stored address in the form without one,
        // unlike the host in account().
        QString url = peer.url(u"/"_s).toString();
        url.chop(1);
        db::Query q(*database);
        // The hook takes no account from its caller, so address, account number and place are set
        // in the configuration table. The UPDATE has no WHERE and reaches whatever rows the seed
        // left there.
        q.setSql(u"UPDATE velka.config_velka SET url_ws_visilog = :url, conta_ws_visilog = 12, "
                 "local_ws_visilog = '001'"_s);
        q.param(u"url"_s).setString(url);
        q.execSql();
    }
    void answer(const QString &text)
    {
        peer.route("POST", "/Visilog_Rotas_PR_G/Service/VisiLog_Rotas_PRO_WS.asmx",
            fake::Reply(200, { { "Content-Type", "text/xml" } }, soapAnswer(text)));
    }
    fake::HttpPeer peer;
};

TEST_F(VisilogHook, ProcessarRetorno)
{
    // The format is looked up by its layout number, as a table row, and must have an import
    // function. ASSERT stops the test here, since the calls below go through that pointer.
    const routing::PlannerFormat *format = routing::findPlannerFormat(int(PlannerLayout::Visilog));
    ASSERT_TRUE(format && format->importReturn);
    TF_IntegracaoPedidosRoteirizacao form;
    routing::ReturnRun run;
    run.owner = &form;
    run.company = 1;
    run.dataInicial = u"01/12/2026"_s;
    run.dataFinal = u"15/12/2026"_s;
    struct Case {
        const char *label;
        QString answer;
        QString message;
        int returns;
    };
    const Case cases[] = {
        { "no routes", u"[]"_s, u"Não foi Encontrada rotas Ativas nesse Período!"_s, 0 },
        // However the empty list is written, no route records no return.
        { "T and an empty list with a blank", u"T;[ ]"_s,
            u"Não foi Encontrada rotas Ativas nesse Período!"_s, 0 },
        { "an empty list across lines", u"[\n]"_s,
            u"Não foi Encontrada rotas Ativas nesse Período!"_s, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        answer(c.answer);
        // The hook reports Routes even when the answer held none; the user learns of the empty
        // period from the message alone.
        EXPECT_EQ(format->importReturn(run), routing::AfterReturn::Routes);
        EXPECT_EQ(shown(), QStringList { c.message });
        EXPECT_EQ(count(u"velka_ven.retorno_roteirizador"_s), c.returns);
        // The global form pointer has to be null again after each call, so that no later code can
        // reach a form that is gone.
        EXPECT_EQ(F_ImportacaoVisilogRotas, nullptr);
    }
    // The period typed as text in the run must reach the service as it stands, with day and month
    // not swapped.
    EXPECT_EQ(parameters(peer.lastRequest().body)[u"dateI"_s], u"01/12/2026"_s);
}

} // namespace
