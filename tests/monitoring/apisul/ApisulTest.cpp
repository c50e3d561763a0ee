// ApisulLog: the SMP request of a load list (checked by xmllint against the schema the runtime
// writes from the binding's registrations), its look-up and cancellation, against a fake
// ApisulLog service. The operations run as an opener of one trip would start them.
#include "tests/monitoring/integracao/MonitoringFixture.h"
#include "tests/support/ChildProcess.h"

#include "monitoring/ApisulLog.h"
#include "monitoring/ApisulLogProd.h"

#include "soap/XmlSchema.h"
#include "tests/support/http/XmlLint.h"

#include <QFile>
#include <QSettings>

#include <functional>

using namespace monitoringtest;

namespace {

const QByteArray kRetorno
    = "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno";

// Wraps members in the two elements a SOAP answer of op consists of, so op InsereSMP becomes
// InsereSMPResponse around InsereSMPResult. The members are inserted as they are, without escaping
// or checks, which lets tests pass broken XML. They have to use the prefix a for the result's
// namespace.
QByteArray envelope(const QByteArray &op, const QByteArray &members)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + op
        + "Response xmlns=\"http://tempuri.org/\"><" + op + "Result xmlns:a=\"" + kRetorno
        + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">" + members + "</" + op
        + "Result></" + op + "Response></s:Body></s:Envelope>";
}

// Status 200 with the content type of SOAP 1.1. Tests of failing answers build their fake::Reply
// themselves.
fake::Reply soapReply(const QByteArray &body)
{
    return fake::Reply(200, { { "Content-Type", "text/xml; charset=utf-8" } }, body);
}

// One load list, 500, with everything a request needs, and a fake service whose three answers a
// test can change. The defaults of the answers are successes; a test overwrites insere, busca or
// cancela before it clicks.
class Apisul : public MonitoringTest {
protected:
    // The base class has to go first, since host, form and the settings folder used below are its
    // own. The address is set before the form is shown.
    void SetUp() override
    {
        MonitoringTest::SetUp();
        ApisulLogProd::initialization();
        ApisulLog::initialization();
        enderecoServico(peer.url().toString());
        host->exec(u"TRUNCATE velka_mat.nota_saida, velka_ven.transportadora, velka_ven.entidade, "
                   u"velka_rh.funcionario, velka_ven.tipo_operacao_transp"_s);
        parametros(u"A"_s, 1, u"cnpj_embarcador_apisullog='99888777000166'"_s);
        // The blanks around the access code are deliberate: the request has to carry 4321 without
        // them, as the send test checks.
        api(1, peer.url(), u"usuario"_s, u"s3nh@Secreta"_s, u" 4321 "_s);
        recurso(1, u"SMP"_s, u"smp"_s);

        host->exec(u"UPDATE velka_fis.empresa SET razao_social = 'Frigorífico Um', endereco = "
                   u"'Rua da Fábrica', numero = '10', cidade = 'Cuiabá', uf = 'MT', cep = "
                   u"'78000000' WHERE codigo_empresa = 1"_s);
        host->exec(u"INSERT INTO velka_ven.tipo_operacao_transp (id_tipo_operacao_transp, "
                   u"codigo_integracao_apisullog) VALUES (1, 3)"_s);
        host->exec(u"INSERT INTO velka_ven.transportadora (sequencial_transportadora, cgc) VALUES "
                   u"(40, '12345678000199')"_s);
        host->exec(
            u"INSERT INTO velka_fro.tipo_frota (codigo_tipo, descricao) VALUES (3, 'Truck')"_s);
        // The three plates are written in three ways, with a hyphen, with a blank and plain,
        // because the request must carry them with letters and digits only.
        host->exec(
            u"INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, "
            u"placa_carreta, placa_carreta2, codigo_tipo, rastreador, id_fabricante, "
            u"id_tipo_comunicacao) VALUES (10, 'ABC-1234', 'DEF 5678', 'GHI9012', 3, 'R-77', "
            u"12, 2)"_s);
        host->exec(u"INSERT INTO velka_ven.entidade (id_entidade, cpf_cnpj, tipo_entidade) VALUES "
                   u"(300, '11122233344', 'F')"_s);
        host->exec(
            u"INSERT INTO velka_rh.funcionario (codigo_funcionario, nome, id_entidade) VALUES "
            u"(30, 'João Motorista', 300)"_s);
        // Each client stands for a case: 20 has a full address and a cedilla in its name, 21 has
        // no street number, 22 lies abroad with state EX, and 23 belongs to the cancelled order.
        host->exec(
            u"INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, cgc, endereco, "
            u"numero, bairro, cidade, uf, cep) VALUES "
            u"(20, 'AÇOUGUE VINTE', '22.222.222/0001-22', 'Rua A', '5', 'Centro', 'Sinop', "
            u"'MT', '78550-000'), "
            u"(21, 'MERCADO VINTE E UM', '33.333.333/0001-33', 'Rua B', NULL, 'Sul', 'Sorriso', "
            u"'MT', '78890-000'), "
            u"(22, 'IMPORTADORA', NULL, 'Calle 1', '1', 'X', 'Asunción', 'EX', NULL), "
            u"(23, 'CANCELADO', NULL, 'Rua C', '3', 'Y', 'Lucas', 'MT', NULL)"_s);
        host->exec(u"INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa, "
                   u"codigo_veiculo, codigo_motorista, sequencial_transportadora, data_saida, "
                   u"horario_saida, observacoes, id_tipo_operacao_transp) VALUES "
                   u"(500, 1, 10, 30, 40, '2026-03-10', '08:30:00', 'Carga refrigerada', 1)"_s);
        // Orders 600 to 603 go to clients 20 to 23 in loading order 1 to 4. The last one has
        // situation C, so it must give no place in the request.
        host->exec(
            u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
            u"data_emissao, sequencial_romaneio, ordem_carregamento, situacao) VALUES "
            u"(600, 1, 20, now(), 500, 1, 'F'), (601, 1, 21, now(), 500, 2, 'F'), "
            u"(602, 1, 22, now(), 500, 3, 'F'), (603, 1, 23, now(), 500, 4, 'C')"_s);
        // Both invoices belong to order 600 and add up to 150.25. Order 601 has none, which is the
        // case of a place without a value.
        host->exec(u"INSERT INTO velka_mat.nota_saida (sequencial_nota_saida, codigo_empresa, "
                   u"sequencial_romaneio, sequencial_pedido, valor_total) VALUES "
                   u"(700, 1, 500, 600, 100.25), (701, 1, 500, 600, 50)"_s);

        // Answers through a function and not with a fixed reply, so a change to insere, busca or
        // cancela inside a test takes effect at the next request.
        peer.route("POST", "/ApisulLog.Integracao.SMP.svc",
            [this](const fake::RecordedRequest &r) { return soapReply(answer(r)); });
        form->vSequencialRomaneio = 500;
        form->show();
    }

