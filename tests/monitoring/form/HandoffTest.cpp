// The route-planning form's hand-offs as the user meets them: the monitoring form opens with its
// progress log only, runs the handler, and stays up modally until the user closes it.
#include "tests/monitoring/integracao/MonitoringFixture.h"

#include "tests/framework/forms/FormDriver.h"

#include "db/Query.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QThread>
#include <QTimer>

using namespace monitoringtest;
using testsupport::whenModal;

namespace {

// A provider only the tests have, as a second provider that takes orders would be: its row and its
// order hand-off, which records what it was given. No code of the form knows it.
struct Recebido {
    int empresa;
    QString provedor, usuario;
    QStringList pedidos; // the orders under IN-clause key 1, as the hand-off read them
};

std::vector<Recebido> &recebidos()
{
    static std::vector<Recebido> r;
    return r;
}

monitoring::Resultado recebePedidos(monitoring::Operacao &op, monitoring::Repasse &)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(u"SELECT numero FROM velka.clausula_in WHERE chave = 1 ORDER BY numero"_s);
    q.open();
    QStringList pedidos;
    for (q.first(); !q.eof(); q.next())
        pedidos << q.fieldByName(u"numero"_s).asString();
    recebidos().push_back(
        { op.contexto.codigoEmpresa, op.contexto.nomeProvedor, op.tokens.usuario, pedidos });
    op.log.exibirLog(
        u"Pedidos recebidos pelo provedor de teste"_s, monitoring::IntegrationLog::clVerde());
    return monitoring::Resultado::feito();
}

const monitoring::OperacoesProvedor kSemOperacoes;
constexpr monitoring::RepassesProvedor kRepassesDeTeste { .pedidos = recebePedidos };
// Its API id in a column the host has.
const monitoring::Provedor kProvedorDeTeste { .layoutIntegracao = u"E",
    .colunaApi = u"id_api_ravex",
    .nome = u"Entregas de Teste",
    .login = monitoring::Login::Basico,
    .recursoLogin = u"Authenticate",
    .colunaMotorista = u"id_entidade_motorista",
    .operacoes = &kSemOperacoes,
    .repasses = &kRepassesDeTeste };

// The provider is a row of the table while this lives; it starts with nothing received.
class ComProvedorDeTeste {
public:
    ComProvedorDeTeste() { recebidos().clear(); }

private:
    monitoring::ProvedoresExtras extras_ { std::span(&kProvedorDeTeste, 1) };
};

class Handoff : public MonitoringTest {
protected:
    void SetUp() override
    {
        MonitoringTest::SetUp();
        delete std::exchange(form, nullptr);
        F_IntegracaoMonitoramentoViagens = nullptr;
        QDir().mkpath(pictures());
    }
    static QString pictures() { return QDir::currentPath() + u"/pictures"_s; }
    // Closes the modal form once it is up, after a picture of it.
    void closeWhenShown(const QString &picture)
    {
        whenModal<TF_IntegracaoMonitoramentoViagens>(
            [this, picture](TF_IntegracaoMonitoramentoViagens *f) {
                shown = f->memoRetorno->toPlainText();
                caption = f->windowTitle();
                romaneioVisible = f->pnlRomaneio->isVisible();
                operacoesVisible = f->pnlOperacoes->isVisible();
                f->grab().toImage().save(pictures() + u'/' + picture + u".png"_s);
                f->close();
            });
    }
    QString shown, caption;
    bool romaneioVisible = true, operacoesVisible = true;
};

TEST_F(Handoff, RouteReturnShowsItsProgressAndReleasesTheForm)
{
    fake::HttpPeer peer;
    peer.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
    peer.route("GET", "/rotas", respostaJson(200, R"({"success":true,"data":[]})"));
    parametros(u"X"_s, 1);
    api(1, peer.url());
    recurso(1, u"obterRotas"_s, u"rotas?"_s, u"01/12/2026 00:00:00"_s);

    QWidget owner;
    closeWhenShown(u"retorno-vazio"_s);
    IntegracaoMonitoramentoHandoff(
        &owner, 1, [](TF_IntegracaoMonitoramentoViagens &f) { f.btnProcessaRetornoClick(); });
    EXPECT_EQ(F_IntegracaoMonitoramentoViagens, nullptr);
    EXPECT_EQ(caption, u"Integração Monioramento de Viagem - Ravex"_s);
    EXPECT_FALSE(romaneioVisible);
    EXPECT_FALSE(operacoesVisible);
    EXPECT_TRUE(shown.contains(u"Nenhuma Roteirização Disponível..."_s)) << shown.toStdString();
}

