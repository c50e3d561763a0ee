/*
 * Turns a postal code into an address, or an address into candidate postal codes, by asking a web
 * service, and keeps what it resolves in the city and postal-code tables. Consulta is the core: it
 * asks for one code, fills Dados from the first answer and has SincronizaTabelas store it.
 * Pesquisa shows the dialog, whose search only fills the in-memory set CDS behind the grid; the
 * row chosen there goes back through Consulta, so both ways end with the same Dados and the same
 * stored rows. Every request first reads the settings, which also sets the service's host, and
 * holds a ui::Step so that two requests do not overlap.
 */
#include "routing/lookups/U_CEP.h"

#include "routing/lookups/WS_CEP.h"

#include "db/Query.h"
#include "framework/Exception.h"
#include "framework/U_Funcoes.h"
#include "framework/U_FuncoesString.h"
#include "text/Characters.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Form.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// What the dialog says while the service is asked.
const QString kAguardeCep = QStringLiteral("Aguarde: o CEP está sendo consultado.");
const QString kAguardeEndereco = QStringLiteral("Aguarde: os endereços estão sendo pesquisados.");

// clang-format off
// %1 to %5: the session context of the server host, client host, database, OS user and session
// user.
constexpr auto kInformacaoSessao = R"(
    SELECT 'SR:' || COALESCE(%1, '') || ' CL:' || COALESCE(%2, '') || ' DB:' || COALESCE(%3, '')
           || ' U:' || COALESCE(%4, '') || ' UC:' || COALESCE(%5, '') AS info
      FROM DUAL)";

constexpr auto kCidade = R"(
    SELECT id_cidade FROM velka_fin.cidade WHERE uf = :uf AND descricao = :descricao)";

// One parameter fills both id_cidade and codigo, so a city created here has its sequence number as
// its code too.
constexpr auto kInsereCidade = R"(
    INSERT INTO velka_fin.cidade (id_cidade, codigo, descricao, uf, codigo_municipio_ibge)
    VALUES (:id_cidade, :id_cidade, :descricao, :uf, :codigo_municipio_ibge))";

// Asks only whether the code is already stored; the value read back is not used.
constexpr auto kCep = R"(SELECT cep FROM velka_fin.cep WHERE cep = :cep)";

constexpr auto kInsereCep = R"(
    INSERT INTO velka_fin.cep (cep, logradouro, codigo_cidade, bairro)
    VALUES (:cep, :logradouro, :codigo_cidade, :bairro))";
// clang-format on

// "00000-000" from the digits of a postal code; other lengths as they are.
QString formatted(const QString &cep)
{
    const QString digits = SomenteNumeros(cep);
    // "12345678" becomes "12345-678", and "12.345-678" gives the same; seven digits come back
    // exactly as received, punctuation included.
    if (digits.size() != 8) return cep;
    return digits.left(5) + u'-' + digits.mid(5);
}

struct ServiceSettings {
    QString host, token;
};

// Reads the host and token afresh at each request, so a changed setting counts from the next one.
// Call it before the service object is made: it also hands the host to WS_CEP.
ServiceSettings serviceSettings()
{
    ServiceSettings s;
    s.host = ValorConfiguracao(QStringLiteral("URL_WS_CEP")).toString().trimmed();
    s.token = ValorConfiguracao(QStringLiteral("TOKEN_WS_CEP")).toString().trimmed();
    // Both values were trimmed, so a setting of blanks counts as missing.
    if (s.host.isEmpty() || s.token.isEmpty())
        throw Exception(QStringLiteral("O serviço de CEP não está configurado: informe o endereço "
                                       "(URL_WS_CEP) e o token de acesso (TOKEN_WS_CEP) na "
                                       "configuração do sistema."));
    WS_CEP::setServiceHost(s.host);
    return s;
}

void upperCase(QLineEdit *edit)
{
    // textEdited fires for the user's typing and not for setText, so the replacement below does
    // not call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        // setText moves the cursor to the end; without putting it back, typing in the middle of a
        // word would jump after the first letter.
        const int at = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(at);
    });
}

} // namespace

