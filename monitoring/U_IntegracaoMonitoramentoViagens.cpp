#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/Provedores.h"

#include "framework/U_Funcoes.h"
#include "text/Numbers.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// clang-format off
// The trip's monitoring state and its ApisulLog request's number and year ("number/year"; an id
// without "/" is all number). %1 is where the '/' stands: the databases name that function
// differently, so the text is set when the query opens.
constexpr auto kValidaStatusRomaneio = uR"(
    SELECT COALESCE(status_monitoramento, 0) AS status_monitoramento, id_integracao_apisul,
           CASE WHEN id_integracao_apisul LIKE '%/%'
                THEN SUBSTR(id_integracao_apisul, 1, %1 - 1)
                ELSE id_integracao_apisul END AS NumeroSMP,
           CASE WHEN id_integracao_apisul LIKE '%/%'
                THEN SUBSTR(id_integracao_apisul, %1 + 1)
                END AS AnoSMP
      FROM velka_ven.romaneio
     WHERE codigo_empresa = :codigo_empresa AND sequencial_romaneio = :sequencial_romaneio)";

// clang-format on

const QString kCaption = u"Integração Monioramento de Viagem"_s;
// What the row of a stopped operation records (and the line shows, but under Envia).
const QString kParado = u"Operation aborted"_s;

QPointer<QTextEdit> &consoleIntegracao()
{
    static QPointer<QTextEdit> console;
    return console;
}

QLabel *dataLabel(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    l->setPalette(p);
    return l;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TF_IntegracaoMonitoramentoViagens *F_IntegracaoMonitoramentoViagens = nullptr;

TF_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens(QWidget *parent)
    : ui::Form(parent)
{
    setObjectName(u"F_IntegracaoMonitoramentoViagens"_s);
    setWindowTitle(kCaption);
    setCentred(true);
    resize(809, 468);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    // Esc closes the form, as it closes every other form of the library.
    auto *sair = new QAction(this);
    sair->setObjectName(u"Sair1"_s);
    sair->setShortcut(QKeySequence(Qt::Key_Escape));
    sair->setShortcutContext(Qt::WindowShortcut);
    addAction(sair);
    ui::on(sair, &QAction::triggered, this, [this] { close(); });

    auto query = [this](const QString &name, const QString &sql = {}) {
        auto *q = new db::Query(db::Query::LateBound {}, u"Data_Base"_s, this);
        q->setObjectName(name);
        if (!sql.isEmpty()) q->setSql(sql);
        return q;
    };
    Q_Parametros = query(u"Q_Parametros"_s); // the provider's columns, set when shown
    Q_Romaneio = query(u"Q_Romaneio"_s, monitoring::sqlRomaneio());
    Q_ValidaStatusRomaneio = query(u"Q_ValidaStatusRomaneio"_s); // text set when opened

    buildControls();
}

TF_IntegracaoMonitoramentoViagens::~TF_IntegracaoMonitoramentoViagens()
{
    if (F_IntegracaoMonitoramentoViagens == this) F_IntegracaoMonitoramentoViagens = nullptr;
}

void TF_IntegracaoMonitoramentoViagens::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlGeral = new QWidget(this);
    pnlGeral->setObjectName(u"pnlGeral"_s);
    outer->addWidget(pnlGeral);
    auto *geral = new QVBoxLayout(pnlGeral);
    geral->addWidget(buildRomaneio());
    geral->addWidget(buildProgresso(), 1);
    geral->addWidget(buildOperacoes());
}

