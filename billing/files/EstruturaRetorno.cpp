// The one checker of a return file's structure, over any layout's value (EstruturaRetorno.h).
#include "billing/files/EstruturaRetorno.h"

using namespace Qt::StringLiterals;

namespace billing {
namespace {

// The names carry their article because they are set into sentences such as "\"5\" não é o header
// do arquivo".
QString nomeDe(Papel p)
{
    switch (p) {
    case Papel::CabecalhoArquivo:
        return u"o header do arquivo"_s;
    case Papel::CabecalhoLote:
        return u"o header de um lote"_s;
    case Papel::Detalhe:
        return u"um detalhe"_s;
    case Papel::TrailerLote:
        return u"o trailer do lote"_s;
    case Papel::TrailerArquivo:
        return u"o trailer do arquivo"_s;
    case Papel::Vazia:
        break;
    }
    return {};
}

// A field of digits alone in one pass; anything else (blanks around them, a letter) is read by
// the line, which gives its value or its message.
int numero(const text::LinhaRetorno &l, const text::Campo &c)
{
    int valor = 0;
    for (const QChar ch : l.vista(c)) {
        // Unsigned, so that a character below '0' wraps to a huge value and the one comparison
        // with 9 catches both sides. "000012" gives 12.
        const unsigned d = unsigned(ch.unicode()) - u'0';
        // Starts the field over; the digits gathered so far are dropped.
        if (d > 9) return l.inteiro(c);
        valor = valor * 10 + int(d);
    }
    return valor;
}

QString numeroDe(int valor, const text::Campo &c)
{
    // Padded to the field's width, to look like what the file should carry: 5 in a field of six
    // places is "000005". A longer number is not cut.
    return QString::number(valor).rightJustified(c.ate - c.de + 1, u'0');
}

bool brancos(QStringView texto)
{
    // An empty text counts as blank; a tab or another kind of space does not.
    for (const QChar c : texto)
        if (c != u' ') return false;
    return true;
}

// What holds no data: nothing, blanks, the end-of-file mark (0x1A) of DOS-era systems.
bool semDados(QStringView texto)
{
    for (const QChar c : texto)
        if (c != u' ' && c != u'\x1A') return false;
    return true;
}

} // namespace

LeituraEstrutura::LeituraEstrutura(const EstruturaRetorno &estrutura, const QString &arquivo)
    : m_estrutura(estrutura)
    , m_arquivo(arquivo)
{
    // Whether the layout has lots decides what may follow the file's header: lots, or details
    // directly.
    m_lotes = false;
    for (const TipoRegistro &t : estrutura.tipos) {
        m_lotes = m_lotes || t.papel == Papel::CabecalhoLote;
    }
    // The fast path holds only if every number a detail carries can be told from the line, the lot
    // and the place in the lot. One that counts something else, one that may be blank or a fifth
    // one turns it off for the whole file.
    m_rapido = true;
    for (const NumeroRegistro &n : estrutura.numeros) {
        if (!(n.papeis & std::uint8_t(Papel::Detalhe))) continue;
        const bool simples = n.conta == Contagem::Linha || n.conta == Contagem::Lote
            || n.conta == Contagem::NoLote;
        if (!simples || n.brancoSemValor || m_numerosDetalhe == 4) {
            m_rapido = false;
            break;
        }
        // Points into the layout's own array, which therefore has to outlive this object.
        m_doDetalhe[m_numerosDetalhe++] = &n;
    }
}

// Compares with the counters as they stand, so they must already include this detail.
void LeituraEstrutura::numerosDetalhe(int indice, QStringView texto) const
{
    // A number not as the fast path reads it: the whole reading's, which gives its message.
    numeros(text::LinhaRetorno(m_arquivo, indice + 1, texto, m_estrutura.largura), Papel::Detalhe);
}

void LeituraEstrutura::depoisDoTrailer(int numero, QStringView texto) const
{
    // What stands there, as the layout tells it.
    const QString depois = u"depois do trailer do arquivo (linha %1) vem "_s.arg(m_ultima);
    // The length comes first: a shorter text might not reach the place of the type read below.
    // m_ultima is still the trailer's line here.
    if (texto.size() != m_estrutura.largura)
        recusar(numero,
            depois
                + u"um registro de %1 caracteres, que não é deste layout (de %2)"_s
                      .arg(texto.size())
                      .arg(m_estrutura.largura));
    const QChar tipo = texto[m_estrutura.tipo.de - 1];
    const char16_t *oque = nullptr;
    for (const TipoRegistro &t : m_estrutura.tipos) {
        if (tipo != QChar(t.codigo)) continue;
        switch (t.papel) {
        case Papel::CabecalhoArquivo:
            oque = u"o header de outro arquivo";
            break;
        case Papel::TrailerArquivo:
            oque = u"outro trailer do arquivo";
            break;
        case Papel::CabecalhoLote:
            oque = u"o header de um lote";
            break;
        case Papel::TrailerLote:
            oque = u"o trailer de um lote";
            break;
        case Papel::Detalhe:
        case Papel::Vazia:
            oque = u"um detalhe";
            break;
        }
    }
    // A type outside the table is a detail where the layout says so, as in CNAB 400; elsewhere the
    // message calls it foreign to the layout.
    if (!oque && m_estrutura.outrosSaoDetalhes) oque = u"um detalhe";
    if (!oque)
        recusar(numero, depois + u"um registro do tipo \"%1\", que não é deste layout"_s.arg(tipo));
    recusar(numero, depois + u"%1 (um registro \"%2\")"_s.arg(QString::fromUtf16(oque), tipo));
}

// Reads one line in full: length, type, whether that type may stand here, numbers, then segments.
// The state goes from Inicio to Arquivo, into Lote and back for each lot, and to Fim at the file's
// trailer. Each refusal throws, so the counters describe a file that is sound up to this line.
Papel LeituraEstrutura::linhaToda(int indice, QStringView texto)
{
    const int numero = indice + 1;
    // Lines without data after the trailer return before m_ultima and the counters change. Before
    // the trailer a blank line gets no such pardon: it goes through the checks below like any
    // record.
    if (m_onde == Onde::Fim) {
        // Empty lines, blanks, a Ctrl-Z: nothing to lose.
        if (semDados(texto)) return Papel::Vazia;
        depoisDoTrailer(numero, texto);
    }
    // Set only after the check above, whose message needs the number of the trailer's line.
    m_ultima = numero;
    const int largura = m_estrutura.largura;
    if (texto.size() < largura)
        recusar(numero,
            u"o registro tem %1 caracteres, mas o layout exige %2"_s.arg(texto.size())
                .arg(largura));
    // The line may have been cut where it passed the limit of the reading: its length is not
    // known, only that it is too long.
    if (texto.size() > largura)
        recusar(numero,
            u"o registro tem mais caracteres do que os %1 que o layout exige"_s.arg(largura));
    // Built once the length is known to be right, so each place the layout names exists in the
    // text.
    const text::LinhaRetorno l(m_arquivo, numero, texto, largura);
    const Papel papel = papelDe(l);

    // What may stand here, and what the record begins or ends.
    const auto fora = [&](std::initializer_list<Papel> esperados) {
        QString lista;
        for (const Papel p : esperados)
            lista += (lista.isEmpty() ? QString() : u" nem "_s) + nomeDe(p);
        l.recusa(m_estrutura.tipo, u"\"%1\" não é %2"_s.arg(l.vista(m_estrutura.tipo), lista));
    };
    switch (m_onde) {
    case Onde::Inicio:
        if (papel != Papel::CabecalhoArquivo) fora({ Papel::CabecalhoArquivo });
        m_onde = Onde::Arquivo;
        break;
    case Onde::Arquivo:
        if (m_lotes && papel == Papel::CabecalhoLote) {
            ++m_lote;
            // The lot's header counts among the lot's records but not among its details. A lot of
            // a header, four details and a trailer ends with m_doLote 6 and m_noLote 4.
            m_doLote = 1;
            m_noLote = 0;
            m_onde = Onde::Lote;
        } else if (!m_lotes && papel == Papel::Detalhe) {
            ++m_detalhes; // a detail of a file without lots
        } else if (papel == Papel::TrailerArquivo) {
            m_onde = Onde::Fim;
        } else {
            // This also catches a second file header, and a detail outside any lot in a layout
            // that has them.
            fora({ m_lotes ? Papel::CabecalhoLote : Papel::Detalhe, Papel::TrailerArquivo });
        }
        break;
    case Onde::Lote:
        if (papel == Papel::Detalhe) {
            ++m_doLote;
            ++m_noLote;
            ++m_detalhes;
        } else if (papel == Papel::TrailerLote) {
            // The trailer counts itself before numeros() compares its total.
            ++m_doLote;
            m_onde = Onde::Arquivo;
        } else {
            l.recusa(m_estrutura.tipo,
                u"\"%1\" não é um detalhe nem o trailer do lote %2"_s.arg(
                    l.vista(m_estrutura.tipo), lote()));
        }
        break;
    // Not reached: in this state the function has returned or thrown above. It keeps the switch
    // complete.
    case Onde::Fim:
        break;
    }
    // Raised before the numbers are compared, because the total in the file's trailer includes the
    // trailer: a header, three details and a trailer give 5.
    ++m_registros;
    numeros(l, papel);
    if (m_estrutura.par) segmento(indice, texto, papel);
    return papel;
}

// Checks that each first segment is followed by its second. m_primeiro is the line of a first
// segment still waiting, 0 when there is none; m_par and m_papelPar remember the last lot header
// or paired segment, for the message.
void LeituraEstrutura::segmento(int indice, QStringView texto, Papel papel)
{
    const ParSegmentos &par = *m_estrutura.par;
    const QChar primeiro(par.primeiro), segundo(par.segundo);
    const int numero = indice + 1;
    // A first segment whose second did not come: the entry would be read half.
    const auto semSegundo = [&](const QString &depois) {
        // The refusal names the first segment's line, where the incomplete entry begins, and gives
        // the current line in the text.
        recusar(m_primeiro,
            u"o segmento %1 não tem o seu segmento %2: depois dele vem %3 (linha %4)"_s.arg(
                primeiro, segundo, depois, QString::number(numero)));
    };
    switch (papel) {
    case Papel::CabecalhoLote:
        m_primeiro = 0;
        m_par = numero;
        m_papelPar = papel;
        return;
    case Papel::TrailerLote:
        if (m_primeiro) semSegundo(u"o trailer do lote %1"_s.arg(lote()));
        return;
    case Papel::Detalhe:
        break;
    default:
        return;
    }
    const QChar s = texto[m_estrutura.segmento.de - 1];
    if (s == primeiro) {
        if (m_primeiro) semSegundo(u"outro segmento %1"_s.arg(primeiro));
        m_primeiro = numero;
    } else if (s == segundo) {
        if (!m_primeiro)
            recusar(numero,
                u"o segmento %1 não tem o seu segmento %2: antes dele vem %3 (linha %4)"_s.arg(
                    segundo, primeiro,
                    m_papelPar == Papel::CabecalhoLote
                        ? u"o header do lote %1"_s.arg(lote())
                        : u"o segmento %1 de outro título"_s.arg(segundo),
                    QString::number(m_par)));
        m_primeiro = 0;
    } else {
        // Leaves the pair as it was, so such a segment may stand between a first and its second.
        return; // a segment of neither kind
    }
    m_par = numero;
    m_papelPar = papel;
}

Papel LeituraEstrutura::papelDe(const text::LinhaRetorno &l) const
{
    const QChar tipo = l.caractere(m_estrutura.tipo.de);
    // The table is asked before the rule for other types. In CNAB 400 "0" and "9" are found here,
    // and "1" or any other character becomes a detail below.
    for (const TipoRegistro &t : m_estrutura.tipos)
        if (tipo == QChar(t.codigo)) return t.papel;
    if (m_estrutura.outrosSaoDetalhes) return Papel::Detalhe;
    QString tipos;
    for (const TipoRegistro &t : m_estrutura.tipos)
        tipos += (tipos.isEmpty() ? u"\""_s : u", \""_s) + QChar(t.codigo) + u'"';
    l.recusa(m_estrutura.tipo,
        u"\"%1\" não é um tipo de registro deste layout (%2)"_s.arg(
            l.vista(m_estrutura.tipo), tipos));
}

void LeituraEstrutura::numeros(const text::LinhaRetorno &l, Papel papel) const
{
    for (const NumeroRegistro &n : m_estrutura.numeros) {
        // papeis is a set of bits, one for each role, so one row can serve several kinds of
        // record.
        if (!(n.papeis & std::uint8_t(papel))) continue;
        int esperado = 0;
        switch (n.conta) {
        case Contagem::Linha:
            esperado = l.numero();
            break;
        case Contagem::Lote:
        case Contagem::Lotes:
            // One counter serves both: it grows at each lot header, so within a lot it is that
            // lot's number and at the file's trailer it is the number of lots.
            esperado = m_lote;
            break;
        case Contagem::NoLote:
            esperado = m_noLote;
            break;
        case Contagem::RegistrosDoLote:
            esperado = m_doLote;
            break;
        case Contagem::Registros:
            esperado = m_registros;
            break;
        case Contagem::Detalhes:
            esperado = m_detalhes;
            break;
        }
        // Blanks pass only where the layout allows them; elsewhere they go on to numero() like any
        // other content.
        if (n.brancoSemValor && brancos(l.vista(n.campo))) continue;
        const int valor = numero(l, n.campo);
        if (valor != esperado) numeroErrado(l, n, valor, esperado);
    }
}

void LeituraEstrutura::numeroErrado(
    const text::LinhaRetorno &l, const NumeroRegistro &n, int valor, int esperado) const
{
    // Quoted as it stands in the file, with its zeros or blanks, so that it can be searched for.
    const QString lido = l.vista(n.campo).toString();
    const QString certo = numeroDe(esperado, n.campo);
    // A count: of records, a record taken out or written twice; of lots, a lot.
    const auto conta = [&](const char16_t *oque, bool deRegistros) {
        QString motivo = u"\"%1\" não é %2, %3"_s.arg(lido, certo, QString::fromUtf16(oque));
        // The file declares more than was read, so something is gone: 6 declared against 5 read.
        // Fewer declared means records too many.
        if (deRegistros && valor > esperado)
            motivo += u"; falta algum registro no arquivo"_s;
        else if (deRegistros)
            motivo += u"; há registros a mais no arquivo (algum pode estar nele duas vezes)"_s;
        return motivo;
    };
    // The totals and the lot's number are refused inside the switch, where recusa() does not come
    // back. Only the two sequences go on to the messages below.
    switch (n.conta) {
    case Contagem::Lote:
        l.recusa(n.campo, u"\"%1\" não é %2, o número deste lote"_s.arg(lido, certo));
    case Contagem::RegistrosDoLote:
        l.recusa(n.campo, conta(u"a quantidade de registros do lote", true));
    case Contagem::Lotes:
        l.recusa(n.campo, conta(u"a quantidade de lotes do arquivo", false));
    case Contagem::Registros:
        l.recusa(n.campo, conta(u"a quantidade de registros do arquivo", true));
    case Contagem::Detalhes:
        l.recusa(n.campo, conta(u"a quantidade de detalhes do arquivo", true));
    case Contagem::Linha:
    case Contagem::NoLote:
        break;
    }
    // A sequence: a record written twice repeats the number before it, one left out leaves
    // a gap.
    if (esperado == 1) l.recusa(n.campo, u"\"%1\" não é %2, o primeiro número"_s.arg(lido, certo));
    // With 8 expected, 7 is a repeat, 9 or more a gap, and 5 gets the plain message at the end.
    // The first number is handled before this, since a 0 there would seem to repeat a record that
    // does not exist.
    if (valor == esperado - 1)
        l.recusa(n.campo,
            u"\"%1\" repete o número do registro anterior (este deveria ser %2); o registro "
            u"pode estar no arquivo duas vezes"_s.arg(lido, certo));
    if (valor > esperado)
        l.recusa(n.campo,
            u"\"%1\" não é %2, o número que segue o do registro anterior; falta algum "
            u"registro antes deste"_s.arg(lido, certo));
    l.recusa(
        n.campo, u"\"%1\" não é %2, o número que segue o do registro anterior"_s.arg(lido, certo));
}

void LeituraEstrutura::fim() const
{
    // Inicio means that no line was read; it passes here, and the caller has to tell an empty file
    // itself.
    if (m_onde == Onde::Fim || m_onde == Onde::Inicio) return;
    QChar trailer;
    QChar trailerLote;
    for (const TipoRegistro &t : m_estrutura.tipos) {
        if (t.papel == Papel::TrailerArquivo) trailer = QChar(t.codigo);
        if (t.papel == Papel::TrailerLote) trailerLote = QChar(t.codigo);
    }
    // Inside a lot two trailers are missing, and the message names both record types. m_ultima is
    // the last line read, where the cut would be.
    if (m_onde == Onde::Lote)
        recusar(m_ultima,
            u"o arquivo termina sem o trailer do lote %1 (um registro \"%2\") e sem o do arquivo "
            u"(um registro \"%3\"); ele pode ter sido cortado"_s.arg(lote(), trailerLote, trailer));
    recusar(m_ultima,
        u"o arquivo termina sem o seu trailer (um registro \"%1\"); ele pode ter sido cortado"_s
            .arg(trailer));
}

QString LeituraEstrutura::lote() const
{
    // Written as the layout writes it, so lot 2 in a field of four places is "0002"; a layout that
    // does not number its lots gives a plain "2".
    for (const NumeroRegistro &n : m_estrutura.numeros)
        if (n.conta == Contagem::Lote) return numeroDe(m_lote, n.campo);
    return QString::number(m_lote);
}

// Always throws, which is why the callers go on without a return after it. It serves the refusals
// that concern a whole line; those about one field go through the line's recusa().
void LeituraEstrutura::recusar(int numero, const QString &motivo) const
{
    throw text::RecordError(
        u"Arquivo %1, linha %2: %3"_s.arg(m_arquivo, QString::number(numero), motivo));
}

} // namespace billing
