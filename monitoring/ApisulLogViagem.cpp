// ApisulLog trip registration: the load list's trip as a monitoring request (SMP) with its
// vehicles and trackers, driver and points; its look-up; its cancellation. The request's number
// and year are kept on the load list.
#include "monitoring/ApisulLog.h"

#include "monitoring/IntegracaoRest.h"

#include "db/Query.h"
#include "framework/Exception.h"
#include "net/Redaction.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;
namespace A = ApisulLogProd;

namespace monitoring {

namespace {

// clang-format off
constexpr auto kRomaneioApisul = uR"(
    SELECT r.data_saida, r.horario_saida, r.observacoes, r.id_tipo_operacao_transp,
           t.cgc AS transportadora_cnpj
      FROM velka_ven.romaneio r
      JOIN velka_fis.empresa e ON e.codigo_empresa = r.codigo_empresa
      LEFT JOIN velka_ven.transportadora t ON t.sequencial_transportadora = r.sequencial_transportadora
     WHERE r.codigo_empresa = :codigo_empresa AND r.sequencial_romaneio = :sequencial_romaneio)";

// Turns the load list's operation type into the number the service knows it by. It has no company
// parameter, so lerViagem binds its single key by hand instead of going through abrir. When no row
// matches, lerViagem sends 0.
constexpr auto kTipoOperacaoApisul = uR"(
    SELECT codigo_integracao_apisullog FROM velka_ven.tipo_operacao_transp
     WHERE id_tipo_operacao_transp = :id_tipo_operacao_transp)";

// One row per plate of the trip's vehicle (tractor, trailers), with the tractor's tracker.
constexpr auto kVeiculoApisul = uR"(
    WITH b AS (
        SELECT NULLIF(REPLACE(REPLACE(e.numero_placa, ' ', ''), '-', ''), '') AS placa_veiculo,
               NULLIF(REPLACE(REPLACE(e.placa_carreta, ' ', ''), '-', ''), '') AS placa_carreta,
               NULLIF(REPLACE(REPLACE(e.placa_carreta2, ' ', ''), '-', ''), '') AS placa_carreta2,
               e.uf_placa, e.codigo_tipo, tf.descricao AS tipofrota, t.cgc AS transportadora_cnpj,
               e.rastreador AS RASTREADOR, e.id_fabricante AS ID_FABRICANTE,
               e.id_tipo_comunicacao AS ID_TIPO_COMUNICACAO
          FROM velka_ven.romaneio r
          JOIN velka_fro.equipamento e ON e.codigo_equipamento = r.codigo_veiculo
          LEFT JOIN velka_fro.tipo_frota tf ON tf.codigo_tipo = e.codigo_tipo
          LEFT JOIN velka_ven.transportadora t ON t.sequencial_transportadora = r.sequencial_transportadora
         WHERE r.codigo_empresa = :codigo_empresa AND r.sequencial_romaneio = :sequencial_romaneio)
    SELECT x.* FROM (
        SELECT 1 AS ordem, placa_veiculo AS PLACA, 'PLACA_VEICULO' AS TIPO, b.* FROM b
        UNION ALL
        SELECT 2, placa_carreta, 'PLACA_CARRETA', b.* FROM b
        UNION ALL
        SELECT 3, placa_carreta2, 'PLACA_CARRETA2', b.* FROM b) x
     WHERE x.PLACA IS NOT NULL
     ORDER BY x.ordem)";

// The document is the linked entity's when it has one, otherwise the employee's own CPF.
// TipoMotorista is 2 only for an entity of type 'J'; a driver without an entity falls into ELSE
// and gets 1. Despite its name, lerMotoristas puts this column into IdTipoDocumento, so it
// describes the document and not the driver.
constexpr auto kMotoristaApisul = uR"(
    SELECT f.nome AS motorista_nome, COALESCE(en.cpf_cnpj, f.cpf) AS cpf_cnpj_moto,
           CASE WHEN en.tipo_entidade = 'J' THEN 2 ELSE 1 END AS TipoMotorista
      FROM velka_ven.romaneio r
      JOIN velka_rh.funcionario f ON f.codigo_funcionario = r.codigo_motorista
      LEFT JOIN velka_ven.entidade en ON en.id_entidade = f.id_entidade
     WHERE r.codigo_empresa = :codigo_empresa AND r.sequencial_romaneio = :sequencial_romaneio)";

