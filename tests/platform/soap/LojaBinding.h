/*
 * Declares, through the runtime's macros, the data classes and interfaces that the SOAP tests call
 * and compare. The classes come first because the interfaces use them as parameters and results,
 * and a class has to follow the ones it derives from or holds. Declaring is not enough for a call:
 * initialization() ties ILoja, ILojaRpc and the types to their namespaces, and has to run before
 * they are used.
 */
#pragma once
// A small binding that uses every kind of member the runtime knows, in a document/literal
// interface (WCF-like namespaces) and an rpc/encoded one (ISO-8859-1).

#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"
#include "soap/ReadOrder.h"
#include "soap/Registry.h"
#include "soap/Remotable.h"

namespace Loja {

using namespace Qt::StringLiterals;

inline const QString kService = QStringLiteral("http://tempuri.org/");
inline const QString kModelo
    = QStringLiteral("http://schemas.datacontract.org/2004/07/Loja.Modelo");
// Apart from kModelo, so that an order holds a member whose type comes from another namespace.
inline const QString kEndereco
    = QStringLiteral("http://schemas.datacontract.org/2004/07/Loja.Endereco");
inline const QString kRetorno
    = QStringLiteral("http://schemas.datacontract.org/2004/07/ZUD.WebService");
inline const QString kArrays
    = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
// Serves both as the rpc interface's namespace and as the start of its action, "urn:LojaRpc#"
// followed by the operation's name.
inline const QString kRpc = QStringLiteral("urn:LojaRpc");

// clang-format off
SOAP_ENUM(Situacao, Aberto, Fechado, Situação);

// The class with the 2 carries the members; the one without it derives from it and adds none. The
// same pairing is used for Item, Pedido and RetornoOfPedido.
SOAP_CLASS(Endereco2, soap::TRemotable,
    (QString, Rua,    soap::Optional | soap::Nillable),
    (int,     Numero, soap::Optional));
SOAP_CLASS(Endereco, Endereco2);

SOAP_CLASS(Item2, soap::TRemotable,
    (QString,          Codigo,     soap::Optional | soap::Nillable),
    (double,           Preco,      soap::Optional),
    (soap::TXSDecimal, Quantidade, soap::Optional));
SOAP_CLASS(Item, Item2);

// Holds its items by owning pointers to Item2, so an Item can stand in the list too, as
// sampleOrder shows. The lists of int and QString below hold plain values.
SOAP_ARRAY(ArrayOfItem, Item2);
SOAP_ARRAY(ArrayOfint, int);
SOAP_ARRAY(ArrayOfstring, QString);

// Id is the only required member. The Nullable members sit next to plain ones of the same type,
// such as Prioridade and Codigo, so that both the nil and the ordinary form of a type are covered.
SOAP_CLASS(Pedido2, soap::TRemotable,
    (bool,              Ativo,    soap::Optional),
    (QByteArray,        Arquivo,  soap::Optional),
    (QString,           Cliente,  soap::Optional | soap::Nillable),
    (int,               Codigo,   soap::Optional),
    (soap::TXSDateTime, Data,     soap::Optional),
    (Endereco2,         Endereco, soap::Optional | soap::Nillable),
    (qint64,            Id,       soap::Required),
    (ArrayOfItem,       Itens,    soap::Optional | soap::Nillable),
    (ArrayOfint,        Numeros,  soap::Optional | soap::Nillable),
    (soap::Nullable<int>, Prioridade, soap::Optional | soap::Nillable),
    (Situacao,          Situacao, soap::Optional),
    (soap::Nullable<Situacao>, SituacaoAnterior, soap::Optional | soap::Nillable),
    (ArrayOfstring,     Tags,     soap::Optional | soap::Nillable),
    (soap::TXSDecimal,  Total,    soap::Optional | soap::Nillable),
    (soap::Nullable<bool>, Urgente, soap::Optional | soap::Nillable),
    (soap::Variant,     Valor,    soap::Optional | soap::Nillable));
SOAP_CLASS(Pedido, Pedido2);

// The result of both Gravar and Listar, with the order itself in Objeto, which may be nil.
SOAP_CLASS(RetornoOfPedido2, soap::TRemotable,
    (int,     CodigoMensagem, soap::Optional),
    (QString, DataRetorno,    soap::Optional | soap::Nillable),
    (QString, Mensagem,       soap::Optional | soap::Nillable),
    (Pedido2, Objeto,         soap::Optional | soap::Nillable),
    (bool,    Status,         soap::Optional));
SOAP_CLASS(RetornoOfPedido, RetornoOfPedido2);

// A record whose members an answer must carry, in this order (a data contract's required
// members).
SOAP_CLASS(Reserva2, soap::TRemotable,
    (QString,           Referencia, soap::Nillable | soap::InSequence),
    (int,               Modo,       soap::InSequence),
    (soap::TXSDateTime, Data,       soap::DefaultWhenUnset | soap::InSequence),
    (QString,           Nota,       soap::Optional | soap::Nillable));

// Shared by the two operations that return an order. It has to stay below kRetorno, since
// constants at this level are initialised in the order they are defined.
inline const soap::MethodInfo kRetornoResult
    = soap::method(soap::Optional | soap::Nillable, soap::param(kRetorno, soap::Nillable));

// The order of the operations matters to LargeAnswersTest, which takes Listar as number 1,
// counting from 0. The operations cover object, list, text and nil parameters, results that are
// void, and one without any parameter.
class ILoja : public soap::IInvokable {
    SOAP_INTERFACE(ILoja, "{6A1D6D0E-7F1B-4C59-9E2A-1B2C3D4E5F60}",
        (RetornoOfPedido2, Gravar, kRetornoResult,
            (Pedido2, pedido, soap::param(kModelo, soap::Nillable)),
            (QString, token)),
        (RetornoOfPedido2, Listar, kRetornoResult,
            (int,        inicio),
            (ArrayOfint, codigos, soap::list(kArrays, u"int"_s, soap::Nillable))),
        (void, Ping, {}),
        (QString, Eco, {}, (QString, texto)),
        (Reserva2, Reservar, {}, (QString, codigo)),
        (void, Anotar, {},
            (QString,             nota,       soap::param(soap::Nillable)),
            (soap::Nullable<int>, prioridade, soap::param(soap::Nillable)),
            (soap::TXSDecimal,    peso,       soap::param(soap::Nillable))));
};

// Its parameters carry no extra description, unlike those of ILoja. Eco exists in both interfaces,
// so the same call can be made in either style.
class ILojaRpc : public soap::IInvokable {
    SOAP_INTERFACE(ILojaRpc, "{0C7B1E52-88F4-4D0B-A5A9-3E0D2C1B4A99}",
        (Endereco2, Consultar, {},
            (QString, nome), (int, codigo), (Endereco2, endereco), (ArrayOfstring, tags)),
        (QString, Eco, {}, (QString, texto)),
        (soap::Variant, Valor, {}, (QString, chave)));
};

// An interface nobody registers.
class INaoRegistrada : public soap::IInvokable {
    // It has an identifier like the others, but initialization() leaves it out, so a look-up in
    // the registry finds nothing for it.
    SOAP_INTERFACE(INaoRegistrada, "{11111111-2222-3333-4444-555555555555}", (void, Ping, {}));
};
// clang-format on

void initialization();

// An order with every kind of member assigned, nil and element-class items included.
std::unique_ptr<Pedido2> sampleOrder();

} // namespace Loja
