// Bank 104's remittance and return files: CNAB 240 (segments P and Q out, T and U back) and
// CNAB 400.
#include "billing/banks/bsCob104_p.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

const char16_t kVazio[] = u"O retorno está vazio. Não há dados para processar";

QString mensagemOutroBanco()
{
    return u"Este não é um retorno de cobrança do banco 104 - %1"_s.arg(
        TbsBanco104::GetNomeBanco());
}

QString digitoConta(const TbsContaBancaria &a)
{
    return M11(Num(a.CodigoAgencia, 5) + Num(a.NumeroConta, 12), 9);
}

// A record built field by field; the fields must follow each other with no gap.
class Registro {
public:
    explicit Registro(int tamanho) { m_texto.reserve(tamanho); }
    Registro &operator<<(const QString &campo)
    {
        m_texto += campo;
        return *this;
    }
    Registro &brancos(int n) { return *this << QString(n, u' '); }
    Registro &zeros(int n) { return *this << QString(n, u'0'); }
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

void verificarBanco(const TbsTitulo &t)
{
    if (t.CodigoBancoCedente() != u"104"_s)
        throw EBoletoError(u"O título (Nosso Número: %1) não pertence ao banco 104 (%2)"_s.arg(
            t.NossoNumero, TbsBanco104::GetNomeBanco()));
}

QString movimento240(const TbsTitulo &t)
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
    case toRemessaConcederDesconto:
        return u"07"_s;
    case toRemessaCancelarDesconto:
        return u"08"_s;
    case toRemessaProtestar:
        return u"09"_s;
    case toRemessaCancelarInstrucaoProtesto:
        return u"10"_s;
    case toRemessaDispensarJuros:
        return u"31"_s;
    case toRemessaAlterarNomeEnderecoSacado:
        return u"31"_s; // shares the code, as the bank has it
    default:
        OcorrenciaInvalida(t);
    }
}

QString emissao(TEmissaoBoleto e)
{
    switch (e) {
    case TEmissaoBoleto::ebBancoEmite:
        return u"11"_s;
    case TEmissaoBoleto::ebClienteEmite:
        return u"22"_s;
    case TEmissaoBoleto::ebBancoReemite:
        return u"41"_s;
    case TEmissaoBoleto::ebBancoNaoReemite:
        return u"52"_s;
    }
    return u"22"_s;
}

QString especie240(TEspecieDocumento e)
{
    using enum TEspecieDocumento;
    switch (e) {
    case edCheque:
        return u"01"_s;
    case edDuplicataMercantil:
        return u"02"_s;
    case edDuplicataMercantialIndicacao:
        return u"03"_s;
    case edDuplicataServico:
        return u"04"_s;
    case edDuplicataServicoIndicacao:
        return u"05"_s;
    case edDuplicataRural:
        return u"06"_s;
    case edLetraCambio:
        return u"07"_s;
    case edNotaCreditoComercial:
        return u"08"_s;
    case edNotaCreditoExportacao:
        return u"09"_s;
    case edNotaCreditoIndustrial:
        return u"10"_s;
    case edNotaCreditoRural:
        return u"11"_s;
    case edNotaPromissoria:
        return u"12"_s;
    case edNotaPromissoriaRural:
        return u"13"_s;
    case edTriplicataMercantil:
        return u"14"_s;
    case edTriplicataServico:
        return u"15"_s;
    case edNotaSeguro:
        return u"16"_s;
    case edRecibo:
        return u"17"_s;
    case edFatura:
        return u"18"_s;
    case edNotaDebito:
        return u"19"_s;
    case edApoliceSeguro:
        return u"20"_s;
    case edMensalidadeEscolar:
        return u"21"_s;
    case edParcelaConsorcio:
        return u"22"_s;
    default:
        return u"99"_s;
    }
}

// Whole days between two dates, the remainder dropped.
qint64 diasEntre(DayCount a, DayCount b)
{
    return static_cast<qint64>(std::llround(std::fabs(b - a) * text::kMillisecondsPerDay))
        / 86'400'000;
}

