#pragma once
// The Pix component an application configures: the receiver, the automation data, the HTTP
// proxy, the time-out, the environment, the log and the provider it talks through. It builds
// static and dynamic BR Codes; its provider's location endpoint ("/loc") creates and reads
// payload locations.
//
// Ownership: the component owns its receiver, automation data and proxy, never the provider;
// destroying either clears the other's side of the link. The log file, when set, is appended
// one line at a time; a write error is ignored.

#include "billing/banks/Currency.h"
#include "billing/pix/PixBase.h"
#include "billing/pix/PixSchemas.h"

#include <QString>

#include <functional>

class TPixCDPSP;
class PixHttp;

// The receiver as the BR Code shows it.
class TPixRecebedor {
public:
    TPixRecebedor() { Clear(); }

    QString Nome() const { return fNome; }
    void setNome(const QString &v); // trimmed, first 25 characters, accents removed
    QString Cidade() const { return fCidade; }
    void setCidade(const QString &v); // trimmed, first 15 characters, accents removed
    QString UF() const { return fUF; }
    // Trimmed; a state code outside the list raises EPixException "UF inválido: " + value.
    void setUF(const QString &v);
    QString CEP() const { return fCEP; }
    void setCEP(const QString &v); // digits only
    int CodCategoriaComerciante() const { return fCodCategoriaComerciante; }
    // 0, or 100 to 9999; otherwise EPixException "MCC fora da Faixa, 0100-9999".
    void setCodCategoriaComerciante(int v);

    // Neither touches UF.
    void Clear();
    void Assign(const TPixRecebedor &source);

private:
    QString fCEP;
    QString fCidade;
    int fCodCategoriaComerciante = 0;
    QString fNome;
    QString fUF;
};

// Who made the application that issues the charges.
class TPixDadosAutomacao {
public:
    QString NomeSoftwareHouse;
    QString CNPJSoftwareHouse;
    QString NomeAplicacao;
    QString VersaoAplicacao;

    void Clear() { *this = {}; }
    void Assign(const TPixDadosAutomacao &source) { *this = source; }
};

class THttpProxy {
public:
    QString Host;
    QString Port;
    QString User;
    QString Pass;

    void Clear() { *this = {}; }
    void Assign(const THttpProxy &source) { *this = source; }
};

class TPixCDLoc {
public:
    // (line, handled): a handler that sets handled keeps the line out of the file.
    using TGravarLog = std::function<void(const QString &ALogLine, bool &Tratado)>;

    TPixCDLoc();
    ~TPixCDLoc();
    TPixCDLoc(const TPixCDLoc &) = delete;
    TPixCDLoc &operator=(const TPixCDLoc &) = delete;

    TPixRecebedor &Recebedor() { return fRecebedor; }
    void setRecebedor(const TPixRecebedor &v);
    TPixDadosAutomacao &DadosAutomacao() { return fDadosAutomacao; }
    void setDadosAutomacao(const TPixDadosAutomacao &v);
    const THttpProxy &Proxy() const { return fProxy; }
    THttpProxy &Proxy() { return fProxy; }
    void setProxy(const THttpProxy &v);
    int TimeOut() const { return fTimeOut; }
    void setTimeOut(int ms) { fTimeOut = ms; }
    TPixCDAmbienteLoc Ambiente() const { return fAmbiente; }
    void setAmbiente(TPixCDAmbienteLoc a) { fAmbiente = a; }
    TPixCDPSP *PSP() const { return fPSP; }
    void setPSP(TPixCDPSP *psp);
    QString ArqLOG;
    int NivelLog() const { return fNivelLog; }
    void setNivelLog(int n) { fNivelLog = n; }
    TGravarLog QuandoGravarLog;

    void RegistrarLog(const QString &ALinha, int aNivelLog);

    // Raises one EPixException listing every missing item (receiver name, city, key, a key of
    // no known kind), one per line ending in CRLF; it is logged first.
    QString GerarQRCodeEstatico(
        const QString &ChavePix, Currency Valor, const QString &infoAdicional, const QString &TxId);
    // The linked provider's key; raises "Componente PSP não atribuido" without a provider.
    QString GerarQRCodeEstatico(Currency Valor, const QString &infoAdicional, const QString &TxId);
    // Needs the receiver's name and city, no provider. The TxID only when not empty, the amount
    // only when not 0.
    QString GerarQRCodeDinamico(const QString &Location, const QString &TxID, Currency Valor);

private:
    friend class TPixCDPSP;
    void pspDestruido(TPixCDPSP *psp); // the provider's destructor tells the link
    void VerificarPSPAtribuido();
    template<class E> [[noreturn]] void DispararExcecao(const E &e)
    {
        RegistrarLog(e.className() + QStringLiteral(": ") + e.message(), 1);
        throw e;
    }
    QString verificarRecebedor() const;
    template<class QRCode> QString montar(QRCode &qr, const QString &TxId, Currency Valor);

    TPixCDAmbienteLoc fAmbiente = TPixCDAmbienteLoc::ambTeste;
    TPixDadosAutomacao fDadosAutomacao;
    int fNivelLog = 1;
    THttpProxy fProxy;
    TPixCDPSP *fPSP = nullptr;
    TPixRecebedor fRecebedor;
    int fTimeOut = 90000;
};

// An endpoint of the provider's Pix API: the last call's problem record.
class TPixEndPoint {
public:
    // Raises EPixException "Componente PSP não atribuido" without a provider.
    explicit TPixEndPoint(TPixCDPSP *psp);
    virtual ~TPixEndPoint() = default;
    TPixEndPoint(const TPixEndPoint &) = delete;
    TPixEndPoint &operator=(const TPixEndPoint &) = delete;

    TPIXProblema &Problema() { return fProblema; }
    QString EndPoint() const { return fpEndPoint; }
    void Clear() { fProblema.Clear(); }

protected:
    // The operation's line in the log (level 2): "operacao( argumento )".
    void registrar(const QString &operacao, const QString &argumento);
    // One call: PrepararHTTP, the id as path parameter when not empty, the body (when not null)
    // as JSON, then AcessarEndPoint. True on the expected code, with the reply in resposta;
    // otherwise false with the problem record filled.
    bool chamar(const QString &method, const QString &id, QByteArray corpo, int esperado,
        QByteArray &resposta);

    TPixCDPSP *fPSP;
    PixHttp *fHTTP;
    TPIXProblema fProblema;
    QString fpEndPoint;
};

// "/loc": payload locations. Each call clears the last result first.
class TPixEndPointLoc : public TPixEndPoint {
public:
    explicit TPixEndPointLoc(TPixCDPSP *psp);

    TPIXLocationCobSolicitada &LocSolicitada() { return fLocSolicitada; }
    TPIXLocationCompleta &LocCompleta() { return fLocCompleta; }
    QString CopiaECola() const { return fCopiaECola; }

    // "POST" on "/loc", true on 201; the TxID serves the log line only. On 201 CopiaECola is
    // the linked component's dynamic BR Code of the new location (empty when it cannot be made).
    bool CriarLocation(const QString &TxId);
    // "GET" on "/loc/{id}", true on 200; an empty id returns false and sends nothing.
    bool ConsultarLocation(const QString &idLocation);
    void Clear();

private:
    TPIXLocationCompleta fLocCompleta;
    TPIXLocationCobSolicitada fLocSolicitada;
    QString fCopiaECola;
};
