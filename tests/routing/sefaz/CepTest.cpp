// The postal-code look-up against a fake rpc/encoded service: a code into its address stored
// in the city and postal-code tables, the search by address, and the registry dialog taking
// the postal code's address.
#include "tests/routing/sefaz/SefazFixture.h"

#include "routing/lookups/U_CEP.h"
#include "routing/lookups/U_SEFAZ.h"
#include "routing/lookups/WS_CEP.h"

#include "ui/DataGrid.h"
#include "ui/Unattended.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace sefaz_test;

namespace {

// Checks the postal-code look-up over SOAP, with an HTTP peer in the test playing the service.
// cepStruct and cepAnswer build the reply, answer() installs it, and the form's call then sends a
// request that the peer records. The tests compare three things: the result code and address in
// the form, the recorded request, and the rows stored in the city and postal-code tables. Modal
// dialogs are driven by zero timers set before the blocking call. The registry dialog is tested
// with a second peer, because it asks another service first.
QString cepStruct(const QString &id, const QString &cep, const QString &rua, const QString &bairro,
    const QString &cidade = u"CAMPINAS"_s, const QString &codigo = u"3509502"_s)
{
    // The value goes into the markup unescaped, so test data must not contain characters such as &
    // or <.
    const auto s = [](const char *name, const QString &v) {
        return u"<"_s + QLatin1String(name) + u" xsi:type=\"xsd:string\">"_s + v + u"</"_s
            + QLatin1String(name) + u">"_s;
    };
    // Without an id the struct is an inline array item. With one it is a separate element that an
    // href elsewhere in the reply points to.
    return (id.isEmpty() ? u"<item xsi:type=\"NS2:CepStruct\">"_s
                         : u"<NS2:CepStruct id=\""_s + id + u"\" xsi:type=\"NS2:CepStruct\">"_s)
        + s("cod_munic", codigo) + s("cep", cep) + s("endereco", rua) + s("uf", u"SP"_s)
        + s("nome_munic", cidade) + s("bairro", bairro)
        + (id.isEmpty() ? u"</item>"_s : u"</NS2:CepStruct>"_s);
}

// An rpc/encoded answer whose array items are multi-references (href) or inline.
QByteArray cepAnswer(
    const QString &operation, const QStringList &inlineItems, const QStringList &referenced = {})
{
    QString items = inlineItems.join(QString());
    QString refs;
    // References count from 1 in list order, so the first referenced struct has to be built with
    // id "1", the second with "2". Otherwise its href points nowhere.
    for (int i = 0; i < referenced.size(); ++i) {
        items += u"<item href=\"#"_s + QString::number(i + 1) + u"\"/>"_s;
        refs += referenced[i];
    }
    // The array type states the total of both kinds: one inline and one referenced item give
    // CepStruct[2].
    const int n = static_cast<int>(inlineItems.size() + referenced.size());
    // The referenced structs follow the return element, still inside the response, so a reader
    // meets each href before its target.
    return (u"<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
            "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><NS1:"_s
        + operation
        + u"Response xmlns:NS1=\"urn:U_KXR-IKXRCep\" xmlns:NS2=\"urn:ActionWebService\"><return "
          "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:CepStruct["_s
        + QString::number(n) + u"]\">"_s + items + u"</return>"_s + refs + u"</NS1:"_s + operation
        + u"Response></SOAP-ENV:Body></SOAP-ENV:Envelope>"_s)
        .toUtf8();
}

// Fixture that points the look-up's configured address and token at the peer and leaves one known
// city, so that new ids can be foretold.
class Cep : public SefazTest {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base fixture's, so the base version has to be called by
        // hand.
        SefazTest::SetUpTestSuite();
        WS_CEP::initialization();
    }
    void SetUp() override
    {
        SefazTest::SetUp();
        db::Query q(*database);
        q.setSql(u"UPDATE velka.config_velka SET url_ws_cep = :url, token_ws_cep = 'tok-123'"_s);
        // The peer's address for "/" ends in a slash. It is cut off because the service path
        // starts with one of its own.
        QString url = peer.url(u"/"_s).toString();
        url.chop(1);
        q.param(u"url"_s).setString(url);
        q.execSql();
        // City 7 remains as the known one. With the sequence set to 100, the next new city gets id
        // 101.
        execOne(u"DELETE FROM velka_fin.cidade WHERE id_cidade <> 7"_s);
        execOne(u"SELECT setval('velka_fin.sq_cidade', 100)"_s);
    }
    void answer(const QByteArray &body, int status = 200)
    {
        // All operations share this path and differ in their SOAPAction header, so the reply set
        // here goes to whichever is called.
        peer.route("POST", "/WS/ConsultaCepWS.dll/soap/IKXRCep",
            fake::Reply(status, { { "Content-Type", "text/xml; charset=utf-8" } }, body));
    }
    QString stored()
    {
        // One entry per postal code: code:street:district:city/id/code/IBGE code, with '-' where
        // the last is missing. The inner join drops a postal code whose city does not exist.
        return scalar(u"SELECT string_agg(c.cep || ':' || c.logradouro || ':' || c.bairro || ':' "
                      "|| d.descricao || '/' || d.id_cidade || '/' || d.codigo || '/' || "
                      "COALESCE(CAST(d.codigo_municipio_ibge AS text), '-'), ' ' ORDER BY c.cep) "
                      "FROM velka_fin.cep c JOIN velka_fin.cidade d ON d.id_cidade = "
                      "c.codigo_cidade"_s);
    }

