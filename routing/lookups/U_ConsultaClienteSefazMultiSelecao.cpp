#include "routing/lookups/U_ConsultaClienteSefazMultiSelecao.h"

#include "routing/lookups/U_ExpedicaoLogin.h"
#include "routing/lookups/U_SEFAZ.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "framework/Exception.h"
#include "framework/U_Funcoes.h"
#include "text/Characters.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QCloseEvent>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>
#include <utility>

TF_ConsultaClienteSefazMultiSelecao *F_ConsultaClienteSefazMultiSelecao = nullptr;

namespace {

// clang-format off
// %1: the server clock; %2: the next value of the row's sequence.
constexpr auto kOcorrencia = R"(
    INSERT /*PRG #9001*/ INTO velka_fin.ocorrencia_cliente
           (sequencial_ocorrencia_cliente, codigo_cliente, data, tipo_consulta, tipo_ocorrencia,
            historico, data_criacao, usuario, nome_arquivo, arquivo)
    VALUES (%2, :codigo_cliente, %1, :tipo_consulta, 0,
            :historico, %1, :usuario, :nome_arquivo, :arquivo))";

constexpr auto kHistoricoBloqueio = R"(
    INSERT /*PRG #9001*/ INTO velka_fin.historico_bloqueio_cliente
           (id_historico_bloqueio, data, motivo, tipo, codigo_cliente, usuario, tipo_motivo)
    VALUES (%2, %1, 'NEGATIVADO - INATIVO NA SEFAZ', 'B', :codigo_cliente, :usuario, 7))";

constexpr auto kSituacaoSintegra = R"(
    UPDATE velka_ven.pedido SET situacao_sintegra = :situacao WHERE sequencial_pedido = :pedido)";

// An asked order's writes on PostgreSQL, in one statement that commits itself (one round trip,
// no savepoint of the driver's around each of three statements): the reply kept in the cache
// when there is one to keep (:guarda 1; it replaces the CNPJ's earlier rows), the occurrence,
// the block history of a blocked customer (:bloqueia 1; written after the occurrence, from its
// row) and the order's situation. %1: the server clock; %2 and %3: the next values of the
// occurrence's and the block's sequences. It opens with a comment: psqlODBC's block reads
// (docs/install.md) declare a cursor for a statement that begins with WITH, and a cursor cannot
// hold a deleting or inserting WITH; the driver reads its first word only.
constexpr auto kConsultaPostgreSQL = R"(
    /* the order's writes */ WITH apaga AS (
           DELETE FROM velka.cache_cadastro WHERE :guarda = 1 AND cnpj = :cnpj AND uf = :uf),
         guarda AS (
           INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data)
           SELECT :cnpj, :uf, :xml, %1 WHERE :guarda = 1),
         ocorrencia AS (
           INSERT /*PRG #9001*/ INTO velka_fin.ocorrencia_cliente
                  (sequencial_ocorrencia_cliente, codigo_cliente, data, tipo_consulta,
                   tipo_ocorrencia, historico, data_criacao, usuario, nome_arquivo, arquivo)
           VALUES (%2, :codigo_cliente, %1, :tipo_consulta, 0,
                   :historico, %1, :usuario, :nome_arquivo, :arquivo)
           RETURNING codigo_cliente),
         bloqueio AS (
           INSERT /*PRG #9001*/ INTO velka_fin.historico_bloqueio_cliente
                  (id_historico_bloqueio, data, motivo, tipo, codigo_cliente, usuario, tipo_motivo)
           SELECT %3, %1, 'NEGATIVADO - INATIVO NA SEFAZ', 'B', o.codigo_cliente, :usuario, 7
             FROM ocorrencia o WHERE :bloqueia = 1)
    UPDATE velka_ven.pedido SET situacao_sintegra = :situacao WHERE sequencial_pedido = :pedido)";

constexpr auto kLiberaSemSintegra = R"(
    SELECT libera_pedido_sem_sintegra FROM velka_rh.funcionario WHERE username = :username)";
// clang-format on

