#pragma once
// Every failure of the SOAP runtime is a soap::Error; what() is the user's message in UTF-8.

#include <QString>

#include <stdexcept>

namespace soap {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// The service answered with a SOAP fault. what() is the fault's text.
class Fault : public Error {
public:
    Fault(QString code, QString text, QString actor, QString detail)
        : Error(text.isEmpty()
                ? QStringLiteral("O serviço recusou a operação (código %1) sem informar o motivo.")
                      .arg(code)
                : text)
        , faultCode(std::move(code))
        , faultString(std::move(text))
        , faultActor(std::move(actor))
        , detail(std::move(detail))
    {
    }
    QString faultCode, faultString, faultActor, detail;
};

// Nothing usable came back: no connection, no answer in time, TLS refused, or an HTTP error
// without a SOAP fault. status is the HTTP status, 0 when nothing arrived.
class TransportError : public Error {
public:
    TransportError(const QString &message, int status, QString technical)
        : Error(message)
        , status(status)
        , technical(std::move(technical))
    {
    }
    int status;
    QString technical;
};

// The answer is a SOAP message, but not the one the operation expects: another wrapper than
// <Op>Response, no result element, the result element in another namespace; or the caller used
// a result that holds no object (nil).
class ResponseError : public Error {
public:
    using Error::Error;
};

// A value in a message that its declared type cannot hold (a bad number, date or enumeration
// text, nil or an empty element for a number, bool, decimal, date-time or enumeration that has
// no "no value", or a decimal given text that is not an xs:decimal).
class ConversionError : public Error {
public:
    using Error::Error;
};

} // namespace soap