QString cabecalhoArquivo240(const TbsCobranca &c, const TbsTitulo &t)
{
    const TbsCedente &ced = t.Cedente;
    const TbsContaBancaria &a = ced.ContaBancaria;
    Registro r(240);
    r << u"104"_s << u"0000"_s << u"0"_s;
    r.brancos(9);
    r << CodigoInscricao(ced.TipoInscricao, u"1"_s, u"2"_s, u"3"_s) << Num(ced.NumeroCPFCGC, 14)
      << Num(ced.CodigoCedente, 16);
    r.brancos(4);
    r << Num(a.CodigoAgencia, 5) << Num(a.DigitoAgencia, 1) << Num(a.NumeroConta, 12)
      << Num(a.DigitoConta, 1) << digitoConta(a) << Esq(ced.Nome, 30)
      << Esq(u"CAIXA ECONOMICA FEDERAL"_s, 30);
    r.brancos(10);
    r << u"1"_s << CampoData(c.DataArquivo, u"ddmmyyyy"_s) << CampoData(c.DataArquivo, u"hhnnss"_s)
      << Num(QString::number(c.NumeroArquivo), 6) << u"030"_s;
    r.zeros(5).brancos(20);
    r << Esq(
        c.TipoMovimento == TTipoMovimento::tmRemessaTeste ? u"REMESSA-TESTE"_s : QString(), 20);
    r.brancos(29);
    return r.texto();
}

QString cabecalhoLote240(const TbsCobranca &c, const TbsTitulo &t)
{
    const TbsCedente &ced = t.Cedente;
    const TbsContaBancaria &a = ced.ContaBancaria;
    Registro r(240);
    r << u"104"_s << u"0001"_s << u"1"_s << u"R"_s << u"01"_s << u"00"_s << u"020"_s;
    r.brancos(1);
    r << CodigoInscricao(ced.TipoInscricao, u"1"_s, u"2"_s, u"3"_s) << Num(ced.NumeroCPFCGC, 15)
      << Num(ced.CodigoCedente, 16);
    r.brancos(4);
    r << Num(a.CodigoAgencia, 5) << Num(a.DigitoAgencia, 1) << Num(a.NumeroConta, 12)
      << Num(a.DigitoConta, 1) << digitoConta(a) << Esq(ced.Nome, 30);
    r.brancos(80);
    r << Num(QString::number(c.NumeroArquivo), 8) << CampoData(c.DataArquivo, u"ddmmyyyy"_s);
    r.brancos(41);
    return r.texto();
}

QString segmentoP(const TbsTitulo &t, int sequencia)
{
    const TbsContaBancaria &a = t.Cedente.ContaBancaria;
    const Currency zero;
    const bool juros = t.ValorMoraJuros > zero;
    const bool desconto = t.ValorDesconto > zero;
    const bool protesto = t.DataProtesto > t.DataVencimento;
    const bool baixa = t.DataBaixa > t.DataVencimento;
    Registro r(240);
    r << u"104"_s << u"0001"_s << u"3"_s << Num(QString::number(sequencia), 5) << u"P"_s;
    r.brancos(1);
    r << movimento240(t) << Num(a.CodigoAgencia, 5) << Num(a.DigitoAgencia, 1)
      << Num(a.NumeroConta, 12) << Num(a.DigitoConta, 1) << digitoConta(a);
    r.brancos(9);
    r << Num(t.NossoNumero, 11) << u"111"_s << emissao(t.EmissaoBoleto) << Num(t.SeuNumero, 11);
    r.brancos(4);
    r << CampoData(t.DataVencimento, u"ddmmyyyy"_s) << CampoValor(t.ValorDocumento, 15, t);
    r.zeros(5).brancos(1);
    r << especie240(t.EspecieDocumento)
      << (t.AceiteDocumento == TAceiteDocumento::adSim ? u"A"_s : u"N"_s)
      << CampoData(t.DataDocumento, u"ddmmyyyy"_s);
    r << (juros ? u"1"_s : u"4"_s) << CampoData(juros ? t.DataMoraJuros : 0, u"ddmmyyyy"_s)
      << (juros ? CampoValor(t.ValorMoraJuros, 15, t) : QString(15, u'0'));
    r << (desconto ? u"1"_s : u"0"_s) << CampoData(desconto ? t.DataDesconto : 0, u"ddmmyyyy"_s)
      << (desconto ? CampoValor(t.ValorDesconto, 15, t) : QString(15, u'0'));
    r << CampoValor(t.ValorIOF, 15, t) << CampoValor(t.ValorAbatimento, 15, t)
      << Esq(t.SeuNumero, 25);
    r << (protesto ? u"1"_s : u"3"_s)
      << (protesto ? Num(QString::number(diasEntre(t.DataVencimento, t.DataProtesto)), 2)
                   : u"00"_s);
    r << (baixa ? u"1"_s : u"2"_s)
      << (baixa ? Num(QString::number(diasEntre(t.DataVencimento, t.DataBaixa)), 3) : u"000"_s);
    r << u"09"_s;
    r.brancos(11);
    return r.texto();
}

