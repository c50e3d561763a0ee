// Trafegus trips: the load list becomes a trip with its vehicle, driver, forecast window, route,
// origin, stops with their transport documents and invoices, and destination; then it is made
// effective, or cancelled. Each step records the trip's monitoring state.
#include "monitoring/Trafegus.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/RavexJson_p.h"

#include "db/Query.h"
#include "framework/LibrarySettings.h"
#include "net/Json.h"
#include "ui/Dialogs.h"

using namespace Qt::StringLiterals;
using monitoring::Json;

namespace monitoring {

namespace {

// clang-format off
// The carrier, the driver and the two delivery men of the trip, and the vehicle.
constexpr auto kBuscaAjudanteRomaneio = uR"(
    SELECT t.razao_social AS transportadora_nome, m.nome AS motorista_nome,
           a1.id_entidade AS id_entidade_entregador,
           COALESCE(e1.cpf_cnpj, a1.cpf) AS cpf_cnpj_entregador, a1.nome AS entregador_nome,
           a2.id_entidade AS id_entidade_entregador2,
           COALESCE(e2.cpf_cnpj, a2.cpf) AS cpf_cnpj_entregador2, a2.nome AS entregador2_nome,
           SUBSTR(v.descricao, 1, 100) AS veiculo_descricao,
           CASE WHEN r.codigo_entregador IS NULL AND r.codigo_entregador2 IS NULL THEN 0
                ELSE 1 END AS possui_entregador
      FROM velka_ven.romaneio r
      LEFT JOIN velka_ven.transportadora t ON t.sequencial_transportadora = r.sequencial_transportadora
      LEFT JOIN velka_rh.funcionario m ON m.codigo_funcionario = r.codigo_motorista
      LEFT JOIN velka_rh.funcionario a1 ON a1.codigo_funcionario = r.codigo_entregador
      LEFT JOIN velka_ven.entidade e1 ON e1.id_entidade = a1.id_entidade
      LEFT JOIN velka_rh.funcionario a2 ON a2.codigo_funcionario = r.codigo_entregador2
      LEFT JOIN velka_ven.entidade e2 ON e2.id_entidade = a2.id_entidade
      LEFT JOIN velka_fro.equipamento v ON v.codigo_equipamento = r.codigo_veiculo
     WHERE r.codigo_empresa = :codigo_empresa AND r.sequencial_romaneio = :sequencial_romaneio)";

// The load list as a trip: not cancelled, with outgoing invoices and a carrier. Company 0 stands
// for any company.
constexpr auto kInserirViagem = uR"(
    SELECT r.sequencial_romaneio AS VIAG_CODIGO_EXTERNO,
           CASE WHEN EXISTS (SELECT 1 FROM velka_mat.nota_saida n
                              WHERE n.sequencial_romaneio = r.sequencial_romaneio
                                AND n.uf_dest <> n.uf) THEN '2' ELSE '1' END AS VIAG_TTRA_CODIGO,
           pa.codigo_pgr_padrao AS VIAG_PGPG_CODIGO, t.cgc AS DOCUMENTO_TRANSPORTADOR,
           t.razao_social AS RAZAO_SOCIAL, t.id_entidade AS ID_ENTIDADE,
           (SELECT ROUND(COALESCE(SUM(COALESCE(n.valor_total, 0)), 0), 2)
              FROM velka_mat.nota_saida n
             WHERE n.sequencial_romaneio = r.sequencial_romaneio) AS VIAG_VALOR_CARGA,
           pa.cnpj_embarcador_trafegus AS CNPJ_EMBA
      FROM velka_ven.romaneio r
      JOIN velka_ven.transportadora t ON t.sequencial_transportadora = r.sequencial_transportadora
      LEFT JOIN velka_ven.parametros pa ON pa.codigo_empresa = r.codigo_empresa
     WHERE r.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
       AND (r.codigo_empresa = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
       AND COALESCE(r.situacao, ' ') <> 'C'
       AND EXISTS (SELECT 1 FROM velka_mat.nota_saida n
                    WHERE n.sequencial_romaneio = r.sequencial_romaneio))";

constexpr auto kVeiculo = uR"(
    SELECT e.numero_placa AS NUMERO_PLACA, e.uf_placa AS UF_PLACA
      FROM velka_ven.romaneio r
      JOIN velka_fro.equipamento e ON e.codigo_equipamento = r.codigo_veiculo
     WHERE r.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
       AND (r.codigo_empresa = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0))";

constexpr auto kMotorista = uR"(
    SELECT f.nome AS motorista_nome, COALESCE(en.cpf_cnpj, f.cpf) AS cpf_moto
      FROM velka_ven.romaneio r
      JOIN velka_rh.funcionario f ON f.codigo_funcionario = r.codigo_motorista
      LEFT JOIN velka_ven.entidade en ON en.id_entidade = f.id_entidade
     WHERE r.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
       AND (r.codigo_empresa = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0))";

