// Checks of the NF-e, CT-e and MDF-e catalogues as a whole, against the counts and rules that the
// services' contracts state: a lost member, a member out of order, a wrong flag, a type that a
// binding's operations reach but that it does not register (or one it registers without need)
// show up here.

#include "services/fiscal/ICTe.h"
#include "services/fiscal/IMDFe.h"
#include "services/fiscal/INFe.h"
#include "services/fiscal/WSCTe.h"
#include "services/fiscal/WSFiscal_p.h"
#include "services/fiscal/WSMDFe.h"
#include "services/fiscal/WSNFe.h"

#include "soap/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// One row drives the whole parameterized suite for one service. The two function pointers are
// called from the tests, not while the table is being built, so the metadata is read after the
// fixture has initialized the bindings. The label has three uses: test name, cache key and the
// interface part of the expected SOAP action.
struct Binding {
    const char *label;
    const soap::InterfaceMeta &(*meta)();
    std::vector<soap::TypeRegistration> (*rows)();
    const char *guid;
    // paramRecords counts the result records along with those of parameters. For IMDFe, 28 records
    // less one result for each of the 11 operations leaves 17 records for 30 parameters; the other
    // 13 have none.
    int operations, params, paramRecords;
    // complexTypes stands for two registrations each, a type class and an element class. The
    // figures therefore give the length of the whole table: for IMDFe 2 * 47 + 32 + 17 + 21 = 164
    // rows.
    int complexTypes, enums, arrays, itemNames;
    const char *firstOperation;
};

// clang-format off
const Binding kBindings[] = {
    { "INFe", &WSNFe::INFe::soapInterface, &WSNFe::detail::typeRegistrations,
      "{962A44B6-80C1-3A54-84D7-09A893F36BCC}", 34, 76, 82, 87, 50, 30, 32,
      "BuscarNotasFiscaisVinculadas" },
    { "ICTe", &WSCTe::ICTe::soapInterface, &WSCTe::detail::typeRegistrations,
      "{34419398-8DEB-8BCA-3692-08ABF2F5E622}", 42, 115, 110, 119, 62, 49, 53,
      "BuscarAverbacaoCTes" },
    { "IMDFe", &WSMDFe::IMDFe::soapInterface, &WSMDFe::detail::typeRegistrations,
      "{5C66A51F-2581-396D-29FE-2EF0CA825275}", 11, 30, 28, 47, 32, 17, 21,
      "BuscarMDFes" },
};
// clang-format on

bool isTypeClass(const soap::ClassMeta *c)
{
    // Tells the two sorts of class apart by the direct base, compared by address: a type class
    // derives straight from TRemotable, while an element class derives from its type class and so
    // gives false.
    return c->base() == &soap::TRemotable::soapMeta();
}

class Catalogue : public ::testing::TestWithParam<Binding> {
protected:
    // Runs once before the suite's first test. The tests read the shared registries as well as the
    // rows, so the bindings have to be registered by then.
    static void SetUpTestSuite()
    {
        WSNFe::initialization();
        WSCTe::initialization();
        WSMDFe::initialization();
    }
    // Builds a binding's rows on first use and keeps them under its label. The returned reference
    // stays good when other bindings are added later, because std::map does not move its elements.
    const std::vector<soap::TypeRegistration> &rows() const
    {
        static std::map<std::string, std::vector<soap::TypeRegistration>> cache;
        auto &r = cache[GetParam().label];
        if (r.empty()) r = GetParam().rows();
        return r;
    }
    std::vector<const soap::ClassMeta *> typeClasses() const
    {
        std::vector<const soap::ClassMeta *> out;
        // An item-name row carries the class it belongs to in cls as well. Without the test on
        // member, a class with two lists would appear three times here.
        for (const auto &r : rows())
            if (r.cls && !r.member && isTypeClass(r.cls)) out.push_back(r.cls);
        return out;
    }
};

