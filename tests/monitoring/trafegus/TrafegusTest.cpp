// Trafegus: the registry of vehicle, driver, assistant and carrier, the trip, its effect and its
// cancellation, against a fake Trafegus. The operations run as an opener of one trip would start
// them: the load list set on the form, then the Envia, Resolve and Cancela buttons.
#include "monitoring/Trafegus.h"
#include "tests/monitoring/integracao/MonitoringFixture.h"
#include "tests/support/ChildProcess.h"

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <memory>

using namespace monitoringtest;
using Json = nlohmann::ordered_json;

namespace {

// Wraps a body as a JSON answer with any status. The body goes out as given, so a scenario can
// pair a well-formed JSON text with a failing status, or send bodies nested far too deep.
fake::Reply json(int status, const QByteArray &body)
{
    return fake::Reply(status, { { "Content-Type", "application/json" } }, body);
}

// The raw string begins with a space, and the bodies of the PUT are compared byte for byte with
// this constant. Trimming that space here would make the comparisons fail although the JSON is the
// same.
const QByteArray kEfetiva = R"( {"status_viagem": {"id_novo_status": 1}})";
const QByteArray kCancela = R"( {"status_viagem": {"id_novo_status": 2}})";

// Fixture shared by the scenarios: one load list (500) with its parties in the database, a fake
// Trafegus with default answers, a fixed clock and an open form. A scenario changes a route or a
// row, presses a button and then reads four places: the requests received, the lines shown, the
// log rows and the load list.
class Trafegus : public MonitoringTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use host, and later form.
        MonitoringTest::SetUp();
        // These tables are filled below with fixed keys. Rows left by an earlier scenario would
        // collide with them or change the sums and counts checked later.
        host->exec(u"TRUNCATE velka_mat.nota_saida, velka_nfe.nota_fiscal, velka_fis.cte, "
                   u"velka_fis.cte_viagem, velka_fis.cte_viagem_pedido, velka_fin.cidade, "
                   u"velka_ven.transportadora, velka_ven.entidade, velka_rh.funcionario"_s);
        // The code 123 must come back in the X-App-Trafegus header of each request. It lives in a
        // settings file and not in the database, so it is written again for each scenario.
        aplicacao(u"123"_s);
        // The 77 set here reappears in the trip as viag_pgpg_codigo, and the embarcador number set
        // next as cnpj_emba.
        parametros(u"T"_s, 1, u"codigo_pgr_padrao=77"_s);
        host->exec(
            u"UPDATE velka_ven.parametros SET cnpj_embarcador_trafegus = '99888777000166'"_s);
        api(1, peer.url());
        // Registers the resource names with their paths. The look-up paths end in a slash because
        // the key is appended to them: veiculos/ gives /veiculos/ABC1234. In the last two,
        // :id_viagem is replaced by the trip's id, giving /viagens/VG1/status. Effect and
        // cancellation share that path, so only the body tells them apart.
        for (const auto &[nome, caminho] : std::initializer_list<std::pair<QString, QString>> {
                 { u"BuscarVeiculo"_s, u"veiculos/"_s }, { u"EnviarVeiculo"_s, u"veiculos"_s },
                 { u"BuscarMotorista"_s, u"motoristas/"_s },
                 { u"EnviarMotorista"_s, u"motoristas"_s },
                 { u"BuscarAjudante"_s, u"ajudantes/"_s }, { u"EnviarAjudante"_s, u"ajudantes"_s },
                 { u"BuscarTransportador"_s, u"transportadores/"_s },
                 { u"EnviarTransportador"_s, u"transportadores"_s },
                 { u"InserirViagem"_s, u"viagens"_s },
                 { u"AtualizarViagem"_s, u"viagens/:id_viagem/status"_s },
                 { u"cancelarViagem"_s, u"viagens/:id_viagem/status"_s } })
            recurso(1, nome, caminho);

        // The company becomes the trip's origin. Its cgc is the one client 22 has below, and the
        // expected origin carries that client's coordinates, -15.6 and -56.1. Changing one cgc
        // without the other breaks the pair.
        host->exec(u"UPDATE velka_fis.empresa SET nome_fantasia = 'Frigo Um', endereco = 'Rua da "
                   u"Fábrica', numero = '10', bairro = 'Centro', cidade = 'Cuiabá', uf = 'MT', "
                   u"cep = '78000000', cgc = '11.111.111/0001-11' WHERE codigo_empresa = 1"_s);
        // Only client 20 points to this city, so its stop sends 3550308 in cida_descricao_ibge,
        // while client 21, with no city code, sends an empty text.
        host->exec(u"INSERT INTO velka_fin.cidade (codigo_cidade, nome, uf, codigo_municipio_ibge) "
                   u"VALUES (1, 'São Paulo', 'SP', '3550308')"_s);
        // Client 20 holds the awkward values: accents that the expected vloc_descricao loses (ÇÃO
        // becomes CAO), a street of exactly 60 characters, and a CEP whose hyphen is dropped.
        // Client 21 holds the absent ones: number, coordinates and city code are NULL and must be
        // sent as empty texts, not left out.
        host->exec(
            u"INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, nome_fantazia, cgc, "
            u"endereco, numero, bairro, cidade, uf, cep, latitude, longitude, codigo_cidade) "
            u"VALUES (20, 'Mercado Vinte', 'MERCADO ÇÃO', '22.222.222/0001-22', "
            u"'Avenida das Nações Unidas do Brasil Central e do Sul Paulist', '123', 'Vila', "
            u"'São Paulo', 'SP', '01000-000', -23.5505200, -46.6333080, 1), "
            u"(21, 'Mercado Vinte e Um', 'VINTE E UM', '33.333.333/0001-33', 'Rua B', NULL, "
            u"'Bairro', 'Campinas', 'SP', '13000-000', NULL, NULL, NULL), "
            u"(22, 'Empresa Um Cliente', 'EMPRESA', '11.111.111/0001-11', 'Rua', '1', 'B', "
            u"'C', 'MT', '78000000', -15.6, -56.1, NULL)"_s);
        // The plate is stored with a space on purpose. The look-up and the registration use
        // ABC1234, whereas the trip sends ABC 1234 as stored.
        host->exec(
            u"INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, tipo_rodado, "
            u"uf_placa) VALUES (10, 'ABC 1234', '01', 'MT')"_s);
        // The CPF of a driver or assistant is kept here and reached through id_entidade. That id,
        // 300 for the driver, is also what the driver's log row stores as its key.
        host->exec(u"INSERT INTO velka_ven.entidade (id_entidade, cpf_cnpj) VALUES "
                   u"(300, '11122233344'), (301, '55566677788'), (302, '99900011122')"_s);
        host->exec(
            u"INSERT INTO velka_rh.funcionario (codigo_funcionario, nome, id_entidade) VALUES "
            u"(30, 'João Motorista', 300), (31, 'Pedro Ajudante', 301), "
            u"(32, 'Ana Segunda', 302)"_s);
        // The slash in this cgc is deliberate: it has to reach Trafegus as %2F, otherwise it would
        // split the path of the look-up in two.
        host->exec(
            u"INSERT INTO velka_ven.transportadora (sequencial_transportadora, id_entidade, "
            u"cgc, razao_social) VALUES (40, 400, '12.345.678/0001-99', 'Transportes Lima')"_s);
        // Load list 500 ties the rows above together: vehicle 10, driver 30, first assistant 31
        // and carrier 40. The polyline travels unchanged as the trip's coordenadas.
        host->exec(
            u"INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa, "
            u"codigo_veiculo, codigo_motorista, codigo_entregador, sequencial_transportadora, "
            u"polyline_roteirizador) VALUES (500, 1, 10, 30, 31, 40, 'abc~def')"_s);
        // Two orders give two stops, listed by loading order: client 20, then client 21. The
        // expected destination is client 20 again.
        host->exec(
            u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
            u"data_emissao, sequencial_romaneio, ordem_carregamento) VALUES "
            u"(600, 1, 20, now(), 500, 1), (601, 1, 21, now(), 500, 2)"_s);
        // The value of the trip's load is the sum of these notes: 1500.5 + 99.99 = 1600.49, sent
        // as a text with two decimals.
        host->exec(
            u"INSERT INTO velka_mat.nota_saida (sequencial_nota_saida, codigo_empresa, "
            u"sequencial_romaneio, sequencial_pedido, codigo_cliente, uf, uf_dest, valor_total) "
            u"VALUES (700, 1, 500, 600, 20, 'MT', 'MT', 1500.5), "
            u"(701, 1, 500, 601, 21, 'MT', 'MT', 99.99)"_s);
        // Only note 700 gets an invoice, so only the stop of client 20 carries conhecimentos. Note
        // 701 still counts in the value of the load.
        host->exec(u"INSERT INTO velka_nfe.nota_fiscal (id_nota_fiscal, sequencial_nota_saida, "
                   u"sequencial_pedido, numero_documento, valor_total, situacao) VALUES "
                   u"(800, 700, 600, 1234, 1500.5, 'A')"_s);
        // This document reaches note 700 through the two link rows below: 900 to 910 to 920. Its
        // number 55 and value 120.5 become vlco_numero and vlco_valor; without the links the stop
        // would have no conhecimentos.
        host->exec(u"INSERT INTO velka_fis.cte (id_cte, numero_documento, situacao, "
                   u"valor_prestacao_servico_total) VALUES (900, 55, 'A', 120.5)"_s);
        host->exec(u"INSERT INTO velka_fis.cte_viagem (id_cte_viagem, id_cte) VALUES (910, 900)"_s);
        host->exec(u"INSERT INTO velka_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, "
                   u"sequencial_nota_saida) VALUES (920, 910, 700)"_s);

