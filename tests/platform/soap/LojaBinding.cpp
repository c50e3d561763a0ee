#include "LojaBinding.h"

namespace Loja {

void initialization()
{
    using namespace soap;
    auto &inv = InvRegistry();
    const InterfaceMeta &loja = ILoja::soapInterface();
    inv.RegisterInterface(loja, kService, QStringLiteral("utf-8"));
    inv.RegisterDefaultSOAPAction(loja, kService + QStringLiteral("ILoja/%operationName%"));
    inv.RegisterInvokeOptions(loja, ioDocument);
    inv.RegisterMethodInfo(loja, QStringLiteral("Gravar"), {}, returnNameOption(QStringLiteral("GravarResult")), 5);
    inv.RegisterParamInfo(loja, QStringLiteral("Gravar"), QStringLiteral("pedido"), {},
                          namespaceOption(kModelo), Nillable);
    inv.RegisterParamInfo(loja, QStringLiteral("Gravar"), QStringLiteral("GravarResult"), {},
                          namespaceOption(kRetorno), Nillable);
    inv.RegisterMethodInfo(loja, QStringLiteral("Listar"), {}, returnNameOption(QStringLiteral("ListarResult")), 5);
    inv.RegisterParamInfo(loja, QStringLiteral("Listar"), QStringLiteral("codigos"), {},
                          namespaceOption(kArrays, QStringLiteral("int")), Nillable);
    inv.RegisterParamInfo(loja, QStringLiteral("Listar"), QStringLiteral("ListarResult"), {},
                          namespaceOption(kRetorno), Nillable);

    registerInterface<ILojaRpc>(kRpc, QStringLiteral("ISO-8859-1"), kRpc + QStringLiteral("#%operationName%"), 0);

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

} // namespace Loja