    // Stores the service address in the settings file. The sync writes it to disk at once, so that
    // another reader of the file finds it; a test may call this again to move to another server.
    void enderecoServico(const QString &address)
    {
        QSettings ini(settingsDir.path() + u"/lib.ini"_s, QSettings::IniFormat);
        ini.setValue(u"apisulLog/address"_s, address);
        ini.sync();
    }

    // Picks the answer by the operation at the end of the SOAPAction header. The header value is
    // enclosed in quotes, hence the quote in the compared text. Whatever is neither InsereSMP nor
    // BuscaSMP gets the cancellation's answer.
    QByteArray answer(const fake::RecordedRequest &r)
    {
        const QByteArray action = r.header("SOAPAction");
        if (action.endsWith("InsereSMP\"")) return envelope("InsereSMP", insere);
        if (action.endsWith("BuscaSMP\"")) return envelope("BuscaSMP", busca);
        return envelope("CancelaSMP", cancela);
    }

    QByteArray lastBody() const { return peer.lastRequest().body; }
    // Status and request number of the load list in one text. A list without a request reads "0
    // -"; after a send that was accepted it reads "7 4711/2026", the number before the slash and
    // the year after it.
    QString romaneio()
    {
        return scalar(u"SELECT COALESCE(status_monitoramento, 0) || ' ' || "
                      u"COALESCE(id_integracao_apisul, '-') FROM velka_ven.romaneio"_s);
    }

    fake::HttpPeer peer;
    // An accepted request without any success message.
    QByteArray insere = "<a:TransacaoOk>true</a:TransacaoOk><a:AnoSMP>2026</a:AnoSMP>"
                        "<a:IdSMP>99</a:IdSMP><a:NumeroSMP>4711</a:NumeroSMP>";
    // Status lies in a different namespace from the members around it, so it declares its own.
    QByteArray busca
        = "<a:TransacaoOk>true</a:TransacaoOk><a:SMP><Status "
          "xmlns=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo\">"
          "Cancelada</Status></a:SMP>";
    // TransacaoOk says that the call was carried out, SMPCancelada that the request really was
    // cancelled; the two can differ.
    QByteArray cancela = "<a:TransacaoOk>true</a:TransacaoOk><a:SMPCancelada>true</a:SMPCancelada>";
};

