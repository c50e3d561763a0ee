// Checks of the cargo catalogue as a whole, against the counts and rules that the service's
// contract states: transcription faults (a lost member, a member out of order, a wrong flag, a
// type registered twice or not at all) show up here.

#include "services/cargo/ICargas.h"
#include "services/cargo/WSCargas.h"
#include "services/cargo/WSCargas_p.h"
#include "services/cargo/WSTransporteNamespaces.h"

#include "soap/Registry.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// The tests read the same registrations from two sides: rows() is the list as the service declares
// it, in order, and soap::RemClassRegistry() and soap::InvRegistry() are what the runtime finds
// after loading. The registry side is filled by WSCargas::initialization(), so the suite set-up
// has to run before any test or xmlType() asks for a name.
class Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WSCargas::initialization(); }

    // Built on the first call and then shared by all tests, so a reference into a row stays valid
    // for the whole run. A row with member set names the items of one list member and also carries
    // that member's class; a row with cls alone is a class; a row with only info is an array or an
    // enumeration.
    static const std::vector<soap::TypeRegistration> &rows()
    {
        static const std::vector<soap::TypeRegistration> r = WSCargas::detail::typeRegistrations();
        return r;
    }
    // The split is by direct base: classes(true) gives those derived straight from TRemotable, the
    // type classes, and classes(false) those one or more steps further down, the element classes.
    // Item rows are passed over because they repeat their class; a class with two lists would
    // otherwise come out three times.
    static std::vector<const soap::ClassMeta *> classes(bool typeClasses)
    {
        std::vector<const soap::ClassMeta *> out;
        for (const auto &r : rows())
            if (r.cls && !r.member
                && (r.cls->base() == &soap::TRemotable::soapMeta()) == typeClasses)
                out.push_back(r.cls);
        return out;
    }
    // The key is namespace, blank, name. A type without a registered XML name falls back to its
    // own name behind "xs", so one called decimal gives "xs decimal".
    static QString xmlType(const soap::TypeInfo &t)
    {
        if (const auto n = soap::RemClassRegistry().xmlName(t)) return n->ns + u' ' + n->name;
        return u"xs "_s + QString::fromUtf8(t.name);
    }
};

// The ten classes whose members are always written, in their own order.
const std::map<QString, QStringList> kBooking = {
    { u"Booking2"_s,
        { u"ProtocolReferenceIntegration"_s, u"ClientReference"_s, u"Reference"_s,
            u"ModeOfTransport"_s, u"TypeOfTransport"_s, u"Status"_s, u"Portage"_s,
            u"Container"_s } },
    { u"BookingStatus2"_s, { u"ShipmentStatus"_s, u"StatusMaritme"_s, u"StatusAir"_s } },
    { u"BookingStatusMaritme2"_s,
        { u"StatusCode"_s, u"StatusDateTime"_s, u"UTCTimeDifference"_s, u"StatusLocation"_s,
            u"StatusRemarks"_s } },
    { u"BookingStatusAir2"_s,
        { u"StatusCode"_s, u"StatusDateTime"_s, u"UTCTimeDifference"_s, u"StatusLocation"_s } },
    { u"BookingPortage2"_s, { u"Freight"_s, u"RoutingInformation"_s, u"CargoDetails"_s } },
    { u"BookingPortageFreight2"_s,
        { u"BookingDate"_s, u"BookingNumber"_s, u"Despachante"_s, u"PortOfLoading"_s,
            u"PortOfLoadingETS"_s, u"PortOfDischargeETA"_s, u"RevisionOfDeparture"_s,
            u"Departure"_s, u"RevisionArrival"_s, u"FinalArrival"_s, u"GateOutDestination"_s,
            u"ShippingLineSCACCode"_s, u"OceanBLNo"_s, u"VoyageNo"_s, u"VesselName"_s,
            u"ShipmentMovement"_s, u"CargoDeadline"_s, u"DraftDeadline"_s } },
    { u"BookingPortageRoutingInformation2"_s,
        { u"RoutingCode"_s, u"VoyageNo"_s, u"VesselName"_s, u"PortOfoadingLocation"_s,
            u"PortOfLoading"_s, u"PortOfDischargLocation"_s, u"PortOfDischarge"_s } },
    { u"BookingPortageCargoDetails2"_s, { u"TotalNumberOfPackages"_s } },
    { u"BookingContainer2"_s, { u"ContainerDetails"_s } },
    { u"BookingContainerDetails2"_s,
        { u"EmptyGate"_s, u"TerminalName"_s, u"ContainerAtCY"_s, u"ContainerNumber"_s,
            u"SealNumber"_s, u"EmptyGateInDestination"_s } },
};