// The company, with the coordinates of the customer record that bears its tax number.
constexpr auto kOrigemEmpresa = uR"(
    SELECT e.nome_fantasia, e.endereco, e.cep, e.numero, e.bairro, e.cidade, e.uf,
           c.latitude AS refe_latitude, c.longitude AS refe_longitude, c.codigo_cliente
      FROM velka_fis.empresa e
      LEFT JOIN velka_fin.cliente c ON c.cgc = e.cgc
     WHERE e.codigo_empresa = :CODIGO_EMPRESA
     ORDER BY c.codigo_cliente)";

// The stops: one per customer, loading order and address among the load list's orders; the
// address of the order's delivery place, else of its customer; abroad left out. %1 is the
// postal code reduced to digits, %2 the street before it is joined with the number.
constexpr auto kLocalEntrega = uR"(
    SELECT DISTINCT c.codigo_cliente AS CODIGO_CLIENTE,
           SUBSTR(REPLACE(REPLACE(REPLACE(COALESCE(c.nome_fantazia, c.razao_social), 'Ç', 'C'),
                  'Ã', 'A'), 'Õ', 'O'), 1, 30) AS NOME_FANTASIA,
           %2 AS LOGRADOURO,
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.numero ELSE c.numero END AS NUMERO,
           SUBSTR(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.cidade ELSE c.cidade END, 1, 30) AS MUNICIPIO,
           SUBSTR(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.bairro ELSE c.bairro END, 1, 30) AS BAIRRO,
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.uf ELSE c.uf END AS ESTADO,
           %1 AS CEP,
           SUBSTR(CAST(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.latitude ELSE c.latitude END AS VARCHAR(30)), 1, 10) AS LATITUDE,
           SUBSTR(CAST(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.longitude ELSE c.longitude END AS VARCHAR(30)), 1, 10) AS LONGITUDE,
           SUBSTR(REPLACE(REPLACE(REPLACE(c.cgc, '.', ''), '/', ''), '-', ''), 1, 14) AS CNPJ,
           ci.codigo_municipio_ibge AS CODIGO_MUNICIPIO_IBGE,
           p.ordem_carregamento AS ORDEM_CARREGAMENTO
      FROM velka_ven.pedido p
      JOIN velka_fin.cliente c ON c.codigo_cliente = COALESCE(p.codigo_cliente_remessa, p.codigo_cliente)
      LEFT JOIN velka_fin.local_entrega l ON l.sequencial_local_entrega = p.sequencial_local_entrega
      LEFT JOIN velka_fin.cidade ci ON ci.codigo_cidade =
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.codigo_cidade ELSE c.codigo_cidade END
     WHERE p.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
       AND (p.codigo_empresa = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
       AND UPPER(COALESCE(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.uf ELSE c.uf END, ' ')) <> 'EX'
     ORDER BY p.ordem_carregamento, c.codigo_cliente)";

// The destination: the order with the lowest loading order (the first row).
constexpr auto kClienteUltimaEntrega = uR"(
    SELECT SUBSTR(REPLACE(REPLACE(REPLACE(COALESCE(c.nome_fantazia, c.razao_social), 'Ç', 'C'),
                  'Ã', 'A'), 'Õ', 'O'), 1, 30) AS NOME_FANTASIA,
           %2 AS ENDERECO,
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.numero ELSE c.numero END AS NUMERO,
           SUBSTR(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.cidade ELSE c.cidade END, 1, 30) AS MUNICIPIO,
           SUBSTR(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.bairro ELSE c.bairro END, 1, 30) AS BAIRRO,
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.uf ELSE c.uf END AS ESTADO,
           %1 AS CEP,
           SUBSTR(CAST(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.latitude ELSE c.latitude END AS VARCHAR(30)), 1, 10) AS LATITUDE,
           SUBSTR(CAST(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.longitude ELSE c.longitude END AS VARCHAR(30)), 1, 10) AS LONGITUDE,
           SUBSTR(REPLACE(REPLACE(REPLACE(c.cgc, '.', ''), '/', ''), '-', ''), 1, 14) AS CNPJ,
           ci.codigo_municipio_ibge AS CODIGO_MUNICIPIO_IBGE
      FROM velka_ven.pedido p
      JOIN velka_fin.cliente c ON c.codigo_cliente = COALESCE(p.codigo_cliente_remessa, p.codigo_cliente)
      LEFT JOIN velka_fin.local_entrega l ON l.sequencial_local_entrega = p.sequencial_local_entrega
      LEFT JOIN velka_fin.cidade ci ON ci.codigo_cidade =
           CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.codigo_cidade ELSE c.codigo_cidade END
     WHERE p.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
       AND (p.codigo_empresa = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
       AND UPPER(COALESCE(CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.uf ELSE c.uf END, ' ')) <> 'EX'
     ORDER BY p.ordem_carregamento, p.sequencial_pedido)";

