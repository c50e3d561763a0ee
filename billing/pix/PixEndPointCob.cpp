/*
 * Turns filled-in charge objects into HTTP calls and replies back into objects. The caller fills a
 * request object through its accessor, then calls a method, which serialises it, hands it to
 * chamar with the one status it accepts, and parses the body on success. A success body that is
 * not a JSON object makes SetAsJSON throw, so false is not the only sign of failure.
 */
#include "billing/pix/PixEndPointCob.h"

#include "billing/pix/PixCDPSP.h"

using namespace Qt::StringLiterals;

TPixEndPointCob::TPixEndPointCob(TPixCDPSP *psp)
    : TPixEndPoint(psp)
{
    fpEndPoint = u"/cob"_s;
}

void TPixEndPointCob::Clear()
{
    TPixEndPoint::Clear();
    // fCobSolicitada is left alone because CriarCobrancaImediata calls Clear before it serialises
    // the request.
    fCobGerada.Clear();
    fCobCompleta.Clear();
}

bool TPixEndPointCob::CriarCobrancaImediata(const QString &TxId)
{
    registrar(u"CriarCobrancaImediata"_s, TxId);
    Clear();
    QByteArray resposta;
    const bool ok = chamar(u"PUT"_s, TxId, fCobSolicitada.AsJSON(), 201, resposta);
    if (ok) fCobGerada.SetAsJSON(resposta);
    return ok;
}

bool TPixEndPointCob::ConsultarCobrancaImediata(const QString &TxId)
{
    registrar(u"ConsultarCobrancaImediata"_s, TxId);
    Clear();
    QByteArray resposta;
    const bool ok = chamar(u"GET"_s, TxId, QByteArray(), 200, resposta);
    if (ok) fCobCompleta.SetAsJSON(resposta);
    return ok;
}

TPixEndPointCobV::TPixEndPointCobV(TPixCDPSP *psp)
    : TPixEndPoint(psp)
{
    fpEndPoint = u"/cobv"_s;
}

void TPixEndPointCobV::Clear()
{
    TPixEndPoint::Clear();
    fCobVGerada.Clear();
}

bool TPixEndPointCobV::CriarCobranca(const QString &TxId)
{
    registrar(u"CriarCobrancaVencimento"_s, TxId);
    Clear();
    QByteArray resposta;
    const bool ok = chamar(u"PUT"_s, TxId, fCobVSolicitada.AsJSON(), 201, resposta);
    if (ok) fCobVGerada.SetAsJSON(resposta);
    return ok;
}

bool TPixEndPointCobV::RevisarCobranca(const QString &TxId)
{
    registrar(u"RevisarCobrancaVencimento"_s, TxId);
    Clear();
    QByteArray resposta;
    const bool ok = chamar(u"PATCH"_s, TxId, fCobVRevisada.AsJSON(), 200, resposta);
    // A 200 with a blank body still returns true and leaves fCobVGerada cleared; parsing it would
    // throw.
    if (ok && !resposta.trimmed().isEmpty()) fCobVGerada.SetAsJSON(resposta);
    return ok;
}
