#pragma once
// What one monitoring step answers: done (with the identifier it got, where it got one), or
// failed, with everything the operation's log row records. A step neither throws nor leaves marks
// for its failure: it returns it, its caller passes it up (`if (auto r = passo(); !r) return r;`)
// and only the form's button handler turns it into the progress line, the colour and the log row.
// An error raised inside a step (a database that refused a write, an id the answer lacks) is that
// step's failure, made by the step runner (ClienteIntegracao::executarPasso); one raised outside
// any step (a query of the form, a registry read) reaches the button handler, which makes it the
// operation's failure the same way.

#include "net/HttpClient.h"

#include <QString>

#include <optional>
#include <utility>

namespace monitoring {

struct [[nodiscard]] Resultado {
    enum class Estado {
        Feito,
        // Stopped after a failure its step showed (a failed call, a refused answer): the form
        // shows the stop and writes the operation's row.
        Parado,
        // Ended after a failure its step showed, and logged where it logs one (a check the trip
        // does not pass, a failed login, a trip the provider refused): the form adds nothing.
        Encerrado,
        // Failed with a text of its own (a write-back that failed): the form shows the text (but
        // where its step's line gave it already) and writes the row with it.
        Erro,
    };
    Estado estado = Estado::Feito;

    // Of a failure: what its log row records.
    int status = 0;        // of the failed step (999 for a refusal before any call)
    QString recurso;       // the label of the resource that failed
    QString identificador; // what was pending
    QString envio;         // the request as logged (secrets masked)
    QString texto;         // of an Erro: the text shown and stored
    // Of an Erro that the database or the runtime raised: what support reads in the row after the
    // text (the driver's message, the SQLSTATE, the statement), masked; empty for the library's
    // own words.
    QString detalhe;
    bool textoNaLinha = false;              // of an Erro: its step's red line gave the text already
    std::optional<QString> mensagemRetorno; // the row's message, where the provider sets its own
    // Why nothing arrived, as the HTTP layer tells it (None when an answer came or no call went).
    net::Response::Failure falhaHttp = net::Response::Failure::None;

    // Of a success: the platform's identifier the step got, where it got one.
    QString id;

    bool ok() const { return estado == Estado::Feito; }
    explicit operator bool() const { return ok(); }
    // Of an Erro: what its log row records, the text and then its detail.
    QString textoDoRegistro() const { return detalhe.isEmpty() ? texto : texto + u'\n' + detalhe; }

    // One way to make each: done; stopped, with what its row records; ended, the same failure
    // once its step has shown (and logged) it; an error with a text of its own.
    static Resultado feito(QString id = {})
    {
        Resultado r;
        r.id = std::move(id);
        return r;
    }
    static Resultado parado(int status, QString recurso, QString identificador, QString envio = {},
        net::Response::Failure falhaHttp = net::Response::Failure::None)
    {
        Resultado r;
        r.estado = Estado::Parado;
        r.status = status;
        r.recurso = std::move(recurso);
        r.identificador = std::move(identificador);
        r.envio = std::move(envio);
        r.falhaHttp = falhaHttp;
        return r;
    }
    static Resultado erro(QString texto, QString detalhe = {})
    {
        Resultado r;
        r.estado = Estado::Erro;
        r.texto = std::move(texto);
        r.detalhe = std::move(detalhe);
        return r;
    }
    // The same failure, ending the operation without anything more shown or logged.
    Resultado encerrado() const
    {
        Resultado r = *this;
        r.estado = Estado::Encerrado;
        return r;
    }
};

} // namespace monitoring