        setUpRoutes();

        // A fixed local clock three hours behind UTC.
        monitoring::definirRelogio([] {
            // The trip's times derive from this instant: the start is ten minutes later, 14:15,
            // and the end is one day later, 14:05 on the 11th, both written with the -03:00
            // offset. With the real clock the expected body could not be a constant.
            return QDateTime(QDate(2026, 3, 10), QTime(14, 5, 0), Qt::OffsetFromUTC, -3 * 3600);
        });
        form->vSequencialRomaneio = 500;
        form->show();
    }

    // Trafegus knowing the driver and the carrier, not the vehicle nor the assistant.
    void setUpRoutes()
    {
        peer.route("POST", "/login", json(200, "{}"));
        // Not found arrives as a 200 with a message and no code, so the body decides whether the
        // vehicle is registered next.
        peer.route("GET", "/veiculos/ABC1234", json(200, R"({"mensagem":"nao encontrado"})"));
        peer.route("POST", "/veiculos", json(200, R"({"codigo_veiculo":"V9"})"));
        peer.route("GET", "/motoristas/11122233344", json(200, R"({"codigo":"M1"})"));
        // A second shape of not found: the message is an empty list. It must lead to a
        // registration just as the text for the vehicle does.
        peer.route("GET", "/ajudantes/55566677788", json(200, R"({"mensagem":[]})"));
        // The key that holds the new id differs by party: codigo_embarcador here, codigo_veiculo
        // for the vehicle and cod_viagem, one level down, for the trip.
        peer.route("POST", "/ajudantes", json(200, R"({"codigo_embarcador":"A1"})"));
        // The path is matched in its encoded form, so this route also checks that the slash of the
        // cgc was escaped.
        peer.route("GET", "/transportadores/12.345.678%2F0001-99", json(200, R"({"codigo":"T1"})"));
        peer.route("POST", "/viagens", json(200, R"({"viagem":{"cod_viagem":"VG1"}})"));
        // The accepted answer to a status change is a 201 with the status ok. The failure scenario
        // changes both, to a 200 with the status recebido.
        peer.route("PUT", "/viagens/VG1/status", json(201, R"({"status":"ok"})"));
    }
    // Returns the recorded requests of one method and path in the order they came. An empty list
    // means that nothing of the kind was sent, which many scenarios check; the path must be given
    // encoded and whole.
    QList<fake::RecordedRequest> sent(const QByteArray &method, const QByteArray &path) const
    {
        QList<fake::RecordedRequest> out;
        for (const auto &r : peer.requests())
            if (r.method == method && r.path == path) out << r;
        return out;
    }
    // The argument is pasted into the SELECT, so it may be an expression as well as a column. The
    // scenarios use this for COALESCE, since the status and the trip's id are NULL until a trip is
    // recorded.
    QString romaneio(const QString &column)
    {
        return scalar(
            u"SELECT %1 FROM velka_ven.romaneio WHERE sequencial_romaneio = 500"_s.arg(column));
    }
    // Puts the load list in a given state without going through Envia. The trip's id is written
    // along with the status because the effect and the cancellation need it to build their
    // address.
    void estado(int s, const QString &id = u"VG1"_s)
    {
        host->exec(
            u"UPDATE velka_ven.romaneio SET status_monitoramento = %1, id_viagem_trafegus = '%2'"_s
                .arg(s)
                .arg(id));
    }

    // The Trafegus application code of the library's settings file (empty: none).
    void aplicacao(const QString &codigo)
    {
        // The object is local so that its destructor writes the change to the file before the next
        // operation starts. Keeping it alive longer could leave the library reading the old value.
        QSettings ini(
            QString::fromLocal8Bit(qgetenv("R40718_KP63925_SETTINGS")), QSettings::IniFormat);
        // An empty code removes the key instead of storing an empty text, so that the setting is
        // truly absent.
        if (codigo.isEmpty())
            ini.remove(u"trafegus/codigoAplicacao"_s);
        else
            ini.setValue(u"trafegus/codigoAplicacao"_s, codigo);
    }
    // A member, so each scenario has its own peer: neither the routes nor the recorded requests
    // carry over from one to the next.
    fake::HttpPeer peer;
};

