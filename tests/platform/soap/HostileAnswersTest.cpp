// Answers a failing or hostile service may send, small ones included: nesting far deeper than
// any real answer, href references that loop, chain on or multiply, elements with thousands of
// attributes. The cases run in a child process (tests/support/ChildProcess.h), so that a crash (a
// stack overflow) fails the table instead of ending the suite; each must end in a clear error
// that names the service.

#include "tests/platform/soap/SoapFixture.h"
#include "tests/support/ChildProcess.h"

#include "soap/Errors.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Declares the xsi and SOAP-ENC prefixes for the bodies of all cases. The xsd prefix is not among
// them, so a body that uses it must declare it itself, as sharedReferences does.
const QByteArray kEnvelopeOpen
    = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<s:Body>";
const QByteArray kEnvelopeClose = "</s:Body></s:Envelope>";

// The given number of elements of one name, each inside the one before, with a short text in the
// innermost.
QByteArray nested(int levels, const QByteArray &name = "d")
{
    return childtest::nested(levels, "<" + name + ">", "x", "</" + name + ">");
}

// Puts the index in place of each "%" so that the names differ, since a repeated attribute would
// already make the XML malformed: attributes(2, "a%") gives a0="v" a1="v", each with a space
// before it. With "xmlns:p%" the same loop makes namespace declarations.
QByteArray attributes(int count, const char *form)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += ' ' + QByteArray(form).replace("%", QByteArray::number(i)) + "=\"v\"";
    return out;
}

// The detail goes in as raw XML, so it has to be well formed by itself.
QByteArray fault(const QByteArray &detail)
{
    return "<s:Fault><faultcode>s:Server</faultcode><faultstring>Erro</faultstring><detail>"
        + detail + "</detail></s:Fault>";
}

// objeto becomes the content of the result. What comes in after stands beside the response
// element, still inside the Body, which is where the targets of href references are placed.
QByteArray gravar(const QByteArray &objeto, const QByteArray &after = {})
{
    return "<GravarResponse xmlns=\"http://tempuri.org/\"><GravarResult "
           "xmlns:a=\"http://schemas.datacontract.org/2004/07/ZUD.WebService\">"
        + objeto + "</GravarResult></GravarResponse>" + after;
}

// The result element is passed in whole, so that a case can put an href, an id or too many
// attributes on it.
QByteArray rpcValor(const QByteArray &result, const QByteArray &after = {})
{
    return "<NS1:ValorResponse xmlns:NS1=\"urn:LojaRpc\">" + result + "</NS1:ValorResponse>"
        + after;
}

QByteArray rpcConsultar(const QByteArray &result, const QByteArray &after = {})
{
    return "<NS1:ConsultarResponse xmlns:NS1=\"urn:LojaRpc\">" + result + "</NS1:ConsultarResponse>"
        + after;
}

// A chain of n references: #c0 -> #c1 -> ... -> the text at the end.
QByteArray hrefChain(int n)
{
    // hrefChain(2) gives c0 pointing at c1, c1 pointing at c2, and c2 holding the text. There is
    // no loop in it, so only a limit on the steps can stop a long one.
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "<r id=\"c" + QByteArray::number(i) + "\" href=\"#c" + QByteArray::number(i + 1)
            + "\"/>";
    return out + "<s id=\"c" + QByteArray::number(n) + "\">Rua</s>";
}

// Arrays of two items that both point at the next array, levels deep: 2^levels reads.
QByteArray sharedReferences(int levels)
{
    // With 2 levels, a0 points twice at a1 and a1 twice at a2, so the single value in a2 is read 4
    // times. With 40 levels, 41 small elements would grow to more than a million million reads,
    // without a cycle and far below the depth limit.
    QByteArray out;
    for (int i = 0; i < levels; ++i) {
        const QByteArray next = "#a" + QByteArray::number(i + 1);
        out += "<a id=\"a" + QByteArray::number(i) + "\" xsi:type=\"SOAP-ENC:Array\"><item href=\""
            + next + "\"/><item href=\"" + next + "\"/></a>";
    }
    return out + "<a id=\"a" + QByteArray::number(levels)
        + "\" xsi:type=\"xsd:int\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">1</a>";
}