// The active CT-e of the load list's outgoing invoices of one customer, once per invoice.
constexpr auto kConhecimentos = uR"(
    SELECT c.numero_documento AS NUMERO_DOCUMENTO,
           c.valor_prestacao_servico_total AS VALOR_PRESTACAO_SERVICO_TOTAL, c.id_cte AS ID_CTE
      FROM velka_mat.nota_saida n
      JOIN velka_fis.cte_viagem_pedido vp ON vp.sequencial_nota_saida = n.sequencial_nota_saida
      JOIN velka_fis.cte_viagem v ON v.id_cte_viagem = vp.id_cte_viagem
      JOIN velka_fis.cte c ON c.id_cte = v.id_cte AND c.situacao = 'A'
     WHERE n.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
       AND (n.codigo_empresa = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
       AND n.codigo_cliente = :CODIGO_CLIENTE
     ORDER BY n.sequencial_nota_saida)";

// The electronic invoices of one CT-e within the load list.
constexpr auto kNFeConhecimentos = uR"(
    SELECT nf.numero_documento AS vnfi_numero, nf.sequencial_pedido AS vnfi_pedido,
           nf.valor_total AS vnfi_valor
      FROM velka_fis.cte_viagem v
      JOIN velka_fis.cte_viagem_pedido vp ON vp.id_cte_viagem = v.id_cte_viagem
      JOIN velka_mat.nota_saida n ON n.sequencial_nota_saida = vp.sequencial_nota_saida
      JOIN velka_nfe.nota_fiscal nf ON nf.sequencial_nota_saida = n.sequencial_nota_saida
     WHERE v.id_cte = :ID_CTE AND n.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
       AND (n.codigo_empresa = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
     ORDER BY nf.numero_documento)";

// The active CT-e of the first invoice of the load list by loading order (the first row).
constexpr auto kConhecimentoUltimaEntrega = uR"(
    SELECT c.numero_documento AS NUMERO_DOCUMENTO,
           c.valor_prestacao_servico_total AS VALOR_PRESTACAO_SERVICO_TOTAL, c.id_cte AS ID_CTE
      FROM velka_mat.nota_saida n
      JOIN velka_ven.pedido p ON p.sequencial_pedido = n.sequencial_pedido
      JOIN velka_fis.cte_viagem_pedido vp ON vp.sequencial_nota_saida = n.sequencial_nota_saida
      JOIN velka_fis.cte_viagem v ON v.id_cte_viagem = vp.id_cte_viagem
      JOIN velka_fis.cte c ON c.id_cte = v.id_cte AND c.situacao = 'A'
     WHERE n.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
       AND (n.codigo_empresa = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
     ORDER BY p.ordem_carregamento, n.sequencial_nota_saida)";

constexpr auto kGravaViagem = uR"(
    UPDATE velka_ven.romaneio SET status_monitoramento = 1, id_viagem_trafegus = :id
     WHERE sequencial_romaneio = :chave)";

// The load list's last row under the trip resource: a trip not recorded names itself there.
constexpr auto kUltimaViagem = uR"(
    SELECT identificador
      FROM velka_mat.integracao_log
     WHERE id_integracao_recurso = :id_integracao_recurso AND chave = :chave
     ORDER BY id_integracao_log DESC)";
// clang-format on

const char *const kAcentos = "REPLACE(REPLACE(REPLACE(TRIM(%1), 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O')";

// The street of the stop's address, trimmed and with the three capitals replaced.
QString logradouro()
{
    return QString::fromLatin1(kAcentos).arg(
        u"CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.endereco ELSE c.endereco "
        u"END"_s);
}

// A value as the trip body carries it: the column's text, numbers with a point.
std::string texto(db::DataSet &q, const char *coluna)
{
    if (!q.active() || q.isEmpty()) return {};
    return textoValor(q.fieldByName(QString::fromLatin1(coluna)).value()).toStdString();
}

// Amounts: two decimals and a point, the separator Trafegus reads, for every value of the body.
std::string valor(db::DataSet &q, const char *coluna)
{
    if (!q.active() || q.isEmpty()) return {};
    db::Field &f = q.fieldByName(QString::fromLatin1(coluna));
    if (f.isNull()) return {};
    return QString::number(f.value().toDouble(), 'f', 2).toStdString();
}

// ISO 8601 with milliseconds and the local offset; "Z" where the offset is zero.
std::string previsao(const QDateTime &t)
{
    if (t.offsetFromUtc() == 0)
        return (t.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z').toStdString();
    return textoIsoLocal(t).toStdString();
}

// The fixed body of a status change: one blank before it and after each colon.
QByteArray corpoStatus(int status)
{
    return " {\"status_viagem\": {\"id_novo_status\": " + QByteArray::number(status) + "}}";
}

} // namespace

