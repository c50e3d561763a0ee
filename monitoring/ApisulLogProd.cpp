/*
 * Registers the ApisulLog SMP service with the SOAP runtime and makes clients for it. The load
 * step runs registration(), which takes both namespaces from the settings, registers the port ISMP
 * and then passes the rows of registrations() on one at a time. The same rows are handed to the
 * second binding unit, so a type added here reaches both. GetISMP can be used once the
 * registration has run; it builds its default address from the address setting, while the
 * namespaces stay as they were first read. The only state held here is that cached pair of
 * namespaces.
 */
#include "monitoring/ApisulLogProd.h"

#include "framework/LibrarySettings.h"
#include "soap/Registry.h"

using namespace Qt::StringLiterals;

namespace ApisulLogProd {

namespace {

// Read once, at the registration.
const LibrarySettings::WcfNamespaces &namespaces()
{
    // A function-local static: the first call reads the settings and later calls reuse the result,
    // so a namespace changed in the settings afterwards has no effect until the library is loaded
    // again. The initialisation is thread-safe in C++, and if it throws, the next call tries
    // again.
    static const LibrarySettings::WcfNamespaces v = LibrarySettings::wcfNamespaces(u"apisulLog"_s);
    // The reference stays valid as long as the static lives; the two callers, serviceNamespace()
    // and dataContractRoot(), each return one field of it by value, so nothing outside this unit
    // holds on to the struct.
    return v;
}

// Runs from this unit's initialization(). It sits in the anonymous namespace, so the second
// binding unit can have a registration() of its own without a clash at link time. The port goes in
// first, then the types its messages use; GetISMP relies on both.
void registration()
{
    using namespace soap;
    // Kept in a local because it is needed twice below, as the namespace of the port and as the
    // start of the action of each operation.
    const QString servico = serviceNamespace();
    // The action is joined without a separator, so the service namespace must end in a slash: with
    // a namespace "N/", the operation InsereSMP gets "N/ISMP/InsereSMP". WCF picks the operation
    // by this action, so a missing slash makes calls fail although the message body is right.
    // ioDocument marks the messages as document style, as the basic HTTP binding of WCF expects.
    registerInterface<ISMP>(servico, u"utf-8"_s, servico + u"ISMP/%operationName%"_s, ioDocument);
    // Rows go in one at a time and in the order of the table, arrays before classes. ApisulLog's
    // registration walks the same table but holds back the rows without a class, the arrays, to
    // the end; the content registered is the same.
    for (const TypeRegistration &row : registrations())
        registerTypes({ row });
}

} // namespace

// Gives the namespace of the service itself, that is, of the port and its actions. The data types
// do not use it: theirs come from dataContractRoot() through ns(). Mixing the two up puts elements
// in a namespace the service does not look in.
QString serviceNamespace()
{
    // The first call of either namespace getter reads both values, so the two come from the same
    // reading of the settings.
    return namespaces().service;
}

// Prefix shared by the namespaces of all the data types. It is a setting of its own, so the
// service namespace can be changed without touching the types, and the other way round.
QString dataContractRoot()
{
    // Returned as the settings give it: no slash is added or removed here, and ns() adds none
    // either.
    return namespaces().dataContractRoot;
}

// Maps a CLR namespace to its XML one by putting the root in front. With a root "R/",
// ns("ApisulLog.Modelo.Retorno") gives "R/ApisulLog.Modelo.Retorno". The table below and the
// port's parameters in the header both go through here, so one change of the root moves them
// together.
QString ns(const QString &clrNamespace)
{
    // Plain joining, so the root has to end in its slash and the argument must not start with one.
    // An empty argument would give the bare root.
    return dataContractRoot() + clrNamespace;
}

// Unlike the namespaces, the address is not cached in this unit: the setting is asked for at each
// call, which means at each GetISMP.
QString serviceAddress()
{
    // The spaces have to go before the slashes are looked at: in "host/ " the last character is a
    // space, and the loop below would leave the slash in place.
    QString a = LibrarySettings::value(u"apisulLog/address"_s).trimmed();
    // A loop, not a single test, so that "host//" also comes down to "host". A value made only of
    // slashes ends up empty, and the loop stops there because an empty string ends with nothing.
    while (a.endsWith(u'/'))
        a.chop(1);
    // No slash is left at the end, so GetISMP can append a path that starts with one and get
    // exactly one between host and path.
    return a;
}

// Builds the table anew at each call; no row is shared between callers. A class ending in 2 is the
// type and gets its XML name spelled out without the 2; the class without the 2 is its element. An
// itemName row names the items of one array member: "Veiculos" of SMPModeloIntegracao2 holds items
// called VeiculoModeloIntegracao. Its first argument must match the member's name in the header. A
// new array member needs such a row, and a new type needs both class rows, plus an xsInfo row if
// it has an array.
std::vector<soap::TypeRegistration> registrations()
{
    using namespace soap;
    // Arrays in the namespace of their items; each type class, its array item names, then its
    // element class.
    return {
        xsInfo<ArrayOfCoordenada>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfFiltroBuscaSMPPlanoViagem>(ns(u"ApisulLog.Modelo.Filtro.SMPPlanoViagem"_s)),
        xsInfo<ArrayOfMotoristaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfPreSMPMotoristaModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsInfo<ArrayOfPreSMPPontoCargaModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsInfo<ArrayOfPreSMPPontoModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsInfo<ArrayOfPreSMPRastreadorModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsInfo<ArrayOfPreSMPVeiculoModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsInfo<ArrayOfRastreadorModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfRetornoMensagem>(ns(u"ApisulLog.Modelo.Retorno"_s)),
        xsInfo<ArrayOfSMPPlanoViagemModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfSMPPlanoViagemPontoInteresseModeloIntegracao>(
            ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfSMPPontoCargaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfSMPPontoDocumentoSMPModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfSMPPontoModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfSMPPontoReprogramacaoModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfSMPResumidaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfTipoCargaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsInfo<ArrayOfVeiculoModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<BaseModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"BaseModeloIntegracao"_s),
        xsClass<BaseModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<Coordenada2>(ns(u"ApisulLog.Integracao.Modelo"_s), u"Coordenada"_s),
        xsClass<Coordenada>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<MotoristaModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"MotoristaModeloIntegracao"_s),
        xsClass<MotoristaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<PreSMPCarregamentoModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"PreSMPCarregamentoModeloIntegracao"_s),
        itemName<PreSMPCarregamentoModeloIntegracao2>("Pontos", u"SMPPontoModeloIntegracao"_s),
        itemName<PreSMPCarregamentoModeloIntegracao2>("Veiculos", u"VeiculoModeloIntegracao"_s),
        xsClass<PreSMPCarregamentoModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<RastreadorModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"RastreadorModeloIntegracao"_s),
        xsClass<RastreadorModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<ReprogramaSMPModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"ReprogramaSMPModeloIntegracao"_s),
        itemName<ReprogramaSMPModeloIntegracao2>(
            "Pontos", u"SMPPontoReprogramacaoModeloIntegracao"_s),
        xsClass<ReprogramaSMPModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<SMPModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"SMPModeloIntegracao"_s),
        itemName<SMPModeloIntegracao2>("Motoristas", u"MotoristaModeloIntegracao"_s),
        itemName<SMPModeloIntegracao2>("Pontos", u"SMPPontoModeloIntegracao"_s),
        itemName<SMPModeloIntegracao2>("Rastreadores", u"RastreadorModeloIntegracao"_s),
        itemName<SMPModeloIntegracao2>("Veiculos", u"VeiculoModeloIntegracao"_s),
        xsClass<SMPModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<SMPPlanoViagemModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"SMPPlanoViagemModeloIntegracao"_s),
        itemName<SMPPlanoViagemModeloIntegracao2>("Motoristas", u"MotoristaModeloIntegracao"_s),
        itemName<SMPPlanoViagemModeloIntegracao2>("Pontos", u"SMPPontoModeloIntegracao"_s),
        itemName<SMPPlanoViagemModeloIntegracao2>(
            "PontosInteresse", u"SMPPlanoViagemPontoInteresseModeloIntegracao"_s),
        itemName<SMPPlanoViagemModeloIntegracao2>("Veiculos", u"VeiculoModeloIntegracao"_s),
        xsClass<SMPPlanoViagemModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<SMPPlanoViagemPontoInteresseModeloIntegracao2>(ns(u"ApisulLog.Integracao.Modelo"_s),
            u"SMPPlanoViagemPontoInteresseModeloIntegracao"_s),
        xsClass<SMPPlanoViagemPontoInteresseModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<SMPPontoCargaModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"SMPPontoCargaModeloIntegracao"_s),
        xsClass<SMPPontoCargaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<SMPPontoDocumentoSMPModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"SMPPontoDocumentoSMPModeloIntegracao"_s),
        itemName<SMPPontoDocumentoSMPModeloIntegracao2>(
            "ListDocumentoSMP", u"SMPPontoDocumentoSMPModeloIntegracao"_s),
        xsClass<SMPPontoDocumentoSMPModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<SMPPontoModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"SMPPontoModeloIntegracao"_s),
        itemName<SMPPontoModeloIntegracao2>("Cargas", u"SMPPontoCargaModeloIntegracao"_s),
        itemName<SMPPontoModeloIntegracao2>("Coordenadas", u"Coordenada"_s),
        itemName<SMPPontoModeloIntegracao2>(
            "Documentos", u"SMPPontoDocumentoSMPModeloIntegracao"_s),
        xsClass<SMPPontoModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<SMPPontoReprogramacaoModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"SMPPontoReprogramacaoModeloIntegracao"_s),
        xsClass<SMPPontoReprogramacaoModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<SMPResumidaModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"SMPResumidaModeloIntegracao"_s),
        xsClass<SMPResumidaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<TipoCargaModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"TipoCargaModeloIntegracao"_s),
        xsClass<TipoCargaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<VeiculoModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo"_s), u"VeiculoModeloIntegracao"_s),
        itemName<VeiculoModeloIntegracao2>("Rastreadores", u"RastreadorModeloIntegracao"_s),
        xsClass<VeiculoModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo"_s)),
        xsClass<BuscaSMPModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo.Chamada"_s), u"BuscaSMPModeloIntegracao"_s),
        xsClass<BuscaSMPModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo.Chamada"_s)),
        xsClass<BuscaSMPPlanoViagemModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo.Chamada"_s), u"BuscaSMPPlanoViagemModeloIntegracao"_s),
        itemName<BuscaSMPPlanoViagemModeloIntegracao2>(
            "BuscaSMPPlanoViagem", u"FiltroBuscaSMPPlanoViagem"_s),
        xsClass<BuscaSMPPlanoViagemModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo.Chamada"_s)),
        xsClass<BuscaTipoCargaModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo.Chamada"_s), u"BuscaTipoCargaModeloIntegracao"_s),
        xsClass<BuscaTipoCargaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo.Chamada"_s)),
        xsClass<BuscaTiposCargaModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo.Chamada"_s), u"BuscaTiposCargaModeloIntegracao"_s),
        xsClass<BuscaTiposCargaModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo.Chamada"_s)),
        xsClass<CancelaSMPModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo.Chamada"_s), u"CancelaSMPModeloIntegracao"_s),
        xsClass<CancelaSMPModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo.Chamada"_s)),
        xsClass<FinalizaSMPModeloIntegracao2>(
            ns(u"ApisulLog.Integracao.Modelo.Chamada"_s), u"FinalizaSMPModeloIntegracao"_s),
        xsClass<FinalizaSMPModeloIntegracao>(ns(u"ApisulLog.Integracao.Modelo.Chamada"_s)),
        xsClass<FiltroBuscaSMPPlanoViagem2>(
            ns(u"ApisulLog.Modelo.Filtro.SMPPlanoViagem"_s), u"FiltroBuscaSMPPlanoViagem"_s),
        xsClass<FiltroBuscaSMPPlanoViagem>(ns(u"ApisulLog.Modelo.Filtro.SMPPlanoViagem"_s)),
        xsClass<RetornoMensagem2>(ns(u"ApisulLog.Modelo.Retorno"_s), u"RetornoMensagem"_s),
        xsClass<RetornoMensagem>(ns(u"ApisulLog.Modelo.Retorno"_s)),
        xsClass<RetornoModelo2>(ns(u"ApisulLog.Modelo.Retorno"_s), u"RetornoModelo"_s),
        itemName<RetornoModelo2>("MensagensErro", u"RetornoMensagem"_s),
        xsClass<RetornoModelo>(ns(u"ApisulLog.Modelo.Retorno"_s)),
        xsClass<RetornoMensagemModelo2>(
            ns(u"ApisulLog.Modelo.Retorno"_s), u"RetornoMensagemModelo"_s),
        itemName<RetornoMensagemModelo2>("MensagensAviso", u"RetornoMensagem"_s),
        itemName<RetornoMensagemModelo2>("MensagensSucesso", u"RetornoMensagem"_s),
        xsClass<RetornoMensagemModelo>(ns(u"ApisulLog.Modelo.Retorno"_s)),
        xsClass<RetornoAtualizaPreSMPCarregamento2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoAtualizaPreSMPCarregamento"_s),
        xsClass<RetornoAtualizaPreSMPCarregamento>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoBuscaListaSMP2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoBuscaListaSMP"_s),
        itemName<RetornoBuscaListaSMP2>("ListaResumidaSMPs", u"SMPResumidaModeloIntegracao"_s),
        xsClass<RetornoBuscaListaSMP>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoBuscaSMP2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoBuscaSMP"_s),
        xsClass<RetornoBuscaSMP>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoBuscaSMPPlanoViagem2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoBuscaSMPPlanoViagem"_s),
        itemName<RetornoBuscaSMPPlanoViagem2>(
            "ListaSMPPlanoViagem", u"SMPPlanoViagemModeloIntegracao"_s),
        xsClass<RetornoBuscaSMPPlanoViagem>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoBuscaTipoCarga2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoBuscaTipoCarga"_s),
        xsClass<RetornoBuscaTipoCarga>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoBuscaTiposCarga2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoBuscaTiposCarga"_s),
        itemName<RetornoBuscaTiposCarga2>("TiposCarga", u"TipoCargaModeloIntegracao"_s),
        xsClass<RetornoBuscaTiposCarga>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoCancelaSMP2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoCancelaSMP"_s),
        xsClass<RetornoCancelaSMP>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoFinalizaSMP2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoFinalizaSMP"_s),
        xsClass<RetornoFinalizaSMP>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoInserePontoSMP2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoInserePontoSMP"_s),
        xsClass<RetornoInserePontoSMP>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoInsereSMP2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoInsereSMP"_s),
        xsClass<RetornoInsereSMP>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<RetornoReprogramaSMP2>(
            ns(u"ApisulLog.Integracao.Modelo.Retorno"_s), u"RetornoReprogramaSMP"_s),
        xsClass<RetornoReprogramaSMP>(ns(u"ApisulLog.Integracao.Modelo.Retorno"_s)),
        xsClass<PreSMPModeloIntegracao2>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s), u"PreSMPModeloIntegracao"_s),
        itemName<PreSMPModeloIntegracao2>("Motoristas", u"PreSMPMotoristaModeloIntegracao"_s),
        itemName<PreSMPModeloIntegracao2>("Pontos", u"PreSMPPontoModeloIntegracao"_s),
        itemName<PreSMPModeloIntegracao2>("Rastreadores", u"PreSMPRastreadorModeloIntegracao"_s),
        itemName<PreSMPModeloIntegracao2>("Veiculos", u"PreSMPVeiculoModeloIntegracao"_s),
        xsClass<PreSMPModeloIntegracao>(ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsClass<PreSMPMotoristaModeloIntegracao2>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s),
            u"PreSMPMotoristaModeloIntegracao"_s),
        xsClass<PreSMPMotoristaModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsClass<PreSMPPontoCargaModeloIntegracao2>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s),
            u"PreSMPPontoCargaModeloIntegracao"_s),
        xsClass<PreSMPPontoCargaModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsClass<PreSMPPontoModeloIntegracao2>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s),
            u"PreSMPPontoModeloIntegracao"_s),
        itemName<PreSMPPontoModeloIntegracao2>("Cargas", u"PreSMPPontoCargaModeloIntegracao"_s),
        itemName<PreSMPPontoModeloIntegracao2>("Coordenadas", u"Coordenada"_s),
        xsClass<PreSMPPontoModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsClass<PreSMPRastreadorModeloIntegracao2>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s),
            u"PreSMPRastreadorModeloIntegracao"_s),
        xsClass<PreSMPRastreadorModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsClass<PreSMPVeiculoModeloIntegracao2>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s),
            u"PreSMPVeiculoModeloIntegracao"_s),
        xsClass<PreSMPVeiculoModeloIntegracao>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"_s)),
        xsClass<RetornoInserePreSMP2>(
            ns(u"ApisulLog.Negocio.Integracao.Modelo.Retorno"_s), u"RetornoInserePreSMP"_s),
        xsClass<RetornoInserePreSMP>(ns(u"ApisulLog.Negocio.Integracao.Modelo.Retorno"_s)),
    };
}

