// The one CNAB 400 writer and reader, over any layout's tables (Cnab400.h).
#include "billing/files/Cnab400.h"

#include <QVarLengthArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace billing::cnab400 {
namespace {

QString data(DayCount d, int largura)
{
    // The field's width picks the format: 8 places take the four-digit year, any other width the
    // two-digit one.
    return CampoData(d, largura == 8 ? u"ddmmyyyy"_s : u"ddmmyy"_s);
}

QString inscricao(TTipoInscricao t)
{
    return CodigoInscricao(t, u"01"_s, u"02"_s, u"03"_s);
}

QString ocorrencia(const Layout &layout, const TbsTitulo &t)
{
    // Unlike the species below, an occurrence has no fallback code: it tells the bank what to do
    // with the slip, so a missing row ends in OcorrenciaInvalida.
    const char16_t *codigo = codigoDe(layout.ocorrencias, t.TipoOcorrencia);
    if (!codigo) OcorrenciaInvalida(t);
    return QString::fromUtf16(codigo);
}

QString especie(const Layout &layout, TEspecieDocumento e)
{
    const char16_t *codigo = codigoDe(layout.especies, e);
    return QString::fromUtf16(codigo ? codigo : layout.outraEspecie);
}

// The value of field `c` of the slip `t` (for the header: the first slip) into the record.
void escrever(text::RecordWriter &r, const Layout &layout, const CampoRemessa &c,
    const TbsCobranca &cob, const TbsTitulo &t, int sequencia)
{
    const TbsCedente &ced = t.Cedente();
    const TbsContaBancaria &a = ced.ContaBancaria();
    const TbsPessoa &s = t.Sacado;
    const int largura = c.campo.width;
    // Each source but Nada hands the writer exactly one value. The writer takes values by
    // position, not by name, so a second value or a missing one would shift the rest of the
    // record.
    switch (c.de) {
    case De::Nada:
        return;
    case De::DataArquivo:
        r << data(cob.DataArquivo, largura);
        return;
    case De::NumeroArquivo:
        r << cob.NumeroArquivo;
        return;
    case De::InscricaoCedente:
        r << inscricao(ced.TipoInscricao);
        return;
    case De::CpfCnpjCedente:
        r << ced.NumeroCPFCGC;
        return;
    case De::NomeCedente:
        r << ced.Nome;
        return;
    case De::Agencia:
        r << a.CodigoAgencia;
        return;
    case De::Conta:
        r << a.NumeroConta;
        return;
    case De::DigitoConta:
        r << a.DigitoConta;
        return;
    case De::CodigoBanco:
        r << a.Banco.Codigo();
        return;
    case De::NomeBanco:
        r << a.Banco.Nome();
        return;
    case De::SeuNumero:
        r << t.SeuNumero;
        return;
    case De::NossoNumero:
        r << t.NossoNumero;
        return;
    case De::DigitoNossoNumero:
        r << t.DigitoNossoNumero();
        return;
    case De::Carteira:
        r << t.Carteira;
        return;
    case De::Ocorrencia:
        r << ocorrencia(layout, t);
        return;
    case De::NumeroDocumento:
        r << t.NumeroDocumento;
        return;
    case De::Vencimento:
        r << data(t.DataVencimento, largura);
        return;
    case De::Valor:
        r << CampoValor(t.ValorDocumento, largura, t);
        return;
    case De::Especie:
        r << especie(layout, t.EspecieDocumento);
        return;
    case De::Aceite:
        r << (t.AceiteDocumento == TAceiteDocumento::adSim ? u"A" : u"N");
        return;
    case De::Emissao:
        r << data(t.DataDocumento, largura);
        return;
    case De::Juros:
        r << CampoValor(t.ValorMoraJuros, largura, t);
        return;
    case De::DataDesconto:
        r << data(t.DataDesconto, largura);
        return;
    case De::Desconto:
        r << CampoValor(t.ValorDesconto, largura, t);
        return;
    case De::IOF:
        r << CampoValor(t.ValorIOF, largura, t);
        return;
    case De::Abatimento:
        r << CampoValor(t.ValorAbatimento, largura, t);
        return;
    case De::Instrucoes:
        r << InstrucoesTexto(t);
        return;
    case De::InscricaoSacado:
        r << inscricao(s.TipoInscricao);
        return;
    case De::CpfCnpjSacado:
        r << s.NumeroCPFCGC;
        return;
    case De::NomeSacado:
        r << s.Nome;
        return;
    case De::EnderecoSacado:
        r << EnderecoSacado(s);
        return;
    case De::Bairro:
        r << s.Endereco().Bairro;
        return;
    case De::CEP:
        r << s.Endereco().CEP.str();
        return;
    case De::Cidade:
        r << s.Endereco().Cidade;
        return;
    case De::UF:
        r << s.Endereco().Estado.str();
        return;
    case De::Sequencia:
        r << sequencia;
        return;
    }
}

// A record type's fields, as the record writer takes them.
class Registro {
public:
    // Splits off the text::Field half of each row, since the record writer knows nothing of De.
    // The rows themselves stay in the layout's table, which has to outlive this object.
    Registro(const char *nome, std::span<const CampoRemessa> campos)
        : m_campos(campos)
    {
        for (const CampoRemessa &c : campos)
            m_tabela.append(c.campo);
        // Set only after the last append: the span points into m_tabela, whose storage moves to
        // the heap when a record has more than 64 fields.
        m_layout = { nome, 400, std::span<const text::Field>(m_tabela.data(), m_tabela.size()) };
    }
    // A copy's m_layout would still point into the original's m_tabela.
    Registro(const Registro &) = delete;
    Registro &operator=(const Registro &) = delete;