Trafegus::Trafegus(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens)
    : ClienteIntegracao(log, contexto, tokens)
{
    Q_Romaneio = consulta();
    Q_BuscaAjudanteRomaneio = consulta();
    Q_InserirViagemTrafegus = consulta();
    Q_OrigemEmpresaTrafegus = consulta();
    Q_LocalEntregaTrafegus = consulta();
    Q_ConhecimentosTrafegus = consulta();
    Q_VeiculoTrafegus = consulta();
    Q_MotoristaTrafegus = consulta();
    Q_NFeConhecimentosTrafegus = consulta();
    Q_ClienteUltimaEntregaTrafegus = consulta();
    Q_ConhecimentoUltimaEntregaTrafegus = consulta();
    // Trafegus knows the installation by its application code, three digits of the settings.
    const QString codigo = LibrarySettings::value(u"trafegus/codigoAplicacao"_s).trimmed();
    if (codigo.isEmpty())
        m_semChamada
            = u"O código de aplicação da Trafegus não está configurado: peça ao suporte "
              u"que preencha a chave codigoAplicacao na seção [trafegus] do arquivo %1."_s.arg(
                  LibrarySettings::filePath());
    else
        m_cabecalhos.append({ "X-App-Trafegus", codigo.toUtf8() });
    CarregaDadosRomaneio();
}

Trafegus::~Trafegus() = default;

db::Query *Trafegus::consulta()
{
    m_consultas.push_back(std::make_unique<db::Query>(u"Data_Base"_s));
    return m_consultas.back().get();
}

Resultado Trafegus::comMensagem(Resultado r) const
{
    // Every failure the form logs reads as one, whichever step it came from.
    if (!r && !r.mensagemRetorno) r.mensagemRetorno = kFalha;
    return r;
}

bool Trafegus::GravarLogIntegracao(const QString &resource, int kind, const QString &identifier,
    const QString &response, const QString &request, const QString &key, int status,
    const QString &mensagemRetorno)
{
    return ClienteIntegracao::GravarLogIntegracao(
        resource, kind, identifier, response, request, key, status, true, mensagemRetorno);
}

void Trafegus::CarregaDadosRomaneio()
{
    Q_Romaneio->close();
    Q_Romaneio->setSql(sqlRomaneio());
    Q_Romaneio->param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    Q_Romaneio->param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
    Q_Romaneio->open();
    Q_BuscaAjudanteRomaneio->close();
    Q_BuscaAjudanteRomaneio->setSql(QString::fromUtf16(kBuscaAjudanteRomaneio));
    Q_BuscaAjudanteRomaneio->param(u"codigo_empresa"_s).setInteger(m_ctx.codigoEmpresa);
    Q_BuscaAjudanteRomaneio->param(u"sequencial_romaneio"_s).setKey(m_ctx.sequencialRomaneio);
    Q_BuscaAjudanteRomaneio->open();
    abrirQuerysTrafegus();
}

void Trafegus::abrirQuerysTrafegus()
{
    Q_InserirViagemTrafegus->close();
    Q_InserirViagemTrafegus->setSql(QString::fromUtf16(kInserirViagem));
    Q_InserirViagemTrafegus->param(u"SEQUENCIAL_ROMANEIO"_s).setKey(m_ctx.sequencialRomaneio);
    Q_InserirViagemTrafegus->param(u"CODIGO_EMPRESA"_s).setInteger(m_ctx.codigoEmpresa);
    Q_InserirViagemTrafegus->open();
}

Resultado Trafegus::InserirViagem(const QString &ARecurso)
{
    exibirLog(u"Enviando Viagem"_s, clPreto());
    if (auto v = checarRegistro(ARecurso, u"InserirViagem"_s); !v) return v;
    const QString identificador = u"InserirViagem Romaneio: "_s + textoRomaneio();
    // A trip Trafegus created and the load list could not record is not created again unasked.
    if (const QString criada = viagemNaoGravada(); !criada.isEmpty()) {
        const ui::Button escolha = ui::Dialogs::message(ui::MessageKind::Confirmation,
            u"A viagem %1 já foi criada na Trafegus para o romaneio %2, mas não foi gravada nele. "
            u"Deseja gravá-la agora e seguir com ela?\nSim: gravar a viagem %1 e seguir com "
            u"ela.\nNão: criar outra viagem na Trafegus.\nCancelar: não fazer nada agora."_s.arg(
                criada, textoRomaneio()),
            { ui::Button::Yes, ui::Button::No, ui::Button::Cancel });
        if (escolha == ui::Button::Yes)
            return gravarViagem(criada, ARecurso, identificador, {}, {}, 200);
        if (escolha != ui::Button::No) {
            exibirLog(u"Atenção! Nenhuma viagem enviada: a viagem %1 já existe na Trafegus."_s.arg(
                          criada),
                clVermelho());
            return Resultado::parado(999, u"InserirViagem"_s, identificador, {}).encerrado();
        }
    }
    const QByteArray corpo = corpoDaViagem();
    const QString envio = QString::fromUtf8(corpo);

    // The answer's messages name a refusal; the failure's line names none.
    const Passo passo { .chamada = { "POST", recurso(), corpo },
        .rotulo = u"enviarViagem"_s,
        .envio = envio,
        .pendente = identificador,
        .linha = u"Atenção! Falha no Envio de Viagem - "_s,
        .motivo = Passo::Motivo::Nenhum };
    Resposta resposta;
    QString mensagens, codigo;
    if (auto f = executarPasso(passo,
            [&](const Resposta &r) {
                if (r.status == 0) return falha(); // nothing arrived
                // Only an answer that went through creates the trip, whatever its body holds.
                if (const QString e = falhaDaRespostaHttp(r.status); !e.isEmpty()) return falha(e);
                const auto json = lerJson(r.texto, u"Trafegus"_s);
                if (!json || !json->is_object()) return falha();
                if (json->contains("mensagem") && (*json)["mensagem"].is_array())
                    mensagens = QString::fromStdString((*json)["mensagem"].dump());
                else if (json->contains("error") && (*json)["error"].is_array())
                    mensagens = QString::fromStdString((*json)["error"].dump());
                codigo = idJson(r.texto, u"cod_viagem"_s);
                resposta = r;
                return Resultado::feito();
            });
        !f)
        return f;
    if (codigo.isEmpty()) {
        // A trip Trafegus refused: its messages (or, without any, why it is taken as refused)
        // in red and its row to resolve; the operation ends there.
        exibirLog(mensagens.isEmpty()
                ? u"Atenção! Falha no Envio de Viagem - a resposta da Trafegus (HTTP %1) não "
                  u"trouxe o código da viagem (cod_viagem) nem uma mensagem que diga por quê."_s
                      .arg(resposta.status)
                : mensagens,
            clVermelho());
        GravarLogIntegracao(
            ARecurso, 0, identificador, resposta.texto, envio, textoRomaneio(), 999, kFalha);
        return Resultado::parado(999, u"InserirViagem"_s, identificador, envio).encerrado();
    }
    return gravarViagem(codigo, ARecurso, identificador, resposta.texto, envio, resposta.status);
}

