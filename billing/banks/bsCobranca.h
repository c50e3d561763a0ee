#pragma once
// Bank slips ("títulos", "boletos"): the slip and its parties, the batch that a remittance or
// return file carries, the barcode holder, the Pix holders; the check-digit and formatting
// routines that every bank rule shares are in Digitos.h. Bank rules live in the bsCobNNN units and
// are found by name through BankRegistry.h.
//
// Ownership: every holder keeps its parts by value (a slip owns its assignor, payer, guarantor,
// instructions and Pix holders; a person its address and account; an account its bank); the
// list owns its slips. Values read from the getters (CodigoBarra, Relatorio, Imagem) are new
// on every read and belong to the caller.

#include "billing/banks/Currency.h"
#include "billing/banks/Digitos.h"
#include "billing/banks/EBoletoError.h"
#include "billing/pix/PixSchemas.h"

#include "text/Characters.h"
#include "text/DateTime.h"

#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

#include <memory>
#include <stdexcept>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Enumerations (the ordinals are stored and streamed: keep the order)

enum class TTipoOcorrencia : int {
    // remittance instructions
    toRemessaRegistrar,
    toRemessaBaixar,
    toRemessaDebitarEmConta,
    toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento,
    toRemessaConcederDesconto,
    toRemessaCancelarDesconto,
    toRemessaAlterarVencimento,
    toRemessaProtestar,
    toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros,
    toRemessaAlterarNomeEnderecoSacado,
    toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias,
    // return occurrences
    toRetornoRegistroConfirmado,
    toRetornoRegistroRecusado,
    toRetornoComandoRecusado,
    toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta,
    toRetornoBaixaSolicitada,
    toRetornoBaixado,
    toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento,
    toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada,
    toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento,
    toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento,
    toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto,
    toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto,
    toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados,
    toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento,
    toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada,
    toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar,
    toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto,
    toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente,
    toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado,
    toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
    toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio,
    toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros,
    toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido,
    toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado,
    toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor,
    toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado,
    toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias,
};

enum class TEspecieDocumento : int {
    edAluguel,
    edApoliceSeguro,
    edCheque,
    edContrato,
    edContribuicaoConfederativa,
    edCosseguros,
    edDividaAtivaEstado,
    edDividaAtivaMunicipio,
    edDividaAtivaUniao,
    edDuplicataMercantil,
    edDuplicataMercantialIndicacao,
    edDuplicataRural,
    edDuplicataServico,
    edDuplicataServicoIndicacao,
    edFatura,
    edLetraCambio,
    edMensalidadeEscolar,
    edNotaCreditoComercial,
    edNotaCreditoExportacao,
    edNotaCreditoIndustrial,
    edNotaCreditoRural,
    edNotaDebito,
    edNotaPromissoria,
    edNotaPromissoriaRural,
    edNotaSeguro,
    edOutros,
    edParcelaConsorcio,
    edRecibo,
    edTriplicataMercantil,
    edTriplicataServico,
    edWarrant,
};

