#pragma once
// Ravex invoiced trips: the trip of an invoiced load list (the operation's), one delivery per
// order, each authorised electronic invoice with its items, and the trip's cancellation.

#include "monitoring/Ravex.h"

namespace monitoring {

class RavexViagens : public ClienteRavex {
public:
    RavexViagens(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens,
        ParametrosRavex parametros = {});
    ~RavexViagens() override;

    // The trip, its deliveries, its invoices and their items, each only when the platform
    // lacks it.
    Resultado operacaoEnviaRavex();
    Resultado localizarViagemFaturadaIdentificador(const QString &ARecurso);
    Resultado enviarViagemFaturada(const QString &ARecurso);
    // `encontrada`: the platform knows the order's delivery (its id is kept).
    Resultado localizarEntrega(const QString &ARecurso, double sequencialPedido, bool &encontrada);
    Resultado enviarEntrega(const QString &ARecurso, double sequencialPedido);
    // The invoice (`idNota`, the current row of Q_NotasFiscais), then its items.
    Resultado enviarNotasFiscais(const QString &ARecurso, double idNota);
    Resultado enviarItensNotasFiscais(const QString &ARecurso, double idNota, double idItemNota);
    Resultado cancelarViagemFaturada(const QString &ARecurso);

    // Opens the load list's trip, deliveries and invoices ("MonitoramentoRavex").
    void openQuerys();

private:
    void abrirItensNota(double idNota);
    Resultado enviarItensDaNota(double idNota); // the items still without an id
    void limparViagemFaturada(); // the platform's ids of the trip and of all it carries

    std::unique_ptr<db::Query> Q_ViagemFaturada, Q_Entregas, Q_NotasFiscais, Q_ItensNotasFiscais;
};

} // namespace monitoring
