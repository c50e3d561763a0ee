// The CNAB 400 remittance and return layout of Itaú, which bank 653 shares with its own code
// and name.
#include "billing/banks/bsCobRegras_p.h"

#include "text/FixedWidth.h"

using namespace Qt::StringLiterals;

namespace billing {
namespace {

QString ocorrenciaRemessa(const TbsTitulo &t)
{
    using enum TTipoOcorrencia;
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar:
        return u"01"_s;
    case toRemessaBaixar:
        return u"02"_s;
    case toRemessaConcederAbatimento:
        return u"04"_s;
    case toRemessaCancelarAbatimento:
        return u"05"_s;
    case toRemessaAlterarVencimento:
        return u"06"_s;
    case toRemessaAlterarNumeroControle:
        return u"08"_s;
    case toRemessaProtestar:
        return u"09"_s;
    case toRemessaCancelarInstrucaoProtesto:
        return u"18"_s;
    case toRemessaDispensarJuros:
        return u"47"_s;
    default:
        OcorrenciaInvalida(t);
    }
}

QString especieRemessa(TEspecieDocumento e)
{
    using enum TEspecieDocumento;
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao:
        return u"01"_s;
    case edNotaPromissoria:
    case edNotaPromissoriaRural:
        return u"02"_s;
    case edNotaSeguro:
        return u"03"_s;
    case edMensalidadeEscolar:
        return u"04"_s;
    case edRecibo:
        return u"05"_s;
    case edContrato:
        return u"06"_s;
    case edCosseguros:
        return u"07"_s;
    case edDuplicataServico:
    case edDuplicataServicoIndicacao:
        return u"08"_s;
    case edLetraCambio:
        return u"09"_s;
    case edNotaDebito:
        return u"13"_s;
    default:
        return u"99"_s;
    }
}

TTipoOcorrencia ocorrenciaRetorno(int codigo)
{
    using enum TTipoOcorrencia;
    switch (codigo) {
    case 2:
        return toRetornoRegistroConfirmado;
    case 3:
        return toRetornoRegistroRecusado;
    case 6:
    case 8:
        return toRetornoLiquidado;
    case 9:
        return toRetornoBaixado;
    case 11:
        return toRetornoTituloEmSer;
    case 12:
        return toRetornoAbatimentoConcedido;
    case 13:
        return toRetornoAbatimentoCancelado;
    case 14:
        return toRetornoVencimentoAlterado;
    case 16:
    case 17:
        return toRetornoComandoRecusado;
    case 19:
        return toRetornoRecebimentoInstrucaoProtestar;
    case 20:
        return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23:
        return toRetornoEncaminhadoACartorio;
    case 32:
        return toRetornoProtestado;
    case 34:
    case 45:
        return toRetornoDespesasProtesto;
    case 35:
    case 46:
        return toRetornoDespesasSustacaoProtesto;
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 33:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 48:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
        return toRetornoDebitoTarifas;
    default:
        return toRetornoOutrasOcorrencias;
    }
}

TEspecieDocumento especieRetorno(int codigo)
{
    using enum TEspecieDocumento;
    switch (codigo) {
    case 1:
        return edDuplicataMercantil;
    case 2:
        return edNotaPromissoria;
    case 3:
        return edNotaSeguro;
    case 4:
        return edMensalidadeEscolar;
    case 5:
        return edRecibo;
    case 6:
        return edContrato;
    case 7:
        return edCosseguros;
    case 8:
        return edDuplicataServico;
    case 9:
        return edLetraCambio;
    case 13:
        return edNotaDebito;
    default:
        return edOutros;
    }
}

QString inscricao(TTipoInscricao t)
{
    return CodigoInscricao(t, u"01"_s, u"02"_s, u"03"_s);
}

