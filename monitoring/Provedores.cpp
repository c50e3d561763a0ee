// The table of the monitoring providers.
#include "monitoring/Provedores.h"

#include "monitoring/ApisulLog.h"
#include "monitoring/IntegracaoRest.h"
#include "monitoring/PathFind.h"
#include "monitoring/Ravex.h"
#include "monitoring/Trafegus.h"

#include "db/OracleText.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace monitoring {

namespace {

constexpr auto kSemApi = u"Atenção, API para comunicação com sistema de monitoramento não "
                         u"parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema "
                         u"Monitoramento";
constexpr auto kSemPgr = u"Atenção, Código PGR Padrão para comunicação com sistema de "
                         u"monitoramento não parametrizada. Verifique nos Parâmetros Comerciais, "
                         u"aba Sistema Monitoramento";
constexpr auto kSemApiId = u"API não encontrada";
constexpr auto kNaoEnviada = u"Atenção, viagem não enviada, utilize o botão Envia";
constexpr auto kPathfind = u"Validação Romaneio Pathfind";
constexpr auto kTrafegus = u"Validação Romaneio Trafegus";

// Turns a state into its bit for RegraEstado::estados, so several states can be joined with | or
// excluded with ~. A state of value 2 gives 1 << 2 = 4. State values must be non-negative and
// below the width of unsigned.
template<typename Estado> constexpr unsigned estado(Estado e)
{
    return 1u << static_cast<int>(e);
}
using P = EstadoPathFind;
using T = EstadoTrafegus;

constexpr ParametroExigido kParametrosPathFind[] = {
    { u"id_api_carga_pathfind", kSemApiId, kSemApi },
};
// The first rule uses the complement of Liberada, so Cancela is refused in every other state,
// including one added to the enum later. Liberada in turn refuses Envia and Resolve, which leaves
// the revert as its only action.
constexpr RegraEstado kRegrasPathFind[] = {
    { .estados = ~estado(P::Liberada),
        .acoes = Cancela,
        .recurso = u"Validação Romaneio ",
        .identificador = u"Viagem não liberada",
        .texto = u"Atenção viagem não liberada!",
        .soComParametros = true },
    { .estados = estado(P::NaoEnviada),
        .acoes = Resolve,
        .recurso = kPathfind,
        .texto = kNaoEnviada },
    { .estados = estado(P::Liberada),
        .acoes = Envia | Resolve,
        .recurso = kPathfind,
        .texto = u"Viagem Liberada" },
    { .estados = estado(P::EmLiberacao),
        .acoes = Envia,
        .recurso = kPathfind,
        .texto = u"Viagem em Liberação, utilize a opção Resolve" },
};

constexpr ParametroExigido kParametrosTrafegus[] = {
    { u"id_api_carga_trafegus", kSemApiId, kSemApi },
    { u"codigo_pgr_padrao", u"Código PGR Padrão não encontrada", kSemPgr },
};
// Cancelada has two rules because its text differs by button: one for Cancela, one for Envia and
// Resolve together (1 | 2 = 3). Between them all three buttons are refused. Agendada and Efetivada
// refuse only Envia.
constexpr RegraEstado kRegrasTrafegus[] = {
    { .estados = estado(T::Agendada),
        .acoes = Envia,
        .recurso = kTrafegus,
        .texto = u"Atenção Viagem Agendada, utilize a opção resolve!" },
    { .estados = estado(T::Cancelada),
        .acoes = Cancela,
        .recurso = kTrafegus,
        .texto = u"Atenção, Viagem Cancelada" },
    { .estados = estado(T::NaoEnviada),
        .acoes = Resolve,
        .recurso = kTrafegus,
        .texto = kNaoEnviada },
    { .estados = estado(T::Cancelada),
        .acoes = Envia | Resolve,
        .recurso = kTrafegus,
        .texto = u"Atenção Viagem Cancelada" },
    { .estados = estado(T::Efetivada),
        .acoes = Envia,
        .recurso = kTrafegus,
        .texto = u"Atenção Viagem Enviada!" },
};

constexpr ParametroExigido kParametrosRavex[] = {
    { u"id_api_ravex", kSemApiId, kSemApi },
};

// These are read together with the API id but are not in kParametrosRavex, so they are not among
// the required parameters.
constexpr const char16_t *kColunasRavex[]
    = { u"frete_padrao", u"id_empresa_ravex", u"id_embarcador_ravex" };
constexpr const char16_t *kColunasApisul[] = { u"cnpj_embarcador_apisullog" };

// A layout without a provider still meets the one rule that names no provider.
constexpr RegraEstado kRegrasSemProvedor[] = {
    { .estados = estado(T::NaoEnviada),
        .acoes = Resolve,
        .recurso = kTrafegus,
        .texto = kNaoEnviada },
};

// The plain base class serves a layout without a provider, so `operacoes` has an object to point
// to there too.
const OperacoesProvedor kSemOperacoes;

} // namespace

