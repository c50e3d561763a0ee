// Hostile registry answers, run in a child process (tests/support/ChildProcess.h) so that a
// crash fails the table instead of the whole suite: no crash, the customer "not consulted" (9)
// with a clear reason, and nothing cached.
#include "tests/routing/sefaz/SefazFixture.h"
#include "tests/support/ChildProcess.h"

#include "routing/lookups/U_SEFAZ.h"

#include <functional>

using namespace sefaz_test;

namespace {

// Repeats the element called name depth times around inner. The default 111 is the status of a
// customer who was found, so a reader that dug it out of the nesting would take the customer as
// consulted.
QByteArray nested(const char *name, int depth, const QByteArray &inner = "111")
{
    return childtest::nested(
        depth, "<" + QByteArray(name) + ">", inner, "</" + QByteArray(name) + ">");
}

QByteArray soap12(const QByteArray &inner)
{
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        + inner + "</soap:Body></soap:Envelope>";
}

struct Hostile {
    const char *label;
    bool direct; // the state's web service (mensageiro "N"), else the e-document manager
    // A function and not a ready text: each body is built when its case asks for it, so the large
    // ones take no memory while the table is initialized.
    std::function<QByteArray()> body;
    QString motivo; // contained in MotivoRetorno
};

const Hostile kHostile[] = {
    { "100,000 nested elements from the manager", false,
        [] {
            // The 111 stands before the nesting, so a good status has already gone by when a
            // reader meets the depth limit; the look-up must still end at 9.
            return "<retConsCad><infCons><cStat>111</cStat>" + nested("infCad", 100000, "x")
                + "</infCons></retConsCad>";
        },
        u"aninhados em mais de 256 níveis"_s },
    { "257 nested elements from the manager", false, [] { return nested("cStat", 257); },
        u"/ManagerAPIWeb/nfe/conscad tem elementos aninhados"_s },
    { "100,000 nested elements from the state's service", true,
        [] { return soap12(nested("retConsCad", 100000)); }, u"aninhados em mais de 256 níveis"_s },
    { "a fault whose detail nests 100,000 elements", true,
        [] {
            return soap12(
                "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                "<soap:Detail>"
                + nested("d", 100000) + "</soap:Detail></soap:Fault>");
        },
        u"/ws/cadconsultacadastro4.asmx tem elementos aninhados"_s },
    { "entities that expand a billion times", false,
        [] {
            // a is ten letters and each entity from b to h repeats the previous one ten times: b
            // is 100 letters, c 1,000, and so on to h with 100,000,000, all asked for by the one
            // reference to h in xMotivo.
            return QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                              "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
                              "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                              "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
                              "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                              "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                              "<retConsCad><infCons><cStat>111</cStat><xMotivo>&h;</xMotivo></"
                              "infCons></retConsCad>");
        },
        u"não é um XML legível"_s },
    { "an unclosed 111", false,
        [] { return QByteArray("<retConsCad><infCons><cStat>111</cStat><infCad><cSit>1"); },
        u"não é um XML legível"_s },
    { "NUL bytes and broken UTF-8", false,
        [] {
            // Counted from the literal: it holds a NUL, where strlen would stop.
            static const char text[]
                = "<retConsCad><infCons><cStat>111\0\xff\xfe</cStat></infCons></retConsCad>";
            // sizeof also counts the NUL that ends the literal, so one is taken off; the NUL after
            // 111 stays inside the array. A hexadecimal digit placed right after \xfe would be
            // read as part of the escape.
            return QByteArray(text, sizeof text - 1);
        },
        u"não é um XML legível"_s },
    { "a status nested in itself", false,
        [] {
            return QByteArray(
                "<retConsCad><infCons><cStat><cStat>111</cStat></cStat></infCons></retConsCad>");
        },
        u""_s },
    { "112 with 20,000 empty blocks", false,
        [] {
            return "<retConsCad><infCons><cStat>112</cStat>"
                + QByteArray("<infCad></infCad>").repeated(20000) + "</infCons></retConsCad>";
        },
        u""_s },
};

class HostileRegistry : public SefazTest, public ::testing::WithParamInterface<size_t> { };

// One case, in the child process the table's test starts.
TEST_P(HostileRegistry, DISABLED_Answer)
{
    const Hostile &c = kHostile[GetParam()];
    SCOPED_TRACE(c.label);
    // Third option: the peer asks for a client certificate, as only the state's service does here;
    // the manager is reached over plain http.
    fake::HttpPeer peer { { c.direct ? fake::HttpPeer::Tls::Trusted : fake::HttpPeer::Tls::None,
        false, c.direct } };
    const fake::Reply reply(
        200, { { "Content-Type", "application/soap+xml; charset=utf-8" } }, c.body());
    // The direct route needs four things in place: the authority that signed the peer, the
    // company's certificate under the name manager() stores, the state's address in nfeConfig.ini,
    // and the messenger N.
    if (c.direct) {
        writeFile(u"ca.pem"_s, fake::testAuthority().certificatePem);
        writeFile(u"empresa.pfx"_s,
            fake::issueClientCertificate(u"FRIGORIFICO SAO JOAO:11222333000181"_s)
                .toPfx("pfx-senha"));
        writeFile(u"nfeConfig.ini"_s,
            (u"[ConsultaCadastro]\nSP="_s + peer.url(u"/ws/cadconsultacadastro4.asmx"_s).toString()
                + u"\n[Certificados]\nAutoridades="_s + dir.filePath(u"ca.pem"_s) + u"\n"_s)
                .toUtf8());
        // Names under .invalid never resolve, so a look-up that went to the manager by mistake
        // would get no answer and the request count below would be 0.
        manager(u"https://edoc.invalid:1"_s, u"N"_s);
        peer.route("POST", "/ws/cadconsultacadastro4.asmx", reply);
    } else {
        manager(peer);
        peer.route("GET", "/ManagerAPIWeb/nfe/conscad", reply);
    }
    TF_SEFAZ form;
    EXPECT_EQ(form.ConsultaCNPJ(1, u"44555666000177"_s, u"SP"_s), 9);
    // A 9 also comes from a failed connection or a missing file; the one recorded request proves
    // that the hostile answer was really asked for.
    EXPECT_EQ(peer.requests().size(), 1);
    const QString motivo = form.XMLCadastro.MotivoRetorno;
    EXPECT_FALSE(motivo.isEmpty());
    EXPECT_TRUE(motivo.contains(c.motivo)) << motivo.toStdString();
    // The largest bodies exceed a million characters, so a reason that carried the reply along
    // would break this limit.
    EXPECT_LT(motivo.size(), 1000) << "the reason quotes the answer";
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka.cache_cadastro"_s), u"0"_s);
}

INSTANTIATE_TEST_SUITE_P(Casos, HostileRegistry, ::testing::Range<size_t>(0, std::size(kHostile)));

TEST(HostileRegistryTable, EveryAnswerEndsNotConsultedWithoutCrashing)
{
    childtest::expectPasses("Casos/HostileRegistry.DISABLED_Answer/*", std::size(kHostile));
}

} // namespace
