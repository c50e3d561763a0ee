/*
 * Converts the Pix charge, location and problem objects to and from the API's JSON. Small helpers
 * each handle one part of a message, and the AsJSON and SetAsJSON methods combine them, so
 * immediate and due-date charges share the code for payer, key, texts and generated data. Helper
 * order matters when writing, since members keep the order in which they are added. Reading starts
 * with Clear and then fills the object field by field, so an exception midway leaves it cleared or
 * partly filled. Absent members become empty or zero values, and many of these are left out again
 * on writing.
 */
#include "billing/pix/PixSchemas.h"

#include "billing/pix/PixBase.h"
#include "billing/pix/PixJson_p.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using pix::Json;

namespace {

// Indexed by the numeric value of TPIXStatusCobranca, so the order must follow the enum. Both
// status conversions below depend on it.
constexpr const char *kStatus[]
    = { "", "ATIVA", "CONCLUIDA", "REMOVIDA_PELO_USUARIO_RECEBEDOR", "REMOVIDA_PELO_PSP" };

QString tipoCobTexto(TPIXTipoCobranca t)
{
    switch (t) {
    case TPIXTipoCobranca::tcoCob:
        return u"cob"_s;
    case TPIXTipoCobranca::tcoCobV:
        return u"cobv"_s;
    default:
        return {};
    }
}

// The comparison is exact, unlike that for the status: "COB" gives tcoNenhuma.
TPIXTipoCobranca tipoCobDe(const QString &s)
{
    if (s == u"cob"_s) return TPIXTipoCobranca::tcoCob;
    if (s == u"cobv"_s) return TPIXTipoCobranca::tcoCobV;
    return TPIXTipoCobranca::tcoNenhuma;
}

Json objeto(const QByteArray &json)
{
    Json j = pix::parseJson(json);
    // Valid JSON such as [] or 5 must be refused here, because the readers would take every member
    // as missing and return an empty object without an error.
    if (!j.is_object()) throw EPixException(u"Os dados recebidos não estão no formato esperado."_s);
    return j;
}

// Puts a sub-object only when something was written into it.
void putObject(Json &j, const char *name, Json sub)
{
    if (!sub.empty()) j[name] = std::move(sub);
}

// A payer with no text filled in gives {}, which putObject then leaves out of the charge.
Json devedorJson(const TPIXDevedor &d)
{
    Json j = Json::object();
    pix::putText(j, "logradouro", d.logradouro);
    pix::putText(j, "cidade", d.cidade);
    pix::putText(j, "uf", d.uf);
    pix::putText(j, "cep", d.cep);
    pix::putText(j, "email", d.email);
    pix::putText(j, "cpf", d.cpf);
    pix::putText(j, "cnpj", d.cnpj);
    pix::putText(j, "nome", d.nome);
    return j;
}

TPIXDevedor devedorDe(const Json &j)
{
    TPIXDevedor d;
    d.cpf = pix::text(j, "cpf");
    d.cnpj = pix::text(j, "cnpj");
    d.nome = pix::text(j, "nome");
    d.email = pix::text(j, "email");
    d.logradouro = pix::text(j, "logradouro");
    d.cidade = pix::text(j, "cidade");
    d.uf = pix::text(j, "uf");
    d.cep = pix::text(j, "cep");
    return d;
}

Json infoAdicionaisJson(const std::vector<TPIXInfoAdicional> &infos)
{
    Json a = Json::array();
    for (const auto &i : infos) {
        Json e = Json::object();
        pix::putText(e, "nome", i.nome);
        pix::putText(e, "valor", i.valor);
        // An entry with both texts empty is still added, as {}, so the list keeps its length and
        // order.
        a.push_back(std::move(e));
    }
    return a;
}

std::vector<TPIXInfoAdicional> infoAdicionaisDe(const Json &a)
{
    std::vector<TPIXInfoAdicional> out;
    // Anything but an array gives an empty list. An element that is not an object becomes an entry
    // with two empty texts.
    if (a.is_array())
        for (const Json &e : a)
            out.push_back({ pix::text(e, "nome"), pix::text(e, "valor") });
    return out;
}

Json locJson(const TPIXLocationCompleta &l)
{
    Json j = Json::object();
    // An id of 0 counts as unset. If nothing else is set either, the result is {} and geradosJson
    // writes no "loc".
    if (l.id != 0) j["id"] = l.id;
    pix::putText(j, "txid", l.txid);
    pix::putText(j, "location", l.location);
    pix::putText(j, "tipoCob", tipoCobTexto(l.tipoCob));
    pix::putTimestamp(j, "criacao", l.criacao);
    return j;
}

void locDe(TPIXLocationCompleta &l, const Json &j)
{
    l.id = pix::integer(j, "id");
    l.txid = pix::text(j, "txid");
    l.location = pix::text(j, "location");
    l.tipoCob = tipoCobDe(pix::text(j, "tipoCob"));
    l.criacao = pix::timestamp(j, "criacao");
    static const QRegularExpression bacen(u"^[a-zA-Z0-9]{26,35}$"_s);
    // With IsBacen set, a TxID must have 26 to 35 ASCII letters or digits: 25 characters throw,
    // while an empty one passes because a location may have no charge yet. The exception also
    // stops the reading of a whole charge that contains the location.
    if (l.IsBacen && !l.txid.isEmpty() && !bacen.match(l.txid).hasMatch())
        throw EPixException(u"TxID inválido: %1"_s.arg(l.txid));
}

Json modalidadeJson(const TPIXModalidadeValor &m)
{
    Json j = Json::object();
    // A modalidade of 0 means the item does not apply: valorPerc is ignored and the {} returned is
    // dropped by putObject.
    if (m.modalidade != 0) {
        j["modalidade"] = m.modalidade;
        pix::putAmount(j, "valorPerc", m.valorPerc);
    }
    return j;
}

TPIXModalidadeValor modalidadeDe(const Json &j)
{
    // A missing item arrives as null and gives 0 and a zero amount, which modalidadeJson leaves
    // out again.
    return { static_cast<int>(pix::integer(j, "modalidade")), pix::amount(j, "valorPerc") };
}

// "calendario" with the creation time of a generated charge and what the kind of charge adds.
Json calendarioJson(const QDateTime &criacao)
{
    Json cal = Json::object();
    pix::putTimestamp(cal, "criacao", criacao);
    return cal;
}

// The API requires "calendario" in every charge: empty when it has nothing to say.
void cobCalendarioJson(Json &j, const TPIXCobSolicitada &c, const QDateTime &criacao)
{
    Json cal = calendarioJson(criacao);
    // An expiration of 0 is left out, so it is not sent as a charge that lasts zero seconds.
    if (c.calendarioExpiracao != 0) cal["expiracao"] = c.calendarioExpiracao;
    j["calendario"] = std::move(cal);
}

// What a generated charge adds after its calendar, in the API's order; "location" only for the
// immediate charge, which has it.
void geradosJson(Json &j, const TPIXCobDadosGerados &g, const QString &location)
{
    pix::putText(j, "txid", g.txid);
    // Written even when 0, unlike the texts around it, which are left out when empty.
    j["revisao"] = g.revisao;
    putObject(j, "loc", locJson(g.loc));
    pix::putText(j, "location", location);
    pix::putText(j, "status", PIXStatusCobrancaToString(g.status));
}

void geradosDe(TPIXCobDadosGerados &g, const Json &j)
{
    // A missing "calendario" gives null here, and so an invalid creation time.
    g.calendarioCriacao = pix::timestamp(pix::member(j, "calendario"), "criacao");
    g.txid = pix::text(j, "txid");
    g.revisao = static_cast<int>(pix::integer(j, "revisao"));
    // This can throw on a bad TxID, in which case status and pixCopiaECola are not read.
    locDe(g.loc, pix::member(j, "loc"));
    g.status = StringToPIXStatusCobranca(pix::text(j, "status"));
    g.pixCopiaECola = pix::text(j, "pixCopiaECola");
}

// The payer and the amount's "original" (the caller adds the rest of "valor"), then the key and
// texts, of either kind of charge.
Json comumJson(Json &j, const TPIXCobComum &c)
{
    // The payer goes into j at once, but "valor" is returned unattached: the caller must complete
    // it and store it in j, or the amount is lost.
    putObject(j, "devedor", devedorJson(c.devedor));
    Json valor = Json::object();
    pix::putAmount(valor, "original", c.valorOriginal);
    return valor;
}

// Kept apart from comumJson because these members follow "valor", which the caller stores between
// the two calls.
void caudaJson(Json &j, const TPIXCobComum &c)
{
    pix::putText(j, "chave", c.chave);
    pix::putText(j, "solicitacaoPagador", c.solicitacaoPagador);
    if (!c.infoAdicionais.empty()) j["infoAdicionais"] = infoAdicionaisJson(c.infoAdicionais);
}

void comumDe(TPIXCobComum &c, const Json &j)
{
    c.devedor = devedorDe(pix::member(j, "devedor"));
    c.valorOriginal = pix::amount(pix::member(j, "valor"), "original");
    c.chave = pix::text(j, "chave");
    c.solicitacaoPagador = pix::text(j, "solicitacaoPagador");
    c.infoAdicionais = infoAdicionaisDe(pix::member(j, "infoAdicionais"));
}

void cobRestoJson(Json &j, const TPIXCobSolicitada &c)
{
    Json valor = comumJson(j, c);
    // Sent even when 0, unlike the expiration.
    valor["modalidadeAlteracao"] = c.valorModalidadeAlteracao;
    j["valor"] = std::move(valor);
    caudaJson(j, c);
}

void cobDe(TPIXCobSolicitada &c, const Json &j)
{
    comumDe(c, j);
    c.calendarioExpiracao
        = static_cast<int>(pix::integer(pix::member(j, "calendario"), "expiracao"));
    c.valorModalidadeAlteracao
        = static_cast<int>(pix::integer(pix::member(j, "valor"), "modalidadeAlteracao"));
}

void cobGeradaDe(TPIXCobGerada &c, const Json &j)
{
    // The same object is filled in two passes, first the part shared with the request, then the
    // generated data. "location" is read here because geradosDe also serves due-date charges,
    // which do not have it.
    cobDe(c, j);
    geradosDe(c, j);
    c.location = pix::text(j, "location");
}

Json cobGeradaJson(const TPIXCobGerada &c)
{
    Json j = Json::object();
    // The calls follow the order of the output: calendar, generated data, payer, amount, key and
    // texts, and pixCopiaECola last.
    cobCalendarioJson(j, c, c.calendarioCriacao);
    geradosJson(j, c, c.location);
    cobRestoJson(j, c);
    pix::putText(j, "pixCopiaECola", c.pixCopiaECola);
    return j;
}

void cobVDe(TPIXCobVSolicitada &c, const Json &j)
{
    comumDe(c, j);
    const Json &cal = pix::member(j, "calendario");
    c.calendarioDataDeVencimento = pix::date(cal, "dataDeVencimento");
    c.calendarioValidadeAposVencimento
        = static_cast<int>(pix::integer(cal, "validadeAposVencimento"));
    const Json &valor = pix::member(j, "valor");
    c.multa = modalidadeDe(pix::member(valor, "multa"));
    c.juros = modalidadeDe(pix::member(valor, "juros"));
    c.abatimento = modalidadeDe(pix::member(valor, "abatimento"));
    const Json &desconto = pix::member(valor, "desconto");
    c.desconto.modalidade = static_cast<int>(pix::integer(desconto, "modalidade"));
    c.desconto.valorPerc = pix::amount(desconto, "valorPerc");
    if (const Json &fixos = pix::member(desconto, "descontoDataFixa"); fixos.is_array())
        for (const Json &f : fixos)
            c.desconto.descontoDataFixa.push_back(
                { pix::date(f, "data"), pix::amount(f, "valorPerc") });
}

void cobVCalendarioJson(Json &j, const TPIXCobVSolicitada &c, const QDateTime &criacao)
{
    Json cal = calendarioJson(criacao);
    // An invalid due date is left out, while the validity after it is written even when 0.
    pix::putDate(cal, "dataDeVencimento", c.calendarioDataDeVencimento);
    cal["validadeAposVencimento"] = c.calendarioValidadeAposVencimento;
    j["calendario"] = std::move(cal);
}

void cobVRestoJson(Json &j, const TPIXCobVSolicitada &c)
{
    Json valor = comumJson(j, c);
    putObject(valor, "multa", modalidadeJson(c.multa));
    putObject(valor, "juros", modalidadeJson(c.juros));
    putObject(valor, "abatimento", modalidadeJson(c.abatimento));
    if (c.desconto.modalidade != 0) {
        Json d = Json::object();
        d["modalidade"] = c.desconto.modalidade;
        // A discount is sent either as a list of dated values or as one value. With two dated
        // entries, both go into "descontoDataFixa" and desconto.valorPerc is not sent.
        if (c.desconto.descontoDataFixa.empty()) {
            pix::putAmount(d, "valorPerc", c.desconto.valorPerc);
        } else {
            Json fixos = Json::array();
            for (const auto &f : c.desconto.descontoDataFixa) {
                Json e = Json::object();
                pix::putDate(e, "data", f.data);
                pix::putAmount(e, "valorPerc", f.valorPerc);
                fixos.push_back(std::move(e));
            }
            d["descontoDataFixa"] = std::move(fixos);
        }
        valor["desconto"] = std::move(d);
    }
    j["valor"] = std::move(valor);
    caudaJson(j, c);
}

} // namespace

