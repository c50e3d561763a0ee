// Who frees what. Run under AddressSanitizer as well (test_platform_soap_asan), where a leak of a
// replaced member or a double free fails the test.

#include "tests/platform/soap/SoapFixture.h"

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Loja;

namespace {

std::vector<QString> gFreed;

// clang-format off
SOAP_CLASS(Folha2, soap::TRemotable, (QString, Nome, soap::Optional));

// A leaf that reports its own destruction.
class Folha : public Folha2 {
public:
    explicit Folha(QString name) { Nome = std::move(name); }
    ~Folha() override { gFreed.push_back(Nome.value()); }
};

SOAP_ARRAY(ArrayOfFolha, Folha2);

class Galho2;
SOAP_CLASS(Galho2, soap::TRemotable,
    (Folha2,       Primeira, soap::Optional | soap::Nillable),
    (ArrayOfFolha, Folhas,   soap::Optional | soap::Nillable),
    (Folha2,       Ultima,   soap::Optional | soap::Nillable),
    (Galho2,       Filho,    soap::Optional | soap::Nillable));
// clang-format on

std::unique_ptr<Folha> leaf(const char *name)
{
    return std::make_unique<Folha>(QString::fromLatin1(name));
}

TEST(Ownership, FreeingTheTopFreesTheTreeOnceArraysFirst)
{
    gFreed.clear();
    {
        Galho2 g;
        g.Primeira = leaf("primeira");
        ArrayOfFolha folhas;
        folhas.push_back(leaf("f1"));
        folhas.push_back(nullptr);
        folhas.push_back(leaf("f2"));
        g.Folhas = std::move(folhas);
        g.Ultima = leaf("ultima");
    }
    EXPECT_EQ(gFreed, (std::vector<QString> { u"f1"_s, u"f2"_s, u"primeira"_s, u"ultima"_s }));
}

TEST(Ownership, AReplacedMemberIsFreedAndATakenOneIsTheCallers)
{
    gFreed.clear();
    Galho2 g;
    g.Primeira = leaf("a");
    g.Primeira = leaf("b");
    EXPECT_EQ(gFreed, std::vector<QString> { u"a"_s });
    std::unique_ptr<Folha2> mine = g.Primeira.take();
    EXPECT_TRUE(g.Primeira.specified());
    EXPECT_EQ(g.Primeira.value(), nullptr);
    g.Primeira = nullptr;
    EXPECT_EQ(gFreed.size(), 1u);
    mine.reset();
    EXPECT_EQ(gFreed, (std::vector<QString> { u"a"_s, u"b"_s }));
    g.Folhas.edit().push_back(leaf("c"));
    g.Folhas = ArrayOfFolha(); // the old array and its items go
    EXPECT_EQ(gFreed.back(), u"c"_s);
}

// A text member holds its text apart, and only when it has one: null, empty and a value stay
// apart through every way of setting it, and a null one travels as nil, an empty one as itself.
TEST(Ownership, ATextMemberKeepsNullEmptyAndItsValue)
{
    struct Case {
        const char *how;
        std::function<void(Folha2 &)> set;
        bool specified, null;
        QString value;
    };
    const Case cases[] = {
        { "never set", [](Folha2 &) {}, false, true, {} },
        { "null", [](Folha2 &f) { f.Nome = QString(); }, true, true, {} },
        { "empty", [](Folha2 &f) { f.Nome = u""_s; }, true, false, u""_s },
        { "a value", [](Folha2 &f) { f.Nome = u"Ana"_s; }, true, false, u"Ana"_s },
        { "a value, then null",
            [](Folha2 &f) {
                f.Nome = u"Ana"_s;
                f.Nome = QString();
            },
            true, true, {} },
        { "edited", [](Folha2 &f) { f.Nome.edit() += u"Bia"_s; }, true, false, u"Bia"_s },
        { "a value, taken",
            [](Folha2 &f) {
                EXPECT_EQ(f.Nome = u"Cid"_s, u"Cid"_s);
                EXPECT_EQ(f.Nome.take(), u"Cid"_s);
            },
            true, true, {} },
        // The runtime marks a member read from a message through its FieldRef, beside the text.
        { "marked by the runtime",
            [](Folha2 &f) { f.soapClass().members().front()->field(&f).setSpecified(); }, true,
            true, {} },
        { "a value, marked by the runtime",
            [](Folha2 &f) {
                f.Nome = u"Dora"_s;
                f.soapClass().members().front()->field(&f).setSpecified();
            },
            true, false, u"Dora"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        Folha2 f;
        c.set(f);
        EXPECT_EQ(f.Nome.specified(), c.specified);
        EXPECT_EQ(f.Nome.value().isNull(), c.null);
        EXPECT_EQ(f.Nome.value(), c.value);
        EXPECT_EQ(f.Nome->size(), c.value.size());
        const soap::MemberSpec &m = *f.soapClass().members().front();
        EXPECT_EQ(m.field(&f).specified(), c.specified);
        const auto *written = static_cast<const QString *>(m.type().get(m.field(&f).holder));
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->isNull(), c.null);
        EXPECT_EQ(*written, c.value);
    }
}

TEST(Ownership, AnObjectWithNothingAssignedFreesNothing)
{
    gFreed.clear();
    {
        Galho2 g;
    }
    EXPECT_TRUE(gFreed.empty());
}

TEST(Ownership, AnObjectHasOneOwner)
{
    gFreed.clear();
    {
        Galho2 a, b;
        a.Primeira = leaf("a");
        // A second pointer to an object that a member holds is refused and dropped: the object
        // stays with its owner and is freed once.
        EXPECT_THROW(
            b.Primeira = std::unique_ptr<Folha2>(a.Primeira.value().get()), std::logic_error);
        EXPECT_EQ(b.Primeira.value(), nullptr);
        EXPECT_FALSE(b.Primeira.specified());
        EXPECT_EQ(a.Primeira->Nome.value(), u"a"_s);

        // The same object twice in one array: the second slot is dropped.
        ArrayOfFolha twice;
        twice.push_back(leaf("f"));
        twice.push_back(std::unique_ptr<Folha2>(twice[0].get()));
        EXPECT_THROW(b.Folhas = std::move(twice), std::logic_error);
        ASSERT_EQ(twice.size(), 2u);
        EXPECT_NE(twice[0], nullptr);
        EXPECT_EQ(twice[1], nullptr);
        b.Folhas = std::move(twice); // now fine

        // Taken back or moved out in place, an object may go elsewhere.
        b.Ultima = a.Primeira.take();
        a.Ultima = std::move(b.Folhas.edit()[0]);
    }
    EXPECT_EQ(gFreed.size(), 2u); // "a" and "f", each once
}

TEST(Ownership, AnObjectCannotComeToHoldItself)
{
    auto top = std::make_unique<Galho2>();
    Galho2 *self = top.get();
    EXPECT_THROW(self->Filho = std::move(top), std::logic_error);
    ASSERT_NE(top, nullptr); // still the caller's

    auto child = std::make_unique<Galho2>();
    Galho2 *inner = child.get();
    top->Filho = std::move(child);
    EXPECT_THROW(inner->Filho = std::move(top), std::logic_error);
    EXPECT_NE(top, nullptr);
    EXPECT_FALSE(inner->Filho.specified());
}

TEST_F(SoapTest, ResultsOwnTheirWholeTree)
{
    // Read into results again and again, with repeated and nil members: nothing may leak.
    answer("<GravarResponse xmlns=\"http://tempuri.org/\"><GravarResult>"
           "<Objeto><Endereco><Rua>a</Rua></Endereco><Endereco><Rua>b</Rua></Endereco>"
           "<Itens><Item><Quantidade>1</Quantidade></Item><Item/></Itens><Total>2</Total>"
           "<Data>2020-01-01T00:00:00</Data></Objeto><Objeto i:nil=\"true\" "
           "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"/></GravarResult>"
           "</GravarResponse>");
    for (int i = 0; i < 3; ++i) {
        auto r = loja()->Gravar(nullptr, {});
        ASSERT_NE(r->Objeto.value(), nullptr);
        EXPECT_EQ(r->Objeto->Endereco->Rua.value(), u"a"_s);
        EXPECT_EQ(r->Objeto->Itens->size(), 2u);
    }
    // A bad value half-way: what was read so far is freed with the exception.
    answer("<GravarResponse xmlns=\"http://tempuri.org/\"><GravarResult><Objeto><Endereco>"
           "<Rua>a</Rua></Endereco><Itens><Item/></Itens><Codigo>x</Codigo></Objeto>"
           "</GravarResult></GravarResponse>");
    EXPECT_THROW(loja()->Gravar(nullptr, {}), soap::ConversionError);
}

} // namespace
