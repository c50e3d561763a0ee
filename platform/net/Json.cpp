/*
 * Measures how deeply a JSON text nests by running it through a SAX handler that builds no
 * document, so the depth is known before parseJson or saxParseJson starts the caller's own parse.
 */
#include "net/Json.h"

using namespace Qt::StringLiterals;

namespace net {

namespace {

// Follows the nesting only; stops at the first level past the limit or at the first error.
class DepthCounter : public nlohmann::json_sax<nlohmann::json> {
public:
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t &) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        // Ends the scan with tooDeep still false, so malformed text is left for the caller's
        // parser to report.
        return false;
    }

private:
    bool open()
    {
        // The 256th nested level still passes; the 257th sets the flag, and returning false stops
        // the parser there, so no later call can clear it.
        tooDeep = ++m_depth > kMaxJsonDepth;
        return !tooDeep;
    }
    bool close()
    {
        --m_depth;
        return true;
    }
    int m_depth = 0;
};

} // namespace

// toStdString gives UTF-8, which message() relies on when it decodes what().
JsonTooDeep::JsonTooDeep(const QString &service)
    : std::runtime_error(
        u"A resposta do serviço %1 foi recusada porque veio em formato inesperado (mais de %2 "
        u"níveis). Tente novamente; se continuar, contate o suporte."_s.arg(service)
            .arg(kMaxJsonDepth)
            .toStdString())
{
}

bool jsonTooDeep(std::string_view text)
{
    DepthCounter counter;
    // The result is ignored because false means either bad JSON or excess depth; only the counter
    // tells them apart.
    nlohmann::json::sax_parse(text, &counter);
    return counter.tooDeep;
}

void requireJsonDepth(std::string_view text, const QString &service)
{
    if (jsonTooDeep(text)) throw JsonTooDeep(service);
}

} // namespace net
