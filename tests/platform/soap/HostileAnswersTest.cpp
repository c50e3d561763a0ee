// Answers a failing or hostile service may send, small ones included: nesting far deeper than
// any real answer, href references that loop, chain on or multiply, elements with thousands of
// attributes. Each case runs in a child process of its own (a gtest death test), so that a
// crash (a stack overflow) fails its case instead of ending the suite; each must end in a clear
// error that names the service.

#include "tests/platform/soap/SoapFixture.h"

#include "soap/Errors.h"

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kEnvelopeOpen
    = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<s:Body>";
const QByteArray kEnvelopeClose = "</s:Body></s:Envelope>";

QByteArray nested(int levels, const QByteArray &name = "d")
{
    return QByteArray("<" + name + ">").repeated(levels) + "x"
        + QByteArray("</" + name + ">").repeated(levels);
}

QByteArray attributes(int count, const char *form)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += ' ' + QByteArray(form).replace("%", QByteArray::number(i)) + "=\"v\"";
    return out;
}

QByteArray fault(const QByteArray &detail)
{
    return "<s:Fault><faultcode>s:Server</faultcode><faultstring>Erro</faultstring><detail>"
        + detail + "</detail></s:Fault>";
}

QByteArray gravar(const QByteArray &objeto, const QByteArray &after = {})
{
    return "<GravarResponse xmlns=\"http://tempuri.org/\"><GravarResult "
           "xmlns:a=\"http://schemas.datacontract.org/2004/07/ZUD.WebService\">"
        + objeto + "</GravarResult></GravarResponse>" + after;
}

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
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "<r id=\"c" + QByteArray::number(i) + "\" href=\"#c" + QByteArray::number(i + 1)
            + "\"/>";
    return out + "<s id=\"c" + QByteArray::number(n) + "\">Rua</s>";
}

// Arrays of two items that both point at the next array, levels deep: 2^levels reads.
QByteArray sharedReferences(int levels)
{
    QByteArray out;
    for (int i = 0; i < levels; ++i) {
        const QByteArray next = "#a" + QByteArray::number(i + 1);
        out += "<a id=\"a" + QByteArray::number(i) + "\" xsi:type=\"SOAP-ENC:Array\"><item href=\""
            + next + "\"/><item href=\"" + next + "\"/></a>";
    }
    return out + "<a id=\"a" + QByteArray::number(levels)
        + "\" xsi:type=\"xsd:int\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">1</a>";
}

enum class Call { Gravar, Eco, Valor, Consultar };

struct Hostile {
    const char *label;
    Call call;
    QByteArray body; // inside the envelope's Body
    int status;
    const char *expected; // a piece of the error's text; null: the answer reads without error
};

class HostileAnswers : public SoapTest {
protected:
    // Runs in the child: exits 0 when the call ends as the case expects.
    [[noreturn]] void run(const Hostile &c)
    {
        answer(kEnvelopeOpen + c.body + kEnvelopeClose, c.status);
        const QString service = rio.URL;
        try {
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
            if (c.expected) {
                std::fprintf(stderr, "no error\n");
                std::_Exit(1);
            }
        } catch (const soap::Error &e) {
            const QString m = e.message();
            if (!c.expected || !m.contains(QString::fromUtf8(c.expected)) || !m.contains(service)) {
                std::fprintf(stderr, "error: %s\n", e.what());
                std::_Exit(2);
            }
        }
        std::_Exit(0);
    }
};