// The whole operation with a mix of parties: vehicle and assistant are looked up, not found and
// registered; driver and carrier are found and left alone. Then the trip is created and put into
// effect, and the ids and the log are checked.
TEST_F(Trafegus, EnviaRegistersWhatTrafegusLacksThenCreatesAndEffectsTheTrip)
{
    form->btn_EnviaClick();

    // Look-ups are GETs of the address and the key, URL-encoded, with an empty object as body.
    ASSERT_EQ(sent("GET", "/veiculos/ABC1234").size(), 1);
    EXPECT_EQ(sent("GET", "/veiculos/ABC1234")[0].body, "{}");
    EXPECT_EQ(sent("GET", "/transportadores/12.345.678%2F0001-99").size(), 1);
    // Goes over the requests received, not a chosen few, so a call added later without the
    // application code or the credentials fails here too.
    for (const auto &r : peer.requests()) {
        SCOPED_TRACE(r.target.toStdString());
        EXPECT_EQ(r.header("X-App-Trafegus"), "123");
        EXPECT_EQ(
            r.header("Authorization"), "Basic " + QByteArray("usuario:s3nh@Secreta").toBase64());
    }
    // Compared as bytes: the order of the members and the absence of spaces are part of what is
    // checked.
    EXPECT_EQ(sent("POST", "/veiculos")[0].body,
        R"({"veiculo":[{"placa":"ABC1234","tipo_veiculo":"3"}]})");
    EXPECT_EQ(sent("POST", "/ajudantes")[0].body,
        R"({"ajudante":[{"cpf_ajudante":"55566677788","nome":"Pedro Ajudante"}]})");
    // Both look-ups answered with a code, M1 and T1, so registering these parties again would be
    // wrong.
    EXPECT_TRUE(sent("POST", "/motoristas").isEmpty());
    EXPECT_TRUE(sent("POST", "/transportadores").isEmpty());

    // The trip is too long to compare as one line. Both sides are parsed and printed again with
    // the same indentation, so a failure shows a readable difference. The ordered JSON type keeps
    // the members in the order received, so a changed order still fails.
    const Json body = Json::parse(sent("POST", "/viagens")[0].body.toStdString());
    // The same street appears in two forms. In locais it is joined with the number and limited to
    // fifty characters: 46 of the street plus ",123". In destino it is whole, all 60 characters,
    // with the number only in its own member. Client 21 has no number, which leaves "Rua B," with
    // its comma. Numbers and coordinates are texts throughout.
    const Json expected = Json::parse(R"({"viagem":[{
        "viag_codigo_externo":"500","viag_ttra_codigo":"1","viag_pgpg_codigo":"77",
        "documento_transportador":"12.345.678/0001-99","cnpj_emba":"99888777000166",
        "viag_valor_carga":"1600.49",
        "veiculos":[{"placa":"ABC 1234"}],"motoristas":[{"cpf_moto":"11122233344"}],
        "viag_previsao_inicio":"2026-03-10T14:15:00.000-03:00",
        "viag_previsao_fim":"2026-03-11T14:05:00.000-03:00",
        "coordenadas":"abc~def",
        "origem":{"vloc_descricao":"Frigo Um","logradouro":"Rua da Fábrica","complemento":"",
            "cep":"78000000","numero":"10","bairro":"Centro","cida_descricao_ibge":"Cuiabá",
            "sigla_estado":"MT","pais":"","refe_latitude":"-15.6","refe_longitude":"-56.1"},
        "locais":[
            {"vloc_descricao":"MERCADO CAO","logradouro":"Avenida das Nações Unidas do Brasil Central e ,123",
             "complemento":"","cep":"01000000","numero":"123","bairro":"Vila",
             "cida_descricao_ibge":"3550308","sigla_estado":"SP","pais":"",
             "refe_latitude":"-23.550520","refe_longitude":"-46.633308",
             "conhecimentos":[{"vlco_numero":"55","vlco_valor":"120.50",
                "notas_fiscais":[{"vnfi_numero":"1234","vnfi_pedido":"600","vnfi_valor":"1500.50"}]}]},
            {"vloc_descricao":"VINTE E UM","logradouro":"Rua B,","complemento":"","cep":"13000000",
             "numero":"","bairro":"Bairro","cida_descricao_ibge":"","sigla_estado":"SP","pais":"",
             "refe_latitude":"","refe_longitude":""}],
        "destino":{"vloc_descricao":"MERCADO CAO",
            "logradouro":"Avenida das Nações Unidas do Brasil Central e do Sul Paulist",
            "complemento":"","cep":"01000000","numero":"123","bairro":"Vila",
            "cida_descricao_ibge":"3550308","sigla_estado":"SP","pais":"",
            "refe_latitude":"-23.550520","refe_longitude":"-46.633308",
            "conhecimentos":[{"vlco_numero":"55","vlco_valor":"120.50",
                "notas_fiscais":[{"vnfi_numero":"1234","vnfi_pedido":"600","vnfi_valor":"1500.50"}]}]}
    }]})");
    EXPECT_EQ(body.dump(2), expected.dump(2));

    // ASSERT, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(sent("PUT", "/viagens/VG1/status").size(), 1);
    EXPECT_EQ(sent("PUT", "/viagens/VG1/status")[0].body, kEfetiva);

    // Status 2 is the effective trip. It shows that the operation went through both steps, since a
    // trip that was only scheduled would be at 1.
    EXPECT_EQ(romaneio(u"status_monitoramento"_s), u"2"_s);
    EXPECT_EQ(romaneio(u"id_viagem_trafegus"_s), u"VG1"_s);
    // V9 comes from the answer to the registration, as the look-up had no code to give.
    EXPECT_EQ(scalar(u"SELECT id_integracao_trafegus FROM velka_fro.equipamento"_s), u"V9"_s);
    // Driver and assistant ids are two registries: neither overwrites the other.
    EXPECT_EQ(scalar(u"SELECT id_motorista_trafegus || '|' || COALESCE(id_ajudante_trafegus, '-') "
                     u"FROM velka_rh.funcionario WHERE codigo_funcionario = 30"_s),
        u"M1|-"_s);
    EXPECT_EQ(scalar(u"SELECT COALESCE(id_motorista_trafegus, '-') || '|' || id_ajudante_trafegus "
                     u"FROM velka_rh.funcionario WHERE codigo_funcionario = 31"_s),
        u"-|A1"_s);

    const auto rows = logRows();
    QStringList ids;
    for (const auto &r : rows)
        ids << r.recurso + u": "_s + r.identificador + u" ["_s + r.mensagemRetorno + u"]"_s;
    // The rows follow the order of the operation, and the vehicle differs from the assistant: its
    // fruitless look-up leaves no row, while the assistant's leaves one marked CONSULTA. So eight
    // calls about the parties and the trip give seven rows.
    EXPECT_EQ(ids,
        (QStringList { u"EnviarVeiculo: EnviarVeiculo Placa: ABC1234 INCLUSÃO [Sucesso]"_s,
            u"BuscarMotorista: BuscarMotorista Romaneio: 500 CONSULTA [Sucesso]"_s,
            u"BuscarAjudante: BuscarAjudante Romaneio:500 CONSULTA [Sucesso]"_s,
            u"EnviarAjudante: EnviarAjudante Romaneio: 500 INCLUSÃO [Sucesso]"_s,
            u"BuscarTransportador: BuscarTransportador Romaneio: 500 CONSULTA [Sucesso]"_s,
            u"InserirViagem: InserirViagem Romaneio: 500 INCLUSÃO [Sucesso]"_s,
            u"AtualizarViagem: Efetivando viagem INCLUSÃO [Sucesso]"_s }));
    // For a look-up the row keeps the full address as what was sent, since the body is just an
    // empty object.
    EXPECT_EQ(rows[1].envio, peer.url(u"/motoristas/11122233344"_s).toString());
    // The key is the driver's id_entidade, 300, not the employee code 30.
    EXPECT_EQ(rows[1].chave, u"300"_s);
    // The row of the effect stores an empty object, although the request itself carried the status
    // change checked above.
    EXPECT_EQ(rows[6].envio, u"{}"_s);
    // The password travels in the header of the requests, and must appear in neither the sent nor
    // the returned text of a row.
    for (const auto &r : rows)
        EXPECT_FALSE(r.envio.contains(u"s3nh@Secreta"_s) || r.retorno.contains(u"s3nh@Secreta"_s));
    EXPECT_TRUE(lines().contains(u"Viagem Efetivada com sucesso!"_s));
    EXPECT_EQ(
        colourOf(u"Viagem enviado com sucesso!"_s), TF_IntegracaoMonitoramentoViagens::clVerde());
}

