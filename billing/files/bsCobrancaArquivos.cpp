// The batch's files: remittance writing, return reading and the text report.
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobRegras_p.h"
#include "billing/banks/bsCobranca.h"

#include "net/FailureText.h"

#include "text/CodePage.h"
#include "text/FixedWidth.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

using namespace Qt::StringLiterals;

namespace billing {

namespace {

// Windows-1252 is one byte per character: a table of the 256 characters, taken once from the
// code-page layer, decodes each line straight from the bytes without a copy of the whole text.
struct Tabela1252 {
    char16_t de[256];
    bool valida = false;
};

const Tabela1252 &tabela1252()
{
    static const Tabela1252 t = [] {
        Tabela1252 r {};
        QByteArray todos(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            todos[i] = static_cast<char>(i);
        const QString s = text::fromWindows1252(todos);
        if (s.size() == 256) {
            for (int i = 0; i < 256; ++i)
                r.de[i] = s[i].unicode();
            r.valida = true;
        }
        return r;
    }();
    return t;
}

// Whether the bytes hold one of 0x80-0x9F, eight at a time: (w & E0) ^ 80 has a zero byte
// exactly where a byte is one of them.
bool temProprios1252(const char *p, qsizetype n)
{
    constexpr std::uint64_t kTopo = 0xE0E0E0E0E0E0E0E0u, k80 = 0x8080808080808080u,
                            k01 = 0x0101010101010101u;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        const std::uint64_t x = (w & kTopo) ^ k80;
        if ((x - k01) & ~x & k80) return true;
    }
    for (; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xE0) == 0x80) return true;
    return false;
}

QString linha1252(const char *p, qsizetype n, const Tabela1252 &t)
{
    // Windows-1252 differs from Latin-1 only in 0x80-0x9F: a line without those bytes, nearly
    // every line of a return, decodes as Latin-1.
    if (!temProprios1252(p, n)) return QString::fromLatin1(p, n);
    QString l(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(l.data());
    for (qsizetype i = 0; i < n; ++i)
        o[i] = t.de[static_cast<unsigned char>(p[i])];
    return l;
}

// Splits decoded text at CR LF, LF or CR; a last line without its break counts.
void dividir(QStringView text, QStringList &lines)
{
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t *start = begin;
    for (const char16_t *p = begin; p != end; ++p) {
        if (*p != u'\r' && *p != u'\n') continue;
        lines << QString(reinterpret_cast<const QChar *>(start), p - start);
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n') ++p;
        start = p + 1;
    }
    if (start != end) lines << QString(reinterpret_cast<const QChar *>(start), end - start);
}

bool temMarcaUnicode(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")
        || bytes.startsWith("\xFE\xFF");
}

QString decodificarUnicode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
}

// Windows-1252 lines of a block of bytes. `cr` carries a CR that ended the previous block, so
// that its LF is not taken for an empty line.
void linhas1252(
    QByteArrayView bytes, QString &resto, bool &cr, QStringList &lines, const Tabela1252 &t)
{
    const char *const end = bytes.data() + bytes.size();
    const char *p = bytes.data();
    if (cr && p != end && *p == '\n') ++p;
    cr = false;
    // The next CR and the next LF, each looked for again only once passed, so a file with one
    // kind of break is not searched to its end for the other at every line.
    const auto seek = [end](const char *from, char c) {
        const void *at = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return at ? static_cast<const char *>(at) : end;
    };
    const char *nextCr = seek(p, '\r');
    const char *nextLf = seek(p, '\n');
    for (;;) {
        if (nextCr < p) nextCr = seek(p, '\r');
        if (nextLf < p) nextLf = seek(p, '\n');
        const char *q = std::min(nextCr, nextLf);
        if (q == end) break;
        if (resto.isEmpty()) {
            lines << linha1252(p, q - p, t);
        } else {
            lines << resto + linha1252(p, q - p, t);
            resto.clear();
        }
        if (*q == '\r') {
            if (q + 1 == end)
                cr = true;
            else if (q[1] == '\n')
                ++q;
        }
        p = q + 1;
    }
    if (p != end) resto += linha1252(p, end - p, t);
}

} // namespace