const QString kConsultaAutomatica = QStringLiteral("Consulta Automática Sefaz");
const QString kNaoConsultado = QStringLiteral(
    "Não foi possível efetuar a consulta na Sefaz no momento da Expedição por problemas com "
    "conexão na Internet.");
const QString kNao = QStringLiteral("NÃO");
const QString kSim = QStringLiteral("SIM");

// Lets the window reach the screen (mapped and painted) before a long run starts in it; a second
// at most, for a window system that never says so.
void waitUntilOnScreen(QWidget *w)
{
    const QPointer<QWindow> window = w->windowHandle();
    if (!window || !w->isVisible() || window->isExposed()) return;
    QEventLoop loop;
    struct Exposed : QObject {
        QEventLoop *loop = nullptr;
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Quit after the exposure's own handling, which paints the window.
            if (e->type() == QEvent::Expose)
                QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
            return false;
        }
    } exposed;
    exposed.loop = &loop;
    window->installEventFilter(&exposed);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    if (window) window->removeEventFilter(&exposed);
}

db::Database &dataBase()
{
    db::Database *d = db::Database::find(QStringLiteral("Data_Base"));
    if (!d) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
    return *d;
}

} // namespace

// What the writers keep from one order of a check to the next: the session user, which a
// connection does not change, and their statements, prepared once.
struct TF_ConsultaClienteSefazMultiSelecao::Escrita {
    std::optional<QString> usuario;
    std::unique_ptr<db::Query> ocorrencia, bloqueio, situacao, consulta;

    const QString &usuarioAtual()
    {
        if (!usuario) usuario = UsuarioAtual();
        return *usuario;
    }
    // An insert of one row stamped with the server's clock and numbered by its sequence, for
    // the customer and by the session user.
    db::Query &insercao(
        std::unique_ptr<db::Query> &q, const char *sql, const QString &sequence, double cliente)
    {
        // The text is built only for the first run: rebuilt at every order, it cost a fifth
        // of the write.
        db::Query &insert = db::prepared(q, dataBase(), [&] {
            return QString::fromLatin1(sql).arg(
                dataBase().dialect().now(), dataBase().dialect().nextValue(sequence));
        });
        insert.param(QStringLiteral("codigo_cliente")).setKey(cliente);
        insert.param(QStringLiteral("usuario")).setString(usuarioAtual());
        return insert;
    }
};

TF_ConsultaClienteSefazMultiSelecao::Escrita &TF_ConsultaClienteSefazMultiSelecao::escrita()
{
    if (!escrita_) escrita_ = std::make_unique<Escrita>();
    return *escrita_;
}