// While an operation of the form waits for its peer, the form does not close under it: its close
// is refused with the operation's name, and the operation ends as it would have.
TEST_F(Handoff, TheFormDoesNotCloseUnderItsOperation)
{
    fake::HttpPeer peer;
    peer.route("POST", "/login", [](const fake::RecordedRequest &) {
        QThread::msleep(300);
        return respostaJson(200, R"({"access_token":"tk-0123456789"})");
    });
    peer.route("GET", "/rotas", respostaJson(200, R"({"success":true,"data":[]})"));
    parametros(u"X"_s, 1);
    api(1, peer.url());
    recurso(1, u"obterRotas"_s, u"rotas?"_s, u"01/12/2026 00:00:00"_s);

    QWidget owner;
    bool refused = false;
    QString said;
    QTimer::singleShot(100, [&] {
        TF_IntegracaoMonitoramentoViagens *f = F_IntegracaoMonitoramentoViagens;
        ASSERT_TRUE(f && f->stepRunning());
        refused = !f->close();
        said = f->refusedText();
    });
    closeWhenShown(u"retorno-durante"_s);
    IntegracaoMonitoramentoHandoff(
        &owner, 1, [](TF_IntegracaoMonitoramentoViagens &f) { f.btnProcessaRetornoClick(); });
    EXPECT_TRUE(refused);
    EXPECT_EQ(said, u"Aguarde: a operação \"Processa Retorno\" está em andamento."_s);
    EXPECT_TRUE(shown.contains(u"Nenhuma Roteirização Disponível..."_s)) << shown.toStdString();
}

TEST_F(Handoff, APeerThatIsNotThereEndsInTheCommunicationFailure)
{
    parametros(u"X"_s, 1);
    api(1, QUrl(u"http://127.0.0.1:%1/"_s.arg(fake::HttpPeer::unusedPort())));
    recurso(1, u"enviarPedido"_s, u"pedido"_s);
    host->exec(u"DELETE FROM velka.clausula_in WHERE chave = 1"_s);

    QWidget owner;
    closeWhenShown(u"pedidos-sem-servidor"_s);
    IntegracaoMonitoramentoHandoff(&owner, 1, [](TF_IntegracaoMonitoramentoViagens &f) {
        f.vSequencialPedido = 101;
        f.btnEnviaPedidosClick();
    });
    EXPECT_TRUE(shown.startsWith(u"Executando Autenticação\n\nErro ao executar "_s))
        << shown.toStdString();
    // Said in Portuguese, naming the server.
    EXPECT_TRUE(shown.contains(u"o servidor recusou a conexão"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"(127.0.0.1:"_s)) << shown.toStdString();
    EXPECT_EQ(logRows().size(), 1);
}

TEST_F(Handoff, EachVehicleStartsWithoutTheLastOnesFailure)
{
    fake::HttpPeer peer;
    peer.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
    int tipos = 0;
    peer.route("POST", "/tipos", [&](const fake::RecordedRequest &) {
        return ++tipos == 1 ? respostaJson(404, R"({"success":false})")
                            : respostaJson(200, R"({"success":true,"data":"T9"})");
    });
    peer.route("POST", "/veiculos", respostaJson(200, R"({"success":true,"data":"V1"})"));
    parametros(u"X"_s, 1);
    api(1, peer.url());
    recurso(1, u"enviarTipoVeiculo"_s, u"tipos"_s);
    recurso(1, u"enviarVeiculo"_s, u"veiculos"_s);
    host->exec(
        u"INSERT INTO velka_fro.tipo_frota (codigo_tipo, descricao) VALUES (1, 'Truck'), (2, 'Toco')"_s);
    host->exec(
        u"INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, "
        u"ativo_inativo, codigo_tipo) VALUES (10, 'AAA1111', 'A', 1), (11, 'BBB2222', 'A', 2)"_s);

    QWidget owner;
    closeWhenShown(u"veiculos"_s);
    IntegracaoMonitoramentoHandoff(&owner, 1, [](TF_IntegracaoMonitoramentoViagens &f) {
        for (double codigo : { 10.0, 11.0 }) {
            f.vCodigoVeiculo = codigo;
            f.btnEnviaCargaClick();
        }
    });
    EXPECT_TRUE(shown.contains(u"Falha de Comunicação, verifique a URL no Cadastro de API"_s))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"Veículo enviado com sucesso..."_s)) << shown.toStdString();
    EXPECT_EQ(scalar(u"SELECT coalesce(id_integracao_ravex, '-') FROM velka_fro.equipamento "
                     u"ORDER BY codigo_equipamento"_s),
        u"-\nV1"_s);
}