// The method that receives the answer. Gravar and Eco are called on the document/literal
// interface, Valor and Consultar on the rpc/encoded one.
enum class Call { Gravar, Eco, Valor, Consultar };

// The body is a function and not the bytes, so that a case's large answer is built only when that
// case runs.
struct Hostile {
    const char *label;
    Call call;
    std::function<QByteArray()> body; // inside the envelope's Body
    int status;
    const char *expected; // a piece of the error's text; null: the answer reads without error
};

// Pieces of the Portuguese messages, free of the service's name, which the test looks for
// separately.
const char *const kTooDeep = "aninha elementos em mais de 256 níveis";
const char *const kCycle = "em ciclo";
const char *const kManyAttributes = "mais de 256 atributos";

// Depth counts from the Envelope. Envelope, Body, GravarResponse and GravarResult make 4, so
// nested(252) ends exactly at level 256 and is read, while nested(253) is refused.
const Hostile kHostile[] = {
    // Document/literal: the streaming reader and the tree.
    { "a fault whose detail nests 100,000 elements, HTTP 500", Call::Eco,
        [] { return fault(nested(100000)); }, 500, kTooDeep },
    { "the same fault, HTTP 200", Call::Eco, [] { return fault(nested(100000)); }, 200, kTooDeep },
    { "a result nesting 100,000 elements", Call::Gravar, [] { return gravar(nested(100000)); }, 200,
        kTooDeep },
    { "one level past the limit", Call::Gravar, [] { return gravar(nested(256 - 3)); }, 200,
        kTooDeep },
    { "at the limit: read", Call::Gravar, [] { return gravar(nested(256 - 4)); }, 200, nullptr },
    { "100,000 attributes on the result", Call::Gravar,
        [] {
            return "<GravarResponse xmlns=\"http://tempuri.org/\"><GravarResult"
                + attributes(100000, "a%") + "/></GravarResponse>";
        },
        200, kManyAttributes },
    { "30,000 namespace declarations on one element", Call::Eco,
        [] {
            // Namespace declarations fall under the same limit as ordinary attributes.
            return "<EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult"
                + attributes(30000, "xmlns:p%") + ">x</EcoResult></EcoResponse>";
        },
        200, kManyAttributes },
    { "a fault with 100,000 attributes in its detail", Call::Eco,
        [] { return fault("<e" + attributes(100000, "a%") + "/>"); }, 500, kManyAttributes },
    { "a member that points at the object holding it", Call::Gravar,
        [] {
            // The object holds itself twice, through a member with a class of its own and through
            // a variant one.
            return gravar("<a:Objeto href=\"#p\"/>",
                "<p id=\"p\"><Endereco href=\"#p\"/><Valor href=\"#p\"/></p>");
        },
        200, kCycle },
    { "a variant list that holds itself", Call::Gravar,
        [] {
            // Objeto is written in place here, so the loop lies wholly within the variant's list.
            return gravar("<a:Objeto><Valor href=\"#v\"/></a:Objeto>",
                "<v id=\"v\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#v\"/></v>");
        },
        200, kCycle },
    // Rpc/encoded: the tree with href/id.
    { "an rpc result whose href points at itself", Call::Valor,
        [] { return rpcValor("<return id=\"r\" href=\"#r\"/>"); }, 200, kCycle },
    { "an rpc variant list that holds itself", Call::Valor,
        [] {
            return rpcValor("<return href=\"#a\"/>",
                "<a id=\"a\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#a\"/></a>");
        },
        200, kCycle },
    { "an href cycle a -> b -> a", Call::Consultar,
        [] {
            // Neither element has any content: the loop is made of references alone.
            return rpcConsultar(
                "<return href=\"#a\"/>", "<x id=\"a\" href=\"#b\"/><y id=\"b\" href=\"#a\"/>");
        },
        200, kCycle },
    { "two variant lists that hold each other", Call::Valor,
        [] {
            return rpcValor("<return href=\"#a\"/>",
                "<a id=\"a\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#b\"/></a>"
                "<b id=\"b\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#a\"/></b>");
        },
        200, kCycle },
    { "an href chain of 20,000 references", Call::Consultar,
        [] {
            // Rua is a plain text member, so the chain is followed for a simple value and not for
            // an object.
            return rpcConsultar(
                "<return href=\"#e\"/>", "<e id=\"e\"><Rua href=\"#c0\"/></e>" + hrefChain(20000));
        },
        200, "encadeia referências (href) em mais de 256 passos" },
    { "an href to an element the answer lacks", Call::Consultar,
        [] { return rpcConsultar("<return href=\"#nenhum\"/>"); }, 200,
        "faz referência (href=\"#nenhum\") a um elemento que não traz" },
    { "references shared 2^40 times", Call::Valor,
        [] { return rpcValor("<return href=\"#a0\"/>", sharedReferences(40)); }, 200,
        "repete por referências (href) muito mais elementos do que contém" },
    { "an rpc body nesting 100,000 elements", Call::Consultar,
        [] { return rpcConsultar(nested(100000, "Rua")); }, 200, kTooDeep },
    { "100,000 attributes on an rpc result", Call::Consultar,
        [] { return rpcConsultar("<return" + attributes(100000, "a%") + "/>"); }, 200,
        kManyAttributes },
    { "variant lists nested 300 deep", Call::Valor,
        [] {
            // The nesting has no references, yet it passes the 256 levels through lists inside
            // lists.
            return rpcValor(
                childtest::nested(300, "<item xsi:type=\"SOAP-ENC:Array\">", "", "</item>"));
        },
        200, kTooDeep },
};

