#include "billing/banks/bsCobRegras_p.h"

#include <QDate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace billing {

QString DigitoP(const QString &t)
{
    const int r = Modulo11(t, 7, true).toInt();
    if (r == 0) return u"0"_s;
    if (r == 1) return u"P"_s;
    return QString::number(11 - r);
}

QString AnoAtual2()
{
    return QDate::currentDate().toString(u"yy"_s);
}

int LarguraCedente(const TbsTitulo &t)
{
    return std::max<int>(static_cast<int>(t.Cedente.CodigoCedente.size()), 7);
}

QString AgenciaDigitoCedente(const TbsTitulo &t)
{
    return Num(Conta(t).CodigoAgencia, 4) + u'-' + Conta(t).DigitoAgencia + u'/'
        + Num(t.Cedente.CodigoCedente, LarguraCedente(t)) + u'-' + t.Cedente.DigitoCodigoCedente;
}

void UsoBanco7SePreenchido(const TbsTitulo &t, QString &AUsoBanco)
{
    const QString uso = Conta(t).UsoBanco.trimmed();
    if (!uso.isEmpty()) AUsoBanco = Num(uso, 7);
}

void RemessaIndisponivel(const QString &codigo, const QString &nome)
{
    throw EBoletoError(
        u"Geração de arquivo remessa não está disponível para o banco %1 - %2"_s.arg(codigo, nome));
}

void RetornoIndisponivel(const QString &codigo, const QString &nome)
{
    throw EBoletoError(
        u"Processamento de arquivo retorno não está disponível para o banco %1 - %2"_s.arg(
            codigo, nome));
}

QString DigitoAgenciaCarteiraNumero(const TbsTitulo &t)
{
    return M10(Num(Conta(t).CodigoAgencia, 4) + Num(t.Carteira, 3) + Num(t.NossoNumero, 10));
}

QString CampoLivreAgenciaCarteiraConvenio(const TbsTitulo &t)
{
    return Num(Conta(t).CodigoAgencia, 4) + Num(t.Carteira, 3) + Num(t.Cedente.CodigoConvenio, 7)
        + Num(t.NossoNumero, 10) + DigitoAgenciaCarteiraNumero(t);
}

QString NossoNumeroAgenciaCarteira(const TbsTitulo &t, const QString &agencia)
{
    return agencia + u'/' + Num(t.Carteira, 3) + u'/' + Num(t.NossoNumero, 10) + u'-'
        + DigitoAgenciaCarteiraNumero(t);
}

QString DigitoCarteiraNumero11(const TbsTitulo &t)
{
    return DigitoP(Num(t.Carteira, 2) + Num(t.NossoNumero, 11));
}

QString CampoLivreAgenciaCarteiraConta(const TbsTitulo &t)
{
    return Num(Conta(t).CodigoAgencia, 4) + Num(t.Carteira, 2) + Num(t.NossoNumero, 11)
        + Num(Conta(t).NumeroConta, 7) + u"0"_s;
}

QString DigitoNumeroAgenciaConta(const TbsTitulo &t)
{
    return M10(
        Num(t.NossoNumero, 15) + Num(Conta(t).CodigoAgencia, 4) + Num(Conta(t).NumeroConta, 7));
}

} // namespace billing