QString InformacaoSessao()
{
    db::Query q(QStringLiteral("Data_Base"));
    const db::Dialect &d = q.database().dialect();
    // The dialect's expressions go into the SQL text itself, not in as bound values. One arg call
    // with all five replaces the markers in a single pass, so a percent sign inside one expression
    // is not taken for a marker.
    q.setSql(QString::fromLatin1(kInformacaoSessao)
                 .arg(d.sessionContext(QStringLiteral("SERVER_HOST")),
                     d.sessionContext(QStringLiteral("HOST")),
                     d.sessionContext(QStringLiteral("DB_NAME")),
                     d.sessionContext(QStringLiteral("OS_USER")),
                     d.sessionContext(QStringLiteral("SESSION_USER"))));
    q.open();
    if (q.isEmpty()) return {};
    return q.field(0).asString();
}

TF_CEP::TF_CEP(QWidget *parent)
    : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_CEP"));
    setWindowTitle(QStringLiteral("Pesquisa CEP"));
    setCentred(true);
    setStyleSheet(QStringLiteral("TF_CEP { background: white; }"));
    // Lifts any size limits, so the user can enlarge the dialog to see more of the grid.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(640, 420);

    B_OK = toolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), this);
    B_Cancela = toolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), this);
    B_Localiza = toolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), this);
    strip.addButton(B_OK);
    strip.addButton(B_Cancela);
    strip.addDivider();
    strip.addButton(B_Localiza);

    auto *search = new QWidget(clientArea());
    search->setObjectName(QStringLiteral("pnlPesquisa"));
    auto *form = new QFormLayout(search);
    auto edit = [&](const char *name, const char *label) {
        auto *e = new QLineEdit(search);
        e->setObjectName(QString::fromLatin1(name));
        upperCase(e);
        form->addRow(QString::fromUtf8(label), e);
        return e;
    };
    edtEnd = edit("edtEnd", "Endereço");
    edtBairro = edit("edtBairro", "Bairro");
    edtMunic = edit("edtMunic", "Município");
    edtUf = edit("edtUf", "UF");
    edtUf->setMaxLength(2);
    spnLimite = new QSpinBox(search);
    spnLimite->setObjectName(QStringLiteral("spnLimite"));
    spnLimite->setRange(1, 9999);
    spnLimite->setValue(30);
    auto *limit = new QHBoxLayout;
    limit->addWidget(new QLabel(QStringLiteral("Limitar ao máximo"), search));
    limit->addWidget(spnLimite);
    limit->addWidget(new QLabel(QStringLiteral("Resultados"), search));
    limit->addStretch(1);
    form->addRow(limit);

    cxGrid1 = new ui::DataGrid(QStringLiteral("cxGrid1DBTableView1"), clientArea());
    cxGrid1->setAutoWidth(false);
    cxGrid1->setColumns({
        ui::gridColumn("Cep", "CEP", 80),
        ui::gridColumn("Endereco", "Endereco", 220),
        ui::gridColumn("Bairro", "Bairro", 120),
        ui::gridColumn("Municipio", "Municipio", 120),
        ui::gridColumn("Uf", "UF", 40),
    });
    CDS.setObjectName(QStringLiteral("CDS"));
    // The set needs its fields before the grid is bound to it; the grid's columns find them by the
    // same names.
    recreateCds();
    cxGrid1->setDataSet(&CDS);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    // An action that sits only in a context menu does not answer its shortcut while the menu is
    // closed; added to the form, F3 searches from any field.
    addAction(Pesquisar1);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &p) { PopupMenu1->popup(cxGrid1->viewport()->mapToGlobal(p)); });

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(search);
    layout->addWidget(cxGrid1, 1);

    ui::on(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ui::on(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    ui::on(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    ui::on(cxGrid1, &QAbstractItemView::doubleClicked, this,
        [this] { cxGrid1DBTableView1DblClick(); });
    ui::on(Pesquisar1, &QAction::triggered, this, [this] { Pesquisar1Click(); });
    ui::on(OK1, &QAction::triggered, this, [this] { OK1Click(); });
    ui::on(Cancela1, &QAction::triggered, this, [this] { Cancela1Click(); });
    Inicializa();
}

TF_CEP::~TF_CEP() = default;

void TF_CEP::recreateCds()
{
    using T = db::FieldType;
    // Creating the set again also drops the previous search's rows. Cep must stay the first field:
    // Pesquisa reads the chosen code by index 0.
    CDS.createDataSet({
        { QStringLiteral("Cep"), T::String, 20 },
        { QStringLiteral("Endereco"), T::String, 100 },
        { QStringLiteral("Bairro"), T::String, 100 },
        { QStringLiteral("Municipio"), T::String, 100 },
        { QStringLiteral("Uf"), T::String, 20 },
    });
}

void TF_CEP::Inicializa()
{
    Dados = TDadosCEP {};
}

int TF_CEP::Consulta(const QString &pCEP)
{
    // The service is asked with the event loop running: nothing else of the library's meanwhile,
    // and nothing starts while another step runs (the search is not made: a failure).
    const ui::Step step(this, kAguardeCep);
    // Set at every call, so a refusal's text does not outlive the next search that is made.
    recusa_ = step ? QString() : ui::Step::runningText();
    // Refused before Inicializa, so Dados still holds the previous result; a caller must look at
    // the return value before using it.
    if (!step) return 9;
    Inicializa();
    // The code as its eight digits, whatever punctuation it came with.
    const QString digits = SomenteNumeros(pCEP);
    // Neither the service nor the tables are touched, and Dados is already blank. Pesquisa counts
    // on this when no row was chosen.
    if (digits.size() != 8) return -1;
    try {
        const ServiceSettings settings = serviceSettings();
        const auto service = WS_CEP::GetIKXRCep(false, {}, nullptr);
        // InformacaoSessao runs a query of its own before the request goes out, so a database
        // failure there also ends in 9.
        const WS_CEP::CepStructArray answer
            = service->ConsultaCep(settings.token, digits, InformacaoSessao());
        if (answer.empty() || !answer.front()) return -1;
        const WS_CEP::CepStruct &c = *answer.front();
        Dados.CodigoMunicipio = c.cod_munic.value();
        Dados.CEP = formatted(c.cep.value());
        Dados.Endereco = c.endereco.value();
        Dados.UF = c.uf.value();
        Dados.Municipio = c.nome_munic.value();
        Dados.Bairro = c.bairro.value();
        // Comes after Dados is filled, so when storing fails the result is 9 although Dados
        // already holds the address.
        SincronizaTabelas();
        return 0;
    } catch (const std::exception &) {
        // The error's text is dropped; recusa() stays empty, which tells this 9 from that of a
        // refused search.
        return 9;
    }
}

// Works on Dados, which must be filled first, and sets Dados.IDCidade. The city comes before the
// postal code because the latter's row carries the city's key. Rows already there are not updated.
void TF_CEP::SincronizaTabelas()
{
    // The name as its column keeps it, for the look-up as for the insert.
    const QString municipio = text::cutToColumn(Dados.Municipio, 100);
    {
        db::Query Q_Cidade(QStringLiteral("Data_Base"));
        Q_Cidade.setObjectName(QStringLiteral("Q_Cidade"));
        Q_Cidade.setSql(QString::fromLatin1(kCidade));
        Q_Cidade.param(QStringLiteral("uf")).setString(Dados.UF);
        Q_Cidade.param(QStringLiteral("descricao")).setString(municipio);
        Q_Cidade.open();
        if (!Q_Cidade.isEmpty()) {
            Dados.IDCidade = Q_Cidade.field(0).asFloat();
        } else {
            Dados.IDCidade = ProximoSequencial(QStringLiteral("VELKA_FIN.SQ_CIDADE"));
            db::Query ins(QStringLiteral("Data_Base"));
            ins.setSql(QString::fromLatin1(kInsereCidade));
            ins.param(QStringLiteral("id_cidade")).setKey(Dados.IDCidade);
            ins.param(QStringLiteral("descricao")).setString(municipio);
            ins.param(QStringLiteral("uf")).setString(Dados.UF);
            // The municipality code is stored as bare digits, or as null when the service gave
            // none.
            const QString ibge = SomenteNumeros(Dados.CodigoMunicipio);
            if (ibge.isEmpty())
                ins.param(QStringLiteral("codigo_municipio_ibge")).setNull();
            else
                ins.param(QStringLiteral("codigo_municipio_ibge")).setString(ibge);
            ins.execSql();
        }
    }
    db::Query Q_CEP(QStringLiteral("Data_Base"));
    Q_CEP.setObjectName(QStringLiteral("Q_CEP"));
    Q_CEP.setSql(QString::fromLatin1(kCep));
    Q_CEP.param(QStringLiteral("cep")).setString(Dados.CEP);
    Q_CEP.open();
    // A known code keeps its stored street, district and city, even where the service now answers
    // differently.
    if (!Q_CEP.isEmpty()) return;
    db::Query ins(QStringLiteral("Data_Base"));
    ins.setSql(QString::fromLatin1(kInsereCep));
    ins.param(QStringLiteral("cep")).setString(Dados.CEP);
    ins.param(QStringLiteral("logradouro")).setString(text::cutToColumn(Dados.Endereco, 200));
    ins.param(QStringLiteral("codigo_cidade")).setKey(Dados.IDCidade);
    ins.param(QStringLiteral("bairro")).setString(text::cutToColumn(Dados.Bairro, 100));
    ins.execSql();
}

int TF_CEP::Pesquisa()
{
    // Any way of leaving the dialog other than OK counts as cancelled, and Dados is left as it
    // was.
    if (showModal() != ui::mrOk) return -2;
    const int row = cxGrid1->focusedRow();
    if (row < 0 || CDS.isEmpty()) return Consulta(QString());
    // Asks the service again instead of copying the grid's row: the grid lacks the municipality
    // code, and only Consulta sets the city's key and stores the address. The hyphen shown in the
    // grid is stripped there.
    return Consulta(CDS.valueAt(row, 0).toString());
}

void TF_CEP::B_LocalizaClick()
{
    // A second click, Cancela or OK wait for the answer.
    const ui::Step step(this, kAguardeEndereco);
    if (!step) return;
    const ServiceSettings settings = serviceSettings();
    const auto service = WS_CEP::GetIKXRCep(false, {}, nullptr);
    // Errors are not caught here, unlike in Consulta. The grid is emptied only once the answer is
    // in, so a failed search leaves the earlier results in place.
    const WS_CEP::CepStructArray answer = service->ConsultaEndereco(settings.token, edtEnd->text(),
        edtBairro->text(), edtMunic->text(), edtUf->text(), spnLimite->value(), InformacaoSessao());
    recreateCds();
    for (const auto &c : answer) {
        if (!c) continue;
        CDS.append();
        CDS.fieldByName(QStringLiteral("Cep")).setString(formatted(c->cep.value()));
        CDS.fieldByName(QStringLiteral("Endereco")).setString(c->endereco.value());
        CDS.fieldByName(QStringLiteral("Bairro")).setString(c->bairro.value());
        CDS.fieldByName(QStringLiteral("Municipio")).setString(c->nome_munic.value());
        CDS.fieldByName(QStringLiteral("Uf")).setString(c->uf.value());
        CDS.post();
    }
    // Starts at the first row, and the grid is bound again because the set was rebuilt; with the
    // focus there, the arrow keys choose a row at once.
    CDS.first();
    cxGrid1->setDataSet(&CDS);
    cxGrid1->setFocus();
}

void TF_CEP::B_OKClick()
{
    // Only ends the dialog; Pesquisa looks the chosen code up after showModal returns.
    setModalResult(ui::mrOk);
}

void TF_CEP::B_CancelaClick()
{
    setModalResult(ui::mrCancel);
}

void TF_CEP::cxGrid1DBTableView1DblClick()
{
    B_OKClick();
}
