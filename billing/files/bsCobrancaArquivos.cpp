// The batch's files: remittance writing, return reading and the text report.
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobRegras_p.h"
#include "billing/banks/bsCobranca.h"
#include "billing/files/Cnab400.h"
#include "billing/files/CodigosArquivo.h"

#include "net/FailureText.h"

#include "text/CodePage.h"
#include "text/FixedWidth.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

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

// The next CR or LF from p, end when none. glibc's memchr reads with the widest vectors the
// processor has; the search for LF goes a window at a time, so that a file whose lines end at a
// lone CR is not read to its end for every line.
const char *proximaQuebra(const char *p, const char *const end)
{
    constexpr qsizetype kJanela = 1024;
    while (p != end) {
        const char *const fim = end - p > kJanela ? p + kJanela : end;
        const auto *lf
            = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(fim - p)));
        const char *const limite = lf ? lf : fim;
        if (const auto *cr
            = static_cast<const char *>(std::memchr(p, '\r', static_cast<size_t>(limite - p))))
            return cr;
        if (lf) return lf;
        p = fim;
    }
    return end;
}

// Decodes n bytes into o as Latin-1; false when they hold one of 0x80-0x9F, the only bytes
// whose Windows-1252 characters differ (o then holds Latin-1 and must be decoded again). A plain
// loop, which the compiler vectorises (the file's build options).
bool latin1(const char *p, qsizetype n, char16_t *o)
{
    unsigned char proprios = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        proprios |= static_cast<unsigned char>((c & 0xE0) == 0x80);
        o[i] = c;
    }
    return proprios == 0;
}

// The length of a line limited to `limite`: a longer one is kept to limite + 1 characters, so
// that its reader sees it is too long.
qsizetype cortada(qsizetype n, qsizetype limite)
{
    return std::min(n, limite + 1);
}

// The lines of a return file, one at a time (lines end at CR LF, LF or CR; a last line without
// its break counts). The file is read a megabyte at a time into one block that serves again, and
// each line is decoded from it (Windows-1252) into the caller's string, whose memory serves again
// when the caller keeps it to itself: reading a file takes no memory that grows with it. A
// byte-order mark selects UTF-8 or UTF-16, decoded a block at a time too. A line longer than the
// limit is handed over cut to one character past it, and the rest of it is passed over unread
// into memory: no line, however long, is held whole. The end-of-file mark of DOS-era systems
// (0x1A) is no character of the file's last line: at the file's very end, or just before its last
// line end, it is left out.
class LinhasRetorno {
public:
    static constexpr qsizetype kSemLimite = std::numeric_limits<qsizetype>::max() / 2;

    explicit LinhasRetorno(QIODevice &device, qsizetype limite = kSemLimite)
        : m_device(device)
        , m_bloco(kBloco, Qt::Uninitialized)
    {
        limitar(limite);
        const qint64 n = ler();
        const QByteArrayView inicio(m_bloco.constData(), n);
        if (inicio.startsWith("\xEF\xBB\xBF")) {
            m_decodificador = QStringDecoder(QStringConverter::Utf8);
            m_p += 3;
        } else if (inicio.startsWith("\xFF\xFE")) {
            m_decodificador = QStringDecoder(QStringConverter::Utf16LE);
            m_p += 2;
        } else if (inicio.startsWith("\xFE\xFF")) {
            m_decodificador = QStringDecoder(QStringConverter::Utf16BE);
            m_p += 2;
        }
        m_texto = m_decodificador.isValid() || !tabela1252().valida;
    }

    // The lines after this one are cut past `limite` characters. The lines are read one
    // character further, so that a line of one past the limit whose last is the end-of-file
    // mark is told from a longer one.
    void limitar(qsizetype limite)
    {
        m_corte = limite;
        m_limite = limite + 1;
    }

