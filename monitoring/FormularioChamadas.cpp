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

double TF_IntegracaoMonitoramentoViagens::Sequence(const QString &ANome_Sequence)
{
    return ProximoSequencial(ANome_Sequence);
}
