// Caixa's remittance and return files (bank 104): CNAB 240 (segments P and Q out, T and U back)
// and CNAB 400.
#include "billing/files/Cnab400.h"

#include "text/FixedWidth.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

using enum TTipoOcorrencia;
using enum TEspecieDocumento;

// The agency is laid out in 5 places and the account in 12, the widths the CNAB 240 records give
// both, so the check digit is reckoned over 17 positions. The result fills the one-position field
// "dígito agência/conta" in both headers and in segment P.
QString digitoConta(const TbsContaBancaria &a)
{
    return M11(Num(a.CodigoAgencia, 5) + Num(a.NumeroConta, 12), 9);
}

// Refuses a slip whose assignor belongs to another bank. GerarRemessaCNAB240 calls it for the
// first slip before the headers take that slip's data, and again for every slip before its
// segments are written.
void verificarBanco(const Banco &banco, const TbsTitulo &t)
{
    if (t.CodigoBancoCedente() != QStringView(banco.codigo))
        throw EBoletoError(u"O título (Nosso Número: %1) não pertence ao banco %2 (%3)"_s.arg(
            t.NossoNumero, banco.Codigo(), banco.Nome()));
}

// clang-format off
constexpr CodigoDe<TTipoOcorrencia> kMovimentos240[] = {
    { toRemessaRegistrar, u"01" }, { toRemessaBaixar, u"02" },
    { toRemessaConcederAbatimento, u"04" }, { toRemessaCancelarAbatimento, u"05" },
    { toRemessaAlterarVencimento, u"06" }, { toRemessaConcederDesconto, u"07" },
    { toRemessaCancelarDesconto, u"08" }, { toRemessaProtestar, u"09" },
    { toRemessaCancelarInstrucaoProtesto, u"10" }, { toRemessaDispensarJuros, u"31" },
    { toRemessaAlterarNomeEnderecoSacado, u"31" }, // shares the code, as the bank has it
};
// A value missing here is not refused: emissao writes "22" for it, the same code as
// ebClienteEmite.
constexpr CodigoDe<TEmissaoBoleto> kEmissoes[] = {
    { TEmissaoBoleto::ebBancoEmite, u"11" }, { TEmissaoBoleto::ebClienteEmite, u"22" },
    { TEmissaoBoleto::ebBancoReemite, u"41" }, { TEmissaoBoleto::ebBancoNaoReemite, u"52" },
};
// A kind of document missing here goes out as "99" (especie240), so a new kind needs a line here
// to be told apart at the bank.
constexpr CodigoDe<TEspecieDocumento> kEspecies240[] = {
    { edCheque, u"01" }, { edDuplicataMercantil, u"02" }, { edDuplicataMercantialIndicacao, u"03" },
    { edDuplicataServico, u"04" }, { edDuplicataServicoIndicacao, u"05" },
    { edDuplicataRural, u"06" }, { edLetraCambio, u"07" }, { edNotaCreditoComercial, u"08" },
    { edNotaCreditoExportacao, u"09" }, { edNotaCreditoIndustrial, u"10" },
    { edNotaCreditoRural, u"11" }, { edNotaPromissoria, u"12" },
    { edNotaPromissoriaRural, u"13" }, { edTriplicataMercantil, u"14" },
    { edTriplicataServico, u"15" }, { edNotaSeguro, u"16" }, { edRecibo, u"17" },
    { edFatura, u"18" }, { edNotaDebito, u"19" }, { edApoliceSeguro, u"20" },
    { edMensalidadeEscolar, u"21" }, { edParcelaConsorcio, u"22" },
};
// Several codes may lead to one occurrence (3 and 30 both mean a refused registration, 6 and 17
// both a payment), but a code stands here once, as the assertion below demands. A code that is not
// listed becomes toRetornoOutrasOcorrencias in ocorrencia240.
constexpr ValorDe<TTipoOcorrencia> kOcorrencias240[] = {
    { 2, toRetornoRegistroConfirmado }, { 3, toRetornoRegistroRecusado },
    { 30, toRetornoRegistroRecusado }, { 6, toRetornoLiquidado }, { 17, toRetornoLiquidado },
    { 9, toRetornoBaixado }, { 12, toRetornoRecebimentoInstrucaoConcederAbatimento },
    { 13, toRetornoRecebimentoInstrucaoCancelarAbatimento },
    { 14, toRetornoRecebimentoInstrucaoAlterarVencimento },
    { 19, toRetornoRecebimentoInstrucaoProtestar },
    { 20, toRetornoRecebimentoInstrucaoSustarProtesto }, { 23, toRetornoEncaminhadoACartorio },
    { 24, toRetornoRetiradoDeCartorio }, { 25, toRetornoProtestado },
    { 26, toRetornoComandoRecusado }, { 27, toRetornoRecebimentoInstrucaoAlterarDados },
    { 28, toRetornoDebitoTarifas }, { 36, toRetornoRecebimentoInstrucaoConcederDesconto },
    { 37, toRetornoRecebimentoInstrucaoCancelarDesconto },
    { 43, toRetornoProtestoOuSustacaoEstornado }, { 44, toRetornoBaixaOuLiquidacaoEstornada },
    { 45, toRetornoDadosAlterados },
};
// clang-format on
static_assert(unicos(kEspecies240) && unicos(kEmissoes) && unicos(kOcorrencias240));

// The movement code that segments P and Q of a slip both carry. Unlike emissao and especie240 it
// has no default: an occurrence the table lacks goes to OcorrenciaInvalida, since a guessed code
// would order something else of the bank.
QString movimento240(const TbsTitulo &t)
{
    const char16_t *codigo = codigoDe(kMovimentos240, t.TipoOcorrencia);
    if (!codigo) OcorrenciaInvalida(t);
    return QString::fromUtf16(codigo);
}

