// CNAB 400 remittance and return of banks 341 and 653.
#include "billing/banks/bsCobRegras_p.h"
#include "billing/files/bsCobItau_p.h"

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

} // namespace

bool GerarRemessaItau(
    TbsCobranca &ACobranca, QStringList &Remessa, const QString &codigo, const QString &nome)
{
    Remessa.clear();
    const TbsTituloList &titulos = ACobranca.Titulos;
    const TbsTitulo &primeiro = titulos[0]; // the driver never hands over an empty batch
    const TbsContaBancaria &conta = primeiro.Cedente.ContaBancaria;
    Remessa << u"01REMESSA01"_s + Esq(u"COBRANCA"_s, 15) + Num(conta.CodigoAgencia, 4) + u"00"_s
            + Num(conta.NumeroConta, 5) + Esq(conta.DigitoConta, 1) + QString(8, u' ')
            + Esq(primeiro.Cedente.Nome, 30) + Num(conta.Banco.Codigo(), 3)
            + Esq(conta.Banco.Nome(), 15) + CampoData(ACobranca.DataArquivo, u"ddmmyy"_s)
            + QString(294, u' ') + u"000001"_s;

    for (int i = 0; i < titulos.Count(); ++i) {
        const TbsTitulo &t = titulos[i];
        if (t.CodigoBancoCedente() != codigo)
            throw EBoletoError(u"Titulo não pertence ao banco %1 - %2"_s.arg(codigo, nome));
        const TbsCedente &ced = t.Cedente;
        const TbsContaBancaria &a = ced.ContaBancaria;
        const TbsPessoa &s = t.Sacado;
        QString r;
        r.reserve(400);
        r += u"1"_s + inscricao(ced.TipoInscricao) + Num(ced.NumeroCPFCGC, 14)
            + Num(a.CodigoAgencia, 4) + u"00"_s + Num(a.NumeroConta, 5) + Esq(a.DigitoConta, 1)
            + QString(8, u' ') + Esq(t.SeuNumero, 25) + Num(t.NossoNumero, 8) + QString(13, u'0')
            + Num(t.Carteira, 3) + QString(21, u' ') + u"I"_s + ocorrenciaRemessa(t)
            + Esq(t.NumeroDocumento, 10) + CampoData(t.DataVencimento, u"ddmmyy"_s)
            + CampoValor(t.ValorDocumento, 13, t) + Num(a.Banco.Codigo(), 3) + u"00000"_s
            + especieRemessa(t.EspecieDocumento)
            + (t.AceiteDocumento == TAceiteDocumento::adSim ? u"A"_s : u"N"_s)
            + CampoData(t.DataDocumento, u"ddmmyy"_s) + QString(4, u' ');
        r += CampoValor(t.ValorMoraJuros, 13, t) + CampoData(t.DataDesconto, u"ddmmyy"_s)
            + CampoValor(t.ValorDesconto, 13, t) + CampoValor(t.ValorIOF, 13, t)
            + CampoValor(t.ValorAbatimento, 13, t) + inscricao(s.TipoInscricao)
            + Num(s.NumeroCPFCGC, 14) + Esq(s.Nome, 30) + QString(10, u' ')
            + Esq(EnderecoSacado(s), 40) + Esq(s.Endereco.Bairro, 12) + NumEsq(s.Endereco.CEP, 8)
            + Esq(s.Endereco.Cidade, 15) + Dir(s.Endereco.Estado, 2) + QString(43, u' ')
            + Num(QString::number(i + 2), 6);
        Remessa << r;
    }
    Remessa << TrailerCNAB400(titulos.Count());
    return true;
}

bool LerRetornoItau(
    TbsCobranca &ACobranca, const QStringList &Retorno, const QString &codigo, const QString &nome)
{
    ACobranca.Titulos.Clear();
    if (Retorno.isEmpty())
        throw EBoletoError(u"O retorno está vazio. Não há dados para processar"_s);
    if (!Retorno[0].startsWith(u"02RETORNO01COBRANCA"_s))
        throw EBoletoError(ACobranca.NomeArquivo + u" não é um arquivo de retorno de cobrança"_s);
    if (Retorno[0].mid(76, 3) != codigo)
        throw EBoletoError(
            u"Este não é um retorno de cobrança do banco %1 - %2"_s.arg(codigo, nome));
    const LinhaRetorno h(ACobranca, Retorno, 0, 400);
    const QString empresa = h.texto(47, 76).trimmed();
    ACobranca.DataArquivo = h.data(95, 100, "data do arquivo");
    ACobranca.NumeroArquivo = h.inteiro(109, 113, "número do arquivo");

    LerTitulosCNAB400(ACobranca, Retorno, [&](const LinhaRetorno &l, TbsTitulo &t) {
        TbsCedente &ced = t.Cedente;
        TbsContaBancaria &a = ced.ContaBancaria;
        ced.TipoInscricao = TipoInscricaoDe(l.texto(2, 3), u"01"_s, u"02"_s);
        ced.NumeroCPFCGC = l.texto(4, 17);
        a.Banco.setCodigo(codigo);
        a.CodigoAgencia = l.texto(18, 21);
        a.NumeroConta = l.texto(24, 28);
        a.DigitoConta = l.texto(29, 29);
        ced.CodigoCedente = a.NumeroConta;
        ced.DigitoCodigoCedente = a.DigitoConta;
        ced.Nome = empresa;
        t.SeuNumero = l.texto(38, 62);
        t.NossoNumero = l.texto(63, 70);
        t.Carteira = l.texto(83, 85);
        t.TipoOcorrencia = ocorrenciaRetorno(l.inteiro(109, 110, "ocorrência"));
        t.ValorDocumento = l.valor(153, 165, "valor do título");
        t.EspecieDocumento = l.texto(174, 175).trimmed().isEmpty()
            ? TEspecieDocumento::edOutros
            : especieRetorno(l.inteiro(174, 175, "espécie"));
        t.ValorDespesaCobranca = l.valor(176, 188, "tarifa");
        LerValoresCNAB400(l, t);
        t.DataCredito = l.data(296, 301, "data do crédito");
        t.Sacado.TipoInscricao = TTipoInscricao::tiOutro;
        t.Sacado.Nome = l.texto(325, 354);
    });
    return true;
}

} // namespace billing
