// The integration log's rows on the host's tables, its masking and its colours.
#include "monitoring/IntegrationLog.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/RegistroRecurso.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "text/Characters.h"
#include "ui/ErrorText.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace monitoring {

namespace {

// clang-format off
constexpr auto kInsereLog = uR"(
    INSERT INTO velka_mat.integracao_log
           (id_integracao_log, id_integracao_recurso, timestamp_log, identificador, chave,
            situacao, json_envio, json_retorno, mensagem_retorno, resolve_integracao)
    VALUES (:id_integracao_log, :id_integracao_recurso, :timestamp_log, :identificador, :chave,
            :situacao, :json_envio, :json_retorno, :mensagem_retorno, :resolve_integracao))";

// clang-format on

} // namespace

QColor IntegrationLog::clPreto()
{
    return Qt::black;
}
QColor IntegrationLog::clVerde()
{
    return QColor(0, 128, 0);
}
QColor IntegrationLog::clVermelho()
{
    return QColor(255, 0, 0);
}
QColor IntegrationLog::clDestaque()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}
QColor IntegrationLog::clAzul()
{
    return QColor(0, 0, 255);
}

void IntegrationLog::exibirLog(const QString &texto, const QColor &cor)
{
    if (texto.size() <= kLinha) {
        mostrarLinha(mascarar(texto), cor);
        return;
    }
    // Cut between two characters (no half of a pair shown as '?'); the sign counts characters.
    const QString mostrado = text::cutToLength(m_segredos.masked(texto, kLinha + 16), kLinha);
    mostrarLinha(
        mostrado + sinalDeCorte(text::codePointCount(mostrado), text::codePointCount(texto)), cor);
}

QString IntegrationLog::textoDaFalha(const QString &erro) const
{
    return mascarar(erro);
}

RegistroRecurso IntegrationLog::lerRegistro(int idApi, const QString &nome)
{
    RegistroRecurso registro = monitoring::lerRegistro(idApi, nome);
    m_recursoLido = registro.nomeRecurso;
    if (registro.encontrado) lembrarSegredo(registro.senha);
    return registro;
}

QString IntegrationLog::textoDoErro(const std::exception &e) const
{
    return mascarar(ui::errorText(e).text);
}

QString IntegrationLog::detalheDoErro(const std::exception &e) const
{
    const ui::ErrorText t = ui::errorText(e);
    if (t.detail == t.text) return {};
    // The driver's words may echo a value bound to the statement, a secret among them.
    return textoDoServico(t.detail);
}

void IntegrationLog::lembrarSegredo(const QString &segredo)
{
    m_segredos.add(segredo.trimmed());
}

void IntegrationLog::lembrarCredenciais(const QString &usuario, const QString &senha)
{
    m_segredos.addCredentials(usuario, senha);
}

QString IntegrationLog::mascarar(const QString &texto) const
{
    return m_segredos.masked(texto);
}

QString IntegrationLog::textoDoServico(const QString &texto, qsizetype limite) const
{
    return m_segredos.peerText(texto, limite);
}

QString IntegrationLog::trechoDoServico(const QString &texto) const
{
    const QString trecho = textoDoServico(texto, kTrechoDoServico);
    // The notice that stands for the text while a short secret is held is no cut of it.
    if (texto.size() <= kTrechoDoServico || m_segredos.holdsShortSecret()) return trecho;
    return trecho + sinalDeCorte(trecho.size(), texto.size());
}

QString IntegrationLog::sinalDeCorte(qsizetype mostrados, qsizetype total)
{
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return u" […] (texto cortado: exibidos %1 de %2 caracteres)"_s.arg(
        brasil.toString(mostrados), brasil.toString(total));
}

bool IntegrationLog::GravarLogIntegracao(const QString &resource, int kind,
    const QString &identifier, const QString &response, const QString &request, const QString &key,
    int status, int AIdAPI, bool moverPonteiro, const std::optional<QString> &mensagemRetorno)
{
    const RegistroRecurso registro = lerRegistro(AIdAPI, resource);
    if (!registro.encontrado) return false;
    const QString agora = textoPonteiro(agoraLocal());
    // The service's text: masked before the cut, so that no part of a secret survives at the
    // edge, and left out while a secret too short to mask is held.
    const QString resposta = text::cutToColumn(textoDoServico(response, 2000), 2000);

    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(kInsereLog));
    q.param(u"id_integracao_log"_s).setKey(ProximoSequencial(u"velka_mat.sq_integracao_log"_s));
    q.param(u"id_integracao_recurso"_s).setKey(registro.idRecurso);
    q.param(u"timestamp_log"_s).setString(agora);
    q.param(u"identificador"_s)
        .setString(text::cutToColumn(identificadorComTipo(identifier, kind), 4000));
    q.param(u"chave"_s).setString(text::cutToColumn(key, 100));
    q.param(u"situacao"_s).setString(situacaoIntegracao(status));
    q.param(u"json_envio"_s).setClob(mascarar(request));
    q.param(u"json_retorno"_s).setString(resposta);
    q.param(u"mensagem_retorno"_s)
        .setString(mensagemRetorno
                ? text::cutToColumn(m_segredos.masked(*mensagemRetorno, 2000), 2000)
                : resposta);
    q.param(u"resolve_integracao"_s).setInteger(status >= 200 && status <= 299 ? 0 : 1);
    q.execSql();

    // The route return moves its own pointer, and only after a complete pass: a row logged
    // under its name in any case (a failure included) leaves the date window where it is.
    if (!moverPonteiro || resource.compare(u"obterRotas"_s, Qt::CaseInsensitive) == 0) return true;
    monitoring::moverPonteiro(registro.idRecurso, agora);
    return true;
}

} // namespace monitoring