QString emissao(TEmissaoBoleto e)
{
    const char16_t *codigo = codigoDe(kEmissoes, e);
    return QString::fromUtf16(codigo ? codigo : u"22");
}

QString especie240(TEspecieDocumento e)
{
    const char16_t *codigo = codigoDe(kEspecies240, e);
    return QString::fromUtf16(codigo ? codigo : u"99");
}

// Whole days between two dates, the remainder dropped.
std::int64_t diasEntre(DayCount a, DayCount b)
{
    // A difference of days held in floating point may fall a hair short of a whole number, so it
    // is rounded to whole milliseconds before the integer division drops the part day.
    // 2.9999999999 days round to 259,200,000 ms and give 3, where plain truncation would give 2;
    // 2.75 days are 237,600,000 ms and give 2. The sign is lost, so the order of the dates does
    // not matter: callers compare them first.
    return static_cast<std::int64_t>(std::llround(std::fabs(b - a) * text::kMillisecondsPerDay))
        / 86'400'000;
}

// clang-format off
// CNAB 240 file header.
constexpr text::Field kCabecalhoArquivo240[] = {
    text::constant("banco", u"104"),
    text::constant("lote", u"0000"),
    text::constant("registro", u"0"),
    text::blanks(9),
    text::alpha("tipo de inscrição", 1),
    num("CPF/CNPJ", 14),
    num("código do cedente", 16),
    text::blanks(4),
    num("agência", 5),
    num("dígito da agência", 1),
    num("conta", 12),
    num("dígito da conta", 1),
    text::alpha("dígito agência/conta", 1),
    esq("nome do cedente", 30),
    esq("nome do banco", 30),
    text::blanks(10),
    text::constant("código remessa", u"1"),
    text::numeric("data de geração", 8),
    text::numeric("hora de geração", 6),
    text::numeric("número do arquivo", 6),
    text::constant("versão do layout", u"030"),
    text::zeros(5),
    text::blanks(20),
    esq("uso da empresa", 20),
    text::blanks(29),
};
// CNAB 240 batch header.
constexpr text::Field kCabecalhoLote240[] = {
    text::constant("banco", u"104"),
    text::constant("lote", u"0001"),
    text::constant("registro", u"1"),
    text::constant("operação", u"R"),
    text::constant("serviço", u"01"),
    text::constant("forma de lançamento", u"00"),
    text::constant("versão do layout", u"020"),
    text::blanks(1),
    text::alpha("tipo de inscrição", 1),
    num("CPF/CNPJ", 15),
    num("código do cedente", 16),
    text::blanks(4),
    num("agência", 5),
    num("dígito da agência", 1),
    num("conta", 12),
    num("dígito da conta", 1),
    text::alpha("dígito agência/conta", 1),
    esq("nome do cedente", 30),
    text::blanks(80),
    text::numeric("número do arquivo", 8),
    text::numeric("data de gravação", 8),
    text::blanks(41),
};
// CNAB 240 detail, segment P: the slip.
constexpr text::Field kSegmentoP[] = {
    text::constant("banco", u"104"),
    text::constant("lote", u"0001"),
    text::constant("registro", u"3"),
    text::numeric("sequência", 5),
    text::constant("segmento", u"P"),
    text::blanks(1),
    text::alpha("movimento", 2),
    num("agência", 5),
    num("dígito da agência", 1),
    num("conta", 12),
    num("dígito da conta", 1),
    text::alpha("dígito agência/conta", 1),
    text::blanks(9),
    num("nosso número", 11),
    text::constant("carteira", u"111"),
    text::alpha("emissão", 2),
    num("seu número", 11),
    text::blanks(4),
    text::numeric("vencimento", 8),
    text::numeric("valor do título", 15),
    text::zeros(5),
    text::blanks(1),
    text::alpha("espécie", 2),
    text::alpha("aceite", 1),
    text::numeric("data do documento", 8),
    text::alpha("código dos juros", 1),
    text::numeric("data dos juros", 8),
    text::numeric("juros", 15),
    text::alpha("código do desconto", 1),
    text::numeric("data do desconto", 8),
    text::numeric("desconto", 15),
    text::numeric("IOF", 15),
    text::numeric("abatimento", 15),
    esq("uso da empresa", 25),
    text::alpha("código de protesto", 1),
    text::numeric("dias para protesto", 2),
    text::alpha("código de baixa", 1),
    text::numeric("dias para baixa", 3),
    text::constant("moeda", u"09"),
    text::blanks(11),
};
// CNAB 240 detail, segment Q: the payer.
constexpr text::Field kSegmentoQ[] = {
    text::constant("banco", u"104"),
    text::constant("lote", u"0001"),
    text::constant("registro", u"3"),
    text::numeric("sequência", 5),
    text::constant("segmento", u"Q"),
    text::blanks(1),
    text::alpha("movimento", 2),
    text::alpha("tipo de inscrição", 1),
    num("CPF/CNPJ", 15),
    esq("nome do sacado", 40),
    esq("endereço", 40),
    esq("bairro", 15),
    numEsq("CEP", 8),
    esq("cidade", 15),
    dir("UF", 2),
    text::constant("tipo de inscrição do avalista", u"0"),
    text::zeros(15),
    text::blanks(71),
};
// The one value a writer hands over is the count, at positions 18 to 23. The structure of the
// return reads the same field through campoDe, so moving it here also moves where a return's count
// is looked for.
constexpr text::Field kTrailerLote240[] = {
    text::constant("banco", u"104"),
    text::constant("lote", u"0001"),
    text::constant("registro", u"5"),
    text::blanks(9),
    text::numeric("quantidade de registros", 6),
    text::zeros(23),
    text::blanks(23),
    text::zeros(23),
    text::blanks(148),
};
// The writer makes a single lot, which is why the count of lots is a constant; the count of
// records, at 24 to 29, is the only value handed over. The lot field holds "9999", not a lot's
// number, so kNumeros240 does not hold this record to the lot count.
constexpr text::Field kTrailerArquivo240[] = {
    text::constant("banco", u"104"),
    text::constant("lote", u"9999"),
    text::constant("registro", u"9"),
    text::blanks(9),
    text::constant("quantidade de lotes", u"000001"),
    text::numeric("quantidade de registros", 6),
    text::blanks(211),
};
// clang-format on

