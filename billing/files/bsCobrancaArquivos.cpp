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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The next CR or LF from p, end when none: one pass over the bytes, sixteen at a time.
const char *proximaQuebra(const char *p, const char *const end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int quebras
            = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))))
            return p + __builtin_ctz(static_cast<unsigned>(quebras));
    }
#endif
    for (; p != end; ++p)
        if (*p == '\r' || *p == '\n') return p;
    return end;
}

// Decodes n bytes into o as Latin-1; false when they hold one of 0x80-0x9F, the only bytes
// whose Windows-1252 characters differ (o then holds Latin-1 and must be decoded again).
bool latin1(const char *p, qsizetype n, char16_t *o)
{
    bool so = true;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), topo = _mm_set1_epi8(static_cast<char>(0xE0)),
                  c80 = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i proprios = zero;
    for (; n >= 16; n -= 16, p += 16, o += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        proprios = _mm_or_si128(proprios, _mm_cmpeq_epi8(_mm_and_si128(v, topo), c80));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
    }
    so = _mm_movemask_epi8(proprios) == 0;
#endif
    for (; n > 0; --n, ++p, ++o) {
        const auto c = static_cast<unsigned char>(*p);
        if ((c & 0xE0) == 0x80) so = false;
        *o = c;
    }
    return so;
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

bool temMarcaUnicode(QByteArrayView bytes)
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
// that its LF is not taken for an empty line; `resto` the start of a line the block cut.
//
// The block is decoded a piece at a time (a few hundred lines, each piece ending after a line
// break) into memory that the piece's lines share, each line viewing its part and holding a
// reference to the whole: no allocation per line, and a piece is freed once the reader has let
// go of its last line. Pieces this small come from memory the process already uses; larger ones
// would be new memory mapped for each file. Each line's text ends in a null where its break was,
// as the text of every QString does.
void linhas1252(
    QByteArrayView bytes, QString &resto, bool &cr, QStringList &lines, const Tabela1252 &t)
{
    constexpr qsizetype kPedaco = 16 * 1024;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    if (cr && p != end && *p == '\n') ++p;
    cr = false;
    while (p != end) {
        const char *fim = end;
        if (end - p > kPedaco) {
            const char *q = proximaQuebra(p + kPedaco, end);
            if (q != end) fim = q + 1 + (*q == '\r' && q + 1 != end && q[1] == '\n');
        }
        const char *const inicio = p;
        const qsizetype n = fim - inicio;
        auto [dados, texto] = QTypedArrayData<char16_t>::allocate(n + 1);
        if (!dados) qBadAlloc();
        const QStringPrivate pedaco(dados, texto); // the piece's own reference, until it is read
        if (!latin1(inicio, n, texto))
            for (qsizetype i = 0; i < n; ++i)
                texto[i] = t.de[static_cast<unsigned char>(inicio[i])];
        texto[n] = 0;
        for (;;) {
            const char *q = proximaQuebra(p, fim);
            char16_t *const linha = texto + (p - inicio);
            if (q == fim) {
                if (p != fim) resto += QStringView(linha, fim - p);
                break;
            }
            texto[q - inicio] = 0;
            if (resto.isEmpty()) {
                dados->ref();
                lines.emplace_back(QStringPrivate(dados, linha, q - p));
            } else {
                resto += QStringView(linha, q - p);
                lines << std::move(resto);
                resto = QString();
            }
            if (*q == '\r') {
                if (q + 1 == end)
                    cr = true;
                else if (q[1] == '\n')
                    ++q;
            }
            p = q + 1;
        }
        p = fim;
    }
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
    // One block read into again and again: a new one each time would be new memory to map.
    constexpr qsizetype kBloco = 1 << 20;
    QByteArray bloco(kBloco, Qt::Uninitialized);
    const auto ler = [&] { return std::max<qint64>(device.read(bloco.data(), kBloco), 0); };
    qint64 n = ler();
    const Tabela1252 &t = tabela1252();
    if (temMarcaUnicode(QByteArrayView(bloco.constData(), n)) || !t.valida)
        return decodeLines(bloco.first(n) + device.readAll());
    QStringList lines;
    QString resto;
    bool cr = false;
    while (n > 0) {
        linhas1252(QByteArrayView(bloco.constData(), n), resto, cr, lines, t);
        n = ler();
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

// The answers of the banks that have no file layout.
const ArquivosBanco kSemArquivos = {
    [](const Banco &, TbsCobranca &, QStringList &) { return false; },
    [](const Banco &, TbsCobranca &, QStringList &) { return false; },
};

const ArquivosBanco kArquivosIndisponiveis = {
    [](const Banco &banco, TbsCobranca &, QStringList &) -> bool {
        throw EBoletoError(
            u"Geração de arquivo remessa não está disponível para o banco %1 - %2"_s.arg(
                banco.Codigo(), banco.Nome()));
    },
    [](const Banco &banco, TbsCobranca &, QStringList &) -> bool {
        throw EBoletoError(
            u"Processamento de arquivo retorno não está disponível para o banco %1 - %2"_s.arg(
                banco.Codigo(), banco.Nome()));
    },
};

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
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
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