    // The next line into `linha`; false after the last.
    bool proxima(QString &linha)
    {
        if (m_temSeguinte) {
            linha.swap(m_seguinte);
            m_temSeguinte = false;
        } else if (!bruta(linha)) {
            return false;
        }
        if (linha.size() > m_corte + 1) {
            linha.truncate(m_corte + 1);
        } else if (!linha.isEmpty() && linha.back() == u'\x1A') {
            // The mark ends the file when no line follows it.
            m_temSeguinte = bruta(m_seguinte);
            if (!m_temSeguinte) linha.chop(1);
        }
        return true;
    }

private:
    // The next line as the file holds it, cut past m_limite.
    bool bruta(QString &linha)
    {
        if (m_texto) return proximaDoTexto(linha);
        for (;;) {
            if (m_p == m_fim) {
                if (ler() == 0) {
                    const bool resta = !m_resto.isEmpty() && !m_pular;
                    if (resta) decodificar(m_resto.constData(), m_resto.size(), linha);
                    m_resto.clear(); // a last line without its break
                    m_pular = false;
                    return resta;
                }
                // A CR ended the previous block: the LF that follows it is not an empty line.
                if (m_cr && *m_p == '\n') ++m_p;
                m_cr = false;
                continue;
            }
            const char *q = proximaQuebra(m_p, m_fim);
            if (m_pular) { // the rest of a line cut at the limit
                m_p = q == m_fim ? q : depoisDaQuebra(q);
                m_pular = q == m_fim;
                continue;
            }
            if (q == m_fim) { // the block cut the line
                m_resto.append(m_p, cortada(m_fim - m_p, m_limite - m_resto.size()));
                m_p = m_fim;
                if (m_resto.size() > m_limite) {
                    decodificar(m_resto.constData(), m_resto.size(), linha);
                    m_resto.clear();
                    m_pular = true;
                    return true;
                }
                continue;
            }
            if (m_resto.isEmpty()) {
                decodificar(m_p, cortada(q - m_p, m_limite), linha);
            } else {
                m_resto.append(m_p, cortada(q - m_p, m_limite - m_resto.size()));
                decodificar(m_resto.constData(), m_resto.size(), linha);
                m_resto.clear();
            }
            m_p = depoisDaQuebra(q);
            return true;
        }
    }

    static constexpr qsizetype kBloco = 1 << 20;

    qint64 ler()
    {
        const qint64 n = std::max<qint64>(m_device.read(m_bloco.data(), kBloco), 0);
        m_p = m_bloco.constData();
        m_fim = m_p + n;
        return n;
    }

    // Past the break at q: CR LF is one break, also when the block ends between the two.
    const char *depoisDaQuebra(const char *q)
    {
        if (*q == '\r') {
            if (q + 1 == m_fim)
                m_cr = true;
            else if (q[1] == '\n')
                ++q;
        }
        return q + 1;
    }

    static void decodificar(const char *p, qsizetype n, QString &linha)
    {
        linha.resize(n);
        char16_t *const o = reinterpret_cast<char16_t *>(linha.data());
        if (!latin1(p, n, o)) {
            const Tabela1252 &t = tabela1252();
            for (qsizetype i = 0; i < n; ++i)
                o[i] = t.de[static_cast<unsigned char>(p[i])];
        }
    }

    // The next block's text after what is left of the last one; false at the end of the file.
    bool decodificarBloco()
    {
        if (m_p == m_fim && ler() == 0) return false;
        const QByteArrayView bytes(m_p, m_fim - m_p);
        m_p = m_fim;
        if (m_decodificador.isValid())
            m_pendente += m_decodificador.decode(bytes);
        else // Windows-1252: a character per byte, so a block ends between two characters
            m_pendente += text::fromWindows1252(bytes.toByteArray());
        return true;
    }

    bool proximaDoTexto(QString &linha)
    {
        for (;;) {
            const qsizetype n = m_pendente.size();
            const char16_t *const t = reinterpret_cast<const char16_t *>(m_pendente.constData());
            qsizetype q = m_pos;
            while (q < n && t[q] != u'\r' && t[q] != u'\n')
                ++q;
            // A CR that ends the text decoded so far may be the first half of a CR LF.
            if (q < n && (t[q] == u'\n' || q + 1 < n || m_fimDoTexto)) {
                if (!m_pular)
                    linha = QStringView(t + m_pos, cortada(q - m_pos, m_limite)).toString();
                const bool pulada = std::exchange(m_pular, false);
                if (t[q] == u'\r' && q + 1 < n && t[q + 1] == u'\n') ++q;
                m_pos = q + 1;
                if (pulada) continue;
                return true;
            }
            if (m_fimDoTexto) { // a last line without its break
                const bool resta = q > m_pos && !m_pular;
                if (resta) linha = QStringView(t + m_pos, cortada(q - m_pos, m_limite)).toString();
                m_pular = false;
                m_pos = n;
                return resta;
            }
            bool cortou = false;
            if (!m_pular && q - m_pos > m_limite) {
                linha = QStringView(t + m_pos, m_limite + 1).toString();
                m_pular = cortou = true;
            }
            // Of a line passed over, what was scanned goes (a CR at the end stays); a line's
            // start waits for its rest.
            m_pendente.remove(0, m_pular ? q : m_pos);
            m_pos = 0;
            if (!decodificarBloco()) m_fimDoTexto = true;
            if (cortou) return true;
        }
    }