QWidget *TF_IntegracaoMonitoramentoViagens::buildRomaneio()
{
    pnlRomaneio = new QWidget(pnlGeral);
    pnlRomaneio->setObjectName(u"pnlRomaneio"_s);
    pnlRomaneio->setFixedHeight(87);
    auto *header = new QGridLayout(pnlRomaneio);
    lblRomaneio = label(u"lblRomaneio"_s, u"Romaneio:"_s, pnlRomaneio);
    dbRomaneio = dataLabel(u"dbRomaneio"_s, pnlRomaneio);
    lblTransportador = label(u"lblTransportador"_s, u"Transportador:"_s, pnlRomaneio);
    dbCodTransportador = dataLabel(u"dbCodTransportador"_s, pnlRomaneio);
    dbTransportador = dataLabel(u"dbTransportador"_s, pnlRomaneio);
    lblPlaca = label(u"lblPlaca"_s, u"Placa:"_s, pnlRomaneio);
    dbPlaca = dataLabel(u"dbPlaca"_s, pnlRomaneio);
    header->addWidget(lblRomaneio, 0, 0);
    header->addWidget(dbRomaneio, 0, 1);
    header->addWidget(lblTransportador, 1, 0);
    header->addWidget(dbCodTransportador, 1, 1);
    header->addWidget(dbTransportador, 1, 2);
    header->addWidget(lblPlaca, 2, 0);
    header->addWidget(dbPlaca, 2, 1);
    header->setColumnStretch(2, 1);
    return pnlRomaneio;
}

QWidget *TF_IntegracaoMonitoramentoViagens::buildProgresso()
{
    pnlProgresso = new QWidget(pnlGeral);
    pnlProgresso->setObjectName(u"pnlProgresso"_s);
    auto *progresso = new QVBoxLayout(pnlProgresso);
    progresso->setContentsMargins(0, 0, 0, 0);
    bsProgresso = new QGroupBox(u" Progresso "_s, pnlProgresso);
    bsProgresso->setObjectName(u"bsProgresso"_s);
    auto *box = new QVBoxLayout(bsProgresso);
    memoRetorno = new QTextEdit(bsProgresso);
    memoRetorno->setObjectName(u"memoRetorno"_s);
    memoRetorno->setReadOnly(true);
    memoRetorno->setFrameShape(QFrame::NoFrame);
    memoRetorno->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(memoRetorno, &QTextEdit::textChanged, this,
        &TF_IntegracaoMonitoramentoViagens::memoRetornoPropertiesChange);
    mmRequest = new QPlainTextEdit(bsProgresso);
    mmRequest->setObjectName(u"mmRequest"_s);
    mmRequest->hide();
    box->addWidget(memoRetorno);
    box->addWidget(mmRequest);
    progresso->addWidget(bsProgresso);
    return pnlProgresso;
}

// A row of the buttons' table. What the handler runs is one of three, each of the company's
// provider after its row's checks and login: the provider's side of the button (Envia, Resolve,
// Cancela); its side of one of the route-planning form's hand-offs (`repasse`); or, with
// `somente`, that named provider's side alone (the hidden ApisulLog buttons, whose steps read
// their registry row anew).
struct TF_IntegracaoMonitoramentoViagens::Botao {
    QPushButton *TF_IntegracaoMonitoramentoViagens::*controle;
    const char16_t *nome, *texto; // objectName, caption
    bool visivel = false;         // at start
    bool azul = false;            // its caption in clAzul
    void (TF_IntegracaoMonitoramentoViagens::*clique)();
    const char16_t *acao; // actionButton while it runs: the texts and the rows name it
    monitoring::LadoDoProvedor provedor = nullptr;
    monitoring::LadoDoRepasse repasse = nullptr;
    const char16_t *somente = nullptr;     // the provider's name (its row's `nome`)
    const char16_t *confirmacao = nullptr; // asked first; No runs nothing
};

QWidget *TF_IntegracaoMonitoramentoViagens::buildOperacoes()
{
    pnlOperacoes = new QWidget(pnlGeral);
    pnlOperacoes->setObjectName(u"pnlOperacoes"_s);
    auto *ops = new QHBoxLayout(pnlOperacoes);
    lblOperacoes = label(u"lblOperacoes"_s, u"Operações"_s, pnlOperacoes);
    QFont bold = lblOperacoes->font();
    bold.setBold(true);
    lblOperacoes->setFont(bold);
    ops->addWidget(lblOperacoes);
    for (const Botao &row : botoes()) {
        auto *b = new QPushButton(QString::fromUtf16(row.texto), pnlOperacoes);
        b->setObjectName(QString::fromUtf16(row.nome));
        b->setVisible(row.visivel);
        if (row.azul) {
            QPalette bp = b->palette();
            bp.setColor(QPalette::ButtonText, clAzul());
            b->setPalette(bp);
        }
        ui::on(b, &QPushButton::clicked, this, [this, clique = row.clique] { (this->*clique)(); });
        ops->addWidget(b);
        this->*row.controle = b;
    }
    ops->addStretch(1);
    return pnlOperacoes;
}