QStringList decodeLines(const QByteArray &bytes)
{
    QStringList lines;
    const Tabela1252 &t = tabela1252();
    if (temMarcaUnicode(bytes) || !t.valida) {
        dividir(temMarcaUnicode(bytes) ? decodificarUnicode(bytes) : text::fromWindows1252(bytes),
            lines);
        return lines;
    }
    QString resto;
    bool cr = false;
    linhas1252(bytes, resto, cr, lines, t);
    if (!resto.isEmpty()) lines << resto; // a last line without its break
    return lines;
}

QStringList readLines(QIODevice &device)
{
    constexpr qsizetype kBloco = 1 << 20;
    QByteArray bloco = device.read(kBloco);
    const Tabela1252 &t = tabela1252();
    if (temMarcaUnicode(bloco) || !t.valida) return decodeLines(bloco + device.readAll());
    QStringList lines;
    QString resto;
    bool cr = false;
    while (!bloco.isEmpty()) {
        linhas1252(bloco, resto, cr, lines, t);
        bloco = device.read(kBloco);
    }
    if (!resto.isEmpty()) lines << resto;
    return lines;
}

QByteArray encodeLines(const QStringList &lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString &l : lines)
        size += l.size() + 2;
    text.reserve(size);
    for (const QString &l : lines) {
        text += l;
        text += u"\r\n"_s;
    }
    return text::toWindows1252(text);
}

} // namespace billing

namespace {

const char16_t kSemClasse[]
    = u"Processamento de arquivos remessa / retorno para o banco %1 não está disponível";

} // namespace

bool TbsCobranca::GerarRemessa()
{
    if (Titulos.Count() == 0)
        throw EBoletoError(
            u"Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"_s);
    QStringList remessa;
    if (TipoMovimento != TTipoMovimento::tmRemessa
        && TipoMovimento != TTipoMovimento::tmRemessaTeste)
        TipoMovimento = TTipoMovimento::tmRemessa;
    const QString codigo = Titulos[0].CodigoBancoCedente();
    const auto op = billing::bankOperation<billing::GerarRemessaOp>(codigo, codigo,
        billing::BankOp::GerarRemessa, kSemClasse,
        u"A geração de arquivo remessa para o banco %1 não está disponível");
    bool gerou = false;
    try {
        gerou = op(*this, remessa);
    } catch (const text::RecordError &e) {
        throw EBoletoError(e.message()); // one error type for the slip's callers
    }
    if (gerou) {
        // Written aside and renamed, so a failed write leaves any earlier file whole.
        QSaveFile file(NomeArquivo);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly) || file.write(billing::encodeLines(remessa)) < 0
            || !file.commit())
            throw std::runtime_error(
                net::fileFailure(net::FileAction::Write, NomeArquivo, errno).toStdString());
    }
    return gerou;
}

bool TbsCobranca::LerRetorno()
{
    Titulos.Clear();
    if (!QFileInfo(NomeArquivo).isFile())
        throw EBoletoError(u"O arquivo %1 não foi localizado"_s.arg(NomeArquivo));
    QFile file(NomeArquivo);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            net::fileFailure(net::FileAction::Read, NomeArquivo, errno).toStdString());
    // Read in blocks: only the lines are kept, not the file's bytes or a copy of its text.
    QStringList retorno = billing::readLines(file);
    file.close();
    if (retorno.size() < 3) return false;

    const QString &primeira = retorno[0];
    QString codigo;
    if (primeira.size() == 240) {
        LayoutArquivo = TLayoutArquivo::laCNAB240;
        if (primeira[142] != u'2')
            throw EBoletoError(
                NomeArquivo + u" não é um arquivo de retorno de cobrança com layout CNAB240"_s);
        codigo = primeira.left(3);
    } else if (primeira.size() == 400) {
        LayoutArquivo = TLayoutArquivo::laCNAB400;
        if (!primeira.startsWith(u"02RETORNO01COBRANCA"_s))
            throw EBoletoError(
                NomeArquivo + u" não é um arquivo de retorno de cobrança com layout CNAB400"_s);
        codigo = primeira.mid(76, 3);
    } else {
        LayoutArquivo = TLayoutArquivo::laOutro;
        throw EBoletoError(NomeArquivo
            + u" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"_s);
    }
    TipoMovimento = TTipoMovimento::tmRetorno;
    const auto op
        = billing::bankOperation<billing::LerRetornoOp>(codigo, codigo, billing::BankOp::LerRetorno,
            kSemClasse, u"O processamento de arquivo retorno do banco %1 não está disponível");
    try {
        return op(*this, retorno);
    } catch (const text::RecordError &e) {
        throw EBoletoError(e.message());
    }
}