// Makes a client of the port. Addr and HTTPRIO go through unchanged; only the defaults are worked
// out here, at each call, so a changed address setting can reach the next client without a new
// registration. Call it after initialization(), since the runtime needs the port's registration to
// build and read messages.
std::shared_ptr<ISMP> GetISMP(bool UseWSDL, const QString &Addr, soap::THTTPRIO *HTTPRIO)
{
    // With the setting "host/" this is "host/ApisulLog.Integracao.SMP.svc". If the setting is
    // empty only the path is left, which is no usable endpoint, so a call without Addr needs the
    // setting filled in.
    const QString base = serviceAddress() + u"/ApisulLog.Integracao.SMP.svc"_s;
    // The defaults are, in this order, the WSDL address, the endpoint address, the service name
    // and the port name. singleWsdl asks WCF for one document with the schemas inside instead of
    // imports to follow. BasicHttpBinding_ISMP is the name WCF itself gives a port, binding then
    // contract, so it changes if the service changes its binding.
    return soap::getInterface<ISMP>(UseWSDL, Addr, HTTPRIO,
        { base + u"?singleWsdl"_s, base, u"SMP"_s, u"BasicHttpBinding_ISMP"_s });
}

// Supplies this unit's initialization() and finalization(), which the header declares and the
// library's load and unload call. It has to stand inside the namespace, or the two functions would
// be defined under other names and the declared ones would be missing at link time.
SOAP_BINDING_UNIT(registration)

} // namespace ApisulLogProd