void TF_IntegracaoMonitoramentoViagens::abrirStatusRomaneio()
{
    Q_ValidaStatusRomaneio->close();
    Q_ValidaStatusRomaneio->setSql(QString::fromUtf16(kValidaStatusRomaneio)
                                       .arg(Q_ValidaStatusRomaneio->database().dialect().position(
                                           u"'/'"_s, u"id_integracao_apisul"_s)));
    Q_ValidaStatusRomaneio->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
    Q_ValidaStatusRomaneio->param(u"sequencial_romaneio"_s).setKey(vSequencialRomaneio);
    Q_ValidaStatusRomaneio->open();
}

QString TF_IntegracaoMonitoramentoViagens::layoutIntegracao() const
{
    if (!Q_Parametros->active() || Q_Parametros->isEmpty()) return {};
    return Q_Parametros->fieldByName(u"layout_integracao"_s).asString().trimmed();
}

QString TF_IntegracaoMonitoramentoViagens::textoRomaneio() const
{
    return text::floatToStr(vSequencialRomaneio);
}

void TF_IntegracaoMonitoramentoViagens::FormShow()
{
    // Only the company's own provider's columns are read: a column that another provider's
    // upgrade adds breaks nobody else, and a missing one of its own is named, not an SQL error.
    db::Query layout(u"Data_Base"_s);
    layout.setSql(monitoring::sqlLayoutIntegracao());
    layout.param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
    layout.open();
    const monitoring::Provedor &p = monitoring::provedor(layout.isEmpty()
            ? QString()
            : layout.fieldByName(u"layout_integracao"_s).asString().trimmed());
    m_parametrosPendentes = monitoring::parametrosPendentes(p);
    Q_Parametros->close();
    Q_Parametros->setSql(monitoring::sqlParametros(
        m_parametrosPendentes.isEmpty() ? p : monitoring::provedor(QString())));
    Q_Parametros->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
    Q_Parametros->open();
    if (!p.layoutIntegracao.isEmpty()) {
        if (m_parametrosPendentes.isEmpty())
            vIdApi = Q_Parametros->fieldByName(p.colunaApi.toString()).asInteger();
        ui::Form *target
            = F_IntegracaoMonitoramentoViagens ? F_IntegracaoMonitoramentoViagens : this;
        target->setWindowTitle(kCaption + u" - "_s + p.nome.toString());
    }
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
}

void TF_IntegracaoMonitoramentoViagens::CarregaDadosRomaneio(double, double)
{
    Q_Romaneio->close();
    Q_Romaneio->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
    Q_Romaneio->param(u"sequencial_romaneio"_s).setKey(vSequencialRomaneio);
    Q_Romaneio->open();
    const bool row = !Q_Romaneio->isEmpty();
    auto show = [&](QLabel *l, const QString &field) {
        l->setText(row ? Q_Romaneio->fieldByName(field).asString() : QString());
    };
    show(dbRomaneio, u"sequencial_romaneio"_s);
    show(dbCodTransportador, monitoring::provedor(layoutIntegracao()).colunaMotorista.toString());
    show(dbTransportador, u"nome"_s);
    show(dbPlaca, u"placa_veiculo"_s);
}

