// The integration registry, the one shape of a REST call, authentication with its token cache
// and the base of the monitoring provider clients.
#include "monitoring/ClienteIntegracao.h"

#include "monitoring/IntegracaoRest.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "net/FailureText.h"
#include "net/HttpClient.h"
#include "net/Json.h"
#include "text/Numbers.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace monitoring {

namespace {

// clang-format off
// The API's stored token and the issue time of it (the login resource's pointer).
constexpr auto kValidaToken = uR"(
    SELECT a.nome AS integracao, UPPER(r.nome_recurso) AS nome_recurso, TRIM(a.token) AS token,
           r.ponteiro_integracao AS ponteiro, r.frequencia
      FROM velka_mat.integracao_api a
      JOIN velka_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api
     WHERE a.id_integracao_api = :id_integracao_api
       AND UPPER(r.nome_recurso) = UPPER(:nome_recurso))";

constexpr auto kGravaToken = uR"(
    UPDATE velka_mat.integracao_api SET token = :token
     WHERE id_integracao_api = :id_integracao_api)";

constexpr auto kStatusRomaneio = uR"(
    UPDATE velka_ven.romaneio SET status_monitoramento = :status_monitoramento
     WHERE sequencial_romaneio = :sequencial_romaneio)";
// clang-format on

// clang-format off
// The trip header: one row per order of the trip.
constexpr auto kRomaneio = uR"(
    SELECT COALESCE(r.id_viagem_trafegus, '0') AS id_viagem_trafegus,
           COALESCE(p.rota_monitoramento_id, '0') AS rota_monitoramento_id,
           LPAD(CAST(p.sequencial_pedido AS VARCHAR(15)), 15, '0') AS sequencial_pedido,
           COALESCE(r.status_monitoramento, 0) AS status_monitoramento,
           r.sequencial_romaneio,
           CASE WHEN p.rota_monitoramento_id IS NULL THEN 1 ELSE 0 END AS rota_monitoramento_pendente,
           r.codigo_veiculo, r.codigo_motorista,
           REPLACE(e.numero_placa, ' ', '') AS placa_veiculo,
           CASE e.tipo_rodado WHEN '00' THEN 1 WHEN '03' THEN 2 WHEN '01' THEN 3
                              WHEN '04' THEN 5 WHEN '05' THEN 6 WHEN '02' THEN 7 END AS tipo_rodado,
           COALESCE(en.cpf_cnpj, f.cpf) AS cpf_cnpj_motorista, f.nome,
           f.id_entidade AS id_entidade_motorista, f.id_motorista_trafegus,
           r.polyline_roteirizador
      FROM velka_ven.romaneio r
      JOIN velka_ven.pedido p ON p.sequencial_romaneio = r.sequencial_romaneio
      LEFT JOIN velka_fro.equipamento e ON e.codigo_equipamento = r.codigo_veiculo
      LEFT JOIN velka_rh.funcionario f ON f.codigo_funcionario = r.codigo_motorista
      LEFT JOIN velka_ven.entidade en ON en.id_entidade = f.id_entidade
     WHERE r.codigo_empresa = :codigo_empresa
       AND r.sequencial_romaneio = :sequencial_romaneio
     ORDER BY p.sequencial_pedido)";
// clang-format on

bool vazio(const QString &s)
{
    return s.trimmed().isEmpty();
}

// velka_mat.integracao_api.token is varchar(4000): on Oracle 4000 bytes, whatever the semantics.
constexpr qsizetype kTamanhoToken = 4000;

// Why a token received at login cannot be kept; empty when it can. It travels in a header of
// every later call, so no control character may be in it, and it must fit its column.
QString recusaDoToken(const QString &token, const QString &nomeProvedor)
{
    const QByteArray bytes = token.toUtf8();
    if (!net::fitsInHeader(bytes))
        return u"O token recebido do serviço %1 contém caracteres de controle e foi recusado; "
               u"nada foi gravado."_s.arg(nomeProvedor);
    if (bytes.size() > kTamanhoToken)
        return u"O token recebido do serviço %1 é longo demais para o Cadastro de API (até %2 "
               u"caracteres) e foi recusado; nada foi gravado."_s.arg(nomeProvedor)
                   .arg(kTamanhoToken);
    return {};
}

} // namespace

