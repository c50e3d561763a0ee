/*
 * Declares the messages and calls of the Ravex service as C++ types: records first, then the three
 * ports that take and return them. Records are built bottom-up, so an element class precedes its
 * array and the array precedes the record holding it, as in Item, NotaFiscal, Entrega and Viagem.
 * The last word of a member follows its XML schema: Required elements are present, Optional ones
 * may be left out, and Nillable ones may be sent as nil. Where a result has a twin ending in 2,
 * that one serves the SOAP port and the plain one the HTTP ports, except for ReturnDataset and
 * ReturnDataset2.
 */
#pragma once
// The Ravex tracking service (sivirafull): its SOAP port, its two plain HTTP ports and the data
// types of their messages. Registered at load; nothing in the library calls it.

#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"
#include "soap/Remotable.h"

namespace WSIntegracaoRavex {

using soap::Nillable;
using soap::Optional;
using soap::Required;
using soap::TXMLData;
using soap::TXSDateTime;
using soap::TXSDecimal;

// The service's namespace, which names the interfaces and the types alike.
extern const QString kNamespace;

// clang-format off
SOAP_CLASS(ReturnDataset, soap::TRemotable,
    (TXMLData, schema, Required));
// Both dataset classes belong to the SOAP port: this one comes back from sgrEditarProgramacao, the
// other from sgrImportarProgramacao and sgrAdicionarProgramacao. Neither derives from the other,
// so code written for one does not accept the other, although the two have the same single member.
SOAP_CLASS(ReturnDataset2, soap::TRemotable,   // unrelated to ReturnDataset, same XML name
    (TXMLData, schema, Required));

// One row of the answer to sgrRetornaReservasCliente. The four dates are Required and every other
// member is an Optional string, so code that reads a row must cope with empty text even in
// CDPROGRAMACAO or NRPLACA. The NRCONTROLEPROGRAMACAO members run from 1 to 4 and then go on with
// 6; there is no 5. The member names stand for the XML elements, so renaming one breaks the match
// with the message.
SOAP_CLASS(Table1, soap::TRemotable,
    (QString,     CDMONIT,                Optional),
    (QString,     CDPROGRAMACAO,          Optional),
    (QString,     NRPLACA,                Optional),
    (QString,     CARRETA1,               Optional),
    (QString,     NRCPFMOT,               Optional),
    (QString,     DSMOT,                  Optional),
    (QString,     FLSITUACAO,             Optional),
    (QString,     DSFLSITUACAO,           Optional),
    (QString,     CDCIDORIG,              Optional),
    (QString,     DSNOMECIDORIG,          Optional),
    (QString,     CDCIDDEST,              Optional),
    (QString,     DSNOMECIDDEST,          Optional),
    (QString,     NRCONTROLEPROGRAMACAO1, Optional),
    (QString,     NRCONTROLEPROGRAMACAO2, Optional),
    (QString,     NRCONTROLEPROGRAMACAO3, Optional),
    (QString,     NRCONTROLEPROGRAMACAO4, Optional),
    (QString,     NRCONTROLEPROGRAMACAO6, Optional),
    (TXSDateTime, DTINCL,                 Required),
    (QString,     CARACTERISTICAVEICULO,  Optional),
    (QString,     DSNOMEDESTINATARIO,     Optional),
    (TXSDateTime, DTPREVORIG,             Required),
    (TXSDateTime, DTPREVCHEGADA,          Required),
    (TXSDateTime, DTULTPOS,               Required),
    (QString,     PROGRAMADORINCLUSAO,    Optional));
SOAP_ARRAY(ArrayOfTable1, Table1);

// Middle layer of the reservations answer. The rows are reached through the result's
// sgrRetornaReservasCliente member and then Table. The class has the same name as the operation
// that returns it, so a search for the name finds both.
SOAP_CLASS(sgrRetornaReservasCliente, soap::TRemotable,
    (ArrayOfTable1, Table, Optional));
// Outer layer of the same answer. Its one member is Optional, and so is Table inside it, so there
// are two levels to check before the first row is read.
SOAP_CLASS(sgrRetornaReservasClienteResult2, soap::TRemotable,
    (sgrRetornaReservasCliente, sgrRetornaReservasCliente, Optional));
// Adds no members to its base. It exists so that the HTTP ports have a result type of their own,
// registered under the same XML name as the base.
SOAP_CLASS(sgrRetornaReservasClienteResult, sgrRetornaReservasClienteResult2);

// Answer to both sgrImportarProgramacao and sgrAdicionarProgramacao. ReturnID is the only member
// that is Required; the description and the dataset may both be absent.
SOAP_CLASS(sgrAdicionarProgramacaoResult, soap::TRemotable,
    (int,           ReturnID,          Required),
    (QString,       ReturnDescription, Optional),
    (ReturnDataset, ReturnDataset,     Optional));

// The common answer of the SOAP port: Autenticar, the operations whose names begin with Importar,
// CancelarViagem and CancelarViagemPlanejada all return it. Id is Required, while Mensagem and
// Identificador may be missing, so a caller should not rely on the text to tell how a call ended.
SOAP_CLASS(Retorno2, soap::TRemotable,
    (int,     Id,            Required),
    (QString, Mensagem,      Optional),
    (QString, Identificador, Optional));
// The same three members for the HTTP ports. As it derives from Retorno2, code that takes a
// Retorno2 by reference or pointer can handle the answers of all three ports.
SOAP_CLASS(Retorno, Retorno2);

// Close to Retorno2 but not related to it: the number is called Codigo here, not Id, and there is
// no Identificador. Handling written for Retorno2 therefore does not cover the cancelling of a
// programacao.
SOAP_CLASS(sgrCancelaProgramacaoResult2, soap::TRemotable,
    (int,     Codigo,   Required),
    (QString, Mensagem, Optional));
SOAP_CLASS(sgrCancelaProgramacaoResult, sgrCancelaProgramacaoResult2);

// Has the same members as sgrAdicionarProgramacaoResult, but its dataset is a ReturnDataset2. The
// two results have no common base beyond TRemotable, so each needs its own handling.
SOAP_CLASS(sgrEditarProgramacaoResult, soap::TRemotable,
    (int,            ReturnID,          Required),
    (QString,        ReturnDescription, Optional),
    (ReturnDataset2, ReturnDataset,     Optional));

// One destination of a programacao. The expected arrival is Required for each destination, whereas
// the value of the product may be nil, which keeps an unknown value apart from zero. flTrocaNota
// is a string and not a bool, so it has to be given as text.
SOAP_CLASS(DestinatarioProgramacao, soap::TRemotable,
    (QString,     nrCGCCPFLocalDescarga,  Optional),
    (QString,     dsCliDestino,           Optional),
    (QString,     cdCidDestino,           Optional),
    (TXSDateTime, dtPrevChegada,          Required),
    (QString,     cdProdutoDestinatario,  Optional),
    (TXSDecimal,  vlProdutoDestinatario,  Nillable),
    (QString,     nrControleProgramacao1, Optional),
    (QString,     Observacao,             Optional),
    (QString,     flTrocaNota,            Optional));
// The element name used inside destinatarios is set on programacao in the registration, not here.
SOAP_ARRAY(ArrayOfDestinatarioProgramacao, DestinatarioProgramacao);

// Input of sgrImportarProgramacao, sgrAdicionarProgramacao and sgrEditarProgramacao. All three
// dates are Required, dtConfirmacao among them, so the type has no nil form for a programacao that
// is not yet confirmed; compare DataConfirmacao in ViagemPlanejada, which is Nillable. The
// lower-case class name is also the XML name, since the registration gives no other.
SOAP_CLASS(programacao, soap::TRemotable,
    (QString,                        nrProgramacao,             Optional),
    (QString,                        cdProduto,                 Optional),
    (TXSDecimal,                     vlPeso,                    Nillable),
    (QString,                        cdTipoCarga,               Optional),
    (QString,                        nrCGCCPFLocalCarregamento, Optional),
    (TXSDateTime,                    dtPrevIniCarreg,           Required),
    (TXSDateTime,                    dtPrevFimCarreg,           Required),
    (TXSDateTime,                    dtConfirmacao,             Required),
    (ArrayOfDestinatarioProgramacao, destinatarios,             Optional));

SOAP_CLASS(Item, soap::TRemotable,
    (quint8,      Sequencia,           Required),
    (QString,     Codigo,              Optional),
    (QString,     Descricao,           Optional),
    (QString,     Unidade,             Optional),
    (TXSDecimal,  Quantidade,          Required),
    (TXSDecimal,  ValorUnitario,       Required),
    (TXSDecimal,  PesoUnitario,        Required),
    (TXSDecimal,  PesoTotalBruto,      Required),
    (TXSDecimal,  PesoTotalLiquido,    Required),
    (TXSDecimal,  PesoLiquidoUnitario, Required),
    (TXSDecimal,  CubagemUnitaria,     Required),
    (QString,     Lote,                Optional),
    (TXSDateTime, ValidoAte,           Nillable),
    (TXSDateTime, FabricadoEm,         Nillable),
    (int,         DiasValidade,        Required));
SOAP_ARRAY(ArrayOfItem, Item);

// One invoice of an Entrega, with its lines in Itens. Serie is a Nillable int here, a Required int
// in NotaEntregue and a string in Anomalia (SerieNF), so comparing series across them needs a
// conversion: the text "001" and the number 1 are equal only as numbers. The sales contacts are
// not uniform either: seller, promoter and manager each have a code and an Id member, while the
// supervisor has a code but no Id. Sequencia is 16 bits wide and ends at 32767.
SOAP_CLASS(NotaFiscal, soap::TRemotable,
    (qint16,      Sequencia,        Required),
    (QString,     Numero,           Optional),
    (int,         Serie,            Nillable),
    (QString,     TipoOperacao,     Optional),
    (QString,     Referencia,       Optional),
    (TXSDateTime, EstimativaInicio, Required),
    (TXSDateTime, EstimativaFim,    Required),
    (TXSDecimal,  Peso,             Nillable),
    (TXSDecimal,  PesoLiquido,      Nillable),
    (TXSDecimal,  Cubagem,          Nillable),
    (TXSDecimal,  Valor,            Nillable),
    (QString,     Observacoes,      Optional),
    (QString,     CodigoVendedor,   Optional),
    (QString,     CodigoPromotor,   Optional),
    (QString,     CodigoSupervisor, Optional),
    (QString,     CodigoGerente,    Optional),
    (QString,     IdVendedor,       Optional),
    (QString,     NomeVendedor,     Optional),
    (QString,     FoneVendedor,     Optional),
    (QString,     EmailVendedor,    Optional),
    (QString,     NomeSupervisor,   Optional),
    (QString,     FoneSupervisor,   Optional),
    (QString,     EmailSupervisor,  Optional),
    (QString,     IdPromotor,       Optional),
    (QString,     NomePromotor,     Optional),
    (QString,     FonePromotor,     Optional),
    (QString,     EmailPromotor,    Optional),
    (QString,     IdGerente,        Optional),
    (QString,     NomeGerente,      Optional),
    (QString,     FoneGerente,      Optional),
    (QString,     EmailGerente,     Optional),
    (ArrayOfItem, Itens,            Optional),
    (int,         DivisaoEmpresarial, Nillable),
    (QString,     NumeroOrdem,      Optional),
    (int,         QtdCaixas,        Required),
    (bool,        OrdemEspecial,    Required),
    (int,         NumeroPedido,     Nillable));
SOAP_ARRAY(ArrayOfNotaFiscal, NotaFiscal);

// One stop of a Viagem, with its invoices in NotasFiscais. Latitude and Longitude may be nil, so a
// stop can be sent without a position, which Cliente does not allow. The four receiving-hour
// members are plain strings, so the type checks neither their format nor that a start comes before
// its end. QtdCaixas is Required here as well as on the trip and on each invoice, and nothing in
// these types adds one level up into the next.
SOAP_CLASS(Entrega, soap::TRemotable,
    (qint16,            Sequencia,        Required),
    (QString,           Codigo,           Optional),
    (QString,           Referencia,       Optional),
    (TXSDecimal,        Latitude,         Nillable),
    (TXSDecimal,        Longitude,        Nillable),
    (TXSDateTime,       EstimativaInicio, Required),
    (TXSDateTime,       EstimativaFim,    Required),
    (TXSDecimal,        Peso,             Nillable),
    (TXSDecimal,        Cubagem,          Nillable),
    (TXSDecimal,        Valor,            Nillable),
    (QString,           Endereco,         Optional),
    (QString,           Bairro,           Optional),
    (QString,           Cidade,           Optional),
    (QString,           TipoCliente,      Optional),
    (ArrayOfNotaFiscal, NotasFiscais,     Optional),
    (int,               QtdCaixas,        Required),
    (int,               TempoEntrega,     Nillable),
    (QString,           IniRecebManha,    Optional),
    (QString,           FimRecebManha,    Optional),
    (QString,           IniRecebTarde,    Optional),
    (QString,           FimRecebTarde,    Optional));
SOAP_ARRAY(ArrayOfEntrega, Entrega);

// Root of the trip tree and the input of both ImportarViagem and ImportarViagemFaturada; the
// operation called is what tells the two uses apart. Motorista is a plain string here, not the
// Motorista class, and the vehicle is given by Placa alone, without a numeric id. The temperature
// limits are whole numbers, so a limit of -18.5 has to be rounded before it fits.
// ViagemPrioritaria is an int although PossuiOrdemEspecial next to it is a bool.
SOAP_CLASS(Viagem, soap::TRemotable,
    (QString,        Identificador,           Optional),
    (TXSDateTime,    EstimativaInicio,        Required),
    (TXSDateTime,    EstimativaFim,           Required),
    (int,            IdCliente,               Nillable),
    (int,            IdEmbarcador,            Nillable),
    (int,            IdUnidade,               Nillable),
    (QString,        CNPJUnidade,             Optional),
    (int,            IdCooperativa,           Nillable),
    (int,            IdTransportadora,        Nillable),
    (QString,        CodigoOrigem,            Optional),
    (QString,        Origem,                  Optional),
    (QString,        CodigoDestino,           Optional),
    (QString,        Destino,                 Optional),
    (int,            TemperaturaMinima,       Nillable),
    (int,            TemperaturaMaxima,       Nillable),
    (QString,        Produto,                 Optional),
    (QString,        Observacoes,             Optional),
    (QString,        Motorista,               Optional),
    (QString,        Placa,                   Optional),
    (QString,        FoneMotorista,           Optional),
    (QString,        Tipo,                    Optional),
    (TXSDecimal,     Peso,                    Nillable),
    (TXSDecimal,     Valor,                   Nillable),
    (TXSDecimal,     Cubagem,                 Nillable),
    (int,            ViagemPrioritaria,       Required),
    (ArrayOfEntrega, Entregas,                Optional),
    (QString,        NumeroOrdemCarregamento, Optional),
    (int,            QtdCaixas,               Required),
    (bool,           PossuiOrdemEspecial,     Required),
    (TXSDateTime,    InicioCarregamento,      Nillable),
    (TXSDateTime,    FimCarregamento,         Nillable),
    (TXSDateTime,    InicioPreFrio,           Nillable));

// One returned product of an Anomalia. Reason, sector and area are repeated on each item, so items
// of one Anomalia can differ from each other and from their header. The sector and area ids are
// Required while their names may be absent, so the ids are the dependable key.
SOAP_CLASS(ItemAnomalia, soap::TRemotable,
    (QString,    Codigo,               Optional),
    (TXSDecimal, QtdeDevolvida,        Nillable),
    (TXSDecimal, PesoBrutoDevolvido,   Nillable),
    (TXSDecimal, PesoLiquidoDevolvido, Nillable),
    (QString,    NFDevolucao,          Optional),
    (QString,    SerieNFDevolucao,     Optional),
    (QString,    CodigoMotivo,         Optional),
    (QString,    Motivo,               Optional),
    (int,        IdSetor,              Required),
    (QString,    Setor,                Optional),
    (int,        IdArea,               Required),
    (QString,    Area,                 Optional));
SOAP_ARRAY(ArrayOfItemAnomalia, ItemAnomalia);

// One occurrence reported by RetornarAnomalias. It has a reason, sector and area of its own
// besides those of its items, so a reader has to decide which level it needs. The trip appears
// twice, as the Required number IdViagem and as the Optional text NumeroViagem.
SOAP_CLASS(Anomalia, soap::TRemotable,
    (int,                 TipoRetorno,       Required),
    (QString,             SenhaControle,     Optional),
    (QString,             CodigoMotivo,      Optional),
    (QString,             Motivo,            Optional),
    (int,                 IdSetor,           Required),
    (QString,             Setor,             Optional),
    (int,                 IdArea,            Required),
    (QString,             Area,              Optional),
    (QString,             Observacao,        Optional),
    (int,                 IdUsuario,         Required),
    (int,                 IdOperador,        Required),
    (QString,             LoginUsuario,      Optional),
    (QString,             Operador,          Optional),
    (QString,             NumeroViagem,      Optional),
    (QString,             CNPJUnidade,       Optional),
    (QString,             NumeroNF,          Optional),
    (QString,             SerieNF,           Optional),
    (QString,             Placa,             Optional),
    (int,                 IdViagem,          Required),
    (bool,                DevolucaoContabil, Required),
    (ArrayOfItemAnomalia, ItensDevolvidos,   Optional));
// The two array types share the element class Anomalia, so code that handles one element works for
// every port. They stay separate types because each port names its own, and both are registered
// under the XML name ArrayOfAnomalia.
SOAP_ARRAY(ArrayOfAnomalia2, Anomalia); // SOAP port
SOAP_ARRAY(ArrayOfAnomalia, Anomalia);  // HTTP ports

// One point of a RoteiroViagem. Its place in the route is given by Orderm, so a caller that
// inserts a point must renumber those after it. Keep the spelling: the member's name stands for
// the XML element.
SOAP_CLASS(CoordenadaRoteiro, soap::TRemotable,
    (TXSDecimal, Latitude,  Required),
    (TXSDecimal, Longitude, Required),
    (int,        Orderm,    Required));
SOAP_ARRAY(ArrayOfCoordenadaRoteiro, CoordenadaRoteiro);

// One entry of the ConsultaIndicadores answer, an operation that only the SOAP port offers. The
// six decimal figures are Required, so a figure without data cannot arrive as nil and a zero may
// need care.
SOAP_CLASS(Indicadores, soap::TRemotable,
    (int,        TripId,               Required),
    (TXSDecimal, EfetividadeNF,        Required),
    (TXSDecimal, Devolucao,            Required),
    (TXSDecimal, Reentrega,            Required),
    (TXSDecimal, ViagensAprovadasFrio, Required),
    (TXSDecimal, Homologacao,          Required),
    (TXSDecimal, Largada,              Required),
    (QString,    Motivo,               Optional));
SOAP_ARRAY(ArrayOfIndicadores, Indicadores);

// Input of ImportarRoteiroViagem. It refers to its trip by Identificador and Placa, both Optional
// strings, and has no numeric trip id; a caller should make sure that at least one of them is
// filled, as the type does not enforce it.
SOAP_CLASS(RoteiroViagem, soap::TRemotable,
    (QString,                  Identificador, Optional),
    (QString,                  Placa,         Optional),
    (ArrayOfCoordenadaRoteiro, Coordenadas,   Optional),
    (QString,                  Observacoes,   Optional));

// One stop of a ViagemPlanejada, not to be confused with Entrega. It carries totals instead of
// invoices, and its Sequencia is a full int where Entrega has 16 bits. No member is Nillable, so
// an unknown weight or value cannot be told from zero. Id, IdReferencia and Status are Required,
// while CodigoCliente may be left out.
SOAP_CLASS(EntregaPlanejada, soap::TRemotable,
    (int,         Id,               Required),
    (TXSDateTime, DataCriacao,      Required),
    (QString,     CodigoCliente,    Optional),
    (int,         IdReferencia,     Required),
    (TXSDecimal,  PesoTotal,        Required),
    (TXSDecimal,  PesoLiquidoTotal, Required),
    (TXSDecimal,  CubagemTotal,     Required),
    (TXSDecimal,  ValorTotal,       Required),
    (int,         QtdCaixas,        Required),
    (int,         Sequencia,        Required),
    (QString,     Observacoes,      Optional),
    (int,         Status,           Required),
    (TXSDateTime, EstimativaInicio, Required),
    (TXSDateTime, EstimativaFim,    Required));
SOAP_ARRAY(ArrayOfEntregaPlanejada, EntregaPlanejada);

// Input of ImportarViagemPlanejada. Nothing here ties the counts and totals to the Entregas array:
// for a trip with three stops the caller must set QtdEntregas to 3 itself, and the weights,
// cubage, value and boxes likewise. The vehicle rule is the reverse of Viagem: IdVeiculo is
// Required and Placa is Optional. DataConfirmacao is Nillable, which leaves room for a trip that
// is not confirmed yet.
SOAP_CLASS(ViagemPlanejada, soap::TRemotable,
    (int,                     Id,               Required),
    (QString,                 Identificador,    Optional),
    (TXSDateTime,             DataCriacao,      Required),
    (TXSDateTime,             DataEstimada,     Required),
    (QString,                 CodigoRota,       Optional),
    (int,                     IdVeiculo,        Required),
    (TXSDecimal,              PesoTotal,        Required),
    (TXSDecimal,              PesoLiquidoTotal, Required),
    (TXSDecimal,              CubagemTotal,     Required),
    (TXSDecimal,              ValorTotal,       Required),
    (int,                     QtdCaixas,        Required),
    (int,                     QtdEntregas,      Required),
    (TXSDateTime,             DataConfirmacao,  Nillable),
    (QString,                 Observacoes,      Optional),
    (int,                     IdEmbarcador,     Nillable),
    (int,                     IdUnidade,        Nillable),
    (int,                     IdCooperativa,    Nillable),
    (int,                     IdTransportadora, Nillable),
    (int,                     Status,           Required),
    (QString,                 Placa,            Optional),
    (QString,                 CNPJUnidade,      Optional),
    (QString,                 OrdemEmbarque,    Optional),
    (QString,                 Doca,             Optional),
    (ArrayOfEntregaPlanejada, Entregas,         Optional));

// Answer to both RetornarStatusVeiculo and ConsultarPlacaDisponivel. CodigoStatus is the Required
// member, so decisions should rest on it and not on the Status text, which may be absent.
SOAP_CLASS(StatusVeiculo2, soap::TRemotable,
    (QString, Placa,        Optional),
    (QString, Status,       Optional),
    (int,     CodigoStatus, Required));
SOAP_CLASS(StatusVeiculo, StatusVeiculo2);

// One invoice in the answer to RetornarNFsEntregues. Serie is a Required int while the invoice
// number itself, NotaFiscal, is an Optional string. Both delivery times are Required, so the type
// has no nil form for a delivery that has started but not ended.
SOAP_CLASS(NotaEntregue, soap::TRemotable,
    (QString,     Identificador,    Optional),
    (int,         IdViagem,         Required),
    (QString,     Placa,            Optional),
    (QString,     NotaFiscal,       Optional),
    (int,         Serie,            Required),
    (TXSDateTime, InicioEntrega,    Required),
    (TXSDateTime, ConclusaoEntrega, Required),
    (bool,        EntregaManual,    Required),
    (int,         IdOperador,       Required),
    (QString,     Operador,         Optional));
// As with the Anomalia arrays, one element class serves both array types, and the two are
// registered under the single XML name ArrayOfNotaEntregue.
SOAP_ARRAY(ArrayOfNotaEntregue2, NotaEntregue); // SOAP port
SOAP_ARRAY(ArrayOfNotaEntregue, NotaEntregue);  // HTTP ports

// Shared by ImportarVendedor, ImportarGerente, ImportarSupervisor and ImportarPromotor. The role
// comes from the operation called and not from the record: Cargo is just an Optional string, so
// the same Pessoa sent to the wrong operation still fits its signature. All members are Optional,
// Codigo included.
SOAP_CLASS(Pessoa, soap::TRemotable,
    (QString, Cargo,   Optional),
    (QString, Celular, Optional),
    (QString, Codigo,  Optional),
    (QString, Email,   Optional),
    (QString, Fone,    Optional),
    (QString, Nome,    Optional));

// Input of ImportarMotorista. Ativo and TempoServico are the only Required members, so a caller
// must set them with care even when it updates nothing but a phone number. The dates are all
// Nillable, which lets DataDemissao stay nil for a driver who is still employed.
SOAP_CLASS(Motorista, soap::TRemotable,
    (QString,     Apelido,                    Optional),
    (QString,     Nome,                       Optional),
    (QString,     Endereco,                   Optional),
    (QString,     Complemento,                Optional),
    (QString,     Cep,                        Optional),
    (QString,     Cidade,                     Optional),
    (QString,     Estado,                     Optional),
    (QString,     RG,                         Optional),
    (QString,     CPF,                        Optional),
    (QString,     CNH,                        Optional),
    (QString,     Categoria,                  Optional),
    (QString,     TelefoneCasa,               Optional),
    (QString,     Celular,                    Optional),
    (QString,     Email,                      Optional),
    (TXSDateTime, DataAdmissao,               Nillable),
    (TXSDateTime, DataDemissao,               Nillable),
    (bool,        Ativo,                      Required),
    (TXSDateTime, LicencaMotoristaVencimento, Nillable),
    (TXSDateTime, DataLicenca,                Nillable),
    (QString,     NomePai,                    Optional),
    (QString,     NomeMae,                    Optional),
    (int,         TempoServico,               Required),
    (TXSDateTime, DataValidadeCNH,            Nillable),
    (QString,     TelefoneTrabalho,           Optional));

// One returned product of a RetornoDevolucao. Compared with ItemAnomalia it adds the returned
// value and cubage, but has no reason, sector or area; the reason is found on the RetornoDevolucao
// that holds it.
SOAP_CLASS(ItemDevolucao, soap::TRemotable,
    (QString,    Codigo,               Optional),
    (TXSDecimal, QtdeDevolvida,        Nillable),
    (TXSDecimal, ValorDevolvido,       Nillable),
    (TXSDecimal, PesoBrutoDevolvido,   Nillable),
    (TXSDecimal, PesoLiquidoDevolvido, Nillable),
    (TXSDecimal, CubagemDevolida,      Nillable),
    (QString,    NFDevolucao,          Optional),
    (QString,    SerieNFDevolucao,     Optional));
SOAP_ARRAY(ArrayOfItemDevolucao, ItemDevolucao);

// One return reported by RetornarViagemDevolucao. The reason applies to the whole return, as the
// items have none. It gives the invoice number in NumeroNF but no series for it; SerieNFDevolucao
// on the items goes with NFDevolucao instead.
SOAP_CLASS(RetornoDevolucao, soap::TRemotable,
    (int,                  TipoRetorno,     Required),
    (QString,              SenhaControle,   Optional),
    (QString,              CodigoMotivo,    Optional),
    (QString,              Motivo,          Optional),
    (QString,              NumeroViagem,    Optional),
    (QString,              CNPJUnidade,     Optional),
    (QString,              NumeroNF,        Optional),
    (QString,              Placa,           Optional),
    (int,                  IdViagem,        Required),
    (ArrayOfItemDevolucao, ItensDevolvidos, Optional));
// The HTTP ports return the other array type below. Both hold RetornoDevolucao and both are
// registered as ArrayOfRetornoDevolucao.
SOAP_ARRAY(ArrayOfRetornoDevolucao2, RetornoDevolucao); // SOAP port
SOAP_ARRAY(ArrayOfRetornoDevolucao, RetornoDevolucao);  // HTTP ports

// Input of ImportarCliente. The coordinates are Required here, though Nillable in Entrega, so a
// customer without a known position has no way to say so: sending 0 and 0 names a real point on
// the equator, not an empty value.
SOAP_CLASS(Cliente, soap::TRemotable,
    (TXSDecimal, Latitude,  Required),
    (TXSDecimal, Longitude, Required),
    (QString,    Nome,      Optional),
    (QString,    Cidade,    Optional),
    (QString,    Codigo,    Optional),
    (QString,    Endereco,  Optional),
    (QString,    Email,     Optional),
    (QString,    Telefone,  Optional),
    (QString,    Cep,       Optional),
    (QString,    Bairro,    Optional));

// Input of ImportarTransportadora. Unidade and Cooperativa are Required flags, so both have to be
// decided for each carrier, while even CNPJ and Nome are Optional in the type. Note that Unidade
// is a bool here but a string in Produto and Item.
SOAP_CLASS(Transportadora, soap::TRemotable,
    (QString, Nome,         Optional),
    (QString, NomeFantasia, Optional),
    (QString, CNPJ,         Optional),
    (QString, Endereco,     Optional),
    (QString, Complemento,  Optional),
    (QString, CEP,          Optional),
    (QString, Cidade,       Optional),
    (QString, Estado,       Optional),
    (QString, Fone,         Optional),
    (QString, Fax,          Optional),
    (QString, Celular,      Optional),
    (QString, Fone2,        Optional),
    (QString, Email,        Optional),
    (QString, Skype,        Optional),
    (QString, Email2,       Optional),
    (QString, EmailsPanico, Optional),
    (QString, Observacoes,  Optional),
    (QString, Website,      Optional),
    (bool,    Unidade,      Required),
    (bool,    Cooperativa,  Required));

// Input of ImportarProduto. Weight, cubage and value may be nil, but Status is Required and has to
// be given with each product.
SOAP_CLASS(Produto, soap::TRemotable,
    (QString,    Codigo,    Optional),
    (QString,    Descricao, Optional),
    (TXSDecimal, Peso,      Nillable),
    (TXSDecimal, Cubagem,   Nillable),
    (TXSDecimal, Valor,     Nillable),
    (QString,    Unidade,   Optional),
    (int,        Status,    Required));

// The SOAP port (document/literal), declared with the type classes; no operation has records.
class SiviraFullWebServiceSoap : public soap::IInvokable {
    // Each entry reads: result, operation, an empty record list, then the parameters in order.
    // Every operation starts with Login and Senha, so each call carries its own credentials and
    // none depends on an earlier Autenticar. GravarLog returns nothing, so its caller gets no
    // Retorno2 to look at. The cancelling operations take both the number IdViagem and the text
    // Identificador for the trip.
    SOAP_INTERFACE(SiviraFullWebServiceSoap, "{E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99}",
        (sgrAdicionarProgramacaoResult, sgrImportarProgramacao, {}, (QString, Login),
            (QString, Senha), (QString, CNPJUnidade), (int, IdUnidade), (programacao, programacao)),
        (sgrAdicionarProgramacaoResult, sgrAdicionarProgramacao, {}, (QString, Login),
            (QString, Senha), (QString, CNPJUnidade), (int, IdUnidade), (programacao, programacao)),
        (sgrCancelaProgramacaoResult2, sgrCancelaProgramacao, {}, (QString, Login),
            (QString, Senha), (QString, CNPJUnidade), (int, IdUnidade), (QString, cdProgramacao),
            (QString, cdMotivoCancelaProg), (QString, dsDetalhamentoCancela), (QString, dsEmail)),
        (sgrEditarProgramacaoResult, sgrEditarProgramacao, {}, (QString, Login), (QString, Senha),
            (QString, CNPJUnidade), (int, IdUnidade), (programacao, programacao)),
        (sgrRetornaReservasClienteResult2, sgrRetornaReservasCliente, {}, (QString, Login),
            (QString, Senha), (QString, CNPJUnidade), (int, IdUnidade), (TXSDateTime, dtInicial),
            (TXSDateTime, dtFinal)),
        (Retorno2, Autenticar, {}, (QString, Login), (QString, Senha)),
        (Retorno2, ImportarViagem, {}, (QString, Login), (QString, Senha), (Viagem, Viagem)),
        (Retorno2, ImportarVendedor, {}, (QString, Login), (QString, Senha), (Pessoa, Vendedor)),
        (Retorno2, ImportarGerente, {}, (QString, Login), (QString, Senha), (Pessoa, Gerente)),
        (Retorno2, ImportarSupervisor, {}, (QString, Login), (QString, Senha),
            (Pessoa, Supervisor)),
        (Retorno2, ImportarPromotor, {}, (QString, Login), (QString, Senha), (Pessoa, Promotor)),
        (Retorno2, ImportarMotorista, {}, (QString, Login), (QString, Senha),
            (Motorista, Motorista)),
        (void, GravarLog, {}, (QString, Login), (QString, Senha), (QString, Texto),
            (QString, Arquivo)),
        (Retorno2, ImportarCliente, {}, (QString, Login), (QString, Senha), (Cliente, Cliente)),
        (Retorno2, ImportarTransportadora, {}, (QString, Login), (QString, Senha),
            (Transportadora, Transportadora)),
        (Retorno2, ImportarProduto, {}, (QString, Login), (QString, Senha), (Produto, Produto)),
        (ArrayOfRetornoDevolucao2, RetornarViagemDevolucao, {}, (QString, Login), (QString, Senha),
            (QString, CNPJEmissor), (bool, viagemFechadas), (bool, viagensCanceladas),
            (int, periodoHoras)),
        (Retorno2, CancelarViagem, {}, (QString, Login), (QString, Senha), (int, IdViagem),
            (QString, Identificador), (QString, Cnpj), (QString, Anomalia)),
        (ArrayOfIndicadores, ConsultaIndicadores, {}, (QString, Login), (QString, Senha),
            (int, IdUnidade), (QString, TipoRetorno), (QString, CNPJTransportadora),
            (TXSDateTime, InicioPeriodo), (TXSDateTime, FimPeriodo)),
        (Retorno2, ImportarRoteiroViagem, {}, (QString, Login), (QString, Senha),
            (RoteiroViagem, Roteiro)),
        (ArrayOfAnomalia2, RetornarAnomalias, {}, (QString, Login), (QString, Senha),
            (QString, CNPJEmissor), (bool, viagemFechadas), (bool, viagensCanceladas),
            (int, periodoHoras)),
        (ArrayOfNotaEntregue2, RetornarNFsEntregues, {}, (QString, Login), (QString, Senha),
            (QString, CNPJEmissor), (bool, viagemFechadas), (int, periodoHoras)),
        (StatusVeiculo2, RetornarStatusVeiculo, {}, (QString, Login), (QString, Senha),
            (QString, Placa)),
        (StatusVeiculo2, ConsultarPlacaDisponivel, {}, (QString, Login), (QString, Senha),
            (QString, Placa)),
        (Retorno2, ImportarViagemFaturada, {}, (QString, Login), (QString, Senha),
            (Viagem, Viagem)),
        (Retorno2, ImportarViagemPlanejada, {}, (QString, Login), (QString, Senha),
            (ViagemPlanejada, ViagemPlanejada)),
        (Retorno2, CancelarViagemPlanejada, {}, (QString, Login), (QString, Senha),
            (int, IdViagem), (QString, Identificador), (QString, Anomalia)));
};

// The operations of the two plain HTTP ports: every parameter a string, results declared with
// the element classes.
#define WSINTEGRACAORAVEX_HTTP_OPERATIONS                                                          \
        (sgrCancelaProgramacaoResult, sgrCancelaProgramacao, {}, (QString, Login),\
            (QString, Senha), (QString, CNPJUnidade), (QString, IdUnidade),\
            (QString, cdProgramacao), (QString, cdMotivoCancelaProg),\
            (QString, dsDetalhamentoCancela), (QString, dsEmail)),\
        (sgrRetornaReservasClienteResult, sgrRetornaReservasCliente, {}, (QString, Login),\
            (QString, Senha), (QString, CNPJUnidade), (QString, IdUnidade), (QString, dtInicial),\
            (QString, dtFinal)),\
        (Retorno, Autenticar, {}, (QString, Login), (QString, Senha)),\
        (void, GravarLog, {}, (QString, Login), (QString, Senha), (QString, Texto),\
            (QString, Arquivo)),\
        (ArrayOfRetornoDevolucao, RetornarViagemDevolucao, {}, (QString, Login), (QString, Senha),\
            (QString, CNPJEmissor), (QString, viagemFechadas), (QString, viagensCanceladas),\
            (QString, periodoHoras)),\
        (Retorno, CancelarViagem, {}, (QString, Login), (QString, Senha), (QString, IdViagem),\
            (QString, Identificador), (QString, Cnpj), (QString, Anomalia)),\
        (ArrayOfAnomalia, RetornarAnomalias, {}, (QString, Login), (QString, Senha),\
            (QString, CNPJEmissor), (QString, viagemFechadas), (QString, viagensCanceladas),\
            (QString, periodoHoras)),\
        (ArrayOfNotaEntregue, RetornarNFsEntregues, {}, (QString, Login), (QString, Senha),\
            (QString, CNPJEmissor), (QString, viagemFechadas), (QString, periodoHoras)),\
        (StatusVeiculo, RetornarStatusVeiculo, {}, (QString, Login), (QString, Senha),\
            (QString, Placa)),\
        (StatusVeiculo, ConsultarPlacaDisponivel, {}, (QString, Login), (QString, Senha),\
            (QString, Placa)),\
        (Retorno, CancelarViagemPlanejada, {}, (QString, Login), (QString, Senha),\
            (QString, IdViagem), (QString, Identificador), (QString, Anomalia))

// The operations that take a record are absent from the HTTP ports, and so is ConsultaIndicadores:
// 11 operations remain of the 27 of the SOAP port. Since the parameters are strings, the caller
// must format numbers, flags and dates itself, for example periodoHoras as "24" where the SOAP
// port takes the int 24.
class SiviraFullWebServiceHttpGet : public soap::IInvokable {
    // The shared macro is passed as one argument and turns into the full list of operations when
    // it is expanded. A change to that list therefore changes both HTTP ports at once.
    SOAP_INTERFACE(SiviraFullWebServiceHttpGet, "{B967EE7D-5068-8102-A688-E873E4CF59D9}",
        WSINTEGRACAORAVEX_HTTP_OPERATIONS);
};

// Has the same operations as the GET port, yet is a separate class with its own GUID, because each
// port is registered as an interface of its own. The two classes are not related, so a pointer to
// one cannot stand in for the other.
class SiviraFullWebServiceHttpPost : public soap::IInvokable {
    SOAP_INTERFACE(SiviraFullWebServiceHttpPost, "{6C49A10C-1583-6431-6EDC-3E776CC236E0}",
        WSINTEGRACAORAVEX_HTTP_OPERATIONS);
};
// clang-format on

// Unit start-up and shut-down: registers the interfaces and types once per load.
void initialization();
void finalization();

} // namespace WSIntegracaoRavex