TF_ConsultaClienteSefazMultiSelecao::TF_ConsultaClienteSefazMultiSelecao(QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ConsultaClienteSefazMultiSelecao"));
    setWindowTitle(QStringLiteral("Consulta Cliente Sefaz"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(640, 400);

    auto *pnlTop = new QWidget(clientArea());
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QVBoxLayout(pnlTop);
    lblConsultandoPedido = new QLabel(QStringLiteral("Consultando Pedido..."), pnlTop);
    lblConsultandoPedido->setObjectName(QStringLiteral("lblConsultandoPedido"));
    barraProgressoConsulta = new QProgressBar(pnlTop);
    barraProgressoConsulta->setObjectName(QStringLiteral("barraProgressoConsulta"));
    top->addWidget(lblConsultandoPedido);
    top->addWidget(barraProgressoConsulta);

    memPedidos.setObjectName(QStringLiteral("memPedidos"));
    cxGridConsultaView = new ui::DataGrid(QStringLiteral("cxGridConsultaView"), clientArea());
    cxGridConsultaView->setAutoWidth(false);
    cxGridConsultaView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridConsultaView->setColumns({
        ui::gridColumn("PEDIDO", "Pedido", 80),
        ui::gridColumn("CLIENTE", "Cliente", 260),
        ui::gridColumn("SITUACAO", "Situação Sefaz", 180),
        ui::gridColumn("BLOQUEADO", "Bloqueado", 70),
        ui::gridColumn("COR", "COR", 0, { .visible = false }),
    });
    cxGridConsultaView->onCustomDrawCell = [this](ui::CellPaint &p) {
        if (p.focused) return;
        const QString cor = memPedidos.valueAt(p.row, 4).toString().trimmed();
        if (cor == u"Green")
            p.text = Qt::darkGreen;
        else if (cor == u"Red")
            p.text = Qt::red;
        else
            p.text = Qt::black;
    };

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pnlTop);
    layout->addWidget(cxGridConsultaView, 1);
}

TF_ConsultaClienteSefazMultiSelecao::~TF_ConsultaClienteSefazMultiSelecao()
{
    runDestroy();
    if (F_ConsultaClienteSefazMultiSelecao == this) F_ConsultaClienteSefazMultiSelecao = nullptr;
}

void TF_ConsultaClienteSefazMultiSelecao::FormCreate()
{
    TF_Single_Form5::FormCreate();
    using T = db::FieldType;
    memPedidos.createDataSet({
        { QStringLiteral("PEDIDO"), T::Float },
        { QStringLiteral("CLIENTE"), T::String, 200 },
        { QStringLiteral("SITUACAO"), T::String, 100 },
        { QStringLiteral("BLOQUEADO"), T::String, 3 },
        { QStringLiteral("COR"), T::String, 15 },
    });
    cxGridConsultaView->setDataSet(&memPedidos);
    F_SEFAZ = new TF_SEFAZ(this);
    F_SEFAZ->runCreate();
}

void TF_ConsultaClienteSefazMultiSelecao::FormShow()
{
    TF_Single_Form5::FormShow();
    limpaResultadoConsulta();
    // The check runs once the window is on the screen: run from here, before Qt maps the window,
    // it would show only at the end, however long the registry takes.
    checkPending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { runPendingCheck(); }, Qt::QueuedConnection);
}

void TF_ConsultaClienteSefazMultiSelecao::runPendingCheck()
{
    if (!std::exchange(checkPending_, false)) return;
    ui::guard(this, [this] {
        waitUntilOnScreen(this);
        // Closed while it came to the screen: stopped before its first order, as Sair stops it.
        if (!isVisible()) {
            interrompida = true;
            return;
        }
        consultarDadosSefaz();
    });
}

void TF_ConsultaClienteSefazMultiSelecao::FormDestroy()
{
    TF_Single_Form5::FormDestroy();
    delete std::exchange(F_SEFAZ, nullptr);
}

void TF_ConsultaClienteSefazMultiSelecao::closeEvent(QCloseEvent *event)
{
    if (stepRunning()) lblConsultandoPedido->setText(QStringLiteral("Interrompendo a consulta..."));
    TF_Single_Form5::closeEvent(event);
    if (event->isAccepted() && F_ConsultaClienteSefazMultiSelecao == this)
        F_ConsultaClienteSefazMultiSelecao = nullptr;
}

void TF_ConsultaClienteSefazMultiSelecao::gerenciaConsultaClienteSefaz()
{
    if (existePedidoParaConsulta()) {
        showModal();
        // Closed before the check began: nothing runs once its window is gone, and no order
        // goes out unchecked.
        if (std::exchange(checkPending_, false)) interrompida = true;
        return;
    }
    bloqueado = false;
    qtdeNaoConsultado = 0;
}

bool TF_ConsultaClienteSefazMultiSelecao::existePedidoParaConsulta()
{
    if (!pedidos_ || !pedidos_->active()) return false;
    for (pedidos_->first(); !pedidos_->eof(); pedidos_->next())
        if (pedidos_->fieldByName(QStringLiteral("CONSULTA_SEFAZ")).asFloat() > 0
            && pedidos_->fieldByName(QStringLiteral("SELECIONADO")).asInteger() == 1)
            return true;
    return false;
}

void TF_ConsultaClienteSefazMultiSelecao::limpaResultadoConsulta()
{
    while (!memPedidos.isEmpty()) {
        memPedidos.first();
        memPedidos.deleteRecord();
    }
    barraProgressoConsulta->setValue(0);
    lblConsultandoPedido->setText(QString());
}