enum class TAceiteDocumento : int { adSim, adNao };
enum class TImprimeComprovanteEntrega : int { aSim, aNao };
enum class TImprimeFichaRegistro : int { tSim, tNao };
enum class TEmissaoBoleto : int { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum class TTipoInscricao : int { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum class TLayoutArquivo : int { laCNAB240, laCNAB400, laOutro };
enum class TTipoMovimento : int { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

// TPIXStatusCobranca, the status of a Pix charge, comes with the Pix records (PixSchemas.h).

// A text of at most N characters: a longer assignment keeps its first N (never half of one).
template<int N> class ShortString {
public:
    ShortString() = default;
    ShortString(const QString &s)
        : m_text(text::cutToLength(s, N))
    {
    }
    ShortString(const char16_t *s)
        : ShortString(QStringView(s).toString())
    {
    }
    ShortString &operator=(const QString &s)
    {
        m_text = text::cutToLength(s, N);
        return *this;
    }
    operator const QString &() const { return m_text; }
    const QString &str() const { return m_text; }
    bool operator==(const ShortString &) const = default;

private:
    QString m_text;
};

// ---------------------------------------------------------------------------------------------
// Model

namespace billing {

// A part of a holder that most holders never fill (an address, an account, a guarantor, the Pix
// data): no memory until the first write, and the default value when read before. A copy copies
// the value; only `partilhar` makes two holders point at one value, which each of them copies
// before its first write, so a large return keeps one assignor account for all of its slips.
template<typename T> class ParteOpcional {
public:
    ParteOpcional() = default;
    ParteOpcional(const ParteOpcional &o)
        : m_p(o.m_p ? std::make_shared<T>(*o.m_p) : nullptr)
    {
    }
    ParteOpcional(ParteOpcional &&) noexcept = default;
    // Assigns in place where it can, so a reference taken to the part stays valid.
    ParteOpcional &operator=(const ParteOpcional &o)
    {
        if (this == &o) return *this;
        if (m_p && m_p.use_count() == 1)
            *m_p = o.ler();
        else
            m_p = o.m_p ? std::make_shared<T>(*o.m_p) : nullptr;
        return *this;
    }
    ParteOpcional &operator=(ParteOpcional &&o) noexcept
    {
        if (this != &o) {
            if (m_p && m_p.use_count() == 1 && o.m_p)
                *m_p = std::move(*o.m_p);
            else if (m_p && m_p.use_count() == 1)
                *m_p = T();
            else
                m_p = std::move(o.m_p);
        }
        return *this;
    }

    const T &ler() const { return m_p ? *m_p : vazio(); }
    T &escrever()
    {
        if (!m_p)
            m_p = std::make_shared<T>();
        else if (m_p.use_count() > 1)
            m_p = std::make_shared<T>(*m_p);
        return *m_p;
    }
    void partilhar(const ParteOpcional &o) { m_p = o.m_p; }

private:
    static const T &vazio()
    {
        static const T v;
        return v;
    }
    std::shared_ptr<T> m_p;
};

} // namespace billing

class TbsEndereco {
public:
    QString Rua;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    ShortString<2> Estado;
    ShortString<8> CEP;
    QString EMail;

    void Assign(const TbsEndereco &source) { *this = source; }
};

// The bank of an account. The code is kept as three digits (or empty); the check digit and the
// name come from the bank's rules.
class TbsBanco {
public:
    const QString &Codigo() const { return m_codigo; }
    void setCodigo(const QString &codigo); // "1" -> "001"; "0" or "" -> ""; "1234" -> "234"
    QString Digito() const;
    // Raises EBoletoError when no rules are registered for the code.
    QString Nome() const;

    void Assign(const TbsBanco &source) { setCodigo(source.m_codigo); }

private:
    QString m_codigo;
};

class TbsContaBancaria {
public:
    TbsBanco Banco;
    QString CodigoAgencia;
    QString DigitoAgencia;
    QString PostoAgencia;
    QString NumeroConta;
    QString DigitoConta;
    QString BancoCorrespondente;
    QString CodigoAgenciaCorrespondente;
    QString DigitoAgenciaCorrespondente;
    QString NumeroContaCorrespondente;
    QString DigitoContaCorrespondente;
    QString CIP;
    QString NomeCliente;
    QString TipoConta;
    QString UsoBanco;
    QString TipoContrato;
    QString NumeroContrato;
    QString DigitoContrato;
    int ImprimirDigitoBoleto = 0; // 1: printed and reported numbers carry "-" and the digit
    int NossoNumeroRegraPadrao = 0;
    QString BoletoResponsabilidade;

    // Copies every value: the bank rules read the correspondent-bank values and the flags too.
    void Assign(const TbsContaBancaria &source) { *this = source; }
};

class TbsPessoa {
public:
    TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaFisica;
    QString NumeroCPFCGC;
    QString Nome;
    QString EnderecoCedente;
    QString RazaoSocial;

    // Held only once written to (a payer's account, a guarantor's address are rare); reading an
    // unwritten one gives the empty value.
    const TbsEndereco &Endereco() const { return m_endereco.ler(); }
    TbsEndereco &Endereco() { return m_endereco.escrever(); }
    const TbsContaBancaria &ContaBancaria() const { return m_conta.ler(); }
    TbsContaBancaria &ContaBancaria() { return m_conta.escrever(); }

