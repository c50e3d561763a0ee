#pragma once
// The cargo-insurance endorsement service (averbação) of AT&M: receives CT-e and NF-e documents
// or the data of a shipment, rpc/encoded in ISO-8859-1. Registered at load; nothing in the
// library calls it. Every parameter and result is a string.

#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"

namespace U_AverbacaoSeguroATM {

inline const QString kNamespace = QStringLiteral("urn:ATMWebSvr");

using S = QString; // every parameter and result is a string

class ATMWebSvrPortType : public soap::IInvokable {
    // clang-format off
    SOAP_INTERFACE(ATMWebSvrPortType, "{7B838219-78E4-EEC2-9CDB-E58C0CBE8435}",
        (QString, averbaCTe, {}, (S, usuario), (S, senha), (S, codatm), (S, xmlCTe)),
        (QString, averbaCTe20, {}, (S, usuario), (S, senha), (S, codatm), (S, xmlCTe)),
        (QString, averbaNFe, {}, (S, usuario), (S, senha), (S, codatm), (S, xmlNFe)),
        (QString, averbaNFe20, {}, (S, usuario), (S, senha), (S, codatm), (S, xmlNFe)),
        (QString, averbaATM, {}, (S, usuario), (S, senha), (S, codatm), (S, Serie), (S, Numero),
            (S, UFOrigem), (S, UFDestino), (S, Urbano), (S, TipoMercadoria), (S, ValorMercadoria),
            (S, Placa), (S, CodigoLiberacao), (S, CPFMotorista), (S, CNPJEmissor), (S, OCD),
            (S, IC), (S, RI), (S, TranspProprio), (S, DataEmissao), (S, TipoDocto),
            (S, TipoTransporte), (S, TipoMovimento), (S, TaxaRCFDC), (S, PercursoComplementar),
            (S, PercursoComplementarTransporte), (S, PercursoComplementarUFOrigem),
            (S, PercursoComplementarUFDestino), (S, RGMotorista), (S, Ramo), (S, Filial),
            (S, Rastreado), (S, Escolta), (S, Observacoes), (S, ValorContainner),
            (S, ValorAcessorios), (S, MeiosProprios), (S, DataEmbarque), (S, ValorFrete),
            (S, ValorDespesas), (S, ValorImpostos), (S, ValorLucrosEsperados), (S, ValorAvarias),
            (S, CodigoDaMercadoria), (S, HoraEmbarque), (S, CEPOrigem), (S, CEPDestino),
            (S, CNPJDDR), (S, MercadoriaNova), (S, TipoDeViagem)),
        (QString, listaErros, {}, (S, usuario), (S, senha), (S, codatm)),
        (QString, AddBackMail, {}, (S, usuario), (S, senha), (S, codatm), (S, aplicacao),
            (S, assunto), (S, remetentes), (S, destinatarios), (S, corpo), (S, chave),
            (S, chaveresp)));
    // clang-format on
};

void initialization();
void finalization();

} // namespace U_AverbacaoSeguroATM