void TF_ConsultaClienteSefazMultiSelecao::adicionaResultadoConsulta(double pedido,
    const QString &cliente, const QString &situacao, const QString &cor,
    const QString &bloqueadoTexto)
{
    memPedidos.append();
    memPedidos.fieldByName(QStringLiteral("PEDIDO")).setFloat(pedido);
    memPedidos.fieldByName(QStringLiteral("CLIENTE")).setString(cliente);
    memPedidos.fieldByName(QStringLiteral("SITUACAO")).setString(situacao);
    memPedidos.fieldByName(QStringLiteral("BLOQUEADO")).setString(bloqueadoTexto);
    memPedidos.fieldByName(QStringLiteral("COR")).setString(cor);
    memPedidos.post();
}

// The check's batch: the company, the session user, nfeConfig.ini and the statements read and
// prepared once for the whole walk (TF_SEFAZ's run of look-ups, the writers' Escrita), and the
// cache's rows of the asked orders read ahead a thousand orders at a time, at the first of them.
class TF_ConsultaClienteSefazMultiSelecao::Lote {
public:
    explicit Lote(TF_ConsultaClienteSefazMultiSelecao &form)
        : form_(form)
    {
        form_.F_SEFAZ->iniciaLote();
        form_.escrita_.reset();
    }
    ~Lote()
    {
        form_.F_SEFAZ->encerraLote();
        form_.escrita_.reset();
    }
    Lote(const Lote &) = delete;
    Lote &operator=(const Lote &) = delete;

    // Before the look-up of the current order: the cache's rows of it and of the next asked
    // orders, when the last read did not reach it.
    void antesDaConsulta()
    {
        db::DataSet &pedidos = *form_.pedidos_;
        const int row = pedidos.currentRow();
        if (row <= lidoAte_) return;
        const auto column = [&](const char *name) {
            return pedidos.fieldByName(QString::fromLatin1(name)).index();
        };
        const int consulta = column("CONSULTA_SEFAZ"), selecionado = column("SELECIONADO"),
                  tipo = column("TIPO_PESSOA"), cgc = column("CGC");
        QStringList cnpjs;
        int r = row;
        for (; r < pedidos.recordCount() && cnpjs.size() < kLeituraAntecipada; ++r)
            if (pedidos.valueAt(r, consulta).toDouble() > 0
                && pedidos.valueAt(r, selecionado).toInt() == 1
                && pedidos.valueAt(r, tipo).toString() == u"J")
                cnpjs << pedidos.valueAt(r, cgc).toString();
        lidoAte_ = r - 1;
        form_.F_SEFAZ->leCache(cnpjs);
    }

private:
    static constexpr int kLeituraAntecipada = 1000;
    TF_ConsultaClienteSefazMultiSelecao &form_;
    int lidoAte_ = -1;
};

// The window's pace: the bar, the line and the outcomes are shown four times a second, as
// Localizar shows its count, and before each look-up of a registry slower than that; painted at
// every order they took three times the look-up's own time, and ten times a second still an
// eighth of the check's. One pass of the event loop for each showing.
class TF_ConsultaClienteSefazMultiSelecao::Ritmo {
public:
    explicit Ritmo(TF_ConsultaClienteSefazMultiSelecao &form)
        : form_(form)
    {
        form_.barraProgressoConsulta->setMaximum(form_.pedidos_->recordCount());
        form_.barraProgressoConsulta->setValue(0);
        sinceShown_.start();
    }

    // An order passed over (not asked): shown when the window is due.
    void passa(int position)
    {
        position_ = position;
        if (sinceShown_.elapsed() >= kIntervalo) mostra(true);
    }
    // Before the look-up of an order: its line, shown at the first look-up, when the window is
    // due, or when the last look-up took that long.
    void pergunta(int position, double pedido)
    {
        position_ = position;
        line_ = QStringLiteral("Consultando o Pedido... ") + QString::number(pedido, 'f', 0);
        if (!sinceAsked_.isValid() || sinceShown_.elapsed() >= kIntervalo
            || sinceAsked_.elapsed() >= kIntervalo)
            mostra(true);
        sinceAsked_.start();
    }
    void adiciona(double pedido, const QString &cliente, const QString &situacao,
        const QString &cor, const QString &bloqueado)
    {
        outcomes_.push_back({ pedido, cliente, situacao, cor, bloqueado });
    }
    // The walk's end: what is left shown, with no pass of the event loop.
    void encerra() { mostra(false); }

private:
    void mostra(bool pass)
    {
        form_.barraProgressoConsulta->setValue(position_);
        if (!line_.isNull()) form_.lblConsultandoPedido->setText(line_);
        {
            // The grid takes the outcomes once, with its last row current: followed row by
            // row, each made the current one and scrolled to, they cost more than the look-ups.
            const ui::DisplaySuspended still(form_.cxGridConsultaView);
            for (const Outcome &o : outcomes_)
                form_.adicionaResultadoConsulta(
                    o.pedido, o.cliente, o.situacao, o.cor, o.bloqueado);
        }
        outcomes_.clear();
        if (pass) ui::processMessages();
        sinceShown_.restart();
    }

