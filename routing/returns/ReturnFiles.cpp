#include "routing/returns/ReturnFiles.h"

#include "routing/returns/ReturnLine_p.h"

#include "framework/U_FuncoesString.h"
#include "text/CodePage.h"

#include <QDate>

namespace routing {
namespace {

const QString kNaoImportado = QStringLiteral("Não foi possível importar o arquivo!");

// clang-format off
// Header line of both versions.
[[maybe_unused]] const FieldSpec kHeaderKind { "Tipo de registro", 1, 7 }; // the layout's, not read
const FieldSpec kHeaderPlaca    { "Placa", 8, 15 };
const FieldSpec kHeaderEntregas { "Quantidade de entregas", 25, 26 };
const FieldSpec kHeaderKm       { "Distância", 76, 83 };
const FieldSpec kHeaderPedagio  { "Valor do pedágio", 84, 90 };

// Detail line, standard version.
const FieldSpec kPlaca     { "Placa", 8, 15 };
const FieldSpec kOrdem     { "Ordem de carregamento", 17, 19 };
const FieldSpec kCliente   { "Cliente", 20, 34 };
const FieldSpec kPedido    { "Pedido", 44, 58 };
const FieldSpec kLatitude  { "Latitude", 62, 71 };
const FieldSpec kLongitude { "Longitude", 73, 82 };

// Detail line, version 14_6.
const FieldSpec kRotaCodigo146 { "Código da rota", 1, 9 };
const FieldSpec kRotaId146     { "idRoute", 10, 34 };
const FieldSpec kPlaca146      { "Placa", 35, 42 };
const FieldSpec kOrdem146      { "Ordem de carregamento", 44, 46 };
const FieldSpec kCliente146    { "Cliente", 47, 61 };
const FieldSpec kPedido146     { "Pedido", 71, 85 };
const FieldSpec kPoi146        { "Ponto de interesse", 87, 101 };
const FieldSpec kLatitude146   { "Latitude", 105, 114 };
const FieldSpec kLongitude146  { "Longitude", 116, 125 };
// clang-format on

constexpr int kPolylineFrom = 17;
constexpr int kHeaderLength = 90;

bool isHeader(const QString &line)
{
    return line.left(7).trimmed() == u"HEADER";
}

// Both versions: "POLY" anywhere on the line. Nothing else marks a polyline line, so any tighter
// test would turn a real one into a detail line and fail the file.
bool isPolyline(const QString &line)
{
    return line.contains(u"POLY");
}

// The line from `start` (without its CR LF or LF) as text; `start` moves past it. False at the
// end of the bytes.
bool nextLine(const QByteArray &bytes, qsizetype &start, QString &line)
{
    if (start >= bytes.size()) return false;
    qsizetype end = bytes.indexOf('\n', start);
    const qsizetype next = end < 0 ? bytes.size() : end + 1;
    if (end < 0) end = bytes.size();
    qsizetype stop = end;
    if (stop > start && bytes.at(stop - 1) == '\r') --stop;
    line = text::fromWindows1252(bytes.mid(start, stop - start));
    start = next;
    return true;
}

PathFindLine pathFindLine(
    const QString &text, const QString &fileName, int number, PathFindVersion version)
{
    const ReturnLine line(fileName, number, text);
    if (number == 1) {
        if (line.text().size() != kHeaderLength)
            throw HeaderRejected(kNaoImportado
                + QStringLiteral("\rO arquivo selecionado não é válido. Cabeçalho com tamanho "
                                 "diferente de 90"));
        if (!isHeader(line.text()))
            throw HeaderRejected(kNaoImportado
                + QStringLiteral("\rO arquivo selecionado não é um arquivo de retorno. "
                                 "Cabeçalho não inicia como HEADER"));
    }
    PathFindLine r;
    r.number = number;
    r.header = isHeader(line.text());
    r.polyline = isPolyline(line.text());
    if (r.header) {
        line.requireWhole({ &kHeaderPlaca, &kHeaderEntregas, &kHeaderKm, &kHeaderPedagio });
        r.placa = line.text(kHeaderPlaca);
        r.entregas = line.number(kHeaderEntregas);
        r.km = line.number(kHeaderKm);
        r.pedagio = line.number(kHeaderPedagio);
    }
    if (r.polyline) r.polylineText = line.text().mid(kPolylineFrom - 1);
    if (r.detail()) {
        if (version == PathFindVersion::Standard) {
            line.requireWhole({ &kPlaca, &kOrdem, &kCliente, &kPedido, &kLatitude, &kLongitude });
            r.placaDetalhe = line.text(kPlaca);
            r.ordemCarregamento = line.number(kOrdem);
            r.cliente = line.number(kCliente);
            r.pedido = line.number(kPedido);
            r.latitude = line.text(kLatitude);
            r.longitude = line.text(kLongitude);
            r.latitudeValue = line.optionalNumber(kLatitude, r.coordinateError);
            r.longitudeValue = line.optionalNumber(kLongitude, r.coordinateError);
        } else {
            line.requireWhole({ &kRotaCodigo146, &kRotaId146, &kPlaca146, &kOrdem146, &kCliente146,
                &kPedido146, &kPoi146, &kLatitude146, &kLongitude146 });
            r.rotaCodigo = line.text(kRotaCodigo146);
            r.rotaId = line.text(kRotaId146);
            r.placaDetalhe = line.text(kPlaca146);
            r.ordemCarregamento = line.number(kOrdem146);
            r.cliente = line.number(kCliente146);
            r.pedido = line.number(kPedido146);
            r.poi = line.text(kPoi146);
            r.latitude = line.text(kLatitude146);
            r.longitude = line.text(kLongitude146);
            r.latitudeValue = line.optionalNumber(kLatitude146, r.coordinateError);
            r.longitudeValue = line.optionalNumber(kLongitude146, r.coordinateError);
        }
    }
    return r;
}

} // namespace

bool PathFindReader::next(PathFindLine &line)
{
    QString text;
    if (!nextLine(bytes_, at_, text)) return false;
    line = pathFindLine(text, file_, ++number_, version_);
    return true;
}

namespace {

// A field is the text before the next ";" (all that is left after the fifth), trimmed. A line
// with fewer fields is cut: its fields are all there are.
QStringList roadnetFields(QStringView rest)
{
    QStringList fields;
    for (int i = 0; i < 6; ++i) {
        const qsizetype at = rest.indexOf(u';');
        if (at < 0) {
            fields.append(rest.trimmed().toString());
            break;
        }
        fields.append(rest.left(at).trimmed().toString());
        rest = rest.mid(at + 1);
    }
    return fields;
}

// clang-format off
const char *const kRoadnetNames[] = {
    "Placa", "Distância", "Ordem de carregamento", "Data", "Pedido", "Rota",
};
// clang-format on

} // namespace

namespace {

RoadnetLine roadnetLine(const QString &text, const QString &fileName, int number)
{
    const QStringList f = roadnetFields(text);
    const ReturnLine line(fileName, number, text);
    if (f.size() < 6)
        line.fail(kRoadnetNames[f.size()], int(f.size()) + 1,
            QStringLiteral("a linha termina antes deste campo (tem %1 de 6 campos)").arg(f.size()));
    RoadnetLine r;
    r.number = number;
    r.placa = f.at(0);
    // The distance may come with a decimal comma.
    r.km = line.numberOf(TrocaCaracter(f.at(1), u',', u'.'), kRoadnetNames[1], 2);
    r.ordemCarregamento = line.numberOf(f.at(2), kRoadnetNames[2], 3);
    // Year, month and day between hyphens: checked, not stored.
    const QString date = f.at(3);
    const qsizetype h1 = date.indexOf(u'-');
    const qsizetype h2 = h1 < 0 ? -1 : date.indexOf(u'-', h1 + 1);
    bool okY = false, okM = false, okD = false;
    const int y = h1 < 0 ? 0 : date.left(h1).trimmed().toInt(&okY);
    const int m = h2 < 0 ? 0 : date.mid(h1 + 1, h2 - h1 - 1).trimmed().toInt(&okM);
    const int d = h2 < 0 ? 0 : date.mid(h2 + 1).trimmed().toInt(&okD);
    if (!okY || !okM || !okD || !QDate::isValid(y, m, d) || y < 1)
        line.fail(kRoadnetNames[3], 4,
            QStringLiteral("\"%1\" não é uma data válida (ano-mês-dia)")
                .arg(text::shownValue(date)));
    r.pedido = line.numberOf(f.at(4), kRoadnetNames[4], 5);
    r.rota = line.numberOf(f.at(5), kRoadnetNames[5], 6);
    return r;
}

} // namespace

bool RoadnetReader::next(RoadnetLine &line)
{
    QString text;
    if (!nextLine(bytes_, at_, text)) return false;
    line = roadnetLine(text, file_, ++number_);
    return true;
}

} // namespace routing
