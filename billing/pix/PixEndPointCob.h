#pragma once
// The charge endpoints of the Pix API on a provider: immediate charges ("/cob") and due-date
// charges ("/cobv"), the TxID as path parameter, JSON bodies in UTF-8. Each call clears the last
// result first; an unexpected result code returns false with Problema filled. The provider's
// own exceptions (no Pix component, authentication) pass through.

#include "billing/pix/PixCDLoc.h"
#include "billing/pix/PixSchemas.h"

class TPixEndPointCob : public TPixEndPoint {
public:
    explicit TPixEndPointCob(TPixCDPSP *psp);

    TPIXCobSolicitada &CobSolicitada() { return fCobSolicitada; }
    TPIXCobGerada &CobGerada() { return fCobGerada; }
    TPIXCobCompleta &CobCompleta() { return fCobCompleta; }

    // "PUT" on "/cob/{txid}" with CobSolicitada; true on 201, the reply in CobGerada.
    bool CriarCobrancaImediata(const QString &TxId);
    // "GET" on "/cob/{txid}"; true on 200, the reply in CobCompleta.
    bool ConsultarCobrancaImediata(const QString &TxId);
    void Clear();

private:
    TPIXCobSolicitada fCobSolicitada;
    TPIXCobGerada fCobGerada;
    TPIXCobCompleta fCobCompleta;
};

class TPixEndPointCobV : public TPixEndPoint {
public:
    explicit TPixEndPointCobV(TPixCDPSP *psp);

    TPIXCobVSolicitada &CobVSolicitada() { return fCobVSolicitada; }
    TPIXCobVRevisada &CobVRevisada() { return fCobVRevisada; }
    TPIXCobVGerada &CobVGerada() { return fCobVGerada; }

    // "PUT" on "/cobv/{txid}" with CobVSolicitada; true on 201, the reply in CobVGerada.
    bool CriarCobranca(const QString &TxId);
    // "PATCH" on "/cobv/{txid}" with CobVRevisada; true on 200, the reply in CobVGerada.
    bool RevisarCobranca(const QString &TxId);
    void Clear();

private:
    TPIXCobVSolicitada fCobVSolicitada;
    TPIXCobVRevisada fCobVRevisada;
    TPIXCobVGerada fCobVGerada;
};