monitoring::Resultado TF_IntegracaoMonitoramentoViagens::ValidaParametrizacao(
    int, const QString &AIntegracao)
{
    abrirStatusRomaneio();
    const int estado = estadoRomaneio();
    const monitoring::Provedor &provedor = monitoring::provedor(AIntegracao);
    // Every refusal shows its line; the last one is the operation's.
    monitoring::Resultado resultado;
    auto recusa = [&](const QString &recurso, const QString &identificador, const QString &texto) {
        resultado = monitoring::recusa(*this, recurso, identificador, texto).encerrado();
    };
    // The company parameters the provider needs, each only while the ones before it are there.
    bool parametros = true;
    for (const auto &e : provedor.parametros) {
        if (!Q_Parametros->isEmpty()
            && !Q_Parametros->fieldByName(QString::fromUtf16(e.coluna)).isNull())
            continue;
        recusa(
            u"Parametrização"_s, QString::fromUtf16(e.identificador), QString::fromUtf16(e.texto));
        parametros = false;
        break;
    }
    const unsigned acao = monitoring::acaoDoBotao(actionButton);
    for (const auto &r : provedor.regras) {
        if (r.soComParametros && !parametros) continue;
        if (estado < 0 || estado > 31 || !(r.estados & (1u << estado)) || !(r.acoes & acao))
            continue;
        recusa(QString::fromUtf16(r.recurso),
            r.identificador ? QString::fromUtf16(r.identificador) : textoRomaneio(),
            QString::fromUtf16(r.texto));
    }
    auto op = operacao();
    if (auto r = provedor.operacoes->validar(op, resultado.ok()); !r) resultado = r.encerrado();
    return resultado;
}

// Operation dispatchers --------------------------------------------------------------------

monitoring::Operacao TF_IntegracaoMonitoramentoViagens::operacao()
{
    monitoring::Operacao op { *this, contexto(), m_tokens };
    op.estado = estadoRomaneio();
    op.registro = m_registroLogin;
    op.statusRomaneio = [this]() -> db::DataSet & {
        abrirStatusRomaneio();
        return *Q_ValidaStatusRomaneio;
    };
    op.parametro = [this](const QString &coluna) {
        const db::Field *f = parametro(coluna);
        return f ? f->asString() : QString();
    };
    op.valorParametro = [this](const QString &coluna) {
        const db::Field *f = parametro(coluna);
        return f ? f->value() : QVariant();
    };
    return op;
}

monitoring::Resultado TF_IntegracaoMonitoramentoViagens::executarProvedor(
    const monitoring::OperacoesProvedor &operacoes, monitoring::LadoDoProvedor lado)
{
    auto op = operacao();
    // The request a provider sent goes to the request pane, also after a failure.
    const auto copia = qScopeGuard([&] {
        if (op.pedido) mmRequest->setPlainText(*op.pedido);
    });
    return (operacoes.*lado)(op);
}

monitoring::Resultado TF_IntegracaoMonitoramentoViagens::executarRepasse(
    monitoring::RepassesProvedor::Repassar repassar)
{
    auto op = operacao();
    m_repasse.codigoVeiculo = vCodigoVeiculo;
    m_repasse.idRetornoRoteirizador = vidRetornoRoteirizador;
    m_repasse.sequencialRomaneio = vSequencialRomaneio;
    // What the hand-off left is kept, also after a failure or an error; its request is shown.
    const auto guardar = qScopeGuard([&] {
        vSequencialRomaneio = m_repasse.sequencialRomaneio;
        if (op.pedido) mmRequest->setPlainText(*op.pedido);
    });
    return repassar(op, m_repasse);
}

int TF_IntegracaoMonitoramentoViagens::estadoRomaneio() const
{
    return Q_ValidaStatusRomaneio->active() && !Q_ValidaStatusRomaneio->isEmpty()
        ? Q_ValidaStatusRomaneio->fieldByName(u"status_monitoramento"_s).asInteger()
        : 0;
}

monitoring::Resultado TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaPedidos(
    int, const QString &)
{
    return {};
}

// Button handlers ------------------------------------------------------------------------------

