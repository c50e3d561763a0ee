#pragma once
// The monitoring providers as rows: all the trip-monitoring form knows of a provider (the
// clients' shared base gets its login kind and name through the operation's Contexto). A
// provider is one row of the table (Provedores.cpp) and its own files: its client and its
// OperacoesProvedor (OperacoesProvedor.h).

#include "monitoring/OperacoesProvedor.h"

#include <QString>
#include <QStringView>

#include <span>

namespace monitoring {

// The form's three buttons, as bits of a rule.
enum Acao : unsigned { Envia = 1, Resolve = 2, Cancela = 4 };
// The bit of the form's action ("Envia", "Resolve", "Cancela"); 0 for any other.
unsigned acaoDoBotao(const QString &acao);

// A company parameter the provider needs: refused when it is null.
struct ParametroExigido {
    const char16_t *coluna, *identificador, *texto;
};

// A refusal by the trip's monitoring state: in one of `estados` (bit n: state n), for one of
// `acoes`. Rows are written with the members' names. No two rules of a provider refuse one state
// for one action (a test holds it), so a rule's place in its table changes nothing.
struct RegraEstado {
    unsigned estados, acoes;
    const char16_t *recurso;
    const char16_t *identificador = nullptr; // nullptr: the load list's number
    const char16_t *texto;
    bool soComParametros = false; // only when every parameter was there
};

// A column of the company parameters that an upgrade script of the host's database adds.
struct ColunaDeAtualizacao {
    const char16_t *coluna, *atualizacao; // "id_api_x", "hostdb/upgrade/NNN_id_api_x"
};

// One provider: one row of the table.
struct Provedor {
    QStringView layoutIntegracao {}; // its letter in velka_ven.parametros.layout_integracao
    QStringView colunaApi {};        // the parameters' column of its API id
    QStringView nome {};             // as the title and the texts name it
    Login login = Login::Nenhum;
    QStringView recursoLogin {};  // the registry resource of the login
    bool validaParametros = true; // the buttons check the parameters and the state first
    std::span<const ParametroExigido> parametros {};
    std::span<const RegraEstado> regras {};
    QStringView colunaMotorista {}; // the trip header's column shown as the carrier's code
    // The row a failed operation leaves carries the provider's own message (empty unless a step
    // set one) instead of the answer.
    bool mensagemPropria = false;
    const OperacoesProvedor *operacoes = nullptr;
    // Other company parameters its steps read (Operacao::parametro, ParametrosRavex).
    std::span<const char16_t *const> colunas {};
    // Those of its columns (any of the above) that an upgrade script adds, with the script.
    std::span<const ColunaDeAtualizacao> atualizacoes {};
};

std::span<const Provedor> provedores();
// The company's monitoring layout (:codigo_empresa), read before its provider's columns.
QString sqlLayoutIntegracao();
// The company's monitoring parameters as the form reads them: the layout and the columns the
// provider's row names, each once (:codigo_empresa). Another provider's columns are not named,
// so that a column one provider lacks breaks no other.
QString sqlParametros(const Provedor &p);
// Why the provider's parameters cannot be read: the user message naming the first column of its
// upgrades that the database lacks and the script that adds it; empty when none is missing.
QString parametrosPendentes(const Provedor &p);
// The provider of a company's layout_integracao; for any other letter, the row without one (the
// login's registry check only, nothing to send).
const Provedor &provedor(QStringView layoutIntegracao);

} // namespace monitoring