QString segmentoQ(const TbsTitulo &t, int sequencia)
{
    const TbsPessoa &s = t.Sacado;
    Registro r(240);
    r << u"104"_s << u"0001"_s << u"3"_s << Num(QString::number(sequencia), 5) << u"Q"_s;
    r.brancos(1);
    r << movimento240(t) << CodigoInscricao(s.TipoInscricao, u"1"_s, u"2"_s, u"9"_s)
      << Num(s.NumeroCPFCGC, 15) << Esq(s.Nome, 40) << Esq(EnderecoSacado(s), 40)
      << Esq(s.Endereco.Bairro, 15) << NumEsq(s.Endereco.CEP, 8) << Esq(s.Endereco.Cidade, 15)
      << Dir(s.Endereco.Estado, 2) << u"0"_s;
    r.zeros(15).brancos(71);
    return r.texto();
}

TTipoOcorrencia ocorrencia240(const QString &codigo)
{
    using enum TTipoOcorrencia;
    static const QHash<QString, TTipoOcorrencia> kCodigos = {
        { u"02"_s, toRetornoRegistroConfirmado },
        { u"03"_s, toRetornoRegistroRecusado },
        { u"30"_s, toRetornoRegistroRecusado },
        { u"06"_s, toRetornoLiquidado },
        { u"17"_s, toRetornoLiquidado },
        { u"09"_s, toRetornoBaixado },
        { u"12"_s, toRetornoRecebimentoInstrucaoConcederAbatimento },
        { u"13"_s, toRetornoRecebimentoInstrucaoCancelarAbatimento },
        { u"14"_s, toRetornoRecebimentoInstrucaoAlterarVencimento },
        { u"19"_s, toRetornoRecebimentoInstrucaoProtestar },
        { u"20"_s, toRetornoRecebimentoInstrucaoSustarProtesto },
        { u"23"_s, toRetornoEncaminhadoACartorio },
        { u"24"_s, toRetornoRetiradoDeCartorio },
        { u"25"_s, toRetornoProtestado },
        { u"26"_s, toRetornoComandoRecusado },
        { u"27"_s, toRetornoRecebimentoInstrucaoAlterarDados },
        { u"28"_s, toRetornoDebitoTarifas },
        { u"36"_s, toRetornoRecebimentoInstrucaoConcederDesconto },
        { u"37"_s, toRetornoRecebimentoInstrucaoCancelarDesconto },
        { u"43"_s, toRetornoProtestoOuSustacaoEstornado },
        { u"44"_s, toRetornoBaixaOuLiquidacaoEstornada },
        { u"45"_s, toRetornoDadosAlterados },
    };
    return kCodigos.value(codigo, toRetornoOutrasOcorrencias);
}

TTipoOcorrencia ocorrencia400(int codigo)
{
    using enum TTipoOcorrencia;
    switch (codigo) {
    case 1:
        return toRetornoRegistroConfirmado;
    case 2:
    case 23:
    case 24:
        return toRetornoBaixado;
    case 3:
        return toRetornoAbatimentoConcedido;
    case 4:
        return toRetornoAbatimentoCancelado;
    case 5:
        return toRetornoVencimentoAlterado;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 30:
        return toRetornoDadosAlterados;
    case 20:
        return toRetornoTituloEmSer;
    case 21:
    case 22:
        return toRetornoLiquidado;
    case 25:
        return toRetornoProtestado;
    case 26:
        return toRetornoEncaminhadoACartorio;
    case 27:
        return toRetornoProtestoSustado;
    case 28:
    case 29:
        return toRetornoProtestoOuSustacaoEstornado;
    case 31:
    case 32:
        return toRetornoDebitoTarifas;
    case 33:
        return toRetornoBaixaOuLiquidacaoEstornada;
    case 99:
        return toRetornoRegistroRecusado;
    default:
        return toRetornoOutrasOcorrencias;
    }
}