constexpr text::Layout kLayoutCabecalhoArquivo240 { "header de arquivo CNAB240", 240,
    kCabecalhoArquivo240 };
constexpr text::Layout kLayoutCabecalhoLote240 { "header de lote CNAB240", 240, kCabecalhoLote240 };
constexpr text::Layout kLayoutSegmentoP { "segmento P", 240, kSegmentoP };
constexpr text::Layout kLayoutSegmentoQ { "segmento Q", 240, kSegmentoQ };
constexpr text::Layout kLayoutTrailerLote240 { "trailer de lote CNAB240", 240, kTrailerLote240 };
constexpr text::Layout kLayoutTrailerArquivo240 { "trailer de arquivo CNAB240", 240,
    kTrailerArquivo240 };
// The widths of each table must add up to the record's 240, so a field widened without narrowing
// another stops the build instead of shifting every field after it. For the lot's trailer: 3 + 4 +
// 1 + 9 + 6 + 23 + 23 + 23 + 148 = 240.
static_assert(text::widthOf(kCabecalhoArquivo240) == 240);
static_assert(text::widthOf(kCabecalhoLote240) == 240);
static_assert(text::widthOf(kSegmentoP) == 240);
static_assert(text::widthOf(kSegmentoQ) == 240);
static_assert(text::widthOf(kTrailerLote240) == 240);
static_assert(text::widthOf(kTrailerArquivo240) == 240);

// The CNAB 240 return's structure (EstruturaRetorno.h), at the places the records above write
// it: the file header ("0"), its lots - each a header ("1"), its details ("3", a return's T and U
// segments) numbered from 1 and a trailer ("5") that counts the lot's records - and the file
// trailer ("9"), which counts the lots and the records; every record of a lot carries the lot's
// number. A return's entry is a T segment and its U (position 14).
constexpr TipoRegistro kTipos240[] = {
    { u'0', Papel::CabecalhoArquivo },
    { u'1', Papel::CabecalhoLote },
    { u'3', Papel::Detalhe },
    { u'5', Papel::TrailerLote },
    { u'9', Papel::TrailerArquivo },
};
// The places are looked up by field name in the remittance's tables, so they are written once: the
// lot's number at 4 to 7, a detail's sequence at 9 to 13. Renaming one of those fields there means
// changing it here too. Segment P's lot field serves the lot's header and trailer as well, which
// holds only while all of them keep it in the same place.
constexpr NumeroRegistro kNumeros240[] = {
    { Papel::CabecalhoLote | Papel::Detalhe | Papel::TrailerLote, text::campoDe(kSegmentoP, "lote"),
        Contagem::Lote },
    { std::uint8_t(Papel::Detalhe), text::campoDe(kSegmentoP, "sequência"), Contagem::NoLote },
    { std::uint8_t(Papel::TrailerLote), text::campoDe(kTrailerLote240, "quantidade de registros"),
        Contagem::RegistrosDoLote },
    { std::uint8_t(Papel::TrailerArquivo), text::campoDe(kTrailerArquivo240, "quantidade de lotes"),
        Contagem::Lotes },
    { std::uint8_t(Papel::TrailerArquivo),
        text::campoDe(kTrailerArquivo240, "quantidade de registros"), Contagem::Registros },
};
// Position 8. It is taken apart from the structure below so that the place can be given there
// under another name, "tipo de registro".
constexpr text::Campo kRegistro240 = text::campoDe(kSegmentoP, "registro");
// `outrosSaoDetalhes` stays false, so a record whose type is none of the five in kTipos240 is
// refused rather than taken for a detail. With `par` set, the segment letter must have a place of
// one position, here 14.
constexpr EstruturaRetorno kEstrutura240 {
    .largura = 240,
    .tipo = { "tipo de registro", kRegistro240.de, kRegistro240.ate },
    .tipos = kTipos240,
    .numeros = kNumeros240,
    .segmento = text::campoDe(kSegmentoP, "segmento"),
    .par = ParSegmentos { u'T', u'U' },
};
// Checked while building: a type field of two positions, a lot's number asked of the file's
// trailer or a pair of equal letters would fail here, before any return is read.
static_assert(valida(kEstrutura240));
// The structure reads the type and the lot's number of every record at segment P's places. These
// two comparisons tie the trailers to those places: the type at 8 in the file's trailer, the lot
// at 4 to 7 in the lot's trailer.
static_assert(text::mesmoLugar(kEstrutura240.tipo, text::campoDe(kTrailerArquivo240, "registro"))
    && text::mesmoLugar(kNumeros240[0].campo, text::campoDe(kTrailerLote240, "lote")));

// The first slip's assignor and account stand for the whole file. Only the fields without fixed
// content take a value, in the order of kCabecalhoArquivo240: fourteen fields, fourteen values. A
// value added, dropped or moved here has to follow the table, or the ones after it land in the
// wrong fields. The last value marks a test file and is empty otherwise.
QString cabecalhoArquivo240(const TbsCobranca &c, const TbsTitulo &t)
{
    const TbsCedente &ced = t.Cedente();
    const TbsContaBancaria &a = ced.ContaBancaria();
    text::RecordWriter r(kLayoutCabecalhoArquivo240);
    r << CodigoInscricao(ced.TipoInscricao, u"1"_s, u"2"_s, u"3"_s) << ced.NumeroCPFCGC
      << ced.CodigoCedente << a.CodigoAgencia << a.DigitoAgencia << a.NumeroConta << a.DigitoConta
      << digitoConta(a) << ced.Nome << u"CAIXA ECONOMICA FEDERAL"
      << CampoData(c.DataArquivo, u"ddmmyyyy"_s) << CampoData(c.DataArquivo, u"hhnnss"_s)
      << c.NumeroArquivo
      << (c.TipoMovimento == TTipoMovimento::tmRemessaTeste ? u"REMESSA-TESTE"_s : QString());
    return r.finish();
}