TEST_F(Catalogue, RegistersTheStatedNumberOfEachKind)
{
    int enums = 0, arrays = 0, classRows = 0, items = 0;
    for (const auto &r : rows()) {
        // This has to be the first question, because an item row has cls set too and would
        // otherwise be counted as a class.
        if (r.member)
            ++items;
        else if (r.cls)
            ++classRows;
        else if (r.info->kind == soap::Kind::Array)
            ++arrays;
        else
            ++enums; // TipoIntegracao is text, registered in the enumerations' place
    }
    // The four counts cover every row once: 91 + 89 + 468 + 117 = 765. The 468 class rows are 234
    // type classes and 234 element classes, which the last two checks confirm by way of classes().
    EXPECT_EQ(enums, 91);
    EXPECT_EQ(arrays, 89);
    EXPECT_EQ(classRows, 468);
    EXPECT_EQ(items, 117);
    EXPECT_EQ(classes(true).size(), 234u);
    EXPECT_EQ(classes(false).size(), 234u);
}

TEST_F(Catalogue, ElementClassesAddNothingAndShareTheirTypesName)
{
    for (const soap::ClassMeta *e : classes(false)) {
        SCOPED_TRACE(e->name());
        EXPECT_TRUE(e->ownMembers().empty());
        // An element class sits exactly one step below its type class, so its grandparent must be
        // TRemotable. The ASSERT ends the whole test at the first class that breaks this, since
        // the checks below compare it with its base.
        ASSERT_EQ(e->base()->base(), &soap::TRemotable::soapMeta());
        const auto a = soap::RemClassRegistry().xmlName(*e);
        const auto b = soap::RemClassRegistry().xmlName(*e->base());
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->ns, b->ns);
        EXPECT_EQ(a->name, b->name);
        // A lookup by namespace and name finds the type class, which was registered first.
        EXPECT_EQ(soap::RemClassRegistry().classFor(a->ns, a->name), e->base());
    }
}

// A class found in kBooking is compared with the order written there and may have no Optional
// member. Every other type class is compared with a sorted copy of its own names and must have
// Optional on each member, so the two groups exclude each other in both order and flags.
TEST_F(Catalogue, MembersAreInOrdinalOrderButTheBookingClassesKeepTheirOwn)
{
    int booking = 0;
    for (const soap::ClassMeta *c : classes(true)) {
        SCOPED_TRACE(c->name());
        QStringList names;
        for (const auto &m : c->ownMembers())
            names << QString::fromUtf8(m.name);
        const auto it = kBooking.find(QString::fromUtf8(c->name()));
        if (it != kBooking.end()) {
            EXPECT_EQ(names, it->second);
            for (const auto &m : c->ownMembers())
                EXPECT_FALSE(m.flags & soap::Optional) << m.name;
            booking += int(names.size());
            continue;
        }
        QStringList sorted = names;
        // Upper case comes before lower case in this order, so Remetente stands ahead of
        // protocoloIntegracaoCarga. A comparison that ignored case would put them the other way
        // round.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseSensitive) < 0; // by character code
        });
        EXPECT_EQ(names, sorted);
        for (const auto &m : c->ownMembers())
            EXPECT_TRUE(m.flags & soap::Optional) << m.name;
    }
    // The table holds 8 + 3 + 5 + 4 + 3 + 18 + 7 + 1 + 1 + 6 = 56 members. The total proves that
    // all ten classes were met: one missing from the registrations, or registered under another
    // name, would never reach the table comparison and would only show here.
    EXPECT_EQ(booking, 56);
}

