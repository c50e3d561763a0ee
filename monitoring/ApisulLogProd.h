/*
 * Describes the messages of a WCF trip-monitoring service as C++ classes, and its operations as
 * one interface. The macros give each class its members together with the flags that say whether a
 * member may be absent or nil; the rows of registrations() then add XML names and namespaces. A
 * call passes a token and usually one request object and gets back an object derived from
 * RetornoModelo2, which carries the errors and the success flag. The namespaces and the address
 * come from settings, so initialization() must run before a client from GetISMP is used.
 */
#pragma once
// The ApisulLog SMP service (trip-monitoring requests of a shipper): its port ISMP, the data
// types of its messages and the client factory GetISMP. Registered at load; the trip
// registration of the monitoring form calls InsereSMP, BuscaSMP and CancelaSMP.
//
// A WCF service: the service namespace and the data-contract root are settings
// ([apisulLog] serviceNamespace and dataContractRoot in the library's settings file, WCF's
// defaults when absent), and so is the service's address ([apisulLog] address, the scheme and
// host the service's path is appended to).

#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"
#include "soap/Remotable.h"
#include "soap/XSTypes.h"

namespace ApisulLogProd {

using soap::Nillable;
using soap::Optional;
using soap::TXSDateTime;
using soap::TXSDecimal;

// Names the port and starts each operation's action; keep the final slash when setting another
// value, because the text that follows is joined straight on.
QString serviceNamespace(); // "http://tempuri.org/" by default
// Comes before the CLR namespace in ns(), again without a separator, so it too needs its final
// slash.
QString dataContractRoot(); // "http://schemas.datacontract.org/2004/07/" by default
// The data-contract namespace of a CLR namespace.
QString ns(const QString &clrNamespace);
// The service's address; empty when the settings name none.
QString serviceAddress();

// An operation's result element (flags 5) and a data parameter (flags 4) in the namespace of
// their content.
inline soap::MethodInfo resultado(const QString &clr)
{
    // The outer flags belong to the result element, which may be missing or nil, so a caller
    // should be ready for an answer without a result object. The inner ones belong to its content.
    // The namespace is worked out when this runs and not at compile time, because its root is a
    // setting.
    return soap::method(Optional | Nillable, soap::param(ns(clr), Nillable));
}
// Inline, like resultado, because the header is included in more than one unit and a plain
// definition would be a duplicate at link time. Its argument must be the CLR namespace under which
// registrations() lists the parameter's class: BuscaSMPModeloIntegracao2 is under
// ApisulLog.Integracao.Modelo.Chamada in both places.
inline soap::ParamInfo parametro(const QString &clr)
{
    // Nillable without Optional: the parameter's element may be nil, but it is not marked as one
    // that can be left out.
    return soap::param(ns(clr), Nillable);
}

// clang-format off
// Type classes, declared first: they refer to each other through members and arrays.
class BaseModeloIntegracao2;
class Coordenada2;
class MotoristaModeloIntegracao2;
class PreSMPCarregamentoModeloIntegracao2;
class RastreadorModeloIntegracao2;
class ReprogramaSMPModeloIntegracao2;
class SMPModeloIntegracao2;
class SMPPlanoViagemModeloIntegracao2;
class SMPPlanoViagemPontoInteresseModeloIntegracao2;
class SMPPontoCargaModeloIntegracao2;
class SMPPontoDocumentoSMPModeloIntegracao2;
class SMPPontoModeloIntegracao2;
class SMPPontoReprogramacaoModeloIntegracao2;
class SMPResumidaModeloIntegracao2;
class TipoCargaModeloIntegracao2;
class VeiculoModeloIntegracao2;
class BuscaSMPModeloIntegracao2;
class BuscaSMPPlanoViagemModeloIntegracao2;
class BuscaTipoCargaModeloIntegracao2;
class BuscaTiposCargaModeloIntegracao2;
class CancelaSMPModeloIntegracao2;
class FinalizaSMPModeloIntegracao2;
class FiltroBuscaSMPPlanoViagem2;
class RetornoMensagem2;
class RetornoMensagemModelo2;
class RetornoModelo2;
class RetornoAtualizaPreSMPCarregamento2;
class RetornoBuscaListaSMP2;
class RetornoBuscaSMP2;
class RetornoBuscaSMPPlanoViagem2;
class RetornoBuscaTipoCarga2;
class RetornoBuscaTiposCarga2;
class RetornoCancelaSMP2;
class RetornoFinalizaSMP2;
class RetornoInserePontoSMP2;
class RetornoInsereSMP2;
class RetornoReprogramaSMP2;
class PreSMPModeloIntegracao2;
class PreSMPMotoristaModeloIntegracao2;
class PreSMPPontoCargaModeloIntegracao2;
class PreSMPPontoModeloIntegracao2;
class PreSMPRastreadorModeloIntegracao2;
class PreSMPVeiculoModeloIntegracao2;
class RetornoInserePreSMP2;

// At this point the item classes are only declared, not defined, so the array types must not need
// their size or members yet. They stand before the classes because the classes use them as member
// types. This one serves the points of both families, SMPPontoModeloIntegracao2 and
// PreSMPPontoModeloIntegracao2.
SOAP_ARRAY(ArrayOfCoordenada, Coordenada2);
SOAP_ARRAY(ArrayOfFiltroBuscaSMPPlanoViagem, FiltroBuscaSMPPlanoViagem2);
// Shared by the request and by the trip plan that BuscaSMPPlanoViagem returns, so a change to the
// driver class shows in both.
SOAP_ARRAY(ArrayOfMotoristaModeloIntegracao, MotoristaModeloIntegracao2);
SOAP_ARRAY(ArrayOfPreSMPMotoristaModeloIntegracao, PreSMPMotoristaModeloIntegracao2);
SOAP_ARRAY(ArrayOfPreSMPPontoCargaModeloIntegracao, PreSMPPontoCargaModeloIntegracao2);
SOAP_ARRAY(ArrayOfPreSMPPontoModeloIntegracao, PreSMPPontoModeloIntegracao2);
SOAP_ARRAY(ArrayOfPreSMPRastreadorModeloIntegracao, PreSMPRastreadorModeloIntegracao2);
SOAP_ARRAY(ArrayOfPreSMPVeiculoModeloIntegracao, PreSMPVeiculoModeloIntegracao2);
// Used at two levels: trackers listed on the request itself and trackers listed on one of its
// vehicles.
SOAP_ARRAY(ArrayOfRastreadorModeloIntegracao, RastreadorModeloIntegracao2);
// One message type for the three lists of an answer: errors, warnings and successes. Only the
// member that holds the array tells them apart.
SOAP_ARRAY(ArrayOfRetornoMensagem, RetornoMensagem2);
SOAP_ARRAY(ArrayOfSMPPlanoViagemModeloIntegracao, SMPPlanoViagemModeloIntegracao2);
SOAP_ARRAY(ArrayOfSMPPlanoViagemPontoInteresseModeloIntegracao, SMPPlanoViagemPontoInteresseModeloIntegracao2);
SOAP_ARRAY(ArrayOfSMPPontoCargaModeloIntegracao, SMPPontoCargaModeloIntegracao2);
// Declaring this array early is what allows SMPPontoDocumentoSMPModeloIntegracao2 to hold a list
// of its own type.
SOAP_ARRAY(ArrayOfSMPPontoDocumentoSMPModeloIntegracao, SMPPontoDocumentoSMPModeloIntegracao2);
// Besides being a member of several classes, this array is a parameter by itself, in
// InserePontoSMP, where the item name has to be given in the interface.
SOAP_ARRAY(ArrayOfSMPPontoModeloIntegracao, SMPPontoModeloIntegracao2);
// A separate array although its items derive from the ordinary point: the items carry a status as
// well and have another XML name.
SOAP_ARRAY(ArrayOfSMPPontoReprogramacaoModeloIntegracao, SMPPontoReprogramacaoModeloIntegracao2);
SOAP_ARRAY(ArrayOfSMPResumidaModeloIntegracao, SMPResumidaModeloIntegracao2);
SOAP_ARRAY(ArrayOfTipoCargaModeloIntegracao, TipoCargaModeloIntegracao2);
SOAP_ARRAY(ArrayOfVeiculoModeloIntegracao, VeiculoModeloIntegracao2);

// Adds no members. The classes built on it therefore start with their own first member, yet share
// a base type as they do in the service's contract. Requests and query objects that do not derive
// from it sit directly on soap::TRemotable; keep each class on its present base, since the base is
// part of the type's description.
SOAP_CLASS(BaseModeloIntegracao2, soap::TRemotable);
// The pattern of all the pairs below: the class with the 2 holds the members, and the class
// without it derives from it, adds nothing and is registered as the element. The operations,
// members and arrays here refer to the class with the 2, so new members belong there.
SOAP_CLASS(BaseModeloIntegracao, BaseModeloIntegracao2);
// Both values are double and only Optional: a coordinate may be left out but not sent as nil. A
// position unknown to the caller should therefore be left out, because 0 and 0 is a real place.
SOAP_CLASS(Coordenada2, soap::TRemotable,
    (double, Latitude,  Optional),
    (double, Longitude, Optional));
SOAP_CLASS(Coordenada, Coordenada2);
// Members stand in ordinal order of their names, which is the order WCF's data contracts use,
// after those of the base. Put a new member in its ordinal place and not at the end: WCF can pass
// over an element that arrives out of order without reporting an error. Here IdTipoDocumento comes
// before IdTipoMotorista, as D sorts before M.
SOAP_CLASS(MotoristaModeloIntegracao2, BaseModeloIntegracao2,
    (bool,        Ativo,           Optional),
    (TXSDateTime, DataInclusao,    Optional | Nillable),
    (int,         IdMotorista,     Optional),
    (int,         IdPais,          Optional | Nillable),
    (qint16,      IdTipoDocumento, Optional),
    (qint16,      IdTipoMotorista, Optional),
    (QString,     Nome,            Optional | Nillable),
    (QString,     NumeroDocumento, Optional | Nillable),
    (QString,     Sobrenome,       Optional | Nillable));
SOAP_CLASS(MotoristaModeloIntegracao, MotoristaModeloIntegracao2);
// Belongs to the PreSMP operations by name, but is made of SMP parts: its points and vehicles are
// the types of SMPModeloIntegracao2, and it is registered in the same namespace. It has no list of
// drivers and no trackers of its own; trackers can only go on its vehicles. AnoSMP and NumeroSMP
// say which request is updated.
SOAP_CLASS(PreSMPCarregamentoModeloIntegracao2, BaseModeloIntegracao2,
    (qint16,                          AnoSMP,                 Optional),
    (QString,                         CNPJEmbarcador,         Optional | Nillable),
    (QString,                         CNPJTransportadora,     Optional | Nillable),
    (TXSDateTime,                     DataInicioCarregamento, Optional),
    (QString,                         DocumentoControle,      Optional | Nillable),
    (qint16,                          IdTipoOperacao,         Optional),
    (int,                             NumeroSMP,              Optional),
    (ArrayOfSMPPontoModeloIntegracao, Pontos,                 Optional | Nillable),
    (ArrayOfVeiculoModeloIntegracao,  Veiculos,               Optional | Nillable));
SOAP_CLASS(PreSMPCarregamentoModeloIntegracao, PreSMPCarregamentoModeloIntegracao2);
// IdTipoComunicacao is a quint8, so it holds 0 to 255; a larger number from a query would wrap,
// 256 becoming 0. Check the range before assigning from an int.
SOAP_CLASS(RastreadorModeloIntegracao2, BaseModeloIntegracao2,
    (QString, EmitenteCNPJ,      Optional | Nillable),
    (bool,    EquipamentoMovel,  Optional),
    (int,     IdFabricante,      Optional),
    (int,     IdRastreador,      Optional),
    (quint8,  IdTipoComunicacao, Optional),
    (QString, Numero,            Optional | Nillable));
SOAP_CLASS(RastreadorModeloIntegracao, RastreadorModeloIntegracao2);
// Finds the request by AnoSMP and NumeroSMP, not by IdSMP, and replaces neither drivers nor
// vehicles: the class has no members for them. Its points are the kind that carries a status.
SOAP_CLASS(ReprogramaSMPModeloIntegracao2, BaseModeloIntegracao2,
    (qint16,                                       AnoSMP,    Optional),
    (QString,                                      NomeRota,  Optional | Nillable),
    (int,                                          NumeroSMP, Optional),
    (ArrayOfSMPPontoReprogramacaoModeloIntegracao, Pontos,    Optional | Nillable));
SOAP_CLASS(ReprogramaSMPModeloIntegracao, ReprogramaSMPModeloIntegracao2);
// The object InsereSMP sends and, inside RetornoBuscaSMP2, the one BuscaSMP returns, so it holds
// members for both directions. The lists of drivers, points, trackers and vehicles are where the
// parts read from the load list go. DataInicioViagem is Optional but not Nillable: leave it out if
// there is no date, since nil is not allowed. IdRota is both, so either way of saying "none" fits
// the contract.
SOAP_CLASS(SMPModeloIntegracao2, BaseModeloIntegracao2,
    (qint16,                            AnoSMP,                   Optional),
    (QString,                           CNPJEmbarcador,           Optional | Nillable),
    (QString,                           CNPJTransportadora,       Optional | Nillable),
    (TXSDateTime,                       DataInicioViagem,         Optional),
    (QString,                           DocumentoControle,        Optional | Nillable),
    (int,                               IdEmitenteEmbarcador,     Optional),
    (int,                               IdEmitenteTransportadora, Optional),
    (int,                               IdRota,                   Optional | Nillable),
    (qint64,                            IdSMP,                    Optional),
    (qint16,                            IdTipoOperacao,           Optional),
    (QString,                           Manifesto,                Optional | Nillable),
    (ArrayOfMotoristaModeloIntegracao,  Motoristas,               Optional | Nillable),
    (QString,                           NomeRota,                 Optional | Nillable),
    (QString,                           NomeSolicitante,          Optional | Nillable),
    (int,                               NumeroSMP,                Optional),
    (QString,                           Observacao,               Optional | Nillable),
    (ArrayOfSMPPontoModeloIntegracao,   Pontos,                   Optional | Nillable),
    (ArrayOfRastreadorModeloIntegracao, Rastreadores,             Optional | Nillable),
    (QString,                           Status,                   Optional | Nillable),
    (ArrayOfVeiculoModeloIntegracao,    Veiculos,                 Optional | Nillable));
SOAP_CLASS(SMPModeloIntegracao, SMPModeloIntegracao2);
// What BuscaSMPPlanoViagem returns for one request. It looks like SMPModeloIntegracao2 but does
// not derive from it, and shares only the driver, point and vehicle types. Parties, places and the
// operation type are texts here, where the request has tax ids and numeric codes, so the two
// cannot be copied into each other member by member.
SOAP_CLASS(SMPPlanoViagemModeloIntegracao2, soap::TRemotable,
    (qint16,                                              AnoSMP,             Optional),
    (QString,                                             DescricaoRota,      Optional | Nillable),
    (QString,                                             DocumentoControle,  Optional | Nillable),
    (QString,                                             Embarcador,         Optional | Nillable),
    (QString,                                             LocalizacaoDestino, Optional | Nillable),
    (QString,                                             LocalizacaoOrigem,  Optional | Nillable),
    (ArrayOfMotoristaModeloIntegracao,                    Motoristas,         Optional | Nillable),
    (int,                                                 NumeroSMP,          Optional),
    (QString,                                             ObservacaoSMP,      Optional | Nillable),
    (QString,                                             OrientacoesGerais,  Optional | Nillable),
    (ArrayOfSMPPontoModeloIntegracao,                     Pontos,             Optional | Nillable),
    (ArrayOfSMPPlanoViagemPontoInteresseModeloIntegracao, PontosInteresse,    Optional | Nillable),
    (TXSDateTime,                                         PrevisaoChegada,    Optional),
    (TXSDateTime,                                         PrevisaoInicio,     Optional),
    (QString,                                             TipoOperacao,       Optional | Nillable),
    (QString,                                             Transportador,      Optional | Nillable),
    (ArrayOfVeiculoModeloIntegracao,                      Veiculos,           Optional | Nillable));
SOAP_CLASS(SMPPlanoViagemModeloIntegracao, SMPPlanoViagemModeloIntegracao2);
// Used only in the list PontosInteresse of the trip plan. All its members are texts that may be
// absent or nil, so none can be relied on to be there.
SOAP_CLASS(SMPPlanoViagemPontoInteresseModeloIntegracao2, soap::TRemotable,
    (QString, Cidade,        Optional | Nillable),
    (QString, Endereco,      Optional | Nillable),
    (QString, Identificador, Optional | Nillable),
    (QString, Tipo,          Optional | Nillable),
    (QString, UF,            Optional | Nillable));
SOAP_CLASS(SMPPlanoViagemPontoInteresseModeloIntegracao, SMPPlanoViagemPontoInteresseModeloIntegracao2);
// ValorCarga is an XML decimal and not a double, so an amount such as 0.10 keeps its digits; a
// double cannot hold that value exactly. It is not Nillable. The load type and the project can
// each be given as a number or as a text, and the contract does not demand either.
SOAP_CLASS(SMPPontoCargaModeloIntegracao2, BaseModeloIntegracao2,
    (QString,    CNPJRemetente, Optional | Nillable),
    (int,        IdEmitente,    Optional),
    (int,        IdProjeto,     Optional),
    (qint64,     IdSMPPonto,    Optional),
    (int,        IdTipoCarga,   Optional),
    (QString,    Projeto,       Optional | Nillable),
    (QString,    TipoCarga,     Optional | Nillable),
    (TXSDecimal, ValorCarga,    Optional));
SOAP_CLASS(SMPPontoCargaModeloIntegracao, SMPPontoCargaModeloIntegracao2);
// Recursive: ListDocumentoSMP holds further objects of this same class, so code that walks the
// documents must follow the nested lists too. The list's items and the list of a point share one
// item name, SMPPontoDocumentoSMPModeloIntegracao.
SOAP_CLASS(SMPPontoDocumentoSMPModeloIntegracao2, BaseModeloIntegracao2,
    (QString,                                     Documento,          Optional | Nillable),
    (quint8,                                      IdTipoDocumentoSMP, Optional),
    (ArrayOfSMPPontoDocumentoSMPModeloIntegracao, ListDocumentoSMP,   Optional | Nillable),
    (TXSDecimal,                                  Valor,              Optional));
SOAP_CLASS(SMPPontoDocumentoSMPModeloIntegracao, SMPPontoDocumentoSMPModeloIntegracao2);
// Ordinal order puts capitals before small letters: CEP and CNPJ come before Cargas, and
// IdTipoPontoSMP before Identificador. By the same rule JanelaFinal stands before JanelaInicial,
// so take care not to swap the two when filling them in. The nullable numbers, such as Raio and
// TempoPermanencia, can be nil, which differs from sending 0.
SOAP_CLASS(SMPPontoModeloIntegracao2, BaseModeloIntegracao2,
    (QString,                                     Apelido,           Optional | Nillable),
    (QString,                                     ApelidoRota,       Optional | Nillable),
    (QString,                                     CEP,               Optional | Nillable),
    (QString,                                     CNPJ,              Optional | Nillable),
    (ArrayOfSMPPontoCargaModeloIntegracao,        Cargas,            Optional | Nillable),
    (QString,                                     Cidade,            Optional | Nillable),
    (int,                                         CodigoIBGECidade,  Optional | Nillable),
    (ArrayOfCoordenada,                           Coordenadas,       Optional | Nillable),
    (ArrayOfSMPPontoDocumentoSMPModeloIntegracao, Documentos,        Optional | Nillable),
    (QString,                                     Endereco,          Optional | Nillable),
    (QString,                                     Estado,            Optional | Nillable),
    (int,                                         IdPontoGeografico, Optional | Nillable),
    (qint64,                                      IdSMPPonto,        Optional),
    (quint8,                                      IdTipoPontoSMP,    Optional),
    (QString,                                     Identificador,     Optional | Nillable),
    (TXSDateTime,                                 JanelaFinal,       Optional | Nillable),
    (TXSDateTime,                                 JanelaInicial,     Optional | Nillable),
    (QString,                                     NomeRota,          Optional | Nillable),
    (QString,                                     Pais,              Optional | Nillable),
    (TXSDateTime,                                 PrevisaoChegada,   Optional | Nillable),
    (int,                                         Raio,              Optional | Nillable),
    (QString,                                     Telefone,          Optional | Nillable),
    (int,                                         TempoPermanencia,  Optional | Nillable));
SOAP_CLASS(SMPPontoModeloIntegracao, SMPPontoModeloIntegracao2);
// Takes all the members of the ordinary point and adds one. Its base must be fully defined first,
// so this line cannot move above SMPPontoModeloIntegracao2. The item names of Cargas, Coordenadas
// and Documentos are registered on the base only.
SOAP_CLASS(SMPPontoReprogramacaoModeloIntegracao2, SMPPontoModeloIntegracao2,
    (int, StatusPonto, Optional));
SOAP_CLASS(SMPPontoReprogramacaoModeloIntegracao, SMPPontoReprogramacaoModeloIntegracao2);
// One line of the list that BuscaListaSMP returns. It has NumeroSMP but neither AnoSMP nor IdSMP,
// while a look-up or cancellation by number has a year beside it; the year must come from
// elsewhere.
SOAP_CLASS(SMPResumidaModeloIntegracao2, soap::TRemotable,
    (QString,     CNPJTransportadora, Optional | Nillable),
    (TXSDateTime, DataInicioViagem,   Optional),
    (QString,     DocumentoControle,  Optional | Nillable),
    (QString,     Frota,              Optional | Nillable),
    (int,         NumeroSMP,          Optional),
    (QString,     Placa,              Optional | Nillable),
    (QString,     Status,             Optional | Nillable));
SOAP_CLASS(SMPResumidaModeloIntegracao, SMPResumidaModeloIntegracao2);
// Pairs a load type's number with its text. It is the answer of both load type look-ups, alone in
// one and as a list in the other.
SOAP_CLASS(TipoCargaModeloIntegracao2, soap::TRemotable,
    (int,     IdTipoCarga, Optional),
    (QString, TipoCarga,   Optional | Nillable));
SOAP_CLASS(TipoCargaModeloIntegracao, TipoCargaModeloIntegracao2);
// The three members that are Optional without Nillable next to nullable neighbours, Autonomo,
// Emblemado and IdTipoClassificacao, cannot be sent as nil; IdVeiculo is the same. The dimensions
// and years can. Years are qint16, so they reach 32767. The vehicle's own trackers go in
// Rastreadores, apart from the list on the request.
SOAP_CLASS(VeiculoModeloIntegracao2, BaseModeloIntegracao2,
    (QString,                           ANTT,                Optional | Nillable),
    (int,                               Altura,              Optional | Nillable),
    (qint16,                            AnoFabricacao,       Optional | Nillable),
    (qint16,                            AnoModelo,           Optional | Nillable),
    (bool,                              Autonomo,            Optional),
    (int,                               Capacidade,          Optional | Nillable),
    (QString,                           Chassi,              Optional | Nillable),
    (bool,                              Emblemado,           Optional),
    (QString,                           EmitenteCNPJ,        Optional | Nillable),
    (QString,                           Frota,               Optional | Nillable),
    (qint16,                            IdCor,               Optional | Nillable),
    (qint16,                            IdPerfil,            Optional | Nillable),
    (qint16,                            IdTipoClassificacao, Optional),
    (qint16,                            IdTipoCombustivel,   Optional | Nillable),
    (quint8,                            IdTipoFaturamento,   Optional | Nillable),
    (int,                               IdVeiculo,           Optional),
    (int,                               Largura,             Optional | Nillable),
    (QString,                           Marca,               Optional | Nillable),
    (QString,                           Modelo,              Optional | Nillable),
    (QString,                           Observacao,          Optional | Nillable),
    (QString,                           Placa,               Optional | Nillable),
    (int,                               Profundidade,        Optional | Nillable),
    (ArrayOfRastreadorModeloIntegracao, Rastreadores,        Optional | Nillable),
    (QString,                           Renavam,             Optional | Nillable),
    (QString,                           TipoVeiculo,         Optional | Nillable),
    (qint16,                            VelocidadeMedia,     Optional | Nillable));
SOAP_CLASS(VeiculoModeloIntegracao, VeiculoModeloIntegracao2);
// Has room for both ways of naming a request: IdSMP alone, or AnoSMP with NumeroSMP. The types
// match those of RetornoInsereSMP2, so values kept from a send go back in without narrowing.
SOAP_CLASS(BuscaSMPModeloIntegracao2, soap::TRemotable,
    (qint16, AnoSMP,    Optional),
    (qint64, IdSMP,     Optional),
    (int,    NumeroSMP, Optional));
SOAP_CLASS(BuscaSMPModeloIntegracao, BuscaSMPModeloIntegracao2);
// Only wraps a list of filters, so one call can ask for the plans of several requests. The item
// name FiltroBuscaSMPPlanoViagem is registered for this member.
SOAP_CLASS(BuscaSMPPlanoViagemModeloIntegracao2, soap::TRemotable,
    (ArrayOfFiltroBuscaSMPPlanoViagem, BuscaSMPPlanoViagem, Optional | Nillable));
SOAP_CLASS(BuscaSMPPlanoViagemModeloIntegracao, BuscaSMPPlanoViagemModeloIntegracao2);
// Has the same single member as BuscaTiposCargaModeloIntegracao2 but is another XML type: this one
// goes with BuscaTipoCarga, which returns a single load type. The two names differ by one letter
// and are easily confused.
SOAP_CLASS(BuscaTipoCargaModeloIntegracao2, soap::TRemotable,
    (QString, TipoCarga, Optional | Nillable));
SOAP_CLASS(BuscaTipoCargaModeloIntegracao, BuscaTipoCargaModeloIntegracao2);
// The request of BuscaTiposCarga, whose answer is a list. The text may be absent or nil, as far as
// the contract goes.
SOAP_CLASS(BuscaTiposCargaModeloIntegracao2, soap::TRemotable,
    (QString, TipoCarga, Optional | Nillable));
SOAP_CLASS(BuscaTiposCargaModeloIntegracao, BuscaTiposCargaModeloIntegracao2);
// A cancellation takes the year and the number only; there is no member for IdSMP or for a reason.
// Keep both values from the answer to the send, as neither works as a key by itself.
SOAP_CLASS(CancelaSMPModeloIntegracao2, soap::TRemotable,
    (qint16, AnoSMP,    Optional),
    (int,    NumeroSMP, Optional));
SOAP_CLASS(CancelaSMPModeloIntegracao, CancelaSMPModeloIntegracao2);
// Same members as the cancellation request, but a type of its own: the operation decides what
// happens to the request, so the two classes must not be swapped.
SOAP_CLASS(FinalizaSMPModeloIntegracao2, soap::TRemotable,
    (qint16, AnoSMP,    Optional),
    (int,    NumeroSMP, Optional));
SOAP_CLASS(FinalizaSMPModeloIntegracao, FinalizaSMPModeloIntegracao2);
// Unlike the other request types it is registered under ApisulLog.Modelo.Filtro.SMPPlanoViagem,
// the namespace its array uses as well, and not under the one of the object that holds it.
SOAP_CLASS(FiltroBuscaSMPPlanoViagem2, soap::TRemotable,
    (qint16, AnoSMP,    Optional),
    (int,    NumeroSMP, Optional));
SOAP_CLASS(FiltroBuscaSMPPlanoViagem, FiltroBuscaSMPPlanoViagem2);
// One message of the service: a number and a text. The text may be nil or missing, so code that
// shows messages should not count on it.
SOAP_CLASS(RetornoMensagem2, soap::TRemotable,
    (int,     Codigo,   Optional),
    (QString, Mensagem, Optional | Nillable));
SOAP_CLASS(RetornoMensagem, RetornoMensagem2);
// Base of all the answers. TransacaoOk tells whether the call went through and MensagensErro says
// why not. Both are Optional, so an answer may arrive without them. It is registered under
// ApisulLog.Modelo.Retorno, while the answers derived from it are in other namespaces.
SOAP_CLASS(RetornoModelo2, soap::TRemotable,
    (ArrayOfRetornoMensagem, MensagensErro, Optional | Nillable),
    (bool,                   TransacaoOk,   Optional));
SOAP_CLASS(RetornoModelo, RetornoModelo2);
// Adds warnings and successes to the errors of its base. Answers of the operations that insert or
// change something derive from it; those that look up, cancel or finish derive straight from
// RetornoModelo2 and have errors only.
SOAP_CLASS(RetornoMensagemModelo2, RetornoModelo2,
    (ArrayOfRetornoMensagem, MensagensAviso,   Optional | Nillable),
    (ArrayOfRetornoMensagem, MensagensSucesso, Optional | Nillable));
SOAP_CLASS(RetornoMensagemModelo, RetornoMensagemModelo2);
// Gives the year and the number but no IdSMP, unlike RetornoInsereSMP2 and RetornoReprogramaSMP2.
SOAP_CLASS(RetornoAtualizaPreSMPCarregamento2, RetornoMensagemModelo2,
    (qint16, AnoSMP,    Optional),
    (int,    NumeroSMP, Optional));
SOAP_CLASS(RetornoAtualizaPreSMPCarregamento, RetornoAtualizaPreSMPCarregamento2);
// The list can be nil or absent, so test it before walking it; an absent list and an empty one
// both give no requests.
SOAP_CLASS(RetornoBuscaListaSMP2, RetornoModelo2,
    (ArrayOfSMPResumidaModeloIntegracao, ListaResumidaSMPs, Optional | Nillable));
SOAP_CLASS(RetornoBuscaListaSMP, RetornoBuscaListaSMP2);
// SMP can be nil or absent, for instance when only errors come back, so check it before reading
// the request's members.
SOAP_CLASS(RetornoBuscaSMP2, RetornoModelo2,
    (SMPModeloIntegracao2, SMP, Optional | Nillable));
SOAP_CLASS(RetornoBuscaSMP, RetornoBuscaSMP2);
// The list answers the filters of BuscaSMPPlanoViagemModeloIntegracao2. Match plans to filters by
// AnoSMP and NumeroSMP, which each plan carries, as the contract promises no order.
SOAP_CLASS(RetornoBuscaSMPPlanoViagem2, RetornoModelo2,
    (ArrayOfSMPPlanoViagemModeloIntegracao, ListaSMPPlanoViagem, Optional | Nillable));
SOAP_CLASS(RetornoBuscaSMPPlanoViagem, RetornoBuscaSMPPlanoViagem2);
// The single load type may be nil or absent. Its member has the same name, TipoCarga, as the text
// inside it, so the text is reached through two levels of the same name.
SOAP_CLASS(RetornoBuscaTipoCarga2, RetornoModelo2,
    (TipoCargaModeloIntegracao2, TipoCarga, Optional | Nillable));
SOAP_CLASS(RetornoBuscaTipoCarga, RetornoBuscaTipoCarga2);
// Its list holds the same load type class that RetornoBuscaTipoCarga2 returns alone.
SOAP_CLASS(RetornoBuscaTiposCarga2, RetornoModelo2,
    (ArrayOfTipoCargaModeloIntegracao, TiposCarga, Optional | Nillable));
SOAP_CLASS(RetornoBuscaTiposCarga, RetornoBuscaTiposCarga2);
// There are two flags to look at: TransacaoOk, inherited, for the call, and SMPCancelada for the
// request itself. They are separate members, so one being true does not show that the other is.
SOAP_CLASS(RetornoCancelaSMP2, RetornoModelo2,
    (bool, SMPCancelada, Optional));
SOAP_CLASS(RetornoCancelaSMP, RetornoCancelaSMP2);
// Built like the cancellation's answer: SMPFinalizada comes beside the inherited TransacaoOk and
// does not replace it.
SOAP_CLASS(RetornoFinalizaSMP2, RetornoModelo2,
    (bool, SMPFinalizada, Optional));
SOAP_CLASS(RetornoFinalizaSMP, RetornoFinalizaSMP2);
// Nothing beyond the inherited flag and messages: the points inserted are not listed in the
// answer, and no id of them comes back. Use BuscaSMP to read them.
SOAP_CLASS(RetornoInserePontoSMP2, RetornoMensagemModelo2);
SOAP_CLASS(RetornoInserePontoSMP, RetornoInserePontoSMP2);
// Carries, from the base up, the errors and flag, the warnings and successes, and then the three
// keys of the new request. AnoSMP and NumeroSMP serve a later look-up or cancellation; IdSMP is
// what InserePontoSMP takes. IdSMP is 64 bits wide, so do not store it in an int. All three are
// Optional: read them only from an accepted answer.
SOAP_CLASS(RetornoInsereSMP2, RetornoMensagemModelo2,
    (qint16, AnoSMP,    Optional),
    (qint64, IdSMP,     Optional),
    (int,    NumeroSMP, Optional));
SOAP_CLASS(RetornoInsereSMP, RetornoInsereSMP2);
// Has the same members as RetornoInsereSMP2 but does not derive from it, so code written for one
// does not accept the other.
SOAP_CLASS(RetornoReprogramaSMP2, RetornoMensagemModelo2,
    (qint16, AnoSMP,    Optional),
    (qint64, IdSMP,     Optional),
    (int,    NumeroSMP, Optional));
SOAP_CLASS(RetornoReprogramaSMP, RetornoReprogramaSMP2);
// A lighter request: unlike SMPModeloIntegracao2 it has no year, number, IdSMP or status, and its
// parts are the PreSMP classes. The whole family is registered under
// ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP, so an SMP driver or vehicle cannot stand in for
// a PreSMP one even where the members agree.
SOAP_CLASS(PreSMPModeloIntegracao2, BaseModeloIntegracao2,
    (QString,                                 CNPJEmbarcador,     Optional | Nillable),
    (QString,                                 CNPJTransportadora, Optional | Nillable),
    (TXSDateTime,                             DataInicioViagem,   Optional),
    (QString,                                 DocumentoControle,  Optional | Nillable),
    (qint16,                                  IdTipoOperacao,     Optional),
    (ArrayOfPreSMPMotoristaModeloIntegracao,  Motoristas,         Optional | Nillable),
    (QString,                                 NomeRota,           Optional | Nillable),
    (QString,                                 Observacao,         Optional | Nillable),
    (ArrayOfPreSMPPontoModeloIntegracao,      Pontos,             Optional | Nillable),
    (ArrayOfPreSMPRastreadorModeloIntegracao, Rastreadores,       Optional | Nillable),
    (ArrayOfPreSMPVeiculoModeloIntegracao,    Veiculos,           Optional | Nillable));
SOAP_CLASS(PreSMPModeloIntegracao, PreSMPModeloIntegracao2);
// The driver without the members IdMotorista, IdPais, Ativo and DataInclusao, so the driver is
// described by name and document alone.
SOAP_CLASS(PreSMPMotoristaModeloIntegracao2, BaseModeloIntegracao2,
    (qint16,  IdTipoDocumento, Optional),
    (qint16,  IdTipoMotorista, Optional),
    (QString, Nome,            Optional | Nillable),
    (QString, NumeroDocumento, Optional | Nillable),
    (QString, Sobrenome,       Optional | Nillable));
SOAP_CLASS(PreSMPMotoristaModeloIntegracao, PreSMPMotoristaModeloIntegracao2);
// The load is given by texts only, with no numbers for type or project as in
// SMPPontoCargaModeloIntegracao2. ValorCarga keeps the decimal type.
SOAP_CLASS(PreSMPPontoCargaModeloIntegracao2, BaseModeloIntegracao2,
    (QString,    CNPJRemetente, Optional | Nillable),
    (QString,    Projeto,       Optional | Nillable),
    (QString,    TipoCarga,     Optional | Nillable),
    (TXSDecimal, ValorCarga,    Optional));
SOAP_CLASS(PreSMPPontoCargaModeloIntegracao, PreSMPPontoCargaModeloIntegracao2);
// The point without Documentos, IdPontoGeografico and IdSMPPonto; the other members and their
// order are those of SMPPontoModeloIntegracao2. Its Coordenadas use the shared Coordenada type, so
// this one list comes from another namespace than the rest of the PreSMP family.
SOAP_CLASS(PreSMPPontoModeloIntegracao2, BaseModeloIntegracao2,
    (QString,                                 Apelido,          Optional | Nillable),
    (QString,                                 ApelidoRota,      Optional | Nillable),
    (QString,                                 CEP,              Optional | Nillable),
    (QString,                                 CNPJ,             Optional | Nillable),
    (ArrayOfPreSMPPontoCargaModeloIntegracao, Cargas,           Optional | Nillable),
    (QString,                                 Cidade,           Optional | Nillable),
    (int,                                     CodigoIBGECidade, Optional | Nillable),
    (ArrayOfCoordenada,                       Coordenadas,      Optional | Nillable),
    (QString,                                 Endereco,         Optional | Nillable),
    (QString,                                 Estado,           Optional | Nillable),
    (quint8,                                  IdTipoPontoSMP,   Optional),
    (QString,                                 Identificador,    Optional | Nillable),
    (TXSDateTime,                             JanelaFinal,      Optional | Nillable),
    (TXSDateTime,                             JanelaInicial,    Optional | Nillable),
    (QString,                                 NomeRota,         Optional | Nillable),
    (QString,                                 Pais,             Optional | Nillable),
    (TXSDateTime,                             PrevisaoChegada,  Optional | Nillable),
    (int,                                     Raio,             Optional | Nillable),
    (QString,                                 Telefone,         Optional | Nillable),
    (int,                                     TempoPermanencia, Optional | Nillable));
SOAP_CLASS(PreSMPPontoModeloIntegracao, PreSMPPontoModeloIntegracao2);
// The same tracker members as the SMP class except IdRastreador, and IdTipoComunicacao has the
// same range of 0 to 255.
SOAP_CLASS(PreSMPRastreadorModeloIntegracao2, BaseModeloIntegracao2,
    (QString, EmitenteCNPJ,      Optional | Nillable),
    (bool,    EquipamentoMovel,  Optional),
    (int,     IdFabricante,      Optional),
    (quint8,  IdTipoComunicacao, Optional),
    (QString, Numero,            Optional | Nillable));
SOAP_CLASS(PreSMPRastreadorModeloIntegracao, PreSMPRastreadorModeloIntegracao2);
// Differs from VeiculoModeloIntegracao2 in two ways. It has no IdVeiculo, Rastreadores or
// VelocidadeMedia, so trackers can only be listed on the request. And Autonomo, Emblemado and
// IdTipoClassificacao may be nil here, so "not known" can be told apart from false or 0.
SOAP_CLASS(PreSMPVeiculoModeloIntegracao2, BaseModeloIntegracao2,
    (QString, ANTT,                Optional | Nillable),
    (int,     Altura,              Optional | Nillable),
    (qint16,  AnoFabricacao,       Optional | Nillable),
    (qint16,  AnoModelo,           Optional | Nillable),
    (bool,    Autonomo,            Optional | Nillable),
    (int,     Capacidade,          Optional | Nillable),
    (QString, Chassi,              Optional | Nillable),
    (bool,    Emblemado,           Optional | Nillable),
    (QString, EmitenteCNPJ,        Optional | Nillable),
    (QString, Frota,               Optional | Nillable),
    (qint16,  IdCor,               Optional | Nillable),
    (qint16,  IdPerfil,            Optional | Nillable),
    (qint16,  IdTipoClassificacao, Optional | Nillable),
    (qint16,  IdTipoCombustivel,   Optional | Nillable),
    (quint8,  IdTipoFaturamento,   Optional | Nillable),
    (int,     Largura,             Optional | Nillable),
    (QString, Marca,               Optional | Nillable),
    (QString, Modelo,              Optional | Nillable),
    (QString, Observacao,          Optional | Nillable),
    (QString, Placa,               Optional | Nillable),
    (int,     Profundidade,        Optional | Nillable),
    (QString, Renavam,             Optional | Nillable),
    (QString, TipoVeiculo,         Optional | Nillable));
SOAP_CLASS(PreSMPVeiculoModeloIntegracao, PreSMPVeiculoModeloIntegracao2);
// Its base is in ApisulLog.Modelo.Retorno and it is itself in
// ApisulLog.Negocio.Integracao.Modelo.Retorno, the only type here under that namespace; the result
// of InserePreSMP names the same one.
SOAP_CLASS(RetornoInserePreSMP2, RetornoMensagemModelo2,
    (qint16, AnoSMP,    Optional),
    (int,    NumeroSMP, Optional));
SOAP_CLASS(RetornoInserePreSMP, RetornoInserePreSMP2);
// clang-format on

// clang-format off
class ISMP : public soap::IInvokable {
    // Each entry gives the result type, the operation, the result's namespace and the parameters,
    // of which the token comes first. The namespaces repeat those of registrations(), so change
    // both together. InserePontoSMP is the odd one: its array is a parameter and not a member of a
    // class, so no itemName row can name its items and soap::list does it here; it also takes
    // idSMP, not year and number. The action of each operation is built from its name, so renaming
    // one here changes the call.
    SOAP_INTERFACE(ISMP, "{5B2B023F-CFF0-626F-907F-6461A5C8AB92}",
        (RetornoInsereSMP2, InsereSMP, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (SMPModeloIntegracao2, smp, parametro(QStringLiteral("ApisulLog.Integracao.Modelo")))),
        (RetornoBuscaSMP2, BuscaSMP, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (BuscaSMPModeloIntegracao2, buscaSMPModeloIntegracao, parametro(QStringLiteral("ApisulLog.Integracao.Modelo.Chamada")))),
        (RetornoBuscaListaSMP2, BuscaListaSMP, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token)),
        (RetornoCancelaSMP2, CancelaSMP, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (CancelaSMPModeloIntegracao2, cancelaSMPModeloIntegracao, parametro(QStringLiteral("ApisulLog.Integracao.Modelo.Chamada")))),
        (RetornoInserePontoSMP2, InserePontoSMP, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (ArrayOfSMPPontoModeloIntegracao, listPontoSMP,
                soap::list(ns(QStringLiteral("ApisulLog.Integracao.Modelo")), QStringLiteral("SMPPontoModeloIntegracao"), Nillable)),
            (qint64, idSMP)),
        (RetornoFinalizaSMP2, FinalizaSMP, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (FinalizaSMPModeloIntegracao2, finalizaSMPModeloIntegracao, parametro(QStringLiteral("ApisulLog.Integracao.Modelo.Chamada")))),
        (RetornoBuscaTiposCarga2, BuscaTiposCarga, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (BuscaTiposCargaModeloIntegracao2, buscaTiposCargaModeloIntegracao, parametro(QStringLiteral("ApisulLog.Integracao.Modelo.Chamada")))),
        (RetornoBuscaTipoCarga2, BuscaTipoCarga, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (BuscaTipoCargaModeloIntegracao2, buscaTipoCargaModeloIntegracao, parametro(QStringLiteral("ApisulLog.Integracao.Modelo.Chamada")))),
        (RetornoBuscaSMPPlanoViagem2, BuscaSMPPlanoViagem, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (BuscaSMPPlanoViagemModeloIntegracao2, buscaSMPPlanoViagem, parametro(QStringLiteral("ApisulLog.Integracao.Modelo.Chamada")))),
        (RetornoAtualizaPreSMPCarregamento2, AtualizaPreSMPCarregamento, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (PreSMPCarregamentoModeloIntegracao2, preSMPModeloIntegracao, parametro(QStringLiteral("ApisulLog.Integracao.Modelo")))),
        (RetornoReprogramaSMP2, ReprogramaSMP, resultado(QStringLiteral("ApisulLog.Integracao.Modelo.Retorno")),
            (int, token),
            (ReprogramaSMPModeloIntegracao2, reprogramacaoModeloIntegracao, parametro(QStringLiteral("ApisulLog.Integracao.Modelo")))),
        (RetornoInserePreSMP2, InserePreSMP, resultado(QStringLiteral("ApisulLog.Negocio.Integracao.Modelo.Retorno")),
            (int, token),
            (PreSMPModeloIntegracao2, preSMP, parametro(QStringLiteral("ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP")))));
};
// clang-format on

// The client: the endpoint (UseWSDL false) or the WSDL (UseWSDL true) of Addr, or of the address
// setting when Addr is empty. With no HTTPRIO a new one is made and lives with the interface.
std::shared_ptr<ISMP> GetISMP(
    bool UseWSDL = false, const QString &Addr = {}, soap::THTTPRIO *HTTPRIO = nullptr);

// Called once as the library loads, before the second binding unit's function of the same name.
// That namespace pulls this one in with a using directive, but its own declarations win, so
// ApisulLog::initialization() does not land here.
void initialization();
// Called as the library unloads, after the second binding unit's, in the reverse order of loading.
// Do not use a client from GetISMP once it has run.
void finalization();

// The registration rows, for the second binding unit of the same service.
std::vector<soap::TypeRegistration> registrations();

} // namespace ApisulLogProd
