#pragma once
// Reading values out of a provider's JSON answer.

#include "net/Json.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace monitoring {

using Json = nlohmann::ordered_json;

// A value as text: strings as they stand, anything else as JSON writes it.
inline QString textoJson(const Json &v)
{
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// A number sent as a JSON number or as text with "." (never read with the desktop's separator,
// which the file imports leave at ","). Throws for anything else.
inline double numeroJson(const Json &v)
{
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return d;
    }
    throw std::runtime_error("a resposta traz um valor que não é um número: " + v.dump());
}

// The answer as a JSON value; nullopt when it is no JSON at all (the probe, not an error). An
// answer nested too deeply never gets here (the exchange refuses it).
inline std::optional<Json> lerJson(const QString &texto, const QString &nomeProvedor)
{
    try {
        return net::parseJson<Json>(texto.toStdString(), nomeProvedor);
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

} // namespace monitoring
