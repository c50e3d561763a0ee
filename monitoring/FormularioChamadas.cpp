// The registry, the call and the failure marks as the form's own providers still use them.
#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "monitoring/IntegracaoRest.h"

#include "framework/U_Funcoes.h"
#include "text/Numbers.h"
#include "ui/Application.h"

using namespace Qt::StringLiterals;

namespace {

// clang-format off
// One resource of one API; names compare in capitals.
constexpr auto kParametrosIntegracao = uR"(
    SELECT a.id_integracao_api, a.nome AS integracao, TRIM(a.dominio) AS operador,
           TRIM(a.usuario) AS usuario, TRIM(a.senha) AS senha, TRIM(a.token) AS token,
           UPPER(r.nome_recurso) AS nome_recurso,
           COALESCE(a.url, '') || COALESCE(r.stored_procedure, '') AS recurso,
           r.id_integracao_recurso, r.ponteiro_integracao AS dataInicial
      FROM velka_mat.integracao_api a
      JOIN velka_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api
     WHERE a.id_integracao_api = :id_integracao_api
       AND UPPER(r.nome_recurso) = UPPER(:nome_recurso))";
// clang-format on

} // namespace

void TF_IntegracaoMonitoramentoViagens::abrirRegistro(double AIdAPI, const QString &nome)
{
    Q_ParametrosIntegracao->close();
    Q_ParametrosIntegracao->setSql(QString::fromUtf16(kParametrosIntegracao));
    Q_ParametrosIntegracao->param(u"id_integracao_api"_s).setFloat(AIdAPI);
    Q_ParametrosIntegracao->param(u"nome_recurso"_s).setString(nome);
    Q_ParametrosIntegracao->open();
    ultimoRecursoLido = Q_ParametrosIntegracao->isEmpty()
        ? QString()
        : Q_ParametrosIntegracao->fieldByName(u"nome_recurso"_s).asString();
    if (!Q_ParametrosIntegracao->isEmpty())
        lembrarSegredo(Q_ParametrosIntegracao->fieldByName(u"senha"_s).asString());
}

bool TF_IntegracaoMonitoramentoViagens::verificarRegistro(
    double AIdAPI, const QString &nome, const QString &rotulo, bool todas)
{
    monitoring::ClienteIntegracao cliente(*this, contexto(), m_tokens);
    const bool ok = cliente.verificarRegistro(AIdAPI, nome, rotulo, todas);
    abrirRegistro(AIdAPI, nome);
    return ok;
}

QString TF_IntegracaoMonitoramentoViagens::recurso() const
{
    return Q_ParametrosIntegracao->fieldByName(u"recurso"_s).asString().trimmed();
}

TF_IntegracaoMonitoramentoViagens::Resposta TF_IntegracaoMonitoramentoViagens::executar(
    const QByteArray &metodo, const QString &endereco, const QByteArray &corpo,
    const QByteArray &tipoConteudo)
{
    ultimoStatus = 0;
    const QList<QPair<QByteArray, QByteArray>> cabecalhos;
    QString servico = monitoring::nomeProvedor(layoutIntegracao());
    if (servico.isEmpty() && Q_ParametrosIntegracao->active() && !Q_ParametrosIntegracao->isEmpty())
        servico = Q_ParametrosIntegracao->fieldByName(u"integracao"_s).asString().trimmed();
    const Resposta r = monitoring::executarChamada({ metodo, endereco, corpo, tipoConteudo },
        m_tokens, cabecalhos, servico, tempoLimiteMs, *this);
    ultimoStatus = r.status;
    return r;
}

void TF_IntegracaoMonitoramentoViagens::falhar(int status, const QString &rotulo,
    const QString &envio, const QString &identificador, const QString &linha, bool abortar)
{
    vStatusCode = status;
    vRecurso = rotulo;
    vJsonEnvio = mascarar(envio);
    vIdentificador = identificador;
    exibirLog(linha, clVermelho());
    if (abortar) ui::silentAbort();
}

void TF_IntegracaoMonitoramentoViagens::atualizarStatusRomaneio(int estado)
{
    monitoring::ClienteIntegracao(*this, contexto(), m_tokens).atualizarStatusRomaneio(estado);
}

double TF_IntegracaoMonitoramentoViagens::Sequence(const QString &ANome_Sequence)
{
    return ProximoSequencial(ANome_Sequence);
}
