// Gerar's registry check over N asked orders (default 2000; sizes from the command line) against
// a fake registry on 127.0.0.1 that answers at once, beside its floor: the least an asked order
// keeps, in the same run on the same connection. For each order, the same request as the
// registry received it, sent again with net::send, and one statement that writes what the check
// writes for it (the reply in the cache, the customer's occurrence, the order's situation), with
// its own commit: in auto-commit, prepared before the timing, its values bound as the bytes
// that arrived. The check's time runs from its start until its window has closed. A second line
// sets the check beside the bare requests alone (net::send, the part the floor shares with it).
// Five runs each, on the wall clock, reported as every benchmark reports its cases
// (bench/support/Runs.h): the median, the worst run and the spread of the ratio. Before any
// figure each side's rows are checked to be the same.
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

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRuns = 5;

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

// The floor's statement: what the check keeps of an asked order, in one statement of its own
// (its commit the statement's, in auto-commit), prepared once on the host's connection. Its
// values are bound as text, the reply as the bytes that arrived. It opens with a comment, as the
// check's own statement does, so that the driver's block reads declare no cursor for it.
constexpr auto kFloor = R"(
    /* the order's writes */ WITH apaga AS (DELETE FROM velka.cache_cadastro WHERE cnpj = ? AND uf = ?),
         guarda AS (INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data)
                    VALUES (?, ?, ?, LOCALTIMESTAMP(0))),
         ocorrencia AS (
           INSERT INTO velka_fin.ocorrencia_cliente
                  (sequencial_ocorrencia_cliente, codigo_cliente, data, tipo_consulta,
                   tipo_ocorrencia, historico, data_criacao, usuario, nome_arquivo, arquivo)
           VALUES (nextval('velka_fin.sq_ocorrencia_cliente'), ?, LOCALTIMESTAMP(0), 'Z', 0,
                   'Consulta Automática Sefaz', LOCALTIMESTAMP(0), session_user, ?, ?))
    UPDATE velka_ven.pedido SET situacao_sintegra = 'H' WHERE sequencial_pedido = ?)";

class Floor {
public:
    explicit Floor(SQLHDBC dbc)
    {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt);
        const QByteArray sql = QByteArray(kFloor);
        if (!SQL_SUCCEEDED(SQLPrepare(
                m_stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.constData())), SQL_NTS)))
            throw std::runtime_error("the floor's statement was not prepared");
    }
    ~Floor() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    Floor(const Floor &) = delete;
    Floor &operator=(const Floor &) = delete;

    // One order's statement: the CNPJ asked, its state, the reply's bytes, the customer, the
    // order.
    void run(const QByteArray &cnpj, const QByteArray &uf, const QByteArray &reply,
        const QByteArray &cliente, const QByteArray &pedido)
    {
        const QByteArray arquivo
            = cnpj + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")).toLatin1() + ".xml";
        const std::array<const QByteArray *, 10> values { &cnpj, &uf, &cnpj, &uf, &reply, &cliente,
            &arquivo, &reply, &pedido, nullptr };
        std::array<SQLLEN, 9> lengths {};
        for (SQLUSMALLINT i = 0; values[i]; ++i) {
            lengths[i] = values[i]->size();
            SQLBindParameter(m_stmt, i + 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                SQLULEN(std::max<qsizetype>(1, values[i]->size())), 0,
                const_cast<char *>(values[i]->constData()), lengths[i], &lengths[i]);
        }
        const SQLRETURN rc = SQLExecute(m_stmt);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            SQLCHAR state[6] = {}, text[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            SQLGetDiagRec(SQL_HANDLE_STMT, m_stmt, 1, state, &native, text, sizeof text, &length);
            throw std::runtime_error(std::string("the floor's statement failed: ")
                + reinterpret_cast<const char *>(text));
        }
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }

private:
    SQLHSTMT m_stmt = nullptr;
};