TEST_P(Catalogue, RegistersTheStatedNumberOfEachKind)
{
    const Binding &b = GetParam();
    int enums = 0, arrays = 0, types = 0, elements = 0, items = 0;
    // The order of the branches matters: item-name rows also have cls set, so member must be
    // tested first, and info is only read once cls is known to be null.
    for (const auto &r : rows()) {
        if (r.member)
            ++items;
        else if (r.cls)
            ++(isTypeClass(r.cls) ? types : elements);
        else if (r.info->kind == soap::Kind::Enum)
            ++enums;
        else
            ++arrays; // StreamBody, bytes, is counted with the arrays
    }
    EXPECT_EQ(types, b.complexTypes);
    // The same figure as for the types, since each type class is expected to have one element
    // class beside it.
    EXPECT_EQ(elements, b.complexTypes);
    EXPECT_EQ(enums, b.enums);
    EXPECT_EQ(arrays, b.arrays);
    EXPECT_EQ(items, b.itemNames);
}

TEST_P(Catalogue, RegistersExactlyWhatItsOperationsReach)
{
    // Walk the interface: results, parameters, their members and list items. Classes count by
    // their description, arrays, enumerations and named simple types by their type.
    std::set<const void *> reached;
    // A std::function rather than auto, because the lambda has to call itself by name to go down
    // into members and list items.
    std::function<void(const soap::TypeInfo &)> visit = [&](const soap::TypeInfo &t0) {
        const soap::TypeInfo &t = t0.registered();
        // Plain simple types without a registration of their own end the walk here. A registered
        // one passes on and is counted by its TypeInfo, like an enumeration.
        if (t.kind == soap::Kind::Simple && !soap::RemClassRegistry().isRegistered(t)) return;
        if (t.kind == soap::Kind::Class) {
            const soap::ClassMeta &c = t.classMeta();
            // A failed insert means that the class was visited before. Besides saving work, this
            // is what ends the recursion when classes refer to each other or to themselves.
            if (!reached.insert(&c).second) return;
            for (const soap::MemberSpec *m : c.members())
                visit(m->type());
            return;
        }
        if (!reached.insert(&t).second) return;
        // The array type has been counted by now; its item type is a separate registration and has
        // to be followed too. Enumerations and simple types lead no further.
        if (t.kind == soap::Kind::Array) visit(t.item());
    };
    for (const auto &op : GetParam().meta().operations) {
        visit(op.result());
        for (const auto &p : op.params)
            visit(p.type());
    }
    std::set<const void *> registered;
    for (const auto &r : rows()) {
        // Item names are not types, and element classes are left out below because the walk
        // arrives at type classes. Either would put entries in this set that have no counterpart
        // in the other.
        if (r.member) continue;
        if (r.info)
            registered.insert(r.info);
        else if (isTypeClass(r.cls))
            registered.insert(r.cls);
    }
    // Equality of the sets already implies equal sizes. The separate check prints both numbers on
    // failure, which shows whether a type is missing or superfluous, where the next line reports
    // just true or false.
    EXPECT_EQ(reached.size(), registered.size());
    EXPECT_TRUE(reached == registered);
}

TEST_P(Catalogue, ElementClassesAddNothingAndShareTheirTypesName)
{
    for (const auto &r : rows()) {
        if (!r.cls || r.member || isTypeClass(r.cls)) continue;
        const soap::ClassMeta *e = r.cls;
        SCOPED_TRACE(e->name());
        EXPECT_TRUE(e->ownMembers().empty());
        // ASSERT instead of EXPECT, here and for the names, since it leaves the test before the
        // following lines use a base or an XML name that is not as expected.
        ASSERT_TRUE(isTypeClass(e->base()));
        const auto a = soap::RemClassRegistry().xmlName(*e);
        const auto b = soap::RemClassRegistry().xmlName(*e->base());
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->ns, b->ns);
        // Type and element class thus share one key in the registry, which is why their order of
        // registration decides what a lookup by name returns.
        EXPECT_EQ(a->name, b->name);
        // A lookup by namespace and name finds the type class, which was registered first.
        EXPECT_EQ(soap::RemClassRegistry().classFor(a->ns, a->name), e->base());
    }
}