    static constexpr qint64 kIntervalo = 250; // ms
    struct Outcome {
        double pedido;
        QString cliente, situacao, cor, bloqueado;
    };
    TF_ConsultaClienteSefazMultiSelecao &form_;
    std::vector<Outcome> outcomes_;
    int position_ = 0;
    QString line_;
    QElapsedTimer sinceShown_, sinceAsked_;
};

void TF_ConsultaClienteSefazMultiSelecao::consultarDadosSefaz()
{
    interrompida = false;
    if (!pedidos_ || !pedidos_->active() || pedidos_->isEmpty()) return;
    // Sair, Esc and the close button stop the walk before its next order; the window stays
    // until then.
    const ui::Step step(this, QString(), ui::Step::StopsOnClose);
    Lote lote(*this);
    qtdeNaoConsultado = 0;
    sMsg.clear();
    Ritmo ritmo(*this);
    int position = 0;
    for (pedidos_->first(); !pedidos_->eof() && !step.stopRequested(); pedidos_->next()) {
        bloqueado = false;
        ++position;
        if (!aConsultar()) {
            ritmo.passa(position);
            continue;
        }
        ritmo.pergunta(
            position, pedidos_->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat());
        // Stopped while the window was shown: this order is not asked.
        if (step.stopRequested()) break;
        lote.antesDaConsulta();
        consultaPedido(ritmo);
    }
    interrompida = step.stopRequested() && !pedidos_->eof();
    ritmo.encerra();
    memPedidos.first();
}

bool TF_ConsultaClienteSefazMultiSelecao::aConsultar()
{
    return pedidos_->fieldByName(QStringLiteral("CONSULTA_SEFAZ")).asFloat() > 0
        && pedidos_->fieldByName(QStringLiteral("SELECIONADO")).asInteger() == 1;
}

void TF_ConsultaClienteSefazMultiSelecao::consultaPedido(Ritmo &ritmo)
{
    const auto field = [this](const char *name) -> db::Field & {
        return pedidos_->fieldByName(QString::fromLatin1(name));
    };
    const double pedido = field("SEQUENCIAL_PEDIDO").asFloat();
    const double cliente = field("CODIGO_CLIENTE").asFloat();
    const QString clienteTexto = QString::number(cliente, 'f', 0).rightJustified(8) + u'-'
        + field("REPRESENTANTE").asString();
    try {
        if (field("TIPO_PESSOA").asString() != u"J") {
            atualizaSituacaoSintegra(QStringLiteral("H"), pedido);
            ritmo.adiciona(
                pedido, clienteTexto, QStringLiteral("HABILITADO"), QStringLiteral("Green"), kNao);
            return;
        }
        const QString cnpj = field("CGC").asString();
        const int resultado = F_SEFAZ->ConsultaCNPJ(
            field("CODIGO_EMPRESA").asFloat(), cnpj, field("UF").asString());
        const QStringList xml = F_SEFAZ->XMLCadastro.XML.isEmpty()
            ? QStringList()
            : F_SEFAZ->XMLCadastro.XML.split(u'\n');
        switch (resultado) {
        case 0:
        case 2:
        case -1: {
            gravaConsulta(
                cnpj, kConsultaAutomatica, xml, cliente, false, QStringLiteral("H"), pedido);
            const QString texto = resultado == 0 ? QStringLiteral("HABILITADO")
                : resultado == 2                 ? QStringLiteral("UF sem Webservice")
                                                 : QStringLiteral("ISENTO");
            ritmo.adiciona(pedido, clienteTexto, texto, QStringLiteral("Green"), kNao);
            break;
        }
        case 1:
            gravaConsulta(
                cnpj, kConsultaAutomatica, xml, cliente, true, QStringLiteral("B"), pedido);
            bloqueado = true;
            if (!sMsg.isEmpty()) sMsg += u'\r';
            sMsg += QString::number(cliente, 'f', 0);
            ritmo.adiciona(
                pedido, clienteTexto, QStringLiteral("BLOQUEADO"), QStringLiteral("Red"), kSim);
            break;
        default:
            gravaConsulta(cnpj, kNaoConsultado, xml, cliente, false, QStringLiteral("N"), pedido);
            ritmo.adiciona(pedido, clienteTexto, QStringLiteral("NAO CONSULTADO"),
                QStringLiteral("clBlack"), kNao);
            qtdeNaoConsultado += 1;
            break;
        }
        if (bloqueado) {
            pedidos_->edit();
            field("SELECIONADO").setInteger(0);
            pedidos_->post();
        }
    } catch (const std::exception &) {
        ritmo.adiciona(pedido, clienteTexto, QStringLiteral("***ERRO NA CONSULTA A SEFAZ***"),
            QStringLiteral("Red"), kNao);
    }
}