    QIODevice &m_device;
    QByteArray m_bloco;
    const char *m_p = nullptr;
    const char *m_fim = nullptr;
    qsizetype m_corte = kSemLimite;  // the caller's limit
    qsizetype m_limite = kSemLimite; // the reading's, one further
    QString m_seguinte; // a line read ahead, after one that ends with the end-of-file mark
    bool m_temSeguinte = false;
    QByteArray m_resto;   // the start of a line that the block cut
    bool m_cr = false;    // the block ended in a CR
    bool m_pular = false; // the rest of a line cut at the limit is passed over
    // A byte-order mark's encoding, or a code-page table that could not be taken: the text is
    // decoded a block at a time and its lines are found in it.
    bool m_texto = false;
    QStringDecoder m_decodificador;
    QString m_pendente; // text decoded and not yet handed over, from m_pos
    qsizetype m_pos = 0;
    bool m_fimDoTexto = false;
};

// The widest record of any layout (CNAB 400's).
constexpr qsizetype kMaiorRegistro = 400;

// The bank's return read by its layout's reader (False when it reads none): `primeiras` (the
// lines read to tell the layout and the bank), then each line `proxima` gives, handed over as it
// is read. A file the reader refuses is refused whole: the batch keeps no slip of it.
template<typename Proxima>
bool lerRetorno(
    const Banco &banco, TbsCobranca &c, std::span<const QString> primeiras, Proxima proxima)
{
    const std::unique_ptr<LeitorRetorno> leitor = banco.arquivos.LerRetorno(banco, c);
    if (!leitor) return false;
    try {
        int i = 0;
        for (const QString &l : primeiras)
            leitor->linha(i++, l);
        QString linha;
        while (proxima(linha))
            leitor->linha(i++, linha);
        leitor->fim(i);
    } catch (...) {
        c.Titulos.Clear();
        throw;
    }
    return true;
}

} // namespace

QStringList readLines(QIODevice &device)
{
    LinhasRetorno fonte(device);
    QStringList lines;
    QString linha;
    while (fonte.proxima(linha)) {
        lines << std::move(linha);
        linha = QString();
    }
    return lines;
}