    fake::HttpPeer peer;
};

TEST_F(Cep, CodeFoundAndStored)
{
    answer(cepAnswer(u"ConsultaCep"_s, {},
        { cepStruct(u"1"_s, u"13010100"_s, u"RUA BARAO DE JAGUARA"_s, u"CENTRO"_s, u"VALINHOS"_s,
            u"3556206"_s) }));
    TF_CEP cep;
    // The punctuation is the caller's: 13.010-100 is sent as 13010100, and both the form and the
    // table hold it as 13010-100.
    EXPECT_EQ(cep.Consulta(u"13.010-100"_s), 0);
    EXPECT_EQ(cep.Dados.CEP, u"13010-100"_s);
    EXPECT_EQ(cep.Dados.Municipio, u"VALINHOS"_s);
    // VALINHOS is not among the cities, so it is added with the first id after 100.
    EXPECT_EQ(cep.Dados.IDCidade, 101);
    // A city not yet known gets its code equal to its new id.
    EXPECT_EQ(stored(), u"13010-100:RUA BARAO DE JAGUARA:CENTRO:VALINHOS/101/101/3556206"_s);
    const fake::RecordedRequest r = peer.lastRequest();
    EXPECT_EQ(r.header("SOAPAction"), QByteArray("\"urn:U_KXR-IKXRCep#ConsultaCep\""));
    EXPECT_TRUE(r.body.contains("<cep xsi:type=\"xsd:string\">13010100</cep>")) << r.body.data();
    EXPECT_TRUE(r.body.contains("<pHashAut xsi:type=\"xsd:string\">tok-123</pHashAut>"));
    // Just the start and the end of this text are checked, as the part between them is not fixed
    // by the test.
    EXPECT_TRUE(r.body.contains("<pInfo xsi:type=\"xsd:string\">SR:")) << r.body.data();
    EXPECT_TRUE(r.body.contains(" UC:postgres</pInfo>")) << r.body.data();

    // The same code again: the postal code is stored once; a known city keeps its id.
    EXPECT_EQ(cep.Consulta(u"13010100"_s), 0);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_fin.cep"_s), u"1"_s);
    // This time the item is inline and its code already carries the hyphen. Its city, CAMPINAS, is
    // the one kept in the set-up, so no new id is drawn.
    answer(cepAnswer(u"ConsultaCep"_s, { cepStruct({}, u"13015-000"_s, u"AV X"_s, u"BOSQUE"_s) }));
    EXPECT_EQ(cep.Consulta(u"13015000"_s), 0);
    EXPECT_EQ(cep.Dados.IDCidade, 7);
}

