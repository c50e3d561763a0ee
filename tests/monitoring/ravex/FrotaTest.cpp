// Ravex fleet: a vehicle's type, its owner as a carrier, the vehicle.
#include "tests/monitoring/integracao/MonitoringFixture.h"

#include <nlohmann/json.hpp>

using namespace monitoringtest;
using Json = nlohmann::ordered_json;

namespace {

// Fixture with vehicles 10 and 11, both of type 3 and of owner 4. The default answers accept the
// type and the vehicle but know no carrier for the owner.
class Frota : public MonitoringTest {
protected:
    void SetUp() override
    {
        MonitoringTest::SetUp();
        peer.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
        peer.route("POST", "/tipos", respostaJson(200, R"({"success":true,"data":"T1"})"));
        // The owner's document number is appended to the resource path, which ends in a slash for
        // that reason.
        peer.route(
            "GET", "/transportadoras/12345678000199", respostaJson(200, R"({"success":false})"));
        peer.route("POST", "/veiculos", respostaJson(200, R"({"success":true,"data":"V1"})"));
        parametros(u"X"_s, 1);
        api(1, peer.url());
        recurso(1, u"enviarTipoVeiculo"_s, u"tipos"_s);
        recurso(1, u"localizarTransportadora"_s, u"transportadoras/"_s);
        recurso(1, u"enviarVeiculo"_s, u"veiculos"_s);
        host->exec(u"INSERT INTO velka_fro.tipo_frota (codigo_tipo, descricao, capacidade_kg, "
                   u"capacidade_m3) VALUES (3, 'Truck', 12000, 12.5)"_s);
        host->exec(u"INSERT INTO velka_fro.proprietario (codigo_proprietario, descricao, cnpj_cpf) "
                   u"VALUES (4, 'Transportes Lima', '12345678000199')"_s);
        // The two vehicles differ in tare and in tipo_rodado, '02' and '01', the column on which
        // the number of axles depends.
        host->exec(u"INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, "
                   u"ativo_inativo, codigo_tipo, codigo_proprietario, numero_patrimonio, tara_kg, "
                   u"tipo_rodado) VALUES (10, 'ABC1234', 'A', 3, 4, 'F-10', 5000.5, '02'), "
                   u"(11, 'DEF5678', 'A', 3, 4, 'F-11', 6000, '01')"_s);
        form->show();
        // Vehicle 10 is the default; a test may set another one before its click.
        form->vCodigoVeiculo = 10;
    }
    // Returns the body of the first request to a path, whatever its method, or a null value if
    // there was none. is_null() on the result therefore means "not sent". After several clicks it
    // still gives the first body.
    Json sent(const QByteArray &path)
    {
        for (const auto &r : peer.requests())
            if (r.path == path) return Json::parse(r.body.toStdString());
        return {};
    }
    fake::HttpPeer peer;
};

TEST_F(Frota, SendsTheTypeThenTheVehicleWhenTheOwnerIsNoCarrier)
{
    // The expected bodies also show the tare's two sources: the type carries 6000, found on
    // vehicle 11, and the vehicle carries its own 5000.5.
    form->btnEnviaCargaClick();
    // "peso" is the capacity in kilograms and "cubagem" in cubic metres, with a point.
    EXPECT_EQ(sent("/tipos").dump(),
        R"({"nome":"Transportes Lima","peso":"12000","cubagem":"12.5","tara":"6000","descricao":"","ehCavalo":false})");
    // tipoVeiculoId is the T1 just answered for the type, which is why the type must go first.
    // transportadoraId stays empty because the look-up found no carrier, and tipo_rodado '02'
    // gives two axles.
    EXPECT_EQ(sent("/veiculos").dump(),
        R"({"transportadoraId":"","tipoVeiculoId":"T1","frota":"F-10","placa":"ABC1234","peso":"12000","cubagem":"12.5","tara":"5000.5","eixos":"2","spot":false,"estrangeiro":false})");
    EXPECT_TRUE(lines().contains(u"Transportadora não localizada"_s));
    EXPECT_EQ(scalar(u"SELECT id_integracao_ravex FROM velka_fro.tipo_frota"_s), u"T1"_s);
    EXPECT_EQ(
        scalar(
            u"SELECT id_integracao_ravex FROM velka_fro.equipamento WHERE codigo_equipamento = 10"_s),
        u"V1"_s);
    const auto rows = logRows();
    // The rows are read by index below, so a different count must stop the test here. chave holds
    // the local code, 3 for the type and 10 for the vehicle, not the platform's id.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].identificador, u"Envio de Tipo Veículo Concluído INCLUSÃO"_s);
    EXPECT_EQ(rows[1].chave, u"3"_s);
    EXPECT_EQ(rows[2].identificador, u"V1 INCLUSÃO"_s);
    EXPECT_EQ(rows[2].chave, u"10"_s);
}

TEST_F(Frota, AnOwnerFoundAsCarrierIsStoredAndTheVehicleNotSent)
{
    // The type already has an id, so the run skips it and starts with the owner's look-up.
    host->exec(u"UPDATE velka_fro.tipo_frota SET id_integracao_ravex = 'T0'"_s);
    peer.route("GET", "/transportadoras/12345678000199",
        respostaJson(200, R"({"success":true,"data":{"id":"TR4"}})"));
    form->btnEnviaCargaClick();
    EXPECT_TRUE(sent("/tipos").is_null());
    EXPECT_TRUE(sent("/veiculos").is_null());
    // The id is taken from data.id of the look-up's answer and stored with the owner, while the
    // vehicle's own request is left out of this run.
    EXPECT_EQ(scalar(u"SELECT id_integracao_ravex FROM velka_fro.proprietario"_s), u"TR4"_s);
    EXPECT_FALSE(lines().contains(u"Transportadora não localizada"_s));
}

TEST_F(Frota, OtherWheelTypesGiveThreeAxles)
{
    // Vehicle 11 has tipo_rodado '01', and anything sent for it would carry "3" where vehicle 10
    // has "2".
    form->vCodigoVeiculo = 11;
    form->btnEnviaCargaClick();
    EXPECT_EQ(sent("/veiculos")["eixos"], "3");
}

// A failed type stores no id, so the next round sends it again and the five statuses can run in
// one test.
TEST_F(Frota, AFailedTypeShowsTheStatusInWordsAndLogsIt)
{
    // 400 and 404 share one text, and 401 and 403 have their own. The text for 500 quotes the
    // answer's body instead of giving advice.
    const std::pair<int, QString> cases[] = {
        { 400, u"Falha de Comunicação, verifique a URL no Cadastro de API"_s },
        { 401, u"Acesso não Autorizado, verifique as Credenciais no Cadastro de API"_s },
        { 403, u"Falha de Comunicação, verifique as regras de Acesso a Internet"_s },
        { 404, u"Falha de Comunicação, verifique a URL no Cadastro de API"_s },
        { 500,
            u"Atenção! Falha no Envio do Tipo Veículo - {\"success\":false}, verifique no "
            u"console de integração"_s },
    };
    for (const auto &[status, line] : cases) {
        SCOPED_TRACE(status);
        // Without clearing, 404 could pass on a line left over from 400, as their texts are the
        // same.
        form->memoRetorno->clear();
        peer.route("POST", "/tipos", respostaJson(status, R"({"success":false})"));
        form->btnEnviaCargaClick();
        EXPECT_EQ(lines().last(), line);
        const auto row = logRows().last();
        EXPECT_EQ(row.recurso, u"enviarTipoVeiculo"_s);
        EXPECT_EQ(row.identificador, u"Envio de Tipo Veículo Pendente INCLUSÃO"_s);
        // The expected text comes from the same function for the status at hand, so this checks
        // that the right status reached the log rather than the wording.
        EXPECT_EQ(row.situacao, monitoring::situacaoIntegracao(status));
    }
    // Requests are not cleared between rounds, so this one check covers the five of them: no
    // vehicle went out after a failed type.
    EXPECT_TRUE(sent("/veiculos").is_null());
}

} // namespace
