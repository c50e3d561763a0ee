/*
 * Registers the test binding's interfaces and types with the SOAP runtime and builds the order
 * that tests send. The header only declares the classes; their XML names and namespaces are tied
 * to them here.
 */
#include "tests/platform/soap/LojaBinding.h"

using namespace Qt::StringLiterals;

namespace Loja {

void initialization()
{
    using namespace soap;
    registerInterface<ILoja>(
        kService, u"utf-8"_s, kService + u"ILoja/%operationName%"_s, ioDocument);
    registerInterface<ILojaRpc>(kRpc, u"ISO-8859-1"_s, kRpc + u"#%operationName%"_s, 0);

    // Where the C++ name differs from the schema's, the second argument gives the schema's: Item2
    // is registered as "Item".
    registerTypes({
        xsInfo<ArrayOfint>(kArrays),
        xsInfo<ArrayOfstring>(kArrays),
        xsInfo<Situacao>(kModelo),
        xsInfo<ArrayOfItem>(kModelo),
        xsClass<Endereco2>(kEndereco, u"Endereco"_s),
        xsClass<Endereco>(kEndereco),
        xsClass<Item2>(kModelo, u"Item"_s),
        xsClass<Item>(kModelo),
        xsClass<Pedido2>(kModelo, u"Pedido"_s),
        itemName<Pedido2>("Itens", u"Item"_s), // Numeros: its items' own name, "int"
        xsClass<Pedido>(kModelo),
        xsClass<Reserva2>(kModelo, u"Reserva"_s),
        xsClass<RetornoOfPedido2>(kRetorno, u"RetornoOfPedidoabc123"_s),
        xsClass<RetornoOfPedido>(kRetorno, u"RetornoOfPedidoabc123"_s),
    });
}

std::unique_ptr<Pedido2> sampleOrder()
{
    // Ativo and Codigo are assigned the values false and 0, which is not the same as leaving them
    // unset, as Arquivo, Tags and Urgente are.
    auto p = std::make_unique<Pedido2>();
    p->Ativo = false;
    p->Cliente = u"José & Filhos <Ltda>"_s;
    p->Codigo = 0;
    // The offset is in minutes: -180 is three hours behind UTC, with 250 milliseconds in the time.
    p->Data = std::make_unique<soap::TXSDateTime>(
        QDate(2024, 5, 1), QTime(8, 30, 0, 250), soap::TXSDateTime::Zone::Offset, -180);
    auto e = std::make_unique<Endereco2>();
    e->Rua = u"Rua São João"_s;
    p->Endereco = std::move(e);
    p->Id = 7;
    ArrayOfItem itens;
    auto i1 = std::make_unique<Item2>();
    i1->Codigo = u"A1"_s;
    i1->Quantidade = soap::decimal(u"1.50"_s);
    itens.push_back(std::move(i1));
    itens.push_back(std::make_unique<Item>()); // an element-class item, nothing assigned
    p->Itens = std::move(itens);
    p->Numeros = ArrayOfint { 3, 1 };
    p->Situacao = Situacao::Situação;
    p->Total = nullptr; // assigned no object: nil
    p->Valor = QVariant(42);
    return p;
}

} // namespace Loja