TEST_F(Cep, NotFoundAndFailures)
{
    // The result is 0 for an address found, -1 for no match or a code without eight digits, and 9
    // when the service fails or is not configured. The flag asked tells whether a request may
    // leave at all.
    struct Case {
        const char *label;
        std::function<void()> arrange;
        QString code;
        int result;
        bool asked;
    };
    const Case cases[] = {
        { "no match", [&] { answer(cepAnswer(u"ConsultaCep"_s, {})); }, u"13010-100"_s, -1, true },
        { "seven digits", [] {}, u"1301010"_s, -1, false },
        { "letters only", [] {}, u"CEP"_s, -1, false },
        { "a fault",
            [&] {
                // A SOAP fault comes with HTTP status 500, and the look-up has to turn it into a
                // result instead of letting an error out.
                answer("<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://"
                       "schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
                       "<faultcode>SOAP-ENV:Server</faultcode><faultstring>Token inválido"
                       "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
                    500);
            },
            u"13010-100"_s, 9, true },
        { "not configured",
            [&] { execOne(u"UPDATE velka.config_velka SET token_ws_cep = NULL"_s); },
            u"13010-100"_s, 9, false },
    };
    // The order counts: the last case removes the token, which is set once per test, so a case
    // placed after it would find the service not configured.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Requests of the case before are dropped, so the count below belongs to this case alone.
        peer.clearRequests();
        c.arrange();
        TF_CEP cep;
        EXPECT_EQ(cep.Consulta(c.code), c.result);
        EXPECT_EQ(peer.requests().size(), c.asked ? 1 : 0);
        EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_fin.cep"_s), u"0"_s);
    }
}

TEST_F(Cep, SearchByAddress)
{
    // Answers by operation: the address search gets two rows, one inline and one referenced, and
    // the look-up by code gets the row that is picked below.
    peer.route("POST", "/WS/ConsultaCepWS.dll/soap/IKXRCep", [](const fake::RecordedRequest &r) {
        const bool search = r.header("SOAPAction").contains("ConsultaEndereco");
        return fake::Reply(200, { { "Content-Type", "text/xml" } },
            search ? cepAnswer(u"ConsultaEndereco"_s,
                { cepStruct({}, u"13010100"_s, u"RUA BARAO DE JAGUARA"_s, u"CENTRO"_s) },
                { cepStruct(u"1"_s, u"13010111"_s, u"RUA BARAO DE JAGUARA"_s, u"BOTAFOGO"_s) })
                   : cepAnswer(u"ConsultaCep"_s,
                       { cepStruct({}, u"13010111"_s, u"RUA BARAO DE JAGUARA"_s, u"BOTAFOGO"_s) }));
    });
    TF_CEP cep;
    // The steps below answer the dialogs.
    const ui::ModalWatch answered(TF_CEP::staticMetaObject);
    int result = 0;
    // Pesquisa blocks in its own event loop, so the steps are queued before the call and run once
    // that loop turns.
    QTimer::singleShot(0, &cep, [&] {
        QTest::keyClicks(cep.edtEnd, u"barao de jaguara"_s);
        QTest::keyClicks(cep.edtUf, u"sp"_s);
        cep.B_Localiza->click();
        // Takes the second row, so a form that simply returned the first one would fail the check
        // of the postal code.
        cep.cxGrid1->focusRow(1);
        cep.grab().save(picture(u"cep-pesquisa.png"_s));
        cep.B_OK->click();
    });
    result = cep.Pesquisa();
    EXPECT_EQ(result, 0);
    QStringList rows;
    // Columns 0 and 2 are the postal code and the district. The district is what tells the two
    // rows apart, as their street is the same.
    for (int r = 0; r < cep.CDS.recordCount(); ++r)
        rows << cep.CDS.valueAt(r, 0).toString() + u'|' + cep.CDS.valueAt(r, 2).toString();
    EXPECT_EQ(rows, (QStringList { u"13010-100|CENTRO"_s, u"13010-111|BOTAFOGO"_s }));
    EXPECT_EQ(cep.Dados.CEP, u"13010-111"_s);
    // The search is the first request. value(0) gives an empty one if nothing was sent, so the
    // checks fail instead of reading past the end.
    const QByteArray search = peer.requests().value(0).body;
    // Typed in lower case, sent in upper case; the same holds for the state.
    EXPECT_TRUE(search.contains(">BARAO DE JAGUARA</endereco>")) << search.data();
    EXPECT_TRUE(search.contains("<uf xsi:type=\"xsd:string\">SP</uf>"));
    EXPECT_TRUE(search.contains("<limit xsi:type=\"xsd:int\">30</limit>")) << search.data();

    TF_CEP cancelled;
    // Closing by the cancel button gives -2, which sets it apart from -1 for no match and 9 for a
    // failure.
    QTimer::singleShot(0, &cancelled, [&] { cancelled.B_Cancela->click(); });
    EXPECT_EQ(cancelled.Pesquisa(), -2);
}

