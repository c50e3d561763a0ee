/*
 * Checks what the registration tables do with repeated and unfounded entries, and how an interface
 * is obtained: by a cast, or by a factory that fills in defaults and may read the address from a
 * WSDL. The SoapTest cases start from the binding that the fixture registers, and the tables
 * outlive a single test. ServiceHost is tested apart, without the fixture or its peer.
 */
#include "tests/platform/soap/SoapFixture.h"

#include "soap/Errors.h"

using namespace Qt::StringLiterals;
using namespace Loja;

namespace {

TEST_F(SoapTest, ASecondRegistrationIsIgnored)
{
    const soap::InterfaceMeta &meta = ILoja::soapInterface();
    // The calls up to the second initialization offer different values for things the binding
    // already holds. The tables are shared by the whole process, so an entry replaced here would
    // also change the requests of tests that run later.
    soap::InvRegistry().RegisterInterface(meta, u"urn:outro"_s, u"ISO-8859-1"_s);
    soap::InvRegistry().RegisterDefaultSOAPAction(meta, u"outra"_s);
    soap::InvRegistry().RegisterMethodInfo(
        meta, u"Gravar"_s, {}, soap::returnNameOption(u"Outro"_s), 0);
    soap::RemClassRegistry().RegisterXSClass(Pedido2::soapMeta(), u"urn:outro"_s);
    soap::RemClassRegistry().RegisterExternalPropName(
        Pedido2::soapMeta(), u"Itens"_s, soap::itemNameOption(u"Outro"_s));
    Loja::initialization(); // the whole binding again

    const soap::InterfaceRecord *r = soap::InvRegistry().find(meta.guid);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ns, kService);
    EXPECT_EQ(r->encoding, u"utf-8"_s);
    EXPECT_EQ(r->soapAction(u"Gravar"_s), u"http://tempuri.org/ILoja/Gravar"_s);
    EXPECT_EQ(r->method(u"Gravar"_s)->returnName, u"GravarResult"_s);
    EXPECT_EQ(soap::RemClassRegistry().xmlName(Pedido2::soapMeta())->ns, kModelo);
    // Asked through Pedido although the competing name was offered for Pedido2: a Pedido can stand
    // where a Pedido2 is expected, and must find the same item name.
    EXPECT_EQ(soap::RemClassRegistry().itemName(Pedido::soapMeta(), "Itens"), u"Item"_s);
    // The type class was registered first, so the XML name leads back to it.
    EXPECT_EQ(soap::RemClassRegistry().classFor(kModelo, u"Pedido"_s), &Pedido2::soapMeta());
}

TEST_F(SoapTest, RegisteringWhatTheBindingLacksIsAFaultOfTheBinding)
{
    auto &inv = soap::InvRegistry();
    const soap::InterfaceMeta &meta = ILoja::soapInterface();
    EXPECT_THROW(inv.RegisterMethodInfo(meta, u"Apagar"_s, {}, {}, 0), std::logic_error);
    EXPECT_THROW(
        inv.RegisterParamInfo(meta, u"Gravar"_s, u"pedidos"_s, {}, {}, 0), std::logic_error);
    EXPECT_THROW(
        inv.RegisterDefaultSOAPAction(INaoRegistrada::soapInterface(), {}), std::logic_error);
    EXPECT_THROW(
        soap::RemClassRegistry().RegisterExternalPropName(Pedido2::soapMeta(), u"Cliente"_s, {}),
        std::logic_error);
    EXPECT_THROW(soap::parseOptions(u"[ReturnName=X]"_s), std::logic_error);
    EXPECT_EQ(soap::parseOptions(u"[Namespace=\"urn:a\", ArrayItemName=\"int\"]"_s)
                  .value(u"ArrayItemName"_s),
        u"int"_s);
}

TEST_F(SoapTest, ACastToAnUnregisteredInterfaceFails)
{
    // Caught by hand rather than with EXPECT_THROW because the text is checked too: it must give
    // the interface's name and GUID.
    try {
        rio.as<INaoRegistrada>();
        ADD_FAILURE() << "no error";
    } catch (const soap::Error &e) {
        EXPECT_EQ(e.message(),
            u"A interface INaoRegistrada ({11111111-2222-3333-4444-555555555555})"
            " não está registrada."_s);
    }
}

// The service and port names match one entry of the WSDL in the last test, so changing them here
// breaks that lookup.
const soap::FactoryDefaults kDefaults { u"http://127.0.0.1:1/padrao?wsdl"_s,
    u"http://127.0.0.1:1/padrao"_s, u"Loja"_s, u"BasicHttp_ILoja"_s };

