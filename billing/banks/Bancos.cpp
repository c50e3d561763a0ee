/*
 * Keeps one constant row per bank, tying its code to its rules, file layout and slip details, and
 * answers look-ups over those rows. The codes are checked and indexed while the program is built,
 * so a malformed or repeated code stops the build. Code look-ups read that index, while the scans
 * by form and by classless code walk the rows in table order. Correspondents have a separate
 * table, since a correspondent need not be a bank with a row here.
 */
#include "billing/banks/Bancos.h"

#include <array>
#include <stdexcept>

namespace billing {

// Each bank's rules, from its unit bsCobNNN.cpp.
extern const RegrasBanco kRegras001, kRegras004, kRegras021, kRegras033, kRegras094, kRegras104,
    kRegras133, kRegras212, kRegras224, kRegras237, kRegras246, kRegras274, kRegras275, kRegras329,
    kRegras336, kRegras341, kRegras347, kRegras356, kRegras399, kRegras409, kRegras422, kRegras453,
    kRegras457, kRegras479, kRegras594, kRegras604, kRegras643, kRegras653, kRegras707, kRegras745,
    kRegras748, kRegras756;

// The file layouts of files/: Itaú's CNAB 400 (bsCobItau.cpp), Caixa's CNAB 240 and CNAB 400
// (bsCob104Arquivos.cpp).
extern const ArquivosBanco kArquivosItau, kArquivosCaixa;

namespace {

// For bank 237's slips: an account with correspondent 229 gets 237-2 in the code box, one with 707
// gets 237-4. The bank's row holds only a span over this array, so the array must last as long as
// the row.
constexpr CorrespondenteImpresso kCorrespondentes237[] = {
    { u"229", u"237-2", u"Local de Pagamento" },
    { u"707", u"237-4", u"Local de Pagamento" },
};

// What an account's correspondent bank prints of its own, whatever bank issues the slip.
constexpr Correspondente kCorrespondentes[] = {
    { .codigo = u"320",
        .instrucao = u"Titulo cedido fiduciariamente, não pagar diretamente a %1",
        .instrucoesCedente = true },
    { .codigo = u"637", .cnpjNoNome = true },
    { .codigo = u"707", .sufixoNome = u" / BANCO DAYCOVAL S.A" },
};

// clang-format off
// One row per bank, in the order the banks load.
constexpr Banco kBancos[] = {
    { u"707", u"DAYCOVAL", kRegras707, kSemArquivos, { .logo = u"Daycoval" } },
    { u"237", u"BRADESCO S.A.", kRegras237, kSemArquivos,
        { .correspondentes = kCorrespondentes237 }, { .codigoSemClasse = u"229" } },
    { u"001", u"Banco do Brasil SA", kRegras001, kArquivosIndisponiveis,
        { .legendaLocalPagamento = u"Local de Pagamento", .pontosLocalPagamento = 7 } },
    { u"004", u"BANCO DO NORDESTE", kRegras004, kArquivosIndisponiveis, { .pontosNome = 8 } },
    { u"275", u"Banco Real S.A.", kRegras275, kArquivosIndisponiveis },
    { u"356", u"Banco Real ABN AMRO", kRegras356, kArquivosIndisponiveis,
        { .logo = u"Real", .logoAtrasDoNome = true } },
    { u"033", u"Santander", kRegras033, kArquivosIndisponiveis,
        { .logo = u"Santander", .carteira = u"101", .carteiraImpressa = u"RCR" } },
    { u"341", u"Banco Itaú S.A.", kRegras341, kArquivosItau,
        { .naoRegistrada = NaoRegistrada::SemCarteiraEValores, .logo = u"Itau",
          .legendaLocalPagamento
            = u"Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)" } },
    { u"453", u"BANCO RURAL", kRegras453, kArquivosIndisponiveis },
    { u"422", u"Banco Safra", kRegras422, kArquivosIndisponiveis },
    { u"399", u"HSBC", kRegras399, kArquivosIndisponiveis,
        { .naoRegistrada = NaoRegistrada::FormularioSemRegistro, .logo = u"",
          .logoAtrasDoNome = true,
          .legendaLocalPagamento = u"Local de Pagamento (Pagar preferencialmente em agência do HSBC)",
          .agenciaSoCodigoCedente = true, .especieDocumento = u"PD", .especieMoeda = u"REAL" } },
    { u"479", u"Bank Boston", kRegras479, kArquivosIndisponiveis },
    { u"409", u"UNIBANCO", kRegras409, kArquivosIndisponiveis,
        { .legendaLocalPagamento
            = u"Local de Pagamento:   Até o vencimento pagável em qualquer Banco.",
          .localPagamentoComoEsta = true } },
    { u"347", u"SUDAMERIS", kRegras347, kArquivosIndisponiveis },
    { u"653", u"Banco Indusval S. A. - Voiter", kRegras653, kArquivosItau, { .logo = u"Voiter" } },
    { u"745", u"CITIBANK", kRegras745, kArquivosIndisponiveis },
    { u"748", u"SICREDI", kRegras748, kSemArquivos, { .logo = u"Sicredi", .codigo = u"748-X" } },
    { u"756", u"SICOOB", kRegras756, kSemArquivos, { .logo = u"Sicoob" } },
    { u"104", u"Caixa Econ. Federal", kRegras104, kArquivosCaixa,
        { .formulario = Formulario::Caixa, .logo = u"CAIXA" } },
    { u"246", u"ABC do Brasil", kRegras246, kArquivosIndisponiveis, { .logo = u"ABC" } },
    { u"212", u" Banco Original S/A", kRegras212, kArquivosIndisponiveis, // its leading blank
        { .logo = u"Original" } },
    { u"643", u"Banco Pine S/A", kRegras643, kArquivosIndisponiveis, { .logo = u"Pine" } },
    { u"224", u"BANCO FIBRA", kRegras224, kSemArquivos, { .logo = u"Fibra" } },
    { u"021", u"BANESTES", kRegras021, kArquivosIndisponiveis,
        { .formulario = Formulario::Banestes, .logo = u"Banestes" }, { .chaveAsbace = true } },
    { u"604", u"BANCO INDUSTRIAL DO BRASIL", kRegras604, kArquivosIndisponiveis,
        { .logo = u"Industrial" } },
    { u"329", u"QI SCD", kRegras329, kSemArquivos,
        { .logo = u"QI", .codigo = u"329-8", .legendaLocalPagamento = u"Local de Pagamento",
          .instrucoesDoTituloPrimeiro = true } },
    { u"457", u"UY3", kRegras457, kSemArquivos, { .logo = u"UY3" } },
    { u"094", u"Banco FINAXIS", kRegras094, kSemArquivos,
        { .logo = u"Finaxis", .codigoEntrega = u"094-9", .codigo = u"094-1" } },
    { u"274", u"Banco BMP", kRegras274, kSemArquivos, { .logo = u"BMP" } },
    { u"594", u"ASA SCD.", kRegras594, kArquivosIndisponiveis,
        { .nomeCurto = u"ASA", .pontosNome = 19 } },
    { u"133", u"CRESOL", kRegras133, kSemArquivos, { .logo = u"Cresol" } },
    { u"336", u"C6 BANK", kRegras336, kSemArquivos, { .logo = u"C6Bank" } },
};
// clang-format on

// Every row has a code of three digits of its own.
constexpr bool codigosValidos()
{
    for (const Banco &a : kBancos) {
        // This also guards the index below: kPorCodigo casts the number to an unsigned position,
        // and -1 would fall far outside its 1000 slots.
        if (numeroDoCodigo(a.codigo) < 0) return false;
        // Comparing addresses skips the row itself, which would otherwise match its own code and
        // fail the check.
        for (const Banco &b : kBancos)
            if (&a != &b && numeroDoCodigo(a.codigo) == numeroDoCodigo(b.codigo)) return false;
    }
    return true;
}
static_assert(codigosValidos(), "a bank's code is three digits, and no two banks share one");

} // namespace

std::span<const Banco> bancos()
{
    return kBancos;
}

namespace {

// The rows by the number of their code, laid out when the program is built: every barcode looks
// its bank up here.
constexpr std::array<const Banco *, 1000> kPorCodigo = [] {
    std::array<const Banco *, 1000> t {};
    // Code 033 gives 0 * 100 + 3 * 10 + 3, so its row lands in slot 33. The codes are known to be
    // distinct by now, so no row overwrites another; slots without a row stay null.
    for (const Banco &b : kBancos)
        t[static_cast<std::size_t>(numeroDoCodigo(b.codigo))] = &b;
    return t;
}();

} // namespace

const Banco *bancoDoCodigo(QStringView codigo)
{
    const int n = numeroDoCodigo(codigo);
    // A text of the wrong length or with a non-digit gives -1 and ends here; 229 passes that test
    // but finds a null slot, as no row carries it.
    return n < 0 ? nullptr : kPorCodigo[static_cast<std::size_t>(n)];
}

// The result views either the caller's own text or a literal of the table, so the argument's text
// must outlive the use of the result.
QStringView codigoMostrado(QStringView codigo)
{
    if (bancoDoCodigo(codigo)) return codigo;
    // For 229 the row of 237 matches and 237 comes back. The test of c matters for an empty code:
    // Qt compares a null view equal to an empty one, so without it the first row lacking a
    // codigoSemClasse would match.
    for (const Banco &b : kBancos)
        if (const char16_t *c = b.codigos.codigoSemClasse; c && QStringView(c) == codigo)
            return b.codigo;
    return codigo;
}

// Takes the first row with that form: 104 for Caixa, 021 for Banestes. Generico is the default, so
// asking for it gives merely the first row, 707.
const Banco &bancoDoFormulario(Formulario formulario)
{
    for (const Banco &b : kBancos)
        if (b.impressao.formulario == formulario) return b;
    // A reference cannot stand for "none", so a form that no row names raises; a new Formulario
    // needs a row before it is asked for.
    throw std::logic_error("nenhum banco imprime neste formulário");
}

// Compares the whole text and does not ask for a row in kBancos: 320 and 637 have none there.
const Correspondente *correspondenteDe(QStringView codigo)
{
    for (const Correspondente &c : kCorrespondentes)
        if (QStringView(c.codigo) == codigo) return &c;
    return nullptr;
}

} // namespace billing