// Follows a send from the click to the stored number: the request and its schema, the contents
// drawn from the rows of SetUp, the state of the load list and the log. A second click then has to
// send nothing.
TEST_F(Apisul, EnviaSendsTheRequestTheSchemaAcceptsAndKeepsItsNumber)
{
    form->btn_EnviaClick();
    ASSERT_EQ(peer.requests().size(), 1) << lines().join(u'\n').toStdString();
    EXPECT_EQ(peer.lastRequest().header("SOAPAction"), "\"http://tempuri.org/ISMP/InsereSMP\"");

    // The schema is written by the same registrations that write the request, so this shows that
    // the two agree with each other, in the order of the elements too.
    QTemporaryDir dir;
    const QString schema
        = soap::writeSchemas(ApisulLogProd::ISMP::soapInterface(), dir.filePath(u"smp"_s));
    const fake::Validation v = fake::validateWithXmllint(schema, lastBody());
    EXPECT_TRUE(v.valid) << v.output.toStdString() << lastBody().toStdString();

    const QString body = QString::fromUtf8(lastBody());
    // The stored value is " 4321 ", so the code has been trimmed.
    EXPECT_TRUE(body.contains(u"<token>4321</token>"_s));
    EXPECT_TRUE(body.contains(u"DataInicioViagem>2026-03-10T08:30:00<"_s)) << body.toStdString();
    EXPECT_TRUE(body.contains(u"IdTipoOperacao>3<"_s));
    EXPECT_TRUE(body.contains(u"CNPJEmbarcador>99888777000166<"_s));
    EXPECT_TRUE(body.contains(u"Observacao>Carga refrigerada<"_s));
    // Tractor and two trailers; only the tractor carries its tracker.
    EXPECT_EQ(body.count(u"Placa>"_s) / 2, 3);
    EXPECT_TRUE(body.contains(u"Placa>ABC1234<"_s));
    EXPECT_TRUE(body.contains(u"Placa>DEF5678<"_s));
    EXPECT_EQ(body.count(u"IdTipoClassificacao>1<"_s), 1);
    EXPECT_EQ(body.count(u"IdTipoClassificacao>2<"_s), 2);
    EXPECT_EQ(body.count(u"Numero>R-77<"_s), 1);
    EXPECT_TRUE(body.contains(u"NumeroDocumento>11122233344<"_s));
    // Origin first (type 1, no cargo), then the places in descending loading order; abroad and
    // cancelled orders add none.
    EXPECT_EQ(body.count(u"IdTipoPontoSMP>1<"_s), 1);
    EXPECT_EQ(body.count(u"IdTipoPontoSMP>2<"_s), 2);
    const qsizetype origem = body.indexOf(u"Identificador>1 - Frigorífico Um<"_s);
    const qsizetype vinteUm = body.indexOf(u"Identificador>21 - MERCADO VINTE E UM<"_s);
    // The cedilla of AÇOUGUE is sent as a plain C here, while the company's name above keeps its
    // accent. The position matters as well: order 601 with client 21 has loading order 2 and so
    // comes before client 20 with loading order 1.
    const qsizetype vinte = body.indexOf(u"Identificador>20 - ACOUGUE VINTE<"_s);
    EXPECT_TRUE(origem >= 0 && origem < vinteUm && vinteUm < vinte) << body.toStdString();
    EXPECT_FALSE(body.contains(u"IMPORTADORA"_s));
    EXPECT_FALSE(body.contains(u"CANCELADO"_s));
    EXPECT_TRUE(body.contains(u"Endereco>Rua da Fábrica,10<"_s));
    EXPECT_TRUE(body.contains(u"Endereco>Rua A,5<"_s));
    EXPECT_EQ(body.count(u"Projeto>DEMAIS PERCURSOS<"_s), 2);
    // The sum of the two invoices of the order, 100.25 and 50.
    EXPECT_TRUE(body.contains(u"ValorCarga>150.25<"_s));
    // The text is found in the opening and in the closing tag, so two hits are one element.
    EXPECT_EQ(body.count(u"ValorCarga>"_s), 2); // the place without invoices sends no value

    // Accepted without success messages: the number is kept all the same.
    EXPECT_EQ(romaneio(), u"7 4711/2026"_s);
    EXPECT_EQ(lines().last(), u"SMP Inserido"_s);
    const auto row = logRows().last();
    EXPECT_EQ(row.recurso, u"SMP"_s);
    EXPECT_EQ(row.identificador, u"InsereSMP INCLUSÃO"_s);
    EXPECT_EQ(row.chave, u"500"_s);
    EXPECT_EQ(row.situacao, u"Integração Concluida"_s);
    // The access code never reaches the log; the response logged is the service's answer.
    EXPECT_FALSE(row.envio.contains(u"4321"_s)) << row.envio.toStdString();
    EXPECT_TRUE(row.envio.contains(u"<token>******</token>"_s));
    EXPECT_TRUE(row.retorno.contains(u"InsereSMPResponse"_s));
    EXPECT_FALSE(row.retorno.contains(u"Enviando Romaneio"_s));

    // The first request is forgotten, so that an empty list proves that the second click sent
    // nothing. The stored number is what stops it.
    peer.clearRequests();
    form->btn_EnviaClick();
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_EQ(lines().last(), u"Romaneio já possui SMP"_s);
}