// The assignor's values that the CNAB 240 file header carries for every entry.
struct Cedente240 {
    TTipoInscricao tipo;
    QString cpfCnpj, codigo, agencia, digitoAgencia, conta, digitoConta, nome;
};

} // namespace

bool TbsBanco104::GerarRemessa(TbsCobranca &ACobranca, QStringList &Remessa)
{
    switch (ACobranca.LayoutArquivo) {
    case TLayoutArquivo::laCNAB240:
        return GerarRemessaCNAB240(ACobranca, Remessa);
    case TLayoutArquivo::laCNAB400:
        return GerarRemessaCNAB400(ACobranca, Remessa);
    default:
        return false;
    }
}

bool TbsBanco104::LerRetorno(TbsCobranca &ACobranca, QStringList &Retorno)
{
    ACobranca.Titulos.Clear();
    if (Retorno.isEmpty()) throw EBoletoError(QStringView(kVazio).toString());
    const qsizetype tamanho = Retorno[0].size();
    if (tamanho == 240) {
        ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;
        return LerRetornoCNAB240(ACobranca, Retorno);
    }
    if (tamanho == 400) {
        ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;
        return LerRetornoCNAB400(ACobranca, Retorno);
    }
    ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
    throw EBoletoError(u"Tamanho de registro inválido: %1"_s.arg(tamanho));
}

bool TbsBanco104::GerarRemessaCNAB240(TbsCobranca &ACobranca, QStringList &Remessa)
{
    Remessa.clear();
    const TbsTituloList &titulos = ACobranca.Titulos;
    if (titulos.Count() == 0) throw EBoletoError(u"Não há títulos para gerar remessa"_s);
    verificarBanco(titulos[0]);
    Remessa << cabecalhoArquivo240(ACobranca, titulos[0])
            << cabecalhoLote240(ACobranca, titulos[0]);
    for (int i = 0; i < titulos.Count(); ++i) {
        const TbsTitulo &t = titulos[i];
        verificarBanco(t);
        Remessa << segmentoP(t, 2 * i + 1) << segmentoQ(t, 2 * i + 2);
    }
    Registro lote(240);
    lote << u"104"_s << u"0001"_s << u"5"_s;
    lote.brancos(9) << Num(QString::number(Remessa.size()), 6);
    lote.zeros(23).brancos(23).zeros(23).brancos(148);
    Remessa << lote.texto();
    Registro arquivo(240);
    arquivo << u"104"_s << u"9999"_s << u"9"_s;
    arquivo.brancos(9) << u"000001"_s << Num(QString::number(Remessa.size() + 1), 6);
    arquivo.brancos(211);
    Remessa << arquivo.texto();
    return true;
}