    void Assign(const TbsPessoa &source) { *this = source; }

private:
    billing::ParteOpcional<TbsEndereco> m_endereco;
    billing::ParteOpcional<TbsContaBancaria> m_conta;
};

class TbsCedente : public TbsPessoa {
public:
    QString CodigoConvenio;
    QString IdentificacaoEmpresa;
    QString CodigoEmpresaBanco;
    QString CodigoCedente;
    QString DigitoCodigoCedente;
    QString LinhaDigitavelRecibPagador;
    bool Cedente7posicoes = false; // the assignor code has 7 digits, no check digit

    void Assign(const TbsCedente &source) { *this = source; }
};

// The Pix charge a slip asks for. Credentials and file paths come from the caller at run time.
class TEmissaoQrCode {
public:
    int Gerar = 0; // 1 asks for a Pix charge
    QString ChavePIX;
    QString RecebedorNome;
    QString RecebedorCEP;
    QString RecebedorCidade;
    QString RecebedorUF;
    int Ambiente = 0;
    int TimeOut = 0;
    double CodigoBanco = 0;
    QString ClientID;
    QString ClientSecret;
    QString ArqChavePrivada;
    QString ArqCertificado;
    QString CompradorDocumento;
    QString CompradorNome;
    DayCount Vencimento = 0;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0;
    double ValorAbatimento = 0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    QString TXID;
    QString idLocation;
    QString Location;
    QString QrCode; // the charge's BR Code text, for callers that draw it themselves
};

class TQrCodePIX {
public:
    QString idLocation;
    QString Location;
    QString QrCode;
    QString IdTX;
};

class TPagamentoPix {
public:
    QString endToEndId;
    double Valor = 0;
    DayCount DataHora = 0;
    TPIXStatusCobranca Status = TPIXStatusCobranca::stcNENHUM;
    QByteArray Retorno; // the charge as JSON
};

// The answer of an immediate-charge consultation; it owns copies of what it holds, never the
// slip's own QRCodePix.
class TConsultaImediata {
public:
    TQrCodePIX QrCodePIX;
    TPIXCobCompleta CobCompleta;
    TPagamentoPix DadosPagamento;
    QString ConsultaJson;
    QString RetornoJson;
};

class TbsTitulo;

// The barcode of a slip: 44 digits, with the typeable line and the bar picture derived from them.
class TbsCobCodBar {
public:
    QString Codigo;

    // Five fields joined by blanks, 54 characters for a 44-digit code; no validation.
    QString LinhaDigitavel() const;
    // Interleaved 2 of 5 element widths ("0" narrow, "1" wide, bar first), or "Erro" when the
    // code holds a character that is not a digit.
    QString GetBarras() const;
    // 50 pixels high, 1 pixel per narrow and 3 per wide element, black bars on white; the
    // "Erro" picture has width 0 (a null image).
    QImage Imagem() const;
};

class TbsTitulo {
public:
    TbsTitulo() = default;
    TbsTitulo(const TbsTitulo &) = default;
    TbsTitulo &operator=(const TbsTitulo &) = default;
    TbsTitulo(TbsTitulo &&) = default;
    TbsTitulo &operator=(TbsTitulo &&) = default;
    virtual ~TbsTitulo() = default;

    // Copies every value that a bank rule, a file or a printed slip reads.
    void Assign(const TbsTitulo &source) { *this = source; }

    // The owned parts come first and in reverse: members are destroyed last to first, which
    // frees them in the order Cedente, Sacado, SacadoAvalista, Instrucoes, EmissaoQrCode,
    // QRCodePix. The assignor, the guarantor and the Pix data are held only once written to.
private:
    billing::ParteOpcional<TQrCodePIX> m_qrCodePix;
    billing::ParteOpcional<TEmissaoQrCode> m_emissaoQrCode;

public:
    QStringList Instrucoes;

private:
    billing::ParteOpcional<TbsPessoa> m_sacadoAvalista;

public:
    TbsPessoa Sacado;

private:
    billing::ParteOpcional<TbsCedente> m_cedente;

public:
    // The assignor is the same on every slip of a file: the slips of one return hold one.
    const TbsCedente &Cedente() const { return m_cedente.ler(); }
    TbsCedente &Cedente() { return m_cedente.escrever(); }
    // Takes the assignor of `modelo` without a copy, until one of the two slips writes to it.
    void PartilharCedente(const TbsTitulo &modelo) { m_cedente.partilhar(modelo.m_cedente); }

