// The writer checked by an independent validator: the schema made from the registrations must
// accept every request written, and must refuse one whose member order was broken.

#include "tests/platform/soap/SoapFixture.h"

#include "soap/XmlSchema.h"
#include "tests/support/http/XmlLint.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace Loja;

namespace {

TEST_F(SoapTest, SchemaOfTheRegistrationsValidatesTheRequests)
{
    QTemporaryDir dir;
    const QString schema = soap::writeSchemas(ILoja::soapInterface(), dir.path());
    answerNilToEveryOperation();

    struct Case {
        const char *label;
        std::function<void()> send;
    };
    const Case cases[] = {
        { "every kind of member", [&] { loja()->Gravar(sampleOrder().get(), u"t"_s); } },
        { "new object",
            [&] {
                Pedido2 p;
                loja()->Gravar(&p, {});
            } },
        { "element class, empty array and nil",
            [&] {
                Pedido p;
                p.Itens = ArrayOfItem();
                p.Endereco = nullptr;
                loja()->Gravar(&p, {});
            } },
        { "null parameter", [&] { loja()->Gravar(nullptr, {}); } },
        { "list parameter",
            [&] {
                loja()->Listar(1, ArrayOfint { 1, 2, 3 });
            } },
        { "no parameters", [&] { loja()->Ping(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        c.send();
        const fake::Validation v = fake::validateWithXmllint(schema, peer.lastRequest().body);
        EXPECT_TRUE(v.valid) << v.output.toStdString();
    }

    // The check bites: swap two members and the same schema refuses the request.
    loja()->Gravar(sampleOrder().get(), u"t"_s);
    QByteArray broken = peer.lastRequest().body;
    broken.replace("<a:Ativo>false</a:Ativo><a:Cliente>", "<a:Cliente>");
    broken.replace("</a:Cliente>", "</a:Cliente><a:Ativo>false</a:Ativo>");
    EXPECT_FALSE(fake::validateWithXmllint(schema, broken).valid);
}

} // namespace
