#pragma once
// What Processar Retorno hands the return import of a planner format (its row in kFormats), and
// what the form does once it is over.

#include <QString>

class QWidget;

namespace db {
class DataSet;
}

namespace routing {

// What Processar Retorno hands a format's return import.
struct ReturnRun {
    QWidget *owner = nullptr; // the route-planning form
    int company = 0;
    QString folder;                    // CAMINHO_GRAVACAO_ARQUIVO_EXP: where the file dialog opens
    QString dataInicial, dataFinal;    // the period on screen, as typed
    db::DataSet *parametros = nullptr; // the company's sales parameters (its current row)
};
// What the form lists again once an import is over (nothing when the user chose no file).
enum class AfterReturn { Nothing, Routes, Orders };

} // namespace routing