// The marker of a trip Trafegus created that the load list could not record, in its log row.
const QString kViagemNaoGravada = u"Viagem criada na Trafegus e não gravada no romaneio: "_s;

Resultado Trafegus::gravarViagem(const QString &codigo, const QString &ARecurso,
    const QString &identificador, const QString &resposta, const QString &envio, int status)
{
    try {
        gravarId(kGravaViagem, codigo, m_ctx.sequencialRomaneio);
    } catch (const std::exception &e) {
        // The trip exists at Trafegus from here on. Its row lets the next Envia ask before it
        // creates another; where that row cannot be written either (the connection lost), the
        // line names the trip and says what to do, and promises nothing.
        const Resultado erro = falhaDoErro(m_log, e);
        const QString gravada
            = u"Atenção! A viagem %1 foi criada na Trafegus, mas não foi possível gravá-la no "
              u"romaneio %2: %3 Ao utilizar o botão Envia novamente, o sistema perguntará se a "
              u"viagem %1 deve ser gravada no romaneio antes de criar outra."_s.arg(
                  codigo, textoRomaneio(), erro.texto);
        bool marcada = false;
        try {
            marcada = GravarLogIntegracao(ARecurso, 0, kViagemNaoGravada + codigo, resposta, envio,
                textoRomaneio(), 999, Resultado::erro(gravada, erro.detalhe).textoDoRegistro());
        } catch (const std::exception &) {
            // The row's own failure is the one the line below tells.
        }
        exibirLog(marcada
                ? gravada
                : u"Atenção! A viagem %1 foi criada na Trafegus, mas não foi possível gravá-la no "
                  u"romaneio %2 nem registrar isso no log de integração: %3 Anote o código da "
                  u"viagem, %1. Antes de utilizar o botão Envia novamente, peça ao suporte que "
                  u"grave a viagem %1 no romaneio %2 ou cancele-a na Trafegus; sem isso, o Envia "
                  u"criará outra viagem."_s.arg(codigo, textoRomaneio(), erro.texto),
            clVermelho());
        return Resultado::parado(999, u"InserirViagem"_s, identificador, envio).encerrado();
    }
    exibirLog(u"Viagem enviado com sucesso!"_s, clVerde());
    GravarLogIntegracao(
        ARecurso, 0, identificador, resposta, envio, textoRomaneio(), status, kSucesso);
    return Resultado::feito(codigo);
}

QString Trafegus::viagemNaoGravada()
{
    if (texto(*Q_Romaneio, "id_viagem_trafegus") != "0") return {};
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kUltimaViagem));
    q.param(u"id_integracao_recurso"_s).setKey(m_registro.idRecurso);
    q.param(u"chave"_s).setString(textoRomaneio());
    q.open();
    if (q.isEmpty()) return {};
    // The row's identifier carries the log kind's word after the id.
    const QString identificador = q.fieldByName(u"identificador"_s).asString();
    if (!identificador.startsWith(kViagemNaoGravada)) return {};
    return identificador.mid(kViagemNaoGravada.size()).section(u' ', 0, 0);
}

