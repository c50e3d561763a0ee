#pragma once
// The cargo-insurance endorsement service (averbação) of AT&M: receives CT-e and NF-e documents
// or the data of a shipment, rpc/encoded in ISO-8859-1. Registered at load; nothing in the
// library calls it. Every parameter and result is a string.

#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"

namespace U_AverbacaoSeguroATM {

inline const QString kNamespace = QStringLiteral("urn:ATMWebSvr");

using S = const QString &;

class ATMWebSvrPortType : public soap::IInvokable {
    // clang-format off
    SOAP_INTERFACE(ATMWebSvrPortType, "{7B838219-78E4-EEC2-9CDB-E58C0CBE8435}",
        (averbaCTe, "usuario", "senha", "codatm", "xmlCTe"),
        (averbaCTe20, "usuario", "senha", "codatm", "xmlCTe"),
        (averbaNFe, "usuario", "senha", "codatm", "xmlNFe"),
        (averbaNFe20, "usuario", "senha", "codatm", "xmlNFe"),
        (averbaATM, "usuario", "senha", "codatm", "Serie", "Numero", "UFOrigem", "UFDestino",
         "Urbano", "TipoMercadoria", "ValorMercadoria", "Placa", "CodigoLiberacao",
         "CPFMotorista", "CNPJEmissor", "OCD", "IC", "RI", "TranspProprio", "DataEmissao",
         "TipoDocto", "TipoTransporte", "TipoMovimento", "TaxaRCFDC", "PercursoComplementar",
         "PercursoComplementarTransporte", "PercursoComplementarUFOrigem",
         "PercursoComplementarUFDestino", "RGMotorista", "Ramo", "Filial", "Rastreado", "Escolta",
         "Observacoes", "ValorContainner", "ValorAcessorios", "MeiosProprios", "DataEmbarque",
         "ValorFrete", "ValorDespesas", "ValorImpostos", "ValorLucrosEsperados", "ValorAvarias",
         "CodigoDaMercadoria", "HoraEmbarque", "CEPOrigem", "CEPDestino", "CNPJDDR",
         "MercadoriaNova", "TipoDeViagem"),
        (listaErros, "usuario", "senha", "codatm"),
        (AddBackMail, "usuario", "senha", "codatm", "aplicacao", "assunto", "remetentes",
         "destinatarios", "corpo", "chave", "chaveresp"));
    // clang-format on

public:
    using Self = ATMWebSvrPortType;
    QString averbaCTe(S usuario, S senha, S codatm, S xmlCTe) const
    {
        return call<&Self::averbaCTe>(usuario, senha, codatm, xmlCTe);
    }
    QString averbaCTe20(S usuario, S senha, S codatm, S xmlCTe) const
    {
        return call<&Self::averbaCTe20>(usuario, senha, codatm, xmlCTe);
    }
    QString averbaNFe(S usuario, S senha, S codatm, S xmlNFe) const
    {
        return call<&Self::averbaNFe>(usuario, senha, codatm, xmlNFe);
    }
    QString averbaNFe20(S usuario, S senha, S codatm, S xmlNFe) const
    {
        return call<&Self::averbaNFe20>(usuario, senha, codatm, xmlNFe);
    }
    QString averbaATM(S usuario, S senha, S codatm, S Serie, S Numero, S UFOrigem, S UFDestino,
        S Urbano, S TipoMercadoria, S ValorMercadoria, S Placa, S CodigoLiberacao, S CPFMotorista,
        S CNPJEmissor, S OCD, S IC, S RI, S TranspProprio, S DataEmissao, S TipoDocto,
        S TipoTransporte, S TipoMovimento, S TaxaRCFDC, S PercursoComplementar,
        S PercursoComplementarTransporte, S PercursoComplementarUFOrigem,
        S PercursoComplementarUFDestino, S RGMotorista, S Ramo, S Filial, S Rastreado, S Escolta,
        S Observacoes, S ValorContainner, S ValorAcessorios, S MeiosProprios, S DataEmbarque,
        S ValorFrete, S ValorDespesas, S ValorImpostos, S ValorLucrosEsperados, S ValorAvarias,
        S CodigoDaMercadoria, S HoraEmbarque, S CEPOrigem, S CEPDestino, S CNPJDDR,
        S MercadoriaNova, S TipoDeViagem) const
    {
        return call<&Self::averbaATM>(usuario, senha, codatm, Serie, Numero, UFOrigem, UFDestino,
            Urbano, TipoMercadoria, ValorMercadoria, Placa, CodigoLiberacao, CPFMotorista,
            CNPJEmissor, OCD, IC, RI, TranspProprio, DataEmissao, TipoDocto, TipoTransporte,
            TipoMovimento, TaxaRCFDC, PercursoComplementar, PercursoComplementarTransporte,
            PercursoComplementarUFOrigem, PercursoComplementarUFDestino, RGMotorista, Ramo, Filial,
            Rastreado, Escolta, Observacoes, ValorContainner, ValorAcessorios, MeiosProprios,
            DataEmbarque, ValorFrete, ValorDespesas, ValorImpostos, ValorLucrosEsperados,
            ValorAvarias, CodigoDaMercadoria, HoraEmbarque, CEPOrigem, CEPDestino, CNPJDDR,
            MercadoriaNova, TipoDeViagem);
    }
    QString listaErros(S usuario, S senha, S codatm) const
    {
        return call<&Self::listaErros>(usuario, senha, codatm);
    }
    QString AddBackMail(S usuario, S senha, S codatm, S aplicacao, S assunto, S remetentes,
        S destinatarios, S corpo, S chave, S chaveresp) const
    {
        return call<&Self::AddBackMail>(usuario, senha, codatm, aplicacao, assunto, remetentes,
            destinatarios, corpo, chave, chaveresp);
    }
};

void initialization();
void finalization();

} // namespace U_AverbacaoSeguroATM
