#pragma once
// A complete slip for the print tests, and the independent readers of what they print.

#include "tests/billing/SlipCase.h"

#include "billing/print/bsImpressao_p.h"

#include "ui/Application.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60'000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString &pdf)
{
    return run(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
}

inline int pdfPages(const QString &pdf)
{
    const QString info = run(u"pdfinfo"_s, { pdf });
    for (const QString &l : info.split(u'\n'))
        if (l.startsWith(u"Pages:"_s)) return l.mid(6).trimmed().toInt();
    return -1;
}

// Renders every page as PNG files named prefix-N.png; returns them in order.
inline QStringList pdfToPng(const QString &pdf, const QString &prefix, int dpi = 300)
{
    run(u"pdftoppm"_s, { u"-r"_s, QString::number(dpi), u"-png"_s, pdf, prefix });
    const QFileInfo fi(prefix);
    QStringList out;
    for (const QFileInfo &f :
        QDir(fi.path()).entryInfoList({ fi.fileName() + u"-*.png"_s }, QDir::Files, QDir::Name))
        out << f.filePath();
    return out;
}

// The symbols zbarimg reads in a picture, one per entry.
inline QStringList zbar(const QString &png)
{
    QString out = run(QStringLiteral(ZBARIMG), { u"--raw"_s, u"-q"_s, png });
    if (out.endsWith(u'\n')) out.chop(1);
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

// A static Pix BR Code with its CRC (CRC-16/CCITT-FALSE over everything before the CRC value).
inline QString brCodeEstatico()
{
    const QByteArray semCrc
        = "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-426655440000"
          "52040000530398654041.005802BR5913FULANO DE TAL6008BRASILIA62070503***6304";
    quint16 crc = 0xFFFF;
    for (char ch : semCrc) {
        crc ^= quint16(uchar(ch)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return QString::fromLatin1(semCrc) + u"%1"_s.arg(crc, 4, 16, QChar(u'0')).toUpper();
}

// A slip of `banco` with every printed value filled.
inline TbsTitulo slipCompleto(const QString &banco, const SlipIn &in = {})
{
    ui::ensureApplication();
    TbsTitulo t = makeSlip(banco, in);
    TbsCedente &c = t.Cedente();
    c.Nome = u"Frigorífico Modelo Ltda"_s;
    c.RazaoSocial = u"FRIGORIFICO MODELO LTDA"_s;
    c.NumeroCPFCGC = u"12345678000195"_s;
    c.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    c.Endereco().Rua = u"Rua das Indústrias"_s;
    c.Endereco().Numero = u"500"_s;
    c.Endereco().Complemento = u"Galpão 2"_s;
    c.Endereco().Bairro = u"Distrito Industrial"_s;
    c.Endereco().Cidade = u"Chapecó"_s;
    c.Endereco().Estado = u"SC"_s;
    c.Endereco().CEP = u"89800000"_s;
    TbsPessoa &s = t.Sacado;
    s.Nome = u"Mercado São João"_s;
    s.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    s.NumeroCPFCGC = u"98765432000110"_s;
    s.Endereco().Rua = u"Avenida Brasil"_s;
    s.Endereco().Numero = u"1200"_s;
    s.Endereco().Complemento = u"Loja 3"_s;
    s.Endereco().Bairro = u"Centro"_s;
    s.Endereco().Cidade = u"Curitiba"_s;
    s.Endereco().Estado = u"PR"_s;
    s.Endereco().CEP = u"80010000"_s;
    t.NumeroDocumento = u"NF4711"_s;
    t.DataDocumento = text::encodeDate(2025, 2, 28);
    t.Instrucoes = QStringList { u"Não receber após 30 dias do vencimento"_s };
    return t;
}

// Pictures of the forms for a person to look at are made only when VK_SCREENSHOTS is set
// (`./dev screenshots`), not in every test run; they land next to the test binary.
inline bool screenshotsWanted()
{
    return qEnvironmentVariableIsSet("VK_SCREENSHOTS");
}
inline QString screenshotDir()
{
    const QString d = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(d);
    return d;
}
