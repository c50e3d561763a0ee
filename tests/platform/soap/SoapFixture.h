#pragma once
// A fake SOAP peer and the Loja binding registered once per test process.

#include "tests/platform/soap/LojaBinding.h"

#include "tests/support/http/FakePeer.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class SoapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Loja::initialization(); }

    fake::HttpPeer peer;
    soap::THTTPRIO rio;

    void SetUp() override { rio.URL = peer.url(QStringLiteral("/loja.svc")).toString(); }

    // Answers the next POST with this SOAP body (inside an envelope unless it is one).
    void answer(const QByteArray &body, int status = 200)
    {
        const QByteArray envelope = body.startsWith("<s:Envelope") || body.startsWith("<?xml")
            ? body
            : "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body
                + "</s:Body></s:Envelope>";
        peer.route("POST", "/loja.svc",
            fake::Reply { status, { { "Content-Type", "text/xml; charset=utf-8" } }, envelope });
    }

    // Answers the next POST with the operation's wrapper and a nil result.
    void answerNil(const QByteArray &op)
    {
        answer("<" + op + "Response xmlns=\"http://tempuri.org/\"><" + op
            + "Result xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/></" + op
            + "Response>");
    }

    // Answers every POST with the wrapper of the operation its SOAPAction names, with a nil
    // result.
    void answerNilToEveryOperation()
    {
        peer.route("POST", "/loja.svc", [](const fake::RecordedRequest &r) {
            QByteArray op = r.header("SOAPAction");
            op = op.mid(op.lastIndexOf('/') + 1).replace('"', "");
            return fake::Reply { 200, { { "Content-Type", "text/xml; charset=utf-8" } },
                "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + op
                    + "Response xmlns=\"http://tempuri.org/\"><" + op
                    + "Result xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "i:nil=\"true\"/></"
                    + op + "Response></s:Body></s:Envelope>" };
        });
    }

    std::shared_ptr<Loja::ILoja> loja() { return rio.as<Loja::ILoja>(); }
    std::shared_ptr<Loja::ILojaRpc> lojaRpc() { return rio.as<Loja::ILojaRpc>(); }
};