TEST_P(Catalogue, MembersAreOptionalInOrdinalOrderAndNillableWhereTheyHoldTextOrObjects)
{
    // Works on each class's own members, so a failure is reported once, under the class that
    // declares the member.
    for (const soap::ClassMeta *c : typeClasses()) {
        SCOPED_TRACE(c->name());
        QStringList names;
        for (const auto &m : c->ownMembers()) {
            names << QString::fromUtf8(m.name);
            EXPECT_TRUE(m.flags & soap::Optional) << m.name;
            // No other XML option; the one password is marked to be kept out of error texts.
            EXPECT_EQ(m.flags & ~(soap::Optional | soap::Nillable | soap::Confidential), 0)
                << m.name;
            // An equality, so it checks both ways: a member of this name without the flag fails,
            // and so does the flag on any member with another name.
            EXPECT_EQ(bool(m.flags & soap::Confidential), std::string(m.name) == "SenhaCertificado")
                << m.name;
            const soap::TypeInfo &t = m.type();
            if (t.kind == soap::Kind::Class || t.kind == soap::Kind::Array
                || (t.kind == soap::Kind::Simple && std::string(t.name) == "string")) {
                EXPECT_TRUE(m.flags & soap::Nillable) << m.name;
            }
            // Doubles must not be nillable. Enumerations and the remaining simple types meet
            // neither condition, so their Nillable flag is left unchecked.
            if (t.kind == soap::Kind::Simple && std::string(t.name) == "double") {
                EXPECT_FALSE(m.flags & soap::Nillable) << m.name;
            }
        }
        QStringList sorted = names;
        // The comparison goes by character code and not by locale, so capitals come before small
        // letters: "Zona" sorts ahead of "altura". A locale-aware sort would turn that pair round
        // and reject a correct order.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseSensitive) < 0; // by character code
        });
        EXPECT_EQ(names, sorted);
    }
}

TEST_P(Catalogue, EachNamespaceAndNameBelongsToOneTypePerKind)
{
    // Counted in two maps, so a class may have the same namespace and name as an array or
    // enumeration without a clash. Within one map, a count of 2 means that two registrations
    // compete for one key.
    std::map<QString, int> infos, classes;
    for (const auto &r : rows()) {
        if (r.member) continue;
        if (r.info) {
            const auto n = soap::RemClassRegistry().xmlName(*r.info);
            ASSERT_TRUE(n) << r.info->name;
            // The space keeps the two parts of the key apart; an XML name cannot contain one.
            ++infos[n->ns + u' ' + n->name];
        } else if (isTypeClass(r.cls)) {
            const auto n = soap::RemClassRegistry().xmlName(*r.cls);
            ASSERT_TRUE(n);
            ++classes[n->ns + u' ' + n->name];
        }
    }
    for (const auto &[k, n] : infos)
        EXPECT_EQ(n, 1) << k.toStdString();
    for (const auto &[k, n] : classes)
        EXPECT_EQ(n, 1) << k.toStdString();
    // The keys are distinct, so the map sizes can be held against the stated figures: for INFe 50
    // enumerations and 30 arrays make 80 entries.
    EXPECT_EQ(int(infos.size()), GetParam().enums + GetParam().arrays);
    EXPECT_EQ(int(classes.size()), GetParam().complexTypes);
}

TEST_P(Catalogue, ItemNamesAreTheXmlNamesOfTheItemTypes)
{
    int lists = 0;
    // Starts from the members and not from the item-name rows, so a list whose item name was never
    // registered is found as well.
    for (const soap::ClassMeta *c : typeClasses())
        for (const auto &m : c->ownMembers()) {
            const soap::TypeInfo &t = m.type();
            if (t.kind != soap::Kind::Array) continue;
            ++lists;
            SCOPED_TRACE(std::string(c->name()) + "." + m.name);
            const soap::TypeInfo &item = t.item();
            // The registered XML name goes before the type's own name, which serves as fallback.
            // An item named "string" without an XML name gives "string", an array called
            // "ArrayOfstring" and the namespace for serialization arrays.
            QString expected = QString::fromUtf8(item.name);
            if (const auto n = soap::RemClassRegistry().xmlName(item)) expected = n->name;
            EXPECT_EQ(soap::RemClassRegistry().itemName(*c, m.name), expected);
            const auto arr = soap::RemClassRegistry().xmlName(t);
            ASSERT_TRUE(arr);
            EXPECT_EQ(arr->name, u"ArrayOf"_s + expected);
            const auto itemNs = soap::RemClassRegistry().xmlName(item);
            EXPECT_EQ(arr->ns, itemNs ? itemNs->ns : WSFiscal::fiscalNs().SerializationArrays);
        }
    // Every list member accounts for one item-name row, so both counts must agree; for IMDFe that
    // is 21.
    EXPECT_EQ(lists, GetParam().itemNames);
}

