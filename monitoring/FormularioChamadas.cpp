// The registry row the form's login step keeps open, and the sequences its rows draw.
#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/RegistroRecurso.h"

#include "framework/U_Funcoes.h"
#include "text/Numbers.h"
#include "ui/Application.h"

using namespace Qt::StringLiterals;

// Replaces the row held in Q_ParametrosIntegracao, so whoever reads the dataset next sees the last
// resource opened.
void TF_IntegracaoMonitoramentoViagens::abrirRegistro(double AIdAPI, const QString &nome)
{
    Q_ParametrosIntegracao->close();
    Q_ParametrosIntegracao->setSql(monitoring::sqlRegistro());
    Q_ParametrosIntegracao->param(u"id_integracao_api"_s).setFloat(AIdAPI);
    Q_ParametrosIntegracao->param(u"nome_recurso"_s).setString(nome);
    Q_ParametrosIntegracao->open();
    // Emptied when the registry has no such row, so the name from an earlier call does not linger.
    ultimoRecursoLido = Q_ParametrosIntegracao->isEmpty()
        ? QString()
        : Q_ParametrosIntegracao->fieldByName(u"nome_recurso"_s).asString();
    // Remembered as soon as it is read, so that texts masked later already know the password.
    if (!Q_ParametrosIntegracao->isEmpty())
        lembrarSegredo(Q_ParametrosIntegracao->fieldByName(u"senha"_s).asString());
}

double TF_IntegracaoMonitoramentoViagens::Sequence(const QString &ANome_Sequence)
{
    return ProximoSequencial(ANome_Sequence);
}