// The access token is a secret of the call: a service that echoes it in its fault, in whatever
// form, never has it shown in the address search's error.
TEST_F(Cep, AnAddressSearchsErrorNeverShowsTheToken)
{
    // The same token that the set-up stores, so the fault really echoes the configured value.
    const QString token = u"tok-123"_s;
    // The token as it is, in hexadecimal and in Base64. Hiding the plain text alone would let the
    // other two through.
    const QString forms[] = { token, QString::fromLatin1(token.toUtf8().toHex()),
        QString::fromLatin1(token.toUtf8().toBase64()) };
    for (const QString &echoed : forms) {
        SCOPED_TRACE(echoed.toStdString());
        answer(
            ("<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://"
             "schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
             "<faultcode>SOAP-ENV:Server</faultcode><faultstring>pHashAut "
                + echoed.toUtf8()
                + " expirado</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
            500);
        TF_CEP cep;
        cep.edtEnd->setText(u"barao de jaguara"_s);
        QString message;
        try {
            // Called directly and not by a click, so the error reaches this catch without passing
            // through Qt's event handling.
            cep.B_LocalizaClick();
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        }
        // The rest of the service's text has to survive, since a message dropped altogether would
        // also hide the token.
        EXPECT_TRUE(message.contains(u"expirado"_s)) << message.toStdString();
        EXPECT_FALSE(message.contains(echoed)) << message.toStdString();
    }
}

TEST_F(Cep, RegistryDialogTakesThePostalCodesAddress)
{
    // The registry is a service of its own, with its own peer, while the fixture's peer goes on
    // answering for postal codes.
    fake::HttpPeer registry;
    registry.route("GET", "/ManagerAPIWeb/nfe/conscad",
        fake::Reply(200, {}, registryReply(u"111"_s, { Cadastro {} }).toUtf8()));
    QString url = registry.url(u"/"_s).toString();
    url.chop(1);
    manager(url);
    answer(cepAnswer(u"ConsultaCep"_s,
        { cepStruct({}, u"01310100"_s, u"AVENIDA PAULISTA"_s, u"BELA VISTA"_s, u"SAO PAULO"_s,
            u"3550308"_s) }));
    TF_SEFAZ form;
    form.runCreate();
    const ui::ModalWatch answered(TF_SEFAZ::staticMetaObject);
    // Runs inside the dialog's modal loop, which ConsultaNovoCNPJ starts below.
    QTimer::singleShot(0, &form, [&] {
        form.cmbUF->setCurrentText(u"SP"_s);
        form.cxButton1->click();
        EXPECT_TRUE(form.Panel1->isVisible());
        EXPECT_EQ(form.LProgresso->text(), u"Escolha o endereço e clique em \"Confirmar\"."_s);
        // The second choice is the postal code's address, put together as street, district and
        // city-state.
        EXPECT_EQ(form.R_endereco2->text(), u"AVENIDA PAULISTA BELA VISTA SAO PAULO-SP"_s);
        form.R_endereco2->click();
        form.grab().save(picture(u"sefaz-endereco-cep.png"_s));
        form.b_confirmar->click();
    });
    EXPECT_EQ(form.ConsultaNovoCNPJ(1, u"44555666000177"_s), 0);
    EXPECT_EQ(form.modalResult(), ui::mrOk);
    EXPECT_EQ(form.XMLCadastro.Endereco, u"AVENIDA PAULISTA"_s);
    // A postal code gives no house number, so the field is left empty for this choice and the
    // registry's number is not mixed in.
    EXPECT_TRUE(form.XMLCadastro.Numero.isEmpty());
    EXPECT_EQ(form.XMLCadastro.Cidade, u"SAO PAULO"_s);
    // The look-up made through the dialog stores the postal code as a direct one does.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_fin.cep"_s), u"1"_s);
}

// Asked in a pass of another step's loop (a timer, a window of the step), the look-up is not made:
// 9, and recusa() says the running step's text, which the registry look-up's window shows in place
// of the service's failure; once nothing runs it is made again.
TEST_F(Cep, RefusedUnderAnotherStepItSaysThatStepsText)
{
    fake::HttpPeer registry;
    registry.route("GET", "/ManagerAPIWeb/nfe/conscad",
        fake::Reply(200, {}, registryReply(u"111"_s, { Cadastro {} }).toUtf8()));
    QString url = registry.url(u"/"_s).toString();
    url.chop(1);
    manager(url);
    answer(cepAnswer(u"ConsultaCep"_s,
        { cepStruct({}, u"01310100"_s, u"AVENIDA PAULISTA"_s, u"BELA VISTA"_s, u"SAO PAULO"_s,
            u"3550308"_s) }));
    const QString busy = u"Aguarde: a geração está em andamento."_s;
    ui::Form other;
    other.show();
    TF_CEP cep;
    int result = 0;
    QString progress;
    {
        // The step lasts as long as this object, so the braces decide when the look-up is allowed
        // again.
        const ui::Step step(&other, busy);
        ASSERT_TRUE(step.began());
        // The timer fires in the processMessages call below, so the look-up is asked for while the
        // step is running.
        QTimer::singleShot(0, &other, [&] { result = cep.Consulta(u"01310-100"_s); });
        ui::processMessages();
        // The registry look-up's window, opened by the step's code.
        TF_SEFAZ form;
        form.runCreate();
        const ui::ModalWatch answered(TF_SEFAZ::staticMetaObject);
        QTimer::singleShot(0, &form, [&] {
            form.cmbUF->setCurrentText(u"SP"_s);
            // Answers the question that follows the failed look-up, so that the click can return
            // and the progress text can be read.
            script.answer(ui::Button::No);
            form.cxButton1->click();
            progress = form.LProgresso->text();
        });
        form.ConsultaNovoCNPJ(1, u"44555666000177"_s);
    }
    EXPECT_EQ(result, 9);
    EXPECT_EQ(cep.recusa(), busy);
    EXPECT_EQ(progress, busy);
    // Both attempts were turned away before a request was sent, the direct one and the one from
    // the registry window.
    EXPECT_TRUE(peer.requests().isEmpty());
    // The same object succeeds once the step is over, and recusa() is emptied so that an old
    // refusal is not taken for a new one.
    EXPECT_EQ(cep.Consulta(u"01310-100"_s), 0);
    EXPECT_EQ(cep.recusa(), QString());
}

} // namespace

