#include "tests/billing/pix/FakeItau.h"

#include "billing/pix/PixCDPSPItau.h"

#include <QThread>
#include <QUrlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

constexpr QByteArrayView kSandboxApi = "/sandboxapi/pix_recebimentos_ext_v2/v2";
constexpr QByteArrayView kProductionApi = "/pix_recebimentos/v2";

fake::Reply json(int status, const Json &j)
{
    return fake::Reply { status, { { "Content-Type", "application/json" } },
        QByteArray::fromStdString(j.dump()) };
}

fake::Reply problema(int status, const char *title, const char *detail)
{
    return json(status,
        { { "type", "https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida" }, { "title", title },
            { "status", status }, { "detail", detail } });
}

std::string agora()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

FakeItau::FakeItau()
    : peer({ fake::HttpPeer::Tls::Trusted, true })
{
    peer.setFallback([this](const fake::RecordedRequest &r) { return handle(r); });
}

QString FakeItau::host() const
{
    return u"127.0.0.1:%1"_s.arg(peer.port());
}

void FakeItau::useAsDefaultHosts() const
{
    TPixCDPSPItau::HostsPadrao() = { host(), host(), host() };
}

void FakeItau::replyNext(const QByteArray &operation, fake::Reply reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies[operation].push_back(std::move(reply));
}

void FakeItau::delayNext(const QByteArray &operation, int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delays[operation] = ms;
}

void FakeItau::revokeTokens()
{
    QMutexLocker lock(&m_mutex);
    m_revoked += m_tokens;
}

void FakeItau::setCobStatus(const QString &txid, const QString &status)
{
    QMutexLocker lock(&m_mutex);
    m_cobs.at(txid)["status"] = status.toStdString();
}

void FakeItau::addPayment(
    const QString &txid, const QString &endToEndId, const QString &valor, const QString &horario)
{
    QMutexLocker lock(&m_mutex);
    Json &c = m_cobs.at(txid);
    c["status"] = "CONCLUIDA";
    c["pix"].push_back({ { "endToEndId", endToEndId.toStdString() }, { "txid", txid.toStdString() },
        { "valor", valor.toStdString() }, { "horario", horario.toStdString() } });
}

int FakeItau::tokensIssued() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_tokens.size());
}

QString FakeItau::lastToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_tokens.isEmpty() ? QString() : m_tokens.last();
}

QList<fake::RecordedRequest> FakeItau::requestsOf(const QByteArray &operation) const
{
    QList<fake::RecordedRequest> out;
    for (const auto &r : peer.requests())
        if (operationOf(r) == operation) out.append(r);
    return out;
}

Json FakeItau::cob(const QString &txid) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_cobs.find(txid);
    return it == m_cobs.end() ? Json() : it->second;
}

Json FakeItau::cobv(const QString &txid) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_cobvs.find(txid);
    return it == m_cobvs.end() ? Json() : it->second;
}

QByteArray FakeItau::operationOf(const fake::RecordedRequest &r)
{
    const QByteArray p = r.path;
    if (p == "/api/jwt" || p == "/as/token.oauth2") return "token";
    if (p.contains("/seguranca/v1/certificado/")) return "cert";
    if (!p.startsWith(kSandboxApi) && !p.startsWith(kProductionApi)) return "other";
    const QByteArrayList parts = p.split('/');
    return parts.value(parts.lastIndexOf("v2") + 1) + '.' + r.method.toLower();
}

fake::Reply FakeItau::handle(const fake::RecordedRequest &r)
{
    const QByteArray op = operationOf(r);
    int delay = 0;
    std::optional<fake::Reply> scripted;
    {
        QMutexLocker lock(&m_mutex);
        if (auto it = m_delays.find(op); it != m_delays.end()) {
            delay = it->second;
            m_delays.erase(it);
        }
        if (auto it = m_replies.find(op); it != m_replies.end() && !it->second.empty()) {
            scripted = it->second.front();
            it->second.pop_front();
        }
    }
    if (delay > 0) QThread::msleep(static_cast<unsigned long>(delay));
    if (scripted) return *scripted;
    if (op == "token") return token(r);
    if (op == "cert")
        return fake::Reply {
            200, { { "Content-Type", "text/plain" } },
            "Secret: segredo-novo\n-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"
        };
    if (op == "other") return fake::Reply { 404, {}, "no route" };
    const QByteArray auth = r.header("Authorization");
    {
        QMutexLocker lock(&m_mutex);
        const QString bearer = QString::fromLatin1(auth.mid(7));
        if (!auth.startsWith("Bearer ") || !m_tokens.contains(bearer) || m_revoked.contains(bearer))
            return problema(401, "Não autorizado", "Token inválido ou expirado");
    }
    // ".../v2/<resource>/<id>"
    const QByteArrayList parts = r.path.split('/');
    const qsizetype v2 = parts.lastIndexOf("v2");
    return api(r, op, parts.value(v2 + 2));
}