// A refusal is a regular answer with TransacaoOk false, not a fault. It is logged as pending on
// the client's side, whereas faults and failures before the send are logged as pending on the
// server's side.
TEST_F(Apisul, ARefusalShowsTheServicesMessagesAndChangesNothing)
{
    insere = "<a:MensagensErro><a:RetornoMensagem><Codigo xmlns=\"http://schemas.datacontract.org/"
             "2004/07/ApisulLog.Modelo.Retorno\">10</Codigo><Mensagem xmlns=\"http://"
             "schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\">Placa inválida</Mensagem>"
             "</a:RetornoMensagem></a:MensagensErro><a:TransacaoOk>false</a:TransacaoOk>";
    form->btn_EnviaClick();
    // The line is put together from the code and the text of the message and has to appear in red.
    EXPECT_EQ(colourOf(u"Código: 10 - Mensagem: Placa inválida"_s),
        TF_IntegracaoMonitoramentoViagens::clVermelho());
    EXPECT_EQ(romaneio(), u"0 -"_s);
    const auto row = logRows().last();
    EXPECT_EQ(row.situacao, u"Integração Pendente (Cliente)"_s);
    EXPECT_TRUE(row.retorno.contains(u"Placa inválida"_s));
}

// When the service reports the request as cancelled, the load list is freed: status and number go,
// and it can be sent again.
TEST_F(Apisul, BuscaReleasesARequestTheServiceCancelled)
{
    host->exec(
        u"UPDATE velka_ven.romaneio SET status_monitoramento = 7, id_integracao_apisul = '4711/2026'"_s);
    form->btnCorrigeClick();
    const QString body = QString::fromUtf8(lastBody());
    // The stored 4711/2026 has to be taken apart again, into the number and the year of the
    // look-up.
    EXPECT_TRUE(body.contains(u"NumeroSMP>4711<"_s) && body.contains(u"AnoSMP>2026<"_s))
        << body.toStdString();
    QTemporaryDir dir;
    const fake::Validation v = fake::validateWithXmllint(
        soap::writeSchemas(ApisulLogProd::ISMP::soapInterface(), dir.filePath(u"smp"_s)),
        lastBody());
    EXPECT_TRUE(v.valid) << v.output.toStdString();
    EXPECT_EQ(romaneio(), u"0 -"_s);
    EXPECT_TRUE(lines().contains(u"Update concluído"_s));
    EXPECT_EQ(logRows().last().identificador, u"BuscaSMP INCLUSÃO"_s);
}

// The call succeeded but the answer has no SMP element, so there is no status to go by. The stored
// number has to stay, because nothing shows that the request is gone.
TEST_F(Apisul, BuscaWithoutTheRequestInItsAnswerIsAnErrorNotACrash)
{
    host->exec(
        u"UPDATE velka_ven.romaneio SET status_monitoramento = 7, id_integracao_apisul = '4711/2026'"_s);
    busca = "<a:TransacaoOk>true</a:TransacaoOk>";
    form->btnCorrigeClick();
    EXPECT_TRUE(lines().contains(u"Erro: A resposta da busca não trouxe o SMP"_s));
    EXPECT_EQ(romaneio(), u"7 4711/2026"_s);
    EXPECT_EQ(logRows().first().situacao, u"Integração Pendente (Servidor)"_s);
}

// Clicks twice with different answers. Only SMPCancelada decides: with false the load list keeps
// its number although TransacaoOk is true, with true it is released.
TEST_F(Apisul, CancelaReleasesTheRequestWhenTheServiceConfirms)
{
    host->exec(
        u"UPDATE velka_ven.romaneio SET status_monitoramento = 7, id_integracao_apisul = '4711/2026'"_s);
    cancela = "<a:TransacaoOk>true</a:TransacaoOk><a:SMPCancelada>false</a:SMPCancelada>";
    // The confirmation has to be answered for each click, so the answer is given again before the
    // second one.
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    EXPECT_EQ(romaneio(), u"7 4711/2026"_s);
    EXPECT_EQ(logRows().last().situacao, u"Integração Pendente (Cliente)"_s);

    // Takes effect without a new route, as the fixture reads the member at each request.
    cancela = "<a:TransacaoOk>true</a:TransacaoOk><a:SMPCancelada>true</a:SMPCancelada>";
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    EXPECT_TRUE(QString::fromUtf8(lastBody()).contains(u"CancelaSMP"_s));
    EXPECT_EQ(romaneio(), u"0 -"_s);
    EXPECT_EQ(lines().last(), u"Cancelamento SMP Concluído"_s);
    EXPECT_EQ(logRows().last().identificador, u"CancelamentoSMP INCLUSÃO"_s);
}

