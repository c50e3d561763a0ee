/*
 * Turns a Roadnet return file into load lists and links its orders to them. processaRetorno reads
 * the whole file into memory, finds the database, then hands RouteImport::run a callback that does
 * the work. The callback parses the bytes in batches and goes over each batch twice: once to
 * collect orders and plates for reading ahead, once to create load lists and link orders. The
 * current route number lives outside the batch loop, so a route may span batches.
 */
#include "routing/returns/U_ImportacaoRoadnetRotas.h"

#include "routing/returns/ReturnFiles.h"
#include "routing/returns/RouteImport.h"

#include "framework/Exception.h"
#include "net/FailureText.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

TF_ImportacaoRoadnetRotas *F_ImportacaoRoadnetRotas = nullptr;

TF_ImportacaoRoadnetRotas::TF_ImportacaoRoadnetRotas(QWidget *parent)
    : RouteImportForm(QStringLiteral("F_ImportacaoRoadnetRotas"),
        QStringLiteral("Importação Roadnet Inconsistências"), parent)
{
}

TF_ImportacaoRoadnetRotas::~TF_ImportacaoRoadnetRotas()
{
    if (F_ImportacaoRoadnetRotas == this) F_ImportacaoRoadnetRotas = nullptr;
}

double TF_ImportacaoRoadnetRotas::processaRetorno(const QString &caminho, int codigo_empresa)
{
    using namespace routing;
    // The file is read once before the import: a file that cannot be read is the caller's
    // error, and nothing has been started.
    QFile file(caminho);
    // Cleared so that a failure which sets no errno is not reported with a code left by an earlier
    // call.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(net::fileFailure(net::FileAction::Read, caminho, errno));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so only this check tells a short read from
    // a complete file.
    if (file.error() != QFileDevice::NoError)
        throw Exception(net::fileFailure(net::FileAction::Read, caminho, errno));
    file.close();

    db::Database *database
        = database_ ? database_ : db::Database::find(QStringLiteral("Data_Base"));
    if (!database) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
    const QString nome = QFileInfo(caminho).fileName();
    RouteImport import(*database, kRoadnetPolicy, codigo_empresa, qryInconsistencias);
    return import.run(nome, [&](RouteImport &im) {
        im.setFile(bytes);
        // Read a batch of lines at a time: their orders are read ahead together, and a large
        // file is never held as records all at once.
        RoadnetReader reader(bytes, nome);
        QList<RoadnetLine> lines;
        double rota = 0;
        for (;;) {
            lines.clear();
            RoadnetLine next;
            // The size is tested first: with the tests swapped, a full batch would consume one
            // more line and lose it.
            while (lines.size() < RouteImport::kBatch && reader.next(next))
                lines.append(next);
            if (lines.isEmpty()) break;
            QList<double> pedidos;
            QStringList placas;
            pedidos.reserve(lines.size());
            // Starts from the last route of the previous batch. If that was 7 and this batch holds
            // 7, 7, 8, one plate is collected and one number reserved, matching the single
            // newLoadList call below.
            double anterior = rota;
            for (const RoadnetLine &line : std::as_const(lines)) {
                pedidos.append(line.pedido);
                if (line.rota != anterior) placas.append(line.placa);
                anterior = line.rota;
            }
            im.readOrdersAhead(pedidos);
            im.readVehiclesAhead(placas);
            im.reserveLoadLists(static_cast<int>(placas.size()));
            for (const RoadnetLine &line : std::as_const(lines)) {
                ui::processMessages();
                // Only neighbouring lines are compared, so routes 7, 8, 7 give three load lists.
                // The kilometres come from the route's first line.
                if (line.rota != rota) {
                    LoadList values;
                    values.placa = line.placa;
                    values.kmFinal = line.km;
                    values.kmTotalRoteirizacao = line.km;
                    values.valorPedagio = 0;
                    im.newLoadList(values);
                }
                // Set before the order is checked, so a rejected order does not make the next line
                // of its route open a second load list.
                rota = line.rota;
                if (!im.acceptOrder(line.pedido, line.placa)) continue;
                OrderLink link;
                link.pedido = line.pedido;
                link.placa = line.placa;
                link.ordemCarregamento = line.ordemCarregamento;
                link.writeOrdemCarregamento = true;
                link.writeOrdemEntrega = true;
                im.linkOrder(link);
            }
        }
        if (!im.hasLoadList()) throw noRoute(nome);
    });
}
