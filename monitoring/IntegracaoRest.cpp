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

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace monitoring {

namespace {

// The UTF-8 bytes of a text one at a time, for the JSON reader without a copy of the text. Half
// of a surrogate pair alone is no character: it reads as U+FFFD, as the text's UTF-8 has it.
class Utf8Iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    Utf8Iterator(const QChar *at, const QChar *end)
        : m_at(at)
        , m_end(end)
    {
        load();
    }
    char operator*() const { return m_bytes[m_byte]; }
    Utf8Iterator &operator++()
    {
        if (++m_byte == m_count) {
            m_at += m_units;
            load();
        }
        return *this;
    }
    Utf8Iterator operator++(int)
    {
        Utf8Iterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const Utf8Iterator &o) const { return m_at == o.m_at && m_byte == o.m_byte; }
    bool operator!=(const Utf8Iterator &o) const { return !(*this == o); }

private:
    // The bytes of the character at m_at.
    void load()
    {
        m_byte = 0;
        m_count = 0;
        m_units = 1;
        if (m_at == m_end) return;
        char32_t c = m_at->unicode();
        if (QChar::isHighSurrogate(c) && m_at + 1 != m_end && m_at[1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), m_at[1].unicode());
            m_units = 2;
        } else if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        if (c < 0x80) {
            m_bytes[m_count++] = char(c);
        } else if (c < 0x800) {
            m_bytes[m_count++] = char(0xC0 | (c >> 6));
            m_bytes[m_count++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            m_bytes[m_count++] = char(0xE0 | (c >> 12));
            m_bytes[m_count++] = char(0x80 | ((c >> 6) & 0x3F));
            m_bytes[m_count++] = char(0x80 | (c & 0x3F));
        } else {
            m_bytes[m_count++] = char(0xF0 | (c >> 18));
            m_bytes[m_count++] = char(0x80 | ((c >> 12) & 0x3F));
            m_bytes[m_count++] = char(0x80 | ((c >> 6) & 0x3F));
            m_bytes[m_count++] = char(0x80 | (c & 0x3F));
        }
    }

    const QChar *m_at;
    const QChar *m_end;
    char m_bytes[4] = {};
    int m_byte = 0;  // the byte of the character at m_at read next
    int m_count = 0; // its bytes; 0 at the end
    int m_units = 1; // its UTF-16 units
};

// The field search read as the text is parsed, with no document built: depth first through the
// objects, into the first element of an array (an empty array, or one whose first element is no
// object, ends the whole search with nothing), a match ending its object even with an empty
// value, the first non-empty result of a nested object ending the one around it. Numbers, true,
// false and null come back as JSON writes them; with `soId` only a string or a number is a value,
// null, true and false matching as empty.
class FieldSearch : public nlohmann::json_sax<Json> {
public:
    FieldSearch(const QString &key, bool soId)
        : m_key(key)
        , m_soId(soId)
    {
    }
    QString result() const { return m_failed || m_abandoned ? QString() : m_root; }

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool v) override { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return scalar(Json(v)); }
    bool string(string_t &v) override { return scalar(Json(std::move(v))); }
    bool binary(binary_t &) override { return scalar(Json()); }
    bool key(string_t &k) override
    {
        m_member = k;
        return true;
    }
    bool start_object(std::size_t) override { return open(Frame::Object); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Frame::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        m_failed = true;
        return false;
    }

private:
    struct Frame {
        enum Kind { Object, Array } kind;
        bool searching;       // an object whose members are searched, or the array of one
        bool decided = false; // the object's result is known; the array's first element read
        bool empty = true;    // of an array: no element yet
        QString result;
    };

    // A value inside the innermost frame: whether it is searched.
    bool searchedHere()
    {
        if (m_stack.empty()) return true;
        Frame &f = m_stack.back();
        if (!f.searching || f.decided) return false;
        if (f.kind == Frame::Object) return true;
        const bool first = f.empty;
        f.empty = false;
        return first;
    }

    bool open(Frame::Kind kind)
    {
        if (m_stack.size() >= std::size_t(net::kMaxJsonDepth)) {
            m_failed = true; // refused for its depth, as every answer reader refuses it
            return false;
        }
        const bool parentArray = !m_stack.empty() && m_stack.back().kind == Frame::Array;
        const bool searched = searchedHere();
        if (m_stack.empty() && kind != Frame::Object) m_abandoned = true; // no object at the top
        if (searched && parentArray && kind != Frame::Object) m_abandoned = true;
        Frame f { kind, searched && !m_abandoned, false, true, {} };
        m_stack.push_back(std::move(f));
        return true;
    }

    bool close()
    {
        Frame done = std::move(m_stack.back());
        m_stack.pop_back();
        if (!done.searching) return true;
        if (done.kind == Frame::Array) {
            if (done.empty) m_abandoned = true;
            return true;
        }
        deliver(done.result);
        return true;
    }

    // An object's result to the frame around it.
    void deliver(const QString &result)
    {
        if (m_stack.empty()) {
            m_root = result;
            return;
        }
        Frame &f = m_stack.back();
        if (f.kind == Frame::Array) {
            f.decided = true; // only its first element is searched
            if (m_stack.size() < 2) return;
            Frame &object = m_stack[m_stack.size() - 2];
            object.result = result;
            if (!result.isEmpty()) object.decided = true;
            return;
        }
        f.result = result;
        if (!result.isEmpty()) f.decided = true;
    }

    bool scalar(const Json &v)
    {
        if (m_stack.empty()) {
            m_abandoned = true; // no object at the top
            return true;
        }
        const bool parentArray = m_stack.back().kind == Frame::Array;
        if (!searchedHere()) return true;
        if (parentArray) { // an array's first element that is no object
            m_abandoned = true;
            return true;
        }
        if (QString::fromStdString(m_member).trimmed().compare(m_key, Qt::CaseInsensitive) != 0)
            return true;
        Frame &f = m_stack.back();
        if (v.is_string())
            f.result = QString::fromStdString(v.get_ref<const std::string &>());
        else if (!m_soId || v.is_number())
            f.result = QString::fromStdString(v.dump());
        f.decided = true; // a match ends this object, even with an empty value
        return true;
    }

    QString m_key;
    bool m_soId;
    std::string m_member;
    std::vector<Frame> m_stack;
    QString m_root;
    bool m_failed = false;
    bool m_abandoned = false;
};