    QString escrito(
        const Layout &layout, const TbsCobranca &c, const TbsTitulo &t, int sequencia) const
    {
        // A new writer for each record, so one Registro serves every slip of the batch.
        text::RecordWriter r(m_layout);
        // The same order as m_tabela, which is what pairs each value with its field.
        for (const CampoRemessa &campo : m_campos)
            escrever(r, layout, campo, c, t, sequencia);
        return r.finish();
    }

private:
    std::span<const CampoRemessa> m_campos;
    QVarLengthArray<text::Field, 64> m_tabela;
    text::Layout m_layout {};
};

// clang-format off
constexpr text::Field kTrailer[] = {
    text::constant("registro", u"9"),
    text::blanks(393),
    text::numeric("sequência", 6),
};
// clang-format on
static_assert(text::widthOf(kTrailer) == 400);
// 1 + 393 + 6 places: the sequence lands at 395-400, where the return's records carry theirs too.
constexpr text::Layout kLayoutTrailer { "trailer CNAB400", 400, kTrailer };

// The assignor that consecutive entries carry alike is held once, as the CNAB 240 reader holds
// the header's, and every slip holds it until one of them writes to it.
// `chave` views the entry's assignor fields; `preencher(cedente)` fills a new assignor when they
// differ from the entry before.
class CedenteRepetido {
public:
    // Compares with the previous entry alone: assignors A, A, B, A build three models, the last A
    // a new one. That suits a file whose entries come grouped and needs no table of the assignors
    // seen.
    template<typename Preencher> void aplicar(TbsTitulo &t, QStringView chave, Preencher preencher)
    {
        if (!m_modelo || chave != m_chave) {
            // A new model and not a rewrite of the old one, whose assignor the earlier slips
            // share.
            m_modelo = std::make_unique<TbsTitulo>();
            preencher(m_modelo->Cedente());
            // Copied, because `chave` views the text of a line that need not last until the next
            // one.
            m_chave = chave.toString();
        }
        t.PartilharCedente(*m_modelo);
    }

private:
    std::unique_ptr<TbsTitulo> m_modelo;
    QString m_chave;
};

bool doCedente(Para p)
{
    // Relies on the order of Para: the assignor's members come first and DigitoCodigoCedente is
    // the last of them. One added after it would be taken for a slip's field and passed to
    // titulo(), which ignores it.
    return p <= Para::DigitoCodigoCedente;
}

// The return read a line at a time: the header (the first line), then every entry line (a
// detail starting with "1") into a new slip, which then joins the batch, up to the trailer. Each
// line is held to the return's structure before it is read; the header first shows whether the
// file is a return of this bank at all. The batch is emptied first.
class Leitor final : public LeitorRetorno {
public:
    Leitor(const Layout &layout, const Banco &banco, TbsCobranca &cobranca)
        : m_layout(layout)
        , m_banco(banco)
        , m_cobranca(cobranca)
        , m_valorEstrutura(estruturaDe(layout))
        , m_estrutura(m_valorEstrutura, cobranca.NomeArquivo)
    {
        // Done on construction, so even a file refused at its first line leaves none of the
        // batch's former slips.
        cobranca.Titulos.Clear();
        // The assignor's fields, from the first to the last, tell one entry's from the one's
        // before.
        m_chave = { "cedente", 400, 1 };
        // The key starts as the inverted range 400-1, which the first assignor field replaces.
        // Fields at 2-3 and 18-30 give 2-30. Whatever lies between them is compared too, so a
        // difference there costs one more model but never mixes two assignors.
        for (const CampoRetorno &c : layout.entrada) {
            if (!doCedente(c.para)) continue;
            m_chave.de = std::min(m_chave.de, c.campo.de);
            m_chave.ate = std::max(m_chave.ate, c.campo.ate);
        }
    }