// clang-format off
constexpr text::Field kCabecalho[] = {
    text::constant("identificação", u"01REMESSA01"),
    esq("serviço", 15),
    num("agência", 4),
    text::constant("complemento", u"00"),
    num("conta", 5),
    esq("dígito da conta", 1),
    text::blanks(8),
    esq("nome da empresa", 30),
    num("banco", 3),
    esq("nome do banco", 15),
    text::numeric("data de gravação", 6),
    text::blanks(294),
    text::constant("sequência", u"000001"),
};
constexpr text::Field kDetalhe[] = {
    text::constant("registro", u"1"),
    text::alpha("tipo de inscrição", 2),
    num("CPF/CNPJ", 14),
    num("agência", 4),
    text::constant("complemento", u"00"),
    num("conta", 5),
    esq("dígito da conta", 1),
    text::blanks(8),
    esq("uso da empresa", 25),
    num("nosso número", 8),
    text::zeros(13),
    num("carteira", 3),
    text::blanks(21),
    text::constant("código da carteira", u"I"),
    text::alpha("ocorrência", 2),
    esq("número do documento", 10),
    text::numeric("vencimento", 6),
    text::numeric("valor do título", 13),
    num("banco", 3),
    text::zeros(5),
    text::alpha("espécie", 2),
    text::alpha("aceite", 1),
    text::numeric("data de emissão", 6),
    text::blanks(4),
    text::numeric("juros", 13),
    text::numeric("data do desconto", 6),
    text::numeric("desconto", 13),
    text::numeric("IOF", 13),
    text::numeric("abatimento", 13),
    text::alpha("tipo de inscrição do sacado", 2),
    num("CPF/CNPJ do sacado", 14),
    esq("nome do sacado", 30),
    text::blanks(10),
    esq("endereço", 40),
    esq("bairro", 12),
    numEsq("CEP", 8),
    esq("cidade", 15),
    dir("UF", 2),
    text::blanks(43),
    text::numeric("sequência", 6),
};
// clang-format on
static_assert(text::widthOf(kCabecalho) == 400);
static_assert(text::widthOf(kDetalhe) == 400);
constexpr text::Layout kLayoutCabecalho { "header CNAB400", 400, kCabecalho };
constexpr text::Layout kLayoutDetalhe { "detalhe CNAB400", 400, kDetalhe };

bool GerarRemessa(const Banco &banco, TbsCobranca &ACobranca, QStringList &Remessa)
{
    Remessa.clear();
    const TbsTituloList &titulos = ACobranca.Titulos;
    const TbsTitulo &primeiro = titulos[0]; // the driver never hands over an empty batch
    const TbsContaBancaria &conta = primeiro.Cedente().ContaBancaria();
    text::RecordWriter h(kLayoutCabecalho);
    h << u"COBRANCA" << conta.CodigoAgencia << conta.NumeroConta << conta.DigitoConta
      << primeiro.Cedente().Nome << conta.Banco.Codigo() << conta.Banco.Nome()
      << CampoData(ACobranca.DataArquivo, u"ddmmyy"_s);
    Remessa << h.finish();

    for (int i = 0; i < titulos.Count(); ++i) {
        const TbsTitulo &t = titulos[i];
        if (t.CodigoBancoCedente() != QStringView(banco.codigo))
            throw EBoletoError(
                u"Titulo não pertence ao banco %1 - %2"_s.arg(banco.Codigo(), banco.Nome()));
        const TbsCedente &ced = t.Cedente();
        const TbsContaBancaria &a = ced.ContaBancaria();
        const TbsPessoa &s = t.Sacado;
        text::RecordWriter r(kLayoutDetalhe);
        r << inscricao(ced.TipoInscricao) << ced.NumeroCPFCGC << a.CodigoAgencia << a.NumeroConta
          << a.DigitoConta << t.SeuNumero << t.NossoNumero << t.Carteira << ocorrenciaRemessa(t)
          << t.NumeroDocumento << CampoData(t.DataVencimento, u"ddmmyy"_s)
          << CampoValor(t.ValorDocumento, 13, t) << a.Banco.Codigo()
          << especieRemessa(t.EspecieDocumento)
          << (t.AceiteDocumento == TAceiteDocumento::adSim ? u"A" : u"N")
          << CampoData(t.DataDocumento, u"ddmmyy"_s) << CampoValor(t.ValorMoraJuros, 13, t)
          << CampoData(t.DataDesconto, u"ddmmyy"_s) << CampoValor(t.ValorDesconto, 13, t)
          << CampoValor(t.ValorIOF, 13, t) << CampoValor(t.ValorAbatimento, 13, t)
          << inscricao(s.TipoInscricao) << s.NumeroCPFCGC << s.Nome << EnderecoSacado(s)
          << s.Endereco().Bairro << s.Endereco().CEP.str() << s.Endereco().Cidade
          << s.Endereco().Estado.str() << i + 2;
        Remessa << r.finish();
    }
    Remessa << TrailerCNAB400(titulos.Count());
    return true;
}

