#pragma once
// The integration registry: what one resource of one API holds (address, credentials, pointer).

#include <QString>

namespace monitoring {

// One resource of one API of the integration registry.
struct RegistroRecurso {
    bool encontrado = false;
    QString integracao; // the API's name
    QString operador;   // its domain (PathFind's operation code)
    QString usuario, senha, token;
    QString nomeRecurso; // in capitals
    QString recurso;     // the API's address and the resource's path
    double idRecurso = 0;
    QString dataInicial; // the resource's pointer
};
RegistroRecurso lerRegistro(int idApi, const QString &nome);
// The statement lerRegistro runs (:id_integracao_api, :nome_recurso), for a query that keeps the
// row open.
QString sqlRegistro();
// Moves the resource's pointer (the start of its next date window).
void moverPonteiro(double idRecurso, const QString &ponteiro);

} // namespace monitoring
