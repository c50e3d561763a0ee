// Gerar's registry check over N asked orders (default 2000; sizes from the command line) against
// a fake registry on 127.0.0.1 that answers at once, beside its limit: the same requests, as the
// registry received them, sent again one after another with net::send, in the same run. The
// check's time runs from its start until its window has closed; it writes each customer's
// occurrence as it goes (a commit per order), which the limit does not. Three runs each, on the
// wall clock, reported as every benchmark reports its cases (bench/support/Runs.h).
#include "routing/lookups/U_ConsultaClienteSefazMultiSelecao.h"
#include "routing/lookups/U_SEFAZ.h"

#include "bench/support/RoutingOrders.h"
#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"
#include "db/DataSet.h"
#include "net/HttpClient.h"
#include "tests/support/http/FakePeer.h"
#include "ui/Application.h"
#include "ui/Form.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kRuns = 3;

// A registry answer "enabled" with one registration, as the state's service writes it.
const QByteArray kAnswer
    = "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
      "<verAplic>SP_NFE_PL009</verAplic><cStat>111</cStat><xMotivo>Consulta cadastro com uma "
      "ocorrencia</xMotivo><UF>SP</UF><CNPJ>44555666000177</CNPJ>"
      "<dhCons>2026-12-15T10:00:00-03:00</dhCons><cUF>35</cUF><infCad><IE>111222333444</IE>"
      "<CNPJ>44555666000177</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
      "<indCredCTe>4</indCredCTe><xNome>A B Carnes Ltda</xNome><xRegApur>NORMAL</xRegApur>"
      "<CNAE>4722901</CNAE></infCad></infCons></retConsCad>";

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> sizes = bench::sizesFromArguments(argc, argv, { 2'000 });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings, config;
    qputenv(
        "R40718_KP63925_SETTINGS", (settings.path() + QStringLiteral("/lib.ini")).toLocal8Bit());
    bench::RoutingForm opened = bench::openRoutingForm();
    auto &host = opened.host;
    if (!opened.form) return 1;
    fake::HttpPeer peer;
    peer.setFallback([](const fake::RecordedRequest &) { return fake::Reply(200, {}, kAnswer); });
    setNfeConfigFolder(config.path());
    QString manager = peer.url(QStringLiteral("/")).toString();
    manager.chop(1);
    const int colon = int(manager.lastIndexOf(u':'));
    host->exec(QStringLiteral(
        "DELETE FROM velka_nfe.parametros;"
        "INSERT INTO velka_fis.empresa (codigo_empresa, razao_social, cgc, uf) VALUES (1, "
        "'Frigorífico São João Ltda', '11222333000181', 'SP') ON CONFLICT (codigo_empresa) DO "
        "UPDATE SET cgc = EXCLUDED.cgc, uf = EXCLUDED.uf;"
        "INSERT INTO velka_fin.cliente (codigo_cliente, razao_social) VALUES (501, 'Um') "
        "ON CONFLICT DO NOTHING;"
        "INSERT INTO velka_nfe.parametros (codigo_empresa, edoc_host, edoc_porta, edoc_grupo, "
        "edoc_usuario, edoc_senha, mensageiro, caminho_certificado, senha_certificado) VALUES "
        "(1, '%1', '%2', 'matriz', 'edoc', 'S3nha:Forte', 'M', '', 'pfx-senha')")
                   .arg(manager.left(colon), manager.mid(colon + 1)));

    bench::Report report;
    int status = 0;
    try {
        for (const int n : sizes) {
            using T = db::FieldType;
            db::DataSet pedidos;
            pedidos.createDataSet({ { QStringLiteral("SELECIONADO"), T::Integer },
                { QStringLiteral("SEQUENCIAL_PEDIDO"), T::Float },
                { QStringLiteral("CONSULTA_SEFAZ"), T::Float },
                { QStringLiteral("CGC"), T::String, 18 }, { QStringLiteral("UF"), T::String, 2 },
                { QStringLiteral("TIPO_PESSOA"), T::String, 1 },
                { QStringLiteral("CODIGO_EMPRESA"), T::Float },
                { QStringLiteral("CODIGO_CLIENTE"), T::Float },
                { QStringLiteral("REPRESENTANTE"), T::String, 60 } });
            for (int i = 0; i < n; ++i) {
                pedidos.append();
                pedidos.fieldByName(QStringLiteral("SELECIONADO")).setInteger(1);
                pedidos.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).setFloat(100000 + i);
                pedidos.fieldByName(QStringLiteral("CONSULTA_SEFAZ")).setFloat(1);
                pedidos.fieldByName(QStringLiteral("CGC"))
                    .setString(QStringLiteral("111%1").arg(i, 11, 10, QChar(u'0')));
                pedidos.fieldByName(QStringLiteral("UF")).setString(QStringLiteral("SP"));
                pedidos.fieldByName(QStringLiteral("TIPO_PESSOA")).setString(QStringLiteral("J"));
                pedidos.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setFloat(1);
                pedidos.fieldByName(QStringLiteral("CODIGO_CLIENTE")).setFloat(501);
                pedidos.fieldByName(QStringLiteral("REPRESENTANTE"))
                    .setString(QStringLiteral("ANA"));
                pedidos.post();
            }
            const std::string label = bench::grouped(n) + " asked orders";
            bench::Runs &runs = report(label);
            for (int run = 0; run < kRuns; ++run) {
                host->exec(QStringLiteral("DELETE FROM velka.cache_cadastro; DELETE FROM "
                                          "velka_fin.ocorrencia_cliente"));
                peer.clearRequests();
                auto *check = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
                check->setPedidos(&pedidos);
                QTimer done;
                done.setInterval(5);
                QObject::connect(&done, &QTimer::timeout, check, [&] {
                    if (check->isVisible() && !check->stepRunning()
                        && check->memPedidos.recordCount() == n)
                        check->close();
                });
                done.start();
                QElapsedTimer t;
                t.start();
                check->gerenciaConsultaClienteSefaz();
                const double checkMs = msSince(t);
                done.stop();
                delete check;
                const QList<fake::RecordedRequest> asked = peer.requests();
                if (asked.size() != n)
                    throw std::runtime_error("the check asked " + std::to_string(asked.size())
                        + " of " + std::to_string(n) + " orders");
                t.restart();
                // In one step, as the check's exchanges are: outside any, each exchange would be
                // a step of its own, holding the route form and letting it go each time.
                const ui::Step step(opened.form, QStringLiteral("Aguarde."));
                for (const fake::RecordedRequest &r : asked) {
                    net::Request q;
                    q.method = r.method;
                    q.url = QUrl(peer.url(QStringLiteral("/")).toString(QUrl::RemovePath)
                        + QString::fromLatin1(r.target));
                    q.body = r.body;
                    for (const auto &[name, value] : r.headers)
                        if (name.compare("host", Qt::CaseInsensitive) != 0
                            && name.compare("content-length", Qt::CaseInsensitive) != 0)
                            q.headers.append({ name, value });
                    if (net::send(q).status != 200) throw std::runtime_error("a request failed");
                }
                runs.add(checkMs, msSince(t));
            }
            if (!runs.print()) status = 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    std::printf("The registry check beside the same requests by net::send, in the same run\n");
    return status;
}