// The parameter is an index into kHostile. The DISABLED_ prefix keeps the cases out of an ordinary
// run, where a stack overflow would take the other tests down with it; HostileAnswers below runs
// them in the child.
class HostileAnswer : public SoapTest, public ::testing::WithParamInterface<size_t> { };

// One case, in the child process the table's test starts.
TEST_P(HostileAnswer, DISABLED_EndsInAClearError)
{
    const Hostile &c = kHostile[GetParam()];
    SCOPED_TRACE(c.label);
    answer(kEnvelopeOpen + c.body() + kEnvelopeClose, c.status);
    const QString service = rio.URL;
    try {
        // The arguments are empty because the answer is fixed beforehand and does not depend on
        // them.
        switch (c.call) {
        case Call::Gravar:
            loja()->Gravar(nullptr, {});
            break;
        case Call::Eco:
            loja()->Eco(u"x"_s);
            break;
        case Call::Valor:
            lojaRpc()->Valor(u"x"_s);
            break;
        case Call::Consultar:
            lojaRpc()->Consultar({}, 0, nullptr, {});
            break;
        }
        EXPECT_EQ(c.expected, nullptr) << "no error";
    } catch (const soap::Error &e) {
        // Has to stop the test: a null expected would turn into an empty text, which every message
        // contains, and the next check would pass.
        ASSERT_NE(c.expected, nullptr) << e.what();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.what();
        EXPECT_TRUE(e.message().contains(service)) << e.what();
    }
}

// The prefix and the suite's name are part of the filter used below, so renaming either means
// changing both places.
INSTANTIATE_TEST_SUITE_P(Casos, HostileAnswer, ::testing::Range<size_t>(0, std::size(kHostile)));

TEST(HostileAnswers, EndInAClearErrorWithoutCrashing)
{
    // The expected number is the table's own size, so a new row needs no change here.
    childtest::expectPasses(
        "Casos/HostileAnswer.DISABLED_EndsInAClearError/*", std::size(kHostile));
}

} // namespace
