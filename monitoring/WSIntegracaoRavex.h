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
SOAP_CLASS(ReturnDataset2, soap::TRemotable,   // unrelated to ReturnDataset, same XML name
    (TXMLData, schema, Required));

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

SOAP_CLASS(sgrRetornaReservasCliente, soap::TRemotable,
    (ArrayOfTable1, Table, Optional));
SOAP_CLASS(sgrRetornaReservasClienteResult2, soap::TRemotable,
    (sgrRetornaReservasCliente, sgrRetornaReservasCliente, Optional));
SOAP_CLASS(sgrRetornaReservasClienteResult, sgrRetornaReservasClienteResult2);

SOAP_CLASS(sgrAdicionarProgramacaoResult, soap::TRemotable,
    (int,           ReturnID,          Required),
    (QString,       ReturnDescription, Optional),
    (ReturnDataset, ReturnDataset,     Optional));

SOAP_CLASS(Retorno2, soap::TRemotable,
    (int,     Id,            Required),
    (QString, Mensagem,      Optional),
    (QString, Identificador, Optional));
SOAP_CLASS(Retorno, Retorno2);

SOAP_CLASS(sgrCancelaProgramacaoResult2, soap::TRemotable,
    (int,     Codigo,   Required),
    (QString, Mensagem, Optional));
SOAP_CLASS(sgrCancelaProgramacaoResult, sgrCancelaProgramacaoResult2);

SOAP_CLASS(sgrEditarProgramacaoResult, soap::TRemotable,
    (int,            ReturnID,          Required),
    (QString,        ReturnDescription, Optional),
    (ReturnDataset2, ReturnDataset,     Optional));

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
SOAP_ARRAY(ArrayOfDestinatarioProgramacao, DestinatarioProgramacao);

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
SOAP_ARRAY(ArrayOfAnomalia2, Anomalia); // SOAP port
SOAP_ARRAY(ArrayOfAnomalia, Anomalia);  // HTTP ports

SOAP_CLASS(CoordenadaRoteiro, soap::TRemotable,
    (TXSDecimal, Latitude,  Required),
    (TXSDecimal, Longitude, Required),
    (int,        Orderm,    Required));
SOAP_ARRAY(ArrayOfCoordenadaRoteiro, CoordenadaRoteiro);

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

SOAP_CLASS(RoteiroViagem, soap::TRemotable,
    (QString,                  Identificador, Optional),
    (QString,                  Placa,         Optional),
    (ArrayOfCoordenadaRoteiro, Coordenadas,   Optional),
    (QString,                  Observacoes,   Optional));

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

SOAP_CLASS(StatusVeiculo2, soap::TRemotable,
    (QString, Placa,        Optional),
    (QString, Status,       Optional),
    (int,     CodigoStatus, Required));
SOAP_CLASS(StatusVeiculo, StatusVeiculo2);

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
SOAP_ARRAY(ArrayOfNotaEntregue2, NotaEntregue); // SOAP port
SOAP_ARRAY(ArrayOfNotaEntregue, NotaEntregue);  // HTTP ports

SOAP_CLASS(Pessoa, soap::TRemotable,
    (QString, Cargo,   Optional),
    (QString, Celular, Optional),
    (QString, Codigo,  Optional),
    (QString, Email,   Optional),
    (QString, Fone,    Optional),
    (QString, Nome,    Optional));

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
SOAP_ARRAY(ArrayOfRetornoDevolucao2, RetornoDevolucao); // SOAP port
SOAP_ARRAY(ArrayOfRetornoDevolucao, RetornoDevolucao);  // HTTP ports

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

SOAP_CLASS(Produto, soap::TRemotable,
    (QString,    Codigo,    Optional),
    (QString,    Descricao, Optional),
    (TXSDecimal, Peso,      Nillable),
    (TXSDecimal, Cubagem,   Nillable),
    (TXSDecimal, Valor,     Nillable),
    (QString,    Unidade,   Optional),
    (int,        Status,    Required));

using Result = std::unique_ptr<Retorno2>;