// Cancela asks first; only Yes runs it. Envia and Resolve ask nothing.
TEST_F(Apisul, CancelaRunsOnlyOnYes)
{
    host->exec(
        u"UPDATE velka_ven.romaneio SET status_monitoramento = 7, id_integracao_apisul = '4711/2026'"_s);
    script.answer(ui::Button::No);
    form->btnCancelaClick();
    EXPECT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_TRUE(lines().isEmpty()) << lines().join(u'\n').toStdString();
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(romaneio(), u"7 4711/2026"_s);

    // Forgets the question of the cancellation, so that an empty list shows that the look-up asked
    // nothing.
    script.messages.clear();
    form->btnCorrigeClick();
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(lastBody()).contains(u"BuscaSMP"_s));
}

// Both operations have to break off when the server's certificate is not trusted, before any
// request reaches it.
TEST_F(Apisul, BuscaAndCancelaVerifyTheServersCertificate)
{
    fake::HttpPeer untrusted({ fake::HttpPeer::Tls::Untrusted });
    // This answer would report the request as cancelled. Were the connection accepted, the look-up
    // would free the load list and the check on its state would fail too.
    untrusted.route(
        "POST", "/ApisulLog.Integracao.SMP.svc", soapReply(envelope("BuscaSMP", busca)));
    enderecoServico(u"https://127.0.0.1:"_s + QString::number(untrusted.port()));
    host->exec(
        u"UPDATE velka_ven.romaneio SET status_monitoramento = 7, id_integracao_apisul = '4711/2026'"_s);
    form->btnCorrigeClick();
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    EXPECT_TRUE(untrusted.requests().isEmpty());
    EXPECT_EQ(romaneio(), u"7 4711/2026"_s);
    // Each of the two operations has to show one error line of its own, so neither may fail
    // silently.
    int erros = 0;
    for (const QString &l : lines())
        if (l.startsWith(u"Erro: "_s)) ++erros;
    EXPECT_EQ(erros, 2) << lines().join(u'\n').toStdString();
}

// With false the given address becomes the endpoint. With true and no address, the location of the
// service description is set instead, together with the service and port names to look for in it.
TEST(ApisulFactory, TheAddressSettingGivesEndpointAndWsdl)
{
    ApisulLogProd::initialization();
    soap::THTTPRIO rio;
    ApisulLogProd::GetISMP(false, u"http://a/b.svc"_s, &rio);
    EXPECT_EQ(rio.URL, u"http://a/b.svc"_s);
    ApisulLogProd::GetISMP(true, {}, &rio);
    EXPECT_TRUE(rio.WSDLLocation.endsWith(u"/ApisulLog.Integracao.SMP.svc?singleWsdl"_s));
    EXPECT_EQ(rio.Service, u"SMP"_s);
    EXPECT_EQ(rio.Port, u"BasicHttpBinding_ISMP"_s);
}

} // namespace

namespace {

TEST_F(Apisul, AFaultOfTheSendIsShownAndLoggedWithoutTheAccessCode)
{
    // Takes the place of the route from SetUp for the same path. A fixed reply is enough here, as
    // the test sends one kind of request.
    peer.route("POST", "/ApisulLog.Integracao.SMP.svc",
        fake::Reply(500, { { "Content-Type", "text/xml; charset=utf-8" } },
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
            "<faultcode>s:Client</faultcode><faultstring>Token inválido</faultstring></s:Fault>"
            "</s:Body></s:Envelope>"));
    form->btn_EnviaClick();
    // The text of the fault has to reach the user within the error line, not only the fact that
    // something failed.
    bool erro = false;
    for (const QString &l : lines())
        erro = erro || (l.startsWith(u"Erro: "_s) && l.contains(u"Token inválido"_s));
    EXPECT_TRUE(erro) << lines().join(u'\n').toStdString();
    EXPECT_EQ(romaneio(), u"0 -"_s);
    const auto rows = logRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().identificador, u"InsereSMP INCLUSÃO"_s);
    EXPECT_EQ(rows.first().situacao, u"Integração Pendente (Servidor)"_s);
    // The failing path writes its log rows too, and neither the access code nor the password may
    // stand in one of them.
    for (const auto &r : rows) {
        EXPECT_FALSE(r.envio.contains(u"4321"_s)) << r.envio.toStdString();
        EXPECT_FALSE(r.envio.contains(u"s3nh@Secreta"_s));
    }
}