// The request as the registry received it, to be sent again.
net::Request again(const fake::HttpPeer &peer, const fake::RecordedRequest &r)
{
    net::Request q;
    q.method = r.method;
    q.url = QUrl(
        peer.url(QStringLiteral("/")).toString(QUrl::RemovePath) + QString::fromLatin1(r.target));
    q.body = r.body;
    for (const auto &[name, value] : r.headers)
        if (name.compare("host", Qt::CaseInsensitive) != 0
            && name.compare("content-length", Qt::CaseInsensitive) != 0)
            q.headers.append({ name, value });
    return q;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> sizes = bench::sizesFromArguments(argc, argv, { 2'000 });
    const bench::OffscreenLibrary library;
    QTemporaryDir config;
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
        "DELETE FROM velka_ven.pedido WHERE sequencial_pedido >= 100000;"
        "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
        "situacao, data_emissao) SELECT 100000 + g, 1, 501, 'L', current_date FROM "
        "generate_series(0, %3 - 1) g;"
        "INSERT INTO velka_nfe.parametros (codigo_empresa, edoc_host, edoc_porta, edoc_grupo, "
        "edoc_usuario, edoc_senha, mensageiro, caminho_certificado, senha_certificado) VALUES "
        "(1, '%1', '%2', 'matriz', 'edoc', 'S3nha:Forte', 'M', '', 'pfx-senha')")
                   .arg(manager.left(colon), manager.mid(colon + 1))
                   .arg(*std::max_element(sizes.begin(), sizes.end())));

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
            bench::Runs requestsOnly(
                label + ", over the bare requests (net::send)", bench::Clock::Wall, "ratio");
            Floor floor(host->handle());
            // What each side keeps, the same for both: the occurrences, the cache's rows and
            // the orders' situations.
            const auto kept = [&] {
                return host->scalar(QStringLiteral(
                    "SELECT (SELECT count(*) FROM velka_fin.ocorrencia_cliente) || '/' || (SELECT "
                    "count(*) FROM velka.cache_cadastro) || '/' || (SELECT count(*) FROM "
                    "velka_ven.pedido WHERE situacao_sintegra = 'H')"));
            };
            const QString expected = QStringLiteral("%1/%1/%1").arg(n);
            const auto reset = [&] {
                host->exec(QStringLiteral("DELETE FROM velka.cache_cadastro; DELETE FROM "
                                          "velka_fin.ocorrencia_cliente; UPDATE velka_ven.pedido "
                                          "SET situacao_sintegra = NULL"));
            };
            for (int run = 0; run < kRuns; ++run) {
                reset();
                peer.clearRequests();
                auto *check = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
                check->setPedidos(&pedidos);
                // Closed as the user would close it once the check is over: asked again on each
                // pass of the loop only from its last outcome on, so that nothing wakes the loop
                // during the walk.
                std::function<void()> closeWhenDone = [&] {
                    if (check->stepRunning())
                        QTimer::singleShot(0, check, closeWhenDone);
                    else
                        check->close();
                };
                QObject::connect(&check->memPedidos, &db::DataSet::currentChanged, check, [&] {
                    if (check->memPedidos.recordCount() == n)
                        QTimer::singleShot(0, check, closeWhenDone);
                });
                QElapsedTimer t;
                t.start();
                check->gerenciaConsultaClienteSefaz();
                const double checkMs = msSince(t);
                delete check;
                if (kept() != expected)
                    throw std::runtime_error("the check kept " + kept().toStdString());
                const QList<fake::RecordedRequest> asked = peer.requests();
                if (asked.size() != n)
                    throw std::runtime_error("the check asked " + std::to_string(asked.size())
                        + " of " + std::to_string(n) + " orders");
                std::vector<net::Request> requests;
                std::vector<std::array<QByteArray, 3>> values; // CNPJ, state, order
                for (int i = 0; i < n; ++i) {
                    const fake::RecordedRequest &r = asked.at(i);
                    requests.push_back(again(peer, r));
                    const QUrlQuery query(QString::fromUtf8(r.query));
                    values.push_back({ query.queryItemValue(QStringLiteral("CNPJConsCad")).toUtf8(),
                        query.queryItemValue(QStringLiteral("UF")).toUtf8(),
                        QByteArray::number(100000 + i) });
                }
                // The floor: each order's request and its statement.
                reset();
                const QByteArray cliente("501");
                // In one step, as the check's exchanges are: outside any, each exchange would be
                // a step of its own, holding the route form and letting it go each time.
                std::optional<ui::Step> step(
                    std::in_place, opened.form, QStringLiteral("Aguarde."));
                t.restart();
                for (int i = 0; i < n; ++i) {
                    const net::Response answer = net::send(requests[std::size_t(i)]);
                    if (answer.status != 200) throw std::runtime_error("a request failed");
                    const auto &[cnpj, uf, pedido] = values[std::size_t(i)];
                    floor.run(cnpj, uf, answer.body, cliente, pedido);
                }
                const double floorMs = msSince(t);
                if (kept() != expected)
                    throw std::runtime_error("the floor kept " + kept().toStdString());
                // The bare requests, in a step of their own.
                step.emplace(opened.form, QStringLiteral("Aguarde."));
                t.restart();
                for (const net::Request &q : requests)
                    if (net::send(q).status != 200) throw std::runtime_error("a request failed");
                step.reset();
                runs.add(checkMs, floorMs);
                requestsOnly.add(checkMs, msSince(t));
            }
            if (!requestsOnly.print()) status = 1;
            if (!runs.print()) status = 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    std::printf("The registry check beside its floor (each order's request and one statement "
                "with its commit) and beside the bare requests, in the same run\n");
    return status;
}