// Runs the three buttons over the states of a trip: 0 not sent, 1 scheduled, 2 effective, 3
// cancelled. A button that does not fit the state must explain itself, send nothing and leave the
// state alone.
TEST_F(Trafegus, TheStateDecidesWhatEachButtonDoes)
{
    struct Case {
        const char *label;
        int from;
        const char *button;
        QString line;
        int to;
        QByteArray put; // the status change sent, empty for none
    };
    // Only three of the rows send a change: Resolve takes 1 to 2, and Cancela takes 1 or 2 to 3.
    // In the others the state before and after is the same and the status change is empty.
    const Case cases[] = {
        { "envia on a scheduled trip", 1, "Envia",
            u"Atenção Viagem Agendada, utilize a opção resolve!"_s, 1, {} },
        { "envia on an effective trip", 2, "Envia", u"Atenção Viagem Enviada!"_s, 2, {} },
        { "envia on a cancelled trip", 3, "Envia", u"Atenção Viagem Cancelada"_s, 3, {} },
        { "resolve before sending", 0, "Resolve",
            u"Atenção, viagem não enviada, utilize o botão Envia"_s, 0, {} },
        { "resolve effects a scheduled trip", 1, "Resolve", u"Viagem Efetivada com sucesso!"_s, 2,
            kEfetiva },
        { "resolve on a cancelled trip", 3, "Resolve", u"Atenção Viagem Cancelada"_s, 3, {} },
        { "cancela a scheduled trip", 1, "Cancela", u"Viagem Cancelada com sucesso!"_s, 3,
            kCancela },
        { "cancela an effective trip", 2, "Cancela", u"Viagem Cancelada com sucesso!"_s, 3,
            kCancela },
        { "cancela a cancelled trip", 3, "Cancela", u"Atenção, Viagem Cancelada"_s, 3, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The same form serves all the cases, so the state, the recorded requests and the lines
        // are reset each time. Otherwise a line or a PUT of the previous case could satisfy this
        // one.
        estado(c.from);
        peer.clearRequests();
        form->memoRetorno->clear();
        // The answer is prepared before the click because a question is asked from inside the
        // button's handler, and must find its answer waiting.
        script.answer(ui::Button::Yes);
        // The label is wrapped in a QByteArray to compare the text; two plain character pointers
        // would be compared by address.
        if (QByteArray(c.button) == "Envia")
            form->btn_EnviaClick();
        else if (QByteArray(c.button) == "Resolve")
            form->btnCorrigeClick();
        else
            form->btnCancelaClick();
        EXPECT_TRUE(lines().contains(c.line)) << lines().join(u'\n').toStdString();
        EXPECT_EQ(romaneio(u"status_monitoramento"_s), QString::number(c.to));
        const auto puts = sent("PUT", "/viagens/VG1/status");
        // An empty status change stands for a button that must stay silent, so the absence of any
        // PUT is checked, not only the unchanged state.
        if (c.put.isEmpty()) {
            EXPECT_TRUE(puts.isEmpty());
        } else {
            ASSERT_EQ(puts.size(), 1);
            EXPECT_EQ(puts[0].body, c.put);
        }
    }
}

TEST_F(Trafegus, AnEffectOrCancelWithoutItsStatusIsAFailureLoggedAsOne)
{
    // Replaces the default route with a 200 whose status is not the expected one. The HTTP call
    // succeeds, so this shows that a success code alone does not move the trip.
    peer.route("PUT", "/viagens/VG1/status", json(200, R"({"status":"recebido"})"));
    estado(1);
    form->btnCorrigeClick();
    // The trip stays scheduled, so Resolve can be used again later.
    EXPECT_EQ(romaneio(u"status_monitoramento"_s), u"1"_s);
    // The answer itself is shown, in red, so that the user sees what Trafegus said.
    EXPECT_EQ(
        colourOf(u"{\"status\":\"recebido\"}"_s), TF_IntegracaoMonitoramentoViagens::clVermelho());
    auto row = logRows().last();
    EXPECT_EQ(row.identificador, u"Efetivando viagem INCLUSÃO"_s);
    EXPECT_EQ(row.situacao, u"Integração Pendente (Falha)"_s);
    EXPECT_EQ(row.resolve, u"1"_s);
    EXPECT_EQ(row.mensagemRetorno, u"Falha"_s);

    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    // A cancellation that was not confirmed leaves the trip at 1. Recording 3 would block the
    // buttons for a trip that may still be alive at Trafegus.
    EXPECT_EQ(romaneio(u"status_monitoramento"_s), u"1"_s);
    row = logRows().last();
    EXPECT_EQ(row.identificador, u"Cancelamento viagem INCLUSÃO"_s);
    EXPECT_EQ(row.situacao, u"Integração Pendente (Falha)"_s);
}

TEST_F(Trafegus, WithoutAFirstAssistantNoBareLookUpIsSent)
{
    // Employee 32 has a CPF and would be a usable assistant, but sits in the second position. This
    // separates two rules: an empty first position is not sent, and the second one does not take
    // its place.
    host->exec(
        u"UPDATE velka_ven.romaneio SET codigo_entregador = NULL, codigo_entregador2 = 32"_s);
    form->btn_EnviaClick();
    // With an empty key the address would end at the slash, asking for /ajudantes/ itself instead
    // of one person.
    EXPECT_TRUE(sent("GET", "/ajudantes/").isEmpty());
    EXPECT_TRUE(sent("POST", "/ajudantes").isEmpty());
    EXPECT_TRUE(lines().contains(
        u"O primeiro ajudante do romaneio não tem CPF cadastrado; o ajudante não foi enviado."_s));
    // The second assistant is never sent; the trip goes on.
    EXPECT_EQ(romaneio(u"status_monitoramento"_s), u"2"_s);
}

// A refused assistant does not hold back the trip, unlike a refused vehicle. The answer is a 200
// carrying an error, which gives two rows: one for the completed call and one for the refusal read
// in its body.
TEST_F(Trafegus, ARefusedAssistantIsLoggedTwiceAndTheOperationGoesOn)
{
    peer.route("POST", "/ajudantes", json(200, R"({"error":"CPF inválido"})"));
    form->btn_EnviaClick();
    const auto rows = logRows();
    QList<LogRow> ajudante;
    for (const auto &r : rows)
        if (r.recurso == u"EnviarAjudante"_s) ajudante << r;
    ASSERT_EQ(ajudante.size(), 2);
    EXPECT_EQ(ajudante[0].situacao, u"Integração Concluida"_s);
    EXPECT_EQ(ajudante[1].situacao, u"Integração Pendente (Falha)"_s);
    EXPECT_TRUE(lines().contains(u"Falha! CPF inválido"_s));
    // The carrier comes right after the assistant, so its look-up shows that the operation went
    // on.
    EXPECT_EQ(sent("GET", "/transportadores/12.345.678%2F0001-99").size(), 1);
    // COUNT over a column skips NULLs, so 0 means that no employee received an assistant id.
    EXPECT_EQ(scalar(u"SELECT COUNT(id_ajudante_trafegus) FROM velka_rh.funcionario"_s), u"0"_s);
}

TEST_F(Trafegus, ARefusedVehicleStopsTheOperation)
{
    // The error is a list here and a plain text in the assistant's scenario. A list is shown as
    // its compact JSON.
    peer.route("POST", "/veiculos", json(200, R"({"error":[{"placa":"inválida"}]})"));
    form->btn_EnviaClick();
    EXPECT_TRUE(lines().contains(u"Falha! [{\"placa\":\"inválida\"}]"_s))
        << lines().join(u'\n').toStdString();
    // The driver is the next step after the vehicle; with no look-up of the driver and no trip,
    // the stop is known to be at the vehicle.
    EXPECT_TRUE(sent("GET", "/motoristas/11122233344").isEmpty());
    EXPECT_TRUE(sent("POST", "/viagens").isEmpty());
    // The status was never written, hence the COALESCE: NULL is read as 0, not sent.
    EXPECT_EQ(romaneio(u"COALESCE(status_monitoramento, 0)"_s), u"0"_s);
}

TEST_F(Trafegus, ALookUpRefusedByStatusShowsItsMessageAndLogsTheFailure)
{
    // A 401 with an error must not be read as not found, although it has no code either. If it
    // were, wrong credentials would lead to an attempt to register the vehicle.
    peer.route("GET", "/veiculos/ABC1234", json(401, R"({"error":"unauthorized"})"));
    form->btn_EnviaClick();
    EXPECT_TRUE(sent("POST", "/veiculos").isEmpty());
    EXPECT_TRUE(
        lines().contains(u"Atenção! Falha na Busca de Veículo - {\"error\":\"unauthorized\"}"_s));
    // The general advice on credentials is the last line, after the detail of the look-up that
    // failed.
    EXPECT_EQ(
        lines().last(), u"Acesso não Autorizado, verifique as Credenciais no Cadastro de API"_s);
    const auto row = logRows().last();
    EXPECT_EQ(row.recurso, u"BuscarVeiculo"_s);
    // A failed look-up is marked INCLUSÃO in its row, whereas the successful ones of the driver
    // and the carrier are marked CONSULTA.
    EXPECT_EQ(row.identificador, u"BuscarVeiculo Placa: ABC1234 INCLUSÃO"_s);
    EXPECT_EQ(row.situacao, u"Integração Pendente (Cliente)"_s);
}

TEST_F(Trafegus, ATripTrafegusRefusesStopsBeforeTheEffect)
{
    // A 200 that brings a message in place of the trip's id is a refusal. Without an id there is
    // no address for the effect, so the operation has to end here.
    peer.route("POST", "/viagens", json(200, R"({"mensagem":["Veículo sem rastreador"]})"));
    form->btn_EnviaClick();
    EXPECT_TRUE(sent("PUT", "/viagens/VG1/status").isEmpty());
    // Either form of the accented letter is accepted: kept, or replaced by a question mark.
    EXPECT_TRUE(lines().contains(u"[\"Ve?culo sem rastreador\"]"_s)
        || lines().contains(u"[\"Veículo sem rastreador\"]"_s))
        << lines().join(u'\n').toStdString();
    const auto row = logRows().last();
    EXPECT_EQ(row.recurso, u"InserirViagem"_s);
    EXPECT_EQ(row.situacao, u"Integração Pendente (Falha)"_s);
    EXPECT_EQ(row.mensagemRetorno, u"Falha"_s);
    EXPECT_EQ(romaneio(u"COALESCE(status_monitoramento, 0)"_s), u"0"_s);
}

// A trip answered without its id and without a message says why it is taken as refused.
TEST_F(Trafegus, ATripAnsweredWithoutItsIdOrAMessageSaysWhy)
{
    // The trip object is there but its id is null, and no message explains it. The form then has
    // to supply the reason itself, quoting the HTTP status and the member it looked for.
    peer.route("POST", "/viagens", json(200, R"({"viagem":{"cod_viagem":null}})"));
    form->btn_EnviaClick();
    EXPECT_TRUE(linhaVermelha(u"Atenção! Falha no Envio de Viagem - a resposta da Trafegus (HTTP "
                              u"200) não trouxe o código da viagem (cod_viagem)"_s))
        << lines().join(u'\n').toStdString();
    // With no message from Trafegus, a line built from the answer alone would be blank; none of
    // the lines may be.
    for (const QString &l : lines())
        EXPECT_FALSE(l.isEmpty());
    EXPECT_TRUE(sent("PUT", "/viagens/VG1/status").isEmpty());
}

// A trip Trafegus created (VG1) that the load list cannot record: the line and the row name it
// and say that it exists there, and the next Envia asks before it creates another.
TEST_F(Trafegus, ATripCreatedThatTheLoadListCannotRecordIsNotCreatedTwiceUnasked)
{
    struct Caso {
        const char *label;
        ui::Button resposta;
        int viagens;         // POST /viagens after the second Envia
        const char *gravada; // the load list's trip id
        int efetivacoes;     // PUT /viagens/VG1/status
    };
    // In each case the first Envia has already made one POST. Yes records VG1 and effects it with
    // no further POST. No makes a second POST, and as the fake answers VG1 again, the count of 2
    // is what tells it from Yes. Cancel leaves one POST, no recorded id and no effect.
    const Caso casos[] = {
        { "the user records the trip that exists", ui::Button::Yes, 1, "VG1", 1 },
        { "the user asks for another trip", ui::Button::No, 2, "VG1", 1 },
        { "the user leaves it", ui::Button::Cancel, 1, "-", 0 },
    };
    // Makes the database refuse only an update that leaves a trip id in the load list, by dividing
    // by zero in a trigger. Resets to NULL and inserts in the log still work. Turning it off drops
    // the trigger but leaves the function, which is why it is created with OR REPLACE for the next
    // case.
    auto recusar = [&](bool on) {
        host->exec(on ? u"CREATE OR REPLACE FUNCTION public.recusar_viagem() RETURNS trigger AS $$ "
                        u"BEGIN IF NEW.id_viagem_trafegus IS NOT NULL THEN PERFORM 1 / 0; END IF; "
                        u"RETURN NEW; END $$ LANGUAGE plpgsql; "
                        u"CREATE TRIGGER recusar_viagem BEFORE UPDATE ON velka_ven.romaneio "
                        u"FOR EACH ROW EXECUTE FUNCTION public.recusar_viagem()"_s
                      : u"DROP TRIGGER IF EXISTS recusar_viagem ON velka_ven.romaneio"_s);
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.label);
        host->exec(u"UPDATE velka_ven.romaneio SET status_monitoramento = NULL, "
                   u"id_viagem_trafegus = NULL"_s);
        // The log must be emptied as well as the load list: a row of the previous case naming VG1
        // is what makes Envia ask, and would raise the question at the first click already.
        host->exec(u"TRUNCATE velka_mat.integracao_log"_s);
        peer.clearRequests();
        form->memoRetorno->clear();
        // The refusal covers the first Envia only. The second one has to be able to write the id
        // when the user answers Yes or No.
        recusar(true);
        form->btn_EnviaClick();
        recusar(false);
        // The general failure line would suggest that no trip exists, which is the opposite of
        // what happened.
        EXPECT_FALSE(linhaVermelha(u"Atenção! Falha no Envio de Viagem"_s))
            << lines().join(u'\n').toStdString();
        EXPECT_TRUE(linhaVermelha(u"Atenção! A viagem VG1 foi criada na Trafegus, mas não foi "
                                  u"possível gravá-la no romaneio 500: O comando no banco de dados "
                                  u"falhou."_s))
            << lines().join(u'\n').toStdString();
        // The row is the lasting trace of the trip, since the load list holds nothing. It carries
        // the id in its identifier.
        const auto row = logRows().last();
        EXPECT_EQ(row.recurso, u"InserirViagem"_s);
        EXPECT_EQ(row.identificador,
            u"Viagem criada na Trafegus e não gravada no romaneio: VG1 INCLUSÃO"_s);
        // The row keeps the promise the line makes, and what the database said.
        EXPECT_TRUE(row.mensagemRetorno.contains(
            u"o sistema perguntará se a viagem VG1 deve ser gravada no romaneio"_s))
            << row.mensagemRetorno.toStdString();
        // The line on the form only says that the command failed; the database's own text,
        // division by zero, is kept in the row.
        EXPECT_TRUE(row.mensagemRetorno.contains(u"division by zero"_s))
            << row.mensagemRetorno.toStdString();
        EXPECT_EQ(row.resolve, u"1"_s);
        EXPECT_TRUE(sent("PUT", "/viagens/VG1/status").isEmpty());
        EXPECT_EQ(romaneio(u"COALESCE(id_viagem_trafegus, '-')"_s), u"-"_s);

        // Clears earlier messages so that exactly one question is counted for the second Envia.
        script.messages.clear();
        script.answer(c.resposta);
        form->btn_EnviaClick();
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages[0].text.startsWith(
            u"A viagem VG1 já foi criada na Trafegus para o romaneio 500"_s))
            << script.messages[0].text.toStdString();
        // The requests were not cleared between the two clicks, so this counts both.
        EXPECT_EQ(sent("POST", "/viagens").size(), c.viagens);
        EXPECT_EQ(romaneio(u"COALESCE(id_viagem_trafegus, '-')"_s), QString::fromLatin1(c.gravada));
        EXPECT_EQ(sent("PUT", "/viagens/VG1/status").size(), c.efetivacoes);
    }
}

