#pragma once
// A CNAB 400 layout is a value: the tables of its remittance's header and detail (each value
// field naming what of the batch or the slip it writes), the fields of its return's entry (each
// naming the slip member it fills) and its code maps as {code, value} rows. One writer and one
// reader (Cnab400.cpp) take any layout's value and give what every CNAB 400 file has alike: the
// return header's checks, the slip's bank check, the detail loop and its sequence, the trailer,
// the return's structure (kEstrutura), the assignor held once for consecutive entries alike.
// docs/architecture.md, "Adding a bank".

#include "billing/banks/bsCobRegras_p.h"
#include "billing/files/CodigosArquivo.h"
#include "billing/files/EstruturaRetorno.h"

#include <cstdint>
#include <span>

namespace billing::cnab400 {

// What a remittance field writes: of the batch, of the slip's assignor and its account (the
// header's are the first slip's), of the slip, of its payer. Dates are "ddmmyy" in 6 places and
// "ddmmyyyy" in 8; amounts are cents in the field's width.
enum class De : std::uint8_t {
    Nada, // a constant field: the writer puts it in itself
    DataArquivo,
    NumeroArquivo,
    InscricaoCedente, // "01" CPF, "02" CNPJ, "03" another
    CpfCnpjCedente,
    NomeCedente,
    Agencia,
    Conta,
    DigitoConta,
    CodigoBanco, // the account's bank
    NomeBanco,
    SeuNumero,
    NossoNumero,
    DigitoNossoNumero,
    Carteira,
    Ocorrencia, // by the layout's `ocorrencias`; one without a code is refused
    NumeroDocumento,
    Vencimento,
    Valor,
    Especie, // by the layout's `especies`, `outraEspecie` for the others
    Aceite,  // "A" or "N"
    Emissao, // the document's date
    Juros,
    DataDesconto,
    Desconto,
    IOF,
    Abatimento,
    Instrucoes, // the slip's lines, each ended by CR LF
    InscricaoSacado,
    CpfCnpjSacado,
    NomeSacado,
    EnderecoSacado, // street, number and complement
    Bairro,
    CEP,
    Cidade,
    UF,
    Sequencia, // the record's number in the file
};

struct CampoRemessa {
    text::Field campo;
    De de = De::Nada;
};

// The slip member a return field fills. The assignor's (up to DigitoCodigoCedente) are held once
// for the entries that carry them alike, with the header's company name and the bank's code.
enum class Para : std::uint8_t {
    InscricaoCedente, // "01" CPF, "02" CNPJ, another: neither
    CpfCnpjCedente,
    Agencia,
    Conta,
    DigitoConta,
    CodigoCedente,
    DigitoCodigoCedente,
    SeuNumero,
    NossoNumero,
    Carteira,
    Ocorrencia, // by the layout's `ocorrenciasRetorno`; the others toRetornoOutrasOcorrencias
    MotivoRejeicao,
    Valor,
    Especie, // by the layout's `especiesRetorno`; blank or another code edOutros
    Tarifa,
    Valores, // the amounts of kValores
    DataCredito,
    NomeSacado,
};

struct CampoRetorno {
    text::Campo campo;
    Para para;
};

// The sequence of every record at 395-400, from 000001: every CNAB 400 return numbers its
// records so.
inline constexpr NumeroRegistro kSequencia {
    Papel::CabecalhoArquivo | Papel::Detalhe | Papel::TrailerArquivo,
    { "sequência", 395, 400 },
    Contagem::Linha,
};
inline constexpr NumeroRegistro kNumerosSoSequencia[] = { kSequencia };

struct Layout {
    std::span<const CampoRemessa> cabecalho {}; // the remittance's header, as the first slip has it
    std::span<const CampoRemessa> detalhe {};   // one per slip
    std::span<const CodigoDe<TTipoOcorrencia>> ocorrencias {};
    std::span<const CodigoDe<TEspecieDocumento>> especies {};
    const char16_t *outraEspecie = u"99";
    // The return: what a first line that is not a return is told (after the file's name), the
    // header's file number, the entry's fields in the order they are read.
    const char16_t *naoERetorno = u" não é um arquivo de retorno de cobrança";
    text::Campo numeroArquivo {};
    std::span<const CampoRetorno> entrada {};
    std::span<const ValorDe<TTipoOcorrencia>> ocorrenciasRetorno {};
    std::span<const ValorDe<TEspecieDocumento>> especiesRetorno {};
    // Every entry's payer, whose inscription the return does not carry.
    TTipoInscricao inscricaoSacado = TTipoInscricao::tiPessoaFisica;
    // The numbers of the return's records, kSequencia first: its trailer's counts where the
    // layout has them (the sequence alone where it has none).
    std::span<const NumeroRegistro> numeros = kNumerosSoSequencia;
};

// Every record is 400 wide, a constant field writes nothing of the slip and a value field
// something.
constexpr bool valido(std::span<const CampoRemessa> registro)
{
    int largura = 0;
    for (const CampoRemessa &c : registro) {
        largura += c.campo.width;
        if ((c.campo.constant != nullptr) != (c.de == De::Nada)) return false;
    }
    return largura == 400;
}

// The amounts every CNAB 400 entry carries at the same places: IOF (215-227), abatement
// (228-240), discount (241-253), interest (267-279) and other credits (280-292). A layout's row
// {kValores, Para::Valores} reads them.
inline constexpr text::Campo kValores { "valores", 215, 292 };

// The return header's identification and bank, as the driver tells a CNAB 400 return by them.
inline constexpr char16_t kRetorno[] = u"02RETORNO01COBRANCA";
inline constexpr text::Campo kBancoRetorno { "banco", 77, 79 };

// Every CNAB 400 return's structure (EstruturaRetorno.h): the header ("0") first and the
// trailer ("9") last, every record between them a detail whatever its kind (only a "1" is an
// entry), and every record numbered by its line at 395-400, from 000001. A layout adds the
// numbers its own trailer carries (`Layout::numeros`).
// clang-format off
inline constexpr TipoRegistro kTipos[] = {
    { u'0', Papel::CabecalhoArquivo },
    { u'9', Papel::TrailerArquivo },
};
// clang-format on
inline constexpr EstruturaRetorno kEstrutura {
    .largura = 400,
    .tipo = { "tipo de registro", 1, 1 },
    .tipos = kTipos,
    .outrosSaoDetalhes = true,
    .numeros = kNumerosSoSequencia,
};
static_assert(valida(kEstrutura));

// A layout's return structure: every CNAB 400 return's, with the layout's numbers.
constexpr EstruturaRetorno estruturaDe(const Layout &l)
{
    EstruturaRetorno e = kEstrutura;
    e.numeros = l.numeros;
    return e;
}

// A layout's records as above, its maps without a code or value twice, its return's numbers the
// sequence first and then its trailer's counts: static_assert(cnab400::valido(kLayout)).
constexpr bool valido(const Layout &l)
{
    const bool sequencia = !l.numeros.empty() && l.numeros[0].conta == Contagem::Linha
        && text::mesmoLugar(l.numeros[0].campo, kSequencia.campo)
        && l.numeros[0].papeis == kSequencia.papeis;
    return valido(l.cabecalho) && valido(l.detalhe) && !l.entrada.empty() && unicos(l.ocorrencias)
        && unicos(l.especies) && unicos(l.ocorrenciasRetorno) && unicos(l.especiesRetorno)
        && sequencia && valida(estruturaDe(l));
}

bool GerarRemessa(const Layout &layout, const Banco &banco, TbsCobranca &c, QStringList &Remessa);
std::unique_ptr<LeitorRetorno> LerRetorno(const Layout &layout, const Banco &banco, TbsCobranca &c);

// A bank's files in one CNAB 400 layout.
template<const Layout &L> constexpr ArquivosBanco arquivos()
{
    return {
        [](const Banco &b, TbsCobranca &c, QStringList &r) { return GerarRemessa(L, b, c, r); },
        [](const Banco &b, TbsCobranca &c) { return LerRetorno(L, b, c); },
    };
}

} // namespace billing::cnab400
