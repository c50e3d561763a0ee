/*
 * Turns a slip's Pix settings into charges, payload locations and payment readings at the bank's
 * provider, and writes the outcome back to the slip. Each TbsTitulo method takes a snapshot of
 * EmissaoQrCode as a Registros, passes it to one or two free routines and copies their
 * TDadosQrCode into QRCodePix. The routines that talk to the provider open a SessaoPix and give an
 * empty result or false when it links none. The snapshot has to come before the slip's TXID is
 * cleared, because the routines see only the snapshot. PSP failures travel in a TPIXProblema,
 * which falharSe turns into an exception where the slip's method asks for it.
 */
#include "billing/pix/bsCobrancaPix.h"

#include "billing/banks/bsCobranca.h"
#include "billing/pix/PixBRCode.h"
#include "billing/pix/PixCDLoc.h"
#include "billing/pix/PixCDPSPItau.h"
#include "billing/pix/PixEndPointCob.h"

#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kItau = 341;

// One exchange's component and provider; the provider is linked only for bank 341.
struct SessaoPix {
    // Members are initialised in the order they are declared, so pixCD and psp already exist when
    // ativa's initialiser passes them to ConfigurarPSPItau. Keep ativa last.
    TPixCDLoc pixCD;
    TPixCDPSPItau psp;
    bool ativa;
    explicit SessaoPix(const TConfiguracaoPix &config)
        : ativa(ConfigurarPSPItau(config, pixCD, psp))
    {
    }
};

// A blank name leaves the payer out altogether, even when a document is present. With a name, the
// length of the document chooses the member: 11 digits go to cpf, 14 to cnpj, and the split lies
// between 11 and 12. Lengths that are neither a CPF nor a CNPJ are not refused here.
void preencherDevedor(TPIXDevedor &devedor, const TCobranca &c)
{
    const QString nome = c.CompradorNome.trimmed();
    if (nome.isEmpty()) return;
    const QString documento = SomenteDigitos(c.CompradorDocumento);
    if (documento.isEmpty())
        throw EPixException(
            u"Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"_s);
    devedor.nome = nome;
    if (documento.size() < 12)
        devedor.cpf = documento;
    else
        devedor.cnpj = documento;
}

// The key, payer and amount that both kinds of charge take.
void preencherComum(TPIXCobComum &pedido, const TPixCDPSPItau &psp, const TCobranca &c)
{
    // The key is read from the provider and not from the configuration, so ConfigurarPSPItau must
    // have linked it first. Both callers leave early when the session is not ativa.
    pedido.chave = psp.ChavePIX();
    preencherDevedor(pedido.devedor, c);
    pedido.valorOriginal = ValorPix(c.ValorOriginal);
}

void copiarProblema(const TPIXProblema &de, TPIXProblema *para)
{
    // A null pointer means the caller does not want the record. Otherwise it is overwritten
    // whatever the outcome, so a problem from an earlier call does not linger.
    if (para) *para = de;
}

// The charge's BR Code as the PSP sent it, or else built from its location.
TDadosQrCode dadosDaCobranca(TPixCDLoc &pixCD, const QString &copiaECola,
    const TPIXLocationCompleta &loc, const QString &txid)
{
    TDadosQrCode d;
    d.QrCode = copiaECola.trimmed();
    if (d.QrCode.isEmpty())
        d.QrCode = pixCD.GerarQRCodeDinamico(loc.location, QString(), Currency());
    // An id of 0 becomes the text "0", not an empty string. The consultations therefore test the
    // number as well as the text.
    d.idLocation = QString::number(loc.id);
    d.Location = loc.location;
    d.IdTX = txid;
    return d;
}

// The slip's Pix settings and charge as the routines take them.
struct Registros {
    TConfiguracaoPix config;
    TCobranca cobranca;
};

