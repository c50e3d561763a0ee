#pragma once
// Trip-monitoring form: hands a trip (load list) to the company's monitoring provider and moves
// it through the provider's states, and carries the route-planning form's hand-offs (orders,
// planned routes, vehicles) to the provider's side of them. It implements the integration log the
// provider clients write through (monitoring/IntegrationLog.h) and keeps the token cache between
// operations.
//
// Where the methods of the subsystem live:
//   clPreto, clVerde, clVermelho, clDestaque, clAzul, exibirLog,
//   GravarLogIntegracao                       -> monitoring::IntegrationLog, which this form
//                                                implements
//   the layout letters of FormShow, the dispatchers and the rules of ValidaParametrizacao
//                                             -> the provider table (Provedores.h), which this
//                                                form dispatches through
//   OperacaoEnviaPedido, OperacaoEnviaCarga, OperacaoRoteirizadorRetorno,
//   OperacaoRoteirizadorCancelaRotas          -> the hand-offs of the provider's row
//                                                (RepassesProvedor, OperacoesProvedor.h);
//                                                Ravex's in RavexRepasses.cpp
//   Q_ValidaRotaIdRomaneio, Q_ValidaRotaMonitoramentoPOI
//                                             -> PathFind's own checks (PathFind.h)
//   Autenticacao, Q_ParametrosIntegracao, Q_ValidaToken
//                                             -> monitoring::Autenticador (ClienteIntegracao.h)
//   Sequence                                  -> ProximoSequencial (framework/U_Funcoes.h)
//   the registry check, the one REST call     -> monitoring::ClienteIntegracao
//   ConfirmarCarregamento, LiberarViagem, ConsultarLiberacaoViagem,
//   ReverterLiberacaoViagem                   -> monitoring::PathFind (PathFind.h)
//   BuscarVeiculoTrafegus, EnviarVeiculoTrafegus, BuscarMotorista, EnviarMotorista,
//   BuscarAjudante, EnviarAjudante, BuscarTransportador, EnviarTransportador,
//   AtualizarVeiculo, AtualizarMotorista, AtualizarAjudante, InserirViagem, AtualizarViagem,
//   CancelarViagem                            -> monitoring::Trafegus (Trafegus.h)
//   the ApisulLog requests of btnApisulEnviaClick, btnApisulBuscaClick, btnApisulCancelaClick
//   (enviarSmp, buscarSmp, cancelarSmp; the handlers stay here and call them), HTTPRIO with
//   HTTPRIOBeforeExecute, token,
//   Q_VeiculoApisul, Q_MotoristaApisul, Q_LocalEntregaApisul, Q_RomaneioApisul, Q_CargaApisul,
//   Q_TipoOPeracaoApisul                      -> monitoring::ApisulLog (ApisulLog.h)
//   obterRotas, obterItensRota, GravarInconsistenciaRoteirizador, ValidaPedidoEmpresa,
//   ValidaPedidoRomaneio, ValidaPedidoCancelado, cancelarRota, cancelarPedido
//                                             -> monitoring::RavexRotas (RavexRotas.h)
//   openQuerys("EnviaPedidoRavex"), enviarGrupoReferencia, ObterEstado, ObterCidade,
//   validarPontoReferencia, enviarPontoReferencia, enviarProdutos, enviarPedido,
//   enviarItensPedido                         -> monitoring::RavexPedidos (RavexPedidos.h)
//   enviarTipoVeiculo, localizarTransportadora, enviarVeiculoRavex, alterarVeiculoRavex
//                                             -> monitoring::RavexFrota (RavexFrota.h)
//   openQuerys("MonitoramentoRavex"), localizarViagemFaturadaIdentificador,
//   enviarViagemFaturada, localizarEntrega, enviarEntrega, enviarNotasFiscais,
//   enviarItensNotasFiscais, cancelarViagemFaturada
//                                             -> monitoring::RavexViagens (RavexViagens.h)
//   what the Ravex clients share, the company's frete_padrao and id_empresa_ravex of
//   Q_Parametros handed to them   -> monitoring::ClienteRavex (Ravex.h), read through
//                                    Operacao::valorParametro

#include "monitoring/ClienteIntegracao.h"
#include "monitoring/IntegrationLog.h"
#include "monitoring/Provedores.h"

#include "db/Query.h"
#include "ui/Form.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QWidget;

class TF_IntegracaoMonitoramentoViagens : public ui::Form, public monitoring::IntegrationLog {
    Q_OBJECT
public:
    explicit TF_IntegracaoMonitoramentoViagens(QWidget *parent = nullptr);
    ~TF_IntegracaoMonitoramentoViagens() override;

    // Controls.
    QWidget *pnlGeral;
    QWidget *pnlRomaneio;
    QLabel *lblRomaneio, *dbRomaneio, *lblTransportador, *dbCodTransportador, *dbTransportador,
        *lblPlaca, *dbPlaca;
    QWidget *pnlProgresso;
    QGroupBox *bsProgresso;
    QTextEdit *memoRetorno;
    QPlainTextEdit *mmRequest;
    QWidget *pnlOperacoes;
    QLabel *lblOperacoes;
    QPushButton *btn_Envia, *btnCorrige, *btnCancela, *btnEnviaCarga, *btnProcessaRetorno,
        *btnCancelaRota, *btnEnviaPedidos, *btnApisulEnvia, *btnApisulCancela, *btnApisulBusca;

