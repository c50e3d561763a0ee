// The one checker of a return file's structure, over any layout's value (EstruturaRetorno.h).
#include "billing/files/EstruturaRetorno.h"

using namespace Qt::StringLiterals;

namespace billing {
namespace {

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
        const unsigned d = unsigned(ch.unicode()) - u'0';
        if (d > 9) return l.inteiro(c);
        valor = valor * 10 + int(d);
    }
    return valor;
}

QString numeroDe(int valor, const text::Campo &c)
{
    return QString::number(valor).rightJustified(c.ate - c.de + 1, u'0');
}

} // namespace

LeituraEstrutura::LeituraEstrutura(const EstruturaRetorno &estrutura, const QString &arquivo)
    : m_estrutura(estrutura)
    , m_arquivo(arquivo)
{
    m_lotes = false;
    for (const TipoRegistro &t : estrutura.tipos)
        m_lotes = m_lotes || t.papel == Papel::CabecalhoLote;
}

Papel LeituraEstrutura::linha(int indice, QStringView texto)
{
    const int numero = indice + 1;
    if (m_onde == Onde::Fim) {
        // Some programs end a file with an empty line: it holds nothing to lose.
        if (texto.isEmpty()) return Papel::Vazia;
        recusar(numero,
            u"há um registro depois do trailer do arquivo (linha %1); o arquivo pode ter sido "
            u"juntado a outro"_s.arg(m_ultima));
    }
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
            m_doLote = 1;
            m_noLote = 0;
            m_onde = Onde::Lote;
        } else if (!m_lotes && papel == Papel::Detalhe) {
            // a detail of a file without lots
        } else if (papel == Papel::TrailerArquivo) {
            m_onde = Onde::Fim;
        } else {
            fora({ m_lotes ? Papel::CabecalhoLote : Papel::Detalhe, Papel::TrailerArquivo });
        }
        break;
    case Onde::Lote:
        if (papel == Papel::Detalhe) {
            ++m_doLote;
            ++m_noLote;
        } else if (papel == Papel::TrailerLote) {
            ++m_doLote;
            m_onde = Onde::Arquivo;
        } else {
            l.recusa(m_estrutura.tipo,
                u"\"%1\" não é um detalhe nem o trailer do lote %2"_s.arg(
                    l.vista(m_estrutura.tipo), lote()));
        }
        break;
    case Onde::Fim:
        break;
    }
    ++m_registros;
    numeros(l, papel);
    return papel;
}

Papel LeituraEstrutura::papelDe(const text::LinhaRetorno &l) const
{
    const QChar tipo = l.caractere(m_estrutura.tipo.de);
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
        if (!(n.papeis & std::uint8_t(papel))) continue;
        int esperado = 0;
        QString oque;
        switch (n.conta) {
        case Contagem::Linha:
            esperado = l.numero();
            break;
        case Contagem::Lote:
            esperado = m_lote;
            oque = u"o número deste lote"_s;
            break;
        case Contagem::NoLote:
            esperado = m_noLote;
            break;
        case Contagem::RegistrosDoLote:
            esperado = m_doLote;
            oque = u"a quantidade de registros do lote"_s;
            break;
        case Contagem::Lotes:
            esperado = m_lote;
            oque = u"a quantidade de lotes do arquivo"_s;
            break;
        case Contagem::Registros:
            esperado = m_registros;
            oque = u"a quantidade de registros do arquivo"_s;
            break;
        }
        const int valor = numero(l, n.campo);
        if (valor == esperado) continue;
        const QString lido = l.vista(n.campo).toString();
        const QString certo = numeroDe(esperado, n.campo);
        if (!oque.isEmpty()) l.recusa(n.campo, u"\"%1\" não é %2, %3"_s.arg(lido, certo, oque));
        // A sequence: a record written twice repeats the number before it, one left out leaves
        // a gap.
        if (esperado == 1)
            l.recusa(n.campo, u"\"%1\" não é %2, o primeiro número"_s.arg(lido, certo));
        if (valor == esperado - 1)
            l.recusa(n.campo,
                u"\"%1\" repete o número do registro anterior (este deveria ser %2); o registro "
                u"pode estar no arquivo duas vezes"_s.arg(lido, certo));
        if (valor > esperado)
            l.recusa(n.campo,
                u"\"%1\" não é %2, o número que segue o do registro anterior; falta algum "
                u"registro antes deste"_s.arg(lido, certo));
        l.recusa(n.campo,
            u"\"%1\" não é %2, o número que segue o do registro anterior"_s.arg(lido, certo));
    }
}

void LeituraEstrutura::fim() const
{
    if (m_onde == Onde::Fim || m_onde == Onde::Inicio) return;
    QChar trailer;
    QChar trailerLote;
    for (const TipoRegistro &t : m_estrutura.tipos) {
        if (t.papel == Papel::TrailerArquivo) trailer = QChar(t.codigo);
        if (t.papel == Papel::TrailerLote) trailerLote = QChar(t.codigo);
    }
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
    for (const NumeroRegistro &n : m_estrutura.numeros)
        if (n.conta == Contagem::Lote) return numeroDe(m_lote, n.campo);
    return QString::number(m_lote);
}

void LeituraEstrutura::recusar(int numero, const QString &motivo) const
{
    throw text::RecordError(
        u"Arquivo %1, linha %2: %3"_s.arg(m_arquivo, QString::number(numero), motivo));
}

} // namespace billing