std::span<const TF_IntegracaoMonitoramentoViagens::Botao>
TF_IntegracaoMonitoramentoViagens::botoes()
{
    using F = TF_IntegracaoMonitoramentoViagens;
    using P = monitoring::OperacoesProvedor;
    using R = monitoring::RepassesProvedor;
    static const Botao tabela[] = {
        { .controle = &F::btn_Envia,
            .nome = u"btn_Envia",
            .texto = u"Envia",
            .visivel = true,
            .clique = &F::btn_EnviaClick,
            .acao = u"Envia",
            .provedor = &P::enviar },
        { .controle = &F::btnCorrige,
            .nome = u"btnCorrige",
            .texto = u"Resolve",
            .visivel = true,
            .clique = &F::btnCorrigeClick,
            .acao = u"Resolve",
            .provedor = &P::resolver },
        { .controle = &F::btnCancela,
            .nome = u"btnCancela",
            .texto = u"Cancela",
            .visivel = true,
            .clique = &F::btnCancelaClick,
            .acao = u"Cancela",
            .provedor = &P::cancelar,
            .confirmacao = u"Atenção! Confirma o cancelamento?!" },
        { .controle = &F::btnEnviaCarga,
            .nome = u"btnEnviaCarga",
            .texto = u"Envia Carga",
            .clique = &F::btnEnviaCargaClick,
            .acao = u"Envia Carga",
            .repasse = &R::carga },
        { .controle = &F::btnProcessaRetorno,
            .nome = u"btnProcessaRetorno",
            .texto = u"Processa Retorno",
            .clique = &F::btnProcessaRetornoClick,
            .acao = u"Processa Retorno",
            .repasse = &R::retorno },
        { .controle = &F::btnCancelaRota,
            .nome = u"btnCancelaRota",
            .texto = u"Cancelar Rotas",
            .clique = &F::btnCancelaRotaClick,
            .acao = u"Cancela Rota",
            .repasse = &R::cancelaRota },
        { .controle = &F::btnEnviaPedidos,
            .nome = u"btnEnviaPedidos",
            .texto = u"Envia Pedidos",
            .clique = &F::btnEnviaPedidosClick,
            .acao = u"Envia Pedido",
            .repasse = &R::pedidos },
        { .controle = &F::btnApisulEnvia,
            .nome = u"btnApisulEnvia",
            .texto = u"Envia Apisul",
            .azul = true,
            .clique = &F::btnApisulEnviaClick,
            .acao = u"Envia Apisul",
            .provedor = &P::enviar,
            .somente = u"ApisulLog" },
        { .controle = &F::btnApisulCancela,
            .nome = u"btnApisulCancela",
            .texto = u"Cancela Apisul",
            .clique = &F::btnApisulCancelaClick,
            .acao = u"Cancela Apisul",
            .provedor = &P::cancelar,
            .somente = u"ApisulLog" },
        { .controle = &F::btnApisulBusca,
            .nome = u"btnApisulBusca",
            .texto = u"Busca Apisul",
            .azul = true,
            .clique = &F::btnApisulBuscaClick,
            .acao = u"Busca Apisul",
            .provedor = &P::resolver,
            .somente = u"ApisulLog" },
    };
    return tabela;
}

monitoring::Resultado TF_IntegracaoMonitoramentoViagens::operacaoDoBotao(const Botao &b)
{
    if (b.somente)
        return executarProvedor(*monitoring::provedorDeNome(b.somente).operacoes, b.provedor);
    const QString integracao = layoutIntegracao();
    const monitoring::Provedor &provedor = monitoring::provedor(integracao);
    monitoring::RepassesProvedor::Repassar repassar = nullptr;
    if (b.repasse) {
        repassar = provedor.repasses ? provedor.repasses->*b.repasse : nullptr;
        if (!repassar) return semRepasse(provedor);
    }
    if (provedor.validaParametros)
        if (auto r = ValidaParametrizacao(vIdApi, integracao); !r) return r;
    if (auto r = Autenticacao(vIdApi, provedor.recursoLogin.toString()); !r) return r;
    if (repassar) return executarRepasse(repassar);
    return executarProvedor(*provedor.operacoes, b.provedor);
}

monitoring::Resultado TF_IntegracaoMonitoramentoViagens::semRepasse(
    const monitoring::Provedor &provedor)
{
    const QString texto = provedor.nome.isEmpty()
        ? u"Atenção, sistema de monitoramento não parametrizado para a empresa: a operação "
          u"\"%1\" não foi executada. Verifique nos Parâmetros Comerciais, aba Sistema "
          u"Monitoramento"_s.arg(actionButton)
        : u"Atenção, o sistema de monitoramento %1 não atende a operação \"%2\"; nada foi "
          u"executado."_s.arg(provedor.nome.toString(), actionButton);
    return monitoring::recusa(*this, u"Parametrização"_s, u"Operação Indisponível"_s, texto)
        .encerrado();
}