// The match is exact and case-sensitive. The 0 for an unknown name shares no bit with any rule, so
// no state rule can apply to it.
unsigned acaoDoBotao(const QString &acao)
{
    if (acao == u"Envia"_s) return Envia;
    if (acao == u"Resolve"_s) return Resolve;
    if (acao == u"Cancela"_s) return Cancela;
    return 0;
}

// The table is built on the first call, since the operations' addresses come from function calls,
// and it lives until the program ends, so the span and references into it stay valid. provedor
// returns the first row with a given letter, so each letter may appear only once.
std::span<const Provedor> provedores()
{
    static const Provedor tabela[] = {
        { .layoutIntegracao = u"P",
            .colunaApi = u"id_api_carga_pathfind",
            .nome = u"PathFind",
            .login = Login::TokenJson,
            .recursoLogin = u"Authenticate",
            .parametros = kParametrosPathFind,
            .regras = kRegrasPathFind,
            .colunaMotorista = u"codigo_motorista",
            .operacoes = &operacoesPathFind() },
        { .layoutIntegracao = u"T",
            .colunaApi = u"id_api_carga_trafegus",
            .nome = u"Trafegus",
            .login = Login::Basico,
            .recursoLogin = u"Authenticate",
            .parametros = kParametrosTrafegus,
            .regras = kRegrasTrafegus,
            .colunaMotorista = u"id_entidade_motorista",
            .mensagemPropria = true,
            .operacoes = &operacoesTrafegus() },
        { .layoutIntegracao = u"X",
            .colunaApi = u"id_api_ravex",
            .nome = u"Ravex",
            .login = Login::TokenFormulario,
            .recursoLogin = u"Authenticate",
            .parametros = kParametrosRavex,
            .colunaMotorista = u"id_entidade_motorista",
            .operacoes = &operacoesRavex(),
            .colunas = kColunasRavex },
        { .layoutIntegracao = u"A",
            .colunaApi = u"id_api_apisul",
            .nome = u"ApisulLog",
            .recursoLogin = u"SMP",
            .validaParametros = false,
            .colunaMotorista = u"id_entidade_motorista",
            .operacoes = &operacoesApisul(),
            .colunas = kColunasApisul },
    };
    return tabela;
}

namespace {

// The provider's columns of the company parameters, each once.
QStringList colunasDe(const Provedor &p)
{
    QStringList colunas;
    auto junta = [&](QStringView c) {
        // Drops repeats, which do occur: PathFind names id_api_carga_pathfind both as its API
        // column and as a required parameter, and it must be selected once. Unset column names are
        // skipped.
        if (!c.isEmpty() && !colunas.contains(c)) colunas << c.toString();
    };
    junta(p.colunaApi);
    for (const ParametroExigido &e : p.parametros)
        junta(e.coluna);
    for (const char16_t *c : p.colunas)
        junta(c);
    return colunas;
}

} // namespace

QString sqlLayoutIntegracao()
{
    return u"SELECT layout_integracao FROM velka_ven.parametros "
           u"WHERE codigo_empresa = :codigo_empresa"_s;
}

QString sqlParametros(const Provedor &p)
{
    // layout_integracao comes first, so the select list is never empty, even for the row without a
    // provider. PathFind gives "SELECT layout_integracao, id_api_carga_pathfind FROM ...". The
    // column names come from the table's constants; the company code stays a bound parameter.
    const QStringList colunas = QStringList { u"layout_integracao"_s } + colunasDe(p);
    // Recorded as this file's, whichever query runs it (a test's included).
    return db::oracletext::built(u"SELECT "_s + colunas.join(u", "_s)
        + u" FROM velka_ven.parametros WHERE codigo_empresa = :codigo_empresa"_s);
}

// Stops at the first missing column, so a user sees one message at a time. A row that leaves
// `atualizacoes` unset gives an empty string without asking the database.
QString parametrosPendentes(const Provedor &p)
{
    // Only the columns an upgrade adds are asked for; the host's own are there.
    for (const ColunaDeAtualizacao &a : p.atualizacoes)
        if (QString falta
            = colunaPendente(u"velka_ven.parametros."_s + QString::fromUtf16(a.coluna),
                QString::fromUtf16(a.atualizacao));
            !falta.isEmpty())
            return falta;
    return {};
}

// Never fails: an empty or unknown letter gets the static row `nenhum`, which has no login kind
// and no required parameters but still a rule and an operations object. Callers can use the
// reference without a check.
const Provedor &provedor(QStringView layoutIntegracao)
{
    for (const Provedor &p : provedores())
        if (p.layoutIntegracao == layoutIntegracao) return p;
    static const Provedor nenhum { .recursoLogin = u"Authenticate",
        .regras = kRegrasSemProvedor,
        .colunaMotorista = u"id_entidade_motorista",
        .operacoes = &kSemOperacoes };
    return nenhum;
}

} // namespace monitoring