// The hidden ApisulLog buttons end as Envia does: a failed send shows its line and leaves the
// operation's row as well as the step's.
TEST_F(Apisul, TheHiddenButtonsShowAndLogAFailureAsEnviaDoes)
{
    peer.route("POST", "/ApisulLog.Integracao.SMP.svc",
        fake::Reply(500, { { "Content-Type", "text/xml; charset=utf-8" } },
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
            "<faultcode>s:Client</faultcode><faultstring>Token inválido</faultstring></s:Fault>"
            "</s:Body></s:Envelope>"));
    // Pairs a name for the trace with the click itself, so the same checks run for the visible and
    // the hidden button.
    struct Botao {
        const char *label;
        std::function<void()> clicar;
    };
    const Botao botoes[] = { { "Envia", [&] { form->btn_EnviaClick(); } },
        { "Envia Apisul", [&] { form->btnApisulEnviaClick(); } } };
    for (const Botao &b : botoes) {
        SCOPED_TRACE(b.label);
        // Empties the log before each click. Otherwise the second button would find the rows of
        // the first and the count of two would not hold.
        host->exec(u"TRUNCATE velka_mat.integracao_log"_s);
        b.clicar();
        EXPECT_TRUE(form->vErro);
        const auto rows = logRows();
        ASSERT_EQ(rows.size(), 2);
        for (const auto &r : rows)
            EXPECT_EQ(r.situacao, u"Integração Pendente (Servidor)"_s);
    }
}

// The request takes the access code as an integer, so abc has to be rejected before anything is
// sent, with a line that tells the user where to correct it.
TEST_F(Apisul, AnAccessCodeThatIsNoNumberSendsNothing)
{
    host->exec(u"UPDATE velka_mat.integracao_api SET token = 'abc'"_s);
    form->btn_EnviaClick();
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_TRUE(lines().contains(
        u"Erro: O token da API ApisulLog no Cadastro de API não é um número inteiro. Corrija o token no Cadastro de API."_s));
    EXPECT_EQ(logRows().last().situacao, u"Integração Pendente (Servidor)"_s);
}

// The look-up itself succeeds, so its log row is complete and the status is shown in green. Only a
// cancelled request frees the load list; any running one keeps its number.
TEST_F(Apisul, BuscaOfARequestStillRunningChangesNothing)
{
    host->exec(
        u"UPDATE velka_ven.romaneio SET status_monitoramento = 7, id_integracao_apisul = '4711/2026'"_s);
    // Changes only the status text and leaves the rest of the default answer as it is.
    busca.replace("Cancelada", "Em andamento");
    form->btnCorrigeClick();
    EXPECT_EQ(romaneio(), u"7 4711/2026"_s);
    EXPECT_EQ(colourOf(u"Em andamento"_s), TF_IntegracaoMonitoramentoViagens::clVerde());
    EXPECT_EQ(logRows().last().situacao, u"Integração Concluida"_s);
}

// Without its resource row the send stops before the network and tells the user that the resource
// is missing from the configuration; the load list stays as it was.
TEST_F(Apisul, WithoutTheSmpResourceNothingIsSent)
{
    host->exec(u"DELETE FROM velka_mat.integracao_recurso WHERE nome_recurso = 'SMP'"_s);
    form->btn_EnviaClick();
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_TRUE(
        lines().contains(u"Atenção, recurso login não parametrizado no Console de Integração"_s));
    EXPECT_EQ(romaneio(), u"0 -"_s);
}

// The load list of SetUp has no number yet, so there is nothing to look up or cancel. The same
// line is expected once for each button, even though the cancellation was confirmed.
TEST_F(Apisul, LookUpAndCancelOfALoadListWithoutRequestSendNothing)
{
    form->btnCorrigeClick();
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_EQ(lines().count(u"Romaneio não possui SMP, necessita ser enviado"_s), 2);
}

} // namespace

namespace {

// The binding on its own: messages written from the registrations, checked by xmllint.
class SmpBinding : public ::testing::Test {
protected:
    // The registrations are made once for the suite, before SetUp asks for the schema that is
    // written from them.
    static void SetUpTestSuite()
    {
        ApisulLogProd::initialization();
        ApisulLog::initialization();
    }
    void SetUp() override
    {
        rio.URL = peer.url(u"/smp"_s).toString();
        ASSERT_TRUE(dir.isValid());
        // Written anew for each test, since the folder that holds it belongs to the test and is
        // deleted with it.
        schema = soap::writeSchemas(ApisulLogProd::ISMP::soapInterface(), dir.filePath(u"smp"_s));
    }
    // Sets the reply for the calls that follow. The op has to be the operation called, because the
    // names of the response elements are made from it.
    void answer(const QByteArray &op, const QByteArray &members)
    {
        peer.route("POST", "/smp", soapReply(envelope(op, members)));
    }
    QString body() const { return QString::fromUtf8(peer.lastRequest().body); }
    // Looks only at the last request, so a test with several calls has to check each one before
    // making the next.
    void valid()
    {
        const fake::Validation v = fake::validateWithXmllint(schema, peer.lastRequest().body);
        EXPECT_TRUE(v.valid) << v.output.toStdString() << peer.lastRequest().body.toStdString();
    }