// Written from the same slip as the file's header, so the two agree on the assignor. Here the
// file's number comes before the date, the reverse of the file's header; Leitor240::lote reads
// them back from these same places in a return.
QString cabecalhoLote240(const TbsCobranca &c, const TbsTitulo &t)
{
    const TbsCedente &ced = t.Cedente();
    const TbsContaBancaria &a = ced.ContaBancaria();
    text::RecordWriter r(kLayoutCabecalhoLote240);
    r << CodigoInscricao(ced.TipoInscricao, u"1"_s, u"2"_s, u"3"_s) << ced.NumeroCPFCGC
      << ced.CodigoCedente << a.CodigoAgencia << a.DigitoAgencia << a.NumeroConta << a.DigitoConta
      << digitoConta(a) << ced.Nome << c.NumeroArquivo << CampoData(c.DataArquivo, u"ddmmyyyy"_s);
    return r.finish();
}

// Streams 28 values in the order of kSegmentoP's open fields. Optional terms (interest, discount,
// protest, write-off) are decided first, and each one still streams all its values when it is
// absent, so that the later ones keep their places.
QString segmentoP(const TbsTitulo &t, int sequencia)
{
    const TbsContaBancaria &a = t.Cedente().ContaBancaria();
    const Currency zero;
    // Each term counts only when strictly greater: an amount of zero means no interest or no
    // discount, and a protest or write-off date equal to the due date, or before it, means none
    // was asked for.
    const bool juros = t.ValorMoraJuros > zero;
    const bool desconto = t.ValorDesconto > zero;
    const bool protesto = t.DataProtesto > t.DataVencimento;
    const bool baixa = t.DataBaixa > t.DataVencimento;
    text::RecordWriter r(kLayoutSegmentoP);
    r << sequencia << movimento240(t) << a.CodigoAgencia << a.DigitoAgencia << a.NumeroConta
      << a.DigitoConta << digitoConta(a) << t.NossoNumero << emissao(t.EmissaoBoleto) << t.SeuNumero
      << CampoData(t.DataVencimento, u"ddmmyyyy"_s) << CampoValor(t.ValorDocumento, 15, t)
      << especie240(t.EspecieDocumento)
      << (t.AceiteDocumento == TAceiteDocumento::adSim ? u"A" : u"N")
      << CampoData(t.DataDocumento, u"ddmmyyyy"_s);
    // Code "4" says there is no interest; the date is then 0 and the amount empty, even if the
    // slip has a DataMoraJuros, so that no date goes out without its charge.
    r << (juros ? u"1" : u"4") << CampoData(juros ? t.DataMoraJuros : 0, u"ddmmyyyy"_s)
      << (juros ? CampoValor(t.ValorMoraJuros, 15, t) : QString());
    // The discount follows the same pattern with its own code for none, "0" rather than "4".
    r << (desconto ? u"1" : u"0") << CampoData(desconto ? t.DataDesconto : 0, u"ddmmyyyy"_s)
      << (desconto ? CampoValor(t.ValorDesconto, 15, t) : QString());
    // SeuNumero goes out a second time, now in the 25 positions of "uso da empresa"; the earlier
    // field is an 11-position number.
    r << CampoValor(t.ValorIOF, 15, t) << CampoValor(t.ValorAbatimento, 15, t) << t.SeuNumero;
    // The bank gets a number of days after the due date, not a date: due on day 100 with protest
    // on day 105 writes "1" and 5, and protest on day 100 writes "3" and 0. The field has two
    // positions.
    r << (protesto ? u"1" : u"3")
      << (protesto ? diasEntre(t.DataVencimento, t.DataProtesto) : std::int64_t(0));
    // Reckoned like the protest, but its code for none is "2" and its days have three positions.
    r << (baixa ? u"1" : u"2")
      << (baixa ? diasEntre(t.DataVencimento, t.DataBaixa) : std::int64_t(0));
    return r.finish();
}

// The payer's half of the entry, with the same movement code as its segment P and the next
// sequence number. A payer whose kind of registration is neither of the first two is coded "9",
// where the headers write "3" for the assignor.
QString segmentoQ(const TbsTitulo &t, int sequencia)
{
    const TbsPessoa &s = t.Sacado;
    text::RecordWriter r(kLayoutSegmentoQ);
    r << sequencia << movimento240(t) << CodigoInscricao(s.TipoInscricao, u"1"_s, u"2"_s, u"9"_s)
      << s.NumeroCPFCGC << s.Nome << EnderecoSacado(s) << s.Endereco().Bairro
      << s.Endereco().CEP.str() << s.Endereco().Cidade << s.Endereco().Estado.str();
    return r.finish();
}