TEST_F(HostileAnswers, EndInAClearErrorWithoutCrashing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts afresh: its own peer
    const char *tooDeep = "aninha elementos em mais de 256 níveis";
    const char *cycle = "em ciclo";
    const char *manyAttributes = "mais de 256 atributos";
    const Hostile cases[] = {
        // Document/literal: the streaming reader and the tree.
        { "a fault whose detail nests 100,000 elements, HTTP 500", Call::Eco, fault(nested(100000)),
            500, tooDeep },
        { "the same fault, HTTP 200", Call::Eco, fault(nested(100000)), 200, tooDeep },
        { "a result nesting 100,000 elements", Call::Gravar, gravar(nested(100000)), 200, tooDeep },
        { "one level past the limit", Call::Gravar, gravar(nested(256 - 3)), 200, tooDeep },
        { "at the limit: read", Call::Gravar, gravar(nested(256 - 4)), 200, nullptr },
        { "100,000 attributes on the result", Call::Gravar,
            "<GravarResponse xmlns=\"http://tempuri.org/\"><GravarResult" + attributes(100000, "a%")
                + "/></GravarResponse>",
            200, manyAttributes },
        { "30,000 namespace declarations on one element", Call::Eco,
            "<EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult" + attributes(30000, "xmlns:p%")
                + ">x</EcoResult></EcoResponse>",
            200, manyAttributes },
        { "a fault with 100,000 attributes in its detail", Call::Eco,
            fault("<e" + attributes(100000, "a%") + "/>"), 500, manyAttributes },
        { "a member that points at the object holding it", Call::Gravar,
            gravar("<a:Objeto href=\"#p\"/>",
                "<p id=\"p\"><Endereco href=\"#p\"/><Valor href=\"#p\"/></p>"),
            200, cycle },
        { "a variant list that holds itself", Call::Gravar,
            gravar("<a:Objeto><Valor href=\"#v\"/></a:Objeto>",
                "<v id=\"v\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#v\"/></v>"),
            200, cycle },
        // Rpc/encoded: the tree with href/id.
        { "an rpc result whose href points at itself", Call::Valor,
            rpcValor("<return id=\"r\" href=\"#r\"/>"), 200, cycle },
        { "an rpc variant list that holds itself", Call::Valor,
            rpcValor("<return href=\"#a\"/>",
                "<a id=\"a\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#a\"/></a>"),
            200, cycle },
        { "an href cycle a -> b -> a", Call::Consultar,
            rpcConsultar(
                "<return href=\"#a\"/>", "<x id=\"a\" href=\"#b\"/><y id=\"b\" href=\"#a\"/>"),
            200, cycle },
        { "two variant lists that hold each other", Call::Valor,
            rpcValor("<return href=\"#a\"/>",
                "<a id=\"a\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#b\"/></a>"
                "<b id=\"b\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#a\"/></b>"),
            200, cycle },
        { "an href chain of 20,000 references", Call::Consultar,
            rpcConsultar(
                "<return href=\"#e\"/>", "<e id=\"e\"><Rua href=\"#c0\"/></e>" + hrefChain(20000)),
            200, "encadeia referências (href) em mais de 256 passos" },
        { "an href to an element the answer lacks", Call::Consultar,
            rpcConsultar("<return href=\"#nenhum\"/>"), 200,
            "faz referência (href=\"#nenhum\") a um elemento que não traz" },
        { "references shared 2^40 times", Call::Valor,
            rpcValor("<return href=\"#a0\"/>", sharedReferences(40)), 200,
            "repete por referências (href) muito mais elementos do que contém" },
        { "an rpc body nesting 100,000 elements", Call::Consultar,
            rpcConsultar(nested(100000, "Rua")), 200, tooDeep },
        { "100,000 attributes on an rpc result", Call::Consultar,
            rpcConsultar("<return" + attributes(100000, "a%") + "/>"), 200, manyAttributes },
        { "variant lists nested 300 deep", Call::Valor,
            rpcValor(QByteArray("<item xsi:type=\"SOAP-ENC:Array\">").repeated(300)
                + QByteArray("</item>").repeated(300)),
            200, tooDeep },
    };
    for (const Hostile &c : cases)
        EXPECT_EXIT(run(c), ::testing::ExitedWithCode(0), "") << c.label;
}

} // namespace