bool TbsBanco104::LerRetornoCNAB240(TbsCobranca &ACobranca, const QStringList &Retorno)
{
    ACobranca.Titulos.Clear();
    if (Retorno.isEmpty()) throw EBoletoError(QStringView(kVazio).toString());
    const QString &primeira = Retorno[0];
    if (primeira.size() != 240) {
        ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        throw EBoletoError(u"Tamanho de registro diferente de 240 bytes. Tamanho = %1 bytes"_s.arg(
            primeira.size()));
    }
    ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;
    const LinhaRetorno h(ACobranca, Retorno, 0, 240);
    if (h.caractere(143) != u'2')
        throw EBoletoError(ACobranca.NomeArquivo
            + u" não é um arquivo de retorno de cobrança com layout CNAB240"_s);
    if (h.texto(1, 3) != u"104"_s) throw EBoletoError(mensagemOutroBanco());
    if (h.caractere(8) != u'0')
        throw EBoletoError(
            u"Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"_s);
    const Cedente240 ced { TipoInscricaoDe(h.texto(18, 18), u"1"_s, u"2"_s), h.texto(19, 32),
        h.texto(33, 48), h.texto(53, 57), h.texto(58, 58), h.texto(59, 70), h.texto(71, 71),
        h.texto(73, 102).trimmed() };

    if (Retorno.size() < 2 || Retorno[1].mid(8, 3) != u"T01"_s)
        throw EBoletoError(u"Este não é um lote de retorno de cobrança"_s);
    const LinhaRetorno lote(ACobranca, Retorno, 1, 240);
    ACobranca.DataArquivo = lote.data(192, 199, "data do arquivo");
    ACobranca.NumeroArquivo = lote.inteiro(184, 191, "número do arquivo");

    // Entries: a T segment and its U segment, from the third line to the third-last (the last
    // two are the trailers). Each entry starts from a new slip, so nothing of the previous entry
    // carries over; a line that is neither T nor U is passed over.
    int i = 2;
    const int fim = static_cast<int>(Retorno.size()) - 3;
    while (i <= fim) {
        TbsTitulo t;
        bool entrada = false;
        if (Retorno[i].mid(13, 1) == u"T"_s) {
            const LinhaRetorno l(ACobranca, Retorno, i, 240);
            t.TipoOcorrencia = ocorrencia240(l.texto(16, 17));
            t.NossoNumero = l.texto(47, 56);
            t.SeuNumero = l.texto(59, 69);
            t.DataVencimento = l.data(74, 81, "vencimento");
            t.ValorDocumento = l.valor(82, 96, "valor do título");
            t.Cedente.TipoInscricao = ced.tipo;
            t.Cedente.NumeroCPFCGC = ced.cpfCnpj;
            t.Cedente.CodigoCedente = ced.codigo;
            t.Cedente.Nome = ced.nome;
            TbsContaBancaria &a = t.Cedente.ContaBancaria;
            a.Banco.setCodigo(u"104"_s);
            a.CodigoAgencia = ced.agencia;
            a.DigitoAgencia = ced.digitoAgencia;
            a.NumeroConta = ced.conta;
            a.DigitoConta = ced.digitoConta;
            t.Sacado.TipoInscricao = TipoInscricaoDe(l.texto(133, 133), u"1"_s, u"2"_s);
            t.Sacado.NumeroCPFCGC = l.texto(134, 148);
            t.Sacado.Nome = l.texto(149, 188).trimmed();
            t.ValorDespesaCobranca = l.valor(199, 213, "valor da tarifa");
            t.MotivoRejeicaoComando = l.texto(214, 223);
            entrada = true;
            ++i;
        }
        if (i <= fim && Retorno[i].mid(13, 1) == u"U"_s) {
            const LinhaRetorno l(ACobranca, Retorno, i, 240);
            t.ValorMoraJuros = l.valor(18, 32, "juros");
            t.ValorDesconto = l.valor(33, 47, "desconto");
            t.ValorAbatimento = l.valor(48, 62, "abatimento");
            t.ValorIOF = l.valor(63, 77, "IOF");
            t.ValorOutrasDespesas = l.valor(108, 122, "outras despesas");
            t.ValorOutrosCreditos = l.valor(123, 137, "outros créditos");
            t.DataCredito = l.data(146, 153, "data do crédito");
            entrada = true;
            ++i;
        }
        if (entrada)
            ACobranca.Titulos.Add(std::move(t));
        else
            ++i;
    }
    return true;
}