// Two digits, or another occurrence.
TTipoOcorrencia ocorrencia240(QStringView codigo)
{
    // The length is tested first, so neither position is read out of range. isDigit also accepts
    // decimal digits of other scripts, which lie above '9' in Unicode; the second test drops them,
    // so the sum below stays between 0 and 99.
    if (codigo.size() != 2 || !codigo[0].isDigit() || !codigo[1].isDigit()
        || codigo[0].unicode() > u'9' || codigo[1].unicode() > u'9')
        return TTipoOcorrencia::toRetornoOutrasOcorrencias;
    // "06" gives 0 * 10 + 6 = 6, a payment; "44" gives 44, a write-off or payment reversed; "99"
    // is not in the table and gives the default.
    return valorDe(kOcorrencias240,
        (codigo[0].unicode() - u'0') * 10 + (codigo[1].unicode() - u'0'),
        TTipoOcorrencia::toRetornoOutrasOcorrencias);
}
// CNAB 400: its tables for the CNAB 400 writer and reader (Cnab400.h).
namespace caixa400 {
using namespace cnab400;
using enum TTipoOcorrencia;

// clang-format off
constexpr ValorDe<TTipoOcorrencia> kOcorrenciasRetorno[] = {
    { 1, toRetornoRegistroConfirmado }, { 2, toRetornoBaixado }, { 23, toRetornoBaixado },
    { 24, toRetornoBaixado }, { 3, toRetornoAbatimentoConcedido },
    { 4, toRetornoAbatimentoCancelado }, { 5, toRetornoVencimentoAlterado },
    { 6, toRetornoDadosAlterados }, { 7, toRetornoDadosAlterados }, { 8, toRetornoDadosAlterados },
    { 9, toRetornoDadosAlterados }, { 10, toRetornoDadosAlterados },
    { 11, toRetornoDadosAlterados }, { 12, toRetornoDadosAlterados },
    { 30, toRetornoDadosAlterados }, { 20, toRetornoTituloEmSer }, { 21, toRetornoLiquidado },
    { 22, toRetornoLiquidado }, { 25, toRetornoProtestado }, { 26, toRetornoEncaminhadoACartorio },
    { 27, toRetornoProtestoSustado }, { 28, toRetornoProtestoOuSustacaoEstornado },
    { 29, toRetornoProtestoOuSustacaoEstornado }, { 31, toRetornoDebitoTarifas },
    { 32, toRetornoDebitoTarifas }, { 33, toRetornoBaixaOuLiquidacaoEstornada },
    { 99, toRetornoRegistroRecusado },
};
// Each open field is paired with the value that fills it (De); the constants, blanks and zeros
// need none. A constant is as wide as its text, so the trailing blanks of "COBRANCA" and of the
// bank's name count: both must stay at 15 characters for the record to come to 400. The file's
// number then falls at 390 to 394, where kLayout reads it in a return.
constexpr CampoRemessa kCabecalho[] = {
    { text::constant("identificação", u"01REMESSA01") },
    { text::constant("serviço", u"COBRANCA       ") },
    { num("agência", 4), De::Agencia },
    { num("conta", 11), De::Conta },
    { esq("dígito da conta", 1), De::DigitoConta },
    { text::blanks(4) },
    { esq("nome do cedente", 30), De::NomeCedente },
    { num("banco", 3), De::CodigoBanco },
    { text::constant("nome do banco", u"C ECON FEDERAL ") },
    { text::numeric("data de gravação", 6), De::DataArquivo },
    { text::blanks(289) },
    { text::numeric("número do arquivo", 5), De::NumeroArquivo },
    { text::constant("sequência", u"000001") },
};
// SeuNumero is sent twice: in full at 38 to 62 and cut to 10 positions at 111 to 120. kEntrada
// takes it from the first place in a return, and the bank's number from 63 to 72, so these fields
// and that table go together. The kind of document and the acceptance are constants here, whatever
// the slip holds, unlike in segment P.
constexpr CampoRemessa kDetalhe[] = {
    { text::constant("registro", u"1") },
    { text::alpha("tipo de inscrição", 2), De::InscricaoCedente },
    { num("CPF/CNPJ", 14), De::CpfCnpjCedente },
    { num("agência", 4), De::Agencia },
    { num("conta", 11), De::Conta },
    { esq("dígito da conta", 1), De::DigitoConta },
    { text::blanks(2) },
    { text::constant("taxa de permanência", u"00") },
    { esq("uso da empresa", 25), De::SeuNumero },
    { num("nosso número", 10), De::NossoNumero },
    { num("dígito do nosso número", 1), De::DigitoNossoNumero },
    { text::blanks(3) },
    { esq("mensagem", 30), De::Instrucoes },
    { num("carteira", 2), De::Carteira },
    { text::constant("ocorrência", u"01") }, // the bank's layout sends "01" whatever the occurrence
    { esq("seu número", 10), De::SeuNumero },
    { text::numeric("vencimento", 6), De::Vencimento },
    { text::numeric("valor do título", 13), De::Valor },
    { num("banco", 3), De::CodigoBanco },
    { text::zeros(5) },
    { text::constant("espécie", u"09") },
    { text::constant("aceite", u"N") },
    { text::numeric("data de emissão", 6), De::Emissao },
    { text::blanks(4) },
    { text::zeros(58) },
    { text::alpha("tipo de inscrição do sacado", 2), De::InscricaoSacado },
    { num("CPF/CNPJ do sacado", 14), De::CpfCnpjSacado },
    { esq("nome do sacado", 40), De::NomeSacado },
    { esq("endereço", 40), De::EnderecoSacado },
    { esq("bairro", 12), De::Bairro },
    { numEsq("CEP", 8), De::CEP },
    { esq("cidade", 15), De::Cidade },
    { dir("UF", 2), De::UF },
    { text::zeros(16) },
    { text::blanks(22) },
    { text::constant("prazo", u"0000") },
    { text::constant("moeda", u"1") },
    { text::numeric("sequência", 6), De::Sequencia },
};
// The occurrence's code is kept as the reason.
constexpr CampoRetorno kEntrada[] = {
    { { "tipo de inscrição", 2,   3 },   Para::InscricaoCedente },
    { { "CPF/CNPJ",          4,   17 },  Para::CpfCnpjCedente },
    { { "agência",           18,  21 },  Para::Agencia },
    { { "conta",             22,  32 },  Para::Conta },
    { { "dígito da conta",   33,  33 },  Para::DigitoConta },
    { { "seu número",        38,  62 },  Para::SeuNumero },
    { { "valor do título",   153, 165 }, Para::Valor },
    { kValores,                           Para::Valores },
    { { "nosso número",      63,  72 },  Para::NossoNumero },
    { { "ocorrência",        80,  82 },  Para::Ocorrencia },
    { { "ocorrência",        80,  82 },  Para::MotivoRejeicao },
    { { "carteira",          107, 108 }, Para::Carteira },
    { { "tarifa",            176, 188 }, Para::Tarifa },
    { { "data do crédito",   294, 299 }, Para::DataCredito },
    { { "nome do sacado",    325, 354 }, Para::NomeSacado },
};
// clang-format on

// The return's trailer carries no count of the file's records or slips: its records are held by
// their sequence alone (Layout::numeros).
constexpr Layout kLayout {
    .cabecalho = kCabecalho,
    .detalhe = kDetalhe,
    .naoERetorno = u" não é um arquivo de retorno de cobrança com layout CNAB400",
    .numeroArquivo = { "número do arquivo", 390, 394 },
    .entrada = kEntrada,
    .ocorrenciasRetorno = kOcorrenciasRetorno,
};
static_assert(valido(kLayout));

} // namespace caixa400

