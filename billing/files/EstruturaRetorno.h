#pragma once
// A return file's own structure is a value of its layout: the width of every record, where a
// record names its type, what each type is (the file's header or trailer, a lot's header or
// trailer, a detail) and the numbers the records carry (each record's line, a lot's number and
// a detail's place in it, the trailers' counts). One checker (EstruturaRetorno.cpp) reads any
// layout's value a line at a time, as the file is read, and refuses the file at the first line
// that breaks it, naming the file, the line and what is wrong; a file that ends before its
// trailer is refused at its end. After the trailer only what holds no data may follow (empty
// lines, lines of blanks, the end-of-file mark 0x1A of DOS-era systems); a record there is
// refused by what it is. A layout reader hands each line to the checker before it reads the
// line, and reads a record by the kind the checker gives it. docs/billing.md.

#include "text/FixedWidth.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

namespace billing {

// What a record is in its file. The values are bits, so that a number names every kind of record
// that carries it.
enum class Papel : std::uint8_t {
    CabecalhoArquivo = 1,
    CabecalhoLote = 2,
    Detalhe = 4,
    TrailerLote = 8,
    TrailerArquivo = 16,
    Vazia = 32, // after the file's trailer, a line that holds no data: nothing is read of it
};
constexpr std::uint8_t operator|(Papel a, Papel b)
{
    return std::uint8_t(std::uint8_t(a) | std::uint8_t(b));
}
constexpr std::uint8_t operator|(std::uint8_t a, Papel b)
{
    return std::uint8_t(a | std::uint8_t(b));
}

// What a numbered field holds: each from 1, the counts with the records that hold them.
enum class Contagem : std::uint8_t {
    Linha,           // the record's line in the file
    Lote,            // the number of the lot the record belongs to
    NoLote,          // a detail's place among its lot's details
    RegistrosDoLote, // the lot's records, its header and trailer among them
    Lotes,           // the file's lots
    Registros,       // the file's records, its header and trailer among them
    Detalhes,        // the file's details, of every lot
};

struct TipoRegistro {
    char16_t codigo;
    Papel papel;
};

struct NumeroRegistro {
    std::uint8_t papeis; // the kinds of record that carry it (Papel bits)
    text::Campo campo;
    Contagem conta;
    // A field left all blank says nothing and is not held (a count that the bank fills and
    // other writers of the same layout leave blank); digits are held all the same.
    bool brancoSemValor = false;
};

// Two segments of one entry (CNAB 240: a return's T and U): a detail whose segment is `primeiro`
// is followed, before the next of the two and in the same lot, by one whose segment is `segundo`;
// a `segundo` has its `primeiro` before it. A detail of any other segment may stand between.
struct ParSegmentos {
    char16_t primeiro;
    char16_t segundo;
};

struct EstruturaRetorno {
    int largura;      // of every record
    text::Campo tipo; // one position
    std::span<const TipoRegistro> tipos;
    // A type that `tipos` lacks is a detail (CNAB 400: a bank adds kinds of its own between the
    // header and the trailer); otherwise it is refused.
    bool outrosSaoDetalhes = false;
    std::span<const NumeroRegistro> numeros {};
    text::Campo segmento {}; // of a detail, one position; only with `par`
    std::optional<ParSegmentos> par {};
};

// Each kind of record at most once; the file's header and trailer; a lot's header and trailer
// both or neither; every field inside the record and of at most nine digits, the type of one
// position; the lot's numbers only on the records of a lot: static_assert(valida(estrutura)).
constexpr bool valida(const EstruturaRetorno &e)
{
    const auto tem = [&e](Papel p) {
        int n = 0;
        for (const TipoRegistro &t : e.tipos)
            n += t.papel == p;
        return n;
    };
    for (const TipoRegistro &t : e.tipos)
        if (tem(t.papel) != 1 || t.papel == Papel::Vazia) return false;
    if (tem(Papel::CabecalhoArquivo) != 1 || tem(Papel::TrailerArquivo) != 1) return false;
    const bool lotes = tem(Papel::CabecalhoLote) == 1;
    if (lotes != (tem(Papel::TrailerLote) == 1)) return false;
    if (e.tipo.de != e.tipo.ate || e.tipo.de < 1 || e.tipo.ate > e.largura) return false;
    const std::uint8_t doLote = Papel::CabecalhoLote | Papel::Detalhe | Papel::TrailerLote;
    for (const NumeroRegistro &n : e.numeros) {
        if (n.campo.de < 1 || n.campo.ate > e.largura || n.campo.de > n.campo.ate) return false;
        if (n.campo.ate - n.campo.de >= 9) return false; // an int holds it
        if (n.papeis == 0 || (n.papeis & std::uint8_t(Papel::Vazia))) return false;
        const bool soDoLote = (n.papeis & ~doLote) == 0;
        switch (n.conta) {
        case Contagem::Lote:
            if (!lotes || !soDoLote) return false;
            break;
        case Contagem::NoLote:
            if (!lotes || n.papeis != std::uint8_t(Papel::Detalhe)) return false;
            break;
        case Contagem::RegistrosDoLote:
            if (!lotes || n.papeis != std::uint8_t(Papel::TrailerLote)) return false;
            break;
        case Contagem::Lotes:
        case Contagem::Registros:
        case Contagem::Detalhes:
            if (n.papeis != std::uint8_t(Papel::TrailerArquivo)) return false;
            break;
        case Contagem::Linha:
            break;
        }
    }
    if (e.par) {
        if (!lotes || e.segmento.de != e.segmento.ate || e.segmento.de < 1
            || e.segmento.ate > e.largura || e.par->primeiro == e.par->segundo)
            return false;
    }
    return true;
}

// The structure read a line at a time. It views the file's name (the caller keeps it alive).
// Every refusal raises text::RecordError with the user's message.
class LeituraEstrutura {
public:
    LeituraEstrutura(const EstruturaRetorno &estrutura, const QString &arquivo);