// The connection ends as the trip's id is written: neither the id nor the row that would make the
// next Envia ask can be kept, so the line promises nothing, names the trip and says what to do.
TEST_F(Trafegus, ATripCreatedAsTheConnectionIsLostIsNamedWithWhatToDo)
{
    // Set up before the trigger is created and written with IF EXISTS, so it cleans up whatever
    // point the scenario reaches. A trigger left behind would end the connection of later
    // scenarios that record a trip.
    const auto desfazer = qScopeGuard([] {
        testdb::psql(u"DROP TRIGGER IF EXISTS perder_conexao ON velka_ven.romaneio; "
                     u"DROP FUNCTION IF EXISTS public.perder_conexao()"_s);
    });
    // The trigger ends its own session when a trip id is written. The sleep keeps the function
    // from returning before the termination takes effect; it is cut short, so the thirty seconds
    // are not spent.
    host->exec(u"CREATE FUNCTION public.perder_conexao() RETURNS trigger LANGUAGE plpgsql AS $$ "
               u"BEGIN IF NEW.id_viagem_trafegus IS NOT NULL THEN "
               u"PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(30); END IF; "
               u"RETURN NEW; END $$; CREATE TRIGGER perder_conexao BEFORE UPDATE ON "
               u"velka_ven.romaneio FOR EACH ROW EXECUTE FUNCTION public.perder_conexao()"_s);
    form->btn_EnviaClick();

    // The trip does exist at Trafegus: the POST went through before the connection was lost.
    EXPECT_EQ(sent("POST", "/viagens").size(), 1);
    EXPECT_TRUE(sent("PUT", "/viagens/VG1/status").isEmpty());
    const QString inicio = u"Atenção! A viagem VG1 foi criada na Trafegus, mas não foi possível "
                           u"gravá-la no romaneio 500 nem registrar isso no log de integração: "
                           u"A conexão com o banco de dados foi perdida"_s;
    EXPECT_TRUE(linhaVermelha(inicio)) << lines().join(u'\n').toStdString();
    // filter keeps the matching lines and value(0) gives an empty text when there is none, so the
    // checks below fail with a message instead of reading past the end.
    const QString linha = lines().filter(inicio).value(0);
    EXPECT_TRUE(linha.contains(u"Anote o código da viagem, VG1."_s)) << linha.toStdString();
    EXPECT_TRUE(linha.contains(u"peça ao suporte que grave a viagem VG1 no romaneio 500 ou "
                               u"cancele-a na Trafegus"_s))
        << linha.toStdString();
    // The previous scenario promises that the system will ask next time. Here no row could be kept
    // to prompt that question, so the promise must not be made.
    for (const QString &l : lines())
        EXPECT_FALSE(l.contains(u"pergunta"_s)) << l.toStdString();
    // Nothing of the trip was kept: neither its id nor a row naming it.
    EXPECT_EQ(romaneio(u"COALESCE(id_viagem_trafegus, '-')"_s), u"-"_s);
    for (const LogRow &row : logRows())
        EXPECT_NE(row.recurso, u"InserirViagem"_s) << row.identificador.toStdString();
}

// Only an answer that went through creates the trip: a failing status with a trip id in its
// body registers nothing and sends no effect.
TEST_F(Trafegus, OnlyASuccessStatusCreatesTheTrip)
{
    // Two server errors and a redirect, each with a body that would be a good answer under a 200.
    // Only the status can make the operation refuse it.
    for (int status : { 500, 503, 302 }) {
        SCOPED_TRACE(status);
        // Returns the load list to not sent before each status, so that Envia really attempts the
        // trip instead of stopping at its state.
        host->exec(u"UPDATE velka_ven.romaneio SET status_monitoramento = NULL, "
                   u"id_viagem_trafegus = NULL"_s);
        peer.clearRequests();
        peer.route("POST", "/viagens",
            fake::Reply(status,
                { { "Content-Type", "application/json" },
                    { "Location", "http://127.0.0.2:9/viagens" } },
                R"({"viagem":{"cod_viagem":"VG1"}})"));
        form->btn_EnviaClick();
        EXPECT_EQ(romaneio(u"COALESCE(id_viagem_trafegus, '-')"_s), u"-"_s);
        EXPECT_EQ(romaneio(u"COALESCE(status_monitoramento, 0)"_s), u"0"_s);
        EXPECT_TRUE(sent("PUT", "/viagens/VG1/status").isEmpty());
        EXPECT_TRUE(linhaVermelha(u"Atenção! Falha no Envio de Viagem - "_s))
            << lines().join(u'\n').toStdString();
        const auto row = logRows().last();
        EXPECT_EQ(row.recurso, u"InserirViagem"_s);
        // The expected text comes from the library's own mapping. This checks that the row was
        // written with the status actually received; what each status maps to is checked with
        // literal texts elsewhere.
        EXPECT_EQ(row.situacao, monitoring::situacaoIntegracao(status));
    }
}