// Builds the file in order: both headers, a P and a Q for each slip, both trailers. The trailers
// take their counts from the size of `Remessa` at that moment, so it must start empty and nothing
// may be added between these steps. Trouble is raised, not returned, and then `Remessa` may hold
// the records already written.
bool GerarRemessaCNAB240(const Banco &banco, TbsCobranca &ACobranca, QStringList &Remessa)
{
    Remessa.clear();
    const TbsTituloList &titulos = ACobranca.Titulos;
    // Must come before the headers, which are written from titulos[0].
    if (titulos.Count() == 0) throw EBoletoError(u"Não há títulos para gerar remessa"_s);
    verificarBanco(banco, titulos[0]);
    Remessa << cabecalhoArquivo240(ACobranca, titulos[0])
            << cabecalhoLote240(ACobranca, titulos[0]);
    // Two records a slip, numbered from 1 within the lot: the first slip gets 1 and 2, the second
    // 3 and 4. The headers take no number of this sequence.
    for (int i = 0; i < titulos.Count(); ++i) {
        const TbsTitulo &t = titulos[i];
        verificarBanco(banco, t);
        Remessa << segmentoP(t, 2 * i + 1) << segmentoQ(t, 2 * i + 2);
    }
    // The lot's count takes in its header and trailer but not the file's header. The file's
    // header, already in `Remessa`, makes up for the trailer not yet there, so the size is right
    // as it stands. With two slips: 2 headers + 4 segments = 6, and the lot has 1 + 4 + 1 = 6.
    Remessa << (text::RecordWriter(kLayoutTrailerLote240) << Remessa.size()).finish();
    // Now every record but this one is in the list, so 1 is added for itself: with two slips, 7 +
    // 1 = 8. Written before the lot's trailer, it would count one too few.
    Remessa << (text::RecordWriter(kLayoutTrailerArquivo240) << Remessa.size() + 1).finish();
    return true;
}

// clang-format off
namespace header240 {
// Positions from 1, both ends included, at the places kCabecalhoArquivo240 writes the same data.
// They are given as numbers, so a change in that table does not reach them. The digit of agency
// and account together, at 72, is not read.
constexpr text::Campo kBanco          { "banco",             1,   3 };
constexpr text::Campo kTipoInscricao  { "tipo de inscrição", 18,  18 };
constexpr text::Campo kCpfCnpj        { "CPF/CNPJ",          19,  32 };
constexpr text::Campo kCodigoCedente  { "código do cedente", 33,  48 };
constexpr text::Campo kAgencia        { "agência",           53,  57 };
constexpr text::Campo kDigitoAgencia  { "dígito da agência", 58,  58 };
constexpr text::Campo kConta          { "conta",             59,  70 };
constexpr text::Campo kDigitoConta    { "dígito da conta",   71,  71 };
constexpr text::Campo kNome           { "nome do cedente",   73,  102 };
} // namespace header240
namespace lote240 {
// The places of the last two open fields of kCabecalhoLote240: 183 positions come before the
// file's number.
constexpr text::Campo kNumeroArquivo  { "número do arquivo", 184, 191 };
constexpr text::Campo kDataArquivo    { "data do arquivo",   192, 199 };
} // namespace lote240
namespace segmentoT {
// Segment T has places of its own, not those of segment P: the due date stands at 74 to 81 here
// and at 78 to 85 there. Do not derive one from the other.
constexpr text::Campo kOcorrencia     { "ocorrência",        16,  17 };
constexpr text::Campo kNossoNumero    { "nosso número",      47,  56 };
constexpr text::Campo kSeuNumero      { "seu número",        59,  69 };
constexpr text::Campo kVencimento     { "vencimento",        74,  81 };
constexpr text::Campo kValor          { "valor do título",   82,  96 };
constexpr text::Campo kTipoInscricao  { "tipo de inscrição", 133, 133 };
constexpr text::Campo kCpfCnpj        { "CPF/CNPJ",          134, 148 };
constexpr text::Campo kNome           { "nome do sacado",    149, 188 };
constexpr text::Campo kTarifa         { "valor da tarifa",   199, 213 };
constexpr text::Campo kMotivo         { "motivo",            214, 223 };
} // namespace segmentoT
namespace segmentoU {
// Every amount takes 15 positions and the date 8. Positions 78 to 107, between the IOF and the
// other expenses, are not read.
constexpr text::Campo kJuros          { "juros",             18,  32 };
constexpr text::Campo kDesconto       { "desconto",          33,  47 };
constexpr text::Campo kAbatimento     { "abatimento",        48,  62 };
constexpr text::Campo kIOF            { "IOF",               63,  77 };
constexpr text::Campo kOutrasDespesas { "outras despesas",   108, 122 };
constexpr text::Campo kOutrosCreditos { "outros créditos",   123, 137 };
constexpr text::Campo kDataCredito    { "data do crédito",   146, 153 };
} // namespace segmentoU

