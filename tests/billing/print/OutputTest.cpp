// The printed slip as its readers get it: PDF text, pages, barcodes and QR codes read back by
// independent tools, the PDF file name, preview, print and the pictures.
#include "PrintCase.h"

#include "ReportForm.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Points the temporary folder at a fresh directory for the life of the object.
class TempFolder {
public:
    TempFolder()
        : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", m_dir.path().toUtf8());
    }
    ~TempFolder() { qputenv("TMPDIR", m_old); }
    QString path() const { return m_dir.path(); }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

struct FormCase {
    const char *label;
    QString banco;
    int cobrancaRegistrada;
    bool pix;
    QStringList textos; // what pdftotext must find
};

TbsTitulo slipDoCaso(const FormCase &c)
{
    SlipIn in;
    in.CobReg = c.cobrancaRegistrada;
    TbsTitulo t = slipCompleto(c.banco, in);
    if (c.pix) {
        t.EmissaoQrCode.Gerar = 1;
        t.QRCodePix.QrCode = brCodeEstatico();
    }
    return t;
}

const FormCase kForms[] = {
    { "generic form, bank 341 with Pix", u"341"_s, 1, true,
        { u"341-7"_s, u"Recibo do Pagador"_s, u"MERCADO SÃO JOÃO"_s, u"1.234,56"_s,
            u"Não receber após 30 dias do vencimento"_s,
            u"ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU"_s, u"CNPJ: 98.765.432/0001-10"_s,
            u"Autenticação mecânica - Ficha de Compensação"_s } },
    { "bank 104 form", u"104"_s, 1, false,
        { u"104-0"_s, u"SAC CAIXA: 0800 726 0101"_s, u"MERCADO SÃO JOÃO"_s, u"1.234,56"_s,
            u"Não receber após 30 dias do vencimento"_s,
            u"Instruções (Texto de Responsabilidade do Beneficiário)"_s } },
    { "bank 021 form", u"021"_s, 1, false,
        { u"021-3"_s, u"CHAVE ASBACE: "_s, u"MERCADO SÃO JOÃO"_s, u"1.234,56"_s,
            u"Não receber após 30 dias do vencimento"_s } },
    { "unregistered bank 399 form", u"399"_s, 0, false,
        { u"399-9"_s, u"CNR - COBRANÇA NÃO REGISTRADA"_s, u"Recibo do Sacado"_s,
            u"MERCADO SÃO JOÃO"_s, u"1.234,56"_s, u"CPF/CNPJ do Sacado"_s,
            u"Pagar preferencialmente em agência do HSBC"_s, u"REAL"_s } },
};

TEST(SlipPdf, EachFormPrintsItsTextsBarcodeAndPix)
{
    for (const FormCase &c : kForms) {
        SCOPED_TRACE(c.label);
        TempFolder tmp;
        TbsTitulo t = slipDoCaso(c);
        const QString codigo = t.CodigoBarra().Codigo;
        QStringList instrucoes { u"antes"_s };
        const QString pdf = t.GerarPDF({}, u"A"_s, instrucoes);
        ASSERT_TRUE(QFileInfo::exists(pdf)) << qPrintable(pdf);
        EXPECT_EQ(pdfPages(pdf), 1);
        EXPECT_EQ(instrucoes, QStringList { u"Não receber após 30 dias do vencimento"_s });

        const QString text = pdfText(pdf);
        for (const QString &s : c.textos)
            EXPECT_TRUE(text.contains(s)) << qPrintable(s) << "\n" << qPrintable(text);
        EXPECT_TRUE(text.contains(t.CodigoBarra().LinhaDigitavel()));
        EXPECT_FALSE(text.contains(u"txt"_s)) << qPrintable(text);
        EXPECT_FALSE(text.contains(u"000-0"_s));

        const QStringList pngs = pdfToPng(pdf, tmp.path() + u"/pagina"_s);
        ASSERT_EQ(pngs.size(), 1);
        // The barcode once; the Pix QR code on the payer's receipt and the compensation slip.
        const QStringList simbolos = zbar(pngs[0]);
        EXPECT_EQ(simbolos.count(codigo), 1) << qPrintable(simbolos.join(u" | "_s));
        EXPECT_EQ(simbolos.count(brCodeEstatico()), c.pix ? 2 : 0)
            << qPrintable(simbolos.join(u" | "_s));
        EXPECT_EQ(simbolos.size(), c.pix ? 3 : 1) << qPrintable(simbolos.join(u" | "_s));

        // A screenshot of every part of the form, for a person to look at.
        TbsTitulo todas = slipDoCaso(c);
        todas.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        todas.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
        todas.Cedente.EnderecoCedente = u"Rua das Indústrias, 500 - Chapecó/SC"_s;
        todas.SacadoAvalista.Nome = u"Distribuidora Oeste S.A."_s;
        todas.SacadoAvalista.NumeroCPFCGC = u"11222333000181"_s;
        const QString pdf2 = todas.GerarPDF({}, u"A"_s, instrucoes);
        EXPECT_EQ(pdfPages(pdf2), 2); // the four parts do not fit one page
        const QString nome = QString::fromLatin1(c.label).replace(u' ', u'_').replace(u',', u'_');
        for (const QString &f : QDir(screenshotDir()).entryList({ nome + u"*"_s }))
            QFile::remove(QDir(screenshotDir()).filePath(f));
        pdfToPng(pdf2, QDir(screenshotDir()).filePath(nome), 110);
    }
}

} // namespace
