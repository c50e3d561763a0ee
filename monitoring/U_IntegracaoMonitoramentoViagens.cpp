#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "monitoring/ApisulLog.h"
#include "monitoring/IntegracaoRest.h"
#include "monitoring/PathFind.h"
#include "monitoring/Ravex.h"
#include "monitoring/Trafegus.h"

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

using namespace Qt::StringLiterals;

namespace {

// clang-format off
// The company's monitoring parameters.
constexpr auto kParametros = uR"(
    SELECT layout_integracao, id_api_carga_pathfind, id_api_carga_trafegus, codigo_pgr_padrao,
           id_api_ravex, id_empresa_ravex, id_embarcador_ravex, id_api_apisul,
           cnpj_embarcador_apisullog, frete_padrao
      FROM velka_ven.parametros
     WHERE codigo_empresa = :codigo_empresa)";


// The trip's monitoring state.
constexpr auto kValidaStatusRomaneio = uR"(
    SELECT COALESCE(status_monitoramento, 0) AS status_monitoramento
      FROM velka_ven.romaneio
     WHERE codigo_empresa = :codigo_empresa AND sequencial_romaneio = :sequencial_romaneio)";


// Orders of the trip without a PathFind route id.
constexpr auto kValidaRotaIdRomaneio = uR"(
    SELECT rota_monitoramento_id, sequencial_pedido
      FROM velka_ven.pedido
     WHERE codigo_empresa = :codigo_empresa AND sequencial_romaneio = :sequencial_romaneio
       AND rota_monitoramento_id IS NULL
     ORDER BY sequencial_pedido)";
// clang-format on

const QString kSemApi = u"Atenção, API para comunicação com sistema de monitoramento não "
                        u"parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema "
                        u"Monitoramento"_s;
const QString kSemPgr = u"Atenção, Código PGR Padrão para comunicação com sistema de "
                        u"monitoramento não parametrizada. Verifique nos Parâmetros Comerciais, "
                        u"aba Sistema Monitoramento"_s;
const QString kCaption = u"Integração Monioramento de Viagem"_s;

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
    Q_Parametros = query(u"Q_Parametros"_s, QString::fromUtf16(kParametros));
    Q_Romaneio = query(u"Q_Romaneio"_s, monitoring::sqlRomaneio());
    Q_ValidaStatusRomaneio = query(u"Q_ValidaStatusRomaneio"_s); // text set when opened
    Q_ValidaRotaIdRomaneio
        = query(u"Q_ValidaRotaIdRomaneio"_s, QString::fromUtf16(kValidaRotaIdRomaneio));
    Q_ValidaRotaMonitoramentoPOI
        = query(u"Q_ValidaRotaMonitoramentoPOI"_s, monitoring::sqlRotaPois());
    Q_ParametrosIntegracao = query(u"Q_ParametrosIntegracao"_s);
    Q_ValidaToken = query(u"Q_ValidaToken"_s);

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
    geral->addWidget(pnlRomaneio);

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
    geral->addWidget(pnlProgresso, 1);

    pnlOperacoes = new QWidget(pnlGeral);
    pnlOperacoes->setObjectName(u"pnlOperacoes"_s);
    auto *ops = new QHBoxLayout(pnlOperacoes);
    lblOperacoes = label(u"lblOperacoes"_s, u"Operações"_s, pnlOperacoes);
    QFont bold = lblOperacoes->font();
    bold.setBold(true);
    lblOperacoes->setFont(bold);
    ops->addWidget(lblOperacoes);
    auto button = [&](const QString &name, const QString &caption, bool visible,
                      void (TF_IntegracaoMonitoramentoViagens::*handler)(), bool blue = false) {
        auto *b = new QPushButton(caption, pnlOperacoes);
        b->setObjectName(name);
        b->setVisible(visible);
        if (blue) {
            QPalette bp = b->palette();
            bp.setColor(QPalette::ButtonText, clAzul());
            b->setPalette(bp);
        }
        if (handler)
            ui::on(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        ops->addWidget(b);
        return b;
    };
    btn_Envia = button(
        u"btn_Envia"_s, u"Envia"_s, true, &TF_IntegracaoMonitoramentoViagens::btn_EnviaClick);
    btnCorrige = button(
        u"btnCorrige"_s, u"Resolve"_s, true, &TF_IntegracaoMonitoramentoViagens::btnCorrigeClick);
    btnCancela = button(
        u"btnCancela"_s, u"Cancela"_s, true, &TF_IntegracaoMonitoramentoViagens::btnCancelaClick);
    btnEnviaCarga = button(u"btnEnviaCarga"_s, u"Envia Carga"_s, false,
        &TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick);
    btnProcessaRetorno = button(u"btnProcessaRetorno"_s, u"Processa Retorno"_s, false,
        &TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick);
    btnCancelaRota = button(u"btnCancelaRota"_s, u"Cancelar Rotas"_s, false,
        &TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick);
    btnEnviaPedidos = button(u"btnEnviaPedidos"_s, u"Envia Pedidos"_s, false,
        &TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick);
    btnApisulEnvia = button(u"btnApisulEnvia"_s, u"Envia Apisul"_s, false,
        &TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick, true);
    btnApisulCancela = button(u"btnApisulCancela"_s, u"Cancela Apisul"_s, false,
        &TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick);
    btnApisulBusca = button(u"btnApisulBusca"_s, u"Busca Apisul"_s, false,
        &TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick, true);
    ops->addStretch(1);
    geral->addWidget(pnlOperacoes);
}