// Copies the settings by value, so later changes to the slip do not reach the routines. Without
// comLocation the expiry, the changeable amount and the stored location keep their defaults; the
// due-date charge uses none of them.
Registros registrosDe(const TEmissaoQrCode &e, bool comLocation)
{
    Registros r;
    // The values are matched by position, so their order must follow the declaration order of
    // TConfiguracaoPix. Most neighbours are strings, and two swapped ones would still compile.
    r.config = { e.ChavePIX, e.RecebedorNome, e.RecebedorCEP, e.RecebedorCidade, e.RecebedorUF,
        e.Ambiente, e.TimeOut, e.CodigoBanco, e.ClientID, e.ClientSecret, e.ArqChavePrivada,
        e.ArqCertificado };
    TCobranca &c = r.cobranca;
    c.CompradorDocumento = e.CompradorDocumento;
    c.CompradorNome = e.CompradorNome;
    c.Vencimento = e.Vencimento;
    c.DiasPagarAposVenc = e.DiasPagarAposVenc;
    c.ValorOriginal = e.ValorOriginal;
    c.MultaModaliade = e.MultaModaliade;
    c.MultaValorPerc = e.MultaValorPerc;
    c.JurosModaliade = e.JurosModaliade;
    c.JurosValorPerc = e.JurosValorPerc;
    c.DescontoModaliade = e.DescontoModaliade;
    c.DescontoValorPerc = e.DescontoValorPerc;
    c.QR_TXID = e.TXID;
    if (comLocation) {
        c.TempoExpiracao = e.TempoExpiracao;
        c.AlterarValor = e.AlterarValor;
        c.QR_IDLOCATION = e.idLocation;
        c.QR_LOCATION = e.Location;
    }
    return r;
}

// All four fields are overwritten, also by empty ones: when a routine returns an empty
// TDadosQrCode, the slip loses the location and TxID it showed before.
void copiar(const TDadosQrCode &d, TQrCodePIX &q)
{
    q.idLocation = d.idLocation;
    q.Location = d.Location;
    q.QrCode = d.QrCode;
    q.IdTX = d.IdTX;
}

// The stored location id: empty gives 0 and no reading; text that is not a number raises.
qint64 idLocationDe(const QString &texto)
{
    bool ok = false;
    const qint64 id = texto.trimmed().toLongLong(&ok);
    if (!ok)
        throw EPixException(
            u"Identificador do QR Code dinâmico (location) inválido: %1"_s.arg(texto));
    return id;
}

} // namespace