void TF_IntegracaoMonitoramentoViagens::executarBotao(
    void (TF_IntegracaoMonitoramentoViagens::*clique)())
{
    const auto row = std::ranges::find(botoes(), clique, &Botao::clique);
    Q_ASSERT(row != botoes().end());
    const Botao &b = *row;
    const QString acao = QString::fromUtf16(b.acao);
    // One operation at a time, and none under another step of the library (the route form's
    // Gerar that handed it over is the same work): the form takes no input and does not close
    // under it. Every operation is one entry point: a second must not start inside the first, on
    // the same client and queries, even when the first's own code asks.
    const ui::Step step(this, u"Aguarde: a operação \"%1\" está em andamento."_s.arg(acao),
        ui::Step::Holds, u"executarBotao"_s);
    if (!step) return;
    if (b.confirmacao && !ui::Dialogs::confirm(QString::fromUtf16(b.confirmacao))) return;

    actionButton = acao;
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
    // Each operation (each vehicle of the fleet hand-off) starts without the last one's failure.
    vErro = false;
    m_registroLogin.reset();
    monitoring::Resultado r;
    try {
        // Without the provider's parameters nothing of it can run: the missing upgrade is named.
        if (!m_parametrosPendentes.isEmpty())
            r = monitoring::recusa(
                *this, u"Parametrização"_s, u"Atualização Pendente"_s, m_parametrosPendentes)
                    .encerrado();
        else
            r = operacaoDoBotao(b);
    } catch (const std::exception &e) {
        // A database error or another unexpected one raised outside any step: the failure.
        r = monitoring::falhaDoErro(*this, e);
    }
    if (r) return;
    concluirFalha(acao, r);
}

void TF_IntegracaoMonitoramentoViagens::concluirFalha(
    const QString &acao, const monitoring::Resultado &r)
{
    using Estado = monitoring::Resultado::Estado;
    // The registry row the operation read last, before the row below reads another.
    const QString ultimo = recursoLido();
    vStatusCode = r.status;
    vRecurso = r.recurso;
    vIdentificador = r.identificador;
    vJsonEnvio = r.envio;
    vErro = true;
    if (r.estado == Estado::Encerrado) return;
    // A stop is recorded with the system's own text for it.
    vJsonRetorno = textoDaFalha(r.estado == Estado::Parado ? kParado : r.texto);
    // An error's text that its step's red line gave is not shown a second time.
    const bool mostrado = r.estado == Estado::Erro && r.textoNaLinha;
    if (acao == u"Envia"_s || acao == u"Envia Carga"_s) {
        // The status of the failure itself: of its call, 999 for one that made none.
        const QString doStatus = monitoring::textoDoStatusHttp(r.status, true);
        if (!doStatus.isEmpty() || !mostrado)
            exibirLog(!doStatus.isEmpty()        ? doStatus
                    : r.estado == Estado::Parado ? QString()
                                                 : vJsonRetorno,
                clVermelho());
    } else if (!mostrado) {
        exibirLog(vJsonRetorno, clPreto());
    }
    // What support reads in the row: the text, and what the database or the runtime said.
    const QString retorno
        = r.estado == Estado::Erro ? textoDaFalha(r.textoDoRegistro()) : vJsonRetorno;
    // The row goes under the resource that failed; a label the registry does not know
    // ("Parametrização", "Validação Romaneio") falls back to the registry row last read, so
    // that no failure goes unlogged.
    // A failure after an answer with a success status (a refusal in its body, a write-back
    // that failed) is still a failure: its row waits to be resolved.
    const int status = r.status >= 200 && r.status <= 299 ? 999 : r.status;
    const std::optional<QString> mensagemRetorno = r.mensagemRetorno ? r.mensagemRetorno
        : monitoring::provedor(layoutIntegracao()).mensagemPropria   ? std::optional(QString())
                                                                     : std::nullopt;
    try {
        bool gravado = false;
        if (!r.recurso.isEmpty())
            gravado = GravarLogIntegracao(
                r.recurso, 0, r.identificador, retorno, r.envio, textoRomaneio(), status, vIdApi);
        if (!gravado && !ultimo.isEmpty())
            GravarLogIntegracao(ultimo, 0, r.identificador, retorno, r.envio, textoRomaneio(),
                status, vIdApi, true, mensagemRetorno);
    } catch (const std::exception &logError) {
        exibirLog(textoDoErro(logError), clVermelho());
    }
}