void TF_IntegracaoMonitoramentoViagens::abrirStatusRomaneio()
{
    Q_ValidaStatusRomaneio->close();
    Q_ValidaStatusRomaneio->setSql(QString::fromUtf16(kValidaStatusRomaneio));
    Q_ValidaStatusRomaneio->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
    Q_ValidaStatusRomaneio->param(u"sequencial_romaneio"_s).setFloat(vSequencialRomaneio);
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
    Q_Parametros->close();
    Q_Parametros->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
    Q_Parametros->open();
    const QString layout = layoutIntegracao();
    struct Provider {
        const char16_t *letter, *column, *name;
    };
    static const Provider kProviders[] = {
        { u"P", u"id_api_carga_pathfind", u"PathFind" },
        { u"T", u"id_api_carga_trafegus", u"Trafegus" },
        { u"X", u"id_api_ravex", u"Ravex" },
        { u"A", u"id_api_apisul", u"ApisulLog" },
    };
    for (const auto &p : kProviders) {
        if (layout != QStringView(p.letter)) continue;
        vIdApi = Q_Parametros->fieldByName(QString::fromUtf16(p.column)).asInteger();
        ui::Form *target
            = F_IntegracaoMonitoramentoViagens ? F_IntegracaoMonitoramentoViagens : this;
        target->setWindowTitle(kCaption + u" - "_s + QString::fromUtf16(p.name));
    }
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
}

void TF_IntegracaoMonitoramentoViagens::CarregaDadosRomaneio(double, double)
{
    Q_Romaneio->close();
    Q_Romaneio->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
    Q_Romaneio->param(u"sequencial_romaneio"_s).setFloat(vSequencialRomaneio);
    Q_Romaneio->open();
    const bool row = !Q_Romaneio->isEmpty();
    auto show = [&](QLabel *l, const QString &field) {
        l->setText(row ? Q_Romaneio->fieldByName(field).asString() : QString());
    };
    show(dbRomaneio, u"sequencial_romaneio"_s);
    show(dbCodTransportador, u"id_entidade_motorista"_s);
    show(dbTransportador, u"nome"_s);
    show(dbPlaca, u"placa_veiculo"_s);
    if (layoutIntegracao() == u"P"_s) show(dbCodTransportador, u"codigo_motorista"_s);
}