    fake::HttpPeer peer;
    soap::THTTPRIO rio;
    QTemporaryDir dir;
    QString schema;
};

// A member that was never assigned is left out of the message altogether, which is different from
// being sent as 0 or as an empty text. The same distinction holds for answers: specified tells
// whether an element came, and value can still be read when it did not.
TEST_F(SmpBinding, MembersNeverWrittenTravelNotAtAll)
{
    answer("InsereSMP", "<a:TransacaoOk>true</a:TransacaoOk>");
    ApisulLogProd::SMPModeloIntegracao smp;
    const auto r = rio.as<ApisulLogProd::ISMP>()->InsereSMP(7, &smp);
    valid();
    EXPECT_FALSE(body().contains(u"AnoSMP"_s));
    EXPECT_FALSE(body().contains(u"IdSMP"_s));
    EXPECT_FALSE(body().contains(u"Status"_s));
    EXPECT_TRUE(r->TransacaoOk.value());
    // An answer without success messages leaves them unset.
    EXPECT_FALSE(r->MensagensSucesso.specified());
    EXPECT_TRUE(r->MensagensSucesso.value().empty());
}

// The type with the suffix 2 and the one without it have to give exactly the same bytes for the
// same values, so callers may use either.
TEST_F(SmpBinding, ElementAndTypeClassesWriteTheSameRequest)
{
    answer("BuscaSMP", "<a:TransacaoOk>false</a:TransacaoOk>");
    auto smp = rio.as<ApisulLogProd::ISMP>();
    ApisulLogProd::BuscaSMPModeloIntegracao elemento;
    elemento.NumeroSMP = 4711;
    elemento.AnoSMP = qint16(2026);
    smp->BuscaSMP(1, &elemento);
    // Kept in a variable because body reads the last request, which the second call replaces.
    const QString primeiro = body();
    valid();
    ApisulLogProd::BuscaSMPModeloIntegracao2 tipo;
    tipo.NumeroSMP = 4711;
    tipo.AnoSMP = qint16(2026);
    smp->BuscaSMP(1, &tipo);
    EXPECT_EQ(body(), primeiro);
    EXPECT_EQ(peer.lastRequest().header("SOAPAction"), "\"http://tempuri.org/ISMP/BuscaSMP\"");
}

// In a list every entry is an element named after the schema's item, so the suffix 2 of the
// classes must not show in the message. Points contain a list of cargoes, which checks the rule at
// two levels.
TEST_F(SmpBinding, ListsOfPointsCarryTheirItemNames)
{
    answer("InserePontoSMP", "<a:TransacaoOk>true</a:TransacaoOk>");
    ApisulLogProd::ArrayOfSMPPontoModeloIntegracao pontos;
    auto p = std::make_unique<ApisulLogProd::SMPPontoModeloIntegracao2>();
    p->Identificador = u"1 - Origem"_s;
    ApisulLogProd::ArrayOfSMPPontoCargaModeloIntegracao cargas;
    auto c = std::make_unique<ApisulLogProd::SMPPontoCargaModeloIntegracao2>();
    // Made from text, so 10.50 does not pass through a binary floating-point number.
    c->ValorCarga = soap::decimal(u"10.50"_s);
    cargas.push_back(std::move(c));
    // The lists own their entries, so everything is moved: the cargo into its list, that list into
    // the point, and the point into the list of points. None of these variables may be used
    // afterwards.
    p->Cargas = std::move(cargas);
    pontos.push_back(std::move(p));
    rio.as<ApisulLogProd::ISMP>()->InserePontoSMP(1, pontos, 99);
    valid();
    EXPECT_TRUE(body().contains(u"SMPPontoModeloIntegracao>"_s));
    EXPECT_TRUE(body().contains(u"SMPPontoCargaModeloIntegracao>"_s));
    EXPECT_TRUE(body().contains(u"<idSMP>99</idSMP>"_s)) << body().toStdString();
}

// The members of the base point come first in alphabetical order and those the derived class adds
// follow. That is why StatusPonto stands after TempoPermanencia, although S sorts before T.
TEST(SmpClasses, AReprogrammedPointWritesThePointsMembersFirst)
{
    const auto &names
        = ApisulLogProd::SMPPontoReprogramacaoModeloIntegracao2::soapMeta().memberNames();
    ASSERT_EQ(names.size(), 24u);
    EXPECT_EQ(names.front(), u"Apelido"_s);
    EXPECT_EQ(names[names.size() - 2], u"TempoPermanencia"_s);
    EXPECT_EQ(names.back(), u"StatusPonto"_s);
    // Capitals sort before small letters.
    EXPECT_EQ(names[2], u"CEP"_s);
    // The comparison is by character code: in CEP the second letter is E, 69, in Cargas it is a,
    // 97, so CEP comes first. An order that ignored case would put Cargas before CEP.
    EXPECT_EQ(names[4], u"Cargas"_s);
}

} // namespace

