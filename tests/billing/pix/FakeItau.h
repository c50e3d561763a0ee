#pragma once
// A fake Itaú Pix PSP over HTTPS on 127.0.0.1: tokens for one client id and secret, immediate
// and due-date charges, locations and the certificate exchanges, on the bank's sandbox and
// production paths. Scripted replies and delays replace the next answer of an operation:
//   "token", "cob.put", "cob.get", "cobv.put", "cobv.patch", "loc.post", "loc.get", "cert".
// It asks for a client certificate and records its name, and answers 401 to an unknown token.

#include "tests/support/http/FakePeer.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <nlohmann/json.hpp>

#include <deque>
#include <map>

class FakeItau {
public:
    FakeItau();

    fake::HttpPeer peer;
    QString host() const; // "127.0.0.1:port"
    // Points every new Itaú provider of the process at this peer.
    void useAsDefaultHosts() const;

    QString clientId = QStringLiteral("cliente-pix-1");
    QString clientSecret = QStringLiteral("s3gr3do+/=&%x");
    int expiresIn = 3600;
    bool sendCopiaECola = true;

    void replyNext(const QByteArray &operation, fake::Reply reply);
    void delayNext(const QByteArray &operation, int ms);
    void revokeTokens(); // every token issued so far answers 401
    void setCobStatus(const QString &txid, const QString &status);
    void addPayment(const QString &txid, const QString &endToEndId, const QString &valor,
        const QString &horario);

    int tokensIssued() const;
    QString lastToken() const;
    QList<fake::RecordedRequest> requests() const { return peer.requests(); }
    // Requests of one operation, in order.
    QList<fake::RecordedRequest> requestsOf(const QByteArray &operation) const;
    nlohmann::ordered_json cob(const QString &txid) const;
    nlohmann::ordered_json cobv(const QString &txid) const;

    static QByteArray operationOf(const fake::RecordedRequest &r);

private:
    fake::Reply handle(const fake::RecordedRequest &r);
    fake::Reply token(const fake::RecordedRequest &r);
    fake::Reply api(const fake::RecordedRequest &r, const QByteArray &op, const QByteArray &rest);

    mutable QMutex m_mutex;
    std::map<QByteArray, std::deque<fake::Reply>> m_replies;
    std::map<QByteArray, int> m_delays;
    QList<QString> m_tokens;
    QList<QString> m_revoked;
    std::map<QString, nlohmann::ordered_json> m_cobs;
    std::map<QString, nlohmann::ordered_json> m_cobvs;
    std::map<qint64, nlohmann::ordered_json> m_locs;
    qint64 m_nextLoc = 7001;
};
