#pragma once
// SOAP 1.1 envelopes of one operation, written and read from the registrations.

#include "soap/Invokable.h"
#include "soap/Options.h"
#include "soap/Registry.h"
#include "soap/Xml_p.h"

#include <QByteArray>

namespace soap::envelope {

struct Call {
    const InterfaceRecord &interface;
    const MethodRecord *method; // null when the binding registered none
    const OperationSpec &operation;
    unsigned converterOptions = 0;
    QString service; // the address, for errors about the answer

    QString wireName() const;   // the operation's element name
    QString returnName() const; // the result element of a document answer
    bool latin1() const;
    QString encoding() const; // as the declaration and Content-Type name it
};

QByteArray writeRequest(const Call &call, const void *const *args);

// Throws soap::Fault when the body holds a fault; otherwise (unless faultOnly) checks the wrapper
// and reads the result, if the operation has one, into its holder, and the in-out and out
// parameters into the callers' holders in args; soap::ResponseError when the wrapper, the result
// element or a returned parameter is not the operation's. Returns false when the document has
// no SOAP body.
bool readResponse(const Call &call, const xml::Document &doc, void *result,
    const void *const *args = nullptr, bool faultOnly = false);

// The same for a document/literal answer, read as it is parsed, with no tree: false when the
// answer needs the tree (not document style, a fault, no SOAP envelope, href/id references,
// bytes that do not decode), which readResponse() then reads. Bytes that nothing else holds may
// be let go of as they are read when it returns true or throws (a large answer is then not held
// whole beside its objects); when it returns false they are as they were.
bool readDocumentResponse(const Call &call, QByteArray &bytes, const QByteArray &charset,
    void *result, const void *const *args);

// The first element at that depth (1: the root) read into its holder as it is parsed; for
// tools and benchmarks.
void readValue(const TypeInfo &type, void *holder, const QByteArray &bytes, int depth);

// Reads the value of one element into its holder, as an answer's result is read.
void readValue(const TypeInfo &type, void *holder, const xml::Document &doc, int node,
    const QString &service = {});

// One value as a member or item would be written (encoded: as rpc/encoded writes it, with
// xsi:type); for tests and tools that write a value alone.
QByteArray writeValue(const TypeInfo &type, const void *value, const QString &ns,
    const QString &name, bool encoded = false);

} // namespace soap::envelope