QString NovoTxIDPix()
{
    // Id128 writes the GUID without braces or hyphens. The resulting 32 characters fit the 26 to
    // 35 letters and digits that a TxID may have.
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

Currency ValorPix(double valor)
{
    // Scales first and then rounds to a whole raw value: with four decimals, 12.34 becomes 123400.
    // The product is taken in long double so that, where that type is wider than double, it is not
    // rounded once more before llrint.
    return Currency::fromRaw(std::llrint(static_cast<long double>(valor) * Currency::kScale));
}

// The receiver, environment and time-out are set for every bank, but only bank 341 gets a
// provider, its key and its credentials. SessaoPix keeps the result as ativa, and the routines
// must not start an exchange when it is false.
bool ConfigurarPSPItau(const TConfiguracaoPix &config, TPixCDLoc &pixCD, TPixCDPSPItau &psp)
{
    pixCD.Recebedor().setNome(config.RecebedorNome);
    pixCD.Recebedor().setCEP(config.RecebedorCEP);
    pixCD.Recebedor().setCidade(config.RecebedorCidade);
    pixCD.Recebedor().setUF(config.RecebedorUF);
    // The bank code is a double, but whole numbers of this size are held exactly, so comparing
    // with == is reliable.
    const bool itau = config.CodigoBanco == kItau;
    if (itau) {
        pixCD.setPSP(&psp);
        psp.setChavePIX(config.ChavePIX);
        psp.setClientID(config.ClientID);
        psp.setClientSecret(config.ClientSecret);
        psp.setArquivoChavePrivada(config.ArqChavePrivada);
        psp.setArquivoCertificado(config.ArqCertificado);
    }
    // The number is cast without a check, so the enumerators of TPixCDAmbienteLoc must keep the
    // numbering documented for Ambiente.
    pixCD.setAmbiente(static_cast<TPixCDAmbienteLoc>(config.Ambiente));
    pixCD.setTimeOut(config.TimeOut);
    return itau;
}

// Callers must test QrCode, not the other fields: when building the code raises, Location,
// idLocation and IdTX stay filled and only QrCode is empty.
TDadosQrCode MontarQrCodeCobrancaAtiva(
    const TConfiguracaoPix &, const TCobranca &c, TPixCDLoc &pixCD)
{
    TDadosQrCode d;
    if (c.QR_TXID.isEmpty() || c.QR_LOCATION.isEmpty()) return d;
    d.Location = c.QR_LOCATION;
    d.idLocation = c.QR_IDLOCATION;
    d.IdTX = c.QR_TXID;
    try {
        d.QrCode = pixCD.GerarQRCodeDinamico(c.QR_LOCATION, c.QR_TXID, Currency());
    } catch (const EPixException &) {
        d.QrCode.clear(); // no QR code: the caller creates a new charge
    }
    return d;
}

// The request is filled before the stored charge is looked up, so a payer name without a document
// raises before either exchange. A stored charge is reused only if the PSP reports it ATIVA and
// its code can be built; otherwise the flow falls through to a new TxID.
TDadosQrCode CriarCobrancaImediataPix(const TConfiguracaoPix &config, const TCobranca &c)
{
    SessaoPix s(config);
    if (!s.ativa) return {};
    TPixEndPointCob cob(&s.psp);
    TPIXCobSolicitada &pedido = cob.CobSolicitada();
    pedido.Clear();
    preencherComum(pedido, s.psp, c);
    pedido.calendarioExpiracao = c.TempoExpiracao;
    pedido.valorModalidadeAlteracao = c.AlterarValor ? 1 : 0;

    TDadosQrCode d;
    if (!c.QR_TXID.isEmpty()) {
        // A second end point does the reading, which leaves the request already prepared in cob
        // alone.
        TPixEndPointCob consulta(&s.psp);
        if (consulta.ConsultarCobrancaImediata(c.QR_TXID)
            && consulta.CobCompleta().status == TPIXStatusCobranca::stcATIVA)
            d = MontarQrCodeCobrancaAtiva(config, c, s.pixCD);
    }
    if (!d.QrCode.isEmpty()) return d;
    const QString txid = NovoTxIDPix();
    if (!cob.CriarCobrancaImediata(txid)) return {};
    // The TxID returned is the one sent with the request, not one read from the reply.
    return dadosDaCobranca(s.pixCD, cob.CobGerada().pixCopiaECola, cob.CobGerada().loc, txid);
}

bool ConsultarPagamentoCobrancaImediata(const TConfiguracaoPix &config, const TCobranca &c,
    TDadosPagamento &pagamento, TPIXCobCompleta &cobCompleta, TPIXProblema *problema)
{
    // Leaves before touching the output records, so they keep whatever the caller had in them.
    if (c.QR_TXID.isEmpty()) return true;
    SessaoPix s(config);
    if (!s.ativa) return false;
    TPixEndPointCob cob(&s.psp);
    const bool ok = cob.ConsultarCobrancaImediata(c.QR_TXID);
    copiarProblema(cob.Problema(), problema);
    // This is a reference into cob, which ends with the function; cobCompleta therefore receives a
    // copy before the return.
    const TPIXCobCompleta &completa = cob.CobCompleta();
    pagamento.Valor = 0;
    pagamento.endToEndId.clear();
    pagamento.Status = completa.status;
    pagamento.Retorno = completa.AsJSON();
    // Only a concluded charge with at least one payment yields an amount, and only its first
    // payment is reported. With payments of 10.00 and 5.00, Valor is 10.00; the whole list remains
    // in cobCompleta.
    if (completa.status == TPIXStatusCobranca::stcCONCLUIDA && !completa.pix.empty()) {
        const TPIX &primeiro = completa.pix.front();
        pagamento.Valor = primeiro.valor.toDouble();
        pagamento.endToEndId = primeiro.endToEndId;
        // The time carries the offset of the reply and a day count has none, so it is converted to
        // local time first. An invalid time gives 0.
        pagamento.DataHora
            = primeiro.horario.isValid() ? text::fromDateTime(primeiro.horario.toLocalTime()) : 0;
    }
    cobCompleta = completa;
    return ok;
}

// Sends a revision that holds nothing but the removed status. Without a TxID it answers true,
// since there is nothing to cancel and the caller may go on.
bool RevisarCobrancaVencimento(
    const TConfiguracaoPix &config, const TCobranca &c, TPIXProblema *problema)
{
    if (c.QR_TXID.isEmpty()) return true;
    SessaoPix s(config);
    if (!s.ativa) return false;
    TPixEndPointCobV cobv(&s.psp);
    cobv.CobVRevisada().Clear();
    cobv.CobVRevisada().status = TPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
    const bool ok = cobv.RevisarCobranca(c.QR_TXID);
    copiarProblema(cobv.Problema(), problema);
    return ok;
}

TDadosQrCode GerarCobrancaVencimentoPix(const TConfiguracaoPix &config, const TCobranca &c)
{
    SessaoPix s(config);
    if (!s.ativa) return {};
    TPixEndPointCobV cobv(&s.psp);
    TPIXCobVSolicitada &pedido = cobv.CobVSolicitada();
    pedido.Clear();
    preencherComum(pedido, s.psp, c);
    pedido.calendarioDataDeVencimento = text::toDate(c.Vencimento);
    pedido.calendarioValidadeAposVencimento = c.DiasPagarAposVenc;
    // Each pair is a modality code and its value; code 0 keeps the member out of the JSON. The
    // rebate is not set, so after Clear() it stays at 0 and is left out too.
    pedido.multa = { c.MultaModaliade, ValorPix(c.MultaValorPerc) };
    pedido.juros = { c.JurosModaliade, ValorPix(c.JurosValorPerc) };
    // The modality decides where the value goes: modality 1 with 5.00 gives one entry of 5.00
    // dated at the due date and leaves valorPerc alone, while modality 3 sets valorPerc and adds
    // no entry.
    pedido.desconto.modalidade = c.DescontoModaliade;
    // Modalities 1 and 2 give the discount up to fixed dates: here the due date.
    if (c.DescontoModaliade == 1 || c.DescontoModaliade == 2)
        pedido.desconto.descontoDataFixa.push_back(
            { text::toDate(c.Vencimento), ValorPix(c.DescontoValorPerc) });
    else
        pedido.desconto.valorPerc = ValorPix(c.DescontoValorPerc);

    const QString txid = NovoTxIDPix();
    if (!cobv.CriarCobranca(txid)) return {};
    return dadosDaCobranca(s.pixCD, cobv.CobVGerada().pixCopiaECola, cobv.CobVGerada().loc, txid);
}

TDadosQrCode CriarLocationPix(const TConfiguracaoPix &config, const TCobranca &)
{
    SessaoPix s(config);
    if (!s.ativa) return {};
    TPixEndPointLoc &loc = s.psp.epLoc();
    loc.LocSolicitada().Clear();
    if (!loc.CriarLocation(NovoTxIDPix())) return {};
    // Unlike the charge routines, this takes the TxID from the location in the reply, not the one
    // generated for the request.
    return dadosDaCobranca(s.pixCD, loc.CopiaECola(), loc.LocCompleta(), loc.LocCompleta().txid);
}

TDadosQrCode ConsultarLocationPix(
    const TConfiguracaoPix &config, const TCobranca &c, TPIXProblema *problema)
{
    SessaoPix s(config);
    if (!s.ativa) return {};
    TPixEndPointLoc &loc = s.psp.epLoc();
    loc.LocSolicitada().Clear();
    const bool ok = loc.ConsultarLocation(c.QR_IDLOCATION);
    // The problem is copied before the early return, as an empty result alone would not tell the
    // caller what went wrong.
    copiarProblema(loc.Problema(), problema);
    if (!ok) return {};
    return dadosDaCobranca(s.pixCD, QString(), loc.LocCompleta(), loc.LocCompleta().txid);
}

// Works on the two records alone, without a session or an exchange. An exception from building the
// code passes to the caller here, whereas MontarQrCodeCobrancaAtiva turns it into an empty code.
TDadosQrCode MontarQrCodeLocation(const TConfiguracaoPix &config, const TCobranca &c)
{
    TDadosQrCode d;
    if (c.QR_IDLOCATION.isEmpty() || c.QR_LOCATION.isEmpty()) return d;
    d.Location = c.QR_LOCATION;
    d.idLocation = c.QR_IDLOCATION;
    d.IdTX = c.QR_TXID;
    TPIXQRCodeDinamico qr;
    qr.NomeRecebedor = config.RecebedorNome;
    qr.CidadeRecebedor = config.RecebedorCidade;
    qr.CEPRecebedor = config.RecebedorCEP;
    qr.URL = c.QR_LOCATION;
    qr.TxId = c.QR_TXID;
    d.QrCode = qr.QRCode();
    return d;
}

// ---------------------------------------------------------------------------------------------
// The slip's methods

namespace {

// Gerar other than 1 asks for no Pix: the generating methods then leave empty values.
bool semPix(const TEmissaoQrCode &e, TQrCodePIX &q)
{
    if (e.Gerar == 1) return false;
    q = {};
    return true;
}

// The record decides, not the routine's return value. A bank without a provider leaves the record
// empty, so it raises nothing and the slip merely ends up with empty values.
void falharSe(const TPIXProblema &problema, const QString &mensagem)
{
    if (!problema.IsEmpty()) throw EPixHttpException(mensagem + u" "_s + problema.Descricao());
}

// Reads the stored location back for the consultations, which report what goes wrong.
TDadosQrCode lerLocation(const Registros &r, const QString &idLocation)
{
    TPIXProblema problema;
    const TDadosQrCode d = ConsultarLocationPix(r.config, r.cobranca, &problema);
    falharSe(problema,
        u"Não foi possível consultar o QR Code dinâmico (location %1)."_s.arg(
            idLocation.trimmed()));
    return d;
}

} // namespace

TQrCodePIX &TbsTitulo::GerarCobrancaImediataPix()
{
    if (semPix(EmissaoQrCode(), QRCodePix())) return QRCodePix();
    const Registros r = registrosDe(EmissaoQrCode(), true);
    // The old code is dropped before the exchange, so an exception does not leave it on the slip
    // as if it were current.
    QRCodePix().QrCode.clear();
    EmissaoQrCode().TXID.clear(); // the record keeps the old one for the reuse check
    copiar(CriarCobrancaImediataPix(r.config, r.cobranca), QRCodePix());
    return QRCodePix();
}

TQrCodePIX &TbsTitulo::GerarCobrancaPix()
{
    if (semPix(EmissaoQrCode(), QRCodePix())) return QRCodePix();
    const Registros r = registrosDe(EmissaoQrCode(), false);
    if (!EmissaoQrCode().TXID.isEmpty()) {
        // Two live due-date charges for one slip could both be paid: no new one while the
        // previous one stands.
        TPIXProblema problema;
        if (!RevisarCobrancaVencimento(r.config, r.cobranca, &problema))
            falharSe(problema,
                u"Não foi possível cancelar a cobrança Pix anterior (TxID %1); "
                u"nenhuma nova cobrança foi gerada."_s.arg(EmissaoQrCode().TXID));
    }
    // Reached only if the cancellation did not raise. After a raise the slip still holds the old
    // TxID, and calling again retries the cancellation.
    EmissaoQrCode().TXID.clear();
    copiar(GerarCobrancaVencimentoPix(r.config, r.cobranca), QRCodePix());
    return QRCodePix();
}

// With a stored id the code is rebuilt locally and no exchange takes place; without one a new
// location is created. A stored id without its URL gives an empty code, id and location.
TQrCodePIX &TbsTitulo::GerarLocationPix()
{
    if (semPix(EmissaoQrCode(), QRCodePix())) return QRCodePix();
    const Registros r = registrosDe(EmissaoQrCode(), true);
    // Set first as the fallback: the rebuilt record replaces it only if its own TxID is not blank.
    QRCodePix().IdTX = EmissaoQrCode().TXID;
    if (!EmissaoQrCode().idLocation.trimmed().isEmpty()) {
        const TDadosQrCode d = MontarQrCodeLocation(r.config, r.cobranca);
        QRCodePix().QrCode = d.QrCode;
        QRCodePix().idLocation = d.idLocation;
        QRCodePix().Location = d.Location;
        if (!d.IdTX.trimmed().isEmpty()) QRCodePix().IdTX = d.IdTX;
        return QRCodePix();
    }
    EmissaoQrCode().TXID.clear();
    copiar(CriarLocationPix(r.config, r.cobranca), QRCodePix());
    return QRCodePix();
}

TQrCodePIX &TbsTitulo::ConsultarLocation()
{
    // Here QRCodePix is returned as it stands, whereas the generating methods empty it through
    // semPix.
    if (EmissaoQrCode().Gerar != 1) return QRCodePix();
    const Registros r = registrosDe(EmissaoQrCode(), true);
    QRCodePix().QrCode.clear();
    // The blank test must come first, because idLocationDe raises for text that does not convert,
    // and empty text does not.
    if (EmissaoQrCode().idLocation.trimmed().isEmpty()
        || idLocationDe(EmissaoQrCode().idLocation) <= 0)
        return QRCodePix(); // nothing stored to read
    const TDadosQrCode d = lerLocation(r, EmissaoQrCode().idLocation);
    EmissaoQrCode().TXID.clear();
    copiar(d, QRCodePix());
    return QRCodePix();
}

// Works in two steps: the stored location gives the TxID, and the TxID then gives the charge and
// its payment. The result is never null; an early return hands back what was filled so far.
std::unique_ptr<TConsultaImediata> TbsTitulo::ConsultarCobrancaImediataTXId()
{
    auto resultado = std::make_unique<TConsultaImediata>();
    if (EmissaoQrCode().Gerar != 1) return resultado;
    Registros r = registrosDe(EmissaoQrCode(), true);
    QRCodePix().QrCode.clear();
    if (EmissaoQrCode().idLocation.trimmed().isEmpty()) return resultado; // nothing stored to read
    // An id of 0 skips reading the location, and the TxID already in QRCodePix is used instead.
    if (idLocationDe(EmissaoQrCode().idLocation) > 0) {
        const TDadosQrCode d = lerLocation(r, EmissaoQrCode().idLocation);
        EmissaoQrCode().TXID.clear();
        copiar(d, QRCodePix());
        resultado->ConsultaJson = d.IdTX;
    }
    resultado->QrCodePIX = QRCodePix();
    if (QRCodePix().IdTX.isEmpty()) return resultado;
    // The snapshot still holds the TxID the slip had at the start, so it must take the one just
    // found before the charge is read.
    r.cobranca.QR_TXID = QRCodePix().IdTX;
    EmissaoQrCode().TXID = QRCodePix().IdTX;
    TDadosPagamento pagamento;
    TPIXProblema problema;
    ConsultarPagamentoCobrancaImediata(
        r.config, r.cobranca, pagamento, resultado->CobCompleta, &problema);
    falharSe(problema, u"Não foi possível consultar a cobrança Pix %1."_s.arg(QRCodePix().IdTX));
    resultado->RetornoJson = QString::fromUtf8(resultado->CobCompleta.AsJSON());
    TPagamentoPix &p = resultado->DadosPagamento;
    p.endToEndId = pagamento.endToEndId;
    p.Valor = pagamento.Valor;
    p.DataHora = pagamento.DataHora;
    p.Status = pagamento.Status;
    p.Retorno = pagamento.Retorno;
    return resultado;
}