    const TQrCodePIX &QRCodePix() const { return m_qrCodePix.ler(); }
    TQrCodePIX &QRCodePix() { return m_qrCodePix.escrever(); }
    const TEmissaoQrCode &EmissaoQrCode() const { return m_emissaoQrCode.ler(); }
    TEmissaoQrCode &EmissaoQrCode() { return m_emissaoQrCode.escrever(); }
    const TbsPessoa &SacadoAvalista() const { return m_sacadoAvalista.ler(); }
    TbsPessoa &SacadoAvalista() { return m_sacadoAvalista.escrever(); }

    TTipoOcorrencia TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    QString OcorrenciaOriginal;
    QString MotivoRejeicaoComando;
    QString LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    QString SeuNumero;
    QString NossoNumero;
    QString NumeroDocumento;
    QString Carteira;
    TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = TImprimeFichaRegistro::tNao;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
    DayCount DataProcessamento = 0;
    DayCount DataDocumento = 0;
    DayCount DataVencimento = 0;
    DayCount DataOcorrencia = 0;
    DayCount DataCredito = 0;
    DayCount DataAbatimento = 0;
    DayCount DataDesconto = 0;
    DayCount DataMoraJuros = 0;
    DayCount DataProtesto = 0;
    DayCount DataBaixa = 0;
    Currency ValorDocumento;
    Currency ValorDespesaCobranca;
    Currency ValorAbatimento;
    Currency ValorDesconto;
    Currency ValorMoraJuros;
    Currency ValorIOF;
    Currency ValorOutrasDespesas;
    Currency ValorOutrosCreditos;
    TEmissaoBoleto EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    Currency DescontoAbatimento;
    Currency ValorCobrado;
    QString Parcela;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;
    QString DataJuliana;
    QString ChaveASBACE; // bank 021's free field, written by CodigoBarra()
    int GeraObsevacaoPadraoVariaveis = 0;
    int TipoImpressaoBoleto = 0;

    // The bank's check digit of NossoNumero. Raises EBoletoError when the assignor's bank has no
    // rules, and the rule's own errors (text::ConvertError on a non-digit).
    QString CalcularDigitoNossoNumero() const;
    QString DigitoNossoNumero() const { return CalcularDigitoNossoNumero(); }

    // Builds the 44-digit barcode; stores bank 021's free field in ChaveASBACE (empties it for
    // other banks). Raises EBoletoError when the bank has no rules, when the amount is negative
    // or needs more than 10 digits of cents, or when the due date lies before the first factor
    // day; on failure nothing changes.
    TbsCobCodBar CodigoBarra();

    // The five printed texts of the bank: each parameter comes in with the filler's default.
    void FormatarBoleto(QString &AAgenciaCodigoCedente, QString &ANossoNumero, QString &ACarteira,
        QString &AEspecieDocumento, QString &AUsoBanco) const;

    // The lookup code of the assignor's bank: three digits, with the name shown in messages
    // (237 for an account of 229, which has no rules of its own).
    QString CodigoBancoCedente() const;

    // The printed slip, on the form of its bank (bsImpressao.cpp). Each call lays out a new form
    // and frees it; the filler's and the output's errors reach the caller. They read CodigoBarra
    // (and so store bank 021's key). User-interface thread only.
    void Visualizar(); // modal preview
    void Imprimir();   // one copy on the default printer
    // Writes the slip as a PDF file in the temporary folder and returns its full name; the
    // instruction lines it prints replace MensagemInstrucao. Operacao "I..." then prints it,
    // "V..." previews it. Unless OrigemGeracao is "A", a printer whose name holds "PDF" becomes
    // the one the form prints on.
    QString GerarPDF(
        const QString &Operacao, const QString &OrigemGeracao, QStringList &MensagemInstrucao);
    // The first page of the generic form at 96 dpi, monochrome; the compensation part cut out of
    // it at fixed coordinates (x 35 to 762, y 720 to the end).
    QImage ImagemBoleto();
    QImage ImagemFichaCompensacao();
    // The sum of three numbers written with the process's separators, as text.
    static QString ModuloHsbc(const QString &Valor1, const QString &Valor2, const QString &Valor3);

