/*
 * Builds the static and dynamic Pix BR Codes and drives the provider's payload locations. A
 * generator logs its arguments, gathers what is missing into one message, then hands a half-filled
 * code object to montar, which adds the receiver, TxID and amount. Component and provider point at
 * each other, and whichever side changes updates the other. Endpoint operations go through chamar,
 * which prepares the provider first, because preparing wipes the previous request, and then judges
 * the reply by its HTTP code. A created location feeds back into the component, which turns it
 * into a copy-and-paste code.
 */
#include "billing/pix/PixCDLoc.h"

#include "billing/pix/PixBRCode.h"
#include "billing/pix/PixCDPSP.h"

#include "text/CodePage.h"
#include "text/DateTime.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Matched exactly, so "sp" is refused while "SP" passes.
constexpr const char16_t *kUFs[] = { u"AC", u"AL", u"AP", u"AM", u"BA", u"CE", u"DF", u"ES", u"GO",
    u"MA", u"MT", u"MS", u"MG", u"PA", u"PB", u"PR", u"PE", u"PI", u"RJ", u"RN", u"RS", u"RO",
    u"RR", u"SC", u"SP", u"SE", u"TO", u"EX" };

// A plain decimal number with a full stop, as the log shows amounts.
QString valorParaLog(Currency v)
{
    QString s = QString::number(v.raw() / Currency::kScale);
    if (const qint64 frac = std::abs(v.raw() % Currency::kScale); frac != 0) {
        // Padding keeps the zeros after the point: with a scale of 10000, raw 120500 leaves 500,
        // which becomes "0500", then "05", giving "12.05". The chop loop ends because a fraction
        // of 0 does not get here.
        QString f = u"%1"_s.arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    // Between -1 and 0 the whole part prints as "0" and loses its sign, so -0.5 gets it back here;
    // -1.5 already starts with "-1".
    if (v.raw() < 0 && !s.startsWith(u'-')) s.prepend(u'-');
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Receiver

void TPixRecebedor::setNome(const QString &v)
{
    // Trimming before the cut keeps outer blanks from using up the 25 characters.
    if (v != fNome) fNome = RemoverAcentosPix(v.trimmed().left(25));
}

void TPixRecebedor::setCidade(const QString &v)
{
    if (v != fCidade) fCidade = RemoverAcentosPix(v.trimmed().left(15));
}

void TPixRecebedor::setUF(const QString &v)
{
    if (v == fUF) return;
    const QString uf = v.trimmed();
    // An empty value passes and clears the state; a refused one leaves the old state in place.
    if (!uf.isEmpty() && std::none_of(std::begin(kUFs), std::end(kUFs), [&](const char16_t *s) {
            return uf == QStringView(s);
        }))
        throw EPixException(u"UF inválido: "_s + v);
    fUF = uf;
}

void TPixRecebedor::setCEP(const QString &v)
{
    if (v != fCEP) fCEP = SomenteDigitos(v);
}

void TPixRecebedor::setCodCategoriaComerciante(int v)
{
    if (v == fCodCategoriaComerciante) return;
    // 0 stands for no category, so it skips the range test.
    if (v != 0 && (v < 100 || v > 9999)) throw EPixException(u"MCC fora da Faixa, 0100-9999"_s);
    fCodCategoriaComerciante = v;
}

void TPixRecebedor::Clear()
{
    fNome.clear();
    fCidade.clear();
    fCEP.clear();
    fCodCategoriaComerciante = 0;
}

void TPixRecebedor::Assign(const TPixRecebedor &source)
{
    fNome = source.fNome;
    fCidade = source.fCidade;
    fCEP = source.fCEP;
    fCodCategoriaComerciante = source.fCodCategoriaComerciante;
}

// ---------------------------------------------------------------------------------------------
// Component

TPixCDLoc::TPixCDLoc() = default;

TPixCDLoc::~TPixCDLoc()
{
    // The pointer is cleared directly: setPixCD(nullptr) would call back into setPSP on an object
    // that is being destroyed.
    if (fPSP && fPSP->PixCD() == this) fPSP->fPixCD = nullptr;
}

void TPixCDLoc::setRecebedor(const TPixRecebedor &v)
{
    // Assign leaves UF out, so the component keeps its own UF whatever v carries.
    if (&v != &fRecebedor) fRecebedor.Assign(v);
}

void TPixCDLoc::setDadosAutomacao(const TPixDadosAutomacao &v)
{
    if (&v != &fDadosAutomacao) fDadosAutomacao.Assign(v);
}

void TPixCDLoc::setProxy(const THttpProxy &v)
{
    if (&v != &fProxy) fProxy.Assign(v);
}

void TPixCDLoc::setPSP(TPixCDPSP *psp)
{
    if (psp == fPSP) return;
    RegistrarLog(psp ? u"Atribuindo PSP: "_s + psp->ClassName() + u", Nome: "_s + psp->Name
                     : u"Atribuindo PSP: Nil"_s,
        1);
    // The own pointer changes before either provider is called. Each setter calls the other side,
    // and the nested call stops because it finds the link already as wanted; with the assignment
    // later, the two would keep calling each other.
    TPixCDPSP *antigo = fPSP;
    fPSP = psp;
    if (antigo && antigo->PixCD() == this) antigo->setPixCD(nullptr);
    if (psp && psp->PixCD() != this) psp->setPixCD(this);
}

void TPixCDLoc::pspDestruido(TPixCDPSP *psp)
{
    RegistrarLog(u"Removendo PSP: "_s + psp->ClassName() + u", Nome: "_s + psp->Name, 1);
    // Only this side is cleared, since the provider is already in its destructor.
    fPSP = nullptr;
}

void TPixCDLoc::RegistrarLog(const QString &ALinha, int aNivelLog)
{
    bool tratado = false;
    // The handler sees lines of every level, even without a log file; fNivelLog and ArqLOG
    // restrict the file alone. At level 1, a level 4 line still reaches the handler.
    if (QuandoGravarLog) QuandoGravarLog(ALinha, tratado);
    if (tratado || fNivelLog < aNivelLog || ArqLOG.isEmpty()) return;
    QFile f(ArqLOG);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(text::toWindows1252(text::formatDateTime(u"dd/mm/yy hh:nn:ss:zzz"_s, text::now())
        + u" - "_s + ALinha + u"\r\n"_s));
}

void TPixCDLoc::VerificarPSPAtribuido()
{
    if (!fPSP) DispararExcecao(EPixException(u"Componente PSP não atribuido"_s));
}

// Missing receiver name and city, one line each.
QString TPixCDLoc::verificarRecebedor() const
{
    // The text is returned, not raised, so that the static code can add its key errors to the same
    // message.
    QString erros;
    if (fRecebedor.Nome().isEmpty()) erros += u"Nome do Recebedor não informado\r\n"_s;
    if (fRecebedor.Cidade().isEmpty()) erros += u"Cidade do Recebedor não informada\r\n"_s;
    return erros;
}

// The receiver, TxID and amount into the code, which is built and logged.
template<class QRCode> QString TPixCDLoc::montar(QRCode &qr, const QString &TxId, Currency Valor)
{
    // Works for both kinds of code because they share these member names. The caller has already
    // set the key or URL, which must be there before QRCode() is called.
    qr.NomeRecebedor = fRecebedor.Nome();
    qr.CidadeRecebedor = fRecebedor.Cidade();
    qr.CEPRecebedor = fRecebedor.CEP();
    qr.TxId = TxId;
    qr.Valor = Valor;
    const QString resultado = qr.QRCode();
    RegistrarLog(u"   "_s + resultado, 1);
    return resultado;
}

QString TPixCDLoc::GerarQRCodeEstatico(
    const QString &ChavePix, Currency Valor, const QString &infoAdicional, const QString &TxId)
{
    RegistrarLog(u"GerarQRCodeEstatico( "_s + valorParaLog(Valor) + u", "_s + ChavePix + u", "_s
            + infoAdicional + u", "_s + TxId + u" )"_s,
        1);
    QString erros = verificarRecebedor();
    if (ChavePix.trimmed().isEmpty()) erros += u"Chave Pix não informada\r\n"_s;
    // An empty key has no known kind either, so it reports both lines.
    if (DetectarTipoChave(ChavePix.trimmed()) == TPIXTipoChave::tchNenhuma)
        erros += u"Chave Pix inválida\r\n"_s;
    if (!erros.isEmpty()) DispararExcecao(EPixException(erros));

    TPIXQRCodeEstatico qr;
    qr.ChavePix = ChavePix;
    qr.infoAdicional = infoAdicional;
    return montar(qr, TxId, Valor);
}

QString TPixCDLoc::GerarQRCodeEstatico(
    Currency Valor, const QString &infoAdicional, const QString &TxId)
{
    // Must come first, as fPSP is dereferenced on the next line.
    VerificarPSPAtribuido();
    return GerarQRCodeEstatico(fPSP->ChavePIX(), Valor, infoAdicional, TxId);
}

QString TPixCDLoc::GerarQRCodeDinamico(const QString &Location, const QString &TxID, Currency Valor)
{
    QString linha = u"GerarQRCodeDinamico( "_s + Location;
    if (!TxID.isEmpty()) linha += u", "_s + TxID;
    if (Valor > Currency()) linha += u", "_s + valorParaLog(Valor);
    RegistrarLog(linha + u" )"_s, 1);
    if (const QString erros = verificarRecebedor(); !erros.isEmpty())
        DispararExcecao(EPixException(erros));

    TPIXQRCodeDinamico qr;
    qr.URL = Location;
    return montar(qr, TxID, Valor);
}

// ---------------------------------------------------------------------------------------------
// Endpoints

TPixEndPoint::TPixEndPoint(TPixCDPSP *psp)
    : fPSP(psp)
    , fHTTP(psp ? &psp->Http() : nullptr)
{
    // The initializers run before this test, which is why fHTTP checks psp for itself.
    if (!psp) throw EPixException(u"Componente PSP não atribuido"_s);
}

void TPixEndPoint::registrar(const QString &operacao, const QString &argumento)
{
    // The level is tested here because the provider's RegistrarLog passes each line on as level 1.
    if (fPSP->NivelLog() > 1) fPSP->RegistrarLog(operacao + u"( "_s + argumento + u" )"_s);
}

bool TPixEndPoint::chamar(
    const QString &method, const QString &id, QByteArray corpo, int esperado, QByteArray &resposta)
{
    // Has to precede the path parameter and the body, since it clears both; it also authenticates
    // when needed.
    fPSP->PrepararHTTP();
    if (!id.isEmpty()) fPSP->URLPathParams().append(id);
    // Null means no body at all, as in a GET; an empty but non-null body would still be set with
    // its content type.
    if (!corpo.isNull()) {
        fPSP->AjustarCorpo(method, fpEndPoint, corpo);
        fHTTP->Document = corpo;
        fHTTP->MimeType = "application/json";
    }
    int codigo = 0;
    fPSP->AcessarEndPoint(method, fpEndPoint, resposta, codigo);
    // The code alone decides. On failure the handler below also drops the authentication after a
    // 401, so the next call authenticates again.
    if (codigo == esperado) return true;
    fPSP->TratarRetornoComErro(codigo, resposta, fProblema);
    return false;
}

// The base constructor raises on a null provider before IsBacen is called on it.
TPixEndPointLoc::TPixEndPointLoc(TPixCDPSP *psp)
    : TPixEndPoint(psp)
    , fLocCompleta(psp->IsBacen())
    , fLocSolicitada(psp->IsBacen())
{
    fpEndPoint = u"/loc"_s;
}

void TPixEndPointLoc::Clear()
{
    TPixEndPoint::Clear();
    fLocCompleta.Clear();
    fLocSolicitada.Clear();
    fCopiaECola.clear();
}

bool TPixEndPointLoc::CriarLocation(const QString &TxId)
{
    registrar(u"CriarLocation"_s, TxId);
    // Read before Clear, which empties the requested location too.
    QByteArray corpo = fLocSolicitada.AsJSON().trimmed();
    // Without its braces an object with no fields is blank, so "{}" and "{ }" both get the default
    // body.
    if (QByteArray(corpo).replace('{', "").replace('}', "").trimmed().isEmpty())
        corpo = R"({"tipoCob" : "cob"})";
    Clear();
    QByteArray resposta;
    if (!chamar(u"POST"_s, {}, text::toWindows1252(QString::fromUtf8(corpo)), 201, resposta))
        return false;
    fLocCompleta.SetAsJSON(resposta);
    TPixCDLoc *pixCD = fPSP->PixCD();
    // Testing name and city first avoids the error line that the generator logs before it raises.
    // TxID and amount are passed empty, so neither enters this code.
    if (fCopiaECola.trimmed().isEmpty() && pixCD && !fLocCompleta.location.isEmpty()
        && !pixCD->Recebedor().Nome().isEmpty() && !pixCD->Recebedor().Cidade().isEmpty()) {
        try {
            fCopiaECola = pixCD->GerarQRCodeDinamico(fLocCompleta.location, QString(), Currency());
        } catch (const EPixException &) {
            fCopiaECola.clear(); // the location stands; its BR Code can be built later
        }
    }
    return true;
}

bool TPixEndPointLoc::ConsultarLocation(const QString &idLocation)
{
    // Leaves before Clear, so the last result and problem record stay as they were.
    if (idLocation.isEmpty()) return false;
    registrar(u"ConsultarLocation"_s, idLocation);
    Clear();
    QByteArray resposta;
    if (!chamar(u"GET"_s, idLocation, QByteArray(), 200, resposta)) return false;
    fLocCompleta.SetAsJSON(resposta);
    return true;
}
