#include "tests/platform/soap/LojaBinding.h"

using namespace Qt::StringLiterals;

namespace Loja {

void initialization()
{
    using namespace soap;
    auto &inv = InvRegistry();
    const InterfaceMeta &loja = ILoja::soapInterface();
    inv.RegisterInterface(loja, kService, QStringLiteral("utf-8"));
    inv.RegisterDefaultSOAPAction(loja, kService + QStringLiteral("ILoja/%operationName%"));
    inv.RegisterInvokeOptions(loja, ioDocument);
    inv.RegisterMethodInfo(
        loja, QStringLiteral("Gravar"), {}, returnNameOption(QStringLiteral("GravarResult")), 5);
    inv.RegisterParamInfo(loja, QStringLiteral("Gravar"), QStringLiteral("pedido"), {},
        namespaceOption(kModelo), Nillable);
    inv.RegisterParamInfo(loja, QStringLiteral("Gravar"), QStringLiteral("GravarResult"), {},
        namespaceOption(kRetorno), Nillable);
    inv.RegisterMethodInfo(
        loja, QStringLiteral("Listar"), {}, returnNameOption(QStringLiteral("ListarResult")), 5);
    inv.RegisterParamInfo(loja, QStringLiteral("Listar"), QStringLiteral("codigos"), {},
        namespaceOption(kArrays, QStringLiteral("int")), Nillable);
    inv.RegisterParamInfo(loja, QStringLiteral("Listar"), QStringLiteral("ListarResult"), {},
        namespaceOption(kRetorno), Nillable);

    registerInterface<ILojaRpc>(
        kRpc, QStringLiteral("ISO-8859-1"), kRpc + QStringLiteral("#%operationName%"), 0);

    registerTypes({
        xsInfo<ArrayOfint>(kArrays),
        xsInfo<ArrayOfstring>(kArrays),
        xsInfo<Situacao>(kModelo),
        xsInfo<ArrayOfItem>(kModelo),
        xsClass<Endereco2>(kEndereco, QStringLiteral("Endereco")),
        xsClass<Endereco>(kEndereco),
        xsClass<Item2>(kModelo, QStringLiteral("Item")),
        xsClass<Item>(kModelo),
        xsClass<Pedido2>(kModelo, QStringLiteral("Pedido")),
        itemName<Pedido2>("Itens", QStringLiteral("Item")),
        itemName<Pedido2>("Numeros", QStringLiteral("int")),
        xsClass<Pedido>(kModelo),
        xsClass<RetornoOfPedido2>(kRetorno, QStringLiteral("RetornoOfPedidoabc123")),
        xsClass<RetornoOfPedido>(kRetorno, QStringLiteral("RetornoOfPedidoabc123")),
    });
}

std::unique_ptr<Pedido2> sampleOrder()
{
    auto p = std::make_unique<Pedido2>();
    p->Ativo = false;
    p->Cliente = u"José & Filhos <Ltda>"_s;
    p->Codigo = 0;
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
