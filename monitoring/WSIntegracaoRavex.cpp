/*
 * Registers the three ports of the Ravex service and their message types with the SOAP library, so
 * that calls and XML can be mapped to the C++ classes of the header. One function does it all,
 * interfaces first and then types, and the binding line at the end ties it to the unit's start-up.
 * Everything goes under the one namespace string.
 */
#include "monitoring/WSIntegracaoRavex.h"

#include "soap/Registry.h"

namespace WSIntegracaoRavex {

// Host of the Ravex tracking service and the path of its ASMX endpoint, as its WSDL writes them.
const QString kNamespace = QStringLiteral("http://www.ravex.com.br/sivirafull/Service.asmx");

namespace {

// Internal linkage keeps this callable from here alone. A class added to the header needs a row
// here too, with its XML name when that differs from the C++ name.
void registration()
{
    using namespace soap;
    const QString utf8 = QStringLiteral("utf-8");
    // Only the SOAP port gets an action template and ioDocument. The operation's name replaces the
    // placeholder, so Autenticar is announced as the namespace followed by /Autenticar.
    registerInterface<SiviraFullWebServiceSoap>(
        kNamespace, utf8, kNamespace + QStringLiteral("/%operationName%"), ioDocument);
    // The plain HTTP ports have no SOAP action, hence the empty template and no options.
    registerInterface<SiviraFullWebServiceHttpGet>(kNamespace, utf8, {}, 0);
    registerInterface<SiviraFullWebServiceHttpPost>(kNamespace, utf8, {}, 0);

    const QString &ns = kNamespace;
    // Rows with a second argument map a class whose C++ name had to differ: Retorno2 and Retorno
    // both stand for the XML name Retorno. The itemName rows name the elements inside an array
    // member. They are set per owning class, since ItensDevolvidos holds ItemAnomalia in Anomalia
    // but ItemDevolucao in RetornoDevolucao.
    registerTypes({
        xsClass<sgrRetornaReservasClienteResult2>(
            ns, QStringLiteral("sgrRetornaReservasClienteResult")),
        xsClass<ReturnDataset>(ns),
        xsClass<ReturnDataset2>(ns, QStringLiteral("ReturnDataset")),
        xsInfo<ArrayOfEntrega>(ns),
        xsInfo<ArrayOfTable1>(ns),
        xsClass<sgrRetornaReservasCliente>(ns),
        xsClass<sgrRetornaReservasClienteResult>(ns),
        xsInfo<ArrayOfDestinatarioProgramacao>(ns),
        xsClass<sgrAdicionarProgramacaoResult>(ns),
        xsClass<Retorno2>(ns, QStringLiteral("Retorno")),
        xsClass<Retorno>(ns),
        xsClass<Table1>(ns),
        xsClass<sgrCancelaProgramacaoResult2>(ns, QStringLiteral("sgrCancelaProgramacaoResult")),
        xsClass<sgrCancelaProgramacaoResult>(ns),
        xsClass<sgrEditarProgramacaoResult>(ns),
        xsClass<programacao>(ns),
        xsClass<DestinatarioProgramacao>(ns),
        xsClass<Viagem>(ns),
        xsInfo<ArrayOfAnomalia2>(ns, QStringLiteral("ArrayOfAnomalia")),
        xsInfo<ArrayOfAnomalia>(ns),
        xsInfo<ArrayOfItemAnomalia>(ns),
        xsClass<Anomalia>(ns),
        xsClass<CoordenadaRoteiro>(ns),
        xsClass<Indicadores>(ns),
        xsInfo<ArrayOfCoordenadaRoteiro>(ns),
        xsClass<RoteiroViagem>(ns),
        xsInfo<ArrayOfEntregaPlanejada>(ns),
        xsClass<ViagemPlanejada>(ns),
        xsClass<EntregaPlanejada>(ns),
        xsClass<StatusVeiculo2>(ns, QStringLiteral("StatusVeiculo")),
        xsClass<StatusVeiculo>(ns),
        xsClass<ItemAnomalia>(ns),
        xsInfo<ArrayOfNotaEntregue2>(ns, QStringLiteral("ArrayOfNotaEntregue")),
        xsInfo<ArrayOfNotaEntregue>(ns),
        xsClass<NotaEntregue>(ns),
        xsInfo<ArrayOfIndicadores>(ns),
        xsClass<Pessoa>(ns),
        xsClass<Motorista>(ns),
        xsClass<Item>(ns),
        xsInfo<ArrayOfNotaFiscal>(ns),
        xsClass<Entrega>(ns),
        xsInfo<ArrayOfItem>(ns),
        xsClass<NotaFiscal>(ns),
        xsInfo<ArrayOfItemDevolucao>(ns),
        xsClass<RetornoDevolucao>(ns),
        xsClass<ItemDevolucao>(ns),
        xsInfo<ArrayOfRetornoDevolucao2>(ns, QStringLiteral("ArrayOfRetornoDevolucao")),
        xsInfo<ArrayOfRetornoDevolucao>(ns),
        xsClass<Cliente>(ns),
        xsClass<Transportadora>(ns),
        xsClass<Produto>(ns),

        itemName<sgrRetornaReservasCliente>("Table", QStringLiteral("Table1")),
        itemName<programacao>("destinatarios", QStringLiteral("DestinatarioProgramacao")),
        itemName<Anomalia>("ItensDevolvidos", QStringLiteral("ItemAnomalia")),
        itemName<RoteiroViagem>("Coordenadas", QStringLiteral("CoordenadaRoteiro")),
        itemName<ViagemPlanejada>("Entregas", QStringLiteral("EntregaPlanejada")),
        itemName<RetornoDevolucao>("ItensDevolvidos", QStringLiteral("ItemDevolucao")),
    });
}

} // namespace

// Keep this below kNamespace: objects of one source file are initialised in order of definition,
// so whatever starts at load from here finds the namespace string built.
SOAP_BINDING_UNIT(registration)

} // namespace WSIntegracaoRavex
