/*
 * Gives the Ravex clients their shared base: it keeps the company's parameters, creates named
 * queries that the caller owns, and accepts an answer only with status 200 and a success field of
 * "true".
 */
#include "monitoring/Ravex.h"

#include "monitoring/IntegracaoRest.h"

#include "db/Query.h"

using namespace Qt::StringLiterals;

namespace monitoring {

ClienteRavex::ClienteRavex(
    IntegrationLog &log, const Contexto &contexto, TokenCache &tokens, ParametrosRavex parametros)
    : ClienteIntegracao(log, contexto, tokens)
    , m_parametros(std::move(parametros))
{
}

std::unique_ptr<db::Query> ClienteRavex::consulta(const QString &nome)
{
    auto q = std::make_unique<db::Query>(u"Data_Base"_s);
    q->setObjectName(nome);
    return q;
}

bool ClienteRavex::sucessoRavex(const Resposta &r)
{
    return r.status == 200 && getCamposJsonString(r.texto, u"success"_s) == u"true"_s;
}

} // namespace monitoring