// The orders of the route-planning form go to the company's provider's side of the hand-off: a
// second provider that takes orders gets them, after its own login, and Ravex's requests are
// never made.
TEST_F(Handoff, TheOrdersGoToTheCompanysProviderNotToRavex)
{
    const ComProvedorDeTeste comProvedor;
    fake::HttpPeer peer;
    peer.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
    peer.route("POST", "/pedidos", respostaJson(200, R"({"success":true,"data":"PED101"})"));
    parametros(u"E"_s, 1);
    api(1, peer.url());
    recurso(1, u"enviarPedido"_s, u"pedidos"_s);
    host->exec(u"DELETE FROM velka.clausula_in WHERE chave = 1; INSERT INTO velka.clausula_in "
               u"(chave, numero) VALUES (1, 101), (1, 102)"_s);

    QWidget owner;
    closeWhenShown(u"pedidos-provedor-de-teste"_s);
    IntegracaoMonitoramentoHandoff(&owner, 1, [](TF_IntegracaoMonitoramentoViagens &f) {
        f.vSequencialPedido = 101;
        f.btnEnviaPedidosClick();
    });
    ASSERT_EQ(recebidos().size(), 1u);
    EXPECT_EQ(recebidos()[0].empresa, 1);
    EXPECT_EQ(recebidos()[0].provedor, u"Entregas de Teste"_s);
    EXPECT_EQ(recebidos()[0].usuario, u"usuario"_s); // its Basic login read the registry
    EXPECT_EQ(recebidos()[0].pedidos, (QStringList { u"101"_s, u"102"_s }));
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_EQ(caption, u"Integração Monioramento de Viagem - Entregas de Teste"_s);
    EXPECT_EQ(shown.split(u'\n', Qt::SkipEmptyParts),
        (QStringList {
            u"Executando Autenticação"_s, u"Pedidos recebidos pelo provedor de teste"_s }));
    EXPECT_TRUE(logRows().isEmpty());
}

// A hand-off the company's provider does not take is refused with its red line before anything
// runs: no login, no request, no row.
TEST_F(Handoff, AHandOffTheProviderDoesNotTakeIsRefused)
{
    const ComProvedorDeTeste comProvedor;
    struct Case {
        const char *label;
        QString layout; // none: the company has no parameters
        bool veiculos;  // Envia Carga, else Envia Pedidos
        QString linha;
    };
    const Case cases[] = {
        { "the test's provider takes no vehicles", u"E"_s, true,
            u"Atenção, o sistema de monitoramento Entregas de Teste não atende a operação "
            u"\"Envia Carga\"; nada foi executado."_s },
        { "PathFind takes no orders", u"P"_s, false,
            u"Atenção, o sistema de monitoramento PathFind não atende a operação \"Envia "
            u"Pedido\"; nada foi executado."_s },
        { "a company without a provider", {}, false,
            u"Atenção, sistema de monitoramento não parametrizado para a empresa: a operação "
            u"\"Envia Pedido\" não foi executada. Verifique nos Parâmetros Comerciais, aba "
            u"Sistema Monitoramento"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        host->exec(u"TRUNCATE velka_ven.parametros, velka_mat.integracao_api CASCADE"_s);
        fake::HttpPeer peer;
        peer.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
        if (!c.layout.isEmpty()) parametros(c.layout, 1);
        api(1, peer.url());

        QWidget owner;
        closeWhenShown(u"repasse-recusado"_s);
        IntegracaoMonitoramentoHandoff(&owner, 1, [&](TF_IntegracaoMonitoramentoViagens &f) {
            f.vCodigoVeiculo = 10;
            c.veiculos ? f.btnEnviaCargaClick() : f.btnEnviaPedidosClick();
        });
        EXPECT_EQ(shown.split(u'\n', Qt::SkipEmptyParts), QStringList { c.linha });
        EXPECT_TRUE(recebidos().empty());
        EXPECT_TRUE(peer.requests().isEmpty());
        EXPECT_TRUE(logRows().isEmpty());
    }
}

} // namespace