// Each member becomes a text key made of its kind, then " opt" and " nil" for the flags it has,
// and the keys are counted. A nillable optional text therefore counts under "string opt nil", and
// one changed flag moves a member from one key to another, which makes two counts wrong.
TEST_F(Catalogue, MemberKindsAndFlagsAddUpToTheStatedSplit)
{
    std::map<std::string, int> split;
    for (const soap::ClassMeta *c : classes(true))
        for (const auto &m : c->ownMembers()) {
            const soap::TypeInfo &t = m.type();
            std::string kind;
            switch (t.kind) {
            case soap::Kind::Class:
                kind = "class";
                break;
            case soap::Kind::Array:
                kind = "array";
                break;
            case soap::Kind::Enum:
                kind = "enum";
                break;
            case soap::Kind::Simple:
                // TipoIntegracao has the kind Simple although it is registered among the
                // enumerations. Without this case its members would land under a key of their own,
                // which the expected map does not have.
                kind = std::string(t.name) == "TipoIntegracao" ? "enum" : std::string(t.name);
                break;
            }
            kind += (m.flags & soap::Optional) ? " opt" : "";
            kind += (m.flags & soap::Nillable) ? " nil" : "";
            ++split[kind];
        }
    // The counts add up to 2203 members. The keys without "opt" give 22 + 9 + 17 + 8 = 56, the
    // same 56 that the booking classes have in the order test, so a change to those classes has to
    // be made in both places.
    const std::map<std::string, int> expected = {
        { "string opt nil", 986 },
        { "string nil", 22 },
        { "class opt nil", 275 },
        { "class nil", 9 },
        { "array opt nil", 117 },
        { "decimal opt", 204 },
        { "decimal opt nil", 5 },
        { "dateTime opt", 15 },
        { "dateTime opt nil", 9 },
        { "dateTime", 17 },
        { "int opt", 215 },
        { "int opt nil", 6 },
        { "int", 8 },
        { "long opt", 3 },
        { "long opt nil", 2 },
        { "boolean opt", 173 },
        { "boolean opt nil", 11 },
        { "double opt", 6 },
        { "enum opt", 92 },
        { "enum opt nil", 26 },
        { "anyType opt nil", 2 },
    };
    // The maps are compared whole, so a combination of kind and flags that is not listed fails the
    // test just as a wrong count does.
    EXPECT_EQ(split, expected);
}

// Names are counted in one map for arrays and enumerations and in another for type classes.
// Element classes are left out, since each shares the name of its type class and would make every
// count 2.
TEST_F(Catalogue, EachNamespaceAndNameBelongsToOneTypePerKind)
{
    std::map<QString, int> arraysAndEnums, typeClasses;
    for (const auto &r : rows()) {
        if (r.member) continue;
        if (r.info)
            ++arraysAndEnums[xmlType(*r.info)];
        else if (r.cls->base() == &soap::TRemotable::soapMeta()) {
            const auto n = soap::RemClassRegistry().xmlName(*r.cls);
            ASSERT_TRUE(n);
            ++typeClasses[n->ns + u' ' + n->name];
        }
    }
    for (const auto &[k, n] : arraysAndEnums)
        EXPECT_EQ(n, 1) << k.toStdString();
    for (const auto &[k, n] : typeClasses)
        EXPECT_EQ(n, 1) << k.toStdString();
    // 180 is 91 enumerations plus 89 arrays. The size finds what the counts of 1 cannot: a type
    // that is not registered at all leaves no key behind.
    EXPECT_EQ(arraysAndEnums.size(), 180u);
    EXPECT_EQ(typeClasses.size(), 234u);
}

// The item name of every list member is worked out again from the item type and compared with the
// registered one. A list of Protocolos4, whose XML name is Protocolos, must use Protocolos for its
// items and be called ArrayOfProtocolos itself; a list of plain int uses int and ArrayOfint.
TEST_F(Catalogue, ItemNamesAreTheXmlNamesOfTheItemTypes)
{
    int lists = 0;
    for (const soap::ClassMeta *c : classes(true))
        for (const auto &m : c->ownMembers()) {
            const soap::TypeInfo &t = m.type();
            if (t.kind != soap::Kind::Array) continue;
            ++lists;
            SCOPED_TRACE(std::string(c->name()) + "." + m.name);
            const soap::TypeInfo &item = t.item();
            QString expected = QString::fromUtf8(item.name);
            if (const auto n = soap::RemClassRegistry().xmlName(item)) expected = n->name;
            EXPECT_EQ(soap::RemClassRegistry().itemName(*c, m.name), expected);
            // The array lives in its item type's namespace, simple items in the arrays one.
            const auto arr = soap::RemClassRegistry().xmlName(t);
            ASSERT_TRUE(arr);
            EXPECT_EQ(arr->name, u"ArrayOf"_s + expected);
            const auto itemNs = soap::RemClassRegistry().xmlName(item);
            EXPECT_EQ(arr->ns, itemNs ? itemNs->ns : WSTransporte::ns().SerializationArrays);
        }
    // The same 117 as the item rows and the "array opt nil" members, so each list member has its
    // item row.
    EXPECT_EQ(lists, 117);
}