namespace {

// The columns a stop's address is read from: the stops' and the destination's statements name
// them in capitals, the company's own statement as the members go.
struct ColunasDoLocal {
    const char *nome, *cep, *numero, *bairro, *cidade, *estado, *latitude, *longitude;
};
constexpr ColunasDoLocal kColunasDoCliente { "NOME_FANTASIA", "CEP", "NUMERO", "BAIRRO",
    "CODIGO_MUNICIPIO_IBGE", "ESTADO", "LATITUDE", "LONGITUDE" };
constexpr ColunasDoLocal kColunasDaEmpresa { "nome_fantasia", "cep", "numero", "bairro", "cidade",
    "uf", "refe_latitude", "refe_longitude" };

// A stop's address members; the city is the IBGE code for the stops, the destination and the
// origin alike.
Json localDaViagem(db::Query &q, const ColunasDoLocal &c, std::string logradouro)
{
    Json o = Json::object();
    o["vloc_descricao"] = texto(q, c.nome);
    o["logradouro"] = std::move(logradouro);
    o["complemento"] = "";
    o["cep"] = texto(q, c.cep);
    o["numero"] = texto(q, c.numero);
    o["bairro"] = texto(q, c.bairro);
    o["cida_descricao_ibge"] = texto(q, c.cidade);
    o["sigla_estado"] = texto(q, c.estado);
    o["pais"] = "";
    o["refe_latitude"] = texto(q, c.latitude);
    o["refe_longitude"] = texto(q, c.longitude);
    return o;
}

} // namespace

Json Trafegus::conhecimentosDoLocal(db::Query &q)
{
    // The CT-e of one customer's stop, or of the destination, with their invoices.
    Json lista = Json::array();
    for (q.first(); !q.eof(); q.next()) {
        Json cte = Json::object();
        cte["vlco_numero"] = texto(q, "NUMERO_DOCUMENTO");
        cte["vlco_valor"] = valor(q, "VALOR_PRESTACAO_SERVICO_TOTAL");
        db::Query &nfe = *Q_NFeConhecimentosTrafegus;
        nfe.close();
        nfe.setSql(QString::fromUtf16(kNFeConhecimentos));
        nfe.param(u"ID_CTE"_s).setKey(q.fieldByName(u"ID_CTE"_s).asFloat());
        nfe.param(u"SEQUENCIAL_ROMANEIO"_s).setKey(m_ctx.sequencialRomaneio);
        nfe.param(u"CODIGO_EMPRESA"_s).setInteger(m_ctx.codigoEmpresa);
        nfe.open();
        Json notas = Json::array();
        for (; !nfe.eof(); nfe.next()) {
            Json nf = Json::object();
            nf["vnfi_numero"] = texto(nfe, "vnfi_numero");
            nf["vnfi_pedido"] = texto(nfe, "vnfi_pedido");
            nf["vnfi_valor"] = valor(nfe, "vnfi_valor");
            notas.push_back(std::move(nf));
        }
        cte["notas_fiscais"] = std::move(notas);
        lista.push_back(std::move(cte));
    }
    return lista;
}