bool TF_IntegracaoMonitoramentoViagens::ValidaParametrizacao(double, const QString &AIntegracao)
{
    abrirStatusRomaneio();
    const int estado = Q_ValidaStatusRomaneio->isEmpty()
        ? 0
        : Q_ValidaStatusRomaneio->fieldByName(u"status_monitoramento"_s).asInteger();
    const QString &L = AIntegracao;
    const QString &a = actionButton;
    const QString romaneio = textoRomaneio();
    auto nulo = [this](const char16_t *column) {
        return Q_Parametros->isEmpty()
            || Q_Parametros->fieldByName(QString::fromUtf16(column)).isNull();
    };

    bool ok = true;
    auto recusa = [&](const QString &recurso, const QString &identificador, const QString &texto) {
        vStatusCode = 999;
        vRecurso = recurso;
        vIdentificador = identificador;
        vJsonEnvio.clear();
        exibirLog(texto, clVermelho());
        vErro = true;
        ok = false;
    };
    const QString kParam = u"Parametrização"_s;
    const QString kSemApiId = u"API não encontrada"_s;
    const QString kPathfind = u"Validação Romaneio Pathfind"_s;
    const QString kTrafegus = u"Validação Romaneio Trafegus"_s;
    const bool envia = a == u"Envia"_s, resolve = a == u"Resolve"_s, cancela = a == u"Cancela"_s;

    if (L == u"P"_s) {
        if (nulo(u"id_api_carga_pathfind"))
            recusa(kParam, kSemApiId, kSemApi);
        else if (estado != 3 && cancela)
            recusa(u"Validação Romaneio "_s, u"Viagem não liberada"_s,
                u"Atenção viagem não liberada!"_s);
    }
    if (L == u"X"_s && nulo(u"id_api_ravex")) recusa(kParam, kSemApiId, kSemApi);
    if (L == u"T"_s) {
        if (nulo(u"id_api_carga_trafegus"))
            recusa(kParam, kSemApiId, kSemApi);
        else if (nulo(u"codigo_pgr_padrao"))
            recusa(kParam, u"Código PGR Padrão não encontrada"_s, kSemPgr);
    }
    if (L == u"T"_s && estado == 1 && envia)
        recusa(kTrafegus, romaneio, u"Atenção Viagem Agendada, utilize a opção resolve!"_s);
    if (L == u"T"_s && estado == 3 && cancela)
        recusa(kTrafegus, romaneio, u"Atenção, Viagem Cancelada"_s);
    if (L != u"X"_s && estado == 0 && resolve)
        recusa(L == u"P"_s ? kPathfind : kTrafegus, romaneio,
            u"Atenção, viagem não enviada, utilize o botão Envia"_s);
    if (L == u"P"_s && estado == 3 && (envia || resolve))
        recusa(kPathfind, romaneio, u"Viagem Liberada"_s);
    if (L == u"T"_s && estado == 3 && (envia || resolve))
        recusa(kTrafegus, romaneio, u"Atenção Viagem Cancelada"_s);
    if (L == u"P"_s && estado == 2 && envia)
        recusa(kPathfind, romaneio, u"Viagem em Liberação, utilize a opção Resolve"_s);
    if (L == u"T"_s && estado == 2 && envia)
        recusa(kTrafegus, romaneio, u"Atenção Viagem Enviada!"_s);
    if (L == u"P"_s) {
        Q_ValidaRotaIdRomaneio->close();
        Q_ValidaRotaIdRomaneio->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
        Q_ValidaRotaIdRomaneio->param(u"sequencial_romaneio"_s).setFloat(vSequencialRomaneio);
        Q_ValidaRotaIdRomaneio->open();
        if (!Q_ValidaRotaIdRomaneio->isEmpty())
            recusa(u"Validação Romaneio"_s, u"Pedido sem id de monitoramento"_s,
                u"Atenção, pedido "_s
                    + Q_ValidaRotaIdRomaneio->fieldByName(u"sequencial_pedido"_s).asString()
                    + u" não possui id de monitoramento informado "_s);
    }
    if (L == u"P"_s && ok) {
        Q_ValidaRotaMonitoramentoPOI->close();
        Q_ValidaRotaMonitoramentoPOI->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
        Q_ValidaRotaMonitoramentoPOI->param(u"sequencial_romaneio"_s).setFloat(vSequencialRomaneio);
        Q_ValidaRotaMonitoramentoPOI->open();
        if (Q_ValidaRotaMonitoramentoPOI->isEmpty())
            recusa(u"Validação Romaneio"_s, u"Pedido sem poi de monitoramento"_s,
                u"Atenção, pedido "_s + u" não possui poi de monitoramento informado "_s);
    }
    return ok;
}