namespace {

// The dataset-provider operations carry their in-out values both ways and their out values
// back only.
TEST_F(Cep, ProviderOperationsCarryInOutAndOutValues)
{
    // The reply carries the return value, the changed OwnerData and ErrorCount, each of which has
    // to land in its own argument.
    peer.route("POST", "/WS/ConsultaCepWS.dll/soap/IKXRCep",
        fake::Reply(200, { { "Content-Type", "text/xml; charset=utf-8" } },
            "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body><NS1:"
            "AS_ApplyUpdatesResponse xmlns:NS1=\"urn:U_KXR-IKXRCep\"><return "
            "xsi:type=\"xsd:int\">0</return><OwnerData xsi:type=\"xsd:string\">depois</OwnerData>"
            "<ErrorCount xsi:type=\"xsd:int\">3</ErrorCount></NS1:AS_ApplyUpdatesResponse>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>"));
    const auto service
        = WS_CEP::GetIKXRCep(false, peer.url(u"/WS/ConsultaCepWS.dll/soap/IKXRCep"_s).toString());
    soap::Variant owner = u"antes"_s;
    // Starts at -1, a value the reply does not contain, so the 3 checked below can only come from
    // the service.
    int errorCount = -1;
    EXPECT_EQ(service->AS_ApplyUpdates(u"dspCep"_s, QVariant(), 0, owner, errorCount), QVariant(0));
    EXPECT_EQ(owner, QVariant(u"depois"_s));
    EXPECT_EQ(errorCount, 3);
    const QByteArray sent = peer.lastRequest().body;
    EXPECT_TRUE(sent.contains("<OwnerData xsi:type=\"xsd:string\">antes</OwnerData>"))
        << sent.toStdString();
    // An out value has nothing to tell the service, so its element must be missing from the
    // request.
    EXPECT_FALSE(sent.contains("ErrorCount")) << sent.toStdString();
}

} // namespace
