/*
 * Builds the check digits, barcode free fields and printed texts that several banks have in
 * common, then the field conversions for remittance and return files. The bank structs reach the
 * first group through the rule bases of the header, and the printing functions call the same digit
 * functions, so the printed number and the barcode follow one rule. Nothing here keeps state
 * between calls: results depend on the arguments, except the year, which comes from the clock.
 * Values that cannot be written raise EBoletoError instead of being cut.
 */
#include "billing/banks/bsCobRegras_p.h"

#include <QDate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace billing {

QString DigitoPDe(QStringView digitos)
{
    const int r = RestoModulo11(digitos, 7);
    if (r == 0) return u"0"_s;
    if (r == 1) return u"P"_s;
    // Remainders 2 to 10 give 9 to 1; remainder 1 would give the two-character 10, hence the
    // letter above.
    return QString::number(11 - r);
}

QString AnoAtual2()
{
    return QDate::currentDate().toString(u"yy"_s);
}

int LarguraCedente(const TbsTitulo &t)
{
    return std::max<int>(static_cast<int>(t.Cedente().CodigoCedente.size()), 7);
}

QString AgenciaDigitoCedente(const TbsTitulo &t)
{
    // Both digits are joined as they are registered, without filling: agency "123", digit "4",
    // code "4567", digit "8" print "0123-4/0004567-8".
    return Num(Conta(t).CodigoAgencia, 4) + u'-' + Conta(t).DigitoAgencia + u'/'
        + Num(t.Cedente().CodigoCedente, LarguraCedente(t)) + u'-'
        + t.Cedente().DigitoCodigoCedente;
}

void UsoBanco7SePreenchido(const TbsTitulo &t, QString &AUsoBanco)
{
    const QString uso = Conta(t).UsoBanco.trimmed();
    if (!uso.isEmpty()) AUsoBanco = Num(uso, 7);
}

QString DigitoAgenciaCarteiraNumero(const TbsTitulo &t)
{
    return M10(Num(Conta(t).CodigoAgencia, 4) + Num(t.Carteira, 3) + Num(t.NossoNumero, 10));
}

// 4 + 3 + 7 + 10 + 1 characters make the 25 that CodigoBarra() demands.
CampoCurto CampoLivreAgenciaCarteiraConvenio(const TbsTitulo &t)
{
    // DigitoAgenciaCarteiraNumero, over the pieces the field is made of.
    const CampoCurto agenciaCarteira = Num(Conta(t).CodigoAgencia, 4) + Num(t.Carteira, 3);
    const CampoCurto numero = Num(t.NossoNumero, 10);
    CampoCurto campo = agenciaCarteira + Num(t.Cedente().CodigoConvenio, 7) + numero;
    // The convenio stands between the two pieces in the field but takes no part in the digit,
    // which therefore equals the one printed on the slip.
    campo.acrescentar(Digito10(agenciaCarteira, numero));
    return campo;
}

// The digit is worked out from the slip's own four-digit agency, whatever form of it `agencia`
// carries for printing.
QString NossoNumeroAgenciaCarteira(const TbsTitulo &t, const QString &agencia)
{
    return agencia + u'/' + Num(t.Carteira, 3) + u'/' + Num(t.NossoNumero, 10) + u'-'
        + DigitoAgenciaCarteiraNumero(t);
}

QString DigitoCarteiraNumero11(const TbsTitulo &t)
{
    return DigitoP(Num(t.Carteira, 2) + Num(t.NossoNumero, 11));
}

CampoCurto CampoLivreAgenciaCarteiraConta(const TbsTitulo &t)
{
    // 4 + 2 + 11 + 7 characters and a fixed zero give 25; the number's check digit is not part of
    // this field.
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
    // Replaces the incoming text even when blank, unlike UsoBanco7SePreenchido.
    AUsoBanco = a.UsoBanco;
}