QString sqlRomaneio()
{
    return QString::fromUtf16(kRomaneio);
}

Resposta executarChamada(const Chamada &chamada, const TokenCache &tokens,
    const QList<QPair<QByteArray, QByteArray>> &cabecalhos, const QString &nomeProvedor,
    int tempoLimiteMs, IntegrationLog &log)
{
    Resposta r;
    // An address without a scheme is an https one: credentials travel over plain http only
    // where the registry says http:// itself.
    const QUrl url = urlDoRegistro(chamada.endereco);
    if (!url.isValid() || !credenciaisPermitidas(chamada.endereco)) {
        r.motivo = log.textoDaFalha(u"URL inválida no Cadastro de API: "_s + chamada.endereco);
        return r;
    }
    net::Request req;
    req.method = chamada.metodo;
    req.url = url;
    req.body = chamada.corpo;
    req.contentType = chamada.tipoConteudo;
    req.timeoutMs = tempoLimiteMs;
    req.followRedirects = true;
    if (chamada.soNaOrigem) req.onRedirect = [](net::Redirect &r) { return r.sameOrigin; };
    for (const auto &h : cabecalhos)
        req.headers.append({ h.first, h.second });
    if (tokens.tipo == TokenCache::Tipo::Basico)
        req.setBasicAuth(tokens.usuario, tokens.senha);
    else if (tokens.tipo == TokenCache::Tipo::Portador)
        req.setBearerToken(tokens.accessToken);
    net::Response resp = net::send(req);
    r.status = resp.status;
    r.falhaHttp = resp.failure;
    const QString quem
        = nomeProvedor.isEmpty() ? u"o serviço de monitoramento"_s : u"o serviço "_s + nomeProvedor;
    r.motivo = resp.failure != net::Response::Failure::None ? net::failureText(quem, url, resp)
                                                            : resp.errorString;
    // An answer nested past any real one is no answer: no reader of the clients gets to walk it.
    // Its nesting is read from the bytes as they came, without a copy of the text.
    if (net::jsonTooDeep(std::string_view(resp.body.constData(), std::size_t(resp.body.size())))) {
        r.motivo = net::JsonTooDeep(nomeProvedor).message();
        r.status = 0;
    } else {
        // The body goes as its text is made: the two are never held whole together.
        r.texto = resp.takeText();
    }
    // A secret the answer brings is known before any of the answer is cut: a cut one is no
    // longer recognised by what it has left.
    if (!chamada.segredoNaResposta.isEmpty()) {
        r.segredo = idJson(r.texto, chamada.segredoNaResposta);
        log.lembrarSegredo(r.segredo);
    }
    r.motivo = log.textoDaFalha(r.motivo);
    // Only what a line shows of the answer is masked, and only that is held twice.
    r.exibivel = r.status != 0 ? log.trechoDoServico(r.texto) : r.motivo;
    r.redigida = true;
    return r;
}

ClienteIntegracao::ClienteIntegracao(
    IntegrationLog &log, const Contexto &contexto, TokenCache &tokens)
    : m_log(log)
    , m_ctx(contexto)
    , m_tokens(tokens)
{
}

void ClienteIntegracao::abrirRegistro(const QString &nome)
{
    m_registro = m_log.lerRegistro(m_ctx.idApi, nome);
}

Resultado recusa(
    IntegrationLog &log, const QString &rotulo, const QString &identificador, const QString &linha)
{
    log.exibirLog(linha, IntegrationLog::clVermelho());
    return Resultado::parado(999, rotulo, identificador);
}

Resultado ClienteIntegracao::checarRegistro(const QString &nome, const QString &rotulo, bool todas)
{
    abrirRegistro(nome);
    Resultado r;
    if (!m_registro.encontrado || vazio(m_registro.usuario) || vazio(m_registro.senha)) {
        r = recusa(rotulo, u"Autenticação Pendente"_s,
            u"Atenção, recurso login não parametrizado no Console de Integração"_s);
        if (!todas) return r;
    }
    if (m_registro.nomeRecurso.toUpper() != nome.toUpper())
        r = recusa(rotulo, u"Recurso Pendente"_s,
            u"Atenção, recurso "_s + nome + u" não parametrizado na API "_s
                + QString::number(m_ctx.idApi) + u", verifique no console de Integração."_s);
    return r;
}