void TF_ConsultaClienteSefazMultiSelecao::gravaConsulta(const QString &cnpj,
    const QString &historico, const QStringList &xml, double cliente, bool bloqueia,
    const QString &situacao, double pedido)
{
    db::Database &database = dataBase();
    if (database.dialect().kind() != db::Dialect::Kind::PostgreSQL) {
        // The cache's row on its own, as the look-up keeps it outside a check; then the
        // occurrence, the block and the order's situation go in together or not at all, and a
        // transaction the host holds stays the host's to end.
        F_SEFAZ->respostaGuardada(false);
        db::UnitOfWork unit(database);
        insereOcorrenciaCliente(cnpj, historico, QStringLiteral("Z"), xml, cliente);
        if (bloqueia) insereHistoricoBloqueio(cliente);
        atualizaSituacaoSintegra(situacao, pedido);
        unit.commit();
        return;
    }
    const std::optional<TF_SEFAZ::RespostaAGuardar> guarda = F_SEFAZ->respostaAGuardar();
    try {
        gravaEmUmComando(cnpj, historico, xml, cliente, bloqueia, situacao, pedido, guarda);
    } catch (const std::exception &) {
        if (!guarda) throw;
        // Perhaps the cache's part: the cache only saves a question, so the reply is kept on
        // its own (or not at all) and the order's writes go again without it.
        F_SEFAZ->respostaGuardada(false);
        gravaEmUmComando(cnpj, historico, xml, cliente, bloqueia, situacao, pedido, {});
        return;
    }
    if (guarda) F_SEFAZ->respostaGuardada(true);
}

void TF_ConsultaClienteSefazMultiSelecao::gravaEmUmComando(const QString &cnpj,
    const QString &historico, const QStringList &xml, double cliente, bool bloqueia,
    const QString &situacao, double pedido, const std::optional<TF_SEFAZ::RespostaAGuardar> &guarda)
{
    db::Database &database = dataBase();
    const db::Dialect &dialect = database.dialect();
    Escrita &w = escrita();
    db::Query &q = db::prepared(w.consulta, database, [&] {
        return QString::fromLatin1(kConsultaPostgreSQL)
            .arg(dialect.now(),
                dialect.nextValue(QStringLiteral("VELKA_FIN.SQ_OCORRENCIA_CLIENTE")),
                dialect.nextValue(QStringLiteral("VELKA_FIN.SQ_HISTORICO_BLOQUEIO_CLIENTE")));
    });
    q.param(QStringLiteral("guarda")).setInteger(guarda ? 1 : 0);
    for (const auto &[name, value] : { std::pair { "cnpj", guarda ? guarda->cnpj : QString() },
             std::pair { "uf", guarda ? guarda->uf : QString() },
             std::pair { "xml", guarda ? guarda->xml : QString() } })
        if (guarda)
            q.param(QString::fromLatin1(name)).setString(value);
        else
            q.param(QString::fromLatin1(name)).setNull();
    q.param(QStringLiteral("codigo_cliente")).setKey(cliente);
    q.param(QStringLiteral("usuario")).setString(w.usuarioAtual());
    ocorrenciaParams(q, cnpj, historico, QStringLiteral("Z"), xml);
    q.param(QStringLiteral("bloqueia")).setInteger(bloqueia ? 1 : 0);
    q.param(QStringLiteral("situacao")).setString(situacao);
    q.param(QStringLiteral("pedido")).setKey(pedido);
    // Auto-commit: the statement is the order's transaction; the host's: a savepoint.
    db::UnitOfWork unit(database, db::UnitOfWork::OneStatement);
    q.execSql();
    unit.commit();
}