    // Line `indice` (from 0, handed in order): what it is; raises when it breaks the structure.
    Papel linha(int indice, QStringView texto)
    {
        // A detail, the width of the layout's records, where details stand: the common case,
        // told without a call while its numbers are right.
        if (m_rapido && texto.size() == m_estrutura.largura
            && (m_onde == Onde::Lote || (m_onde == Onde::Arquivo && !m_lotes))) {
            const QChar tipo = texto[m_estrutura.tipo.de - 1];
            bool detalhe = m_estrutura.outrosSaoDetalhes;
            for (const TipoRegistro &t : m_estrutura.tipos)
                if (tipo == QChar(t.codigo)) {
                    detalhe = t.papel == Papel::Detalhe;
                    break;
                }
            if (detalhe) {
                m_ultima = indice + 1;
                ++m_registros;
                ++m_detalhes;
                ++m_doLote;
                ++m_noLote;
                for (int i = 0; i < m_numerosDetalhe; ++i)
                    if (!numeroCerto(*m_doDetalhe[i], texto)) numerosDetalhe(indice, texto);
                if (m_estrutura.par) segmento(indice, texto, Papel::Detalhe);
                return Papel::Detalhe;
            }
        }
        return linhaToda(indice, texto);
    }
    // After the last line: raises when the file ends before its trailer.
    void fim() const;

private:
    enum class Onde : std::uint8_t { Inicio, Arquivo, Lote, Fim };

    Papel linhaToda(int indice, QStringView texto);
    // A detail's number as the fast path reads it: digits alone, the value it must have.
    bool numeroCerto(const NumeroRegistro &n, QStringView texto) const
    {
        int valor = 0;
        for (const QChar ch : texto.sliced(n.campo.de - 1, n.campo.ate - n.campo.de + 1)) {
            const unsigned d = unsigned(ch.unicode()) - u'0';
            if (d > 9) return false;
            valor = valor * 10 + int(d);
        }
        switch (n.conta) {
        case Contagem::Linha:
            return valor == m_ultima;
        case Contagem::Lote:
            return valor == m_lote;
        case Contagem::NoLote:
            return valor == m_noLote;
        default:
            return false;
        }
    }
    void numerosDetalhe(int indice, QStringView texto) const;
    void depoisDoTrailer(int numero, QStringView texto) const;
    void segmento(int indice, QStringView texto, Papel papel);
    Papel papelDe(const text::LinhaRetorno &l) const;
    void numeros(const text::LinhaRetorno &l, Papel papel) const;
    [[noreturn]] void numeroErrado(
        const text::LinhaRetorno &l, const NumeroRegistro &n, int valor, int esperado) const;
    QString lote() const; // the lot's number as its records write it
    [[noreturn]] void recusar(int numero, const QString &motivo) const;

    const EstruturaRetorno &m_estrutura;
    const QString &m_arquivo;
    bool m_lotes;
    Onde m_onde = Onde::Inicio;
    int m_ultima = 0; // the last line read, from 1
    int m_registros = 0;
    int m_lote = 0;   // the lots begun
    int m_doLote = 0; // the records of the lot, its header among them
    int m_noLote = 0; // the details of the lot
    int m_detalhes = 0;
    int m_primeiro = 0; // the line of a pair's first segment whose second has not come, from 1
    int m_par = 0;      // the line of the last segment of a pair, or of the lot's header
    Papel m_papelPar = Papel::CabecalhoLote;
    // A detail is told without a call: where a detail's numbers are its line, its lot's and its
    // place in the lot, at most four of them (`m_doDetalhe`), none of which may be blank.
    bool m_rapido = false;
    int m_numerosDetalhe = 0;
    const NumeroRegistro *m_doDetalhe[4] {};
};

} // namespace billing