// The segment letter of a CNAB 240 detail line (position 14), 0 for a shorter line.
char16_t segmento(QStringView linha)
{
    return linha.size() >= 14 ? linha[13].unicode() : char16_t(0);
}

// The CNAB 240 return: the file header, the batch header, then the entries - a T segment and
// its U segment - up to the trailers. Each line is held to the return's structure first, which
// also holds each T to its U; the file header first shows whether the file is a return of this
// bank at all. Each entry starts from a new slip, so nothing of the previous entry carries over;
// a detail that is neither T nor U is passed over. A T segment's slip joins the batch with its U.
class Leitor240 : public LeitorRetorno {
public:
    // The structure reader keeps references to kEstrutura240, which lives as long as the program,
    // and to the batch's NomeArquivo, so the batch must outlive this reader.
    Leitor240(const Banco &banco, TbsCobranca &cobranca)
        : m_banco(banco)
        , m_cobranca(cobranca)
        , m_estrutura(kEstrutura240, cobranca.NomeArquivo)
    {
    }

    void linha(int indice, QStringView texto) override
    {
        // The header's own tests run first, so a remittance or another bank's file is refused for
        // what it is, not for a detail of its structure. The structure still has to be given this
        // line, since it starts from it and counts it.
        if (indice == 0) {
            cabecalho(texto);
            m_estrutura.linha(indice, texto);
            return;
        }
        // Raises on a line that breaks the structure, so what follows can count on the record's
        // width and on its place in the file.
        const Papel papel = m_estrutura.linha(indice, texto);
        if (indice == 1) return lote(texto); // the file trailer too, which is no batch
        // Trailers, empty lines after the end and the headers of later lots stop here. The batch's
        // date and number therefore come from the first lot alone.
        if (papel != Papel::Detalhe) return;
        const char16_t s = segmento(texto);
        if (s == kEstrutura240.par->primeiro) {
            // The slip stays out of the batch until its U arrives, so a file refused between the
            // two leaves no half-filled slip in it.
            m_titulo = std::make_unique<TbsTitulo>();
            segmentoT(indice, texto, *m_titulo);
        } else if (s == kEstrutura240.par->segundo && m_titulo) { // the structure gave it its T
            segmentoU(indice, texto, *m_titulo);
            // The batch takes ownership and m_titulo is left empty for the next T. Inserting at
            // Count() appends, so the slips keep the file's order.
            m_cobranca.Titulos.Insert(m_cobranca.Titulos.Count(), std::move(m_titulo));
        }
    }

    // A file of only a header gets the message about the missing lot; the structure's check for a
    // missing trailer comes second and covers longer files cut short.
    void fim(int linhas) override
    {
        if (linhas < 2) throw EBoletoError(u"Este não é um lote de retorno de cobrança"_s);
        m_estrutura.fim();
    }

private:
    // Decides whether the file is a CNAB 240 return of this bank, then keeps its assignor in
    // m_modelo. The layout is set on the batch before the tests, so it stays set when the file is
    // refused.
    void cabecalho(QStringView linha)
    {
        m_cobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;
        const QString &arquivo = m_cobranca.NomeArquivo;
        const text::LinhaRetorno h(arquivo, 1, linha, 240);
        // Position 143 tells the direction of the file: cabecalhoArquivo240 writes "1" there, a
        // return has "2". A remittance handed in by mistake ends here.
        if (h.caractere(143) != u'2')
            throw EBoletoError(
                arquivo + u" não é um arquivo de retorno de cobrança com layout CNAB240"_s);
        // Tested only once the file is known to be a return, so that this message is not given for
        // some other kind of file.
        if (h.vista(header240::kBanco) != QStringView(m_banco.codigo))
            throw EBoletoError(RetornoDeOutroBanco(m_banco));
        if (h.caractere(8) != u'0')
            throw EBoletoError(
                u"Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"_s);
        // The assignor of the header, held once for all the slips until one of them is written
        // to.
        using namespace header240;
        // m_modelo is never put in the batch: it only carries the assignor that segmentoT gives to
        // each slip. This has to be filled before the first T.
        TbsCedente &c = m_modelo.Cedente();
        c.TipoInscricao = TipoInscricaoDe(h.vista(kTipoInscricao), u"1", u"2");
        c.NumeroCPFCGC = h.texto(kCpfCnpj);
        c.CodigoCedente = h.texto(kCodigoCedente);
        TbsContaBancaria &a = c.ContaBancaria();
        a.CodigoAgencia = h.texto(kAgencia);
        a.DigitoAgencia = h.texto(kDigitoAgencia);
        a.NumeroConta = h.texto(kConta);
        a.DigitoConta = h.texto(kDigitoConta);
        c.Nome = h.aparado(kNome);
        // The code comes from `banco`, not from the line; the test above has already shown that
        // the two agree.
        a.Banco.setCodigo(m_banco.Codigo());
    }

    void lote(QStringView linha)
    {
        // Positions 9 to 11: operation "T" and service "01", where this bank's remittance writes
        // "R01". `mid` yields only what exists, so a short line fails the comparison rather than
        // being read past its end.
        if (linha.mid(8, 3) != u"T01")
            throw EBoletoError(u"Este não é um lote de retorno de cobrança"_s);
        const text::LinhaRetorno l(m_cobranca.NomeArquivo, 2, linha, 240);
        m_cobranca.DataArquivo = l.data(lote240::kDataArquivo);
        m_cobranca.NumeroArquivo = l.inteiro(lote240::kNumeroArquivo);
    }

