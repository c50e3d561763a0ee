// The route-planning form's hand-offs to Ravex: the orders selected for planning, the fleet, the
// planned routes and their cancellation, each over its concept's client.
#include "monitoring/IntegracaoRest.h"
#include "monitoring/Ravex.h"
#include "monitoring/RavexFrota.h"
#include "monitoring/RavexPedidos.h"
#include "monitoring/RavexRotas.h"

using namespace Qt::StringLiterals;

namespace monitoring {

namespace {

// The company's parameters the platform's records take, as the form read them when shown.
ParametrosRavex parametros(const Operacao &op)
{
    auto valor = [&](const QString &coluna) { return textoValor(op.valorParametro(coluna)); };
    return { valor(u"frete_padrao"_s), valor(u"id_empresa_ravex"_s) };
}

// The orders selected in the route-planning form, the opener's one among them.
Resultado pedidos(Operacao &op, Repasse &)
{
    RavexPedidos ravex(op.log, op.contexto, op.tokens, parametros(op));
    return ravex.enviarPedidos();
}

Resultado carga(Operacao &op, Repasse &repasse)
{
    RavexFrota ravex(op.log, op.contexto, op.tokens, parametros(op));
    // The vehicle read so far is kept, also when the hand-off fails or ends by an error.
    struct Guardar {
        RavexFrota &ravex;
        QString &destino;
        ~Guardar()
        {
            if (const auto lido = ravex.veiculoLido()) destino = *lido;
        }
    } guardar { ravex, repasse.veiculo };
    return ravex.enviarCarga(repasse.codigoVeiculo);
}

Resultado retorno(Operacao &op, Repasse &repasse)
{
    RavexRotas ravex(op.log, op.contexto, op.tokens, parametros(op));
    // The load list made last keys the failure's row, also when the return ends by an error.
    struct Guardar {
        RavexRotas &ravex;
        Repasse &repasse;
        ~Guardar()
        {
            repasse.sequencialRomaneio = ravex.sequencialRomaneio();
            repasse.idRota = ravex.idRota();
        }
    } guardar { ravex, repasse };
    return ravex.obterRotas(u"obterRotas"_s, repasse.idRota);
}

Resultado cancelaRota(Operacao &op, Repasse &repasse)
{
    RavexRotas ravex(op.log, op.contexto, op.tokens, parametros(op));
    return ravex.cancelarRota(
        u"cancelarRota"_s, { repasse.idRetornoRoteirizador, repasse.veiculo });
}

} // namespace

const RepassesProvedor &repassesRavex()
{
    static constexpr RepassesProvedor repasses {
        .pedidos = pedidos, .carga = carga, .retorno = retorno, .cancelaRota = cancelaRota
    };
    return repasses;
}

} // namespace monitoring