// The SOAP port (document/literal), declared with the type classes.
class SiviraFullWebServiceSoap : public soap::IInvokable {
    SOAP_INTERFACE(SiviraFullWebServiceSoap, "{E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99}",
        (sgrImportarProgramacao, "Login", "Senha", "CNPJUnidade", "IdUnidade", "programacao"),
        (sgrAdicionarProgramacao, "Login", "Senha", "CNPJUnidade", "IdUnidade", "programacao"),
        (sgrCancelaProgramacao, "Login", "Senha", "CNPJUnidade", "IdUnidade", "cdProgramacao",
         "cdMotivoCancelaProg", "dsDetalhamentoCancela", "dsEmail"),
        (sgrEditarProgramacao, "Login", "Senha", "CNPJUnidade", "IdUnidade", "programacao"),
        (sgrRetornaReservasCliente, "Login", "Senha", "CNPJUnidade", "IdUnidade", "dtInicial",
         "dtFinal"),
        (Autenticar, "Login", "Senha"),
        (ImportarViagem, "Login", "Senha", "Viagem"),
        (ImportarVendedor, "Login", "Senha", "Vendedor"),
        (ImportarGerente, "Login", "Senha", "Gerente"),
        (ImportarSupervisor, "Login", "Senha", "Supervisor"),
        (ImportarPromotor, "Login", "Senha", "Promotor"),
        (ImportarMotorista, "Login", "Senha", "Motorista"),
        (GravarLog, "Login", "Senha", "Texto", "Arquivo"),
        (ImportarCliente, "Login", "Senha", "Cliente"),
        (ImportarTransportadora, "Login", "Senha", "Transportadora"),
        (ImportarProduto, "Login", "Senha", "Produto"),
        (RetornarViagemDevolucao, "Login", "Senha", "CNPJEmissor", "viagemFechadas",
         "viagensCanceladas", "periodoHoras"),
        (CancelarViagem, "Login", "Senha", "IdViagem", "Identificador", "Cnpj", "Anomalia"),
        (ConsultaIndicadores, "Login", "Senha", "IdUnidade", "TipoRetorno", "CNPJTransportadora",
         "InicioPeriodo", "FimPeriodo"),
        (ImportarRoteiroViagem, "Login", "Senha", "Roteiro"),
        (RetornarAnomalias, "Login", "Senha", "CNPJEmissor", "viagemFechadas",
         "viagensCanceladas", "periodoHoras"),
        (RetornarNFsEntregues, "Login", "Senha", "CNPJEmissor", "viagemFechadas", "periodoHoras"),
        (RetornarStatusVeiculo, "Login", "Senha", "Placa"),
        (ConsultarPlacaDisponivel, "Login", "Senha", "Placa"),
        (ImportarViagemFaturada, "Login", "Senha", "Viagem"),
        (ImportarViagemPlanejada, "Login", "Senha", "ViagemPlanejada"),
        (CancelarViagemPlanejada, "Login", "Senha", "IdViagem", "Identificador", "Anomalia"));

public:
    using Self = SiviraFullWebServiceSoap;
    std::unique_ptr<sgrAdicionarProgramacaoResult>
    sgrImportarProgramacao(const QString &Login, const QString &Senha, const QString &CNPJUnidade,
                           int IdUnidade, const programacao *programacao) const
    {
        return call<&Self::sgrImportarProgramacao>(Login, Senha, CNPJUnidade, IdUnidade,
                                                   programacao);
    }
    std::unique_ptr<sgrAdicionarProgramacaoResult>
    sgrAdicionarProgramacao(const QString &Login, const QString &Senha, const QString &CNPJUnidade,
                            int IdUnidade, const programacao *programacao) const
    {
        return call<&Self::sgrAdicionarProgramacao>(Login, Senha, CNPJUnidade, IdUnidade,
                                                    programacao);
    }
    std::unique_ptr<sgrCancelaProgramacaoResult2>
    sgrCancelaProgramacao(const QString &Login, const QString &Senha, const QString &CNPJUnidade,
                          int IdUnidade, const QString &cdProgramacao,
                          const QString &cdMotivoCancelaProg, const QString &dsDetalhamentoCancela,
                          const QString &dsEmail) const
    {
        return call<&Self::sgrCancelaProgramacao>(Login, Senha, CNPJUnidade, IdUnidade,
                                                  cdProgramacao, cdMotivoCancelaProg,
                                                  dsDetalhamentoCancela, dsEmail);
    }
    std::unique_ptr<sgrEditarProgramacaoResult>
    sgrEditarProgramacao(const QString &Login, const QString &Senha, const QString &CNPJUnidade,
                         int IdUnidade, const programacao *programacao) const
    {
        return call<&Self::sgrEditarProgramacao>(Login, Senha, CNPJUnidade, IdUnidade,
                                                 programacao);
    }
    std::unique_ptr<sgrRetornaReservasClienteResult2>
    sgrRetornaReservasCliente(const QString &Login, const QString &Senha,
                              const QString &CNPJUnidade, int IdUnidade,
                              const TXSDateTime *dtInicial, const TXSDateTime *dtFinal) const
    {
        return call<&Self::sgrRetornaReservasCliente>(Login, Senha, CNPJUnidade, IdUnidade,
                                                      dtInicial, dtFinal);
    }
    Result Autenticar(const QString &Login, const QString &Senha) const
    {
        return call<&Self::Autenticar>(Login, Senha);
    }
    Result ImportarViagem(const QString &Login, const QString &Senha, const Viagem *Viagem) const
    {
        return call<&Self::ImportarViagem>(Login, Senha, Viagem);
    }
    Result ImportarVendedor(const QString &Login, const QString &Senha, const Pessoa *Vendedor) const
    {
        return call<&Self::ImportarVendedor>(Login, Senha, Vendedor);
    }
    Result ImportarGerente(const QString &Login, const QString &Senha, const Pessoa *Gerente) const
    {
        return call<&Self::ImportarGerente>(Login, Senha, Gerente);
    }
    Result ImportarSupervisor(const QString &Login, const QString &Senha,
                              const Pessoa *Supervisor) const
    {
        return call<&Self::ImportarSupervisor>(Login, Senha, Supervisor);
    }
    Result ImportarPromotor(const QString &Login, const QString &Senha, const Pessoa *Promotor) const
    {
        return call<&Self::ImportarPromotor>(Login, Senha, Promotor);
    }
    Result ImportarMotorista(const QString &Login, const QString &Senha,
                             const Motorista *Motorista) const
    {
        return call<&Self::ImportarMotorista>(Login, Senha, Motorista);
    }
    void GravarLog(const QString &Login, const QString &Senha, const QString &Texto,
                   const QString &Arquivo) const
    {
        call<&Self::GravarLog>(Login, Senha, Texto, Arquivo);
    }
    Result ImportarCliente(const QString &Login, const QString &Senha, const Cliente *Cliente) const
    {
        return call<&Self::ImportarCliente>(Login, Senha, Cliente);
    }
    Result ImportarTransportadora(const QString &Login, const QString &Senha,
                                  const Transportadora *Transportadora) const
    {
        return call<&Self::ImportarTransportadora>(Login, Senha, Transportadora);
    }
    Result ImportarProduto(const QString &Login, const QString &Senha, const Produto *Produto) const
    {
        return call<&Self::ImportarProduto>(Login, Senha, Produto);
    }
    ArrayOfRetornoDevolucao2 RetornarViagemDevolucao(const QString &Login, const QString &Senha,
                                                     const QString &CNPJEmissor, bool viagemFechadas,
                                                     bool viagensCanceladas, int periodoHoras) const
    {
        return call<&Self::RetornarViagemDevolucao>(Login, Senha, CNPJEmissor, viagemFechadas,
                                                    viagensCanceladas, periodoHoras);
    }
    Result CancelarViagem(const QString &Login, const QString &Senha, int IdViagem,
                          const QString &Identificador, const QString &Cnpj,
                          const QString &Anomalia) const
    {
        return call<&Self::CancelarViagem>(Login, Senha, IdViagem, Identificador, Cnpj, Anomalia);
    }
    ArrayOfIndicadores ConsultaIndicadores(const QString &Login, const QString &Senha,
                                           int IdUnidade, const QString &TipoRetorno,
                                           const QString &CNPJTransportadora,
                                           const TXSDateTime *InicioPeriodo,
                                           const TXSDateTime *FimPeriodo) const
    {
        return call<&Self::ConsultaIndicadores>(Login, Senha, IdUnidade, TipoRetorno,
                                                CNPJTransportadora, InicioPeriodo, FimPeriodo);
    }
    Result ImportarRoteiroViagem(const QString &Login, const QString &Senha,
                                 const RoteiroViagem *Roteiro) const
    {
        return call<&Self::ImportarRoteiroViagem>(Login, Senha, Roteiro);
    }
    ArrayOfAnomalia2 RetornarAnomalias(const QString &Login, const QString &Senha,
                                       const QString &CNPJEmissor, bool viagemFechadas,
                                       bool viagensCanceladas, int periodoHoras) const
    {
        return call<&Self::RetornarAnomalias>(Login, Senha, CNPJEmissor, viagemFechadas,
                                              viagensCanceladas, periodoHoras);
    }
    ArrayOfNotaEntregue2 RetornarNFsEntregues(const QString &Login, const QString &Senha,
                                              const QString &CNPJEmissor, bool viagemFechadas,
                                              int periodoHoras) const
    {
        return call<&Self::RetornarNFsEntregues>(Login, Senha, CNPJEmissor, viagemFechadas,
                                                 periodoHoras);
    }
    std::unique_ptr<StatusVeiculo2> RetornarStatusVeiculo(const QString &Login, const QString &Senha,
                                                          const QString &Placa) const
    {
        return call<&Self::RetornarStatusVeiculo>(Login, Senha, Placa);
    }
    std::unique_ptr<StatusVeiculo2> ConsultarPlacaDisponivel(const QString &Login,
                                                             const QString &Senha,
                                                             const QString &Placa) const
    {
        return call<&Self::ConsultarPlacaDisponivel>(Login, Senha, Placa);
    }
    Result ImportarViagemFaturada(const QString &Login, const QString &Senha,
                                  const Viagem *Viagem) const
    {
        return call<&Self::ImportarViagemFaturada>(Login, Senha, Viagem);
    }
    Result ImportarViagemPlanejada(const QString &Login, const QString &Senha,
                                   const ViagemPlanejada *ViagemPlanejada) const
    {
        return call<&Self::ImportarViagemPlanejada>(Login, Senha, ViagemPlanejada);
    }
    Result CancelarViagemPlanejada(const QString &Login, const QString &Senha, int IdViagem,
                                   const QString &Identificador, const QString &Anomalia) const
    {
        return call<&Self::CancelarViagemPlanejada>(Login, Senha, IdViagem, Identificador,
                                                    Anomalia);
    }
};