void TF_ConsultaClienteSefazMultiSelecao::insereOcorrenciaCliente(const QString &cnpj,
    const QString &historico, const QString &tipoConsulta, const QStringList &xml, double cliente)
{
    Escrita &w = escrita();
    db::Query &q = w.insercao(
        w.ocorrencia, kOcorrencia, QStringLiteral("VELKA_FIN.SQ_OCORRENCIA_CLIENTE"), cliente);
    ocorrenciaParams(q, cnpj, historico, tipoConsulta, xml);
    q.execSql();
}

void TF_ConsultaClienteSefazMultiSelecao::ocorrenciaParams(db::Query &q, const QString &cnpj,
    const QString &historico, const QString &tipoConsulta, const QStringList &xml)
{
    q.param(QStringLiteral("tipo_consulta")).setString(tipoConsulta);
    q.param(QStringLiteral("historico")).setString(text::cutToColumn(historico, 4000));
    if (xml.isEmpty()) {
        q.param(QStringLiteral("nome_arquivo")).setNull();
        q.param(QStringLiteral("arquivo")).setNull(db::ParamType::Clob);
    } else {
        q.param(QStringLiteral("nome_arquivo"))
            .setString(cnpj + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))
                + QStringLiteral(".xml"));
        q.param(QStringLiteral("arquivo")).setClob(xml.join(u'\n'));
    }
}

void TF_ConsultaClienteSefazMultiSelecao::insereHistoricoBloqueio(double cliente)
{
    Escrita &w = escrita();
    w.insercao(w.bloqueio, kHistoricoBloqueio,
         QStringLiteral("VELKA_FIN.SQ_HISTORICO_BLOQUEIO_CLIENTE"), cliente)
        .execSql();
}

void TF_ConsultaClienteSefazMultiSelecao::atualizaSituacaoSintegra(
    const QString &situacao, double pedido)
{
    Escrita &w = escrita();
    db::Query &q = db::prepared(w.situacao, dataBase(), QString::fromLatin1(kSituacaoSintegra));
    q.param(QStringLiteral("situacao")).setString(situacao);
    q.param(QStringLiteral("pedido")).setKey(pedido);
    q.execSql();
}

bool TF_ConsultaClienteSefazMultiSelecao::validarPedidosSemConsulta()
{
    {
        db::Query q(dataBase());
        q.setSql(QString::fromLatin1(kLiberaSemSintegra));
        q.param(QStringLiteral("username")).setString(UsuarioAtual().trimmed());
        q.open();
        if (q.isEmpty() || q.field(0).isNull() || q.field(0).asFloat() != 1) {
            ui::Dialogs::warning(QStringLiteral("Usuário sem permissão para Liberar Romaneio"));
            ui::silentAbort();
        }
    }
    bool conectou = false;
    try {
        ui::createForm(F_ExpedicaoLogin, nullptr);
        F_ExpedicaoLogin->showModal();
        conectou = F_ExpedicaoLogin->Conectou;
    } catch (const std::exception &) {
        delete std::exchange(F_ExpedicaoLogin, nullptr);
        ui::silentAbort();
    }
    delete std::exchange(F_ExpedicaoLogin, nullptr);
    return conectou;
}
