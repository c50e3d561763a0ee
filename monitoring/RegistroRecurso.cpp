/*
 * Reads how one resource of an integration API is registered in the database, and stores how far
 * that resource has got. The account columns come from the API's row and the rest from the
 * resource's row. Reading comes first, since the `idRecurso` it yields is the key for moving the
 * pointer.
 */
#include "monitoring/RegistroRecurso.h"

#include "db/Query.h"

using namespace Qt::StringLiterals;

namespace monitoring {

namespace {

// clang-format off
// One resource of one API; names compare in capitals.
constexpr auto kParametrosIntegracao = uR"(
    SELECT a.id_integracao_api, a.nome AS integracao, TRIM(a.dominio) AS operador,
           TRIM(a.usuario) AS usuario, TRIM(a.senha) AS senha, TRIM(a.token) AS token,
           UPPER(r.nome_recurso) AS nome_recurso,
           NULLIF(COALESCE(a.url, '') || COALESCE(r.stored_procedure, ''), '') AS recurso,
           r.id_integracao_recurso, r.ponteiro_integracao AS dataInicial
      FROM velka_mat.integracao_api a
      JOIN velka_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api
     WHERE a.id_integracao_api = :id_integracao_api
       AND UPPER(r.nome_recurso) = UPPER(:nome_recurso))";

constexpr auto kMovePonteiro = uR"(
    UPDATE velka_mat.integracao_recurso SET ponteiro_integracao = :ponteiro
     WHERE id_integracao_recurso = :id_integracao_recurso)";
// clang-format on

} // namespace

// The text expects `id_integracao_api` and `nome_recurso` to be bound before it is opened, as
// lerRegistro does.
QString sqlRegistro()
{
    return QString::fromUtf16(kParametrosIntegracao);
}

RegistroRecurso lerRegistro(int idApi, const QString &nome)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(sqlRegistro());
    q.param(u"id_integracao_api"_s).setKey(idApi);
    q.param(u"nome_recurso"_s).setString(nome);
    q.open();
    RegistroRecurso r;
    // Without a matching row the record goes back as constructed; `encontrado` is set only past
    // this point.
    if (q.isEmpty()) return r;
    r.encontrado = true;
    r.integracao = q.fieldByName(u"integracao"_s).asString();
    r.operador = q.fieldByName(u"operador"_s).asString();
    r.usuario = q.fieldByName(u"usuario"_s).asString();
    r.senha = q.fieldByName(u"senha"_s).asString();
    r.token = q.fieldByName(u"token"_s).asString();
    r.nomeRecurso = q.fieldByName(u"nome_recurso"_s).asString();
    // The SQL joins url and stored_procedure with no separator: 'a/' and 'b' give 'a/b', 'a' and
    // 'b' give 'ab'. If both are null or empty the column is NULL.
    r.recurso = q.fieldByName(u"recurso"_s).asString();
    r.idRecurso = q.fieldByName(u"id_integracao_recurso"_s).asFloat();
    r.dataInicial = q.fieldByName(u"dataInicial"_s).asString();
    return r;
}

// Overwrites the stored pointer without comparing, so an earlier value moves it back; the next
// lerRegistro returns it as `dataInicial`.
void moverPonteiro(double idRecurso, const QString &ponteiro)
{
    db::Query u(u"Data_Base"_s);
    u.setSql(QString::fromUtf16(kMovePonteiro));
    u.param(u"ponteiro"_s).setString(ponteiro);
    u.param(u"id_integracao_recurso"_s).setKey(idRecurso);
    u.execSql();
}

} // namespace monitoring
