#pragma once
// The remote-interface object: implements every registered interface by writing the SOAP 1.1
// envelope its registrations describe, posting it over HTTP and reading the answer into newly
// created objects that the caller owns.
//
// Document/literal: the operation element and the parameter elements are in the service
// namespace; a parameter's content is in the namespace of its parameter record (the service
// namespace without one); a member element is in the namespace of the type that declares it,
// and an object's content in its class's registered namespace. The result is the element named
// by the operation's return name (found by local name inside the answer's wrapper).
// Rpc/encoded: unqualified parameters with xsi:type, SOAP-encoded arrays, href/id
// multi-references when reading.
//
// A SOAP fault raises soap::Fault; no connection, no answer in time, TLS refused or an HTTP
// error without a fault raise soap::TransportError; an answer that does not fit the declared
// types raises soap::ConversionError. The call blocks its caller while the event loop turns.

#include "soap/Errors.h"
#include "soap/Invokable.h"
#include "soap/Options.h"
#include "soap/Registry.h"

#include "net/HttpClient.h"
#include "net/Redaction.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace soap {

namespace envelope {
struct Call;
}

class THTTPRIO {
public:
    QString WSDLLocation; // with Service and Port: the address is read from this WSDL
    QString Service;
    QString Port;
    QString URL; // the endpoint; takes precedence over the WSDL

    // Called with the operation's name and the request about to be sent; may change it.
    std::function<void(const QString &MethodName, QByteArray &SOAPRequest)> OnBeforeExecute;
    // Called with the operation's name and the answer as it arrived (whatever its status),
    // before it is read.
    std::function<void(const QString &MethodName, const QByteArray &SOAPResponse)> OnAfterExecute;

    // Secrets of every call beyond its secret parameters and members (a password inside a
    // parameter's text): kept out of the errors' texts with the others.
    net::Redaction Secrets;

    struct HTTPWebNodeOptions {
        unsigned InvokeOptions = 0; // WebNodeOption
        int ReceiveTimeout = 30000; // milliseconds for the whole exchange
        net::ClientCertificate ClientCertificate;
        QList<QSslCertificate> CACertificates; // trusted besides the system's store
    } HTTPWebNode;

    struct ConverterOptions {
        unsigned Options = 0; // ConverterOption
    } Converter;

    // The interface I on this object. Throws soap::Error when I is not registered. The object
    // must outlive the returned interface (it stays the caller's).
    template<class I> std::shared_ptr<I> as() { return as<I>(nullptr); }

    // The same, keeping owner (this object) alive as long as the interface.
    template<class I> std::shared_ptr<I> as(std::shared_ptr<THTTPRIO> owner)
    {
        check(I::soapInterface());
        auto intf = std::make_shared<I>();
        intf->rio_ = this;
        intf->owner_ = std::move(owner);
        return intf;
    }

    // Runs one operation; args and result as IInvokable::call lays them out.
    void invoke(const InterfaceMeta &meta, int slot, const void *const *args, void *result);

private:
    void exchange(const envelope::Call &call, const QByteArray &body, void *result,
        const void *const *args, const net::Redaction &secrets);
    void check(const InterfaceMeta &meta) const;
    net::Request httpRequest() const; // the HTTP node's time-out and TLS settings
    QUrl endpoint();
    QString wsdlKey_;
    QUrl wsdlAddress_;
};

// A binding's service host ("https://host:port"), set by the installation at run time (from the
// database, before a request); the factory's default address and WSDL are paths on it. Set and
// read from any thread; empty until set.
class ServiceHost {
public:
    void set(const QString &host); // blanks and any trailing '/' taken off
    QString get() const;

private:
    mutable QMutex mutex_;
    QString host_;
};

// The client factory of a binding: Get<Interface>(UseWSDL, Addr, HTTPRIO).
struct FactoryDefaults {
    QString wsdlLocation; // used when Addr is empty and UseWSDL is true
    QString url;          // used when Addr is empty and UseWSDL is false
    QString service;
    QString port;
};

// With no HTTPRIO a new object is made and lives as long as the returned interface; one passed
// in keeps its own options and handler and is never freed here. A failed cast frees only the
// object made here; the exception reaches the caller.
template<class I>
std::shared_ptr<I> getInterface(
    bool UseWSDL, QString Addr, THTTPRIO *HTTPRIO, const FactoryDefaults &defaults)
{
    if (Addr.isEmpty()) Addr = UseWSDL ? defaults.wsdlLocation : defaults.url;
    std::shared_ptr<THTTPRIO> made;
    if (!HTTPRIO) {
        made = std::make_shared<THTTPRIO>();
        HTTPRIO = made.get();
    }
    std::shared_ptr<I> result = HTTPRIO->as<I>(made);
    if (UseWSDL) {
        HTTPRIO->WSDLLocation = Addr;
        HTTPRIO->Service = defaults.service;
        HTTPRIO->Port = defaults.port;
    } else {
        HTTPRIO->URL = Addr;
    }
    return result;
}

} // namespace soap