TEST_P(Catalogue, EveryReferencedTypeIsRegisteredBeforeTheClassesThatUseIt)
{
    // Holds the types and type classes of the rows passed so far. An entry missing from it at the
    // time of a check comes later in the sequence or not at all.
    std::set<const void *> seen;
    for (const auto &r : rows()) {
        if (r.member) {
            EXPECT_TRUE(seen.count(r.cls)) << "item name before its class " << r.cls->name();
            continue;
        }
        if (r.info) {
            seen.insert(r.info);
            continue;
        }
        if (!isTypeClass(r.cls)) {
            EXPECT_TRUE(seen.count(r.cls->base())) << "element class first: " << r.cls->name();
            continue;
        }
        // Entered before its members are looked at, and before the item-name and element rows that
        // follow and look for it.
        seen.insert(r.cls);
        for (const auto &m : r.cls->ownMembers()) {
            const soap::TypeInfo &t = m.type().registered();
            SCOPED_TRACE(std::string(r.cls->name()) + "." + m.name);
            // A class used as a member has to be registered, but may come later in the sequence.
            // The demand for an earlier place is made of arrays and enumerations alone.
            EXPECT_TRUE(t.kind == soap::Kind::Simple || soap::RemClassRegistry().isRegistered(t));
            if (t.kind == soap::Kind::Array || t.kind == soap::Kind::Enum) {
                EXPECT_TRUE(seen.count(&t)) << "registered after its first user";
            }
        }
    }
}

TEST_P(Catalogue, InterfaceHasItsOperationsAndParameterRecords)
{
    const Binding &b = GetParam();
    const soap::InterfaceMeta &meta = b.meta();
    EXPECT_EQ(meta.guid, QUuid::fromString(QString::fromLatin1(b.guid)));
    // ASSERT, because the next line calls front(), which must not be reached with an empty list.
    ASSERT_EQ(int(meta.operations.size()), b.operations);
    EXPECT_EQ(meta.operations.front().name, QString::fromLatin1(b.firstOperation));
    const soap::InterfaceRecord *r = soap::InvRegistry().find(meta.guid);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->document());
    EXPECT_EQ(r->ns, WSTransporte::serviceNamespace());
    EXPECT_EQ(r->encoding, u"utf-8"_s);
    int params = 0, records = 0;
    for (const auto &op : meta.operations) {
        SCOPED_TRACE(op.name.toStdString());
        params += int(op.params.size());
        // For the first IMDFe operation the expected action is the service namespace followed by
        // "IMDFe/BuscarMDFes".
        EXPECT_EQ(r->soapAction(op.name),
            WSTransporte::serviceNamespace() + QString::fromLatin1(b.label) + u'/' + op.name);
        const soap::MethodRecord *m = r->method(op.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->returnName, op.name + u"Result"_s);
        EXPECT_EQ(m->flags, soap::Optional | soap::Nillable);
        // Includes the record of the result, which is looked up just below under the operation's
        // name with "Result" appended, so the sum can exceed the number of parameters: 82 against
        // 76 for INFe.
        records += int(m->params.size());
        const soap::ParamRecord *res = m->param(op.name + u"Result"_s);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->ns, WSFiscal::fiscalNs().ZUD_WebService);
        EXPECT_EQ(res->flags, soap::Nillable);
        for (const auto &p : op.params) {
            // May be null at this point. Just the branches for kinds that need a record assert
            // that it exists; other kinds fall through without a check.
            const soap::ParamRecord *pr = m->param(p.name);
            const soap::TypeInfo &t = p.type();
            SCOPED_TRACE(p.name.toStdString());
            // Numbers and the date-time of the MDF-e service have no record; texts are nillable
            // without a namespace; the rest carry their content's namespace.
            if (t.kind == soap::Kind::Simple && std::string(t.name) == "string") {
                ASSERT_NE(pr, nullptr);
                EXPECT_TRUE(pr->ns.isEmpty());
                EXPECT_EQ(pr->flags, soap::Nillable);
            } else if (t.kind == soap::Kind::Class || t.kind == soap::Kind::Array) {
                ASSERT_NE(pr, nullptr);
                EXPECT_EQ(pr->flags, soap::Nillable);
                EXPECT_EQ(pr->ns, soap::RemClassRegistry().xmlName(t)->ns);
            } else if (t.kind == soap::Kind::Enum || std::string(t.name) == "StreamBody") {
                ASSERT_NE(pr, nullptr);
                EXPECT_EQ(pr->flags, 0);
                EXPECT_EQ(pr->ns, soap::RemClassRegistry().xmlName(t)->ns);
            }
        }
    }
    EXPECT_EQ(params, b.params);
    EXPECT_EQ(records, b.paramRecords);
}

