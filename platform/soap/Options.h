#pragma once
// The remote-interface object's option flags, which the envelope writer reads too.

namespace soap {

// Options of the converter (how messages are written).
enum ConverterOption : unsigned {
    soDontSendEmptyNodes = 1, // a member holding no object, or an empty array, is left out
};

// Options of the HTTP node.
enum WebNodeOption : unsigned {
    wnoNoSOAPActionHeader = 1, // the request carries no SOAPAction header
};

} // namespace soap