fake::Reply FakeItau::token(const fake::RecordedRequest &r)
{
    QUrlQuery form(QString::fromLatin1(r.body));
    const QString id = form.queryItemValue(u"client_id"_s, QUrl::FullyDecoded);
    const QString secret = form.queryItemValue(u"client_secret"_s, QUrl::FullyDecoded);
    if (form.queryItemValue(u"grant_type"_s) != u"client_credentials"_s || id != clientId
        || secret != clientSecret)
        return json(401, { { "error", "invalid_client" } });
    QMutexLocker lock(&m_mutex);
    const QString t
        = u"tok-%1-%2"_s.arg(m_tokens.size() + 1).arg(QUuid::createUuid().toString(QUuid::Id128));
    m_tokens.append(t);
    return json(200,
        { { "access_token", t.toStdString() }, { "token_type", "Bearer" },
            { "expires_in", expiresIn }, { "refresh_token", "ref-" + t.toStdString() } });
}

fake::Reply FakeItau::api(
    const fake::RecordedRequest &r, const QByteArray &op, const QByteArray &id)
{
    QMutexLocker lock(&m_mutex);
    const std::string key = QString::fromLatin1(id).toStdString();
    const QString txid = QString::fromLatin1(id);
    auto body = [&] { return Json::parse(r.body.toStdString(), nullptr, false); };
    auto novaLoc = [&](const char *tipo) {
        const qint64 n = m_nextLoc++;
        Json loc = { { "id", n },
            { "location",
                "spi-qrcode.itau.example/pix/qr/v2/"
                    + QUuid::createUuid().toString(QUuid::Id128).toStdString() },
            { "tipoCob", tipo }, { "criacao", agora() } };
        m_locs[n] = loc;
        return loc;
    };
    if (op == "cob.put" || op == "cobv.put") {
        Json c = body();
        if (c.is_discarded() || !c.contains("valor"))
            return problema(400, "Cobrança inválida", "A requisição não respeita o schema.");
        const bool imediata = op == "cob.put";
        Json g = Json::object();
        g["calendario"] = c.value("calendario", Json::object());
        g["calendario"]["criacao"] = agora();
        g["txid"] = key;
        g["revisao"] = 0;
        g["loc"] = novaLoc(imediata ? "cob" : "cobv");
        g["location"] = g["loc"]["location"];
        g["status"] = "ATIVA";
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "calendario") g[it.key()] = it.value();
        g["pixCopiaECola"] = sendCopiaECola ? "00020101021226900014br.gov.bcb.pix2568"
                + g["location"].get<std::string>() + "5204000053039865802BR6304ABCD"
                                            : "";
        (imediata ? m_cobs : m_cobvs)[txid] = g;
        return json(201, g);
    }
    if (op == "cob.get") {
        const auto it = m_cobs.find(txid);
        if (it == m_cobs.end())
            return problema(404, "Cobrança não encontrada", "Nenhuma cobrança com esse txid.");
        return json(200, it->second);
    }
    if (op == "cobv.patch") {
        const auto it = m_cobvs.find(txid);
        if (it == m_cobvs.end())
            return problema(404, "Cobrança não encontrada", "Nenhuma cobrança com esse txid.");
        if (it->second["status"] != "ATIVA")
            return problema(400, "Cobrança não encontra-se mais com o status ATIVA",
                "Somente cobranças ativas podem ser revisadas.");
        const Json rev = body();
        it->second["status"] = rev.value("status", "ATIVA");
        it->second["revisao"] = it->second["revisao"].get<int>() + 1;
        return json(200, it->second);
    }
    if (op == "loc.post") {
        const Json pedido = body();
        return json(201, novaLoc(pedido.value("tipoCob", "cob").c_str()));
    }
    if (op == "loc.get") {
        const auto it = m_locs.find(id.toLongLong());
        if (it == m_locs.end())
            return problema(404, "Location não encontrada", "Nenhuma location com esse id.");
        return json(200, it->second);
    }
    return fake::Reply { 405, {}, {} };
}