bool TbsBanco104::GerarRemessaCNAB400(TbsCobranca &ACobranca, QStringList &Remessa)
{
    Remessa.clear();
    const TbsTituloList &titulos = ACobranca.Titulos;
    const TbsTitulo &primeiro = titulos[0]; // the driver never hands over an empty batch
    const TbsContaBancaria &conta = primeiro.Cedente.ContaBancaria;
    Registro h(400);
    h << u"01REMESSA01"_s << Esq(u"COBRANCA"_s, 15) << Num(conta.CodigoAgencia, 4)
      << Num(conta.NumeroConta, 11) << Esq(conta.DigitoConta, 1);
    h.brancos(4) << Esq(primeiro.Cedente.Nome, 30) << Num(conta.Banco.Codigo(), 3)
                 << Esq(u"C ECON FEDERAL"_s, 15) << CampoData(ACobranca.DataArquivo, u"ddmmyy"_s);
    h.brancos(289) << Num(QString::number(ACobranca.NumeroArquivo), 5) << u"000001"_s;
    Remessa << h.texto();

    for (int i = 0; i < titulos.Count(); ++i) {
        const TbsTitulo &t = titulos[i];
        if (t.CodigoBancoCedente() != u"104"_s)
            throw EBoletoError(u"Titulo não pertence ao banco 104 - %1"_s.arg(GetNomeBanco()));
        const TbsCedente &ced = t.Cedente;
        const TbsContaBancaria &a = ced.ContaBancaria;
        const TbsPessoa &s = t.Sacado;
        Registro r(400);
        r << u"1"_s << CodigoInscricao(ced.TipoInscricao, u"01"_s, u"02"_s, u"03"_s)
          << Num(ced.NumeroCPFCGC, 14) << Num(a.CodigoAgencia, 4) << Num(a.NumeroConta, 11)
          << Esq(a.DigitoConta, 1);
        r.brancos(2) << u"00"_s << Esq(t.SeuNumero, 25) << Num(t.NossoNumero, 10)
                     << Num(t.DigitoNossoNumero(), 1);
        r.brancos(3) << Esq(InstrucoesTexto(t), 30) << Num(t.Carteira, 2)
                     << u"01"_s // the bank's layout sends "01" whatever the occurrence
                     << Esq(t.SeuNumero, 10) << CampoData(t.DataVencimento, u"ddmmyy"_s)
                     << CampoValor(t.ValorDocumento, 13, t) << Num(a.Banco.Codigo(), 3);
        r.zeros(5) << u"09"_s << u"N"_s << CampoData(t.DataDocumento, u"ddmmyy"_s);
        r.brancos(4).zeros(58);
        r << CodigoInscricao(s.TipoInscricao, u"01"_s, u"02"_s, u"03"_s) << Num(s.NumeroCPFCGC, 14)
          << Esq(s.Nome, 40) << Esq(EnderecoSacado(s), 40) << Esq(s.Endereco.Bairro, 12)
          << NumEsq(s.Endereco.CEP, 8) << Esq(s.Endereco.Cidade, 15) << Dir(s.Endereco.Estado, 2);
        r.zeros(16).brancos(22) << u"0000"_s << u"1"_s << Num(QString::number(i + 2), 6);
        Remessa << r.texto();
    }
    Remessa << TrailerCNAB400(titulos.Count());
    return true;
}

bool TbsBanco104::LerRetornoCNAB400(TbsCobranca &ACobranca, const QStringList &Retorno)
{
    ACobranca.Titulos.Clear();
    if (Retorno.isEmpty()) throw EBoletoError(QStringView(kVazio).toString());
    const QString &primeira = Retorno[0];
    if (primeira.size() != 400) {
        ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        throw EBoletoError(u"Tamanho de registro diferente de 400 bytes. Tamanho = %1 bytes"_s.arg(
            primeira.size()));
    }
    ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;
    const LinhaRetorno h(ACobranca, Retorno, 0, 400);
    if (h.texto(1, 19) != u"02RETORNO01COBRANCA"_s)
        throw EBoletoError(ACobranca.NomeArquivo
            + u" não é um arquivo de retorno de cobrança com layout CNAB400"_s);
    const QString banco = h.texto(77, 79);
    if (banco != u"104"_s) throw EBoletoError(mensagemOutroBanco());
    const QString nomeCedente = h.texto(47, 76).trimmed();
    ACobranca.DataArquivo = h.data(95, 100, "data do arquivo");
    ACobranca.NumeroArquivo = h.inteiro(390, 394, "número do arquivo");

    LerTitulosCNAB400(ACobranca, Retorno, [&](const LinhaRetorno &l, TbsTitulo &t) {
        t.Cedente.TipoInscricao = TipoInscricaoDe(l.texto(2, 3), u"01"_s, u"02"_s);
        t.Cedente.NumeroCPFCGC = l.texto(4, 17);
        t.Cedente.ContaBancaria.Banco.setCodigo(banco);
        t.Cedente.Nome = nomeCedente;
        t.SeuNumero = l.texto(38, 62);
        t.ValorDocumento = l.valor(153, 165, "valor do título");
        LerValoresCNAB400(l, t);
        t.NossoNumero = l.texto(63, 72);
        t.Cedente.ContaBancaria.CodigoAgencia = l.texto(18, 21);
        t.Cedente.ContaBancaria.NumeroConta = l.texto(22, 32);
        t.Cedente.ContaBancaria.DigitoConta = l.texto(33, 33);
        t.TipoOcorrencia = ocorrencia400(l.inteiro(80, 82, "ocorrência"));
        t.MotivoRejeicaoComando = l.texto(80, 82);
        t.Carteira = l.texto(107, 108);
        t.ValorDespesaCobranca = l.valor(176, 188, "tarifa");
        t.DataCredito = l.data(294, 299, "data do crédito");
        t.Sacado.Nome = l.texto(325, 354);
    });
    return true;
}