// Pairs each extra initialization with a finalization, in reverse order. The calls made in
// SetUpTestSuite stay open, so the interface must still be found afterwards.
TEST_P(Catalogue, ASecondInitializationRegistersNothing)
{
    WSNFe::initialization(); // the counters are no longer 0
    WSCTe::initialization();
    WSMDFe::initialization();
    WSMDFe::finalization();
    WSCTe::finalization();
    WSNFe::finalization();
    EXPECT_NE(soap::InvRegistry().find(GetParam().meta().guid), nullptr);
}

// The label becomes the last part of the test name, as in Bindings/Catalogue.<test>/INFe.
// GoogleTest needs these to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Bindings, Catalogue, ::testing::ValuesIn(kBindings),
    [](const auto &info) { return std::string(info.param.label); });

// Across the three bindings: the 80 enumerations, and the names that recur in namespaces.
TEST(FiscalCatalogue, TheThreeBindingsTogetherRegisterTheEightyEnumerations)
{
    WSNFe::initialization();
    WSCTe::initialization();
    WSMDFe::initialization();
    // A set of addresses, so an enumeration used by several bindings counts once. The stated
    // figures add up to 50 + 62 + 32 = 144 rows, of which 64 must repeat a type already seen.
    std::set<const soap::TypeInfo *> enums;
    for (const auto &b : kBindings)
        for (const auto &r : b.rows())
            if (r.info && r.info->kind == soap::Kind::Enum) enums.insert(r.info);
    EXPECT_EQ(enums.size(), 80u);
}

TEST(FiscalCatalogue, NamesThatRecurKeepTheirOwnTypes)
{
    WSCTe::initialization();
    WSNFe::initialization();
    const auto &reg = soap::RemClassRegistry();
    const auto &ns = WSFiscal::fiscalNs();
    struct Case {
        const char *label;
        // A reference, so that the address taken later is that of the registered description
        // itself; a copy would never compare equal.
        const soap::ClassMeta &meta;
        QString ns, name;
    };
    const Case cases[] = {
        { "CTe of the shipper's documents", WSCTe::CTe3::soapMeta(),
            ns.Dominio_ObjetosDeValor_Embarcador_CTe, u"CTe"_s },
        { "CTe of the web service", WSCTe::CTe4::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_CTe, u"CTe"_s },
        { "CTeComplementar of the web service", WSCTe::CTeComplementar3::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_CTe, u"CTeComplementar"_s },
        { "Empresa of the parties", WSNFe::Empresa3::soapMeta(),
            ns.Dominio_ObjetosDeValor_Embarcador_Pessoas, u"Empresa"_s },
        { "Empresa of the value objects", WSNFe::Empresa4::soapMeta(), ns.Dominio_ObjetosDeValor,
            u"Empresa"_s },
        { "NotaFiscal of the loads", WSNFe::NotaFiscal4::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_Carga, u"NotaFiscal"_s },
        { "NotaFiscal of the invoices", WSNFe::NotaFiscal5::soapMeta(),
            ns.Dominio_ObjetosDeValor_Embarcador_NFe, u"NotaFiscal"_s },
        { "Pedido of the occurrences", WSCTe::Pedido2::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_Ocorrencia, u"Pedido"_s },
        { "UnidadeMedida as a record", WSCTe::UnidadeMedida3::soapMeta(),
            ns.Dominio_ObjetosDeValor_Embarcador_CTe, u"UnidadeMedida"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Compares addresses: the lookup has to give this very class, not another one with the
        // same XML name from a different namespace.
        EXPECT_EQ(reg.classFor(c.ns, c.name), &c.meta);
    }
    // The same XML name as the last case above, but for a type looked up by its TypeInfo and
    // placed in another namespace.
    const auto unidade = reg.xmlName(soap::typeOf<WSCTe::UnidadeMedida2>());
    ASSERT_TRUE(unidade);
    EXPECT_EQ(unidade->name, u"UnidadeMedida"_s);
    EXPECT_EQ(unidade->ns, ns.Dominio_Enumeradores);
    const auto stream = reg.xmlName(soap::typeOf<WSNFe::StreamBody>());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->ns, u"http://schemas.microsoft.com/Message"_s);
}