// A look-up answered with a text that is no JSON (a web server's page, an empty body) is no
// answer of Trafegus: it fails, and the party is not registered a second time.
TEST_F(Trafegus, ALookUpAnsweredWithNoJsonFailsAndRegistersNothing)
{
    // A page and an empty body are two ways of having no JSON. Neither holds a code, so a reading
    // that only looked for one would take them for not found and register the vehicle.
    for (const QByteArray &texto :
        { QByteArray("<html><body>Portal</body></html>"), QByteArray() }) {
        SCOPED_TRACE(texto.toStdString());
        peer.clearRequests();
        form->memoRetorno->clear();
        // The status stays at 200, so nothing but the body gives the failure away.
        peer.route("GET", "/veiculos/ABC1234",
            fake::Reply(200, { { "Content-Type", "text/html" } }, texto));
        form->btn_EnviaClick();
        EXPECT_TRUE(sent("POST", "/veiculos").isEmpty());
        EXPECT_TRUE(sent("GET", "/motoristas/11122233344").isEmpty());
        EXPECT_TRUE(linhaVermelha(u"Atenção! Falha na Busca de Veículo - "_s))
            << lines().join(u'\n').toStdString();
        EXPECT_EQ(lines().last(),
            u"Falha de Comunicação, a resposta do serviço não veio no formato esperado, verifique "
            u"a URL no Cadastro de API"_s);
        // A 200 is logged as a failure here: the row follows the outcome of the step, not just the
        // HTTP status.
        EXPECT_EQ(logRows().last().situacao, u"Integração Pendente (Falha)"_s);
    }
}

// JSON null or false is no id: nothing is stored as the text "null" or "false", and each step
// takes the way it takes for a missing id.
TEST_F(Trafegus, ANullOrFalseIdIsAMissingOne)
{
    // One step of the operation answered with an unusable id. The answer replaces a single route;
    // the remaining fields say what must follow, and the empty ones are not checked.
    struct Caso {
        const char *label;
        QByteArray metodo, caminho, resposta;
        QByteArray depoisMetodo, depoisCaminho; // a request that must follow, or none
        QString linha;                          // a red line that must be shown, or none
        const char *estado;                     // of the trip after Envia
    };
    // The consequence depends on the step. A look-up without a usable code means not found, so a
    // registration follows and the trip ends at 2. A registration or a trip without its id has
    // nothing to fall back on, so the operation ends at 0.
    const Caso casos[] = {
        { "a vehicle registered without its id", "POST", "/veiculos", R"({"codigo_veiculo":null})",
            {}, {}, u"Falha! "_s, "0" },
        { "a vehicle looked up with a null code", "GET", "/veiculos/ABC1234", R"({"codigo":null})",
            "POST", "/veiculos", {}, "2" },
        { "a driver looked up with false as code", "GET", "/motoristas/11122233344",
            R"({"codigo":false})", "POST", "/motoristas", {}, "2" },
        { "a trip created without its id", "POST", "/viagens", R"({"viagem":{"cod_viagem":false}})",
            {}, {}, {}, "0" },
    };
    // The default routes have no registration for the driver, because he is normally found. It is
    // added once here, as setUpRoutes sets only its own routes again and leaves this one in place.
    peer.route("POST", "/motoristas", json(200, R"({"codigo_motorista":"M5"})"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.label);
        // Puts back the route the previous case replaced; without it the failures would pile up
        // from case to case.
        setUpRoutes();
        host->exec(u"UPDATE velka_ven.romaneio SET status_monitoramento = NULL, "
                   u"id_viagem_trafegus = NULL"_s);
        // Ids stored by the previous case are wiped, so the counts below speak of this case alone.
        host->exec(u"UPDATE velka_fro.equipamento SET id_integracao_trafegus = NULL"_s);
        host->exec(u"UPDATE velka_rh.funcionario SET id_motorista_trafegus = NULL"_s);
        peer.clearRequests();
        form->memoRetorno->clear();
        peer.route(c.metodo, c.caminho, json(200, c.resposta));
        form->btn_EnviaClick();
        // Looks for the words themselves, which is what a careless conversion of JSON null or
        // false to text would store.
        EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_fro.equipamento "
                         u"WHERE id_integracao_trafegus IN ('null', 'false')"_s),
            u"0"_s);
        EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_rh.funcionario "
                         u"WHERE id_motorista_trafegus IN ('null', 'false')"_s),
            u"0"_s);
        // State 0 goes with no trip id and state 2 with VG1; one without the other would be a
        // half-recorded trip.
        EXPECT_EQ(romaneio(u"COALESCE(id_viagem_trafegus, '-')"_s),
            QByteArray(c.estado) == "0" ? u"-"_s : u"VG1"_s);
        EXPECT_EQ(romaneio(u"COALESCE(status_monitoramento, 0)"_s), QString::fromLatin1(c.estado));
        if (!c.depoisMetodo.isEmpty()) {
            EXPECT_EQ(sent(c.depoisMetodo, c.depoisCaminho).size(), 1);
        }
        if (!c.linha.isEmpty()) {
            EXPECT_TRUE(linhaVermelha(c.linha)) << lines().join(u'\n').toStdString();
        }
    }
}

TEST_F(Trafegus, TheAddressOfAStopKeepsItsNumberWithinFiftyCharacters)
{
    struct Case {
        const char *label;
        QString street, number, out;
    };
    // Sixty equal letters, so the expected results can be written as lengths.
    const QString sixty = QString(60, u'R');
    // The comma and the number are counted first and the street gets what is left of fifty: ",123"
    // takes 4, leaving 46; a lone comma takes 1, leaving 49. A street of 40 with ",12" makes 43
    // and is not cut.
    const Case cases[] = {
        { "a long street is cut before the number", sixty, u"123"_s,
            QString(46, u'R') + u",123"_s },
        { "no number keeps 49 characters and the comma", sixty, QString(),
            QString(49, u'R') + u","_s },
        { "a short street stays whole", QString(40, u'R'), u"12"_s, QString(40, u'R') + u",12"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(monitoring::logradouroComNumero(c.street, c.number), c.out);
    }
}

} // namespace