QByteArray Trafegus::corpoDaViagem()
{
    const db::Dialect &dialect = Q_LocalEntregaTrafegus->database().dialect();
    const QString cep = dialect.functionCall(u"VELKA.SO_NUMERO"_s,
        { u"CASE WHEN l.sequencial_local_entrega IS NOT NULL THEN l.cep ELSE c.cep END"_s });
    auto abrir = [this](db::Query *q, const char16_t *sql, const QString &texto = {}) {
        q->close();
        q->setSql(texto.isEmpty() ? QString::fromUtf16(sql) : texto);
        q->param(u"SEQUENCIAL_ROMANEIO"_s).setKey(m_ctx.sequencialRomaneio);
        q->param(u"CODIGO_EMPRESA"_s).setInteger(m_ctx.codigoEmpresa);
    };
    abrirQuerysTrafegus();
    abrir(Q_VeiculoTrafegus, kVeiculo);
    Q_VeiculoTrafegus->open();
    abrir(Q_MotoristaTrafegus, kMotorista);
    Q_MotoristaTrafegus->open();
    Q_OrigemEmpresaTrafegus->close();
    Q_OrigemEmpresaTrafegus->setSql(QString::fromUtf16(kOrigemEmpresa));
    Q_OrigemEmpresaTrafegus->param(u"CODIGO_EMPRESA"_s).setInteger(m_ctx.codigoEmpresa);
    Q_OrigemEmpresaTrafegus->open();
    abrir(Q_ClienteUltimaEntregaTrafegus, nullptr,
        QString::fromUtf16(kClienteUltimaEntrega).arg(cep, logradouro()));
    Q_ClienteUltimaEntregaTrafegus->open();

    Json viagem = Json::object();
    for (; !Q_InserirViagemTrafegus->eof(); Q_InserirViagemTrafegus->next()) {
        db::Query &v = *Q_InserirViagemTrafegus;
        viagem["viag_codigo_externo"] = texto(v, "VIAG_CODIGO_EXTERNO");
        viagem["viag_ttra_codigo"] = texto(v, "VIAG_TTRA_CODIGO");
        viagem["viag_pgpg_codigo"] = texto(v, "VIAG_PGPG_CODIGO");
        viagem["documento_transportador"] = texto(v, "DOCUMENTO_TRANSPORTADOR");
        viagem["cnpj_emba"] = texto(v, "CNPJ_EMBA");
        viagem["viag_valor_carga"] = valor(v, "VIAG_VALOR_CARGA");
        Json veiculos = Json::array();
        for (Q_VeiculoTrafegus->first(); !Q_VeiculoTrafegus->eof(); Q_VeiculoTrafegus->next())
            veiculos.push_back({ { "placa", texto(*Q_VeiculoTrafegus, "NUMERO_PLACA") } });
        viagem["veiculos"] = std::move(veiculos);
        Json motoristas = Json::array();
        for (Q_MotoristaTrafegus->first(); !Q_MotoristaTrafegus->eof(); Q_MotoristaTrafegus->next())
            motoristas.push_back({ { "cpf_moto", texto(*Q_MotoristaTrafegus, "cpf_moto") } });
        viagem["motoristas"] = std::move(motoristas);
        const QDateTime agora = agoraLocal();
        viagem["viag_previsao_inicio"] = previsao(agora.addSecs(600));
        viagem["viag_previsao_fim"] = previsao(agoraLocal().addSecs(24 * 3600));
        viagem["coordenadas"] = texto(*Q_Romaneio, "polyline_roteirizador");

        viagem["origem"] = localDaViagem(*Q_OrigemEmpresaTrafegus, kColunasDaEmpresa,
            texto(*Q_OrigemEmpresaTrafegus, "endereco"));

        abrir(Q_LocalEntregaTrafegus, nullptr,
            QString::fromUtf16(kLocalEntrega).arg(cep, logradouro()));
        Q_LocalEntregaTrafegus->open();
        Json locais = Json::array();
        for (; !Q_LocalEntregaTrafegus->eof(); Q_LocalEntregaTrafegus->next()) {
            db::Query &l = *Q_LocalEntregaTrafegus;
            Json parada = localDaViagem(l, kColunasDoCliente,
                logradouroComNumero(l.fieldByName(u"LOGRADOURO"_s).asString(),
                    l.fieldByName(u"NUMERO"_s).asString())
                    .toStdString());
            abrir(Q_ConhecimentosTrafegus, kConhecimentos);
            Q_ConhecimentosTrafegus->param(u"CODIGO_CLIENTE"_s)
                .setKey(l.fieldByName(u"CODIGO_CLIENTE"_s).asFloat());
            Q_ConhecimentosTrafegus->open();
            if (!Q_ConhecimentosTrafegus->isEmpty())
                parada["conhecimentos"] = conhecimentosDoLocal(*Q_ConhecimentosTrafegus);
            locais.push_back(std::move(parada));
        }
        viagem["locais"] = std::move(locais);

        db::Query &d = *Q_ClienteUltimaEntregaTrafegus;
        d.first();
        Json destino = localDaViagem(d, kColunasDoCliente, texto(d, "ENDERECO"));
        abrir(Q_ConhecimentoUltimaEntregaTrafegus, kConhecimentoUltimaEntrega);
        Q_ConhecimentoUltimaEntregaTrafegus->open();
        if (!Q_ConhecimentoUltimaEntregaTrafegus->isEmpty()) {
            // One CT-e at most: the first invoice's.
            Json lista = conhecimentosDoLocal(*Q_ConhecimentoUltimaEntregaTrafegus);
            lista.erase(lista.begin() + 1, lista.end());
            destino["conhecimentos"] = std::move(lista);
        }
        viagem["destino"] = std::move(destino);
    }
    Json raiz = Json::object();
    raiz["viagem"] = Json::array({ viagem });
    return QByteArray::fromStdString(raiz.dump(4));
}

Resultado Trafegus::AtualizarViagem(const QString &ARecurso)
{
    exibirLog(u"Efetivando Viagem"_s, clPreto());
    CarregaDadosRomaneio();
    if (auto v = checarRegistro(ARecurso, u"AtualizarViagem"_s); !v) return v;
    const QString endereco = substituirMarcador(recurso(), u":id_viagem"_s,
        QString::fromStdString(texto(*Q_Romaneio, "id_viagem_trafegus")));
    const Passo passo { .chamada = { "PUT", endereco, corpoStatus(1) },
        .rotulo = u"efetivarviagem"_s,
        .envio = u"{}"_s,
        .pendente = u"Efetivando viagem Pendente"_s,
        .linha = u"Atenção! Falha na efetivação da viagem - "_s };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha();
        // An answer that is no JSON is judged by its status alone.
        if (const auto json = lerJson(r.texto, u"Trafegus"_s); json && !json->is_object())
            return falha();
        if (r.status == 201) {
            atualizarStatusRomaneio(EstadoTrafegus::Efetivada);
            exibirLog(u"Viagem Efetivada com sucesso!"_s, clVerde());
            GravarLogIntegracao(ARecurso, 0, u"Efetivando viagem"_s, r.texto, u"{}"_s,
                textoRomaneio(), r.status, kSucesso);
            return Resultado::feito();
        }
        // Anything but 201 leaves the trip where it was: a failure, logged as one to resolve.
        exibirLog(r.texto, clVermelho());
        GravarLogIntegracao(
            ARecurso, 0, u"Efetivando viagem"_s, r.texto, u"{}"_s, textoRomaneio(), 999, kFalha);
        return falhaMostrada();
    });
}

