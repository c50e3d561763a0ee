#pragma once
// The planners' master-data files, customers and products: one record per row of the source,
// CR LF after each, written by one writer from the planner's row below. A planner differs only
// in its record (a fixed-width layout of the source's fields, or a line of separated values) and
// in the file's name; opening the source, the file name, the progress bar and the failures are
// the same for all (PlannerFilesPathFind.h says how).

#include "routing/plannerfiles/PlannerFiles.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <span>
#include <string_view>

namespace db {
class Query;
}

namespace routing {

struct MasterFile {
    const char16_t *what;                // the file in a failure: "clientes", "produtos"
    const char16_t *prefix;              // of the file's name
    const char16_t *record;              // a failing record's name, before its first value
    std::span<const char *const> fields; // read from each row, in the record's order
    // The record of the values: fixed width by `layout`, else the line `line` makes.
    const text::Layout *layout;
    QString (*line)(const QStringList &values);
    // The initial load's source has no company parameter: it is opened as the page set it.
    bool initialLoadOpensAsSet;
    bool hidesProgress; // the progress panel is hidden once the file is saved
};

// The customer file's fields, the same for every planner.
inline constexpr const char *kClienteFields[] = {
    "CODIGO_CLIENTE",
    "RAZAO_SOCIAL",
    "ENDERECO",
    "MUNICIPIO",
    "BAIRRO",
    "ESTADO",
    "CEP",
    "CANAL",
    "SITUACAO",
    "LATITUDE",
    "LONGITUDE",
    "HORA_INICIAL",
    "HORA_FINAL",
    "CNPJ",
};

// Whether `fields` name the layout's fields that take a value, in the layout's order: a row's
// values fill its record in the order of its fields. Each row of a layout asserts it beside
// the row (static_assert), so that a field moved in one and not the other fails the build.
constexpr bool takesInOrder(
    std::span<const text::Field> layout, std::span<const char *const> fields)
{
    std::size_t i = 0;
    for (const text::Field &f : layout) {
        if (f.constant) continue;
        if (i == fields.size() || std::string_view(f.name) != std::string_view(fields[i]))
            return false;
        ++i;
    }
    return i == fields.size();
}

// Each planner's rows, beside its layouts (PlannerFilesPathFind.cpp, PlannerFilesRoadnet.cpp).
extern const MasterFile kPathFindClientes;
extern const MasterFile kPathFindProdutos;
extern const MasterFile kRoadnetClientes;
extern const MasterFile kRoadnetProdutos;

// Writes `file` of the rows of `source` (the caller has set its text and every parameter but
// :CODIGO_EMPRESA) into `folder`; returns the file's full name.
QString writeMasterFile(const MasterFile &file, const QString &folder, int company,
    bool initialLoad, db::Query &source, const PlannerProgress &progress = {});

} // namespace routing