    // Pix charges of the slip (bsCobrancaPix.cpp), from EmissaoQrCode into QRCodePix, for bank
    // 341; with EmissaoQrCode.Gerar other than 1 they change nothing but QRCodePix. The first
    // three raise the Pix client's errors; GerarCobrancaPix cancels the previous due-date charge
    // first and raises, making none, when the PSP refuses. The two consultations raise when
    // the PSP refuses or fails, and do nothing for an empty idLocation.
    TQrCodePIX &GerarCobrancaImediataPix();
    TQrCodePIX &GerarCobrancaPix();
    TQrCodePIX &GerarLocationPix();
    TQrCodePIX &ConsultarLocation();
    // A new object for the caller, with copies of the location and the charge's payment state.
    std::unique_ptr<TConsultaImediata> ConsultarCobrancaImediataTXId();
};

// A list of slips that owns them.
class TbsTituloList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // Appends a copy of the slip; the caller keeps its own.
    int Add(const TbsTitulo &ATitulo);
    int Add(TbsTitulo &&ATitulo); // the same, taking over a slip its caller gives up
    // Store the given slip itself; SetItem frees the slip it replaces. Bad indexes raise
    // std::out_of_range.
    void Insert(int Index, std::unique_ptr<TbsTitulo> ATitulo);
    void SetItem(int Index, std::unique_ptr<TbsTitulo> ATitulo);
    TbsTitulo &GetItem(int Index) const;
    TbsTitulo &operator[](int Index) const { return GetItem(Index); }
    // Frees the slip and returns its former index, -1 when absent.
    int Remove(const TbsTitulo *ATitulo);
    int IndexOf(const TbsTitulo *ATitulo) const;
    void Clear() { m_items.clear(); }
    // First index from AStartAt whose slip is a T (exactly, or T or a class derived from it).
    template<typename T> int FindInstanceOf(bool AExact, int AStartAt = 0) const
    {
        for (int i = std::max(AStartAt, 0); i < Count(); ++i) {
            const TbsTitulo &t = *m_items[static_cast<size_t>(i)];
            if (AExact ? typeid(t) == typeid(T) : dynamic_cast<const T *>(&t) != nullptr) return i;
        }
        return -1;
    }

private:
    void checkIndex(int Index, int limit) const;
    std::vector<std::unique_ptr<TbsTitulo>> m_items;
};

// The batch that one remittance file sends or one return file brings back.
class TbsCobranca {
public:
    QString NomeArquivo;
    int NumeroArquivo = 0;
    DayCount DataArquivo = 0;
    TLayoutArquivo LayoutArquivo = TLayoutArquivo::laCNAB400;
    TTipoMovimento TipoMovimento = TTipoMovimento::tmRetorno;
    TbsTituloList Titulos;

    // Asks the first slip's bank for the remittance lines and, when it gives them, writes them to
    // NomeArquivo (Windows-1252, CR LF after every line), replacing any file of that name.
    // Returns the bank's answer; raises EBoletoError for an empty batch, a bank without rules or
    // file layout and the bank's own errors (no file is written then), std::runtime_error when
    // the file cannot be written.
    bool GerarRemessa();
    // Reads NomeArquivo (a byte-order mark selects UTF-8 or UTF-16, otherwise Windows-1252; lines
    // end at CR LF, LF or CR), tells CNAB 240 from CNAB 400 and the bank from the first line, and
    // lets the bank fill Titulos. Returns False for a file of fewer than three lines. Titulos is
    // emptied first, so a failed read leaves no slips of an earlier one.
    bool LerRetorno();
    // The batch as a text report, one entry per line.
    QStringList Relatorio() const;
};

namespace billing {

// The 44 digits of a barcode, written in place from its parts: the bank's three digits, the
// currency (9), the general check digit (modulo 11, weights 2 to 9), the last four digits of the
// due-date factor, the value in cents in ten, and the bank's free field (25 characters).
// TbsTitulo::CodigoBarra's writer, its parts checked and the free field made by the bank's rule.
// Raises EBoletoError for the first character from the right that is not a digit.
QString codigoBarras(
    QStringView banco, std::uint32_t fator, std::uint64_t centavos, QStringView campoLivre);

// Lines of a text file as the batch reads and writes them.
QStringList decodeLines(const QByteArray &bytes);
// The same, read from a device in blocks (the lines are all that is kept).
QStringList readLines(QIODevice &device);
QByteArray encodeLines(const QStringList &lines);

} // namespace billing
