#pragma once
// The integration log every monitoring client writes through: the rows of the host's integration
// log and the progress lines (coloured).
// The trip-monitoring form implements it over its progress pane; tests implement it without one.

#include "monitoring/RegistroRecurso.h"

#include "net/Redaction.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace monitoring {

class IntegrationLog {
public:
    virtual ~IntegrationLog() = default;

    // Progress colours.
    static QColor clPreto();
    static QColor clVerde();
    static QColor clVermelho();
    static QColor clDestaque(); // the system highlight colour
    static QColor clAzul();

    // What a line shows of a service's text (an answer, an echo of the request), and what the
    // log row keeps of it: a line of text with no blanks takes the console a time that grows with
    // the square of its length to lay out (a megabyte froze the host for minutes).
    static constexpr qsizetype kTrechoDoServico = 2000;
    // No line is longer: the library's words around one service's text fit in it.
    static constexpr qsizetype kLinha = 3 * kTrechoDoServico / 2;

    // One progress line, secrets masked; a longer one is cut (and says so), and only what it
    // shows is masked.
    void exibirLog(const QString &texto, const QColor &cor);

    // Writes one log row and moves the resource's pointer (not for the route return, and not
    // when `moverPonteiro` is false). Nothing is written for a resource the registry lacks;
    // returns whether a row was written. `mensagemRetorno` replaces the answer in the row's
    // message.
    bool GravarLogIntegracao(const QString &resource, int kind, const QString &identifier,
        const QString &response, const QString &request, const QString &key, int status, int AIdAPI,
        bool moverPonteiro = true, const std::optional<QString> &mensagemRetorno = std::nullopt);

    // The one way an error text (a call's failure, a raised error) leaves the clients for a
    // progress line, a log row or a failure mark: as it may be shown and stored.
    QString textoDaFalha(const QString &erro) const;
    // A raised error as its user reads it: the library's own text, or the Portuguese sentence
    // for a driver's or the runtime's (ui/ErrorText.h), masked.
    QString textoDoErro(const std::exception &e) const;
    // What support reads of a raised error beside that text (the driver's message, the SQLSTATE,
    // the statement and its values), masked as a service's text; empty where the text is the
    // library's own words and says it all.
    QString detalheDoErro(const std::exception &e) const;

    // Secrets (passwords, tokens) never shown or logged as they stand, in any form a peer may
    // echo them in.
    void lembrarSegredo(const QString &segredo);
    // A user and password sent as Basic credentials: the password and the header's pair.
    void lembrarCredenciais(const QString &usuario, const QString &senha);
    // A text of the library's own around what a peer sent: every secret long enough masked.
    QString mascarar(const QString &texto) const;
    // What a service sent back (an answer, an echo of the request), as it may be shown or
    // stored: masked, cut to `limite`, or left out while a secret too short to mask is held.
    QString textoDoServico(const QString &texto, qsizetype limite = -1) const;
    // The same as a line shows it: at most kTrechoDoServico characters of it, masked, and a sign
    // after a cut; only that start of it is read.
    QString trechoDoServico(const QString &texto) const;
    // The sign after a text cut to `mostrados` of its `total` characters.
    static QString sinalDeCorte(qsizetype mostrados, qsizetype total);

    // Reads the registry row of one resource of one API; its password is held as a secret.
    RegistroRecurso lerRegistro(int idApi, const QString &nome);
    // The registry resource read last through this log (a failure's fallback label).
    const QString &recursoLido() const { return m_recursoLido; }

protected:
    // Shows one line already masked.
    virtual void mostrarLinha(const QString &texto, const QColor &cor) = 0;

private:
    net::Redaction m_segredos;
    QString m_recursoLido;
};

} // namespace monitoring