void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btn_EnviaClick);
}

void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnCorrigeClick);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnCancelaClick);
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick);
}

void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick);
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick);
}

// Progress log -----------------------------------------------------------------------------------

void TF_IntegracaoMonitoramentoViagens::mostrarLinha(const QString &t, const QColor &cor)
{
    QTextEdit *console = consoleIntegracao();
    if (console && console->window()->isVisible()) {
        ExibirLogConsole(t, cor);
        return;
    }
    QTextCursor c(memoRetorno->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(cor);
    f.setFontWeight(cor == clPreto() ? QFont::Normal : QFont::Bold);
    if (!memoRetorno->document()->isEmpty()) c.insertBlock();
    c.insertText(t, f);
    c.insertBlock(); // each entry is followed by an empty line
    memoRetorno->setTextCursor(c);
    memoRetorno->ensureCursorVisible();
    memoRetorno->repaint();
    ui::processMessages();
}

void TF_IntegracaoMonitoramentoViagens::ExibirLogConsole(const QString &texto, const QColor &cor)
{
    QTextEdit *console = consoleIntegracao();
    QTextCursor c(console->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(cor);
    f.setFontWeight(cor == clPreto() ? QFont::Normal : QFont::Bold);
    if (!console->document()->isEmpty()) c.insertBlock();
    c.insertText(texto, f);
    if (console->isEnabled()) console->setFocus();
    // The pop-up is for failures: steps and successes only go to the console's pane.
    if (cor == clVermelho() && !texto.isEmpty()
        && ValorConfiguracao(u"CODIGO_PAIS_EMPRESA"_s).toString().trimmed() == u"5860"_s)
        ui::Dialogs::warning(u"Ocorreu um erro ao tentar executar o processo solicitado. Segue "
                             u"abaixo o erro retornado."_s
            + u'\r' + texto);
    ui::processMessages();
}

void registrarConsoleIntegracao(QTextEdit *console)
{
    consoleIntegracao() = console;
}

// Hand-off of the route-planning form ---------------------------------------------------------

void IntegracaoMonitoramentoHandoff(QWidget *owner, int codigoEmpresa,
    const std::function<void(TF_IntegracaoMonitoramentoViagens &)> &handler)
{
    struct Release {
        ~Release() { delete std::exchange(F_IntegracaoMonitoramentoViagens, nullptr); }
    } release;
    delete std::exchange(F_IntegracaoMonitoramentoViagens, nullptr);
    ui::createForm(F_IntegracaoMonitoramentoViagens, owner);
    TF_IntegracaoMonitoramentoViagens &form = *F_IntegracaoMonitoramentoViagens;
    form.vCodigoEmpresa = codigoEmpresa;
    form.pnlRomaneio->hide();
    form.pnlOperacoes->hide();
    form.show();
    handler(form);
    form.hide();
    form.showModal();
}

monitoring::Contexto TF_IntegracaoMonitoramentoViagens::contexto() const
{
    const QString layoutIntegracao = this->layoutIntegracao();
    const monitoring::Provedor &p = monitoring::provedor(layoutIntegracao);
    return { vCodigoEmpresa, vSequencialRomaneio, vIdApi, layoutIntegracao, actionButton,
        tempoLimiteMs, p.login, p.nome.toString() };
}

db::Field *TF_IntegracaoMonitoramentoViagens::parametro(const QString &coluna) const
{
    if (!Q_Parametros->active() || Q_Parametros->isEmpty()) return nullptr;
    return Q_Parametros->findField(coluna);
}

monitoring::Resultado TF_IntegracaoMonitoramentoViagens::Autenticacao(
    int AIdAPI, const QString &ARecurso)
{
    monitoring::Contexto ctx = contexto();
    ctx.idApi = AIdAPI;
    monitoring::Autenticador autenticador(*this, ctx, m_tokens);
    auto r = autenticador.Autenticacao(ARecurso);
    // The provider works on the row the login read.
    m_registroLogin = autenticador.registro();
    return r;
}

void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick);
}

void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick);
}

void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick()
{
    executarBotao(&TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick);
}