Resultado ClienteIntegracao::recusa(
    const QString &rotulo, const QString &identificador, const QString &linha)
{
    return monitoring::recusa(m_log, rotulo, identificador, linha);
}

Resultado falhaDoErro(const IntegrationLog &log, const std::exception &e)
{
    return Resultado::erro(log.textoDoErro(e), log.detalheDoErro(e));
}

Resultado ClienteIntegracao::falha(const Resultado &interno)
{
    if (interno.estado != Resultado::Estado::Erro) return falha();
    Resultado r = interno;
    r.recurso.clear();
    return r;
}

Resultado ClienteIntegracao::falhaDoPasso(
    const Passo &passo, const Resposta &r, const QString &linha, Resultado fim)
{
    if (fim.estado != Resultado::Estado::Encerrado) exibirLog(linha, clVermelho());
    fim.status = r.status;
    fim.falhaHttp = r.falhaHttp;
    fim.recurso = passo.rotulo;
    fim.envio = m_log.mascarar(passo.envio);
    fim.identificador = passo.pendente;
    // A step that ends the operation ends it on an error too, the error's text kept.
    if (passo.encerra) fim.estado = Resultado::Estado::Encerrado;
    return fim;
}

Resultado ClienteIntegracao::falhaDoErroNoPasso(
    const Passo &passo, const Resposta &r, const std::exception &e)
{
    Resultado fim = falhaDoErro(m_log, e);
    // A line that names no reason leaves the text to the form's line after it.
    fim.textoNaLinha = passo.motivo != Passo::Motivo::Nenhum;
    const QString linha = passo.linha + (fim.textoNaLinha ? fim.texto : QString()) + passo.depois;
    return falhaDoPasso(passo, r, linha, std::move(fim));
}

QString ClienteIntegracao::linhaDaRecusa(const Passo &passo, const Resposta &r)
{
    QString motivo;
    switch (passo.motivo) {
    case Passo::Motivo::Resposta:
        motivo = r.textoExibivel();
        break;
    case Passo::Motivo::SemResposta:
        if (r.status == 0) motivo = r.textoExibivel();
        break;
    case Passo::Motivo::Nenhum:
        break;
    case Passo::Motivo::SoResposta:
        if (r.status != 0) return r.textoExibivel();
        motivo = r.textoExibivel();
        break;
    }
    return passo.linha + motivo + passo.depois;
}

Resposta ClienteIntegracao::executar(const Chamada &chamada)
{
    Resposta r;
    if (!m_semChamada.isEmpty()) {
        r.motivo = m_log.textoDaFalha(m_semChamada);
        return r;
    }
    return executarChamada(
        chamada, m_tokens, m_cabecalhos, nomeProvedor(), m_ctx.tempoLimiteMs, m_log);
}

QString ClienteIntegracao::nomeProvedor() const
{
    return m_ctx.nomeProvedor.isEmpty() ? m_registro.integracao.trimmed() : m_ctx.nomeProvedor;
}

bool ClienteIntegracao::GravarLogIntegracao(const QString &resource, int kind,
    const QString &identifier, const QString &response, const QString &request, const QString &key,
    int status, bool moverPonteiro, const std::optional<QString> &mensagemRetorno)
{
    return m_log.GravarLogIntegracao(resource, kind, identifier, response, request, key, status,
        m_ctx.idApi, moverPonteiro, mensagemRetorno);
}

QString ClienteIntegracao::textoRomaneio() const
{
    return text::floatToStr(m_ctx.sequencialRomaneio);
}

void ClienteIntegracao::gravarStatusRomaneio(int estado)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kStatusRomaneio));
    q.param(u"status_monitoramento"_s).setInteger(estado);
    q.param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
    q.execSql();
}

