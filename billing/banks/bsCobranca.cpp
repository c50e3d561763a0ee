#include "billing/banks/bsCobranca.h"

#include "billing/banks/BankRegistry.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A piece of text by 1-based position and length, clipped to the text (as the layouts count).
QString copia(const QString &s, qsizetype inicio, qsizetype tamanho)
{
    if (inicio < 1) inicio = 1;
    if (inicio > s.size() || tamanho <= 0) return QString();
    return s.mid(inicio - 1, tamanho);
}

const char16_t *const kPadroes[10] = { u"00110", u"10001", u"01001", u"11000", u"00101", u"10100",
    u"01100", u"00011", u"10010", u"01010" };

constexpr std::int64_t kMaiorValorCodigoBarra = 9'999'999'999; // cents in 10 digits

// A field of the typeable line into `o`: its N digits with their modulo-10 digit, a point after
// the fifth and a blank after it all. Returns where the next field goes. Digits are copied here
// by memcpy of a fixed size, which the compiler writes inline (std::copy calls memmove).
template<qsizetype N> char16_t *campoDaLinha(const char16_t *digitos, char16_t *o)
{
    const int dv = billing::DigitoModulo10(QStringView(digitos, N));
    std::memcpy(o, digitos, 5 * sizeof(char16_t));
    o[5] = u'.';
    std::memcpy(o + 6, digitos + 5, (N - 5) * sizeof(char16_t));
    o[N + 1] = char16_t(u'0' + dv);
    o[N + 2] = u' ';
    return o + N + 3;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Bank of an account

void TbsBanco::setCodigo(const QString &codigo)
{
    const QString c = FormatarCampo(codigo, 3, false, u'0');
    m_codigo = c == u"000"_s ? QString() : c;
}

QString TbsBanco::Digito() const
{
    return m_codigo.isEmpty() ? QString() : Modulo11(m_codigo, 9, false);
}

QString TbsBanco::Nome() const
{
    const QString codigo = FormatarCampo(m_codigo, 3, false, u'0');
    const auto op = billing::bankOperation<billing::GetNomeBancoOp>(codigo, codigo,
        billing::BankOp::GetNomeBanco, u"O banco %1 não está disponível",
        u"O nome do banco %1 não está disponível");
    return op();
}

// ---------------------------------------------------------------------------------------------
// Slip

QString TbsTitulo::CodigoBancoCedente() const
{
    // A code of three digits is its own lookup code: shared, not formatted again.
    const QString &c = Cedente().ContaBancaria().Banco.Codigo();
    if (c.size() == 3
        && std::all_of(c.begin(), c.end(), [](QChar d) { return d >= u'0' && d <= u'9'; }))
        return c;
    return FormatarCampo(c, 3, false, u'0');
}

QString TbsTitulo::CalcularDigitoNossoNumero() const
{
    const QString codigo = CodigoBancoCedente();
    const auto op = billing::bankOperation<billing::CalcularDigitoNossoNumeroOp>(codigo,
        billing::BankOp::CalcularDigitoNossoNumero,
        u"Os boletos para o banco %1 não estão disponíveis",
        u"O cálculo do dígito do nosso número para o banco %1 não está disponível");
    return op(*this);
}

void TbsTitulo::FormatarBoleto(QString &AAgenciaCodigoCedente, QString &ANossoNumero,
    QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco) const
{
    const QString codigo = CodigoBancoCedente();
    const auto op = billing::bankOperation<billing::FormatarBoletoOp>(codigo,
        billing::BankOp::FormatarBoleto, u"Os boletos para o banco %1 não estão disponíveis",
        u"A impressão de boletos do banco %1 não está disponível");
    op(*this, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
}

namespace billing {

QString codigoBarras(
    QStringView banco, std::uint32_t fator, std::uint64_t centavos, QStringView campoLivre)
{
    // The 43 characters before the general digit, written in place: bank, currency, factor,
    // value, free field; five zeros after them, of weight 0, make a whole number of vector steps
    // for the sum below.
    char16_t semDigito[48];
    std::memcpy(semDigito, banco.utf16(), 3 * sizeof(char16_t));
    semDigito[3] = u'9';
    // Two digits a step from a table, at most five digits at a time, in 32 bits.
    static constexpr auto kPares = [] {
        std::array<std::array<char16_t, 2>, 100> t {};
        for (int i = 0; i < 100; ++i)
            t[std::size_t(i)] = { char16_t(u'0' + i / 10), char16_t(u'0' + i % 10) };
        return t;
    }();
    const auto decimal = [&semDigito](qsizetype de, qsizetype largura, std::uint32_t v) {
        qsizetype k = de + largura;
        for (; k - de >= 2; k -= 2, v /= 100)
            std::memcpy(semDigito + k - 2, kPares[v % 100].data(), 2 * sizeof(char16_t));
        if (k > de) semDigito[de] = char16_t(u'0' + v % 10);
    };
    decimal(4, 4, fator % 10'000); // its last four digits
    decimal(8, 5, static_cast<std::uint32_t>(centavos / 100'000 % 100'000));
    decimal(13, 5, static_cast<std::uint32_t>(centavos % 100'000));
    std::memcpy(semDigito + 18, campoLivre.utf16(), 25 * sizeof(char16_t));
    std::fill_n(semDigito + 43, 5, u'0');

    // Modulo 11 with the weights 2..9 from the right, read from a table; the largest of the
    // digits' values tells a non-digit (below "0" too, wrapping round), which is then looked for
    // from the right, as the check-digit routines find it. Both sums vectorize.
    static constexpr auto kPesos = [] {
        std::array<std::uint16_t, 48> p {};
        unsigned peso = 2;
        for (int i = 42; i >= 0; --i) {
            p[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(peso);
            peso = peso >= 9 ? 2 : peso + 1;
        }
        return p;
    }();
    unsigned soma = 0;
    std::uint16_t maior = 0;
    for (std::size_t i = 0; i < 48; ++i) {
        const auto d = static_cast<std::uint16_t>(semDigito[i] - u'0');
        maior = std::max(maior, d);
        soma += unsigned(d) * kPesos[i];
    }
    if (maior > 9)
        for (int i = 42; i >= 0; --i)
            ValorDigito(QChar(semDigito[i]));
    const int resto = 11 - static_cast<int>(soma % 11);
    const char16_t dv = resto > 9 || resto == 0 ? u'1' : char16_t(u'0' + resto);

    QString codigo(44, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(codigo.data());
    std::memcpy(o, semDigito, 4 * sizeof(char16_t));
    o[4] = dv;
    std::memcpy(o + 5, semDigito + 4, 39 * sizeof(char16_t));
    return codigo;
}

} // namespace billing

TbsCobCodBar TbsTitulo::CodigoBarra()
{
    char16_t banco[3];
    {
        // The bank code as CodigoBancoCedente gives it (always three characters), read in place;
        // read through the const assignor, which a slip of a return shares with others.
        const QString &c = std::as_const(*this).Cedente().ContaBancaria().Banco.Codigo();
        if (c.size() == 3
            && std::all_of(c.begin(), c.end(), [](QChar d) { return d >= u'0' && d <= u'9'; }))
            std::memcpy(banco, c.constData(), 3 * sizeof(char16_t));
        else
            billing::FormatarEm(c, 3, false, u'0', banco);
    }
    const QStringView codigoBanco(banco, 3);

    // A slip without due date carries the factor 0000, as the barcode standard gives it.
    std::int64_t fator = 0;
    if (DataVencimento != 0) {
        const double dias = billing::DiasFatorVencimento(DataVencimento);
        if (dias < 0)
            throw EBoletoError(
                u"A data de vencimento %1 é anterior a 07/10/1997 e não pode ser representada no código de barras"_s
                    .arg(text::dateToStr(DataVencimento)));
        fator = static_cast<std::int64_t>(dias);
    }
    const std::int64_t centavos = ValorDocumento.cents();
    if (centavos < 0 || centavos > kMaiorValorCodigoBarra)
        throw EBoletoError(
            u"O valor do documento (%1) não cabe no código de barras: deve estar entre 0,00 e 99.999.999,99"_s
                .arg(ValorDocumento.format(u"#,##0.00"_s)));

    const auto op = billing::bankOperation<billing::GetCampoLivreCodigoBarraOp>(codigoBanco,
        billing::BankOp::GetCampoLivreCodigoBarra,
        u"Os boletos para o banco %1 não estão disponíveis",
        u"A geração de código de barras para títulos do banco %1 não está disponível");
    const billing::CampoCurto campoLivre = op(*this);
    if (campoLivre.size() != 25)
        throw EBoletoError(u"O campo livre do banco %1 não tem 25 dígitos: \"%2\""_s.arg(
            billing::codigoMostrado(codigoBanco), campoLivre.view()));

    TbsCobCodBar cb;
    cb.Codigo = billing::codigoBarras(codigoBanco, static_cast<std::uint32_t>(fator % 10'000),
        static_cast<std::uint64_t>(centavos), campoLivre.view());
    if (const billing::Banco *b = billing::bancoDoCodigo(codigoBanco); b && b->codigos.chaveAsbace)
        ChaveASBACE = campoLivre.toString();
    else if (!ChaveASBACE.isNull())
        ChaveASBACE = QString();
    return cb;
}

// ---------------------------------------------------------------------------------------------
// Barcode holder

QString TbsCobCodBar::LinhaDigitavel() const
{
    if (Codigo.size() == 44) {
        // Written in place: the three fields with their digits, the general digit, the rest.
        const char16_t *const c = reinterpret_cast<const char16_t *>(Codigo.constData());
        char16_t l[54];
        char16_t primeiro[9];
        std::memcpy(primeiro, c, 4 * sizeof(char16_t));
        std::memcpy(primeiro + 4, c + 19, 5 * sizeof(char16_t));
        char16_t *o = campoDaLinha<9>(primeiro, l);
        o = campoDaLinha<10>(c + 24, o);
        o = campoDaLinha<10>(c + 34, o);
        *o++ = c[4];
        *o++ = u' ';
        std::memcpy(o, c + 5, 14 * sizeof(char16_t));
        return QString(reinterpret_cast<const QChar *>(l), 54);
    }
    const auto campo = [](const QString &f, qsizetype primeiros) -> QString {
        return copia(f, 1, primeiros) + u'.' + copia(f, primeiros + 1, f.size());
    };
    const QString c1 = copia(Codigo, 1, 4) + copia(Codigo, 20, 5);
    const QString c2 = copia(Codigo, 25, 10);
    const QString c3 = copia(Codigo, 35, 10);
    return campo(c1 + Modulo10(c1), 5) + u' ' + campo(c2 + Modulo10(c2), 5) + u' '
        + campo(c3 + Modulo10(c3), 5) + u' ' + copia(Codigo, 5, 1) + u' ' + copia(Codigo, 6, 14);
}

QString TbsCobCodBar::GetBarras() const
{
    QString digitos;
    digitos.reserve(Codigo.size() + 1);
    for (QChar c : Codigo) {
        if (c < u'0' || c > u'9') return u"Erro"_s;
        digitos += c;
    }
    if (digitos.size() % 2 == 1) digitos.prepend(u'0');
    QString out;
    out.reserve(7 + digitos.size() * 5);
    out += u"0000"_s;
    for (qsizetype i = 0; i + 1 < digitos.size(); i += 2) {
        const char16_t *p = kPadroes[digitos[i].unicode() - u'0'];
        const char16_t *q = kPadroes[digitos[i + 1].unicode() - u'0'];
        for (int k = 0; k < 5; ++k) {
            out += QChar(p[k]);
            out += QChar(q[k]);
        }
    }
    out += u"100"_s;
    return out;
}

QImage TbsCobCodBar::Imagem() const
{
    const QString barras = GetBarras();
    if (barras == u"Erro"_s) return QImage(); // an invalid code has no bars to draw
    int largura = 0;
    for (QChar e : barras)
        largura += e == u'1' ? 3 : 1;
    QImage img(largura, 50, QImage::Format_Grayscale8);
    img.fill(255);
    int x = 0;
    for (qsizetype i = 0; i < barras.size(); ++i) {
        const int n = barras[i] == u'1' ? 3 : 1;
        const bool preto = i % 2 == 0; // the 1st, 3rd, ... element is a bar
        if (preto)
            for (int y = 0; y < 50; ++y)
                std::fill_n(img.scanLine(y) + x, n, uchar(0));
        x += n;
    }
    return img;
}

// ---------------------------------------------------------------------------------------------
// List of slips

void TbsTituloList::checkIndex(int Index, int limit) const
{
    if (Index < 0 || Index > limit)
        throw std::out_of_range(
            u"Índice da lista fora dos limites (%1)"_s.arg(Index).toStdString());
}

int TbsTituloList::Add(const TbsTitulo &ATitulo)
{
    auto copia = std::make_unique<TbsTitulo>();
    copia->Assign(ATitulo);
    m_items.push_back(std::move(copia));
    return Count() - 1;
}

int TbsTituloList::Add(TbsTitulo &&ATitulo)
{
    m_items.push_back(std::make_unique<TbsTitulo>(std::move(ATitulo)));
    return Count() - 1;
}

void TbsTituloList::Insert(int Index, std::unique_ptr<TbsTitulo> ATitulo)
{
    checkIndex(Index, Count());
    m_items.insert(m_items.begin() + Index, std::move(ATitulo));
}

void TbsTituloList::SetItem(int Index, std::unique_ptr<TbsTitulo> ATitulo)
{
    checkIndex(Index, Count() - 1);
    m_items[static_cast<size_t>(Index)] = std::move(ATitulo);
}

TbsTitulo &TbsTituloList::GetItem(int Index) const
{
    checkIndex(Index, Count() - 1);
    return *m_items[static_cast<size_t>(Index)];
}

int TbsTituloList::IndexOf(const TbsTitulo *ATitulo) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == ATitulo) return i;
    return -1;
}

int TbsTituloList::Remove(const TbsTitulo *ATitulo)
{
    const int i = IndexOf(ATitulo);
    if (i >= 0) m_items.erase(m_items.begin() + i);
    return i;
}