// clang-format off
namespace header {
constexpr text::Campo kEmpresa        { "nome da empresa",   47,  76 };
constexpr text::Campo kData           { "data do arquivo",   95,  100 };
constexpr text::Campo kNumero         { "número do arquivo", 109, 113 };
} // namespace header
namespace detalhe {
constexpr text::Campo kTipoInscricao  { "tipo de inscrição", 2,   3 };
constexpr text::Campo kCpfCnpj        { "CPF/CNPJ",          4,   17 };
constexpr text::Campo kAgencia        { "agência",           18,  21 };
constexpr text::Campo kConta          { "conta",             24,  28 };
constexpr text::Campo kDigitoConta    { "dígito da conta",   29,  29 };
constexpr text::Campo kSeuNumero      { "seu número",        38,  62 };
constexpr text::Campo kNossoNumero    { "nosso número",      63,  70 };
constexpr text::Campo kCarteira       { "carteira",          83,  85 };
constexpr text::Campo kOcorrencia     { "ocorrência",        109, 110 };
constexpr text::Campo kValor          { "valor do título",   153, 165 };
constexpr text::Campo kEspecie        { "espécie",           174, 175 };
constexpr text::Campo kTarifa         { "tarifa",            176, 188 };
constexpr text::Campo kDataCredito    { "data do crédito",   296, 301 };
constexpr text::Campo kNomeSacado     { "nome do sacado",    325, 354 };
} // namespace detalhe
// clang-format on

class LeitorItau : public LeitorCNAB400 {
public:
    LeitorItau(const Banco &banco, TbsCobranca &cobranca)
        : LeitorCNAB400(cobranca)
        , m_banco(banco)
    {
    }

private:
    void cabecalho(QStringView linha) override
    {
        TbsCobranca &c = m_cobranca;
        if (!linha.startsWith(u"02RETORNO01COBRANCA"))
            throw EBoletoError(c.NomeArquivo + u" não é um arquivo de retorno de cobrança"_s);
        if (linha.mid(76, 3) != QStringView(m_banco.codigo))
            throw EBoletoError(u"Este não é um retorno de cobrança do banco %1 - %2"_s.arg(
                m_banco.Codigo(), m_banco.Nome()));
        const text::LinhaRetorno h(c.NomeArquivo, 1, linha, 400);
        m_empresa = h.aparado(header::kEmpresa);
        c.DataArquivo = h.data(header::kData);
        c.NumeroArquivo = h.inteiro(header::kNumero);
    }

    void entrada(const text::LinhaRetorno &l, TbsTitulo &t) override
    {
        using namespace detalhe;
        m_cedente.aplicar(
            t, l.vista({ "cedente", kTipoInscricao.de, kDigitoConta.ate }), [&](TbsCedente &ced) {
                TbsContaBancaria &a = ced.ContaBancaria();
                ced.TipoInscricao = TipoInscricaoDe(l.vista(kTipoInscricao), u"01", u"02");
                ced.NumeroCPFCGC = l.texto(kCpfCnpj);
                a.Banco.setCodigo(m_banco.Codigo());
                a.CodigoAgencia = l.texto(kAgencia);
                a.NumeroConta = l.texto(kConta);
                a.DigitoConta = l.texto(kDigitoConta);
                ced.CodigoCedente = a.NumeroConta;
                ced.DigitoCodigoCedente = a.DigitoConta;
                ced.Nome = m_empresa;
            });
        t.SeuNumero = m_textos(l.vista(kSeuNumero));
        t.NossoNumero = m_textos(l.vista(kNossoNumero));
        t.Carteira = m_carteira(l.vista(kCarteira));
        t.TipoOcorrencia = ocorrenciaRetorno(l.inteiro(kOcorrencia));
        t.ValorDocumento = Valor(l, kValor);
        t.EspecieDocumento = l.vista(kEspecie).trimmed().isEmpty()
            ? TEspecieDocumento::edOutros
            : especieRetorno(l.inteiro(kEspecie));
        t.ValorDespesaCobranca = Valor(l, kTarifa);
        LerValoresCNAB400(l, t);
        t.DataCredito = Data(l, kDataCredito);
        t.Sacado.TipoInscricao = TTipoInscricao::tiOutro;
        t.Sacado.Nome = m_textos(l.vista(kNomeSacado));
    }

    const Banco &m_banco;
    QString m_empresa;
    CedenteRepetido m_cedente;
    TextoRepetido m_carteira;
};

std::unique_ptr<LeitorRetorno> LerRetorno(const Banco &banco, TbsCobranca &ACobranca)
{
    return std::make_unique<LeitorItau>(banco, ACobranca);
}

} // namespace

const ArquivosBanco kArquivosItau = { GerarRemessa, LerRetorno };

} // namespace billing