TEST_F(SoapTest, FactoryTakesDefaultsAndKeepsTheCallersObject)
{
    // An empty address selects a default, and the flag says which: false fills URL and leaves
    // WSDLLocation empty, true fills WSDLLocation together with Service and Port.
    auto made = soap::getInterface<ILoja>(false, {}, nullptr, kDefaults);
    EXPECT_EQ(made->rio().URL, kDefaults.url);
    EXPECT_TRUE(made->rio().WSDLLocation.isEmpty());

    made = soap::getInterface<ILoja>(true, {}, nullptr, kDefaults);
    EXPECT_EQ(made->rio().WSDLLocation, kDefaults.wsdlLocation);
    EXPECT_EQ(made->rio().Service, u"Loja"_s);
    EXPECT_EQ(made->rio().Port, u"BasicHttp_ILoja"_s);

    // The caller's object keeps its options and handler, and stays alive after the interface.
    auto own = std::make_unique<soap::THTTPRIO>();
    bool called = false;
    own->OnBeforeExecute = [&](const QString &, QByteArray &) { called = true; };
    own->HTTPWebNode.ReceiveTimeout = 1234;
    {
        auto intf = soap::getInterface<ILoja>(
            false, peer.url(u"/loja.svc"_s).toString(), own.get(), kDefaults);
        // The interface works on the very object passed in. The unique_ptr still owns it, so an
        // interface that deleted it would cause a double delete.
        EXPECT_EQ(&intf->rio(), own.get());
        answer("<EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult>a</EcoResult></EcoResponse>");
        intf->Eco(u"a"_s);
    }
    EXPECT_TRUE(called);
    EXPECT_EQ(own->HTTPWebNode.ReceiveTimeout, 1234);
    // The empty address stands for the default URL, which a failed cast must not leave behind in
    // the caller's object.
    EXPECT_THROW(soap::getInterface<INaoRegistrada>(false, {}, own.get(), kDefaults), soap::Error);
    EXPECT_EQ(own->URL, peer.url(u"/loja.svc"_s).toString()); // untouched by the failed cast
    EXPECT_THROW(soap::getInterface<INaoRegistrada>(false, {}, nullptr, kDefaults), soap::Error);
}

// The installation's host of a service, as its settings hold it: the paths go after it.
TEST(ServiceHost, KeepsTheHostWithoutBlanksOrTrailingSlashes)
{
    struct Case {
        const char *label;
        QString set, got;
    };
    const Case cases[] = {
        { "as given", u"https://app:8443"_s, u"https://app:8443"_s },
        { "blanks around", u"  https://app:8443 \t"_s, u"https://app:8443"_s },
        { "slashes after", u"https://app:8443//"_s, u"https://app:8443"_s },
        { "a path kept", u"http://app/raiz/ "_s, u"http://app/raiz"_s },
        { "only slashes", u" / "_s, u""_s },
        { "none", QString(), u""_s },
    };
    soap::ServiceHost host;
    EXPECT_TRUE(host.get().isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        host.set(c.set);
        EXPECT_EQ(host.get(), c.got);
    }
}

TEST_F(SoapTest, WithTheWsdlTheAddressComesFromItsServiceAndPort)
{
    // Two of the three addresses are decoys: the first has the right port name under another
    // service, the second the right service with another port. Both names must match to reach the
    // peer.
    const QByteArray wsdl
        = "<?xml version=\"1.0\"?><wsdl:definitions "
          "xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
          "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\"><wsdl:service name=\"Outro\">"
          "<wsdl:port name=\"BasicHttp_ILoja\"><soap:address "
          "location=\"http://127.0.0.1:1/errado\"/>"
          "</wsdl:port></wsdl:service><wsdl:service name=\"Loja\"><wsdl:port name=\"Outra\">"
          "<soap:address location=\"http://127.0.0.1:1/errado\"/></wsdl:port>"
          "<wsdl:port name=\"BasicHttp_ILoja\"><soap:address location=\""
        + peer.url(u"/loja.svc"_s).toString().toUtf8()
        + "\"/></wsdl:port></wsdl:service></wsdl:definitions>";
    peer.route("GET", "/loja.svc", fake::Reply { 200, { { "Content-Type", "text/xml" } }, wsdl });
    answer("<EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult>w</EcoResult></EcoResponse>");
    auto intf = soap::getInterface<ILoja>(
        true, peer.url(u"/loja.svc?singleWsdl"_s).toString(), nullptr, kDefaults);
    EXPECT_EQ(intf->Eco(u"a"_s), u"w"_s);
    EXPECT_EQ(intf->Eco(u"a"_s), u"w"_s);
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 3); // the WSDL once, then two calls
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, "singleWsdl");
    EXPECT_EQ(requests[1].method, "POST");
}

} // namespace
