#pragma once
// The Pix charges of a slip: the records a slip's Pix methods fill from its EmissaoQrCode, and
// the routines that make one exchange each with the bank's Pix provider (only bank 341, Itaú,
// has one). Every routine builds its own Pix component and provider, authenticates, does its
// exchange and frees them, also when an exception leaves it. The slip's methods themselves
// (TbsTitulo::GerarCobrancaImediataPix and the others) are declared in bsCobranca.h.
//
// Failures: an invalid state code or Pix key, a payer name without a document, authentication
// and transport errors raise. A PSP reply with an unexpected code gives an empty TDadosQrCode
// or false, and fills the optional problem record.

#include "billing/banks/Currency.h"
#include "billing/pix/PixSchemas.h"

#include "text/DateTime.h"

#include <QByteArray>
#include <QString>

class TPixCDLoc;
class TPixCDPSPItau;

class TConfiguracaoPix {
public:
    QString ChavePIX;
    QString RecebedorNome;
    QString RecebedorCEP;
    QString RecebedorCidade;
    QString RecebedorUF;
    int Ambiente = 0; // 0 test, 1 production, 2 pre-production
    int TimeOut = 0;  // milliseconds; 0 = the HTTP layer's own
    double CodigoBanco = 0;
    QString ClientID;
    QString ClientSecret;
    QString ArqChavePrivada;
    QString ArqCertificado;
};

class TCobranca {
public:
    QString CompradorDocumento;
    QString CompradorNome;
    text::DayCount Vencimento = 0;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0;
    int TempoExpiracao = 0; // seconds
    bool AlterarValor = false;
    QString QR_TXID;
    QString QR_IDLOCATION;
    QString QR_LOCATION;
};

class TDadosQrCode {
public:
    QString idLocation;
    QString Location;
    QString QrCode;
    QString IdTX;
};

class TDadosPagamento {
public:
    QString endToEndId;
    double Valor = 0;
    text::DayCount DataHora = 0; // local time
    TPIXStatusCobranca Status = TPIXStatusCobranca::stcNENHUM;
    QByteArray Retorno; // the charge as JSON
};

// A new TxID: a GUID as 32 upper-case hexadecimal digits.
QString NovoTxIDPix();
// An amount as the Pix records keep it: four decimals, ties to even.
Currency ValorPix(double valor);

// Fills the component's receiver and, for bank 341, links the provider with its key and
// credentials; the environment and time-out always. True when a provider was linked.
bool ConfigurarPSPItau(const TConfiguracaoPix &config, TPixCDLoc &pixCD, TPixCDPSPItau &psp);
// The location routines' configuration: the same component and provider serve both.
inline bool ConfigurarPSPItauLoc(
    const TConfiguracaoPix &config, TPixCDLoc &pixCD, TPixCDPSPItau &psp)
{
    return ConfigurarPSPItau(config, pixCD, psp);
}

// An immediate charge: the one stored in QR_TXID when the PSP still has it active and its
// location is stored, otherwise a new one under a new TxID.
TDadosQrCode CriarCobrancaImediataPix(const TConfiguracaoPix &config, const TCobranca &cobranca);
// The stored active charge's BR Code, built locally; empty without a stored TxID and location.
TDadosQrCode MontarQrCodeCobrancaAtiva(
    const TConfiguracaoPix &config, const TCobranca &cobranca, TPixCDLoc &pixCD);
// Reads the immediate charge QR_TXID into cobCompleta and its state and first payment into
// pagamento. True without a TxID (nothing read); false for another bank or a failed reading.
bool ConsultarPagamentoCobrancaImediata(const TConfiguracaoPix &config, const TCobranca &cobranca,
    TDadosPagamento &pagamento, TPIXCobCompleta &cobCompleta, TPIXProblema *problema = nullptr);
// Cancels the due-date charge QR_TXID (status REMOVIDA_PELO_USUARIO_RECEBEDOR). True without a
// TxID; false for another bank or a refused revision.
bool RevisarCobrancaVencimento(
    const TConfiguracaoPix &config, const TCobranca &cobranca, TPIXProblema *problema = nullptr);
// A new due-date charge under a new TxID.
TDadosQrCode GerarCobrancaVencimentoPix(const TConfiguracaoPix &config, const TCobranca &cobranca);
// A new payload location.
TDadosQrCode CriarLocationPix(const TConfiguracaoPix &config, const TCobranca &cobranca);
// Reads the location QR_IDLOCATION back.
TDadosQrCode ConsultarLocationPix(
    const TConfiguracaoPix &config, const TCobranca &cobranca, TPIXProblema *problema = nullptr);
// The stored location's BR Code, built locally for any bank; empty without a stored id and URL.
TDadosQrCode MontarQrCodeLocation(const TConfiguracaoPix &config, const TCobranca &cobranca);
