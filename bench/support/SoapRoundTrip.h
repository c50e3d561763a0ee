#pragma once
// What the SOAP benchmarks share: a value written once as the request of an interface's first
// operation, kept in memory and in a file (for xmllint), and read back the way the client reads a
// document answer.

#include "soap/Envelope_p.h"
#include "soap/Registry.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace bench {

template<class Interface, class T> struct SoapRoundTrip {
    std::unique_ptr<T> value;
    QByteArray bytes;
    QString file;
    QTemporaryDir dir;

    SoapRoundTrip(std::unique_ptr<T> v, const QString &fileName)
        : value(std::move(v))
    {
        bytes = write();
        file = dir.filePath(fileName);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    QByteArray write() const
    {
        const soap::InterfaceRecord &record
            = *soap::InvRegistry().find(Interface::soapInterface().guid);
        const soap::OperationSpec &op = Interface::soapInterface().operations[0];
        const soap::envelope::Call call { record, record.method(op.name), op, 0, {} };
        const void *args[] = { static_cast<const soap::TRemotable *>(value.get()) };
        return soap::envelope::writeRequest(call, args);
    }

    // Straight from the parser into the objects: Envelope/Body/Op/value.
    static std::unique_ptr<T> read(const QByteArray &bytes)
    {
        std::unique_ptr<T> out;
        soap::envelope::readValue(soap::typeOf<T>(), &out, bytes, 4);
        return out;
    }
};

} // namespace bench