Resultado Trafegus::CancelarViagem(const QString &ARecurso)
{
    exibirLog(u"CancelarViagem"_s, clPreto());
    CarregaDadosRomaneio();
    if (auto v = checarRegistro(ARecurso, u"CancelarViagem"_s); !v) return v;
    const QString endereco = substituirMarcador(recurso(), u":id_viagem"_s,
        QString::fromStdString(texto(*Q_Romaneio, "id_viagem_trafegus")));
    // A failed cancel ends the operation with its red line only.
    const Passo passo { .chamada = { "PUT", endereco, corpoStatus(2) },
        .rotulo = u"CancelarViagem"_s,
        .envio = u"{}"_s,
        .pendente = u"Cancelamento viagem Pendente"_s,
        .linha = u"Atenção! Falha no cancelamento da viagem - "_s,
        .depois = u", verique no console de integração"_s,
        .encerra = true };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha();
        // An answer that is no JSON is judged by its status alone.
        if (const auto json = lerJson(r.texto, u"Trafegus"_s); json && !json->is_object())
            return falha();
        if (r.status == 201) {
            atualizarStatusRomaneio(EstadoTrafegus::Cancelada);
            exibirLog(u"Viagem Cancelada com sucesso!"_s, clVerde());
            GravarLogIntegracao(
                ARecurso, 0, u"Cancelamento viagem"_s, r.texto, u"{}"_s, textoRomaneio(), 201, {});
            return Resultado::feito();
        }
        exibirLog(r.texto, clVermelho());
        GravarLogIntegracao(
            ARecurso, 0, u"Cancelamento viagem"_s, r.texto, u"{}"_s, textoRomaneio(), 999, {});
        return falhaMostrada();
    });
}

Resultado Trafegus::operacaoEnviaTrafegus()
{
    CarregaDadosRomaneio();
    if (auto r = BuscarVeiculoTrafegus(u"BuscarVeiculo"_s); !r) return r;
    if (auto r = BuscarMotorista(u"BuscarMotorista"_s); !r) return r;
    if (!Q_BuscaAjudanteRomaneio->isEmpty()
        && Q_BuscaAjudanteRomaneio->fieldByName(u"possui_entregador"_s).asInteger() == 1) {
        // Only the first assistant goes to Trafegus; without one (or without a CPF) there is
        // nobody to look up.
        if (Q_BuscaAjudanteRomaneio->fieldByName(u"cpf_cnpj_entregador"_s)
                .asString()
                .trimmed()
                .isEmpty())
            exibirLog(u"O primeiro ajudante do romaneio não tem CPF cadastrado; o ajudante não foi "
                      u"enviado."_s,
                clDestaque());
        else if (auto r = BuscarAjudante(u"BuscarAjudante"_s); !r)
            return r;
    }
    if (auto r = BuscarTransportador(u"BuscarTransportador"_s); !r) return r;
    if (auto r = InserirViagem(u"InserirViagem"_s); !r) return r;
    return AtualizarViagem(u"AtualizarViagem"_s);
}

namespace {

// The form's buttons for Trafegus: the parties and the trip, its effect, its cancellation. A
// failure carries the outcome message of the rows, also an error raised on the way (a database
// that lacks a column, a query that failed).
class OperacoesTrafegus final : public OperacoesProvedor {
public:
    Resultado enviar(Operacao &op) const override
    {
        Trafegus trafegus(op.log, op.contexto, op.tokens);
        return comMensagemDaFalha(op, trafegus, [&] { return trafegus.operacaoEnviaTrafegus(); });
    }
    Resultado resolver(Operacao &op) const override
    {
        if (!op.em(EstadoTrafegus::Agendada)) return Resultado::feito();
        Trafegus trafegus(op.log, op.contexto, op.tokens);
        return comMensagemDaFalha(
            op, trafegus, [&] { return trafegus.AtualizarViagem(u"AtualizarViagem"_s); });
    }
    Resultado cancelar(Operacao &op) const override
    {
        if (!op.em(EstadoTrafegus::Agendada) && !op.em(EstadoTrafegus::Efetivada))
            return Resultado::feito();
        Trafegus trafegus(op.log, op.contexto, op.tokens);
        return comMensagemDaFalha(
            op, trafegus, [&] { return trafegus.CancelarViagem(u"cancelarViagem"_s); });
    }

private:
    // Runs the operation's steps; its failure, an error raised on the way too, carries the
    // outcome message of the rows.
    template<typename Etapas>
    static Resultado comMensagemDaFalha(
        const Operacao &op, const Trafegus &trafegus, Etapas &&executar)
    {
        try {
            return trafegus.comMensagem(executar());
        } catch (const std::exception &e) {
            return trafegus.comMensagem(falhaDoErro(op.log, e));
        }
    }
};

} // namespace

const OperacoesProvedor &operacoesTrafegus()
{
    static const OperacoesTrafegus operacoes;
    return operacoes;
}

} // namespace monitoring