QString PIXStatusCobrancaToString(TPIXStatusCobranca status)
{
    const auto i = static_cast<std::size_t>(status);
    // A value beyond the table gives an empty text, which putText leaves out, so no out-of-range
    // read can happen.
    return i < std::size(kStatus) ? QString::fromLatin1(kStatus[i]) : QString();
}

TPIXStatusCobranca StringToPIXStatusCobranca(const QString &text)
{
    // Case and outer spaces do not matter: " ativa " matches entry 1. Text that matches no entry
    // gives stcNENHUM without an error, so a status new to this table is lost.
    for (std::size_t i = 1; i < std::size(kStatus); ++i)
        if (text.trimmed().compare(QLatin1StringView(kStatus[i]), Qt::CaseInsensitive) == 0)
            return static_cast<TPIXStatusCobranca>(i);
    return TPIXStatusCobranca::stcNENHUM;
}

bool TPIXProblema::IsEmpty() const
{
    // A status other than 0 is enough to make the problem count as filled, even with no text.
    return type.isEmpty() && title.isEmpty() && status == 0 && detail.isEmpty()
        && correlationId.isEmpty() && violacoes.empty();
}

QByteArray TPIXProblema::AsJSON() const
{
    Json j = Json::object();
    pix::putText(j, "type", type);
    pix::putText(j, "title", title);
    // The status is written even when 0, so the output is never {}.
    j["status"] = status;
    pix::putText(j, "detail", detail);
    pix::putText(j, "correlationId", correlationId);
    if (!violacoes.empty()) {
        Json a = Json::array();
        for (const auto &v : violacoes) {
            Json e = Json::object();
            pix::putText(e, "razao", v.razao);
            pix::putText(e, "propriedade", v.propriedade);
            pix::putText(e, "valor", v.valor);
            a.push_back(std::move(e));
        }
        j["violacoes"] = std::move(a);
    }
    return pix::dumpJson(j);
}