// ---------------------------------------------------------------------------------------------
// Report

namespace {

QString ocorrencia(TTipoOcorrencia t)
{
    using enum TTipoOcorrencia;
    switch (t) {
    case toRemessaRegistrar:
        return u"Registrar o título no banco"_s;
    case toRemessaBaixar:
        return u"Baixar o título no banco"_s;
    case toRemessaDebitarEmConta:
        return u"Debitar em conta"_s;
    case toRemessaConcederAbatimento:
        return u"Conceder abatimento"_s;
    case toRemessaCancelarAbatimento:
        return u"Cancelar abatimento"_s;
    case toRemessaConcederDesconto:
        return u"Conceder desconto"_s;
    case toRemessaCancelarDesconto:
        return u"Cancelar desconto"_s;
    case toRemessaAlterarVencimento:
        return u"Alterar vencimento"_s;
    case toRemessaProtestar:
        return u"Protestar o título"_s;
    case toRemessaCancelarInstrucaoProtesto:
        return u"Cancelar instrução de protesto"_s;
    case toRemessaDispensarJuros:
        return u"Dispensar juros"_s;
    case toRemessaAlterarNomeEnderecoSacado:
        return u"Alterar nome e endereço do sacado"_s;
    case toRemessaOutrasOcorrencias:
        return u"Outras ocorrências de remessa"_s;
    case toRetornoRegistroConfirmado:
        return u"Registro do título foi confirmado"_s;
    case toRetornoRegistroRecusado:
        return u"Registro do título foi recusado"_s;
    case toRetornoComandoRecusado:
        return u"Comando recusado"_s;
    case toRetornoLiquidado:
        return u"O título foi liquidado"_s;
    case toRetornoBaixado:
        return u"O título foi baixado"_s;
    case toRetornoRecebimentoInstrucaoBaixar:
        return u"Recebimento de instrução para baixar título"_s;
    case toRetornoBaixaOuLiquidacaoEstornada:
        return u"Baixa / liquidação estornada"_s;
    case toRetornoTituloEmSer:
        return u"Título em ser"_s;
    case toRetornoRecebimentoInstrucaoConcederAbatimento:
        return u"Recebimento de instrução para conceder abatimento"_s;
    case toRetornoAbatimentoConcedido:
        return u"Abatimento concedido"_s;
    case toRetornoRecebimentoInstrucaoCancelarAbatimento:
        return u"Recebimento de instrução para cancelar abatimento"_s;
    case toRetornoAbatimentoCancelado:
        return u"Abatimento cancelado"_s;
    case toRetornoRecebimentoInstrucaoConcederDesconto:
        return u"Recebimento de instrução para conceder desconto"_s;
    case toRetornoDescontoConcedido:
        return u"Desconto concedido"_s;
    case toRetornoRecebimentoInstrucaoCancelarDesconto:
        return u"Recebimento de instrução para cancelar desconto"_s;
    case toRetornoDescontoCancelado:
        return u"Desconto cancelado"_s;
    case toRetornoRecebimentoInstrucaoAlterarDados:
        return u"Recebimento de instrução para alterar dados"_s;
    case toRetornoDadosAlterados:
        return u"Dados alterados"_s;
    case toRetornoRecebimentoInstrucaoAlterarVencimento:
        return u"Recebimento de instrução para alterar vencimento"_s;
    case toRetornoVencimentoAlterado:
        return u"Vencimento alterado"_s;
    case toRetornoRecebimentoInstrucaoProtestar:
        return u"Recebimento de instrução para protestar título"_s;
    case toRetornoProtestado:
        return u"Título protestado"_s;
    case toRetornoRecebimentoInstrucaoSustarProtesto:
        return u"Recebimento de instrução para sustar protesto"_s;
    case toRetornoProtestoSustado:
        return u"Protesto sustado"_s;
    case toRetornoDebitoEmConta:
        return u"Debitado em conta"_s;
    case toRetornoRecebimentoInstrucaoAlterarNomeSacado:
        return u"Recebimento de instrução para alterar nome do sacado"_s;
    case toRetornoNomeSacadoAlterado:
        return u"Nome do sacado alterado"_s;
    case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado:
        return u"Recebimento instrução para alterar endereço do sacado"_s;
    case toRetornoEnderecoSacadoAlterado:
        return u"Endereço do sacado alterado"_s;
    case toRetornoEncaminhadoACartorio:
        return u"Título encaminhado para cartório"_s;
    case toRetornoRetiradoDeCartorio:
        return u"Título retirado do cartório"_s;
    case toRetornoRecebimentoInstrucaoDispensarJuros:
        return u"Recebimento de instrucão para dispensar juros"_s; // the product's spelling
    case toRetornoJurosDispensados:
        return u"Juros dispensados"_s;
    case toRetornoManutencaoTituloVencido:
        return u"Manutenção de título vencido"_s;
    case toRetornoRecebimentoInstrucaoAlterarTipoCobranca:
        return u"Recebimento de instrução para alterar tipo de cobrança"_s;
    case toRetornoTipoCobrancaAlterado:
        return u"Tipo de cobrança alterado"_s;
    case toRetornoDespesasProtesto:
        return u"Despesas com protesto"_s;
    case toRetornoDespesasSustacaoProtesto:
        return u"Despesas com sustação de protesto"_s;
    case toRetornoProtestoOuSustacaoEstornado:
        return u"Protesto ou sustação estornado"_s;
    case toRetornoDebitoTarifas:
        return u"Débito de tarifas"_s;
    case toRetornoOutrasOcorrencias:
        return u"Outra ocorrência de retorno"_s;
    default:
        return u"Outra ocorrência não identificada"_s;
    }
}

QString valor(Currency v)
{
    return v.format(u"#,##0.00"_s);
}
QString data(DayCount d)
{
    return text::dateToStr(d);
}
bool preenchido(const QString &s)
{
    return !s.trimmed().isEmpty();
}

void linhasPessoa(QStringList &r, const TbsPessoa &p)
{
    switch (p.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        r << u" Nome / CPF      : "_s + p.Nome + u" / "_s
                + AplicarMascara(kMascaraCPF, p.NumeroCPFCGC);
        break;
    case TTipoInscricao::tiPessoaJuridica:
        r << u" Nome / CNPJ     : "_s + p.Nome + u" / "_s
                + AplicarMascara(kMascaraCNPJ, p.NumeroCPFCGC);
        break;
    default:
        r << u" Nome / Inscrição: "_s + p.Nome + u" / "_s + p.NumeroCPFCGC;
        break;
    }
    const TbsEndereco &e = p.Endereco();
    if (preenchido(
            e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado.str() + e.CEP.str()))
        r << u" Endereço        : "_s + e.Rua + u' ' + e.Numero + u' ' + e.Complemento + u" - "_s
                + e.Bairro + u" - "_s + e.Cidade + u" - "_s + e.Estado.str() + u" - "_s
                + AplicarMascara(kMascaraCEP, e.CEP);
    const TbsContaBancaria &a = p.ContaBancaria();
    if (preenchido(a.Banco.Codigo()))
        r << u" Banco/Ag./Conta : "_s + a.Banco.Codigo() + u'-' + a.Banco.Digito() + u" - "_s
                + a.Banco.Nome() + u" / "_s + a.CodigoAgencia.trimmed() + u" / "_s
                + a.NumeroConta.trimmed() + u'-' + a.DigitoConta.trimmed();
}

} // namespace