TEST_F(Catalogue, EveryReferencedTypeIsRegisteredBeforeTheClassesThatUseIt)
{
    // Holds the addresses of type and class descriptors that have already gone by. This works
    // because each type is described by one object, so the pointer in a row and the one reached
    // through a member are equal.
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
        // An element class needs its type class ahead of it, but is not added to seen and its
        // members are not walked, as it has none of its own.
        if (r.cls->base() != &soap::TRemotable::soapMeta()) {
            EXPECT_TRUE(seen.count(r.cls->base())) << "element class first: " << r.cls->name();
            continue;
        }
        seen.insert(r.cls);
        for (const auto &m : r.cls->ownMembers()) {
            const soap::TypeInfo &t = m.type().registered(); // a Nullable<T> is registered as T
            SCOPED_TRACE(std::string(r.cls->name()) + "." + m.name);
            EXPECT_TRUE(t.kind == soap::Kind::Simple || soap::RemClassRegistry().isRegistered(t));
            // Order is demanded only of arrays, enumerations and simple types that are registered.
            // A class used as a member just has to be registered somewhere, which lets two classes
            // refer to each other without an order that could satisfy both.
            if (t.kind == soap::Kind::Array || t.kind == soap::Kind::Enum
                || (t.kind == soap::Kind::Simple && soap::RemClassRegistry().isRegistered(t))) {
                EXPECT_TRUE(seen.count(&t)) << "registered after its first user";
            }
            if (t.kind == soap::Kind::Array && t.item().kind != soap::Kind::Simple) {
                EXPECT_TRUE(soap::RemClassRegistry().isRegistered(t.item()));
            }
        }
    }
}