// The origin (the company), then one row per delivery place, customer and loading order with
// the invoiced value of its orders, the latest loading order first. %1 is the postal code of the
// place reduced to digits. A column the origin gives as a typed NULL has that type in both rows,
// the host column's (Oracle's union refuses a number beside a text, ORA-01790).
constexpr auto kLocalEntregaApisul = uR"(
    SELECT * FROM (
        SELECT 0 AS grupo, e.codigo_empresa AS CODIGO_CLIENTE,
               SUBSTR(e.razao_social, 1, 100) AS NOME_FANTASIA,
               SUBSTR(e.endereco, 1, 100) AS ENDERECO, SUBSTR(e.numero, 1, 20) AS NUMERO,
               SUBSTR(e.cidade, 1, 60) AS MUNICIPIO, SUBSTR(e.bairro, 1, 60) AS BAIRRO,
               SUBSTR(e.uf, 1, 2) AS ESTADO, SUBSTR(e.cep, 1, 20) AS CEP,
               CAST(NULL AS VARCHAR(20)) AS CNPJ, CAST(NULL AS NUMERIC(7)) AS CODIGO_MUNICIPIO_IBGE,
               CAST(NULL AS VARCHAR(30)) AS PROJETO, CAST(NULL AS VARCHAR(30)) AS TIPO_CARGA,
               CAST(NULL AS NUMERIC(15, 2)) AS VALOR, CAST(NULL AS NUMERIC(6)) AS ORDEM_CARREGAMENTO
          FROM velka_fis.empresa e
         WHERE e.codigo_empresa = :codigo_empresa
        UNION ALL
        SELECT 1, o.CODIGO_CLIENTE, o.NOME_FANTASIA, o.ENDERECO, o.NUMERO, o.MUNICIPIO, o.BAIRRO,
               o.ESTADO, o.CEP, CAST(o.CNPJ AS VARCHAR(20)), CAST(o.CODIGO_MUNICIPIO_IBGE AS NUMERIC(7)),
               CAST('DEMAIS PERCURSOS' AS VARCHAR(30)), CAST('DIVERSOS' AS VARCHAR(30)),
               CAST(SUM(o.VALOR_PEDIDO) AS NUMERIC(15, 2)), CAST(o.ORDEM_CARREGAMENTO AS NUMERIC(6))
          FROM (SELECT c.codigo_cliente AS CODIGO_CLIENTE,
                       SUBSTR(REPLACE(REPLACE(REPLACE(c.razao_social, 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O'), 1, 60) AS NOME_FANTASIA,
                       REPLACE(REPLACE(REPLACE(TRIM(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.endereco ELSE c.endereco END), 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O') AS ENDERECO,
                       TRIM(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.numero ELSE c.numero END) AS NUMERO,
                       SUBSTR(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.cidade ELSE c.cidade END, 1, 30) AS MUNICIPIO,
                       SUBSTR(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.bairro ELSE c.bairro END, 1, 30) AS BAIRRO,
                       CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.uf ELSE c.uf END AS ESTADO,
                       %1 AS CEP,
                       SUBSTR(REPLACE(REPLACE(REPLACE(c.cgc, '.', ''), '/', ''), '-', ''), 1, 14) AS CNPJ,
                       ci.codigo_municipio_ibge AS CODIGO_MUNICIPIO_IBGE,
                       ns.valor AS VALOR_PEDIDO, p.ordem_carregamento AS ORDEM_CARREGAMENTO
                  FROM velka_ven.pedido p
                  JOIN velka_fin.cliente c ON c.codigo_cliente = COALESCE(p.codigo_cliente_remessa, p.codigo_cliente)
                  LEFT JOIN velka_fin.local_entrega l ON l.sequencial_local_entrega = p.sequencial_local_entrega
                  LEFT JOIN velka_fin.cidade ci ON ci.codigo_cidade =
                       CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.codigo_cidade ELSE c.codigo_cidade END
                  LEFT JOIN (SELECT sequencial_pedido, SUM(valor_total) AS valor
                               FROM velka_mat.nota_saida GROUP BY sequencial_pedido) ns
                         ON ns.sequencial_pedido = p.sequencial_pedido
                 WHERE p.codigo_empresa = :codigo_empresa AND p.sequencial_romaneio = :sequencial_romaneio
                   AND COALESCE(p.situacao, ' ') <> 'C'
                   AND UPPER(COALESCE(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.uf ELSE c.uf END, ' ')) <> 'EX') o
         GROUP BY o.CODIGO_CLIENTE, o.NOME_FANTASIA, o.ENDERECO, o.NUMERO, o.MUNICIPIO, o.BAIRRO,
                  o.ESTADO, o.CEP, o.CNPJ, o.CODIGO_MUNICIPIO_IBGE, o.ORDEM_CARREGAMENTO) x
     ORDER BY x.grupo, x.ORDEM_CARREGAMENTO DESC, x.CODIGO_CLIENTE)";

// The row is found by sequencial_romaneio alone, without the company. The stored id is the
// "number/year" text that registrarSmp builds, and a filled id is one of the two things that make
// enviarSmp refuse another send.
constexpr auto kRegistraSmp = uR"(
    UPDATE velka_ven.romaneio SET status_monitoramento = 7, id_integracao_apisul = :id
     WHERE sequencial_romaneio = :chave)";

// The counterpart of kRegistraSmp: both columns it sets are put back together, so that a load list
// never keeps a request id beside a released status. It must run only once the service has
// reported the request as dead, because nothing else on the row remembers the number.
constexpr auto kLiberaSmp = uR"(
    UPDATE velka_ven.romaneio SET status_monitoramento = 0, id_integracao_apisul = NULL
     WHERE sequencial_romaneio = :sequencial_romaneio)";
// clang-format on

QString texto(db::DataSet &q, const char *coluna)
{
    // A closed data set, one without rows and a NULL column all come out as an empty text, so the
    // readers below can fill text members without testing first. Numeric columns are read directly
    // with fieldByName and do not get this protection.
    if (!q.active() || q.isEmpty()) return {};
    db::Field &f = q.fieldByName(QString::fromLatin1(coluna));
    return f.isNull() ? QString() : textoValor(f.value());
}

// The access code in the request, masked: it travels as the first parameter of every call, and
// a number that short is masked by its place.
QString mascararToken(const QString &pedido)
{
    net::Redaction token;
    token.addField(u"token"_s);
    return token.masked(pedido);
}

// With the label, code 12 and text "Placa inválida" give "Código: 12 - Mensagem: Placa inválida";
// without it, "Código: 12 - Placa inválida". Refusals use the labelled form, successes and
// warnings the short one.
QString mensagem(const A::RetornoMensagem2 &m, bool comRotulo)
{
    return u"Código: "_s + QString::number(m.Codigo.value())
        + (comRotulo ? u" - Mensagem: "_s : u" - "_s) + m.Mensagem.value();
}

const QString kSemSmp = u"Romaneio não possui SMP, necessita ser enviado"_s;

// The refusals of an answer that did not go through, in red.
template<typename Retorno> void exibirErros(IntegrationLog &log, const Retorno &retorno)
{
    // The list is optional in the answer, so it is tested before it is read. A template serves
    // here because the send, look-up and cancellation answers are three separate types that share
    // only this member's name and shape.
    if (retorno.MensagensErro.specified())
        for (const auto &m : retorno.MensagensErro.value())
            log.exibirLog(mensagem(*m, true), IntegrationLog::clVermelho());
}

} // namespace

// Prepares everything an operation needs but calls nothing: the registry row is copied, its
// password is handed to the log before any call can be logged, and the queries are created without
// SQL. statusRomaneio is kept as a function because each operation opens the load list's status
// afresh through abrirStatusRomaneio.
ApisulLog::ApisulLog(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens,
    const RegistroRecurso &registro, const QString &cnpjEmbarcador,
    std::function<db::DataSet &()> statusRomaneio)
    : ClienteIntegracao(log, contexto, tokens)
    , m_cnpjEmbarcador(cnpjEmbarcador)
    , m_abrirStatusRomaneio(std::move(statusRomaneio))
{
    m_registro = registro;
    if (m_registro.encontrado) m_log.lembrarSegredo(m_registro.senha);
    for (auto *q : { &Q_VeiculoApisul, &Q_MotoristaApisul, &Q_LocalEntregaApisul, &Q_RomaneioApisul,
             &Q_CargaApisul, &Q_TipoOPeracaoApisul })
        *q = std::make_unique<db::Query>(u"Data_Base"_s);
    // Both handlers capture this, so the object must stay at the address where it was built for as
    // long as HTTPRIO may call them. They belong to the send; the look-up and the cancellation use
    // a client of their own, set up by configurarCliente.
    HTTPRIO.OnBeforeExecute = [this](const QString &MethodName, QByteArray &SOAPRequest) {
        HTTPRIOBeforeExecute(MethodName, SOAPRequest);
    };
    HTTPRIO.OnAfterExecute = [this](const QString &, const QByteArray &SOAPResponse) {
        m_respostaApisul = QString::fromUtf8(SOAPResponse);
    };
    // The server's certificate is always verified by the transport; the calls wait as long as
    // the REST ones.
    HTTPRIO.HTTPWebNode.ReceiveTimeout = contexto.tempoLimiteMs;
}

ApisulLog::~ApisulLog() = default;

// The common end of a call that threw: the error goes to the screen in red, its registry wording
// goes to the log through the caller's function, and the result stops the operation. The caller
// chooses the status, 500 for the send and the look-up and 400 for the cancellation. Unlike a
// refusal by the service, the result is returned without encerrado().
Resultado ApisulLog::falhaChamadaApisul(const std::exception &e, int status, const QString &recurso,
    const QString &operacao, const QString &envio,
    const std::function<void(const QString &, int)> &log)
{
    const Resultado erro = falhaDoErro(m_log, e);
    exibirLog(u"Erro: "_s + erro.texto, clVermelho());
    log(u"Erro: "_s + erro.textoDoRegistro(), status);
    return Resultado::parado(status, recurso, operacao, envio);
}

// Takes over the web node, with the receive timeout set in the constructor, and the converter, but
// not the handlers. A call through rio therefore leaves m_pedidoApisul and m_respostaApisul
// untouched. The new handler keeps a reference to resposta, so that variable must be alive
// whenever rio makes a call.
void ApisulLog::configurarCliente(soap::THTTPRIO &rio, QString &resposta) const
{
    rio.HTTPWebNode = HTTPRIO.HTTPWebNode;
    rio.Converter = HTTPRIO.Converter;
    rio.OnAfterExecute
        = [&resposta](const QString &, const QByteArray &r) { resposta = QString::fromUtf8(r); };
}

// Runs before the request leaves, so the masked copy is already there when the call fails and
// enviarSmp logs the failure with it.
void ApisulLog::HTTPRIOBeforeExecute(const QString &, QByteArray &SOAPRequest)
{
    // A copy for the log; the request itself goes unchanged. The access code stays out of it.
    m_pedidoApisul = mascararToken(QString::fromUtf8(SOAPRequest));
}

// The service takes the token as an integer, while the registry holds text. Surrounding blanks are
// accepted, so " 123 " gives 123; an empty text, "12a" or a number too large for an int leaves ok
// false and throws. A missing registry row takes the same path, since ok then keeps its initial
// false. enviarSmp catches the exception itself; buscarSmp and cancelarSmp let it pass to their
// caller.
int ApisulLog::lerTokenApisul() const
{
    bool ok = false;
    const int valor = m_registro.encontrado ? m_registro.token.trimmed().toInt(&ok) : 0;
    if (!ok)
        throw Exception(
            u"O token da API ApisulLog no Cadastro de API não é um número inteiro. Corrija o token "
            u"no Cadastro de API."_s);
    return valor;
}

// Must come before any campoStatus in an operation. Only the address of the data set is kept; it
// is handed over by reference and is not owned here, so it must outlive the operation.
void ApisulLog::abrirStatusRomaneio()
{
    Q_ValidaStatusRomaneio = &m_abrirStatusRomaneio();
}

// Before abrirStatusRomaneio, on a closed data set or without a row the answer is empty, which the
// operations read as "no request on this load list".
QString ApisulLog::campoStatus(const char16_t *coluna) const
{
    db::DataSet *q = Q_ValidaStatusRomaneio;
    if (!q || !q->active() || q->isEmpty()) return {};
    return q->fieldByName(QString::fromUtf16(coluna)).asString();
}

// Without a registry row the caller's text names the resource in the log: the send passes "SMP",
// the look-up and the cancellation pass an empty text.
QString ApisulLog::recursoLog(const QString &semRegistro) const
{
    return m_registro.encontrado ? m_registro.nomeRecurso : semRegistro;
}

// Without a registry row the look-up and the cancellation log under API 0. The send does not use
// this and logs under the context's own id.
int ApisulLog::apiLog() const
{
    return m_registro.encontrado ? m_ctx.idApi : 0;
}

// Called in two cases only: when buscarSmp finds the request cancelled, not approved or refused,
// and when cancelarSmp has the cancellation confirmed. It does not reopen the status data set, so
// campoStatus may go on giving the old number until the next abrirStatusRomaneio.
void ApisulLog::liberarSmp()
{
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kLiberaSmp));
    q.param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
    q.execSql();
}

// Checks the load list, builds the request from four queries, sends it and keeps its number. A
// load list that already has a request counts as done and not as a failure, and returns before
// anything is logged to the registry.
Resultado ApisulLog::enviarSmp()
{
    abrirStatusRomaneio();
    // Any request id refuses the send, with or without its year: no duplicate request.
    if (!campoStatus(u"AnoSMP").isEmpty() || !campoStatus(u"id_integracao_apisul").isEmpty()) {
        exibirLog(u"Romaneio já possui SMP"_s, clVerde());
        return Resultado::feito();
    }
    // The this-> is needed: the local constant has the method's name and hides it from its own
    // declaration on. The other two operations do the same.
    const QString recursoLog = this->recursoLog(u"SMP"_s);
    // m_pedidoApisul is read when the function runs and not when it is defined, so the log gets
    // the request as it stood at that moment: the masked copy after the call, an empty text when
    // building failed earlier.
    auto log = [&](const QString &resposta, int status) {
        m_log.GravarLogIntegracao(recursoLog, 0, u"InsereSMP"_s, resposta, m_pedidoApisul,
            textoRomaneio(), status, m_ctx.idApi);
    };
    // Without this, a failure before the call would be logged with the request and answer of an
    // earlier send on the same object.
    m_pedidoApisul.clear();
    m_respostaApisul.clear();
    // The outer block covers the token, the four readers and the keeping of the number; the inner
    // one covers the call alone. The split gives a failed call its own result, without
    // encerrado(), while a refusal and any failure around the call are returned with it.
    try {
        exibirLog(u"Enviando Romaneio:"_s + textoRomaneio(), clPreto());
        token = lerTokenApisul();
        A::SMPModeloIntegracao smp;
        lerViagem(smp);
        lerVeiculos(smp);
        lerMotoristas(smp);
        lerPontos(smp);
        soap::Result<A::RetornoInsereSMP2> retorno;
        try {
            retorno = A::GetISMP(false, {}, &HTTPRIO)->InsereSMP(token, &smp);
        } catch (const std::exception &e) {
            return falhaChamadaApisul(e, 500, recursoLog, u"InsereSMP"_s, m_pedidoApisul, log);
        }
        // Refused: the service's errors shown and logged are all.
        if (!retorno->TransacaoOk.value()) {
            exibirErros(m_log, *retorno);
            log(m_respostaApisul, 400);
            return Resultado::parado(400, recursoLog, u"InsereSMP"_s, m_pedidoApisul).encerrado();
        }
        // Keeps the number before logging success. If the update throws, the outer block logs 500,
        // so a 200 in the log means that registrarSmp came through.
        const QString smpInserido = registrarSmp(*retorno);
        log(m_respostaApisul, 200);
        return Resultado::feito(smpInserido);
    } catch (const std::exception &e) {
        // The request not built or its number not kept: shown and logged here.
        const Resultado erro = falhaDoErro(m_log, e);
        exibirLog(u"Erro: "_s + erro.texto, clVermelho());
        log(u"Erro: "_s + erro.textoDoRegistro(), 500);
        return Resultado::parado(500, recursoLog, u"InsereSMP"_s, m_pedidoApisul).encerrado();
    }
}

// Fits only statements that have both the company and the load list parameter. The query is closed
// first because the same objects are used again on a further send.
void ApisulLog::abrir(db::Query &q, const QString &sql) const
{
    q.close();
    q.setSql(sql);
    q.param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    q.param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
    q.open();
}

void ApisulLog::lerViagem(A::SMPModeloIntegracao &smp)
{
    abrir(*Q_RomaneioApisul, QString::fromUtf16(kRomaneioApisul));
    db::Query &r = *Q_RomaneioApisul;
    // Only the day is taken from data_saida; the hour comes from the separate horario_saida
    // column. The two are joined with a T into the XML date-time form, so an hour of 14:30:00
    // makes the text end in T14:30:00.
    const QString data = r.isEmpty() || r.fieldByName(u"data_saida"_s).isNull()
        ? QString()
        : r.fieldByName(u"data_saida"_s).value().toDateTime().toString(u"yyyy-MM-dd"_s);
    auto inicio = std::make_unique<soap::TXSDateTime>();
    inicio->XSToNative(data + u'T' + texto(r, "horario_saida"));
    smp.DataInicioViagem = std::move(inicio);
    Q_TipoOPeracaoApisul->close();
    Q_TipoOPeracaoApisul->setSql(QString::fromUtf16(kTipoOperacaoApisul));
    // Without a load list row the key is 0 instead of a read from an empty data set.
    Q_TipoOPeracaoApisul->param(u"id_tipo_operacao_transp"_s)
        .setKey(r.isEmpty() ? 0 : r.fieldByName(u"id_tipo_operacao_transp"_s).asFloat());
    Q_TipoOPeracaoApisul->open();
    smp.IdTipoOperacao = static_cast<qint16>(Q_TipoOPeracaoApisul->isEmpty()
            ? 0
            : Q_TipoOPeracaoApisul->fieldByName(u"codigo_integracao_apisullog"_s).asInteger());
    smp.CNPJEmbarcador = m_cnpjEmbarcador;
    smp.CNPJTransportadora = texto(r, "transportadora_cnpj");
    smp.Observacao = texto(r, "observacoes");
}

// Sends one vehicle per plate. A tractor with one trailer gives two entries, the first with
// classification 1 and a tracker, the second with classification 2 and none. The fleet type and
// the carrier come from the same equipment record and are therefore equal on all of them. Without
// a plate the list is left unset, not sent empty.
void ApisulLog::lerVeiculos(A::SMPModeloIntegracao &smp)
{
    abrir(*Q_VeiculoApisul, QString::fromUtf16(kVeiculoApisul));
    if (Q_VeiculoApisul->isEmpty()) return;
    A::ArrayOfVeiculoModeloIntegracao veiculos;
    for (; !Q_VeiculoApisul->eof(); Q_VeiculoApisul->next()) {
        db::Query &v = *Q_VeiculoApisul;
        auto veiculo = std::make_unique<A::VeiculoModeloIntegracao>();
        const bool cavalo = texto(v, "TIPO") == u"PLACA_VEICULO"_s;
        veiculo->EmitenteCNPJ = texto(v, "transportadora_cnpj");
        veiculo->IdTipoClassificacao = static_cast<qint16>(cavalo ? 1 : 2);
        veiculo->TipoVeiculo = texto(v, "tipofrota");
        veiculo->IdPerfil = static_cast<qint16>(1);
        veiculo->IdTipoFaturamento = static_cast<quint8>(2);
        // Already stripped of blanks and hyphens by the query, so "ABC-1D23" arrives as "ABC1D23".
        // A plate that is empty after this has no row at all.
        veiculo->Placa = texto(v, "PLACA");
        veiculo->Autonomo = true;
        // The tracker goes with the tractor only.
        if (cavalo) {
            auto rastreador = std::make_unique<A::RastreadorModeloIntegracao2>();
            rastreador->IdFabricante = v.fieldByName(u"ID_FABRICANTE"_s).asInteger();
            rastreador->EmitenteCNPJ = texto(v, "transportadora_cnpj");
            rastreador->Numero = texto(v, "RASTREADOR");
            rastreador->IdTipoComunicacao
                = static_cast<quint8>(v.fieldByName(u"ID_TIPO_COMUNICACAO"_s).asInteger());
            A::ArrayOfRastreadorModeloIntegracao rastreadores;
            rastreadores.push_back(std::move(rastreador));
            veiculo->Rastreadores = std::move(rastreadores);
        }
        // The list takes over the vehicle here; the local pointer is empty afterwards, so every
        // member must be filled before this line.
        veiculos.push_back(std::move(veiculo));
    }
    smp.Veiculos = std::move(veiculos);
}

// The query follows the load list's single driver code. Without a driver the list stays unset, as
// with the vehicles.
void ApisulLog::lerMotoristas(A::SMPModeloIntegracao &smp)
{
    abrir(*Q_MotoristaApisul, QString::fromUtf16(kMotoristaApisul));
    if (Q_MotoristaApisul->isEmpty()) return;
    A::ArrayOfMotoristaModeloIntegracao motoristas;
    for (; !Q_MotoristaApisul->eof(); Q_MotoristaApisul->next()) {
        auto m = std::make_unique<A::MotoristaModeloIntegracao2>();
        m->Nome = texto(*Q_MotoristaApisul, "motorista_nome");
        m->IdTipoMotorista = static_cast<qint16>(1);
        m->NumeroDocumento = texto(*Q_MotoristaApisul, "cpf_cnpj_moto");
        // The document kind, 1 or 2 as the query's CASE decides. The driver type above it is the
        // same for everyone.
        m->IdTipoDocumento
            = static_cast<qint16>(Q_MotoristaApisul->fieldByName(u"TipoMotorista"_s).asInteger());
        motoristas.push_back(std::move(m));
    }
    smp.Motoristas = std::move(motoristas);
}

// Turns the rows into the route. Orders with the same customer, address and loading order have
// already been summed into one row: invoices of 100.00 and 50.50 give one point worth 150.50. The
// same customer under two loading orders gives two points.
void ApisulLog::lerPontos(A::SMPModeloIntegracao &smp)
{
    // Fills %1, the statement's only placeholder, with the dialect's own way of calling the
    // function. The CASE has to choose as the other address columns do: if the order has a
    // delivery place, everything comes from it, even a blank field, and never a mix with the
    // customer's address.
    abrir(*Q_LocalEntregaApisul,
        QString::fromUtf16(kLocalEntregaApisul)
            .arg(Q_LocalEntregaApisul->database().dialect().functionCall(u"VELKA.SO_NUMERO"_s,
                { u"CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.cep ELSE c.cep END"_s })));
    // The origin row does not depend on the orders, so this happens only when the company itself
    // is not found. A trip without usable orders still sends its origin.
    if (Q_LocalEntregaApisul->isEmpty()) return;
    A::ArrayOfSMPPontoModeloIntegracao pontos;
    // The origin first, then the delivery places with their loads.
    int numero = 0;
    // The row's position decides its role, so the query's order matters: grupo 0 puts the origin
    // at position 0. With loading orders 1, 2 and 3, the delivery points follow as 3, 2, 1, what
    // was loaded last being delivered first.
    for (; !Q_LocalEntregaApisul->eof(); Q_LocalEntregaApisul->next(), ++numero) {
        db::Query &l = *Q_LocalEntregaApisul;
        auto p = std::make_unique<A::SMPPontoModeloIntegracao2>();
        p->Identificador = texto(l, "CODIGO_CLIENTE") + u" - "_s + texto(l, "NOME_FANTASIA");
        p->Apelido = texto(l, "NOME_FANTASIA");
        // One address text per point: the street and its number, within 50 characters.
        p->Endereco = logradouroComNumero(texto(l, "ENDERECO"), texto(l, "NUMERO"));
        p->Cidade = texto(l, "MUNICIPIO");
        p->Estado = texto(l, "ESTADO");
        p->Pais = u"BR"_s;
        p->CEP = texto(l, "CEP");
        p->TempoPermanencia = 1;
        p->IdTipoPontoSMP = static_cast<quint8>(numero == 0 ? 1 : 2);
        // The origin delivers nothing, and its load columns are typed NULLs, so it gets no load
        // entry.
        if (numero > 0) {
            auto carga = std::make_unique<A::SMPPontoCargaModeloIntegracao>();
            carga->Projeto = texto(l, "PROJETO");
            carga->TipoCarga = texto(l, "TIPO_CARGA");
            // A place without invoiced value sends no value: an empty decimal is no number the
            // service could read.
            if (!l.fieldByName(u"VALOR"_s).isNull())
                carga->ValorCarga = soap::decimal(
                    QString::number(l.fieldByName(u"VALOR"_s).value().toDouble(), 'f', 2));
            A::ArrayOfSMPPontoCargaModeloIntegracao cargas;
            cargas.push_back(std::move(carga));
            p->Cargas = std::move(cargas);
        }
        pontos.push_back(std::move(p));
    }
    smp.Pontos = std::move(pontos);
}

// Shows the service's messages around the keeping of the number and returns "number/year", the
// same text that is stored. Number 4512 and year 25 give "4512/25".
QString ApisulLog::registrarSmp(const A::RetornoInsereSMP2 &retorno)
{
    const QString numeroSmp = QString::number(retorno.NumeroSMP.value());
    const QString anoSmp = QString::number(retorno.AnoSMP.value());
    if (retorno.MensagensSucesso.specified())
        for (const auto &m : retorno.MensagensSucesso.value())
            exibirLog(mensagem(*m, false), clVerde());
    // An accepted request is kept whether or not the answer confirms it in words, so that a
    // second send does not make a duplicate.
    if (retorno.NumeroSMP.value() != 0)
        gravarId(kRegistraSmp, numeroSmp + u'/' + anoSmp, m_ctx.sequencialRomaneio);
    if (retorno.MensagensAviso.specified())
        for (const auto &m : retorno.MensagensAviso.value())
            exibirLog(mensagem(*m, false), clAzul());
    exibirLog(u"SMP Inserido"_s, clVerde());
    return numeroSmp + u'/' + anoSmp;
}

// Asks the service for the request's state and releases the load list when that state is final and
// negative. The local number is checked first, so a load list without one ends as done, without
// reading the token or calling the service. In any other state the stored id stays.
Resultado ApisulLog::buscarSmp()
{
    abrirStatusRomaneio();
    if (campoStatus(u"NumeroSMP").isEmpty()) {
        exibirLog(kSemSmp, clAzul());
        return Resultado::feito();
    }
    exibirLog(u"Iniciando Busca Romaneio:"_s + textoRomaneio(), clPreto());
    const QString recursoLog = this->recursoLog({});
    const int apiLog = this->apiLog();
    token = lerTokenApisul();
    auto log = [&](const QString &resposta, int status) {
        m_log.GravarLogIntegracao(
            recursoLog, 0, u"BuscaSMP"_s, resposta, QString(), textoRomaneio(), status, apiLog);
    };
    // The service identifies a request by number and year together, so both are taken from the
    // status row.
    A::BuscaSMPModeloIntegracao busca;
    busca.NumeroSMP = campoStatus(u"NumeroSMP").toInt();
    busca.AnoSMP = static_cast<qint16>(campoStatus(u"AnoSMP").toInt());
    soap::THTTPRIO rio;
    QString resposta;
    configurarCliente(rio, resposta);
    soap::Result<A::RetornoBuscaSMP2> retorno;
    try {
        retorno = A::GetISMP(false, {}, &rio)->BuscaSMP(token, &busca);
    } catch (const std::exception &e) {
        return falhaChamadaApisul(e, 500, recursoLog, u"BuscaSMP"_s, QString(), log);
    }
    if (!retorno->TransacaoOk.value()) {
        exibirErros(m_log, *retorno);
        log(resposta, 400);
        return Resultado::parado(400, recursoLog, u"BuscaSMP"_s, {}).encerrado();
    }
    // An accepted answer without the request cannot tell its state.
    if (!retorno->SMP.specified() || !retorno->SMP.value()) {
        const QString msg = u"A resposta da busca não trouxe o SMP"_s;
        exibirLog(u"Erro: "_s + msg, clVermelho());
        log(resposta, 500);
        // Returned without encerrado(), unlike the refusal above, where the service did give a
        // definite answer.
        return Resultado::parado(500, recursoLog, u"BuscaSMP"_s, {});
    }
    const QString status = retorno->SMP->Status.value();
    exibirLog(status, clVerde());
    // The state arrives as text and is compared exactly, capitals and accents included. Only these
    // three release the load list for a new send; an unknown wording leaves it as it is.
    if (status == u"Cancelada"_s || status == u"Não aprovada"_s || status == u"Recusada"_s) {
        exibirLog(u"Executando update para reutilização do SMP"_s, clAzul());
        liberarSmp();
        exibirLog(u"Update concluído"_s, clVerde());
    }
    log(resposta, 200);
    return Resultado::feito();
}

// The token is read before the load list is looked at, so an unusable one stops the operation even
// when there is nothing to cancel. The stored id is released only after two separate
// confirmations: the transaction went through and the request is reported cancelled.
Resultado ApisulLog::cancelarSmp()
{
    token = lerTokenApisul();
    abrirStatusRomaneio();
    if (campoStatus(u"NumeroSMP").isEmpty()) {
        exibirLog(kSemSmp, clAzul());
        return Resultado::feito();
    }
    exibirLog(u"Cancelando Romaneio:"_s + textoRomaneio(), clPreto());
    const QString recursoLog = this->recursoLog({});
    const int apiLog = this->apiLog();
    auto log = [&](const QString &resposta, int status) {
        m_log.GravarLogIntegracao(recursoLog, 0, u"CancelamentoSMP"_s, resposta, QString(),
            textoRomaneio(), status, apiLog);
    };
    A::CancelaSMPModeloIntegracao cancela;
    cancela.NumeroSMP = campoStatus(u"NumeroSMP").toInt();
    cancela.AnoSMP = static_cast<qint16>(campoStatus(u"AnoSMP").toInt());
    soap::THTTPRIO rio;
    QString resposta;
    configurarCliente(rio, resposta);
    soap::Result<A::RetornoCancelaSMP2> retorno;
    try {
        retorno = A::GetISMP(false, {}, &rio)->CancelaSMP(token, &cancela);
    } catch (const std::exception &e) {
        return falhaChamadaApisul(e, 400, recursoLog, u"CancelamentoSMP"_s, QString(), log);
    }
    if (!retorno->TransacaoOk.value()) {
        exibirErros(m_log, *retorno);
        log(resposta, 400);
        return Resultado::parado(400, recursoLog, u"CancelamentoSMP"_s, {}).encerrado();
    }
    if (!retorno->SMPCancelada.value()) {
        // Accepted but not cancelled: the request stays, and the row waits to be resolved.
        exibirLog(u"Cancelamento do SMP não confirmado pela ApisulLog; o SMP continua ativo."_s,
            clVermelho());
        log(resposta, 400);
        return Resultado::parado(400, recursoLog, u"CancelamentoSMP"_s, {}).encerrado();
    }
    // Runs before the log entry: if the update throws, no 200 is written and the exception goes to
    // the caller.
    liberarSmp();
    log(resposta, 200);
    exibirLog(u"Cancelamento SMP Concluído"_s, clVerde());
    return Resultado::feito();
}

namespace {

// The form's buttons for ApisulLog: the monitoring request's send, look-up and cancellation, on
// the registry row of the login (read when the operation did not log in) and the company's
// shipper.
class OperacoesApisul final : public OperacoesProvedor {
public:
    Resultado enviar(Operacao &op) const override
    {
        // A named object, because the guard below reads from it after the send. The guard is
        // declared later and so runs first on the way out, while cliente still exists, and it does
        // so on a return as well as on an exception.
        ApisulLog cliente = abrir(op);
        // The request as sent (access code masked) for the request pane, also after a failure.
        const auto copia = qScopeGuard([&] { op.pedido = cliente.pedidoApisul(); });
        return cliente.enviarSmp();
    }
    // The temporary client lives until the end of the whole expression, so it outlasts the call
    // made on it. Nothing is copied to op.pedido here, since the look-up keeps no request text.
    Resultado resolver(Operacao &op) const override { return abrir(op).buscarSmp(); }
    Resultado cancelar(Operacao &op) const override { return abrir(op).cancelarSmp(); }

private:
    static ApisulLog abrir(Operacao &op)
    {
        // Returned as an unnamed temporary, so the object is built directly in the caller's place.
        // That matters because the constructor's handlers hold its this pointer; a named local
        // that gets moved out would leave them pointing at the old one.
        return ApisulLog(op.log, op.contexto, op.tokens,
            op.registro ? *op.registro : lerRegistro(op.contexto.idApi, u"SMP"_s),
            op.parametro(u"cnpj_embarcador_apisullog"_s), op.statusRomaneio);
    }
};

} // namespace

// One shared instance, created on the first call, is enough because the class has no data and its
// methods are const: each operation builds its own client from op. The caller gets a reference and
// does not own it.
const OperacoesProvedor &operacoesApisul()
{
    static const OperacoesApisul operacoes;
    return operacoes;
}

} // namespace monitoring