namespace {

// The counterpart of the first scenario: here the driver and the carrier are the unknown ones,
// which covers the two registrations it does not reach.
TEST_F(Trafegus, RegistrationsSendTheirRootKeyAndMembers)
{
    peer.route("GET", "/motoristas/11122233344", json(200, R"({"mensagem":"nao encontrado"})"));
    peer.route("POST", "/motoristas", json(200, R"({"codigo_motorista":"M5"})"));
    // An empty object, with neither code nor message, also counts as not found and leads to the
    // registration.
    peer.route("GET", "/transportadores/12.345.678%2F0001-99", json(200, "{}"));
    peer.route("POST", "/transportadores", json(200, R"({"codigo_transportador":"T5"})"));
    form->btn_EnviaClick();
    // Each registration wraps its object in a list under a key of its own, motorista here and
    // transportador below.
    EXPECT_EQ(sent("POST", "/motoristas")[0].body,
        R"({"motorista":[{"cpf_motorista":"11122233344","nome":"João Motorista"}]})");
    EXPECT_EQ(sent("POST", "/transportadores")[0].body,
        R"({"transportador":[{"documento_transportador":"12.345.678/0001-99","tipo_pessoa":"pjur","nome":"Transportes Lima","razao_social":"Transportes Lima"}]})");
    EXPECT_EQ(
        scalar(
            u"SELECT id_motorista_trafegus FROM velka_rh.funcionario WHERE codigo_funcionario = 30"_s),
        u"M5"_s);
    EXPECT_TRUE(lines().contains(u"Transportador enviado com sucesso!"_s));
    EXPECT_EQ(romaneio(u"status_monitoramento"_s), u"2"_s);
}

// Calls the class directly, without the form, for the two updates. Unlike a registration, an
// update sends the bare object, with no root key and no list.
TEST_F(Trafegus, UpdatesSendTheObjectUnwrappedAndLogAChange)
{
    // The set-up does not register these two names, so they are added here.
    recurso(1, u"AtualizarMotorista"_s, u"motoristas/"_s);
    recurso(1, u"AtualizarVeiculo"_s, u"veiculos/"_s);
    // An id with a slash shows that it is escaped in the address: M/1 must arrive as M%2F1.
    host->exec(
        u"UPDATE velka_rh.funcionario SET id_motorista_trafegus = 'M/1' WHERE codigo_funcionario = 30"_s);
    peer.route("PUT", "/motoristas/M%2F1", json(200, R"({"codigo":"M2"})"));
    // The vehicle is addressed by its plate, whereas the driver above is addressed by the id
    // Trafegus gave him.
    peer.route("PUT", "/veiculos/ABC1234", json(500, R"({"error":"down"})"));
    // The log and the tokens are declared before the object that receives them, so they are
    // destroyed after it.
    TestLog log;
    monitoring::TokenCache tokens;
    monitoring::Trafegus trafegus(
        log, { 1, 500, 1, u"T"_s, {}, 1500, monitoring::Login::Basico, u"Trafegus"_s }, tokens);
    EXPECT_TRUE(trafegus.AtualizarMotorista(u"AtualizarMotorista"_s));
    EXPECT_EQ(sent("PUT", "/motoristas/M%2F1")[0].body,
        R"({"cpf_motorista":"11122233344","nome":"João Motorista"})");
    // The id in the answer replaces the stored one: M/1 becomes M2.
    EXPECT_EQ(
        scalar(
            u"SELECT id_motorista_trafegus FROM velka_rh.funcionario WHERE codigo_funcionario = 30"_s),
        u"M2"_s);
    EXPECT_EQ(logRows().last().identificador, u"500 ALTERAÇÃO"_s);
    // Any other status: nothing further, no row.
    const auto antes = logRows().size();
    // The call returns true even though the service answered 500, so the return value does not
    // tell whether the update was accepted.
    EXPECT_TRUE(trafegus.AtualizarVeiculo(u"AtualizarVeiculo"_s));
    EXPECT_EQ(
        sent("PUT", "/veiculos/ABC1234")[0].body, R"({"placa":"ABC1234","tipo_veiculo":"3"})");
    EXPECT_EQ(logRows().size(), antes);
}

TEST_F(Trafegus, AResourceTheRegistryLacksIsRefusedBeforeAnythingIsSent)
{
    // The resource is removed after the set-up, so the look-up still goes out and the operation
    // stops only when it comes to register the vehicle.
    host->exec(u"DELETE FROM velka_mat.integracao_recurso WHERE nome_recurso = 'EnviarVeiculo'"_s);
    form->btn_EnviaClick();
    EXPECT_TRUE(sent("POST", "/veiculos").isEmpty());
    EXPECT_TRUE(
        lines().contains(u"Atenção, recurso login não parametrizado no Console de Integração"_s));
    EXPECT_TRUE(lines().contains(
        u"Atenção! Falha na Busca de Veículo - {\"mensagem\":\"nao encontrado\"}"_s));
    // The failure is logged under the look-up, the last call that was really made, and not under
    // the registration that never left.
    const auto row = logRows().last();
    EXPECT_EQ(row.recurso, u"BuscarVeiculo"_s);
    EXPECT_EQ(row.identificador, u"BuscarVeiculo Placa: ABC1234 INCLUSÃO"_s);
    EXPECT_FALSE(row.envio.contains(u"s3nh@Secreta"_s));
    // The failure follows an answer with status 200: it is still no success.
    EXPECT_EQ(row.situacao, u"Integração Pendente (Falha)"_s);
}

TEST_F(Trafegus, NoAnswerAtAllIsAFailureNeverAPartyToRegister)
{
    // Announces 100 bytes, sends one and closes the connection. The headers say 200, but the
    // answer never completes and must not be read as a vehicle that was not found.
    peer.route("GET", "/veiculos/ABC1234", [](const fake::RecordedRequest &) {
        fake::Reply r(200, { { "Content-Length", "100" } }, "{");
        r.close = true;
        return r;
    });
    form->btn_EnviaClick();
    EXPECT_TRUE(sent("POST", "/veiculos").isEmpty());
    EXPECT_EQ(romaneio(u"COALESCE(status_monitoramento, 0)"_s), u"0"_s);
    EXPECT_EQ(logRows().last().situacao, u"ERRO DESCONHECIDO"_s); // status 0: nothing arrived
}

TEST_F(Trafegus, AClientErrorToTheTripRaisesTheStatusMessage)
{
    // A 4xx to the trip ends with the advice on the address of the service, unlike a refusal
    // inside a 200, which shows Trafegus's own message.
    peer.route("POST", "/viagens", json(400, R"({"error":["inválido"]})"));
    form->btn_EnviaClick();
    EXPECT_TRUE(lines().contains(u"Atenção! Falha no Envio de Viagem - "_s));
    EXPECT_EQ(lines().last(), u"Falha de Comunicação, verifique a URL no Cadastro de API"_s);
    const auto row = logRows().last();
    EXPECT_EQ(row.identificador, u"InserirViagem Romaneio: 500 INCLUSÃO"_s);
    EXPECT_EQ(row.situacao, u"Integração Pendente (Cliente)"_s);
    // The row keeps the trip as it was sent, so the refused data can be examined later.
    EXPECT_TRUE(row.envio.contains(u"\"viag_codigo_externo\""_s));
    EXPECT_TRUE(sent("PUT", "/viagens/VG1/status").isEmpty());
}

} // namespace

namespace {

TEST_F(Trafegus, ALoadListWithoutOutgoingInvoicesStopsAtTheCarrier)
{
    // The orders, the carrier and the rest of the load list stay as they are. Only the notes go,
    // and the operation stops for lack of them.
    host->exec(u"DELETE FROM velka_mat.nota_saida"_s);
    form->btn_EnviaClick();
    // As with the assistant, a look-up with an empty key must not be sent.
    EXPECT_TRUE(sent("GET", "/transportadores/").isEmpty());
    EXPECT_TRUE(sent("POST", "/viagens").isEmpty());
    EXPECT_TRUE(
        lines().contains(u"Atenção, romaneio sem notas fiscais de saída ou sem transportadora"_s));
    EXPECT_EQ(romaneio(u"COALESCE(status_monitoramento, 0)"_s), u"0"_s);
}

} // namespace

