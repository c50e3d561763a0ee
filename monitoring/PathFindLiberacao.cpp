// PathFind's trip release: loading confirmation, release request, release query and revert.
#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "monitoring/IntegracaoRest.h"

#include "ui/Application.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The release calls' route id: the first order row of the trip header (0 when none).
QString rotaDoRomaneio(db::Query &romaneio)
{
    if (!romaneio.active() || romaneio.isEmpty()) return u"0"_s;
    romaneio.first();
    return romaneio.fieldByName(u"rota_monitoramento_id"_s).asString();
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(
    double AIdAPI, const QString &ARecurso)
{
    exibirLog(u"Enviando Carregamento dos Pedidos"_s, clPreto());
    if (!verificarRegistro(AIdAPI, ARecurso, u"confirmarCarregamento"_s)) ui::silentAbort();
    if (!Q_ValidaRotaMonitoramentoPOI->active()) {
        Q_ValidaRotaMonitoramentoPOI->param(u"codigo_empresa"_s).setInteger(vCodigoEmpresa);
        Q_ValidaRotaMonitoramentoPOI->param(u"sequencial_romaneio"_s).setFloat(vSequencialRomaneio);
        Q_ValidaRotaMonitoramentoPOI->open();
    }
    // One object: the route id and the stops from the current row to the last.
    Json item;
    item["idRoute"] = Q_ValidaRotaMonitoramentoPOI->fieldByName(u"rota_monitoramento_id"_s)
                          .asString()
                          .toStdString();
    Json pois = Json::array();
    for (; !Q_ValidaRotaMonitoramentoPOI->eof(); Q_ValidaRotaMonitoramentoPOI->next())
        pois.push_back(Q_ValidaRotaMonitoramentoPOI->fieldByName(u"rota_monitoramento_poi"_s)
                           .asString()
                           .toStdString());
    item["pois"] = pois;
    const QByteArray corpo = "[" + QByteArray::fromStdString(item.dump()) + "]";
    const QString envio = QString::fromUtf8(corpo);

    Resposta r;
    try {
        r = executar("POST", recurso(), corpo);
        if (r.status != 200) ui::silentAbort();
        vStatusCode = r.status;
        atualizarStatusRomaneio(1);
        GravarLogIntegracao(ARecurso, 0, u"Confirmação de Careregamento Concluído"_s, r.texto,
            envio, textoRomaneio(), r.status, AIdAPI);
        exibirLog(u"Carregamento de Pedidos confirmado"_s, clVerde());
        return true;
    } catch (...) {
        falhar(r.status, u"confirmarCarregamento"_s, envio,
            u"Confirmação de Careregamento Pendente"_s,
            u"Atenção! Falha na Confirmação do Carregamento de Pedidos - "_s + r.mensagem()
                + u", verique no console de integração"_s);
    }
    return false;
}

bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double AIdAPI, const QString &ARecurso)
{
    exibirLog(u"Enviando Liberação de Viagem"_s, clPreto());
    if (!verificarRegistro(AIdAPI, ARecurso, u"liberarViagem"_s)) ui::silentAbort();
    const QString endereco
        = monitoring::substituirMarcador(recurso(), u":idRoute"_s, rotaDoRomaneio(*Q_Romaneio));
    Resposta r;
    try {
        r = executar("POST", endereco, "{}");
        if (r.status != 202) ui::silentAbort();
        vStatusCode = r.status;
        atualizarStatusRomaneio(2);
        exibirLog(u"Liberação de Viagem enviada, utilize o botão Resolve para verificar se a "
                  u"Viagem foi Liberada pelo sistema de monitoramento"_s,
            clDestaque());
        GravarLogIntegracao(ARecurso, 0, u"Liberação de Viagem Concluído"_s, r.texto, endereco,
            textoRomaneio(), r.status, AIdAPI);
        return true;
    } catch (...) {
        falhar(r.status, u"confirmarCarregamento"_s, u"Apenas url: "_s + endereco,
            u"Liberação de Viagem Pendente"_s,
            u"Atenção! Falha na Liberação da Viagem - "_s + r.mensagem());
    }
    return false;
}

bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(
    double AIdAPI, const QString &ARecurso)
{
    exibirLog(u"Consultando Liberação de Viagem"_s, clPreto());
    if (!verificarRegistro(AIdAPI, ARecurso, u"ConsultarLiberacaoViagem"_s)) ui::silentAbort();
    const QString endereco
        = monitoring::substituirMarcador(recurso(), u":idRoute"_s, rotaDoRomaneio(*Q_Romaneio));
    Resposta r;
    try {
        r = executar("GET", endereco, "{}");
        const QString status = monitoring::getCamposJsonString(r.texto, u"status"_s);
        if (status.isEmpty()) ui::silentAbort();
        if (status != u"DONE"_s) {
            exibirLog(u"Processo de Liberação Viagem pendente no Pathfind"_s, clDestaque());
            return true;
        }
        vStatusCode = r.status;
        atualizarStatusRomaneio(3);
        exibirLog(u"Processo de Liberação de Viagem Concluído"_s, clVerde());
        GravarLogIntegracao(ARecurso, 0, u"Processo de Liberação de Viagem Concluído"_s, r.texto,
            endereco, textoRomaneio(), r.status, AIdAPI);
        return true;
    } catch (...) {
        falhar(r.status, u"confirmarCarregamento"_s, u"Apenas url: "_s + endereco,
            u"Processo de Liberação de Viagem Pendente"_s,
            u"Atenção! Falha na Liberação da Viagem - "_s + r.mensagem());
    }
    return false;
}

bool TF_IntegracaoMonitoramentoViagens::ReverterLiberacaoViagem(
    double AIdAPI, const QString &ARecurso)
{
    exibirLog(u"Cancelando Liberação de Viagem"_s, clPreto());
    if (!verificarRegistro(AIdAPI, ARecurso, u"ReverterLiberacaoViagem"_s)) ui::silentAbort();
    const QString endereco
        = monitoring::substituirMarcador(recurso(), u":idRoute"_s, rotaDoRomaneio(*Q_Romaneio));
    Resposta r;
    try {
        r = executar("POST", endereco, "{}");
        const QString status = monitoring::getCamposJsonString(r.texto, u"status"_s);
        if (status.isEmpty()) ui::silentAbort();
        if (status != u"REVERTED"_s) {
            exibirLog(u"statuscode: "_s + QString::number(r.status) + u" error: "_s + r.texto,
                clVermelho());
            return true;
        }
        vStatusCode = r.status;
        atualizarStatusRomaneio(0);
        exibirLog(u"Liberação de Viagem Cancelada"_s, clVerde());
        GravarLogIntegracao(ARecurso, 0,
            u"Processo de Cancelamento da Liberação de Viagem Concluído"_s, r.texto, endereco,
            textoRomaneio(), r.status, AIdAPI);
        return true;
    } catch (...) {
        falhar(r.status, u"confirmarCarregamento"_s, u"Apenas url: "_s + endereco,
            u"Processo de Cancelamento da Liberação de Viagem Pendente"_s,
            u"Atenção! Falha no Cancelamento da Liberação da Viagem - "_s + r.mensagem(), false);
    }
    return false;
}