namespace {

// Answers of a failing or hostile ApisulLog to the send. Each one is an error shown in red and
// logged; the load list keeps no request.
struct ApisulHostil {
    const char *label;
    // A function and not a finished reply, so each case can build its answer step by step and does
    // so only when asked.
    std::function<fake::Reply()> resposta;
};

const ApisulHostil kApisulHostil[] = {
    { "an error page with status 200",
        [] {
            // Status 200 alone must not count as success when the body is no SOAP message.
            return fake::Reply(
                200, { { "Content-Type", "text/html" } }, "<html><body>manutenção</body></html>");
        } },
    { "a server error without a fault",
        [] {
            // There is no fault to take a text from, so the error has to be made from the HTTP
            // failure itself.
            return fake::Reply(500, { { "Content-Type", "text/html" } }, "<html>Erro</html>");
        } },
    { "a redirect to another host",
        [] {
            return fake::Reply(
                302, { { "Location", "http://127.0.0.2:9/ApisulLog.Integracao.SMP.svc" } });
        } },
    { "an empty answer", [] { return soapReply({}); } },
    { "an envelope cut short",
        [] { return soapReply(envelope("InsereSMP", "<a:TransacaoOk>true</a:Transac")); } },
    { "a number past any integer",
        [] {
            // Everything but NumeroSMP is valid, so the case fails on that one value: it has more
            // digits than a signed 64-bit integer can hold. It must not be cut to some other
            // number and stored.
            return soapReply(envelope("InsereSMP",
                "<a:TransacaoOk>true</a:TransacaoOk><a:AnoSMP>2026</a:AnoSMP>"
                "<a:IdSMP>99</a:IdSMP><a:NumeroSMP>99999999999999999999999</a:NumeroSMP>"));
        } },
    { "a boolean that is no boolean",
        [] {
            // The text is neither true nor false, nor 1 or 0, so it must not be read as either an
            // acceptance or a plain refusal.
            return soapReply(envelope(
                "InsereSMP", "<a:TransacaoOk>talvez</a:TransacaoOk><a:NumeroSMP>1</a:NumeroSMP>"));
        } },
    { "no answer",
        [] {
            // Announces 1000 bytes, sends the 11 of an opened tag and closes the connection, so
            // the client sees the transfer break off in the middle.
            fake::Reply r(200, { { "Content-Length", "1000" } }, "<s:Envelope");
            r.close = true;
            return r;
        } },
};

// The parameter is an index into kApisulHostil. The full fixture is set up for every index, so
// each case starts with a load list without a request.
class ApisulCaso : public Apisul, public ::testing::WithParamInterface<size_t> { };

// The DISABLED_ prefix keeps GoogleTest from running these cases in a normal run; the test at the
// end starts them in a child process, where a crash cannot take the other tests with it.
TEST_P(ApisulCaso, DISABLED_HostileAnswer)
{
    const ApisulHostil &c = kApisulHostil[GetParam()];
    // Replaces the route of SetUp. The case is captured by reference, which holds because the
    // table exists for the whole run.
    peer.route("POST", "/ApisulLog.Integracao.SMP.svc",
        [&c](const fake::RecordedRequest &) { return c.resposta(); });
    form->btn_EnviaClick();
    EXPECT_EQ(romaneio(), u"0 -"_s);
    EXPECT_TRUE(linhaVermelha(u"Erro: "_s, true)) << lines().join(u'\n').toStdString();
    ASSERT_FALSE(logRows().isEmpty());
    // The exact situation may differ between the cases, but none of them may be logged as
    // completed.
    EXPECT_NE(logRows().first().situacao, u"Integração Concluida"_s);
}

// The range stops before its upper bound, so the indexes run from 0 to the last entry and a case
// added to the table is picked up here by itself.
INSTANTIATE_TEST_SUITE_P(Casos, ApisulCaso, ::testing::Range<size_t>(0, std::size(kApisulHostil)));

// The filter spells out the prefix, the suite and the test name, so renaming one of them has to be
// repeated here. The number of table entries is passed along as the expected count.
TEST(ApisulHostil, EachAnswerIsAnErrorInAChildProcess)
{
    childtest::expectPasses("Casos/ApisulCaso.DISABLED_HostileAnswer/*", std::size(kApisulHostil));
}

} // namespace