void FormatarBoletoNumero11(const TbsTitulo &t, const QString &dv, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
{
    const TbsContaBancaria &a = Conta(t);
    AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/'
        + Num(t.Cedente().CodigoCedente, LarguraCedente(t)) + u'-'
        + t.Cedente().DigitoCodigoCedente;
    // A number longer than 11 keeps its first 11 characters here, where Num alone would keep the
    // last.
    ANossoNumero = Num(t.NossoNumero.left(11), 11) + u'-' + dv;
    ACarteira = Num(t.Carteira, 3);
    AEspecieDocumento = u"DM"_s;
    UsoBanco7SePreenchido(t, AUsoBanco);
}

void FormatarBoletoAgencia5(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
{
    const TbsContaBancaria &a = Conta(t);
    AAgenciaCodigoCedente = Num(a.CodigoAgencia, 5) + u'/' + Num(t.Cedente().CodigoCedente, 8)
        + t.Cedente().DigitoCodigoCedente;
    // Agency and its digit print as five characters, but only the four of the agency enter the
    // check digit.
    ANossoNumero = NossoNumeroAgenciaCarteira(t, Num(a.CodigoAgencia, 4) + Num(a.DigitoAgencia, 1));
    ACarteira = Num(t.Carteira, 3);
    AEspecieDocumento = u"DM"_s;
    AUsoBanco = a.UsoBanco.trimmed();
}

} // namespace billing

namespace billing {

QString CampoData(DayCount data, const QString &mascara)
{
    // The mask's length serves as the field's width: "ddmmyy" gives "000000".
    if (data == 0) return QString(mascara.size(), u'0');
    return text::formatDateTime(mascara, data);
}

QString CampoValor(Currency valor, int largura, const TbsTitulo &t)
{
    const std::int64_t centavos = valor.cents();
    const QString digitos = QString::number(centavos);
    // Checked before Num, which would silently keep the last digits: 123456 cents in a field of 5
    // would become "23456".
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

// The codes are compared as exact text, so "1" does not match "01"; anything unmatched is tiOutro.
TTipoInscricao TipoInscricaoDe(QStringView codigo, QStringView fisica, QStringView juridica)
{
    if (codigo == fisica) return TTipoInscricao::tiPessoaFisica;
    if (codigo == juridica) return TTipoInscricao::tiPessoaJuridica;
    return TTipoInscricao::tiOutro;
}

QString EnderecoSacado(const TbsPessoa &p)
{
    return p.Endereco().Rua + u' ' + p.Endereco().Numero + u' ' + p.Endereco().Complemento;
}

QString InstrucoesTexto(const TbsTitulo &t)
{
    QString s;
    // Each instruction ends in a line break, the last one too; no instructions give an empty text.
    for (const QString &l : t.Instrucoes)
        s += l + u"\r\n"_s;
    return s;
}

void OcorrenciaInvalida(const TbsTitulo &t)
{
    throw EBoletoError(u"Ocorrência inválida em remessa - Nosso número: %1 / Seu número: %2"_s.arg(
        t.NossoNumero, t.SeuNumero));
}

DayCount Data(const text::LinhaRetorno &l, const text::Campo &c)
{
    const QStringView v = l.vista(c);
    const char16_t *const p = v.utf16();
    const qsizetype n = v.size();
    // Also keeps the loop below within the eight places of d.
    if (n != 6 && n != 8) return l.data(c);
    int d[8];
    for (qsizetype i = 0; i < n; ++i) {
        d[i] = int(p[i]) - u'0';
        if (d[i] < 0 || d[i] > 9) return l.data(c);
    }
    const int dia = d[0] * 10 + d[1];
    const int mes = d[2] * 10 + d[3];
    int ano = d[4] * 10 + d[5];
    // "69" is read as 2069 and "70" as 1970.
    if (n == 8)
        ano = ano * 100 + d[6] * 10 + d[7];
    else
        ano += ano > 69 ? 1900 : 2000;
    static constexpr int kDias[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
    // The month is tested before it indexes kDias, so the order of these conditions matters.
    if (ano < 1 || mes < 1 || mes > 12 || dia < 1
        || dia > kDias[mes - 1] + (mes == 2 && bissexto ? 1 : 0))
        return l.data(c); // zeros are "not set"; the line's reading names an impossible date
    // Days from 30/12/1899, by the days of the civil calendar from 1 March of year 0.
    const int a = mes <= 2 ? ano - 1 : ano;
    // The year is at least 1, so `a` is never negative and the division rounds down as the count
    // needs.
    const int era = a / 400;
    const int anoDaEra = a - era * 400;
    // Counting from March puts 29 February at the year's end, where it shifts no month: 1 March is
    // day 0, 1 April (153 + 2) / 5 = 31.
    const int diaDoAno = (153 * (mes > 2 ? mes - 3 : mes + 9) + 2) / 5 + dia - 1;
    const int diaDaEra = anoDaEra * 365 + anoDaEra / 4 - anoDaEra / 100 + diaDoAno;
    // 146097 is the days in 400 years, and 693899 the count for 30/12/1899. For 07/10/1997: 4 *
    // 146097 + 145221 - 693899 = 35710.
    return static_cast<DayCount>(era * 146097 + diaDaEra - 693899);
}

void RetornoVazio()
{
    throw EBoletoError(u"O retorno está vazio. Não há dados para processar"_s);
}

// Only builds the message; unlike RetornoVazio it does not throw, so the caller decides how to
// report it.
QString RetornoDeOutroBanco(const Banco &banco)
{
    return u"Este não é um retorno de cobrança do banco %1 - %2"_s.arg(
        banco.Codigo(), banco.Nome());
}

} // namespace billing