// The operations of the two plain HTTP ports: every parameter a string, results declared with
// the element classes.
#define WSINTEGRACAORAVEX_HTTP_OPERATIONS                                                        \
    (sgrCancelaProgramacao, "Login", "Senha", "CNPJUnidade", "IdUnidade", "cdProgramacao",       \
     "cdMotivoCancelaProg", "dsDetalhamentoCancela", "dsEmail"),                                 \
    (sgrRetornaReservasCliente, "Login", "Senha", "CNPJUnidade", "IdUnidade", "dtInicial",       \
     "dtFinal"),                                                                                 \
    (Autenticar, "Login", "Senha"),                                                              \
    (GravarLog, "Login", "Senha", "Texto", "Arquivo"),                                           \
    (RetornarViagemDevolucao, "Login", "Senha", "CNPJEmissor", "viagemFechadas",                 \
     "viagensCanceladas", "periodoHoras"),                                                       \
    (CancelarViagem, "Login", "Senha", "IdViagem", "Identificador", "Cnpj", "Anomalia"),         \
    (RetornarAnomalias, "Login", "Senha", "CNPJEmissor", "viagemFechadas", "viagensCanceladas",  \
     "periodoHoras"),                                                                            \
    (RetornarNFsEntregues, "Login", "Senha", "CNPJEmissor", "viagemFechadas", "periodoHoras"),   \
    (RetornarStatusVeiculo, "Login", "Senha", "Placa"),                                          \
    (ConsultarPlacaDisponivel, "Login", "Senha", "Placa"),                                       \
    (CancelarViagemPlanejada, "Login", "Senha", "IdViagem", "Identificador", "Anomalia")

