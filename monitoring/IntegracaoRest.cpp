#include "monitoring/IntegracaoRest.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "net/Redaction.h"

#include "framework/Exception.h"

#include "db/DbVariant.h"
#include "net/Json.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace monitoring {

namespace {

// The text of a value that can match: strings as they stand, the rest as JSON writes them.
QString textoDoValor(const Json &v)
{
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// nullopt: the whole search ends with nothing (an empty array or one without an object first).
// With `soId` only a string or a number is a value: null, true and false match as empty.
std::optional<QString> localizarCampoJson(const Json &object, const QString &key, bool soId)
{
    QString result;
    for (const auto &[name, v] : object.items()) {
        if (v.is_object()) {
            auto inner = localizarCampoJson(v, key, soId);
            if (!inner) return std::nullopt;
            result = *inner;
        } else if (v.is_array()) {
            if (v.empty() || !v.front().is_object()) return std::nullopt;
            auto inner = localizarCampoJson(v.front(), key, soId);
            if (!inner) return std::nullopt;
            result = *inner;
        } else if (QString::fromStdString(name).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            // A match ends this object, even with an empty value.
            if (soId && !v.is_string() && !v.is_number()) return QString();
            return textoDoValor(v);
        }
        if (!result.isEmpty()) break;
    }
    return result;
}

QString procurarCampoJson(const QString &json, const QString &value, bool soId)
{
    QByteArray ascii;
    ascii.reserve(json.size());
    for (QChar c : json)
        ascii.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    try {
        const Json doc = net::parseJson<Json>(
            std::string_view(ascii.constData(), size_t(ascii.size())), QString());
        if (!doc.is_object()) return {};
        return localizarCampoJson(doc, value, soId).value_or(QString());
    } catch (...) {
        return {};
    }
}

std::function<QDateTime()> &relogio()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

void gravarId(const char16_t *sql, const QString &id, double chave)
{
    // An answer without the id (no key, null, false) leaves the record as unsent: nothing is
    // stored, and the step that read it fails.
    if (id.trimmed().isEmpty())
        throw Exception(u"A resposta do serviço não trouxe o identificador do registro enviado"_s);
    db::Query q(u"Data_Base"_s);
    q.setSql(QString::fromUtf16(sql));
    q.param(u"id"_s).setString(id);
    q.param(u"chave"_s).setFloat(chave);
    q.execSql();
}

void exigirColuna(const QString &coluna, const QString &atualizacao)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(q.database().dialect().columnExistsQuery(coluna));
    q.open();
    if (q.fieldByName(u"EXISTE"_s).asInteger() > 0) return;
    throw Exception(u"Atualização do banco de dados pendente: falta a coluna %1. Aplique %2 "
                    u"(.oracle.sql no Oracle, .postgresql.sql no PostgreSQL)."_s.arg(
                        coluna.toUpper(), atualizacao));
}

QString getCamposJsonString(const QString &json, const QString &value)
{
    return procurarCampoJson(json, value, false);
}

QString idJson(const QString &json, const QString &value)
{
    return procurarCampoJson(json, value, true);
}

void TratarStatusHttp(int status)
{
    if (status == 400 || status == 404)
        throw Exception(u"Falha de Comunicação, verifique a URL no Cadastro de API"_s);
    if (status == 401)
        throw Exception(u"Acesso não Autorizado, verifique as Credenciais no Cadastro de API"_s);
    if (status == 403)
        throw Exception(u"Falha de Comunicação, verifique as regras de Acesso a Internet"_s);
    if (status == 402 || (status >= 405 && status <= 499))
        throw Exception(u"Falha de Comunicação"_s);
}

QString textoRedirecionamento(int status)
{
    return u"Falha de Comunicação, o serviço respondeu com um redirecionamento (HTTP %1) que não "
           u"foi seguido, verifique a URL no Cadastro de API"_s.arg(status);
}

void exigirRespostaHttp(int status)
{
    if (status == 0) throw Exception(u"Falha de Comunicação, sem resposta válida do serviço"_s);
    TratarStatusHttp(status);
    if (status >= 300 && status <= 399) throw Exception(textoRedirecionamento(status));
    if (status < 200 || status > 299)
        throw Exception(
            u"Falha de Comunicação, o serviço respondeu com erro (HTTP %1)"_s.arg(status));
}

QString nomeProvedor(const QString &layout)
{
    if (layout == u"P"_s) return u"PathFind"_s;
    if (layout == u"T"_s) return u"Trafegus"_s;
    if (layout == u"X"_s) return u"Ravex"_s;
    if (layout == u"A"_s) return u"ApisulLog"_s;
    return {};
}

QString situacaoIntegracao(int status)
{
    if (status >= 200 && status <= 299) return u"Integração Concluida"_s;
    if (status >= 300 && status <= 414) return u"Integração Pendente (Cliente)"_s;
    if (status >= 500 && status <= 511) return u"Integração Pendente (Servidor)"_s;
    if (status == 999) return u"Integração Pendente (Falha)"_s;
    return u"ERRO DESCONHECIDO"_s;
}

QString identificadorComTipo(const QString &identificador, int tipo)
{
    static const QString kTipos[]
        = { u"INCLUSÃO"_s, u"ALTERAÇÃO"_s, u"CONSULTA"_s, u"EXCLUSÃO"_s, u"PATCH"_s };
    const QString palavra = (tipo >= 0 && tipo <= 4) ? kTipos[tipo] : QString();
    if (identificador.isEmpty()) return palavra;
    return palavra.isEmpty() ? identificador : identificador + u' ' + palavra;
}

QString mascararSegredos(QString text, const QStringList &secrets)
{
    net::Redaction redaction;
    for (const QString &secret : secrets)
        redaction.add(secret);
    return redaction.masked(text);
}

QString codificarUrl(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString substituirMarcador(const QString &address, const QString &placeholder, const QString &value)
{
    QString out = address;
    return out.replace(placeholder, codificarUrl(value));
}

QUrl urlDoRegistro(const QString &address)
{
    const QString a = address.trimmed();
    const bool hasScheme = a.contains(u"://"_s);
    return QUrl(hasScheme ? a : u"https://"_s + a, QUrl::StrictMode);
}

bool credenciaisPermitidas(const QString &address)
{
    const QUrl url = urlDoRegistro(address);
    return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s);
}

QString textoIsoLocal(const QDateTime &local)
{
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + (offset < 0 ? u"-"_s : u"+"_s)
        + u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString textoIsoRavex(const QDateTime &local)
{
    return local.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

QString textoNumero(double value)
{
    if (!std::isfinite(value)) return {};
    QString s = QString::number(value, 'f', 10);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s == u"-0"_s ? u"0"_s : s;
}

QString textoValor(const QVariant &value)
{
    if (db::isNull(value) || !value.isValid()) return {};
    if (db::isNumber(value)) return textoNumero(value.toDouble());
    if (value.typeId() == QMetaType::QDateTime) return textoIsoRavex(value.toDateTime());
    if (value.typeId() == QMetaType::QDate) return textoIsoRavex(value.toDate().startOfDay());
    return value.toString();
}

QString logradouroComNumero(const QString &street, const QString &number)
{
    const QString rua = street.trimmed();
    const QString numero = number.trimmed();
    const QString sufixo = (u","_s + number).trimmed();
    if (rua.size() + sufixo.size() <= 50) return rua + sufixo;
    return rua.left(std::max<qsizetype>(0, std::min<qsizetype>(rua.size(), 49) - numero.size()))
        + sufixo;
}

QDateTime agoraLocal()
{
    const auto &clock = relogio();
    return clock ? clock() : QDateTime::currentDateTime();
}

void definirRelogio(std::function<QDateTime()> clock)
{
    relogio() = std::move(clock);
}

QString textoPonteiro(const QDateTime &local)
{
    return local.toString(u"dd/MM/yyyy HH:mm:ss"_s);
}

QDateTime lerPonteiro(const QString &text)
{
    return QDateTime::fromString(text.trimmed(), u"dd/MM/yyyy HH:mm:ss"_s);
}

} // namespace monitoring