void TPIXProblema::SetAsJSON(const QByteArray &json)
{
    Clear();
    const Json j = objeto(json);
    type = pix::text(j, "type");
    title = pix::text(j, "title");
    status = static_cast<int>(pix::integer(j, "status"));
    detail = pix::text(j, "detail");
    correlationId = pix::text(j, "correlationId");
    // The reference points into j, which is why the parsed document is held in a local that
    // outlives the loop.
    if (const Json &a = pix::member(j, "violacoes"); a.is_array())
        for (const Json &e : a)
            violacoes.push_back(
                { pix::text(e, "razao"), pix::text(e, "propriedade"), pix::text(e, "valor") });
}

QString TPIXProblema::Descricao() const
{
    // Status 400 with title "A", detail "B" and one violation of property "c" for reason "d" gives
    // "400 - A: B" and then "c: d" on a line of its own.
    QString s = QString::number(status);
    if (!title.isEmpty()) s += u" - "_s + title;
    if (!detail.isEmpty()) s += u": "_s + detail;
    for (const auto &v : violacoes)
        s += u"\n"_s + v.propriedade + u": "_s + v.razao;
    return s;
}

QByteArray TPIXLocationCobSolicitada::AsJSON() const
{
    Json j = Json::object();
    pix::putText(j, "tipoCob", tipoCobTexto(tipoCob));
    return pix::dumpJson(j);
}

