/*
 * Plays prepared SOAP answers to the client and checks what its calls return or throw. A test sets
 * the reply for the service's path, through the fixture's answer() or directly with peer.route(),
 * then calls an operation of loja() or lojaRpc() and looks at the members or the exception that
 * come back. The reply has to be set before the call, and it is the reply that decides the
 * outcome: the request arguments are mostly empty placeholders. Tests that run a table name the
 * current case with SCOPED_TRACE, so a failure tells which row it belongs to. Two readers are
 * exercised, one that reads while parsing and one that works on the whole tree; adding an href to
 * an answer selects the second.
 */
#include "tests/platform/soap/SoapFixture.h"

#include "soap/Errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <limits>

using namespace Qt::StringLiterals;
using namespace Loja;

namespace {

// Wraps content as the result of Gravar. It binds the prefixes a and i, so content may use a:
// members and i:nil at once, but must declare any other prefix itself. Content without a prefix
// falls into the tempuri default namespace. NilIsTrueOrOneAndNothingElse replaces the two closing
// tags at the end by their exact text, so they must stay adjacent and unchanged.
QByteArray gravarResult(const QByteArray &content)
{
    return "<GravarResponse xmlns=\"http://tempuri.org/\">"
           "<GravarResult xmlns:a=\"http://schemas.datacontract.org/2004/07/ZUD.WebService\" "
           "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
        + content + "</GravarResult></GravarResponse>";
}

// Runs one Gravar call per case and hands the result to that case's own check. The cases turn on
// the difference between a member's value and its specified() flag: the flag tells whether the
// element came at all, even when the value equals the default.
TEST_F(SoapTest, AnswersSetExactlyTheMembersTheyCarry)
{
    struct Case {
        const char *label;
        QByteArray body;
        // The function returns void because the ASSERT macros need that. A failed ASSERT inside a
        // check leaves that lambda alone, and the loop goes on with the next case.
        std::function<void(const RetornoOfPedido2 &)> check;
    };
    const Case cases[] = {
        { "absent members keep defaults and flags", gravarResult("<a:Status>true</a:Status>"),
            [](const RetornoOfPedido2 &r) {
                EXPECT_TRUE(r.Status.specified());
                EXPECT_TRUE(r.Status.value());
                // The value 0 by itself would not tell an absent number from one sent as 0; the
                // flag does. The next case sends the 0 and expects the flag set.
                EXPECT_FALSE(r.CodigoMensagem.specified());
                EXPECT_EQ(r.CodigoMensagem.value(), 0);
                EXPECT_FALSE(r.Objeto.specified());
                EXPECT_EQ(r.Objeto.value(), nullptr);
            } },
        { "zero, false and empty text are present",
            gravarResult("<a:CodigoMensagem>0</a:CodigoMensagem><a:Mensagem/>"
                         "<a:Status>false</a:Status>"),
            [](const RetornoOfPedido2 &r) {
                EXPECT_TRUE(r.CodigoMensagem.specified());
                EXPECT_TRUE(r.Mensagem.specified());
                // This comparison holds for a null string as well as for an empty one, since
                // QString treats the two as equal. The case with the empty text member further
                // down tests isNull() to tell them apart.
                EXPECT_EQ(r.Mensagem.value(), QString());
                EXPECT_TRUE(r.Status.specified());
                EXPECT_FALSE(r.Status.value());
            } },
        { "nil marks the member present, without a value",
            gravarResult("<a:DataRetorno i:nil=\"true\"/><a:Objeto i:nil=\"1\"/>"),
            [](const RetornoOfPedido2 &r) {
                EXPECT_TRUE(r.DataRetorno.specified());
                EXPECT_TRUE(r.DataRetorno.value().isNull());
                // This nil is written "1" and the one above "true"; both must mark the member
                // present and leave it without a value.
                EXPECT_TRUE(r.Objeto.specified());
                EXPECT_EQ(r.Objeto.value(), nullptr);
                EXPECT_FALSE(r.Mensagem.specified()); // absent: not marked
            } },
        { "unknown elements are skipped",
            gravarResult("<a:Novo><a:Status>false</a:Status></a:Novo><x:Outro xmlns:x=\"urn:x\"/>"
                         "<a:Status>true</a:Status>"),
            [](const RetornoOfPedido2 &r) { EXPECT_TRUE(r.Status.value()); } },
        { "other prefixes and default namespaces",
            "<r:GravarResponse xmlns:r=\"http://tempuri.org/\"><r:GravarResult>"
            "<CodigoMensagem xmlns=\"http://schemas.datacontract.org/2004/07/ZUD.WebService\">9"
            "</CodigoMensagem><z:Mensagem xmlns:z=\"http://schemas.datacontract.org/2004/07/"
            "ZUD.WebService\">ok</z:Mensagem></r:GravarResult></r:GravarResponse>",
            [](const RetornoOfPedido2 &r) {
                // The member is found although its namespace is declared as the default on the
                // element itself, and the next one although it uses the prefix z instead of a.
                EXPECT_EQ(r.CodigoMensagem.value(), 9);
                EXPECT_EQ(r.Mensagem.value(), u"ok"_s);
            } },
        { "a nested object with every kind of member",
            gravarResult(
                "<a:Objeto xmlns:b=\"http://schemas.datacontract.org/2004/07/Loja.Modelo\">"
                "<b:Arquivo>AAEC</b:Arquivo><b:Cliente>Açougue</b:Cliente>"
                "<b:Data>2024-02-29T23:59:59.1234567Z</b:Data>"
                "<b:Endereco><c:Numero xmlns:c=\"http://schemas.datacontract.org/2004/07/"
                "Loja.Endereco\">12</c:Numero></b:Endereco><b:Id>9000000000</b:Id>"
                "<b:Itens><b:Item><b:Preco>2.5E3</b:Preco><b:Quantidade>0.10</b:Quantidade>"
                "</b:Item><b:Item i:nil=\"true\"/></b:Itens>"
                "<b:Numeros><d:int xmlns:d=\"urn:whatever\">4</d:int><d:int xmlns:d=\"urn:w\">-5"
                "</d:int></b:Numeros><b:Situacao>Situação</b:Situacao>"
                "<b:Total>-3</b:Total><b:Valor xmlns:x=\"http://www.w3.org/2001/XMLSchema\" "
                "i:type=\"x:boolean\">1</b:Valor></a:Objeto>"),
            [](const RetornoOfPedido2 &r) {
                // Stops the check here when the object is missing, because the next line
                // dereferences it.
                ASSERT_NE(r.Objeto.value(), nullptr);
                const Pedido2 &p = *r.Objeto.value();
                // The answer gives no i:type, so the object must be of the declared class. Because
                // p is a reference, typeid looks at the object's dynamic type.
                EXPECT_EQ(typeid(p), typeid(Pedido2));
                // The text is base64: A, A, E, C stand for 0, 0, 4, 2, which as four groups of six
                // bits make the bytes 0, 1, 2. The length 3 is needed because the literal starts
                // with a NUL, where a length taken from the string would end.
                EXPECT_EQ(p.Arquivo.value(), QByteArray("\0\1\2", 3));
                EXPECT_EQ(p.Cliente.value(), u"Açougue"_s);
                // All seven digits of the fraction and the Z must survive, which is finer than a
                // value cut to milliseconds could give back.
                EXPECT_EQ(p.Data->NativeToXS(), u"2024-02-29T23:59:59.1234567Z"_s);
                EXPECT_EQ(p.Endereco->Numero.value(), 12);
                EXPECT_FALSE(p.Endereco->Rua.specified());
                // Nine thousand million does not fit in 32 bits, so this fails if the value passes
                // through an int on its way.
                EXPECT_EQ(p.Id.value(), 9000000000LL);
                ASSERT_EQ(p.Itens->size(), 2u);
                EXPECT_EQ((*p.Itens)[0]->Preco.value(), 2500.0);
                // The trailing zero is kept: a decimal that went through a double would come back
                // as 0.1.
                EXPECT_EQ((*p.Itens)[0]->Quantidade->NativeToXS(), u"0.10"_s);
                // A nil item keeps its slot as a null pointer, so the size of 2 above counts it
                // and later items would not move up.
                EXPECT_EQ((*p.Itens)[1], nullptr);
                // The two items carry different namespaces, and both are taken.
                EXPECT_EQ(p.Numeros.value(), (ArrayOfint { 4, -5 }));
                EXPECT_EQ(p.Situacao.value(), Situacao::Situação);
                EXPECT_EQ(p.Total->NativeToXS(), u"-3"_s);
                // The member's type comes from i:type here. As a boolean the text "1" becomes
                // true, where it could otherwise stay a text or a number.
                EXPECT_EQ(p.Valor.value(), QVariant(true));
                EXPECT_FALSE(p.Ativo.specified());
            } },
        { "Nullables: nil is no value, zero and false are values",
            gravarResult(
                "<a:Objeto xmlns:b=\"http://schemas.datacontract.org/2004/07/Loja.Modelo\">"
                "<b:Prioridade i:nil=\"true\"/><b:SituacaoAnterior>Aberto</b:SituacaoAnterior>"
                "<b:Tags><c:string xmlns:c=\"urn:c\"/><c:string xmlns:c=\"urn:c\" i:nil=\"1\"/>"
                "</b:Tags><b:Urgente>false</b:Urgente></a:Objeto>"),
            [](const RetornoOfPedido2 &r) {
                ASSERT_NE(r.Objeto.value(), nullptr);
                const Pedido2 &p = *r.Objeto.value();
                EXPECT_TRUE(p.Prioridade.specified()); // present, nil
                // Present and nil gives an empty optional, while specified() above is still true.
                // An absent member would have the flag false.
                EXPECT_EQ(p.Prioridade.value(), std::nullopt);
                EXPECT_TRUE(p.SituacaoAnterior.specified());
                EXPECT_EQ(p.SituacaoAnterior.value(), Situacao::Aberto);
                ASSERT_EQ(p.Tags->size(), 2u);
                EXPECT_FALSE((*p.Tags)[0].isNull()); // an empty element is "", not null
                EXPECT_TRUE((*p.Tags)[1].isNull());
                // Compares with a filled optional, so an empty one fails here. Testing the member
                // for truth would need care, as an optional holding false counts as true.
                EXPECT_EQ(p.Urgente.value(), std::optional<bool>(false));
            } },
        { "an empty text member reads as \"\", not as no value", gravarResult("<a:Mensagem/>"),
            [](const RetornoOfPedido2 &r) {
                EXPECT_TRUE(r.Mensagem.specified());
                // Completes the earlier check against QString(), which a null string would pass
                // too.
                EXPECT_FALSE(r.Mensagem.value().isNull());
            } },
        { "a repeated member: the first counts",
            gravarResult(
                "<a:CodigoMensagem>1</a:CodigoMensagem><a:CodigoMensagem>2</a:CodigoMensagem>"),
            [](const RetornoOfPedido2 &r) { EXPECT_EQ(r.CodigoMensagem.value(), 1); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        answer(c.body);
        const auto r = loja()->Gravar(nullptr, {});
        // Unlike an ASSERT within a check, this one ends the whole test. It must come first, since
        // the check receives the dereferenced result.
        ASSERT_NE(r, nullptr);
        c.check(*r);
    }
}

// xsi:nil is XML Schema's boolean: "true" or "1", nothing else; the streaming reader and the
// tree (which reads an answer with an href) agree.
TEST_F(SoapTest, NilIsTrueOrOneAndNothingElse)
{
    const struct {
        const char *value;
        // Whether the value counts as nil. Blanks around it are ignored, as in " true ", but upper
        // and lower case matter, so "True" leaves the member with its text.
        bool nil;
    } cases[] = {
        { "true", true },
        { "1", true },
        { " true ", true },
        { "True", false },
        { "TRUE", false },
        { "false", false },
        { "0", false },
        { "yes", false },
    };
    // Takes the place of the closing tags in the tree runs. It adds a member that refers to c,
    // closes the result and the response, and puts the element c with the text 5 after them,
    // outside the response.
    const QByteArray forTree
        = "<a:CodigoMensagem href=\"#c\"/></GravarResult></GravarResponse><c id=\"c\">5</c>";
    // Each value is tried with both readers, so the ten rows or fewer here double their calls, and
    // a difference between the readers shows up as one trace failing without the other.
    for (const auto &c : cases) {
        for (const bool tree : { false, true }) {
            SCOPED_TRACE(std::string(c.value) + (tree ? " (tree)" : " (streaming)"));
            QByteArray body = gravarResult(
                "<a:Mensagem i:nil=\"" + QByteArray(c.value) + "\">texto</a:Mensagem>");
            if (tree) body.replace("</GravarResult></GravarResponse>", forTree);
            answer(body);
            const auto r = loja()->Gravar(nullptr, {});
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(r->Mensagem.specified());
            // The element holds "texto" in every case. A nil one must drop that text and read as
            // null, and one that is not nil must keep it.
            EXPECT_EQ(r->Mensagem.value().isNull(), c.nil);
            if (!c.nil) {
                EXPECT_EQ(r->Mensagem.value(), u"texto"_s);
            }
            // The 5 can come from nowhere but the referenced element, so this shows that the href
            // was really followed in the run.
            if (tree) {
                EXPECT_EQ(r->CodigoMensagem.value(), 5);
            }
        }
    }
}

// Each content holds a single value that does not fit its member's type. The call must throw a
// ConversionError whose message quotes the text or names the element.
TEST_F(SoapTest, BadValuesInAnAnswerAreErrorsNamingThem)
{
    struct Case {
        const char *label;
        QByteArray content;
        QString message;
    };
    // The elements come without the prefix a, and Situacao even in the namespace "x", yet they are
    // matched to their members: the errors concern the values and not the names. An empty element
    // counts as the text "", so it is an error for a boolean or an int instead of leaving the
    // default.
    const Case cases[] = {
        { "unknown enumeration text",
            "<a:Objeto><Situacao xmlns=\"x\">fechado</Situacao></a:Objeto>",
            u"A resposta do serviço traz o valor \"fechado\", que não é válido para o tipo Situacao."_s },
        { "not a number", "<a:CodigoMensagem>12a</a:CodigoMensagem>",
            u"A resposta do serviço traz o valor \"12a\", que não é válido para o tipo int."_s },
        { "True is no boolean", "<a:Status>True</a:Status>",
            u"A resposta do serviço traz o valor \"True\", que não é válido para o tipo boolean."_s },
        { "decimal with a comma", "<a:Objeto><Total>1,5</Total></a:Objeto>",
            u"\"1,5\" não é um número decimal válido."_s },
        { "nil for a number that has no null", "<a:CodigoMensagem i:nil=\"true\"/>",
            u"O elemento CodigoMensagem veio sem valor, mas o tipo int exige um valor."_s },
        { "nil for an enumeration that has no null",
            "<a:Objeto><Situacao i:nil=\"true\"/></a:Objeto>",
            u"O elemento Situacao veio sem valor, mas o tipo Situacao exige um valor."_s },
        { "nil item of a list of numbers",
            "<a:Objeto><Numeros><int i:nil=\"true\"/></Numeros></a:Objeto>",
            u"O elemento int veio sem valor, mas o tipo int exige um valor."_s },
        { "empty element for a boolean", "<a:Status/>",
            u"A resposta do serviço traz o valor \"\", que não é válido para o tipo boolean."_s },
        { "empty element for a Nullable", "<a:Objeto><Prioridade/></a:Objeto>",
            u"A resposta do serviço traz o valor \"\", que não é válido para o tipo int."_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        answer(gravarResult(c.content));
        try {
            loja()->Gravar(nullptr, {});
            // Reached when the call returns normally. ADD_FAILURE records the failure without
            // throwing, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const soap::ConversionError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// Goes through four kinds of failure on one fixture: a SOAP fault, an HTTP error without SOAP, a
// refused connection and a timeout. The steps share peer and rio, so their order matters: the
// address is changed for the third and put back for the fourth, and the peer that stays silent
// comes last.
TEST_F(SoapTest, FailuresBecomeExceptionsWithAClearText)
{
    // A fault sent with HTTP status 500 must surface as a Fault with its own text, not as a
    // transport error about the status.
    answer("<s:Fault><faultcode>s:Client</faultcode><faultstring xml:lang=\"pt-BR\">Token inválido"
           "</faultstring><detail><Erro>42</Erro></detail></s:Fault>",
        500);
    try {
        loja()->Eco(u"x"_s);
        ADD_FAILURE() << "no fault";
    } catch (const soap::Fault &f) {
        EXPECT_EQ(f.message(), u"Token inválido"_s);
        EXPECT_EQ(f.faultCode, u"s:Client"_s);
        // The detail is the text inside the Erro element, without its tags.
        EXPECT_EQ(f.detail, u"42"_s);
    }

    // The same status 500 with an HTML page holds no fault, so the status is what the caller gets
    // to see.
    peer.route("POST", "/loja.svc",
        fake::Reply {
            500, { { "Content-Type", "text/html" } }, "<html><body>Erro interno</body></html>" });
    try {
        loja()->Eco(u"x"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 500);
        EXPECT_TRUE(e.message().contains(u"(erro HTTP 500)"_s)) << e.what();
    }

    // Nothing listens on this port, so the connection itself fails. No HTTP answer exists, and the
    // status is 0 below.
    rio.URL = u"http://127.0.0.1:%1/loja.svc"_s.arg(fake::HttpPeer::unusedPort());
    try {
        loja()->Eco(u"x"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_TRUE(e.message().startsWith(u"Falha na comunicação com o serviço"_s)) << e.what();
    }

    // Points back at the peer. Otherwise the call would fail at the unused port and the timeout
    // would not be reached.
    rio.URL = peer.url(u"/loja.svc"_s).toString();
    peer.setNeverAnswer(true);
    // In milliseconds: 300 appears as 0.3 seconds in the expected message.
    rio.HTTPWebNode.ReceiveTimeout = 300;
    QElapsedTimer clock;
    clock.start();
    try {
        loja()->Eco(u"x"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_TRUE(e.message().contains(u"não respondeu em 0.3 segundos"_s)) << e.what();
    }
    // Far above the 300 ms timeout, so that a slow machine passes, yet low enough to show a call
    // that waited for some longer limit.
    EXPECT_LT(clock.elapsed(), 5000);
}

// Covers answers in RPC style, where a value may stand elsewhere in the body and be referred to by
// its id, and answers in ISO-8859-1, whose encoding is given once by the XML declaration and once
// by the HTTP header.
TEST_F(SoapTest, RpcAnswersWithMultiReferencesAndLatin1)
{
    // The reference chain has two steps: return points to the Endereco with id 1, whose Rua points
    // in turn to the element with id 2. Numero is given in place, so one object mixes both forms.
    answer("<NS1:ConsultarResponse xmlns:NS1=\"urn:LojaRpc\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<return href=\"#1\"/></NS1:ConsultarResponse>"
           "<NS2:Endereco id=\"1\" xsi:type=\"NS2:Endereco\" xmlns:NS2=\"http://schemas."
           "datacontract.org/2004/07/Loja.Endereco\" xmlns:xsi=\"http://www.w3.org/2001/"
           "XMLSchema-instance\"><Rua href=\"#2\"/><Numero xsi:type=\"xsd:int\">5</Numero>"
           "</NS2:Endereco><s id=\"2\">Rua Um</s>");
    const auto e = lojaRpc()->Consultar({}, 0, nullptr, {});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Rua.value(), u"Rua Um"_s);
    EXPECT_EQ(e->Numero.value(), 5);

    // A complete document with its own declaration and envelope. The bytes E7 and E3 are ç and ã
    // in ISO-8859-1 but do not form valid UTF-8 here, so a wrong choice of encoding cannot yield
    // the expected word.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                              "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                              "<s:Body><r:EcoResponse xmlns:r=\"urn:LojaRpc\"><return>Cora\xe7\xe3o"
                              "</return></r:EcoResponse></s:Body></s:Envelope>";
    answer(latin1);
    EXPECT_EQ(lojaRpc()->Eco(u"x"_s), u"Coração"_s);

    // No declaration: the charset of the HTTP header decides.
    peer.route("POST", "/loja.svc",
        fake::Reply { 200, { { "Content-Type", "text/xml; charset=ISO-8859-1" } },
            latin1.mid(latin1.indexOf("?>") + 2) });
    // The reply above starts two bytes after the position of "?>", which cuts off exactly the
    // declaration and leaves the envelope with the same bytes.
    EXPECT_EQ(lojaRpc()->Eco(u"x"_s), u"Coração"_s);
}

TEST_F(SoapTest, AProcedureMayBeAcknowledgedWithoutABody)
{
    // Status 202 with no headers and an empty body. Ping has no result to read, so this is enough
    // for it.
    peer.route("POST", "/loja.svc", fake::Reply { 202, {}, {} });
    EXPECT_NO_THROW(loja()->Ping());
    // An operation with a result needs an answer.
    EXPECT_THROW(loja()->Eco(u"x"_s), soap::TransportError);
}

TEST_F(SoapTest, ADerivedTypeNamedInTheAnswerIsTheTypeClass)
{
    // The prefix b is declared on the same element whose i:type uses it.
    answer(gravarResult("<a:Objeto i:type=\"b:Pedido\" xmlns:b=\"http://schemas.datacontract.org/"
                        "2004/07/Loja.Modelo\"><b:Codigo>3</b:Codigo></a:Objeto>"));
    const auto r = loja()->Gravar(nullptr, {});
    // Using r without a test for null is fine: the -> of a result throws a ResponseError when
    // there is no object, as ANilResultIsNoObjectThatTheCallerMustTest shows.
    ASSERT_NE(r->Objeto.value(), nullptr);
    // The answer's type name is Pedido, the class is Pedido2. The dynamic type must be the class
    // registered for that name, with its own member Codigo filled.
    EXPECT_EQ(typeid(*r->Objeto.value()), typeid(Pedido2));
    EXPECT_EQ(r->Objeto->Codigo.value(), 3);
}

} // namespace

namespace {

// The elements around the result are checked more strictly than the members inside it: the wrapper
// and the result element must have the right name, and a result element in a foreign namespace is
// an error, whereas members are accepted with other namespaces.
TEST_F(SoapTest, AnAnswerThatIsNotTheOperationsIsAnError)
{
    struct Case {
        const char *label;
        QByteArray body;
        QString message;
    };
    // In the first case a GravarResult is present, but inside the wrong wrapper, and the wrapper
    // is what the error names. The third has the right local name in the wrong namespace and gets
    // a message of its own, apart from the one for a missing element.
    const Case cases[] = {
        { "another wrapper",
            "<EcoResponse xmlns=\"http://tempuri.org/\"><GravarResult/></EcoResponse>",
            u"A resposta da operação Gravar trouxe o elemento EcoResponse em vez de GravarResponse."_s },
        { "no result element", "<GravarResponse xmlns=\"http://tempuri.org/\"/>",
            u"A resposta da operação Gravar veio sem o elemento GravarResult."_s },
        { "the result element in another namespace",
            "<GravarResponse xmlns=\"http://tempuri.org/\"><r:GravarResult xmlns:r=\""
            "http://schemas.datacontract.org/2004/07/ZUD.WebService\"/></GravarResponse>",
            u"O elemento GravarResult da resposta da operação Gravar está no namespace "
            "\"http://schemas.datacontract.org/2004/07/ZUD.WebService\", diferente do esperado "
            "(\"http://tempuri.org/\")."_s },
        { "an empty body", "",
            u"A resposta da operação Gravar veio sem o elemento GravarResponse."_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        answer(c.body);
        try {
            loja()->Gravar(nullptr, {});
            ADD_FAILURE() << "no error";
        } catch (const soap::ResponseError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // A procedure's answer is checked as well.
    answer("<EcoResponse xmlns=\"http://tempuri.org/\"/>");
    // Ping returns nothing, yet a wrapper belonging to Eco must not pass for its acknowledgement.
    // An empty reply with status 202, by contrast, is accepted.
    EXPECT_THROW(loja()->Ping(), soap::ResponseError);
}

// A nil result gives a null result without an error. The error comes when the caller goes through
// ->, so a caller may compare with nullptr first, and one that forgets gets an exception instead
// of a null dereference.
TEST_F(SoapTest, ANilResultIsNoObjectThatTheCallerMustTest)
{
    answerNil("Gravar");
    const auto r = loja()->Gravar(nullptr, {});
    EXPECT_EQ(r, nullptr);
    // Built by hand around a null pointer, to test the access without a call. The message must
    // name the type that was expected.
    soap::Result<RetornoOfPedido2> checked(std::unique_ptr<RetornoOfPedido2>(nullptr));
    try {
        (void)checked->Status;
        ADD_FAILURE() << "no error";
    } catch (const soap::ResponseError &e) {
        EXPECT_EQ(e.message(), u"A resposta do serviço não trouxe o objeto RetornoOfPedido2."_s);
    }
}

} // namespace

namespace {

// Document answers are read as they are parsed; what needs the whole document (a reference to
// an element further on) and what turns out not to be well-formed after the result still reads
// and fails as from the tree.
TEST_F(SoapTest, DocumentAnswersReadAsTheyAreParsedKeepTheTreesRules)
{
    // Items already read when the reference turns up are not read twice.
    answer("<ListarResponse xmlns=\"http://tempuri.org/\">"
           "<ListarResult xmlns:a=\"http://schemas.datacontract.org/2004/07/ZUD.WebService\">"
           "<a:CodigoMensagem>7</a:CodigoMensagem><a:Objeto href=\"#p\"/></ListarResult>"
           "</ListarResponse><a:Pedido id=\"p\" xmlns:a=\"http://schemas.datacontract.org/2004/07/"
           "ZUD.WebService\"><a:Codigo>42</a:Codigo></a:Pedido>");
    const auto r = loja()->Listar(0, {});
    // This member comes before the reference, so it was read already when the href turned up. It
    // must keep its 7 after the rest is read with the tree.
    EXPECT_EQ(r->CodigoMensagem.value(), 7);
    ASSERT_NE(r->Objeto.value(), nullptr);
    // The Pedido stands after the closing tag of the response, so its 42 is out of reach until the
    // parser has gone past the result.
    EXPECT_EQ(r->Objeto->Codigo.value(), 42);

    // The result is fine, the document after it is not.
    peer.route("POST", "/loja.svc",
        fake::Reply { 200, { { "Content-Type", "text/xml; charset=utf-8" } },
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
            "<EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult>ok</EcoResult></EcoResponse>"
            "</s:Body></s:Envelop>" });
    // The last tag says Envelop where Envelope was opened. EcoResult was complete by then, but the
    // call must throw and not return "ok".
    try {
        loja()->Eco(u"x"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::Error &e) {
        EXPECT_TRUE(e.message().startsWith(u"A resposta não está no formato XML esperado"_s))
            << e.what();
    }

    // The same far after the result, where the parser has long handed the result over.
    QByteArray far = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                     "<EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult>ok</EcoResult>";
    // Each element has 20 bytes, which makes 400,000 bytes between the result and the broken end
    // tag. The error then lies well beyond what the parser had seen when the result was read.
    for (int i = 0; i < 20000; ++i)
        far += "<Outro>texto</Outro>";
    far += "</EcoResponse></s:Body></s:Envelop>";
    peer.route("POST", "/loja.svc",
        fake::Reply { 200, { { "Content-Type", "text/xml; charset=utf-8" } }, far });
    try {
        loja()->Eco(u"x"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::Error &e) {
        EXPECT_TRUE(e.message().startsWith(u"A resposta não está no formato XML esperado"_s))
            << e.what();
    }
}

// Sends the same Eco answer with different text and bytes and expects the exact string. The
// replies are set directly with peer.route(), because the content type changes from case to case.
TEST_F(SoapTest, DocumentAnswersKeepTheirTextInEveryFormAndEncoding)
{
    const QByteArray open = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                            "<s:Body><EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult>";
    const QByteArray close = "</EcoResult></EcoResponse></s:Body></s:Envelope>";
    struct Case {
        const char *label;
        const char *contentType;
        QByteArray bytes;
        QString expected;
    };
    // In the first case &#231; and &#xE3; are ç and ã, while the &amp; within CDATA stays as five
    // characters. The long text is 300,000 + 1 + 300,000 characters, so it must be joined from
    // pieces with the reference between them. Where the HTTP charset says utf-8 and the
    // declaration ISO-8859-1, the declaration wins.
    const Case cases[] = {
        { "references and CDATA", "text/xml; charset=utf-8",
            open + "&lt;a&gt; &amp; &#231;&#xE3;o <![CDATA[<b>&amp;</b>]]>" + close,
            u"<a> & ção <b>&amp;</b>"_s },
        { "text around a comment and a processing instruction", "text/xml; charset=utf-8",
            open + "um<!-- x -->dois<?pi y?>três" + close, u"umdoistrês"_s },
        { "blanks are text", "text/xml; charset=utf-8", open + "  \n\t " + close, u"  \n\t "_s },
        { "a text longer than the parser takes at a time", "text/xml; charset=utf-8",
            open + QByteArray(300000, 'x') + "&amp;" + QByteArray(300000, 'y') + close,
            QString(300000, u'x') + u'&' + QString(300000, u'y') },
        { "ISO-8859-1 by the declaration", "text/xml; charset=utf-8",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + open + "Cora\xe7\xe3o" + close,
            u"Coração"_s },
        { "ISO-8859-1 by the HTTP charset", "text/xml; charset=ISO-8859-1",
            open + "Cora\xe7\xe3o" + close, u"Coração"_s },
        { "UTF-8 after a byte-order mark", "text/xml; charset=utf-8",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + open
                + "Cora\xc3\xa7\xc3\xa3o" + close,
            u"Coração"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        peer.route("POST", "/loja.svc",
            fake::Reply { 200, { { "Content-Type", c.contentType } }, c.bytes });
        // Turns an error into a failure of this case alone, so the other encodings are still
        // tried.
        try {
            EXPECT_EQ(loja()->Eco(u"x"_s), c.expected);
        } catch (const soap::Error &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Declares an external entity that points to a real local file and uses it inside the result. The
// file's text must appear neither in the returned value nor in an error message.
TEST_F(SoapTest, AnAnswersDocumentTypeBringsNoFileIntoTheValues)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(u"segredo.txt"_s);
    QFile f(secret);
    // The file has to exist with its text. Without it nothing could be brought in, and the checks
    // below would pass without testing anything.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("conteudo-do-arquivo");
    f.close();
    // The entity needs a file URL, with special characters of the temporary path percent-encoded.
    const QByteArray url = QUrl::fromLocalFile(secret).toEncoded();
    answer("<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY e SYSTEM \"" + url
        + "\">]><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
          "<EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult>[&e;]</EcoResult>"
          "</EcoResponse></s:Body></s:Envelope>");
    // Both outcomes are accepted: the call may return a value without the file's text, or refuse
    // the answer with an error that does not quote it.
    try {
        EXPECT_FALSE(loja()->Eco(u"x"_s).contains(u"conteudo"_s));
    } catch (const soap::Error &e) {
        EXPECT_FALSE(e.message().contains(u"conteudo"_s)) << e.what();
    }
}

} // namespace

namespace {

// A class whose members are InSequence is read as a data contract's reader reads its required
// members: each must come, in its place; unknown and repeated elements are passed over. Other
// classes keep taking their members in any order.
TEST_F(SoapTest, RequiredMembersMustComeInTheirOrder)
{
    const struct {
        const char *label;
        QByteArray members;
        // A member that arrives too early makes the skipped one count as missing. With Referencia,
        // Data, Modo, the reader meets Data where Modo was due and names Modo, although Modo
        // follows. Likewise a leading Nota, whose place is after the required members, makes
        // Referencia the missing one.
        const char *missing; // the member the error names; null: read
    } cases[] = {
        { "every member in order",
            "<Referencia>R1</Referencia><Modo>2</Modo><Data>2026-01-02T03:04:05</Data>", nullptr },
        { "a nil text member is present",
            "<Referencia i:nil=\"true\"/><Modo>2</Modo><Data>2026-01-02T03:04:05</Data>"
            "<Nota>n</Nota>",
            nullptr },
        { "unknown and repeated elements are passed over",
            "<Referencia>R1</Referencia><Outro/><Modo>2</Modo><Modo>3</Modo>"
            "<Data>2026-01-02T03:04:05</Data>",
            nullptr },
        { "a required member missing",
            "<Referencia>R1</Referencia><Data>2026-01-02T03:04:05</Data>", "Modo" },
        { "two members swapped",
            "<Referencia>R1</Referencia><Data>2026-01-02T03:04:05</Data>"
            "<Modo>2</Modo>",
            "Modo" },
        { "an optional member before the required ones",
            "<Nota>n</Nota><Referencia>R1</Referencia><Modo>2</Modo>"
            "<Data>2026-01-02T03:04:05</Data>",
            "Referencia" },
        { "the last member missing", "<Referencia>R1</Referencia><Modo>2</Modo>", "Data" },
        { "no member at all", "", "Referencia" },
    };
    for (const auto &c : cases) {
        for (const bool tree : { false, true }) {
            SCOPED_TRACE(std::string(c.label) + (tree ? " (tree)" : " (streaming)"));
            // A copy, since the table is const and the tree run rewrites the member.
            QByteArray members = c.members;
            QByteArray after;
            if (tree) { // an href sends the answer to the tree reader
                members.replace("<Referencia>R1</Referencia>", "<Referencia href=\"#r\"/>");
                after = "<r id=\"r\">R1</r>";
            }
            answer("<ReservarResponse xmlns=\"http://tempuri.org/\"><ReservarResult "
                   "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
                + members + "</ReservarResult></ReservarResponse>" + after);
            try {
                const auto r = loja()->Reservar(u"x"_s);
                if (c.missing) {
                    ADD_FAILURE() << "no error";
                    // Leaves this run only; the loop goes on with the other reader or the next
                    // case.
                    continue;
                }
                ASSERT_NE(r, nullptr);
                EXPECT_TRUE(r->Referencia.specified());
                // In the case with a repeated Modo the values are 2 and then 3, and the first one
                // counts.
                EXPECT_EQ(r->Modo.value(), 2);
                EXPECT_EQ(r->Data->NativeToXS(), u"2026-01-02T03:04:05"_s);
            } catch (const soap::ResponseError &e) {
                // An error in a case that should be read ends the test here, before the null name
                // is used to build the expected message.
                ASSERT_NE(c.missing, nullptr) << e.what();
                EXPECT_EQ(e.message(),
                    u"A resposta do serviço %1 traz o elemento ReservarResult sem o campo "
                    "obrigatório %2."_s.arg(rio.URL, QString::fromUtf8(c.missing)));
            }
        }
    }

    // The lenient reading elsewhere: a class without such members takes them in any order.
    answer("<GravarResponse xmlns=\"http://tempuri.org/\"><GravarResult><Status>true</Status>"
           "<CodigoMensagem>4</CodigoMensagem></GravarResult></GravarResponse>");
    const auto r = loja()->Gravar(nullptr, {});
    EXPECT_EQ(r->CodigoMensagem.value(), 4);
    EXPECT_TRUE(r->Status.value());
}

} // namespace

namespace {

// Numbers are read as QString reads them: blanks around and a plus sign allowed, the type's
// range kept, anything else an error naming the text.
TEST_F(SoapTest, IntegersAreReadWithinTheirTypesRange)
{
    // One row fills an int member and a long member in the same answer, so both ranges are tested
    // by one call.
    struct Case {
        const char *label;
        QByteArray content;
        // Both are 64 bits wide so that the column id can hold the ends of the long range. Rows
        // with an error leave them at 0, where they are not compared.
        qint64 codigo, id; // read back when there is no error
        QString error;
    };
    const QString notInt = u"A resposta do serviço traz o valor \"%1\", que não é válido para o "
                           "tipo int."_s;
    const QString notLong = u"A resposta do serviço traz o valor \"%1\", que não é válido para o "
                            "tipo long."_s;
    // Puts codigo into CodigoMensagem, an int, and id into the Id of the nested object, a long.
    // The texts go in unchanged, so blanks and signs reach the reader as written in the table.
    const auto both = [](const QByteArray &codigo, const QByteArray &id) {
        return "<a:CodigoMensagem>" + codigo
            + "</a:CodigoMensagem><a:Objeto><Id xmlns=\""
              "http://schemas.datacontract.org/2004/07/Loja.Modelo\">"
            + id + "</Id></a:Objeto>";
    };
    // The limits are tried on both sides: 2147483647 is the greatest int, so 2147483648 fails
    // while -2147483648 is still read. The range goes by value and not by length: twenty digits
    // are more than the greatest long has, but with leading zeros they are just 12. The last row
    // holds the Arabic-Indic digits one and two, which do not count as digits here.
    const Case cases[] = {
        { "digits", both("42", "7"), 42, 7, {} },
        { "a minus sign", both("-42", "-7"), -42, -7, {} },
        { "leading zeros", both("007", "000000000000000012"), 7, 12, {} },
        { "blanks around", both(" 12\n", "\t3 "), 12, 3, {} },
        { "a plus sign", both("+3", "+4"), 3, 4, {} },
        { "the ends of the ranges", both("-2147483648", "9223372036854775807"),
            std::numeric_limits<qint32>::min(), std::numeric_limits<qint64>::max(), {} },
        { "the least long, and twenty digits", both("00000000000000000012", "-9223372036854775808"),
            12, std::numeric_limits<qint64>::min(), {} },
        { "past the greatest int", both("2147483648", "1"), 0, 0, notInt.arg(u"2147483648"_s) },
        { "past the greatest long", both("1", "9223372036854775808"), 0, 0,
            notLong.arg(u"9223372036854775808"_s) },
        { "a minus sign alone", both("-", "1"), 0, 0, notInt.arg(u"-"_s) },
        { "a blank inside", both("1 2", "1"), 0, 0, notInt.arg(u"1 2"_s) },
        { "two minus signs", both("--1", "1"), 0, 0, notInt.arg(u"--1"_s) },
        { "digits of another script", both("\xd9\xa1\xd9\xa2", "1"), 0, 0, notInt.arg(u"١٢"_s) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        answer(gravarResult(c.content));
        try {
            const auto r = loja()->Gravar(nullptr, {});
            // Fails a row that expected an error but was read. The opposite is caught below: an
            // unexpected error has a message that differs from the row's empty one.
            EXPECT_TRUE(c.error.isEmpty()) << "no error";
            EXPECT_EQ(r->CodigoMensagem.value(), c.codigo);
            ASSERT_NE(r->Objeto.value(), nullptr);
            EXPECT_EQ(r->Objeto->Id.value(), c.id);
        } catch (const soap::ConversionError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

} // namespace