QStringList decodeLines(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readLines(buffer);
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

bool LerRetornoDasLinhas(const Banco &banco, TbsCobranca &ACobranca, const QStringList &Retorno)
{
    qsizetype i = 0;
    return lerRetorno(banco, ACobranca, {}, [&](QString &linha) {
        if (i == Retorno.size()) return false;
        linha = Retorno[i++];
        return true;
    });
}

// The answers of the banks that have no file layout.
const ArquivosBanco kSemArquivos = {
    [](const Banco &, TbsCobranca &, QStringList &) { return false; },
    [](const Banco &, TbsCobranca &) { return std::unique_ptr<LeitorRetorno>(); },
};

const ArquivosBanco kArquivosIndisponiveis = {
    [](const Banco &banco, TbsCobranca &, QStringList &) -> bool {
        throw EBoletoError(
            u"Geração de arquivo remessa não está disponível para o banco %1 - %2"_s.arg(
                banco.Codigo(), banco.Nome()));
    },
    [](const Banco &banco, TbsCobranca &) -> std::unique_ptr<LeitorRetorno> {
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
    // The lines are handed to the bank's reader as they are read: the file's lines are never
    // held all at once, and no line is read whole past the widest record. The first three tell
    // whether there is a return, its layout and its bank.
    billing::LinhasRetorno fonte(file, billing::kMaiorRegistro);
    std::array<QString, 3> primeiras;
    int lidas = 0;
    const QString outro
        = NomeArquivo + u" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"_s;
    bool cortada = false; // a line past every layout's record: nothing after it is read
    while (!cortada && lidas < 3 && fonte.proxima(primeiras[static_cast<std::size_t>(lidas)])) {
        cortada = primeiras[static_cast<std::size_t>(lidas)].size() > billing::kMaiorRegistro;
        // Such a first line is refused as soon as it is seen, not read to its end (a file of
        // one line of a gigabyte is no return either); a later one is its reader's to refuse.
        if (cortada && lidas == 0) {
            LayoutArquivo = TLayoutArquivo::laOutro;
            throw EBoletoError(outro);
        }
        ++lidas;
    }
    if (lidas < 3 && !cortada) return false;
    const std::span<const QString> lidasAgora(primeiras.data(), std::size_t(lidas));

    const QString &primeira = primeiras[0];
    QString codigo;
    if (primeira.size() == 240) {
        LayoutArquivo = TLayoutArquivo::laCNAB240;
        if (primeira[142] != u'2')
            throw EBoletoError(
                NomeArquivo + u" não é um arquivo de retorno de cobrança com layout CNAB240"_s);
        codigo = primeira.left(3);
    } else if (primeira.size() == 400) {
        LayoutArquivo = TLayoutArquivo::laCNAB400;
        if (!primeira.startsWith(billing::cnab400::kRetorno))
            throw EBoletoError(
                NomeArquivo + u" não é um arquivo de retorno de cobrança com layout CNAB400"_s);
        const text::Campo &banco = billing::cnab400::kBancoRetorno;
        codigo = primeira.mid(banco.de - 1, banco.ate - banco.de + 1);
    } else {
        LayoutArquivo = TLayoutArquivo::laOutro;
        throw EBoletoError(outro);
    }
    TipoMovimento = TTipoMovimento::tmRetorno;
    const auto op
        = billing::bankOperation<billing::LerRetornoOp>(codigo, codigo, billing::BankOp::LerRetorno,
            kSemClasse, u"O processamento de arquivo retorno do banco %1 não está disponível");
    const billing::Banco *banco = billing::findBankClassOfCode(codigo)->banco;
    try {
        if (!banco) { // a class of its own, not of the bank table: it reads a list of lines
            QStringList retorno;
            QString linha;
            for (qsizetype i = 0;; ++i) {
                if (i < lidas)
                    linha = primeiras[std::size_t(i)];
                else if (!fonte.proxima(linha))
                    break;
                if (linha.size() > billing::kMaiorRegistro)
                    throw EBoletoError(
                        u"Arquivo %1, linha %2: o registro tem mais caracteres do "
                        u"que os %3 do maior layout"_s.arg(NomeArquivo, QString::number(i + 1),
                            QString::number(billing::kMaiorRegistro)));
                retorno << std::exchange(linha, QString());
            }
            return op(*this, retorno);
        }
        // Every line after the first is a record as wide as the first.
        fonte.limitar(primeira.size());
        return billing::lerRetorno(
            *banco, *this, lidasAgora, [&fonte](QString &linha) { return fonte.proxima(linha); });
    } catch (const text::RecordError &e) {
        throw EBoletoError(e.message());
    }
}

// ---------------------------------------------------------------------------------------------
// Report

namespace {

// What the report says of each occurrence.
constexpr billing::CodigoDe<TTipoOcorrencia> kOcorrencias[] = {
    { TTipoOcorrencia::toRemessaRegistrar, u"Registrar o título no banco" },
    { TTipoOcorrencia::toRemessaBaixar, u"Baixar o título no banco" },
    { TTipoOcorrencia::toRemessaDebitarEmConta, u"Debitar em conta" },
    { TTipoOcorrencia::toRemessaConcederAbatimento, u"Conceder abatimento" },
    { TTipoOcorrencia::toRemessaCancelarAbatimento, u"Cancelar abatimento" },
    { TTipoOcorrencia::toRemessaConcederDesconto, u"Conceder desconto" },
    { TTipoOcorrencia::toRemessaCancelarDesconto, u"Cancelar desconto" },
    { TTipoOcorrencia::toRemessaAlterarVencimento, u"Alterar vencimento" },
    { TTipoOcorrencia::toRemessaProtestar, u"Protestar o título" },
    { TTipoOcorrencia::toRemessaCancelarInstrucaoProtesto, u"Cancelar instrução de protesto" },
    { TTipoOcorrencia::toRemessaDispensarJuros, u"Dispensar juros" },
    { TTipoOcorrencia::toRemessaAlterarNomeEnderecoSacado, u"Alterar nome e endereço do sacado" },
    { TTipoOcorrencia::toRemessaOutrasOcorrencias, u"Outras ocorrências de remessa" },
    { TTipoOcorrencia::toRetornoRegistroConfirmado, u"Registro do título foi confirmado" },
    { TTipoOcorrencia::toRetornoRegistroRecusado, u"Registro do título foi recusado" },
    { TTipoOcorrencia::toRetornoComandoRecusado, u"Comando recusado" },
    { TTipoOcorrencia::toRetornoLiquidado, u"O título foi liquidado" },
    { TTipoOcorrencia::toRetornoBaixado, u"O título foi baixado" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoBaixar,
        u"Recebimento de instrução para baixar título" },
    { TTipoOcorrencia::toRetornoBaixaOuLiquidacaoEstornada, u"Baixa / liquidação estornada" },
    { TTipoOcorrencia::toRetornoTituloEmSer, u"Título em ser" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoConcederAbatimento,
        u"Recebimento de instrução para conceder abatimento" },
    { TTipoOcorrencia::toRetornoAbatimentoConcedido, u"Abatimento concedido" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoCancelarAbatimento,
        u"Recebimento de instrução para cancelar abatimento" },
    { TTipoOcorrencia::toRetornoAbatimentoCancelado, u"Abatimento cancelado" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoConcederDesconto,
        u"Recebimento de instrução para conceder desconto" },
    { TTipoOcorrencia::toRetornoDescontoConcedido, u"Desconto concedido" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoCancelarDesconto,
        u"Recebimento de instrução para cancelar desconto" },
    { TTipoOcorrencia::toRetornoDescontoCancelado, u"Desconto cancelado" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoAlterarDados,
        u"Recebimento de instrução para alterar dados" },
    { TTipoOcorrencia::toRetornoDadosAlterados, u"Dados alterados" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoAlterarVencimento,
        u"Recebimento de instrução para alterar vencimento" },
    { TTipoOcorrencia::toRetornoVencimentoAlterado, u"Vencimento alterado" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoProtestar,
        u"Recebimento de instrução para protestar título" },
    { TTipoOcorrencia::toRetornoProtestado, u"Título protestado" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoSustarProtesto,
        u"Recebimento de instrução para sustar protesto" },
    { TTipoOcorrencia::toRetornoProtestoSustado, u"Protesto sustado" },
    { TTipoOcorrencia::toRetornoDebitoEmConta, u"Debitado em conta" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoAlterarNomeSacado,
        u"Recebimento de instrução para alterar nome do sacado" },
    { TTipoOcorrencia::toRetornoNomeSacadoAlterado, u"Nome do sacado alterado" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
        u"Recebimento instrução para alterar endereço do sacado" },
    { TTipoOcorrencia::toRetornoEnderecoSacadoAlterado, u"Endereço do sacado alterado" },
    { TTipoOcorrencia::toRetornoEncaminhadoACartorio, u"Título encaminhado para cartório" },
    { TTipoOcorrencia::toRetornoRetiradoDeCartorio, u"Título retirado do cartório" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoDispensarJuros,
        u"Recebimento de instrucão para dispensar juros" }, // the product's spelling
    { TTipoOcorrencia::toRetornoJurosDispensados, u"Juros dispensados" },
    { TTipoOcorrencia::toRetornoManutencaoTituloVencido, u"Manutenção de título vencido" },
    { TTipoOcorrencia::toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
        u"Recebimento de instrução para alterar tipo de cobrança" },
    { TTipoOcorrencia::toRetornoTipoCobrancaAlterado, u"Tipo de cobrança alterado" },
    { TTipoOcorrencia::toRetornoDespesasProtesto, u"Despesas com protesto" },
    { TTipoOcorrencia::toRetornoDespesasSustacaoProtesto, u"Despesas com sustação de protesto" },
    { TTipoOcorrencia::toRetornoProtestoOuSustacaoEstornado, u"Protesto ou sustação estornado" },
    { TTipoOcorrencia::toRetornoDebitoTarifas, u"Débito de tarifas" },
    { TTipoOcorrencia::toRetornoOutrasOcorrencias, u"Outra ocorrência de retorno" },
};

QString ocorrencia(TTipoOcorrencia t)
{
    const char16_t *texto = billing::codigoDe(std::span(kOcorrencias), t);
    return QString::fromUtf16(texto ? texto : u"Outra ocorrência não identificada");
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