    void linha(int indice, QStringView texto) override
    {
        // The header is identified before its structure is checked, so a file of another kind is
        // told that it is no return of this bank, not that its length or record type is wrong.
        if (indice == 0) {
            cabecalho(texto);
            m_estrutura.linha(indice, texto);
            return;
        }
        // The structure check stands first in the condition because it has to see every line: it
        // counts the trailer and the details that are not entries, and the later sequence and
        // totals depend on those counts.
        if (m_estrutura.linha(indice, texto) != Papel::Detalhe || !texto.startsWith(u'1')) return;
        const text::LinhaRetorno l(m_cobranca.NomeArquivo, indice + 1, texto, 400);
        auto t = std::make_unique<TbsTitulo>(); // nothing of the previous entry carries over
        entrada(l, *t);
        // The slip joins at the end, in file order, and only once it is fully read: an entry that
        // throws adds nothing, while those before it stay in the batch.
        m_cobranca.Titulos.Insert(m_cobranca.Titulos.Count(), std::move(t));
    }
    void fim(int linhas) override
    {
        // Asked first, since m_estrutura.fim() accepts a file in which no line was read.
        if (linhas == 0) RetornoVazio();
        m_estrutura.fim();
    }

private:
    // Places count from 1 and include both ends, so 47-76 is 30 characters.
    static constexpr text::Campo kNomeCedente { "nome do cedente", 47, 76 };
    static constexpr text::Campo kData { "data do arquivo", 95, 100 };

    void cabecalho(QStringView linha)
    {
        TbsCobranca &c = m_cobranca;
        // This check and the bank's work on the raw text, where startsWith and mid accept a line
        // of any length.
        if (!linha.startsWith(kRetorno))
            throw EBoletoError(c.NomeArquivo + QString::fromUtf16(m_layout.naoERetorno));
        // Place 77 is index 76 of the text.
        if (linha.mid(kBancoRetorno.de - 1, 3) != QStringView(m_banco.codigo))
            throw EBoletoError(RetornoDeOutroBanco(m_banco));
        const text::LinhaRetorno h(c.NomeArquivo, 1, linha, 400);
        // Kept for the entries: the assignor's name is read from the header, and entrada() puts it
        // into each new model.
        m_nomeCedente = h.aparado(kNomeCedente);
        c.DataArquivo = h.data(kData);
        c.NumeroArquivo = h.inteiro(m_layout.numeroArquivo);
    }

    void entrada(const text::LinhaRetorno &l, TbsTitulo &t)
    {
        // The function runs only when the key differs from the previous entry's; otherwise the
        // slip takes the assignor already built and these fields are not read again.
        m_cedente.aplicar(t, l.vista(m_chave), [&](TbsCedente &ced) {
            for (const CampoRetorno &c : m_layout.entrada)
                if (doCedente(c.para)) cedente(l, c, ced);
            // The bank comes from the reader's own Banco, which cabecalho() has matched with the
            // file.
            ced.ContaBancaria().Banco.setCodigo(m_banco.Codigo());
            ced.Nome = m_nomeCedente;
        });
        // A second pass over the same table, for the slip's own fields. Nothing here writes to the
        // assignor, so it stays shared.
        for (const CampoRetorno &c : m_layout.entrada)
            if (!doCedente(c.para)) titulo(l, c, t);
        t.Sacado.TipoInscricao = m_layout.inscricaoSacado;
    }

    static void cedente(const text::LinhaRetorno &l, const CampoRetorno &c, TbsCedente &ced)
    {
        TbsContaBancaria &a = ced.ContaBancaria();
        switch (c.para) {
        case Para::InscricaoCedente:
            ced.TipoInscricao = TipoInscricaoDe(l.vista(c.campo), u"01", u"02");
            return;
        case Para::CpfCnpjCedente:
            ced.NumeroCPFCGC = l.texto(c.campo);
            return;
        case Para::Agencia:
            a.CodigoAgencia = l.texto(c.campo);
            return;
        case Para::Conta:
            a.NumeroConta = l.texto(c.campo);
            return;
        case Para::DigitoConta:
            a.DigitoConta = l.texto(c.campo);
            return;
        case Para::CodigoCedente:
            ced.CodigoCedente = l.texto(c.campo);
            return;
        case Para::DigitoCodigoCedente:
            ced.DigitoCodigoCedente = l.texto(c.campo);
            return;
        default:
            return;
        }
    }