// Several C++ classes share one XML name and differ only by namespace, as the numbered Pedido
// classes do. Looking up the pair must give the very descriptor of the expected class, hence the
// comparison of addresses; the label is there to tell the cases apart in a failure.
TEST_F(Catalogue, NamesThatRecurKeepTheirOwnTypes)
{
    const auto &reg = soap::RemClassRegistry();
    const auto &ns = WSTransporte::ns();
    struct Case {
        const char *label;
        const soap::ClassMeta &meta;
        QString ns, name;
    };
    const Case cases[] = {
        { "Pedido of the load", WSCargas::Pedido7::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_Carga, u"Pedido"_s },
        { "Pedido of the summary", WSCargas::Pedido6::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_Carga_Resumo, u"Pedido"_s },
        { "Pedido of the partner stages", WSCargas::Pedido5::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_Rest_Vuzavadu, u"Pedido"_s },
        { "Pedido of the pick-up fit", WSCargas::Pedido8::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_Carregamento_EncaixeRetira, u"Pedido"_s },
        { "Carregamento of the shipper", WSCargas::Carregamento3::soapMeta(),
            ns.Dominio_ObjetosDeValor_Embarcador_Carga, u"Carregamento"_s },
        { "Carregamento of the pick-up fit", WSCargas::Carregamento4::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_Carregamento_EncaixeRetira, u"Carregamento"_s },
        { "Protocolos of the documents", WSCargas::Protocolos3::soapMeta(),
            ns.Dominio_ObjetosDeValor_Embarcador_Documentos, u"Protocolos"_s },
        { "Protocolos of the loads", WSCargas::Protocolos4::soapMeta(),
            ns.Dominio_ObjetosDeValor_WebService_Carga, u"Protocolos"_s },
        { "UnidadeMedida as a record", WSCargas::UnidadeMedida3::soapMeta(),
            ns.Dominio_ObjetosDeValor_Embarcador_CTe, u"UnidadeMedida"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(reg.classFor(c.ns, c.name), &c.meta);
    }
    const auto unidade = reg.xmlName(soap::typeOf<WSCargas::UnidadeMedida2>());
    ASSERT_TRUE(unidade);
    EXPECT_EQ(unidade->name, u"UnidadeMedida"_s);
    EXPECT_EQ(unidade->ns, ns.Dominio_Enumeradores);
    EXPECT_EQ(reg.xmlName(soap::typeOf<WSCargas::OrgaoEmissorRG>())->ns,
        ns.Dominio_ObjetosDeValor_Enumerador);
    // Texts are addressed from 0, so this is the third one. The wire text has its accent, while
    // the C++ enumerator is spelled Poupanca.
    EXPECT_EQ(soap::typeOf<WSCargas::TipoContaBanco>().enumMeta().texts()[2], u"Poupança"_s);
    EXPECT_EQ(
        soap::typeOf<WSCargas::TipoEmbarcacao>().enumMeta().indexOf(u"LançamentoDeLinhas"_s), 50);
}

TEST_F(Catalogue, InterfaceHasItsOperationsAndParameterRecords)
{
    const soap::InterfaceMeta &meta = WSCargas::ICargas::soapInterface();
    EXPECT_EQ(meta.guid, QUuid::fromString(u"{84AE44A1-D31A-3469-0250-07F89224BC94}"_s));
    ASSERT_EQ(meta.operations.size(), 101u);
    EXPECT_EQ(meta.operations.front().name, u"GerarEncaixeRetira"_s);
    EXPECT_EQ(meta.operations.back().name, u"AtualizarPrevisaoEntrega"_s);
    const soap::InterfaceRecord *r = soap::InvRegistry().find(meta.guid);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->document());
    EXPECT_EQ(r->ns, WSTransporte::serviceNamespace());
    EXPECT_EQ(r->encoding, u"utf-8"_s);
    const QString zud = WSTransporte::ns().ZUD_WebService;
    int methods = 0, records = 0, params = 0, withoutRecord = 0;
    for (const auto &op : meta.operations) {
        SCOPED_TRACE(op.name.toStdString());
        params += int(op.params.size());
        EXPECT_EQ(
            r->soapAction(op.name), WSTransporte::serviceNamespace() + u"ICargas/"_s + op.name);
        const soap::MethodRecord *m = r->method(op.name);
        ASSERT_NE(m, nullptr);
        ++methods;
        EXPECT_EQ(m->returnName, op.name + u"Result"_s);
        EXPECT_EQ(m->flags, soap::Optional | soap::Nillable);
        records += int(m->params.size());
        // The result is stored among the parameter records under the operation's name plus
        // "Result", which is why the records outnumber the parameters that have one.
        const soap::ParamRecord *res = m->param(op.name + u"Result"_s);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->ns, zud);
        EXPECT_EQ(res->flags, soap::Nillable);
        for (const auto &p : op.params)
            if (!m->param(p.name)) ++withoutRecord;
    }
    EXPECT_EQ(methods, 101);
    EXPECT_EQ(params, 157);
    // The counts tie together: 157 parameters less the 71 without a record leave 86, and 86 + 101
    // results make 187. Adding an operation or a parameter changes several of these numbers at
    // once.
    EXPECT_EQ(records, 187);              // 86 parameters and 101 results
    EXPECT_EQ(withoutRecord, 67 + 1 + 3); // the ints, one Boolean, three decimals

    const soap::MethodRecord *averbar = r->method(u"AverbarCarga"_s);
    ASSERT_NE(averbar, nullptr);
    ASSERT_NE(averbar->param(u"forma"_s), nullptr);
    EXPECT_EQ(averbar->param(u"forma"_s)->flags, 0);
    EXPECT_EQ(averbar->param(u"forma"_s)->ns, WSTransporte::ns().Dominio_Enumeradores);
    const soap::MethodRecord *agrupar = r->method(u"AgruparCargas"_s);
    ASSERT_NE(agrupar, nullptr);
    EXPECT_EQ(agrupar->param(u"ProtocoloCargas"_s)->itemName, u"int"_s);
    EXPECT_EQ(agrupar->param(u"ProtocoloCargas"_s)->ns, WSTransporte::ns().SerializationArrays);
}

TEST_F(Catalogue, ASecondInitializationRegistersNothing)
{
    // This call is paired with the finalization() below, so the initialization made by the suite
    // set-up is still in force and the interface must still be found.
    WSCargas::initialization(); // the counter is no longer 0
    WSCargas::finalization();
    EXPECT_NE(soap::InvRegistry().find(WSCargas::ICargas::soapInterface().guid), nullptr);
}

} // namespace