// Needs no initialization, since the texts are read from the type descriptions and not from a
// registry.
TEST(FiscalCatalogue, EnumerationTextsAreTheServicesOwn)
{
    struct Case {
        const char *label;
        const soap::EnumMeta &meta;
        // Counted from 0. Checking a text in the middle together with the size catches a shift: a
        // value lost before index 38 of TipoEmbarcacao would move "Outros" from its place.
        int index;
        QString text;
        std::size_t size;
    };
    const Case cases[] = {
        { "lower case beside capitals", soap::typeOf<WSCTe::ParametroRateioFormula>().enumMeta(), 0,
            u"todos"_s, 12 },
        { "all capitals", soap::typeOf<WSCTe::TipoComponenteFrete>().enumMeta(), 0, u"TODOS"_s,
            13 },
        { "odd case inside", soap::typeOf<WSCTe::TipoPropostaMultimodal>().enumMeta(), 6,
            u"TAkePayCabotagem"_s, 9 },
        { "c cedilla", soap::typeOf<WSCTe::TipoContaBanco>().enumMeta(), 2, u"Poupança"_s, 4 },
        { "c cedilla far down", soap::typeOf<WSCTe::TipoEmbarcacao>().enumMeta(), 50,
            u"LançamentoDeLinhas"_s, 56 },
        { "Outros not last", soap::typeOf<WSCTe::TipoEmbarcacao>().enumMeta(), 38, u"Outros"_s,
            56 },
        { "Im99 after Im15", soap::typeOf<WSCTe::InformacaoManuseio>().enumMeta(), 15, u"Im99"_s,
            16 },
        { "return documents", soap::typeOf<WSMDFe::TipoDocumentoRetorno>().enumMeta(), 3,
            u"Todos"_s, 4 },
        { "a misspelt status", soap::typeOf<WSCTe::StatusTitulo>().enumMeta(), 2, u"Atrazada"_s,
            7 },
        { "MDF-e modes", soap::typeOf<WSMDFe::TipoModalMDFe>().enumMeta(), 2, u"Aquaviario"_s, 3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Also guards the next line, as the stated indexes lie below the stated sizes.
        ASSERT_EQ(c.meta.texts().size(), c.size);
        EXPECT_EQ(c.meta.texts()[std::size_t(c.index)], c.text);
    }
}

TEST(FiscalCatalogue, TheMdfeBindingKeepsItsStatedSequence)
{
    const auto rows = WSMDFe::detail::typeRegistrations();
    // 47 type classes, 47 element classes, 32 enumerations, 17 arrays and 21 item names.
    ASSERT_EQ(rows.size(), 164u);
    EXPECT_EQ(rows.front().info, &soap::typeOf<WSMDFe::ArrayOfValePedagio>());
    EXPECT_EQ(rows[5].info, &soap::typeOf<WSMDFe::TipoInclusaoPedagioBaseCalculoICMS>());
    EXPECT_EQ(rows.back().cls, &WSMDFe::GrupoPessoa::soapMeta());
    // Regiao's type class comes early, its element class only after Endereco.
    std::size_t regiao = 0, regiaoElement = 0, endereco = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // An item-name row names its class in cls too, and would overwrite the position found for
        // the class itself.
        if (rows[i].member) continue;
        if (rows[i].cls == &WSMDFe::Regiao2::soapMeta()) regiao = i;
        if (rows[i].cls == &WSMDFe::Regiao::soapMeta()) regiaoElement = i;
        if (rows[i].cls == &WSMDFe::Endereco2::soapMeta()) endereco = i;
    }
    EXPECT_LT(regiao, endereco);
    EXPECT_LT(endereco, regiaoElement);
}