QString procurarCampoJson(const QString &json, const QString &value, bool soId)
{
    FieldSearch search(value, soId);
    const QChar *const end = json.constData() + json.size();
    Json::sax_parse(Utf8Iterator(json.constData(), end), Utf8Iterator(end, end), &search);
    return search.result();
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
    q.param(u"chave"_s).setKey(chave);
    q.execSql();
}

QString colunaPendente(const QString &coluna, const QString &atualizacao)
{
    db::Query q(u"Data_Base"_s);
    q.setSql(q.database().dialect().columnExistsQuery(coluna));
    q.open();
    if (q.fieldByName(u"EXISTE"_s).asInteger() > 0) return {};
    return u"O banco de dados precisa ser atualizado: falta a coluna %1. Peça ao administrador "
           u"do sistema que aplique a atualização %2 (.oracle.sql no Oracle, .postgresql.sql "
           u"no PostgreSQL)."_s.arg(coluna.toUpper(), atualizacao);
}

void exigirColuna(const QString &coluna, const QString &atualizacao)
{
    if (const QString falta = colunaPendente(coluna, atualizacao); !falta.isEmpty())
        throw Exception(falta);
}

QString getCamposJsonString(const QString &json, const QString &value)
{
    return procurarCampoJson(json, value, false);
}

QString idJson(const QString &json, const QString &value)
{
    return procurarCampoJson(json, value, true);
}

QString textoDoStatusHttp(int status, bool soProprio)
{
    if (status == 400 || status == 404)
        return u"Falha de Comunicação, verifique a URL no Cadastro de API"_s;
    if (status == 401)
        return u"Acesso não Autorizado, verifique as Credenciais no Cadastro de API"_s;
    if (status == 403) return u"Falha de Comunicação, verifique as regras de Acesso a Internet"_s;
    if (soProprio) return {};
    if (status == 402 || (status >= 405 && status <= 499)) return u"Falha de Comunicação"_s;
    return {};
}

QString textoRedirecionamento(int status)
{
    return u"Falha de Comunicação, o serviço respondeu com um redirecionamento (HTTP %1) que não "
           u"foi seguido, verifique a URL no Cadastro de API"_s.arg(status);
}

QString falhaDaRespostaHttp(int status)
{
    if (status == 0) return u"Falha de Comunicação, sem resposta válida do serviço"_s;
    if (const QString texto = textoDoStatusHttp(status); !texto.isEmpty()) return texto;
    if (status >= 300 && status <= 399) return textoRedirecionamento(status);
    if (status < 200 || status > 299)
        return u"Falha de Comunicação, o serviço respondeu com erro (HTTP %1); tente novamente "
               u"mais tarde"_s.arg(status);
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
