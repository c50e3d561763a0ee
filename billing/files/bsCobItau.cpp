// The CNAB 400 remittance and return layout of Itaú, which bank 653 shares with its own code
// and name: its tables for the CNAB 400 writer and reader (Cnab400.h).
#include "billing/files/Cnab400.h"

namespace billing {
namespace {

using namespace cnab400;
using enum TTipoOcorrencia;
using enum TEspecieDocumento;

// clang-format off
constexpr CodigoDe<TTipoOcorrencia> kOcorrencias[] = {
    { toRemessaRegistrar, u"01" }, { toRemessaBaixar, u"02" },
    { toRemessaConcederAbatimento, u"04" }, { toRemessaCancelarAbatimento, u"05" },
    { toRemessaAlterarVencimento, u"06" }, { toRemessaAlterarNumeroControle, u"08" },
    { toRemessaProtestar, u"09" }, { toRemessaCancelarInstrucaoProtesto, u"18" },
    { toRemessaDispensarJuros, u"47" },
};
// Keys are distinct but codes are not: 01, 02 and 08 each serve two kinds, so edDuplicataMercantil
// and edDuplicataMercantialIndicacao both go out as 01. The table therefore cannot be turned round
// to read a return, which has kEspeciesRetorno for that. Each code is two characters, the width of
// the detail's "espécie" field.
constexpr CodigoDe<TEspecieDocumento> kEspecies[] = {
    { edDuplicataMercantil, u"01" }, { edDuplicataMercantialIndicacao, u"01" },
    { edNotaPromissoria, u"02" }, { edNotaPromissoriaRural, u"02" }, { edNotaSeguro, u"03" },
    { edMensalidadeEscolar, u"04" }, { edRecibo, u"05" }, { edContrato, u"06" },
    { edCosseguros, u"07" }, { edDuplicataServico, u"08" }, { edDuplicataServicoIndicacao, u"08" },
    { edLetraCambio, u"09" }, { edNotaDebito, u"13" },
};
// Several bank codes may mean one occurrence: 6 and 8 are both toRetornoLiquidado, 34 and 45 both
// toRetornoDespesasProtesto, and a long run of codes is toRetornoDebitoTarifas. Rows are grouped
// by meaning and not sorted (45 stands before 35, and 26 follows 46), so a search that relies on
// ascending codes would miss entries. A new code must not repeat one already listed. The numbers
// have gaps, such as 31, 47, 49 and 50, which no row covers.
constexpr ValorDe<TTipoOcorrencia> kOcorrenciasRetorno[] = {
    { 2, toRetornoRegistroConfirmado }, { 3, toRetornoRegistroRecusado },
    { 6, toRetornoLiquidado }, { 8, toRetornoLiquidado }, { 9, toRetornoBaixado },
    { 11, toRetornoTituloEmSer }, { 12, toRetornoAbatimentoConcedido },
    { 13, toRetornoAbatimentoCancelado }, { 14, toRetornoVencimentoAlterado },
    { 16, toRetornoComandoRecusado }, { 17, toRetornoComandoRecusado },
    { 19, toRetornoRecebimentoInstrucaoProtestar },
    { 20, toRetornoRecebimentoInstrucaoSustarProtesto }, { 23, toRetornoEncaminhadoACartorio },
    { 32, toRetornoProtestado }, { 34, toRetornoDespesasProtesto },
    { 45, toRetornoDespesasProtesto }, { 35, toRetornoDespesasSustacaoProtesto },
    { 46, toRetornoDespesasSustacaoProtesto },
    { 26, toRetornoDebitoTarifas }, { 27, toRetornoDebitoTarifas }, { 28, toRetornoDebitoTarifas },
    { 29, toRetornoDebitoTarifas }, { 30, toRetornoDebitoTarifas }, { 33, toRetornoDebitoTarifas },
    { 36, toRetornoDebitoTarifas }, { 37, toRetornoDebitoTarifas }, { 38, toRetornoDebitoTarifas },
    { 39, toRetornoDebitoTarifas }, { 40, toRetornoDebitoTarifas }, { 41, toRetornoDebitoTarifas },
    { 42, toRetornoDebitoTarifas }, { 43, toRetornoDebitoTarifas }, { 44, toRetornoDebitoTarifas },
    { 48, toRetornoDebitoTarifas }, { 51, toRetornoDebitoTarifas }, { 52, toRetornoDebitoTarifas },
    { 53, toRetornoDebitoTarifas }, { 54, toRetornoDebitoTarifas }, { 55, toRetornoDebitoTarifas },
    { 56, toRetornoDebitoTarifas },
};
// The way back from kEspecies, with one kind for each code. Where two kinds share a code on
// remittance, the plain one is chosen here: a slip sent as edNotaPromissoriaRural goes out as 02
// and comes back as edNotaPromissoria, so sending and reading does not preserve the rural and
// "Indicacao" kinds.
constexpr ValorDe<TEspecieDocumento> kEspeciesRetorno[] = {
    { 1, edDuplicataMercantil }, { 2, edNotaPromissoria }, { 3, edNotaSeguro },
    { 4, edMensalidadeEscolar }, { 5, edRecibo }, { 6, edContrato }, { 7, edCosseguros },
    { 8, edDuplicataServico }, { 9, edLetraCambio }, { 13, edNotaDebito },
};

// Fields carry widths and no positions, so each starts where the widths before it end: 11 + 15
// puts the agency at 27-30, and the bank code falls at 77-79. The widths add up to 400, the last
// six being the sequence. Changing one width shifts every later field unless a neighbouring filler
// takes up the difference. The sequence is a constant because the header is the file's first
// record.
constexpr CampoRemessa kCabecalho[] = {
    { text::constant("identificação", u"01REMESSA01") },
    { text::constant("serviço", u"COBRANCA       ") },
    { num("agência", 4), De::Agencia },
    { text::constant("complemento", u"00") },
    { num("conta", 5), De::Conta },
    { esq("dígito da conta", 1), De::DigitoConta },
    { text::blanks(8) },
    { esq("nome da empresa", 30), De::NomeCedente },
    { num("banco", 3), De::CodigoBanco },
    { esq("nome do banco", 15), De::NomeBanco },
    { text::numeric("data de gravação", 6), De::DataArquivo },
    { text::blanks(294) },
    { text::constant("sequência", u"000001") },
};
// Order and widths alone fix the columns here too, and they add up to 400. "nosso número" lands at
// 63-70 and "ocorrência" at 109-110, the same columns kEntrada reads, but the two records do not
// match throughout: "carteira" is written at 84-86 and read at 83-85, and the amount is written at
// 127-139 and read at 153-165. Do not copy positions from one table to the other. The blanks and
// zeros between fields are needed to keep later columns in place.
constexpr CampoRemessa kDetalhe[] = {
    { text::constant("registro", u"1") },
    { text::alpha("tipo de inscrição", 2), De::InscricaoCedente },
    { num("CPF/CNPJ", 14), De::CpfCnpjCedente },
    { num("agência", 4), De::Agencia },
    { text::constant("complemento", u"00") },
    { num("conta", 5), De::Conta },
    { esq("dígito da conta", 1), De::DigitoConta },
    { text::blanks(8) },
    { esq("uso da empresa", 25), De::SeuNumero },
    { num("nosso número", 8), De::NossoNumero },
    { text::zeros(13) },
    { num("carteira", 3), De::Carteira },
    { text::blanks(21) },
    { text::constant("código da carteira", u"I") },
    { text::alpha("ocorrência", 2), De::Ocorrencia },
    { esq("número do documento", 10), De::NumeroDocumento },
    { text::numeric("vencimento", 6), De::Vencimento },
    { text::numeric("valor do título", 13), De::Valor },
    { num("banco", 3), De::CodigoBanco },
    { text::zeros(5) },
    { text::alpha("espécie", 2), De::Especie },
    { text::alpha("aceite", 1), De::Aceite },
    { text::numeric("data de emissão", 6), De::Emissao },
    { text::blanks(4) },
    { text::numeric("juros", 13), De::Juros },
    { text::numeric("data do desconto", 6), De::DataDesconto },
    { text::numeric("desconto", 13), De::Desconto },
    { text::numeric("IOF", 13), De::IOF },
    { text::numeric("abatimento", 13), De::Abatimento },
    { text::alpha("tipo de inscrição do sacado", 2), De::InscricaoSacado },
    { num("CPF/CNPJ do sacado", 14), De::CpfCnpjSacado },
    { esq("nome do sacado", 30), De::NomeSacado },
    { text::blanks(10) },
    { esq("endereço", 40), De::EnderecoSacado },
    { esq("bairro", 12), De::Bairro },
    { numEsq("CEP", 8), De::CEP },
    { esq("cidade", 15), De::Cidade },
    { dir("UF", 2), De::UF },
    { text::blanks(43) },
    { text::numeric("sequência", 6), De::Sequencia },
};
// The assignor code is read from the account fields.
constexpr CampoRetorno kEntrada[] = {
    { { "tipo de inscrição", 2,   3 },   Para::InscricaoCedente },
    { { "CPF/CNPJ",          4,   17 },  Para::CpfCnpjCedente },
    { { "agência",           18,  21 },  Para::Agencia },
    { { "conta",             24,  28 },  Para::Conta },
    { { "conta",             24,  28 },  Para::CodigoCedente },
    { { "dígito da conta",   29,  29 },  Para::DigitoConta },
    { { "dígito da conta",   29,  29 },  Para::DigitoCodigoCedente },
    { { "seu número",        38,  62 },  Para::SeuNumero },
    { { "nosso número",      63,  70 },  Para::NossoNumero },
    { { "carteira",          83,  85 },  Para::Carteira },
    { { "ocorrência",        109, 110 }, Para::Ocorrencia },
    { { "valor do título",   153, 165 }, Para::Valor },
    { { "espécie",           174, 175 }, Para::Especie },
    { { "tarifa",            176, 188 }, Para::Tarifa },
    { kValores,                           Para::Valores },
    { { "data do crédito",   296, 301 }, Para::DataCredito },
    { { "nome do sacado",    325, 354 }, Para::NomeSacado },
};
// The return's trailer counts the file's details at 213-220 ("quantidade de detalhes", the
// records between the header and the trailer); the bank fills it, a file written otherwise may
// leave it blank. Its other counts and totals (the slips and amounts of each kind of collection,
// the total informed) are the bank's figures, not this file's records.
constexpr NumeroRegistro kNumeros[] = {
    kSequencia,
    { std::uint8_t(Papel::TrailerArquivo), { "quantidade de detalhes", 213, 220 },
        Contagem::Detalhes, true },
};
// clang-format on

constexpr Layout kItau {
    .cabecalho = kCabecalho,
    .detalhe = kDetalhe,
    .ocorrencias = kOcorrencias,
    .especies = kEspecies,
    .numeroArquivo = { "número do arquivo", 109, 113 },
    .entrada = kEntrada,
    .ocorrenciasRetorno = kOcorrenciasRetorno,
    .especiesRetorno = kEspeciesRetorno,
    .inscricaoSacado = TTipoInscricao::tiOutro,
    .numeros = kNumeros,
};
// Runs while compiling, so a change to these tables that valido rejects stops the build before any
// file is written or read with them. It needs the layout and its tables to stay constexpr.
static_assert(valido(kItau));

} // namespace

// The tables sit in an unnamed namespace, so this is the one name other sources can link to. The
// extern is needed because a const at namespace scope is otherwise local to its source file. The
// layout is a template argument, fixed at compile time, while the bank is passed to the operations
// at each call. The tables hold no bank code or name of their own, which lets two banks share
// them.
extern const ArquivosBanco kArquivosItau = arquivos<kItau>();

} // namespace billing