    void titulo(const text::LinhaRetorno &l, const CampoRetorno &c, TbsTitulo &t)
    {
        const text::Campo &f = c.campo;
        switch (c.para) {
        case Para::SeuNumero:
            t.SeuNumero = m_textos(l.vista(f));
            return;
        case Para::NossoNumero:
            t.NossoNumero = m_textos(l.vista(f));
            return;
        case Para::Carteira:
            t.Carteira = m_carteira(l.vista(f));
            return;
        case Para::Ocorrencia:
            // A code outside the layout's map does not stop the reading: the slip is kept with the
            // general occurrence.
            t.TipoOcorrencia = valorDe(m_layout.ocorrenciasRetorno, l.inteiro(f),
                TTipoOcorrencia::toRetornoOutrasOcorrencias);
            return;
        case Para::MotivoRejeicao:
            t.MotivoRejeicaoComando = m_motivo(l.vista(f));
            return;
        case Para::Valor:
            t.ValorDocumento = Valor(l, f);
            return;
        case Para::Especie:
            // Blanks are looked for before the number is read, so that an entry without a species
            // gives edOutros and does not depend on how inteiro() takes an empty field.
            t.EspecieDocumento = l.vista(f).trimmed().isEmpty()
                ? TEspecieDocumento::edOutros
                : valorDe(m_layout.especiesRetorno, l.inteiro(f), TEspecieDocumento::edOutros);
            return;
        case Para::Tarifa:
            t.ValorDespesaCobranca = Valor(l, f);
            return;
        // One row fills five members from fixed places, and the row's own field `f` is not read.
        // The 13 places 254-266, between discount and interest, are left out.
        case Para::Valores: {
            // clang-format off
            static constexpr text::Campo kIOF            { "IOF",             215, 227 };
            static constexpr text::Campo kAbatimento     { "abatimento",      228, 240 };
            static constexpr text::Campo kDesconto       { "desconto",        241, 253 };
            static constexpr text::Campo kJuros          { "juros",           267, 279 };
            static constexpr text::Campo kOutrosCreditos { "outros créditos", 280, 292 };
            // clang-format on
            t.ValorIOF = Valor(l, kIOF);
            t.ValorAbatimento = Valor(l, kAbatimento);
            t.ValorDesconto = Valor(l, kDesconto);
            t.ValorMoraJuros = Valor(l, kJuros);
            t.ValorOutrosCreditos = Valor(l, kOutrosCreditos);
            return;
        }
        case Para::DataCredito:
            t.DataCredito = Data(l, f);
            return;
        case Para::NomeSacado:
            t.Sacado.Nome = m_textos(l.vista(f));
            return;
        default:
            return;
        }
    }

    // The layout, the bank and the batch are held by reference and must outlive the reader.
    const Layout &m_layout;
    const Banco &m_banco;
    TbsCobranca &m_cobranca;
    // Declared before m_estrutura, which is constructed from it: members are built in the order of
    // declaration.
    const EstruturaRetorno m_valorEstrutura;
    LeituraEstrutura m_estrutura;
    text::Campo m_chave;
    QString m_nomeCedente;
    CedenteRepetido m_cedente;
    TextoRepetido m_carteira, m_motivo;
    TextosEmBlocos m_textos; // the entries' own texts
};

} // namespace

bool GerarRemessa(const Layout &layout, const Banco &banco, TbsCobranca &c, QStringList &Remessa)
{
    // Lines of an earlier run are dropped. When a slip is refused midway, the lines written before
    // it remain, so the list is a whole file only if the function returns.
    Remessa.clear();
    const TbsTituloList &titulos = c.Titulos;
    const TbsTitulo &primeiro = titulos[0]; // the driver never hands over an empty batch
    // Both field tables are built once and serve the whole batch.
    const Registro cabecalho("header CNAB400", layout.cabecalho);
    const Registro detalhe("detalhe CNAB400", layout.detalhe);
    Remessa << cabecalho.escrito(layout, c, primeiro, 1);
    for (int i = 0; i < titulos.Count(); ++i) {
        const TbsTitulo &t = titulos[i];
        // Checked slip by slip, just before the slip is written. The first slip has already given
        // the header its assignor by then.
        if (t.CodigoBancoCedente() != QStringView(banco.codigo))
            throw EBoletoError(
                u"Titulo não pertence ao banco %1 - %2"_s.arg(banco.Codigo(), banco.Nome()));
        // The header is record 1, so slip 0 is record 2: three slips take 2, 3 and 4.
        Remessa << detalhe.escrito(layout, c, t, i + 2);
    }
    // `+` binds tighter than `<<`, so the writer receives the sum: for three slips 5, the
    // trailer's own number.
    Remessa << (text::RecordWriter(kLayoutTrailer) << titulos.Count() + 2).finish();
    // The result is never false; a refusal arrives as an exception.
    return true;
}

std::unique_ptr<LeitorRetorno> LerRetorno(const Layout &layout, const Banco &banco, TbsCobranca &c)
{
    // No line is read yet, but constructing the reader has already emptied the batch.
    return std::make_unique<Leitor>(layout, banco, c);
}

} // namespace billing::cnab400
