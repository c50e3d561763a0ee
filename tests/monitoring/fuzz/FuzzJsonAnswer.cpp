// Fuzz target: the JSON answers of the monitoring providers and of the Visilog route service
// take any bytes. Errors are expected; a crash or a sanitizer report is a fault.
// FUZZ_ANSWER picks the reader: 1 the REST providers' field look-up (login token, "success",
// "data"/"id") and the masking of a logged answer, 2 the Visilog route list.
#include "monitoring/IntegracaoRest.h"
#include "monitoring/RavexJson_p.h"

#include "net/Json.h"
#include "net/Redaction.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
#if FUZZ_ANSWER == 1
    for (const char16_t *key : { u"token", u"access_token", u"success", u"data", u"id" })
        (void)monitoring::getCamposJsonString(text, QString::fromUtf16(key));
    net::Redaction secrets;
    secrets.addCredentials(QStringLiteral("usuario"), QStringLiteral("s3nh@&segura"));
    secrets.add(QStringLiteral("token-de-acesso"));
    (void)secrets.peerText(text, 2000);
#else
    try {
        // As the route import reads it: refused past the depth limit before anything walks it.
        const monitoring::Json rotas
            = net::parseJson<monitoring::Json>(text.toStdString(), QStringLiteral("Visilog"));
        if (!rotas.is_array()) return 0;
        for (const monitoring::Json &rota : rotas) {
            if (!rota.is_object()) continue;
            for (const char *field : { "ROT_PLACA", "ROT_CODROTA", "PEDIDOS" }) {
                const auto it = rota.find(field);
                if (it == rota.end()) continue;
                (void)monitoring::textoJson(*it);
                try {
                    (void)monitoring::numeroJson(*it);
                } catch (const std::exception &) {
                }
            }
        }
    } catch (const net::JsonTooDeep &) {
    } catch (const monitoring::Json::exception &) {
    }
#endif
    return 0;
}
