// Hostile registry answers, each run in a child process (this executable again, filtered to one
// case) so that a crash fails its case instead of the whole suite: no crash, the customer "not
// consulted" (9) with a clear reason, and nothing cached.
#include "tests/routing/sefaz/SefazFixture.h"

#include "routing/lookups/U_SEFAZ.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

using namespace sefaz_test;

namespace {

QByteArray nested(const char *name, int depth, const QByteArray &inner = "111")
{
    const QByteArray open = "<" + QByteArray(name) + ">";
    const QByteArray close = "</" + QByteArray(name) + ">";
    return open.repeated(depth) + inner + close.repeated(depth);
}

QByteArray soap12(const QByteArray &inner)
{
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        + inner + "</soap:Body></soap:Envelope>";
}

struct Hostile {
    const char *label;
    bool direct; // the state's web service (mensageiro "N"), else the e-document manager
    QByteArray body;
    QString motivo; // contained in MotivoRetorno
};

const std::vector<Hostile> &hostileCases()
{
    static const std::vector<Hostile> cases = {
        { "100,000 nested elements from the manager", false,
            "<retConsCad><infCons><cStat>111</cStat>" + nested("infCad", 100000, "x")
                + "</infCons></retConsCad>",
            u"aninhados em mais de 256 níveis"_s },
        { "257 nested elements from the manager", false, nested("cStat", 257),
            u"/ManagerAPIWeb/nfe/conscad tem elementos aninhados"_s },
        { "100,000 nested elements from the state's service", true,
            soap12(nested("retConsCad", 100000)), u"aninhados em mais de 256 níveis"_s },
        { "a fault whose detail nests 100,000 elements", true,
            soap12("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                   "<soap:Detail>"
                + nested("d", 100000) + "</soap:Detail></soap:Fault>"),
            u"/ws/cadconsultacadastro4.asmx tem elementos aninhados"_s },
        { "entities that expand a billion times", false,
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
            "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
            "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
            "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
            "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
            "<retConsCad><infCons><cStat>111</cStat><xMotivo>&h;</xMotivo></infCons></retConsCad>",
            u"não é um XML legível"_s },
        { "an unclosed 111", false, "<retConsCad><infCons><cStat>111</cStat><infCad><cSit>1",
            u"não é um XML legível"_s },
        { "NUL bytes and broken UTF-8", false,
            [] {
                // Counted from the literal: it holds a NUL, where strlen would stop.
                static const char text[]
                    = "<retConsCad><infCons><cStat>111\0\xff\xfe</cStat></infCons></retConsCad>";
                return QByteArray(text, sizeof text - 1);
            }(),
            u"não é um XML legível"_s },
        { "a status nested in itself", false,
            "<retConsCad><infCons><cStat><cStat>111</cStat></cStat></infCons></retConsCad>",
            u""_s },
        { "112 with 20,000 empty blocks", false,
            "<retConsCad><infCons><cStat>112</cStat>"
                + QByteArray("<infCad></infCad>").repeated(20000) + "</infCons></retConsCad>",
            u""_s },
    };
    return cases;
}

class HostileRegistryChild : public SefazTest { };

// One case, in the child process the parent test starts.
TEST_F(HostileRegistryChild, DISABLED_One)
{
    const int index = qEnvironmentVariableIntValue("VK_HOSTILE_REGISTRY_CASE");
    ASSERT_LT(index, static_cast<int>(hostileCases().size()));
    const Hostile &c = hostileCases()[index];
    fake::HttpPeer peer { { c.direct ? fake::HttpPeer::Tls::Trusted : fake::HttpPeer::Tls::None,
        false, c.direct } };
    const fake::Reply reply(
        200, { { "Content-Type", "application/soap+xml; charset=utf-8" } }, c.body);
    if (c.direct) {
        writeFile(u"ca.pem"_s, fake::testAuthority().certificatePem);
        writeFile(u"empresa.pfx"_s,
            fake::issueClientCertificate(u"FRIGORIFICO SAO JOAO:11222333000181"_s)
                .toPfx("pfx-senha"));
        writeFile(u"nfeConfig.ini"_s,
            (u"[ConsultaCadastro]\nSP="_s + peer.url(u"/ws/cadconsultacadastro4.asmx"_s).toString()
                + u"\n[Certificados]\nAutoridades="_s + dir.filePath(u"ca.pem"_s) + u"\n"_s)
                .toUtf8());
        manager(u"https://edoc.invalid:1"_s, u"N"_s);
        peer.route("POST", "/ws/cadconsultacadastro4.asmx", reply);
    } else {
        manager(peer);
        peer.route("GET", "/ManagerAPIWeb/nfe/conscad", reply);
    }
    TF_SEFAZ form;
    EXPECT_EQ(form.ConsultaCNPJ(1, u"44555666000177"_s, u"SP"_s), 9);
    EXPECT_EQ(peer.requests().size(), 1);
    const QString motivo = form.XMLCadastro.MotivoRetorno;
    EXPECT_FALSE(motivo.isEmpty());
    EXPECT_TRUE(motivo.contains(c.motivo)) << motivo.toStdString();
    EXPECT_LT(motivo.size(), 1000) << "the reason quotes the answer";
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka.cache_cadastro"_s), u"0"_s);
}

TEST(HostileRegistry, EveryAnswerInItsOwnProcess)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    for (size_t i = 0; i < hostileCases().size(); ++i) {
        SCOPED_TRACE(hostileCases()[i].label);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VK_HOSTILE_REGISTRY_CASE"_s, QString::number(i));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(self,
            { u"--gtest_also_run_disabled_tests"_s,
                u"--gtest_filter=HostileRegistryChild.DISABLED_One"_s });
        ASSERT_TRUE(child.waitForFinished(120'000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.right(3000).toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.right(3000).toStdString();
        EXPECT_TRUE(out.contains(u"[  PASSED  ] 1 test"_s)) << out.right(3000).toStdString();
    }
}

} // namespace
