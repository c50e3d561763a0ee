#pragma once
// Reading the JSON answers of remote services. A peer controls how deeply its answer nests, and
// whatever walks the document (copies, dumps, searches) recurses once per level: an answer of a
// few hundred kilobytes could exhaust the stack. Every answer reader therefore goes through
// parseJson, which refuses nesting past kMaxJsonDepth, a depth no real answer reaches.

#include "text/CNumeric.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

namespace net {

inline constexpr int kMaxJsonDepth = 256;

// An answer refused for its nesting; what() is the user's message, naming the service.
class JsonTooDeep : public std::runtime_error {
public:
    explicit JsonTooDeep(const QString &service);
    QString message() const { return QString::fromUtf8(what()); }
};

// True when the text opens more than kMaxJsonDepth objects or arrays inside one another before
// it ends or stops being JSON. Text that is no JSON at all is not too deep.
bool jsonTooDeep(std::string_view text);

// Throws JsonTooDeep, naming the service, when the text nests too deeply.
void requireJsonDepth(std::string_view text, const QString &service);

// The text parsed as J (nlohmann's json or ordered_json). Throws JsonTooDeep before parsing when
// the text nests too deeply, and J's parse_error for text that is no JSON.
// nlohmann's reader puts the C library's decimal point in place of a number's "." before strtod
// reads it, and hands that text on (to a SAX handler's number_float): the parse runs in the C
// library's numbers, so "1265.34" stays "1265.34" on a Brazilian desktop.
template<class J = nlohmann::ordered_json>
J parseJson(std::string_view text, const QString &service)
{
    requireJsonDepth(text, service);
    const text::CNumericScope cNumbers;
    return J::parse(text);
}

// The same with a SAX handler of the caller's.
template<class J, class Sax>
bool saxParseJson(std::string_view text, Sax *handler, const QString &service)
{
    requireJsonDepth(text, service);
    const text::CNumericScope cNumbers;
    return J::sax_parse(text, handler);
}

} // namespace net