Resultado Autenticador::Autenticacao(const QString &ARecurso)
{
    exibirLog(u"Executando Autenticação"_s, clPreto());
    if (auto v = checarRegistro(ARecurso, u"Authenticate"_s, true); !v) return v;

    if (m_ctx.login == Login::Basico) {
        m_tokens.usuario = m_registro.usuario;
        m_tokens.senha = m_registro.senha;
        m_tokens.tipo = TokenCache::Tipo::Basico;
        m_log.lembrarCredenciais(m_registro.usuario, m_registro.senha);
        return Resultado::feito();
    }
    if (m_ctx.login == Login::Nenhum) return Resultado::feito();

    db::Query valida(u"Data_Base"_s);
    valida.setSql(QString::fromUtf16(kValidaToken));
    valida.param(u"id_integracao_api"_s).setKey(m_ctx.idApi);
    valida.param(u"nome_recurso"_s).setString(ARecurso);
    valida.open();
    const QString guardado
        = valida.isEmpty() ? QString() : valida.fieldByName(u"token"_s).asString();
    m_log.lembrarSegredo(guardado);
    const QDateTime emitido = valida.isEmpty()
        ? QDateTime()
        : lerPonteiro(valida.fieldByName(u"ponteiro"_s).asString());
    Resultado result;
    // The token lives 120 minutes from its issue, the limit itself included.
    if (!guardado.isEmpty() && emitido.isValid() && agoraLocal() <= emitido.addSecs(120 * 60)) {
        m_tokens.accessToken = guardado;
    } else {
        m_tokens.tipo = TokenCache::Tipo::Nenhum;
        result = pedirToken(ARecurso);
    }
    m_tokens.tipo = TokenCache::Tipo::Portador;
    return result;
}

Resultado Autenticador::pedirToken(const QString &ARecurso)
{
    const QString usuario = m_registro.usuario;
    const QString senha = m_registro.senha;
    QByteArray corpo;
    QByteArray tipo;
    QString chave;
    if (m_ctx.login == Login::TokenFormulario) {
        corpo = net::formEncode({ { u"password"_s, senha }, { u"username"_s, usuario },
            { u"grant_type"_s, u"password"_s } });
        tipo = "application/x-www-form-urlencoded";
        chave = u"access_token"_s;
    } else {
        Json body;
        body["operationCode"] = m_registro.operador.toStdString();
        body["userCode"] = usuario.toStdString();
        body["uuid"] = senha.toStdString();
        corpo = QByteArray::fromStdString(body.dump());
        tipo = "application/json";
        chave = u"token"_s;
    }
    const QString envio = QString::fromUtf8(corpo);
    // A failed login ends the operation with its line and its row (written here); an error
    // raised on the way is left to the button's row.
    const Passo passo { .chamada = { .metodo = "POST",
                            .endereco = recurso(),
                            .corpo = corpo,
                            .tipoConteudo = tipo,
                            .soNaOrigem = true,
                            .segredoNaResposta = chave },
        .rotulo = u"Authenticate"_s,
        .envio = envio,
        .pendente = u"Validação Token Pendente"_s,
        .linha = u"Erro ao executar "_s };
    return executarPasso(passo, [&](const Resposta &r) {
        const QString novo = r.segredo;
        const QString recusa
            = statusDeSucesso(r.status) ? recusaDoToken(novo, nomeProvedor()) : QString();
        if (statusDeSucesso(r.status) && !novo.isEmpty() && recusa.isEmpty()) {
            m_tokens.accessToken = novo;
            db::Query q(u"Data_Base"_s);
            q.setSql(QString::fromUtf16(kGravaToken));
            q.setSensitive(true);
            q.param(u"token"_s).setString(novo);
            q.param(u"id_integracao_api"_s).setKey(m_ctx.idApi);
            q.execSql();
            GravarLogIntegracao(
                ARecurso, 0, u"Atualização Token"_s, r.texto, envio, textoRomaneio(), r.status);
            return Resultado::feito();
        }
        // A redirect left unfollowed has no text of its own to show.
        const QString motivo = r.status >= 300 && r.status <= 399 ? textoRedirecionamento(r.status)
                                                                  : r.textoExibivel();
        exibirLog(recusa.isEmpty() ? passo.linha + motivo : recusa, clVermelho());
        // A failed login must not restart the stored token's 120 minutes.
        GravarLogIntegracao(ARecurso, 0, u"Atualização Token Falha"_s, r.textoExibivel(), envio,
            textoRomaneio(), 999, false);
        return falhaMostrada();
    });
}

} // namespace monitoring
