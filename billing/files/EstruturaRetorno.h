#pragma once
// A return file's own structure is a value of its layout: the width of every record, where a
// record names its type, what each type is (the file's header or trailer, a lot's header or
// trailer, a detail) and the numbers the records carry (each record's line, a lot's number and
// a detail's place in it, the trailers' counts). One checker (EstruturaRetorno.cpp) reads any
// layout's value a line at a time, as the file is read, and refuses the file at the first line
// that breaks it, naming the file, the line and what is wrong; a file that ends before its
// trailer is refused at its end. A layout reader hands each line to the checker before it reads
// the line, and reads a record by the kind the checker gives it. docs/billing.md.

#include "text/FixedWidth.h"

#include <QString>
#include <QStringView>

#include <cstdint>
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
    Vazia = 32, // an empty line after the file's trailer: nothing, and nothing is read of it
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
};

struct TipoRegistro {
    char16_t codigo;
    Papel papel;
};

struct NumeroRegistro {
    std::uint8_t papeis; // the kinds of record that carry it (Papel bits)
    text::Campo campo;
    Contagem conta;
};

struct EstruturaRetorno {
    int largura;      // of every record
    text::Campo tipo; // one position
    std::span<const TipoRegistro> tipos;
    // A type that `tipos` lacks is a detail (CNAB 400: a bank adds kinds of its own between the
    // header and the trailer); otherwise it is refused.
    bool outrosSaoDetalhes = false;
    std::span<const NumeroRegistro> numeros {};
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
            if (n.papeis != std::uint8_t(Papel::TrailerArquivo)) return false;
            break;
        case Contagem::Linha:
            break;
        }
    }
    return true;
}

// The structure read a line at a time. It views the file's name (the caller keeps it alive).
// Every refusal raises text::RecordError with the user's message.
class LeituraEstrutura {
public:
    LeituraEstrutura(const EstruturaRetorno &estrutura, const QString &arquivo);

    // Line `indice` (from 0, handed in order): what it is; raises when it breaks the structure.
    Papel linha(int indice, QStringView texto);
    // After the last line: raises when the file ends before its trailer.
    void fim() const;

private:
    enum class Onde : std::uint8_t { Inicio, Arquivo, Lote, Fim };

    Papel papelDe(const text::LinhaRetorno &l) const;
    void numeros(const text::LinhaRetorno &l, Papel papel) const;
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
};

} // namespace billing