void TPIXLocationCompleta::Clear()
{
    // IsBacen is a setting, not data from a reply. The assignment below replaces the whole object,
    // so the flag is saved and passed on; otherwise locDe could apply the wrong TxID rule after a
    // Clear.
    const bool bacen = IsBacen;
    *this = TPIXLocationCompleta(bacen);
}

QByteArray TPIXLocationCompleta::AsJSON() const
{
    return pix::dumpJson(locJson(*this));
}

void TPIXLocationCompleta::SetAsJSON(const QByteArray &json)
{
    Clear();
    // The temporary document lives until locDe returns, and locDe copies what it needs out of it.
    locDe(*this, objeto(json));
}

QByteArray TPIXCobSolicitada::AsJSON() const
{
    Json j = Json::object();
    // The empty time is invalid, so a request carries no "criacao".
    cobCalendarioJson(j, *this, {});
    cobRestoJson(j, *this);
    return pix::dumpJson(j);
}

void TPIXCobSolicitada::SetAsJSON(const QByteArray &json)
{
    Clear();
    cobDe(*this, objeto(json));
}

QByteArray TPIXCobGerada::AsJSON() const
{
    return pix::dumpJson(cobGeradaJson(*this));
}

void TPIXCobGerada::SetAsJSON(const QByteArray &json)
{
    Clear();
    cobGeradaDe(*this, objeto(json));
}

