#pragma once
// The postal-code service of the product's application server (rpc/encoded): the street,
// district, city and state of a postal code, or the postal codes of an address. Registered at
// load; TF_CEP calls ConsultaCep and ConsultaEndereco. The access token (pHashAut) is a secret
// of the call: it never shows in an error's text.

#include "soap/AppServer.h"
#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"
#include "soap/Remotable.h"

namespace WS_CEP {

inline const QString kNamespace = QStringLiteral("urn:U_KXR-IKXRCep");
inline const QString kTypes = QStringLiteral("urn:ActionWebService");

// clang-format off
SOAP_CLASS(CepStruct, soap::TRemotable,
    (QString, cod_munic,  soap::Optional),
    (QString, cep,        soap::Optional),
    (QString, endereco,   soap::Optional),
    (QString, uf,         soap::Optional),
    (QString, nome_munic, soap::Optional),
    (QString, bairro,     soap::Optional));
SOAP_ARRAY(CepStructArray, CepStruct);

// The dataset-provider operations are declared for the whole interface; TF_CEP calls only
// ConsultaCep and ConsultaEndereco.
class IKXRCep : public soap::IInvokable {
    SOAP_INTERFACE(IKXRCep, "{FBC15975-7967-BAC4-3087-4AD43087F34B}",
        SOAP_APPSERVER_OPERATIONS,
        (CepStructArray, ConsultaCep, {},
            (soap::Secret<QString>, pHashAut), (QString, cep), (QString, pInfo)),
        (CepStructArray, ConsultaEndereco, {},
            (soap::Secret<QString>, pHashAut), (QString, endereco), (QString, bairro),
            (QString, nome_munic), (QString, uf), (int, limit), (QString, pInfo)));
};
// clang-format on

// The service's host ("https://host:port"), a setting of the installation: the default address
// and WSDL are paths on it. Empty until set; a call without a host fails with a message.
void setServiceHost(const QString &host);
QString serviceHost();

// The client: UseWSDL reads the address from the service's WSDL; Addr replaces the default
// address (or WSDL); an HTTPRIO passed in stays the caller's.
std::shared_ptr<IKXRCep> GetIKXRCep(
    bool UseWSDL = false, const QString &Addr = {}, soap::THTTPRIO *HTTPRIO = nullptr);

void initialization();
void finalization();

} // namespace WS_CEP
