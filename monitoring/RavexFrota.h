#pragma once
// Ravex fleet: the vehicle (equipment code) the route-planning form hands off, with its fleet
// type and its owner as a carrier where the platform lacks them.

#include "monitoring/Ravex.h"

#include <optional>

namespace monitoring {

class RavexFrota : public ClienteRavex {
public:
    RavexFrota(IntegrationLog &log, const Contexto &contexto, TokenCache &tokens,
        ParametrosRavex parametros = {});
    ~RavexFrota() override;

    Resultado enviarCarga(double codigoVeiculo);
    Resultado enviarTipoVeiculo(const QString &ARecurso);
    // `encontrada`: the platform knows the vehicle's owner as a carrier (its id is kept).
    Resultado localizarTransportadora(const QString &ARecurso, bool &encontrada);
    Resultado enviarVeiculoRavex(const QString &ARecurso);
    Resultado alterarVeiculoRavex(const QString &ARecurso);
    // The vehicle's equipment code as the hand-off read it (empty when it found none); nothing
    // when it stopped before reading it.
    std::optional<QString> veiculoLido() const;

private:
    // The vehicle's type with its owner, and the vehicle, of the equipment sent.
    std::unique_ptr<db::Query> Q_TipoVeiculo, Q_Veiculo;
};

} // namespace monitoring