    // Queries on "Data_Base".
    db::Query *Q_Parametros, *Q_Romaneio, *Q_ValidaStatusRomaneio;

private:
    monitoring::TokenCache m_tokens;

public:
    // Public fields: set by the opener, or left by the last operation.
    int vCodigoEmpresa = 0;
    int vIdApi = 0;
    // Of the last operation's failure (its Resultado, as the button's handler took it).
    int vStatusCode = 0;
    double vSequencialRomaneio = 0;
    double vSequencialPedido = 0;
    double vidRetornoRoteirizador = 0;
    // The vehicle (equipment code) the fleet hand-off sends: the route-planning form's current
    // vehicle row, set by the opener before each btnEnviaCargaClick.
    double vCodigoVeiculo = 0;
    QString actionButton;
    QString vRecurso;
    QString vJsonEnvio;
    QString vIdentificador;
    QString vJsonRetorno;
    bool vErro = false;
    // Time-out of one request, the whole exchange.
    int tempoLimiteMs = 30000;

    void CarregaDadosRomaneio(double CodigoEmpresa, double SequencialRomaneio);
    // The company parameters and the trip's state the provider needs: done, or the last
    // refusal (every refusal's line shown), which ends the operation.
    monitoring::Resultado ValidaParametrizacao(int AIdAPI, const QString &AIntegracao);

    // Every button, the route-planning form's hand-offs among them, is the provider's side of
    // it, run by the one dispatcher of the buttons' table (executarBotao). The order cancel
    // has no button and does nothing.
    monitoring::Resultado OperacaoRoteirizadorCancelaPedidos(
        int AIdAPI, const QString &AIntegracao);

    // What an operation of this form works on.
    monitoring::Contexto contexto() const;
    // The credentials kept from one operation to the next.
    monitoring::TokenCache &tokens() { return m_tokens; }

    // The company's monitoring layout (a provider's letter, monitoring/Provedores.h), as last
    // read.
    QString layoutIntegracao() const;

public slots:
    void btn_EnviaClick();
    void btnCorrigeClick();
    void btnCancelaClick();
    void btnEnviaCargaClick();
    void btnProcessaRetornoClick();
    void btnCancelaRotaClick();
    void btnEnviaPedidosClick();
    void memoRetornoPropertiesChange() { }
    void btnApisulEnviaClick();
    void btnApisulBuscaClick();
    void btnApisulCancelaClick();

protected:
    void FormShow() override;

protected:
    void mostrarLinha(const QString &texto, const QColor &cor) override;

public:
    using Resposta = monitoring::Resposta;

private:
    monitoring::Resultado Autenticacao(int AIdAPI, const QString &ARecurso);
    void buildControls();
    // The load list's header, the progress pane and the buttons' row, each on pnlGeral.
    QWidget *buildRomaneio();
    QWidget *buildProgresso();
    QWidget *buildOperacoes();
    // One button of the operations panel: its control and what its handler runs.
    struct Botao;
    // The panel's buttons, in the panel's order.
    static std::span<const Botao> botoes();
    // The handler's button: the one dispatcher of every button. It runs one operation at a time
    // (asking first where the row says so), shows and logs its failure.
    void executarBotao(void (TF_IntegracaoMonitoramentoViagens::*clique)());
    // What the button runs: its operation's result.
    monitoring::Resultado operacaoDoBotao(const Botao &b);
    // A failed operation: its fields, the stop's line and its row.
    void concluirFalha(const QString &acao, const monitoring::Resultado &r);

    QString textoRomaneio() const;
    void ExibirLogConsole(const QString &texto, const QColor &cor);
    // What the provider's steps work on.
    monitoring::Operacao operacao();
    // The provider's side of a button, its request shown in the request pane.
    monitoring::Resultado executarProvedor(
        const monitoring::OperacoesProvedor &operacoes, monitoring::LadoDoProvedor lado);
    // The provider's side of a hand-off, on what the openers set and the last hand-off left.
    monitoring::Resultado executarRepasse(monitoring::RepassesProvedor::Repassar repassar);
    // A hand-off the company's provider does not take: its red line, nothing run.
    monitoring::Resultado semRepasse(const monitoring::Provedor &provedor);
    // The registry row of the operation's login.
    std::optional<monitoring::RegistroRecurso> m_registroLogin;
    // What the hand-offs work on and the last one of this form left (its vehicle, its route).
    monitoring::Repasse m_repasse;
    // A company parameter as FormShow read it; nullptr when there is no row, or the company's
    // provider does not read that column.
    db::Field *parametro(const QString &coluna) const;

    int estadoRomaneio() const; // status_monitoramento as ValidaParametrizacao read it
    // The upgrade the provider's parameters wait for, as FormShow found it (empty: none).
    QString m_parametrosPendentes;

    void abrirStatusRomaneio();
};

// The form of the running hand-off or operation; nullptr when none.
extern TF_IntegracaoMonitoramentoViagens *F_IntegracaoMonitoramentoViagens;

// The route-planning form's hand-off: creates the form (owned by `owner`) into
// F_IntegracaoMonitoramentoViagens, sets the company, hides the trip and operations panels,
// shows it, runs `handler` on it, hides it, shows it modally so the user reads the progress log,
// and releases it, also when something fails.
void IntegracaoMonitoramentoHandoff(QWidget *owner, int codigoEmpresa,
    const std::function<void(TF_IntegracaoMonitoramentoViagens &)> &handler);

// The host's integration console: when one is registered and its window is visible, progress
// lines go to its rich edit instead of the form's. nullptr unregisters.
void registrarConsoleIntegracao(QTextEdit *console);