// The CT-e registration runs as four batches of 100 array, enumeration and class records (the
// last 49), each with the item names of its type classes; their make-up and their first and last
// records are the service's.
TEST(FiscalCatalogue, TheCteBindingRegistersInItsFourStatedBatches)
{
    struct Batch {
        int arrays, enums, types, elements, items;
        // Untyped, because a batch may begin or end with either a TypeInfo or a ClassMeta; only
        // the addresses are compared.
        const void *first, *last;
    };
    const Batch stated[] = {
        { 24, 33, 26, 17, 8, &soap::typeOf<WSCTe::ArrayOfCTeAnterior>(),
            &WSCTe::FaturasCTe2::soapMeta() }, // the last: its item name, after its type class
        { 3, 29, 36, 32, 9, &WSCTe::FaturasCTe::soapMeta(), &WSCTe::Observacao3::soapMeta() },
        { 19, 0, 40, 41, 27, &WSCTe::Observacao2::soapMeta(), // of Observacao3 (Embarcador.CTe)
            &WSCTe::ContaContabil::soapMeta() },
        { 3, 0, 17, 29, 9, &WSCTe::Viagem::soapMeta(), &WSCTe::Componente::soapMeta() },
    };
    const auto rows = WSCTe::detail::typeRegistrations();
    // 349 main records and 53 item names. Batch by batch that is 108 + 109 + 127 + 58 rows.
    ASSERT_EQ(rows.size(), 402u);
    // For an item-name row this gives the class it belongs to, which is how FaturasCTe2 can be
    // stated as the last record of batch 1.
    const auto record = [](const soap::TypeRegistration &r) -> const void * {
        return r.info ? static_cast<const void *>(r.info) : static_cast<const void *>(r.cls);
    };
    // Runs on through all batches and is not reset, so each begins where the one before it
    // stopped.
    std::size_t at = 0;
    std::vector<std::size_t> ends;
    for (std::size_t b = 0; b < std::size(stated); ++b) {
        SCOPED_TRACE("batch " + std::to_string(b + 1));
        Batch found {};
        const std::size_t begin = at;
        // Item names do not count towards the 100, and those right after the hundredth record
        // still belong to the batch. The first therefore covers rows 0 to 107 and the second
        // begins at 108. The last stops at the end of the table, after 49 records.
        for (int main = 0; at < rows.size() && (main < 100 || rows[at].member); ++at) {
            const soap::TypeRegistration &r = rows[at];
            if (r.member) {
                ++found.items;
                continue;
            }
            ++main;
            if (r.info) // StreamBody, bytes, is counted with the arrays
                ++(r.info->kind == soap::Kind::Array || r.info->xs == soap::Xs::Base64
                        ? found.arrays
                        : found.enums);
            else
                ++(isTypeClass(r.cls) ? found.types : found.elements);
        }
        EXPECT_EQ(found.arrays, stated[b].arrays);
        EXPECT_EQ(found.enums, stated[b].enums);
        EXPECT_EQ(found.types, stated[b].types);
        EXPECT_EQ(found.elements, stated[b].elements);
        EXPECT_EQ(found.items, stated[b].items);
        // Makes sure that the batch has at least one row, so that begin and at - 1 are valid
        // indexes.
        ASSERT_LT(begin, at);
        EXPECT_EQ(record(rows[begin]), stated[b].first);
        EXPECT_EQ(record(rows[at - 1]), stated[b].last);
        ends.push_back(at);
    }
    // Rows left over after the fourth batch would show here.
    EXPECT_EQ(at, rows.size());
    // Batch 1 ends with FaturasCTe's type class and, right after it, its item name.
    ASSERT_GE(ends.front(), 2u);
    // Both final rows of the batch, 106 and 107, carry the same class; member alone tells the
    // class's own record from its item name.
    EXPECT_EQ(rows[ends.front() - 2].cls, &WSCTe::FaturasCTe2::soapMeta());
    EXPECT_EQ(rows[ends.front() - 2].member, nullptr);
    EXPECT_STREQ(rows[ends.front() - 1].member, "Faturas");
}

} // namespace