    // Fills the first half of a slip: who pays, how much, when it is due and what happened. The
    // method shares its name with the namespace of its positions; the using-directive looks up
    // namespaces alone, so inside the body the constants are found all the same.
    void segmentoT(int indice, QStringView linha, TbsTitulo &t)
    {
        using namespace segmentoT;
        const text::LinhaRetorno l(m_cobranca.NomeArquivo, indice + 1, linha, 240);
        // Two positions, read by ocorrencia240; an unknown code does not stop the file, it becomes
        // another occurrence.
        t.TipoOcorrencia = ocorrencia240(l.vista(kOcorrencia));
        t.NossoNumero = m_textos(l.vista(kNossoNumero));
        t.SeuNumero = m_textos(l.vista(kSeuNumero));
        t.DataVencimento = Data(l, kVencimento);
        t.ValorDocumento = Valor(l, kValor);
        // Gives the slip the header's assignor without reading it again for every entry; see
        // m_modelo.
        t.PartilharCedente(m_modelo);
        t.Sacado.TipoInscricao = TipoInscricaoDe(l.vista(kTipoInscricao), u"1", u"2");
        t.Sacado.NumeroCPFCGC = m_textos(l.vista(kCpfCnpj));
        t.Sacado.Nome = m_textos.aparado(l.vista(kNome));
        t.ValorDespesaCobranca = Valor(l, kTarifa);
        t.MotivoRejeicaoComando = m_motivo(l.vista(kMotivo));
    }

    // Completes the slip that segmentoT began with the amounts and the credit date that only the U
    // carries. It must be given that same slip, for nothing in the U read here names the entry it
    // belongs to.
    void segmentoU(int indice, QStringView linha, TbsTitulo &t)
    {
        using namespace segmentoU;
        const text::LinhaRetorno l(m_cobranca.NomeArquivo, indice + 1, linha, 240);
        t.ValorMoraJuros = Valor(l, kJuros);
        t.ValorDesconto = Valor(l, kDesconto);
        t.ValorAbatimento = Valor(l, kAbatimento);
        t.ValorIOF = Valor(l, kIOF);
        t.ValorOutrasDespesas = Valor(l, kOutrasDespesas);
        t.ValorOutrosCreditos = Valor(l, kOutrosCreditos);
        t.DataCredito = Data(l, kDataCredito);
    }

    const Banco &m_banco;
    TbsCobranca &m_cobranca;
    // Remembers where the file stands from one line to the next, so each line goes through it
    // exactly once and in order.
    LeituraEstrutura m_estrutura;
    // Holds the file header's assignor for the slips to share; it is no entry of the file.
    TbsTitulo m_modelo;
    std::unique_ptr<TbsTitulo> m_titulo; // an entry whose U segment follows
    TextoRepetido m_motivo;              // mostly blank, or the same reasons entry after entry
    TextosEmBlocos m_textos;             // the entries' own texts
};

// Caixa's return reader: CNAB 240 or CNAB 400 by the length of the first line.
class LeitorCaixa : public LeitorRetorno {
public:
    // The slips go as soon as the reader is made, before any line is read, so a file that is empty
    // or refused at its first line does not leave the slips of an earlier one behind.
    LeitorCaixa(const Banco &banco, TbsCobranca &cobranca)
        : m_banco(banco)
        , m_cobranca(cobranca)
    {
        cobranca.Titulos.Clear();
    }

    void linha(int indice, QStringView texto) override
    {
        if (indice == 0) {
            if (texto.size() == 240) {
                m_leitor = std::make_unique<Leitor240>(m_banco, m_cobranca);
            } else if (texto.size() == 400) {
                m_cobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;
                m_leitor = cnab400::LerRetorno(caixa400::kLayout, m_banco, m_cobranca);
            } else {
                // Marked before raising, so the caller finds laOutro on the batch instead of the
                // layout of an earlier file.
                m_cobranca.LayoutArquivo = TLayoutArquivo::laOutro;
                throw EBoletoError(u"Tamanho de registro inválido: %1"_s.arg(texto.size()));
            }
        }
        m_leitor->linha(indice, texto);
    }

    void fim(int linhas) override
    {
        // Without a first line no reader was chosen; this keeps the call below from going through
        // a null pointer.
        if (!m_leitor) RetornoVazio();
        m_leitor->fim(linhas);
    }

private:
    const Banco &m_banco;
    TbsCobranca &m_cobranca;
    std::unique_ptr<LeitorRetorno> m_leitor;
};

// By the batch's LayoutArquivo: CNAB 240 or CNAB 400; laOutro returns False.
bool GerarRemessa(const Banco &banco, TbsCobranca &ACobranca, QStringList &Remessa)
{
    // For any other layout the answer is false and `Remessa` is left as it was, not cleared. An
    // empty batch or a slip of another bank, by contrast, is raised as an error on the CNAB 240
    // path.
    switch (ACobranca.LayoutArquivo) {
    case TLayoutArquivo::laCNAB240:
        return GerarRemessaCNAB240(banco, ACobranca, Remessa);
    case TLayoutArquivo::laCNAB400:
        return cnab400::GerarRemessa(caixa400::kLayout, banco, ACobranca, Remessa);
    default:
        return false;
    }
}

// The reader keeps references to both arguments, so they must live until its `fim` has been
// called. Making it already empties the batch's slips.
std::unique_ptr<LeitorRetorno> LerRetorno(const Banco &banco, TbsCobranca &ACobranca)
{
    return std::make_unique<LeitorCaixa>(banco, ACobranca);
}

} // namespace

namespace billing {
// A const at namespace scope is private to its file unless declared extern, so the word is needed
// for others to link to it. The two functions stay in the unnamed namespace and are reached from
// outside through this pair, the writer first and the reader second.
extern const ArquivosBanco kArquivosCaixa = { GerarRemessa, LerRetorno };
} // namespace billing
