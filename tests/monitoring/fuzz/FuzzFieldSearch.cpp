// Fuzz target: the field search of the REST answers (getCamposJsonString, idJson), which reads
// an answer as it is parsed, against the same search over the document that the JSON reader
// (net::parseJson) makes of it: each pair of an object in order, an object searched within, an
// array through its first element (none, or one that is no object, ends the whole search), any
// other value a match when its name, trimmed, is the key in any case; the first match depth first
// wins, one with an empty value ends only its object. Text that is no JSON object, or nests too
// deeply, gives nothing. The document keeps one pair of a name written twice, the search meets
// both: such a text is searched, not compared. A mismatch aborts (a crash for the fuzzer).
#include "monitoring/IntegracaoRest.h"

#include "net/Json.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

QString localizar(const Json &object, const QString &key, bool soId, bool &abandoned)
{
    QString result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Json &value = it.value();
        if (value.is_object()) {
            result = localizar(value, key, soId, abandoned);
        } else if (value.is_array()) {
            if (value.empty() || !value.front().is_object()) {
                abandoned = true;
                return {};
            }
            result = localizar(value.front(), key, soId, abandoned);
        } else if (QString::fromStdString(it.key()).trimmed().compare(key, Qt::CaseInsensitive)
            == 0) {
            if (value.is_string()) return QString::fromStdString(value.get<std::string>());
            return !soId || value.is_number() ? QString::fromStdString(value.dump()) : QString();
        }
        if (abandoned) return {};
        if (!result.isEmpty()) return result;
    }
    return result;
}

// Whether an object of the text names a pair twice.
class NamesTwice : public nlohmann::json_sax<Json> {
public:
    bool found = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool key(string_t &k) override
    {
        found = found || !m_names.back().insert(k).second;
        return true;
    }
    bool start_object(std::size_t) override
    {
        m_names.emplace_back();
        return true;
    }
    bool end_object() override
    {
        m_names.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    std::vector<std::set<std::string>> m_names;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::string bytes = text.toStdString(); // as the search reads the text: its UTF-8
    Json document;
    bool parsed = false;
    try {
        document = net::parseJson<Json>(bytes, QStringLiteral("fuzz"));
        parsed = true;
    } catch (const std::exception &) {
    }
    NamesTwice twice;
    if (parsed) net::saxParseJson<Json>(bytes, &twice, QStringLiteral("fuzz"));
    for (const char16_t *name :
        { u"id", u"token", u"access_token", u"data", u"success", u"situação", u"ID" }) {
        const QString key = QString::fromUtf16(name);
        for (const bool soId : { false, true }) {
            const QString got
                = soId ? monitoring::idJson(text, key) : monitoring::getCamposJsonString(text, key);
            if (twice.found) continue;
            bool abandoned = false;
            QString expected;
            if (parsed && document.is_object())
                expected = localizar(document, key, soId, abandoned);
            if (abandoned) expected.clear();
            if (got != expected) {
                std::fprintf(stderr, "key %s%s: the search gives \"%s\", the document \"%s\"\n",
                    qPrintable(key), soId ? " (id)" : "", qPrintable(got), qPrintable(expected));
                std::abort();
            }
        }
    }
    return 0;
}