// The methods are the same on both ports.
template <class Port> class SiviraFullWebServiceHttp : public soap::IInvokable {
public:
    static const soap::InterfaceMeta &soapInterface() { return Port::soapInterface(); }
    std::unique_ptr<sgrCancelaProgramacaoResult>
    sgrCancelaProgramacao(const QString &Login, const QString &Senha, const QString &CNPJUnidade,
                          const QString &IdUnidade, const QString &cdProgramacao,
                          const QString &cdMotivoCancelaProg, const QString &dsDetalhamentoCancela,
                          const QString &dsEmail) const
    {
        return call<&Port::sgrCancelaProgramacao>(Login, Senha, CNPJUnidade, IdUnidade,
                                                  cdProgramacao, cdMotivoCancelaProg,
                                                  dsDetalhamentoCancela, dsEmail);
    }
    std::unique_ptr<sgrRetornaReservasClienteResult>
    sgrRetornaReservasCliente(const QString &Login, const QString &Senha,
                              const QString &CNPJUnidade, const QString &IdUnidade,
                              const QString &dtInicial, const QString &dtFinal) const
    {
        return call<&Port::sgrRetornaReservasCliente>(Login, Senha, CNPJUnidade, IdUnidade,
                                                      dtInicial, dtFinal);
    }
    std::unique_ptr<Retorno> Autenticar(const QString &Login, const QString &Senha) const
    {
        return call<&Port::Autenticar>(Login, Senha);
    }
    void GravarLog(const QString &Login, const QString &Senha, const QString &Texto,
                   const QString &Arquivo) const
    {
        call<&Port::GravarLog>(Login, Senha, Texto, Arquivo);
    }
    ArrayOfRetornoDevolucao RetornarViagemDevolucao(const QString &Login, const QString &Senha,
                                                    const QString &CNPJEmissor,
                                                    const QString &viagemFechadas,
                                                    const QString &viagensCanceladas,
                                                    const QString &periodoHoras) const
    {
        return call<&Port::RetornarViagemDevolucao>(Login, Senha, CNPJEmissor, viagemFechadas,
                                                    viagensCanceladas, periodoHoras);
    }
    std::unique_ptr<Retorno> CancelarViagem(const QString &Login, const QString &Senha,
                                            const QString &IdViagem, const QString &Identificador,
                                            const QString &Cnpj, const QString &Anomalia) const
    {
        return call<&Port::CancelarViagem>(Login, Senha, IdViagem, Identificador, Cnpj, Anomalia);
    }
    ArrayOfAnomalia RetornarAnomalias(const QString &Login, const QString &Senha,
                                      const QString &CNPJEmissor, const QString &viagemFechadas,
                                      const QString &viagensCanceladas,
                                      const QString &periodoHoras) const
    {
        return call<&Port::RetornarAnomalias>(Login, Senha, CNPJEmissor, viagemFechadas,
                                              viagensCanceladas, periodoHoras);
    }
    ArrayOfNotaEntregue RetornarNFsEntregues(const QString &Login, const QString &Senha,
                                             const QString &CNPJEmissor,
                                             const QString &viagemFechadas,
                                             const QString &periodoHoras) const
    {
        return call<&Port::RetornarNFsEntregues>(Login, Senha, CNPJEmissor, viagemFechadas,
                                                 periodoHoras);
    }
    std::unique_ptr<StatusVeiculo> RetornarStatusVeiculo(const QString &Login, const QString &Senha,
                                                         const QString &Placa) const
    {
        return call<&Port::RetornarStatusVeiculo>(Login, Senha, Placa);
    }
    std::unique_ptr<StatusVeiculo> ConsultarPlacaDisponivel(const QString &Login,
                                                            const QString &Senha,
                                                            const QString &Placa) const
    {
        return call<&Port::ConsultarPlacaDisponivel>(Login, Senha, Placa);
    }
    std::unique_ptr<Retorno> CancelarViagemPlanejada(const QString &Login, const QString &Senha,
                                                     const QString &IdViagem,
                                                     const QString &Identificador,
                                                     const QString &Anomalia) const
    {
        return call<&Port::CancelarViagemPlanejada>(Login, Senha, IdViagem, Identificador,
                                                    Anomalia);
    }
};

class SiviraFullWebServiceHttpGet : public SiviraFullWebServiceHttp<SiviraFullWebServiceHttpGet> {
    SOAP_INTERFACE(SiviraFullWebServiceHttpGet, "{B967EE7D-5068-8102-A688-E873E4CF59D9}",
                   WSINTEGRACAORAVEX_HTTP_OPERATIONS);
};

class SiviraFullWebServiceHttpPost
    : public SiviraFullWebServiceHttp<SiviraFullWebServiceHttpPost> {
    SOAP_INTERFACE(SiviraFullWebServiceHttpPost, "{6C49A10C-1583-6431-6EDC-3E776CC236E0}",
                   WSINTEGRACAORAVEX_HTTP_OPERATIONS);
    // clang-format on
};

// Unit start-up and shut-down: registers the interfaces and types once per load.
void initialization();
void finalization();

} // namespace WSIntegracaoRavex