namespace {

// Answers of a failing or hostile Trafegus to the vehicle look-up. Each one fails the operation
// with its reason shown and logged: nothing is registered and no trip is sent.
struct LookUpHostil {
    const char *label;
    // A function and not a ready answer, so that the very large bodies are built only when their
    // case runs, not when the program starts.
    std::function<fake::Reply()> resposta;
    QString linha;    // start of the look-up's red line
    QString mensagem; // the operation's last line
    QString situacao; // of the log row
};

// These texts must stay above the table: its rows copy them, and objects of one source file are
// initialised in the order they are written.
const QString kBusca = u"Atenção! Falha na Busca de Veículo - "_s;
const QString kProfundo
    = u"A resposta do serviço Trafegus foi recusada porque veio em formato inesperado (mais de 256 "
      u"níveis). Tente novamente; se continuar, contate o suporte."_s;
const QString kSemResposta = u"Falha de Comunicação, sem resposta válida do serviço"_s;

// The rows fall into three groups. Answers that are cut off or nested beyond 256 levels count as
// no valid answer. Redirects are reported and not followed. Server errors are reported by status
// even when the body reads like not found, as in the 503 row; otherwise a service that is down
// would lead to a registration.
const LookUpHostil kLookUpHostil[] = {
    { "200,000 nested arrays", [] { return json(200, childtest::nested(200000, "[", "", "]")); },
        kBusca + kProfundo, kSemResposta, u"ERRO DESCONHECIDO"_s },
    { "20,000 nested objects around a code",
        [] { return json(200, childtest::nested(20000, R"({"codigo":)", R"("V1")", "}")); },
        kBusca + kProfundo, kSemResposta, u"ERRO DESCONHECIDO"_s },
    { "a redirect to another host",
        [] {
            // The target is another host, so a client that followed the redirect would carry the
            // request away from the configured service.
            return fake::Reply(302, { { "Location", "http://127.0.0.2:9/veiculos/ABC1234" } });
        },
        kBusca,
        u"Falha de Comunicação, o serviço respondeu com um redirecionamento (HTTP 302) que não "
        u"foi seguido, verifique a URL no Cadastro de API"_s,
        u"Integração Pendente (Cliente)"_s },
    { "a redirect without a target", [] { return fake::Reply(300); }, kBusca,
        u"Falha de Comunicação, o serviço respondeu com um redirecionamento (HTTP 300) que não "
        u"foi seguido, verifique a URL no Cadastro de API"_s,
        u"Integração Pendente (Cliente)"_s },
    { "a server error page",
        [] {
            return fake::Reply(
                500, { { "Content-Type", "text/html" } }, "<html><body>Erro</body></html>");
        },
        kBusca + u"<html><body>Erro</body></html>"_s,
        u"Falha de Comunicação, o serviço respondeu com erro (HTTP 500); tente novamente mais tarde"_s,
        u"Integração Pendente (Servidor)"_s },
    { "a server error that reads like not found",
        [] { return json(503, R"({"mensagem":"nao encontrado"})"); }, kBusca,
        u"Falha de Comunicação, o serviço respondeu com erro (HTTP 503); tente novamente mais tarde"_s,
        u"Integração Pendente (Servidor)"_s },
    { "no answer",
        [] {
            fake::Reply r(200, { { "Content-Length", "100" } }, "{");
            r.close = true;
            return r;
        },
        kBusca, kSemResposta, u"ERRO DESCONHECIDO"_s },
};

// The parameter is an index into the table rather than the row itself, which keeps the row a
// reference to one lasting object.
class TrafegusCaso : public Trafegus, public ::testing::WithParamInterface<size_t> { };

// The DISABLED_ prefix keeps these cases out of a normal run. They are started in a child process
// further down, where a crash on a deeply nested answer would end the child and not the whole run.
TEST_P(TrafegusCaso, DISABLED_HostileLookUp)
{
    const LookUpHostil &c = kLookUpHostil[GetParam()];
    peer.route(
        "GET", "/veiculos/ABC1234", [&c](const fake::RecordedRequest &) { return c.resposta(); });
    form->btn_EnviaClick();
    // Exactly one look-up: a failed answer is not tried again.
    EXPECT_EQ(sent("GET", "/veiculos/ABC1234").size(), 1);
    EXPECT_TRUE(sent("POST", "/veiculos").isEmpty());
    EXPECT_TRUE(sent("GET", "/motoristas/11122233344").isEmpty());
    EXPECT_TRUE(sent("POST", "/viagens").isEmpty());
    EXPECT_EQ(romaneio(u"COALESCE(status_monitoramento, 0)"_s), u"0"_s);
    EXPECT_TRUE(linhaVermelha(c.linha)) << lines().join(u'\n').toStdString();
    EXPECT_EQ(lines().last(), c.mensagem);
    const auto row = logRows().last();
    EXPECT_EQ(row.recurso, u"BuscarVeiculo"_s);
    EXPECT_EQ(row.situacao, c.situacao);
    // The row's returned text is the closing message shown to the user, not the raw body, which
    // may be huge.
    EXPECT_EQ(row.retorno, c.mensagem);
}

// The range follows the size of the table, so a new row becomes a case without further changes.
INSTANTIATE_TEST_SUITE_P(
    Casos, TrafegusCaso, ::testing::Range<size_t>(0, std::size(kLookUpHostil)));

// Does not use the fixture, since the work is done in the child.
TEST(TrafegusHostil, EachLookUpAnswerFailsTheOperationInAChildProcess)
{
    // The name pattern must match the suite, the class and the disabled case above; renaming any
    // of them means changing it too. The number of cases comes from the table along with the
    // pattern.
    childtest::expectPasses(
        "Casos/TrafegusCaso.DISABLED_HostileLookUp/*", std::size(kLookUpHostil));
}

TEST_F(Trafegus, ARegistrationWithoutAUsableAnswerShowsWhy)
{
    // The same depth limit at another step: 50,000 levels in the answer to a registration, well
    // over 256.
    peer.route("POST", "/veiculos", json(200, childtest::nested(50000, "[", "", "]")));
    form->btn_EnviaClick();
    EXPECT_TRUE(lines().contains(u"Atenção! Falha no Envio de Veículo - "_s + kProfundo))
        << lines().join(u'\n').toStdString();
    EXPECT_TRUE(sent("POST", "/viagens").isEmpty());
    EXPECT_EQ(scalar(u"SELECT COUNT(id_integracao_trafegus) FROM velka_fro.equipamento"_s), u"0"_s);
}

TEST_F(Trafegus, WithoutTheApplicationCodeNothingIsSentAndTheSettingIsNamed)
{
    // The empty argument removes the key from the settings file, undoing what the set-up wrote.
    aplicacao({});
    form->btn_EnviaClick();
    // Not even the first look-up goes out, so the setting is checked before anything is sent.
    EXPECT_TRUE(peer.requests().isEmpty());
    // Both texts have to be in the same line: the reason and the section of the file where the
    // setting belongs.
    bool nomeada = false;
    for (const QString &l : lines())
        nomeada = nomeada
            || (l.contains(u"O código de aplicação da Trafegus não está configurado"_s)
                && l.contains(u"[trafegus]"_s));
    EXPECT_TRUE(nomeada) << lines().join(u'\n').toStdString();
    EXPECT_EQ(romaneio(u"COALESCE(status_monitoramento, 0)"_s), u"0"_s);
}

// A column of another provider that the database lacks (an upgrade not run yet, a host of another
// version) leaves a Trafegus company's form whole: only its own provider's columns are read.
TEST_F(Trafegus, AnotherProvidersMissingColumnBreaksNothingHere)
{
    const struct {
        const char *label;
        const char *coluna;
    } casos[] = {
        { "ApisulLog's API id", "id_api_apisul" },
        { "Ravex's shipper", "id_embarcador_ravex" },
        { "PathFind's API id", "id_api_carga_pathfind" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        const QString coluna = QString::fromLatin1(c.coluna);
        // The column is renamed rather than dropped, so its contents survive. Both uses of %1 are
        // filled by the single argument: id_api_apisul becomes id_api_apisul_ausente.
        host->exec(
            u"ALTER TABLE velka_ven.parametros RENAME COLUMN %1 TO %1_ausente"_s.arg(coluna));
        // Gives the name back at the end of each turn of the loop. It is declared after coluna,
        // which it refers to, and therefore runs before that text is destroyed.
        const auto restaura = qScopeGuard([&] {
            host->exec(
                u"ALTER TABLE velka_ven.parametros RENAME COLUMN %1_ausente TO %1"_s.arg(coluna));
        });
        host->exec(u"UPDATE velka_ven.romaneio SET status_monitoramento = NULL, "
                   u"id_viagem_trafegus = NULL"_s);
        peer.clearRequests();
        script.messages.clear();
        // The form was first shown in the set-up, when the column still existed. Showing it again
        // makes it load with the column absent.
        reshow();
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.value(0).text.toStdString();
        // The title names the provider, which shows that the company's settings were read and not
        // just that no message appeared.
        EXPECT_TRUE(form->windowTitle().endsWith(u" - Trafegus"_s));
        form->btn_EnviaClick();
        EXPECT_EQ(sent("POST", "/viagens").size(), 1);
        EXPECT_EQ(romaneio(u"status_monitoramento"_s), u"2"_s);
    }
}

// A host without the upgrade that stores the assistant's id: the operation stops before the
// assistant is looked up, naming the upgrade; the upgrade script then gives the column back.
TEST_F(Trafegus, WithoutTheAssistantUpgradeTheMessageNamesTheScript)
{
    host->exec(u"ALTER TABLE velka_rh.funcionario DROP COLUMN id_ajudante_trafegus"_s);
    // A shared_ptr runs its deleter even when it holds a null pointer, which a unique_ptr would
    // not. It serves here as a guard that restores the column if the scenario ends early; when it
    // does not, the script simply runs once more.
    const std::shared_ptr<void> restaura(
        nullptr, [this](void *) { atualizacao(u"001_id_ajudante_trafegus"_s); });
    form->btn_EnviaClick();
    // Stopping before the look-up matters: an assistant registered now would get an id that could
    // not be stored.
    EXPECT_TRUE(sent("GET", "/ajudantes/55566677788").isEmpty());
    EXPECT_TRUE(sent("POST", "/viagens").isEmpty());
    EXPECT_TRUE(lines().contains(u"O banco de dados precisa ser atualizado: falta a coluna "
                                 u"VELKA_RH.FUNCIONARIO.ID_AJUDANTE_TRAFEGUS. Peça ao "
                                 u"administrador do sistema que aplique a atualização "
                                 u"hostdb/upgrade/001_id_ajudante_trafegus (.oracle.sql no "
                                 u"Oracle, .postgresql.sql no PostgreSQL)."_s))
        << lines().join(u'\n').toStdString();
    // What came before the assistant is kept: the vehicle's and the driver's ids.
    EXPECT_EQ(scalar(u"SELECT id_motorista_trafegus FROM velka_rh.funcionario "
                     u"WHERE id_motorista_trafegus IS NOT NULL"_s),
        u"M1"_s);

    atualizacao(u"001_id_ajudante_trafegus"_s);
    atualizacao(u"001_id_ajudante_trafegus"_s); // a second run changes nothing
    // The same form goes on once the column is back, with no need to open it again, and the
    // assistant's A1 is stored this time.
    form->btn_EnviaClick();
    EXPECT_EQ(scalar(u"SELECT id_ajudante_trafegus FROM velka_rh.funcionario "
                     u"WHERE id_ajudante_trafegus IS NOT NULL"_s),
        u"A1"_s);
}

} // namespace
