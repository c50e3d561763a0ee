#pragma once
// The banks the component serves: one row each in one table (Bancos.cpp), in the order they load.
// A row holds the bank's code and name, its rules (its own unit bsCobNNN.cpp), the layout of its
// remittance and return files, and what its printed slip has of its own. The registry makes a
// class of each row (RegisterBancos), the print forms take their logos from the rows and the
// fillers their bank texts; nothing else tests a bank code. docs/architecture.md says how to add
// a bank.

#include "billing/banks/CampoCurto.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>

class TbsCobranca;
class TbsTitulo;

namespace billing {

using CalcularDigitoNossoNumeroOp = QString (*)(const TbsTitulo &ATitulo);
// The free field is short: it is handed back on the stack.
using GetCampoLivreCodigoBarraOp = CampoCurto (*)(const TbsTitulo &ATitulo);
using FormatarBoletoOp = void (*)(const TbsTitulo &ATitulo, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco);

// A bank's rules: the check digit of its nosso número, the free field of its barcode and the
// five texts of its printed slip.
struct RegrasBanco {
    CalcularDigitoNossoNumeroOp CalcularDigitoNossoNumero;
    GetCampoLivreCodigoBarraOp GetCampoLivreCodigoBarra;
    FormatarBoletoOp FormatarBoleto;
};

// The rules written as static members of a bank's rules struct.
template<typename T> constexpr RegrasBanco regrasDe()
{
    return { &T::CalcularDigitoNossoNumero, &T::GetCampoLivreCodigoBarra, &T::FormatarBoleto };
}

struct Banco;

// A layout's return reader, handed the return's lines one at a time and in order: those of a
// list (the bank's LerRetorno) or straight from the file (TbsCobranca::LerRetorno, which so never
// holds the file's lines all at once). A layout tells its records, trailers among them, by the
// records themselves (files/EstruturaRetorno.h). When it raises, the batch is emptied: a file
// refused is refused whole.
class LeitorRetorno {
public:
    virtual ~LeitorRetorno() = default;
    // Line `indice` (from 0); its text lives until the next call.
    virtual void linha(int indice, QStringView texto) = 0;
    // After the last line, with the number of lines.
    virtual void fim(int linhas) = 0;
};

// A layout of remittance and return files, shared by the banks that use it: each operation is
// handed the bank it works for, whose code and name its records and messages carry.
struct ArquivosBanco {
    bool (*GerarRemessa)(const Banco &banco, TbsCobranca &ACobranca, QStringList &Remessa);
    // The reader of a return into the batch; none when the bank reads no returns (its LerRetorno
    // returns False and changes nothing). It may raise the bank's own refusal instead.
    std::unique_ptr<LeitorRetorno> (*LerRetorno)(const Banco &banco, TbsCobranca &ACobranca);
};

// The bank's LerRetorno over the lines of a list: its layout's reader, handed every line.
bool LerRetornoDasLinhas(const Banco &banco, TbsCobranca &ACobranca, const QStringList &Retorno);

// Both return False and change nothing.
extern const ArquivosBanco kSemArquivos;
// Both raise the bank's not-available messages and change nothing.
extern const ArquivosBanco kArquivosIndisponiveis;
// The layouts of files/ are declared where the table names them (Bancos.cpp), so that a new one
// recompiles the table alone.

// The form a bank's slips print on.
enum class Formulario { Generico, Caixa, Banestes };

// What an unregistered slip (CobrancaRegistrada 0) of the bank prints differently.
enum class NaoRegistrada {
    Igual,
    SemCarteiraEValores,   // the generic form leaves the carteira and the value boxes empty
    FormularioSemRegistro, // the unregistered form; on the generic form no write-off code
};

// The code box and the local-payment caption of a slip whose account names a correspondent.
struct CorrespondenteImpresso {
    const char16_t *correspondente;
    const char16_t *codigo;
    const char16_t *legendaLocalPagamento;
};

// What the slip prints for an account whose correspondent is this bank, whatever bank issues it:
// one row per correspondent that prints something of its own (`kCorrespondentes`, Bancos.cpp).
struct Correspondente {
    const char16_t *codigo; // the account's BancoCorrespondente
    // Said after the assignor's name on every part (bank 021 adds it on the registration slip
    // only), instead of the CNPJ.
    const char16_t *sufixoNome = nullptr;
    // The assignor's CNPJ after its name, but on the delivery receipt (the unregistered slip
    // prints it for every account).
    bool cnpjNoNome = false;
    // An instruction line of its own, %1 the assignor's company name; not on the unregistered
    // slip. No instruction line of a correspondent prints on bank 021's form.
    const char16_t *instrucao = nullptr;
    // The assignor's company name with its CNPJ, and its address, as two more instruction lines.
    bool instrucoesCedente = false;
};

// What the printed slip of a bank has of its own. Unless said otherwise it holds on the generic
// form only; an unset text keeps the form's rule.
struct ImpressaoBanco {
    Formulario formulario = Formulario::Generico;
    NaoRegistrada naoRegistrada = NaoRegistrada::Igual;
    // The bank's logo on its form, by its short name ("" names the plain picture); without one
    // the bank box shows the bank's name.
    const char16_t *logo = nullptr;
    // The logo stands behind the name label, which keeps the name (a light plate, no text).
    bool logoAtrasDoNome = false;
    // A short name shown large in the bank box instead of the bank's name.
    const char16_t *nomeCurto = nullptr;
    int pontosNome = 10; // the bank's name in the bank box, without logo or short name
    // The code box, on the delivery receipt and on the other parts.
    const char16_t *codigoEntrega = nullptr;
    const char16_t *codigo = nullptr;
    std::span<const CorrespondenteImpresso> correspondentes {};
    const char16_t *legendaLocalPagamento = nullptr;
    bool localPagamentoComoEsta = false; // not upper-cased
    int pontosLocalPagamento = 8;
    bool instrucoesDoTituloPrimeiro = false; // the slip's lines before the generated ones
    bool agenciaSoCodigoCedente = false;     // "agência/código" is the assignor code alone
    const char16_t *especieDocumento = nullptr;
    const char16_t *especieMoeda = u"R$";
    // A carteira printed under another name.
    const char16_t *carteira = nullptr;
    const char16_t *carteiraImpressa = nullptr;
};

// What a bank's codes have of their own, named in its row (`{ .chaveAsbace = true }`).
struct CodigosBanco {
    // A code without a class of its own whose slips fail naming this bank.
    const char16_t *codigoSemClasse = nullptr;
    // Its barcode's free field is kept in the slip's ChaveASBACE.
    bool chaveAsbace = false;
};

struct Banco {
    const char16_t *codigo; // three digits
    const char16_t *nome;   // as GetNomeBanco gives it, blanks and case kept
    const RegrasBanco &regras;
    const ArquivosBanco &arquivos;
    ImpressaoBanco impressao {};
    CodigosBanco codigos {};

    QString Codigo() const { return QString::fromUtf16(codigo); }
    QString Nome() const { return QString::fromUtf16(nome); }
};

// The number of a code of three decimal digits, or -1.
constexpr int numeroDoCodigo(QStringView codigo)
{
    if (codigo.size() != 3) return -1;
    const unsigned c = unsigned(codigo[0].unicode()) - u'0';
    const unsigned d = unsigned(codigo[1].unicode()) - u'0';
    const unsigned u = unsigned(codigo[2].unicode()) - u'0';
    if (c > 9 || d > 9 || u > 9) return -1;
    return int(c * 100 + d * 10 + u);
}

// Every row, in load order.
std::span<const Banco> bancos();
// The row of a three-digit code, nullptr when there is none.
const Banco *bancoDoCodigo(QStringView codigo);
// The code messages name for a lookup code: the bank that takes in a code without a class of its
// own (229 is shown as 237), otherwise the code itself.
QStringView codigoMostrado(QStringView codigo);
// The bank whose slips print on that form (Caixa, Banestes).
const Banco &bancoDoFormulario(Formulario formulario);
// What the account's correspondent bank prints of its own; nullptr when it prints nothing.
const Correspondente *correspondenteDe(QStringView codigo);

} // namespace billing
