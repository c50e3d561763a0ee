/*
 * Works out a slip's check digits, barcode free fields and printed texts from its assignor,
 * account, wallet and number. The functions keep no state: the digit helpers serve the free fields
 * and the FormatarBoleto functions alike, so where both use one helper the printed digit and the
 * barcode's agree. The formatters hand their texts back through reference parameters. Two
 * functions do nothing but throw, for banks without remittance or return files.
 */
#include "bsCobRegras_p.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace billing {

QString DigitoP(const QString &t)
{
    // The digit is 11 - r, so r = 4 gives "7". The two remainders whose result would take two
    // digits are set apart: 0 (11) gives "0" and 1 (10) gives "P".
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
    // A code of 5 characters gives 7 and one of 9 gives 9: the width grows with a long code.
    return std::max<int>(static_cast<int>(t.Cedente.CodigoCedente.size()), 7);
}

void UsoBanco7SePreenchido(const TbsTitulo &t, QString &AUsoBanco)
{
    const QString uso = Conta(t).UsoBanco.trimmed();
    // A blank field leaves AUsoBanco as the caller had it.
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
    // 4 + 3 + 7 + 10 places and the check digit make the 25 of the barcode's free field.
    return Num(Conta(t).CodigoAgencia, 4) + Num(t.Carteira, 3) + Num(t.Cedente.CodigoConvenio, 7)
        + Num(t.NossoNumero, 10) + DigitoAgenciaCarteiraNumero(t);
}

QString DigitoCarteiraNumero11(const TbsTitulo &t)
{
    return DigitoP(Num(t.Carteira, 2) + Num(t.NossoNumero, 11));
}

QString CampoLivreAgenciaCarteiraConta(const TbsTitulo &t)
{
    // 4 + 2 + 11 + 7 places and the fixed final zero make 25.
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
    AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'-' + a.DigitoAgencia + u'/'
        + Num(t.Cedente.CodigoCedente, LarguraCedente(t)) + u'-' + t.Cedente.DigitoCodigoCedente;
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
    // A number longer than 11 characters keeps its first 11. The digit is the caller's and is not
    // worked out here.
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
    ANossoNumero = Num(a.CodigoAgencia, 4) + Num(a.DigitoAgencia, 1) + u'/' + Num(t.Carteira, 3)
        + u'/' + Num(t.NossoNumero, 10) + u'-' + DigitoAgenciaCarteiraNumero(t);
    ACarteira = Num(t.Carteira, 3);
    AEspecieDocumento = u"DM"_s;
    AUsoBanco = a.UsoBanco.trimmed();
}

} // namespace billing