QStringList TbsCobranca::Relatorio() const
{
    QStringList r;
    const QString igual(80, u'=');
    r << igual << QString();
    r << u"Nome do arquivo  : "_s + NomeArquivo;
    r << u"Número do arquivo: "_s + QString::number(NumeroArquivo);
    r << u"Data do arquivo  : "_s + text::dateTimeToStr(DataArquivo);
    switch (LayoutArquivo) {
    case TLayoutArquivo::laCNAB240:
        r << u"Layout do arquivo: CNAB240"_s;
        break;
    case TLayoutArquivo::laCNAB400:
        r << u"Layout do arquivo: CNAB400"_s;
        break;
    default:
        r << u"Layout do arquivo: Outro"_s;
        break;
    }
    switch (TipoMovimento) {
    case TTipoMovimento::tmRemessa:
        r << u"Tipo de movimento: Remessa"_s;
        break;
    case TTipoMovimento::tmRetorno:
        r << u"Tipo de movimento: Retorno"_s;
        break;
    case TTipoMovimento::tmRemessaTeste:
        r << u"Tipo de movimento: Remessa - Teste"_s;
        break;
    case TTipoMovimento::tmRetornoTeste:
        r << u"Tipo de movimento: Retorno - Teste"_s;
        break;
    default:
        r << u"Tipo de movimento: Outro"_s;
        break;
    }
    r << QString() << igual;

    const Currency zero;
    for (int i = 0; i < Titulos.Count(); ++i) {
        const TbsTitulo &t = Titulos[i];
        r << QString();
        r << u"Tipo ocorrência  : "_s + ocorrencia(t.TipoOcorrencia);
        if (preenchido(t.MotivoRejeicaoComando))
            r << u"Motivo rejeição  : "_s + t.MotivoRejeicaoComando;
        if (preenchido(t.SeuNumero)) r << u"Seu número       : "_s + t.SeuNumero;
        if (preenchido(t.NossoNumero)) {
            QString nn = u"Nosso número     : "_s + t.NossoNumero;
            if (t.Cedente().ContaBancaria().ImprimirDigitoBoleto == 1)
                nn += u'-' + t.DigitoNossoNumero();
            r << nn;
        }
        if (preenchido(t.Carteira)) r << u"Carteira         : "_s + t.Carteira;
        if (preenchido(t.NumeroDocumento)) r << u"Número documento : "_s + t.NumeroDocumento;
        if (t.DataDocumento != 0) r << u"Data documento   : "_s + data(t.DataDocumento);
        if (t.DataVencimento != 0) r << u"Data vencimento  : "_s + data(t.DataVencimento);
        if (t.DataOcorrencia != 0) r << u"Data ocorrência  : "_s + data(t.DataOcorrencia);
        if (t.DataCredito != 0) r << u"Data crédito     : "_s + data(t.DataCredito);
        r << u"Valor documento  : "_s + valor(t.ValorDocumento);
        if (t.ValorDespesaCobranca > zero)
            r << u"Despesa cobrança : "_s + valor(t.ValorDespesaCobranca);
        if (t.DataAbatimento != 0) r << u"Abatimento até   : "_s + data(t.DataAbatimento);
        if (t.ValorAbatimento > zero) r << u"Valor abatimento : "_s + valor(t.ValorAbatimento);
        if (t.ValorDesconto > zero) {
            if (t.DataDesconto != 0)
                r << u"Desconto até     : "_s + data(t.DataDesconto)
                  << u"Vr. desconto/dia : "_s + valor(t.ValorDesconto);
            else
                r << u"Valor desconto   : "_s + valor(t.ValorDesconto);
        }
        if (t.ValorMoraJuros > zero) {
            if (t.DataMoraJuros != 0)
                r << u"Juros a partir de: "_s + data(t.DataMoraJuros)
                  << u"Valor juros/dia  : "_s + valor(t.ValorMoraJuros);
            else
                r << u"Valor mora/juros : "_s + valor(t.ValorMoraJuros);
        }
        if (t.ValorOutrosCreditos > zero)
            r << u"Outros acréscimos: "_s + valor(t.ValorOutrosCreditos);
        if (t.ValorIOF > zero) r << u"Valor IOF        : "_s + valor(t.ValorIOF);
        if (t.DataCredito != 0)
            r << u"Valor do crédito : "_s
                    + valor(t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento
                        - t.ValorDesconto + t.ValorMoraJuros + t.ValorOutrosCreditos
                        - t.ValorOutrasDespesas);
        if (t.DataProtesto != 0) r << u"Protestar em     : "_s + data(t.DataProtesto);
        if (t.DataBaixa != 0) r << u"Baixar em        : "_s + data(t.DataBaixa);
        r << u"CEDENTE"_s;
        linhasPessoa(r, t.Cedente());
        if (preenchido(t.Cedente().CodigoCedente + t.Cedente().DigitoCodigoCedente))
            r << u" Código cedente  : "_s + t.Cedente().CodigoCedente.trimmed() + u'-'
                    + t.Cedente().DigitoCodigoCedente.trimmed();
        r << u"SACADO"_s;
        linhasPessoa(r, t.Sacado);
        const QString instrucoes = billing::InstrucoesTexto(t);
        if (preenchido(instrucoes)) r << u"<INSTRUÇÕES>     :"_s << instrucoes;
        r << QString() << QString(80, u'-');
    }
    return r;
}
