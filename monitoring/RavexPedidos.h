#pragma once
// Ravex orders: the orders selected for planning, each with what the platform still lacks of it
// (its customer's type, its delivery place's state and city, its customer, its products), then
// the order, its items and the order's bookkeeping mark.

#include "monitoring/Ravex.h"

namespace monitoring {

// The order being sent, as its queries read it.
struct PedidoRavex {
    double sequencialPedido = 0;
    double codigoCliente = 0; // its customer (the shipping customer when there is one)
    double sequencialTipoCliente = 0;
};

class RavexPedidos : public ClienteRavex {
public:
    RavexPedidos(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens,
        ParametrosRavex parametros = {});
    ~RavexPedidos() override;

    // The orders under IN-clause key 1, one after the other until one stops the run.
    Resultado enviarPedidos();
    // Opens the order's queries ("EnviaPedidoRavex") and takes its customer from them.
    void openQuerys(PedidoRavex &pedido);
    Resultado enviarGrupoReferencia(const QString &ARecurso, const PedidoRavex &pedido);
    Resultado ObterEstado(const QString &ARecurso, const PedidoRavex &pedido);
    Resultado ObterCidade(const QString &ARecurso, const PedidoRavex &pedido);
    // `existe`: the platform knows the customer as a reference point (its id is kept).
    Resultado validarPontoReferencia(
        const QString &ARecurso, const PedidoRavex &pedido, bool &existe);
    Resultado enviarPontoReferencia(const QString &ARecurso, const PedidoRavex &pedido);
    Resultado enviarProdutos(const QString &ARecurso, double sequencialProduto);
    Resultado enviarPedido(const QString &ARecurso, const PedidoRavex &pedido);
    Resultado enviarItensPedido(
        const QString &ARecurso, const PedidoRavex &pedido, double sequencialItemPedido);

private:
    // The parts of one order, false when the run stops.
    Resultado enviarUmPedido(double sequencialPedido);
    void abrirItens(const PedidoRavex &pedido);
    void abrirPesos(const PedidoRavex &pedido); // Q_Peso: the weights of each item of the order
    QByteArray corpoPontoReferencia() const;    // the customer of Q_Pedido

    std::unique_ptr<db::Query> Q_Pedido, Q_ValidaClienteRavex, Q_ItemPedido, Q_Peso,
        Q_PedidoIntegracao;
};

} // namespace monitoring