// Operation dispatchers --------------------------------------------------------------------

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnvia(double AIdAPI, const QString &AIntegracao)
{
    vViagemFaturada = false;
    vErro = false;
    if (AIntegracao != u"A"_s && !ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (!Autenticacao(AIdAPI, AIntegracao == u"A"_s ? u"SMP"_s : u"Authenticate"_s)) return {};
    if (vErro) return {};
    if (AIntegracao == u"P"_s) {
        exibirLog(u"Integração Monitoramento de Viagens.."_s, clPreto());
        monitoring::PathFind pathfind(*this, contexto(), m_tokens);
        if (pathfind.ConfirmarCarregamento(AIdAPI, u"confirmarCarregamento"_s))
            pathfind.LiberarViagem(AIdAPI, u"consultarliberacaoViagem"_s);
    }
    if (AIntegracao == u"T"_s)
        monitoring::Trafegus(*this, contexto(), m_tokens).operacaoEnviaTrafegus(AIdAPI);
    if (AIntegracao == u"X"_s)
        monitoring::Ravex(*this, contexto(), m_tokens).operacaoEnviaRavex(AIdAPI);
    if (AIntegracao == u"A"_s) btnApisulEnviaClick();
    return {};
}

int TF_IntegracaoMonitoramentoViagens::estadoRomaneio() const
{
    return Q_ValidaStatusRomaneio->active() && !Q_ValidaStatusRomaneio->isEmpty()
        ? Q_ValidaStatusRomaneio->fieldByName(u"status_monitoramento"_s).asInteger()
        : 0;
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoResolve(
    double AIdAPI, const QString &AIntegracao)
{
    if (AIntegracao != u"A"_s && !ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (!Autenticacao(AIdAPI, AIntegracao == u"A"_s ? u"SMP"_s : u"Authenticate"_s)) return {};
    if (AIntegracao == u"P"_s) {
        // One transition per click, from the state the check read.
        const int estado = Q_ValidaStatusRomaneio->isEmpty()
            ? 0
            : Q_ValidaStatusRomaneio->fieldByName(u"status_monitoramento"_s).asInteger();
        monitoring::PathFind pathfind(*this, contexto(), m_tokens);
        if (estado == 1)
            pathfind.LiberarViagem(AIdAPI, u"liberarViagem"_s);
        else if (estado == 2)
            pathfind.ConsultarLiberacaoViagem(AIdAPI, u"consultaliberacaoViagem"_s);
    }
    if (AIntegracao == u"T"_s && estadoRomaneio() == 1)
        monitoring::Trafegus(*this, contexto(), m_tokens)
            .AtualizarViagem(AIdAPI, u"AtualizarViagem"_s);
    if (AIntegracao == u"A"_s) btnApisulBuscaClick();
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoCancela(
    double AIdAPI, const QString &AIntegracao)
{
    if (AIntegracao != u"A"_s && !ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (!vErro && !Autenticacao(AIdAPI, AIntegracao == u"A"_s ? u"SMP"_s : u"Authenticate"_s))
        return {};
    if (AIntegracao == u"P"_s)
        monitoring::PathFind(*this, contexto(), m_tokens)
            .ReverterLiberacaoViagem(AIdAPI, u"reverterliberacaoViagem"_s);
    if (AIntegracao == u"T"_s && (estadoRomaneio() == 1 || estadoRomaneio() == 2))
        monitoring::Trafegus(*this, contexto(), m_tokens)
            .CancelarViagem(AIdAPI, u"cancelarViagem"_s);
    if (AIntegracao == u"X"_s)
        monitoring::Ravex(*this, contexto(), m_tokens)
            .cancelarViagemFaturada(AIdAPI, u"cancelarViagemFaturada"_s);
    if (AIntegracao == u"A"_s) btnApisulCancelaClick();
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno(
    double AIdAPI, const QString &AIntegracao)
{
    if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (!Autenticacao(AIdAPI, u"Authenticate"_s)) return {};
    monitoring::Ravex ravex(*this, contexto(), m_tokens);
    ravex.setIdRota(vIdRota);
    // The load list made last keys the failure's row, also when the return ends by an abort.
    struct Guardar {
        monitoring::Ravex &ravex;
        TF_IntegracaoMonitoramentoViagens &form;
        ~Guardar()
        {
            form.vSequencialRomaneio = ravex.sequencialRomaneio();
            form.vIdRota = ravex.idRota();
        }
    } guardar { ravex, *this };
    ravex.obterRotas(AIdAPI, u"obterRotas"_s);
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(
    double AIdAPI, const QString &AIntegracao)
{
    if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (!Autenticacao(AIdAPI, u"Authenticate"_s)) return {};
    monitoring::Ravex ravex(*this, contexto(), m_tokens);
    ravex.setRoteirizacao(vidRetornoRoteirizador, m_veiculoRavex);
    ravex.cancelarRota(AIdAPI, u"cancelarRota"_s);
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaPedidos(
    double, const QString &)
{
    return {};
}

// Button handlers ------------------------------------------------------------------------------

void TF_IntegracaoMonitoramentoViagens::executarBotao(
    const QString &acao, QString (TF_IntegracaoMonitoramentoViagens::*op)(double, const QString &))
{
    // The progress log lets clicks through while a request runs: a second operation must not
    // start inside the first, on the same client, queries and failure marks.
    if (m_emExecucao) return;
    m_emExecucao = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset { m_emExecucao };

    actionButton = acao;
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
    // Each operation (each vehicle of the fleet hand-off) starts without the last one's failure.
    vErro = false;
    falha().mensagem.reset();
    if (layoutIntegracao() == u"T"_s) falha().mensagem = QString();
    ultimoStatus = 0;
    try {
        (this->*op)(vIdApi, layoutIntegracao());
    } catch (const std::exception &e) {
        vJsonRetorno = failure(QString::fromUtf8(e.what()));
        if (acao == u"Envia"_s || acao == u"Envia Carga"_s) {
            QString texto = vJsonRetorno;
            if (ultimoStatus == 404 || ultimoStatus == 400)
                texto = u"Falha de Comunicação, verifique a URL no Cadastro de API"_s;
            else if (ultimoStatus == 403)
                texto = u"Falha de Comunicação, verifique as regras de Acesso a Internet"_s;
            else if (ultimoStatus == 401)
                texto = u"Acesso não Autorizado, verifique as Credenciais no Cadastro de API"_s;
            else if (texto.compare(u"Operation aborted"_s, Qt::CaseInsensitive) == 0)
                texto.clear();
            exibirLog(texto, clVermelho());
        } else {
            exibirLog(vJsonRetorno, clPreto());
        }
        // The row goes under the resource that failed; a label the registry does not know
        // ("Parametrização", "Validação Romaneio") falls back to the registry row last read, so
        // that no failure goes unlogged.
        const QString ultimo = ultimoRecursoLido;
        // A failure after an answer with a success status (a refusal in its body, a write-back
        // that failed) is still a failure: its row waits to be resolved.
        const int status = vStatusCode >= 200 && vStatusCode <= 299 ? 999 : vStatusCode;
        try {
            bool gravado = false;
            if (!vRecurso.isEmpty())
                gravado = GravarLogIntegracao(vRecurso, 0, vIdentificador, vJsonRetorno, vJsonEnvio,
                    textoRomaneio(), status, vIdApi);
            if (!gravado && !ultimo.isEmpty())
                GravarLogIntegracao(ultimo, 0, vIdentificador, vJsonRetorno, vJsonEnvio,
                    textoRomaneio(), status, vIdApi, true, falha().mensagem);
        } catch (const std::exception &logError) {
            exibirLog(failure(QString::fromUtf8(logError.what())), clVermelho());
        }
    }
}

void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick()
{
    executarBotao(u"Envia"_s, &TF_IntegracaoMonitoramentoViagens::OperacaoEnvia);
}

void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick()
{
    executarBotao(u"Resolve"_s, &TF_IntegracaoMonitoramentoViagens::OperacaoResolve);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaClick()
{
    if (m_emExecucao) return;
    if (!ui::Dialogs::confirm(u"Atenção! Confirma o cancelamento?!"_s)) return;
    executarBotao(u"Cancela"_s, &TF_IntegracaoMonitoramentoViagens::OperacaoCancela);
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido(
    double AIdAPI, const QString &AIntegracao)
{
    if (!ValidaParametrizacao(AIdAPI, AIntegracao) || !Autenticacao(AIdAPI, u"Authenticate"_s))
        return {};
    monitoring::Ravex ravex(*this, contexto(), m_tokens);
    ravex.setPedido(vSequencialPedido);
    ravex.enviarPedidos(AIdAPI);
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga(
    double AIdAPI, const QString &AIntegracao)
{
    if (!ValidaParametrizacao(AIdAPI, AIntegracao) || !Autenticacao(AIdAPI, u"Authenticate"_s))
        return {};
    monitoring::Ravex ravex(*this, contexto(), m_tokens);
    // A failure ends the operation by an abort: the vehicle read so far is kept on the way out.
    struct Guardar {
        monitoring::Ravex &ravex;
        QString &destino;
        ~Guardar()
        {
            if (const auto lido = ravex.veiculoLido()) destino = *lido;
        }
    } guardar { ravex, m_veiculoRavex };
    ravex.enviarCarga(AIdAPI, vCodigoVeiculo);
    return {};
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick()
{
    executarBotao(u"Envia Carga"_s, &TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga);
}

void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick()
{
    executarBotao(
        u"Processa Retorno"_s, &TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick()
{
    executarBotao(
        u"Cancela Rota"_s, &TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas);
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick()
{
    executarBotao(u"Envia Pedido"_s, &TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido);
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
    return { vCodigoEmpresa, vSequencialRomaneio, vIdApi, layoutIntegracao(), actionButton,
        tempoLimiteMs };
}

bool TF_IntegracaoMonitoramentoViagens::Autenticacao(double AIdAPI, const QString &ARecurso)
{
    abrirRegistro(AIdAPI, ARecurso);
    return monitoring::Autenticador(*this, contexto(), m_tokens).Autenticacao(AIdAPI, ARecurso);
}

std::unique_ptr<monitoring::ApisulLog> TF_IntegracaoMonitoramentoViagens::apisul()
{
    // The registry row the authentication checks, read anew; the shipper as the company's
    // parameters give it.
    const QString cnpj = Q_Parametros->active() && !Q_Parametros->isEmpty()
        ? Q_Parametros->fieldByName(u"cnpj_embarcador_apisullog"_s).asString()
        : QString();
    return std::make_unique<monitoring::ApisulLog>(
        *this, contexto(), m_tokens, monitoring::lerRegistro(vIdApi, u"SMP"_s), cnpj);
}

void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick()
{
    const auto cliente = apisul();
    // The request as sent (access code masked) in the hidden request pane, also after a failure.
    const auto copia = qScopeGuard([&] { mmRequest->setPlainText(cliente->pedidoApisul()); });
    cliente->btnApisulEnviaClick();
}

void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick()
{
    apisul()->btnApisulBuscaClick();
}

void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick()
{
    apisul()->btnApisulCancelaClick();
}