QByteArray TPIXCobCompleta::AsJSON() const
{
    Json j = cobGeradaJson(*this);
    // Here pix is the list of received payments, while in pix::putText it is the namespace: before
    // :: the language ignores variables.
    if (!pix.empty()) {
        Json a = Json::array();
        for (const auto &p : pix) {
            Json e = Json::object();
            pix::putText(e, "endToEndId", p.endToEndId);
            pix::putText(e, "txid", p.txid);
            pix::putAmount(e, "valor", p.valor);
            pix::putTimestamp(e, "horario", p.horario);
            pix::putText(e, "infoPagador", p.infoPagador);
            a.push_back(std::move(e));
        }
        j["pix"] = std::move(a);
    }
    return pix::dumpJson(j);
}

void TPIXCobCompleta::SetAsJSON(const QByteArray &json)
{
    Clear();
    const Json j = objeto(json);
    cobGeradaDe(*this, j);
    // Without a "pix" array the list stays empty, as Clear left it. An amount that is not a
    // decimal number throws and ends the reading.
    if (const Json &a = pix::member(j, "pix"); a.is_array())
        for (const Json &e : a)
            pix.push_back(
                { pix::text(e, "endToEndId"), pix::text(e, "txid"), pix::amount(e, "valor"),
                    pix::timestamp(e, "horario"), pix::text(e, "infoPagador") });
}

QByteArray TPIXCobVSolicitada::AsJSON() const
{
    Json j = Json::object();
    // As in the immediate charge, the empty time keeps "criacao" out of the request.
    cobVCalendarioJson(j, *this, {});
    cobVRestoJson(j, *this);
    return pix::dumpJson(j);
}

void TPIXCobVSolicitada::SetAsJSON(const QByteArray &json)
{
    Clear();
    cobVDe(*this, objeto(json));
}

QByteArray TPIXCobVGerada::AsJSON() const
{
    Json j = Json::object();
    cobVCalendarioJson(j, *this, calendarioCriacao);
    // The empty location is left out by putText, since this kind of charge has none.
    geradosJson(j, *this, {});
    cobVRestoJson(j, *this);
    pix::putText(j, "pixCopiaECola", pixCopiaECola);
    return pix::dumpJson(j);
}

void TPIXCobVGerada::SetAsJSON(const QByteArray &json)
{
    Clear();
    // Parsed once, because both readers below take their members from the same document.
    const Json j = objeto(json);
    cobVDe(*this, j);
    geradosDe(*this, j);
}

QByteArray TPIXCobVRevisada::AsJSON() const
{
    Json j = Json::object();
    // The status is the only member a revision sends. One without a text in kStatus gives {}.
    pix::putText(j, "status", PIXStatusCobrancaToString(status));
    return pix::dumpJson(j);
}