namespace billing {

void FormatarBoletoCarteiraNumero11(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
{
    const TbsContaBancaria &a = Conta(t);
    AAgenciaCodigoCedente = AgenciaDigitoCedente(t);
    ANossoNumero
        = Num(t.Carteira, 2) + u'/' + Num(t.NossoNumero, 11) + u'-' + DigitoCarteiraNumero11(t);
    ACarteira = Num(t.Carteira, 2);
    AEspecieDocumento = u"DM"_s;
    AUsoBanco = a.UsoBanco;
}

void FormatarBoletoNumero11(const TbsTitulo &t, const QString &dv, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
{
    const TbsContaBancaria &a = Conta(t);
    AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/'
        + Num(t.Cedente.CodigoCedente, LarguraCedente(t)) + u'-' + t.Cedente.DigitoCodigoCedente;
    ANossoNumero = Num(t.NossoNumero.left(11), 11) + u'-' + dv;
    ACarteira = Num(t.Carteira, 3);
    AEspecieDocumento = u"DM"_s;
    UsoBanco7SePreenchido(t, AUsoBanco);
}

void FormatarBoletoAgencia5(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
{
    const TbsContaBancaria &a = Conta(t);
    AAgenciaCodigoCedente = Num(a.CodigoAgencia, 5) + u'/' + Num(t.Cedente.CodigoCedente, 8)
        + t.Cedente.DigitoCodigoCedente;
    ANossoNumero = NossoNumeroAgenciaCarteira(t, Num(a.CodigoAgencia, 4) + Num(a.DigitoAgencia, 1));
    ACarteira = Num(t.Carteira, 3);
    AEspecieDocumento = u"DM"_s;
    AUsoBanco = a.UsoBanco.trimmed();
}

} // namespace billing

namespace billing {

QString CampoData(DayCount data, const QString &mascara)
{
    if (data == 0) return QString(mascara.size(), u'0');
    return text::formatDateTime(mascara, data);
}

QString CampoValor(Currency valor, int largura, const TbsTitulo &t)
{
    const std::int64_t centavos = valor.cents();
    const QString digitos = QString::number(centavos);
    if (centavos < 0 || digitos.size() > largura)
        throw EBoletoError(
            u"O valor %1 do título (Nosso número: %2) não cabe no arquivo remessa (%3 dígitos em centavos)"_s
                .arg(valor.format(u"#,##0.00"_s), t.NossoNumero)
                .arg(largura));
    return Num(digitos, largura);
}

QString CodigoInscricao(
    TTipoInscricao tipo, const QString &fisica, const QString &juridica, const QString &outro)
{
    switch (tipo) {
    case TTipoInscricao::tiPessoaFisica:
        return fisica;
    case TTipoInscricao::tiPessoaJuridica:
        return juridica;
    default:
        return outro;
    }
}

TTipoInscricao TipoInscricaoDe(
    const QString &codigo, const QString &fisica, const QString &juridica)
{
    if (codigo == fisica) return TTipoInscricao::tiPessoaFisica;
    if (codigo == juridica) return TTipoInscricao::tiPessoaJuridica;
    return TTipoInscricao::tiOutro;
}

QString EnderecoSacado(const TbsPessoa &p)
{
    return p.Endereco.Rua + u' ' + p.Endereco.Numero + u' ' + p.Endereco.Complemento;
}

QString InstrucoesTexto(const TbsTitulo &t)
{
    QString s;
    for (const QString &l : t.Instrucoes)
        s += l + u"\r\n"_s;
    return s;
}

void OcorrenciaInvalida(const TbsTitulo &t)
{
    throw EBoletoError(u"Ocorrência inválida em remessa - Nosso número: %1 / Seu número: %2"_s.arg(
        t.NossoNumero, t.SeuNumero));
}

QString TrailerCNAB400(int titulos)
{
    return u"9"_s + QString(393, u' ') + Num(QString::number(titulos + 2), 6);
}

void LerValoresCNAB400(const LinhaRetorno &l, TbsTitulo &t)
{
    t.ValorIOF = l.valor(215, 227, "IOF");
    t.ValorAbatimento = l.valor(228, 240, "abatimento");
    t.ValorDesconto = l.valor(241, 253, "desconto");
    t.ValorMoraJuros = l.valor(267, 279, "juros");
    t.ValorOutrosCreditos = l.valor(280, 292, "outros créditos");
}

LinhaRetorno::LinhaRetorno(
    const TbsCobranca &cobranca, const QStringList &linhas, int indice, int tamanho)
    : m_arquivo(cobranca.NomeArquivo)
    , m_linha(linhas[indice])
    , m_numero(indice + 1)
{
    if (m_linha.size() < tamanho)
        throw EBoletoError(
            u"Arquivo %1, linha %2: o registro tem %3 caracteres e o layout pede %4"_s
                .arg(m_arquivo)
                .arg(m_numero)
                .arg(m_linha.size())
                .arg(tamanho));
}

void LinhaRetorno::falha(int de, int ate, const char *campo, const QString &oque) const
{
    throw EBoletoError(
        u"Arquivo %1, linha %2, campo %3 (posições %4 a %5): \"%6\" não é %7"_s.arg(m_arquivo)
            .arg(m_numero)
            .arg(QString::fromUtf8(campo))
            .arg(de)
            .arg(ate)
            .arg(texto(de, ate), oque));
}

namespace {

bool soDigitos(QStringView s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

Currency LinhaRetorno::valor(int de, int ate, const char *campo) const
{
    // Read in place: a return carries several amounts per line.
    const QStringView s = QStringView(m_linha).mid(de - 1, ate - de + 1).trimmed();
    if (!soDigitos(s) || s.size() > 18) falha(de, ate, campo, u"um valor numérico"_s);
    std::int64_t centavos = 0;
    for (QChar c : s)
        centavos = centavos * 10 + (c.unicode() - u'0');
    return Currency::fromCents(centavos);
}

int LinhaRetorno::inteiro(int de, int ate, const char *campo) const
{
    const QString s = texto(de, ate).trimmed();
    bool ok = soDigitos(s);
    const int v = ok ? s.toInt(&ok) : 0;
    if (!ok) falha(de, ate, campo, u"um número inteiro"_s);
    return v;
}

DayCount LinhaRetorno::data(int de, int ate, const char *campo) const
{
    const QStringView s = QStringView(m_linha).mid(de - 1, ate - de + 1);
    const auto todos
        = [s](QChar x) { return std::all_of(s.begin(), s.end(), [x](QChar c) { return c == x; }); };
    if (todos(u' ') || todos(u'0'))
        return 0; // real returns carry blank or zero dates for entries that have none
    if (!soDigitos(s) || (s.size() != 6 && s.size() != 8))
        falha(de, ate, campo, u"uma data válida"_s);
    const int dia = s.mid(0, 2).toInt();
    const int mes = s.mid(2, 2).toInt();
    int ano = s.mid(4).toInt();
    if (s.size() == 6) ano += ano > 69 ? 1900 : 2000;
    const auto d = text::tryEncodeDate(ano, mes, dia);
    if (!d) falha(de, ate, campo, u"uma data válida"_s);
    return *d;
}

} // namespace billing
