#pragma once
// The planners' return files as records: the PathFind fixed-width return in its two versions
// and the Roadnet ";"-separated return, read one line at a time straight from the file's bytes,
// so that a large return is never held as text or as records all at once (Windows-1252; CR LF
// or LF; a last line without line end counts, the empty text after a last line end does not).
// Reading checks every field that the import converts and that a line holds every field of
// its layout; a failure is a ReturnFileError whose
// message names the file, the line and the field. No database here: the import
// (U_ImportacaoPathFindRotas, U_ImportacaoRoadnetRotas) walks the records a batch at a time.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace routing {

class ReturnFileError : public std::runtime_error {
public:
    explicit ReturnFileError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// A return without a route is a failed import, not an empty success: a file cut to nothing or
// the wrong file would otherwise record a return.
inline ReturnFileError noRoute(const QString &fileName)
{
    return ReturnFileError(
        QStringLiteral("o arquivo %1 não traz nenhuma rota. Verifique se é o arquivo de retorno "
                       "do roteirizador.")
            .arg(fileName));
}

// The first line is not a PathFind header: `notice` is the message the user is shown before
// the import ends as failed.
class HeaderRejected : public ReturnFileError {
public:
    explicit HeaderRejected(const QString &notice)
        : ReturnFileError(notice)
    {
    }
    QString notice() const { return QString::fromUtf8(what()); }
};

enum class PathFindVersion { Standard, V14_6 };

struct PathFindLine {
    int number = 0; // from 1
    bool header = false;
    bool polyline = false; // a header may be a polyline line too
    // Header.
    QString placa;
    double entregas = 0;
    double km = 0;
    double pedagio = 0;
    // Polyline: from position 17 on, untrimmed.
    QString polylineText;
    // Detail.
    QString placaDetalhe;
    double ordemCarregamento = 0;
    double cliente = 0;
    double pedido = 0;
    QString latitude, longitude;
    // The coordinates as numbers (invalid when blank); `coordinateError` names the line and the
    // field when one is not a number, for the import that stores them.
    QVariant latitudeValue, longitudeValue;
    QString coordinateError;
    // Detail, version 14_6.
    QString rotaCodigo, rotaId, poi;

    bool detail() const { return !header && !polyline; }
};

class PathFindReader {
public:
    // The bytes must outlive the reader.
    PathFindReader(const QByteArray &bytes, const QString &fileName, PathFindVersion version)
        : bytes_(bytes)
        , file_(fileName)
        , version_(version)
    {
    }
    // The next line's record; false at the end. Throws HeaderRejected for a first line that is
    // not a 90-character header, ReturnFileError for a number field that does not read.
    bool next(PathFindLine &line);

private:
    const QByteArray &bytes_;
    QString file_;
    PathFindVersion version_;
    qsizetype at_ = 0;
    int number_ = 0;
};

struct RoadnetLine {
    int number = 0;
    QString placa;
    double km = 0;
    double ordemCarregamento = 0;
    double pedido = 0;
    double rota = 0;
};

class RoadnetReader {
public:
    // The bytes must outlive the reader.
    RoadnetReader(const QByteArray &bytes, const QString &fileName)
        : bytes_(bytes)
        , file_(fileName)
    {
    }
    // The next line's record; false at the end. Throws ReturnFileError for a field 2, 3, 5 or 6
    // that does not read as a number and for a field 4 that is not a valid year-month-day date.
    bool next(RoadnetLine &line);

private:
    const QByteArray &bytes_;
    QString file_;
    qsizetype at_ = 0;
    int number_ = 0;
};

} // namespace routing
