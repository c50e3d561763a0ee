// The printed slip as its readers get it: PDF text, pages, barcodes and QR codes read back by
// independent tools, the PDF file name, preview, print and the pictures.
#include "tests/billing/print/PrintCase.h"

#include "billing/print/ReportForm.h"

#include "ui/Dialogs.h"
#include "ui/Report.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using namespace billing;

namespace {

// Points the temporary folder at a fresh directory for the life of the object.
class TempFolder {
public:
    // The directory is created while TMPDIR still has its old value, because members are
    // initialised before the body runs. It therefore lies in the previous temporary folder, and
    // only code that looks up the folder afterwards lands in it.
    TempFolder()
        : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", m_dir.path().toUtf8());
    }
    // The body runs before the members are destroyed, so TMPDIR points back to the old folder
    // first and m_dir then deletes the directory with every file the test left there.
    ~TempFolder() { qputenv("TMPDIR", m_old); }
    QString path() const { return m_dir.path(); }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// One row of kForms. The last two fields have defaults, so a row names a correspondent or its own
// instruction lines only when it needs them.
struct FormCase {
    const char *label;
    QString banco;
    int cobrancaRegistrada;
    bool pix;
    QStringList textos;        // what pdftotext must find, a blank for any blanks of one line
    QString correspondente {}; // the account's correspondent bank
    // The instruction lines the slip printed, when other than its own.
    QStringList instrucoes { u"Não receber após 30 dias do vencimento"_s };
};

// Whether pdftotext's text, which lays each line out by position, holds `s` on one line.
bool contemNaLinha(const QString &text, const QString &s)
{
    // Escaping turns each blank into a backslash and a blank, and the replacement turns each run
    // of those into "[ ]+". So "CNPJ: 98" becomes "CNPJ\:[ ]+98" and matches however many blanks
    // the layout puts between the words. The class holds only the blank, not the line break, which
    // keeps the match on one line.
    QString pattern = QRegularExpression::escape(s);
    pattern.replace(QRegularExpression(uR"((\\ )+)"_s), u"[ ]+"_s);
    return text.contains(QRegularExpression(pattern));
}

// Builds a fresh slip on each call, so the test can make a second one for the same case and change
// it without touching the first.
TbsTitulo slipDoCaso(const FormCase &c)
{
    SlipIn in;
    in.CobReg = c.cobrancaRegistrada;
    in.BC = c.correspondente;
    TbsTitulo t = slipCompleto(c.banco, in);
    if (c.pix) {
        t.EmissaoQrCode().Gerar = 1;
        t.QRCodePix().QrCode = brCodeEstatico();
    }
    return t;
}

// The labels also become the names of screenshot files, and old pictures are deleted by that name
// as a prefix. A new label must therefore not begin with the whole of another one, or one case
// would remove the pictures of the other.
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
    // What each correspondent bank of an account prints of its own, whatever bank issues.
    { "bank 341 for correspondent 320", u"341"_s, 1, false,
        { u"341-7"_s,
            u"Titulo cedido fiduciariamente, não pagar diretamente a FRIGORIFICO MODELO LTDA"_s,
            u"FRIGORIFICO MODELO LTDA CNPJ: 12345678000195"_s,
            u"Rua das Indústrias, 500 - 89800000 Distrito Industrial Chapecó SC"_s },
        u"320"_s,
        { u"Não receber após 30 dias do vencimento"_s,
            u"Titulo cedido fiduciariamente, não pagar diretamente a FRIGORIFICO MODELO LTDA"_s,
            u"FRIGORIFICO MODELO LTDA CNPJ: 12345678000195"_s,
            u"Rua das Indústrias, 500 - 89800000 Distrito Industrial Chapecó SC"_s } },
    { "bank 422 for correspondent 707", u"422"_s, 1, false,
        { u"422-7"_s, u"FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A"_s }, u"707"_s },
    { "bank 422 for correspondent 637", u"422"_s, 1, false,
        { u"422-7"_s, u"FRIGORÍFICO MODELO LTDA      CNPJ: 12345678000195"_s }, u"637"_s },
};

// Makes each case's PDF twice. The first is the plain slip, whose text, barcode and QR codes are
// read back; the second has all the optional parts, and only its page count is checked before it
// serves for screenshots.
TEST(SlipPdf, EachFormPrintsItsTextsBarcodeAndPix)
{
    for (const FormCase &c : kForms) {
        SCOPED_TRACE(c.label);
        TempFolder tmp;
        TbsTitulo t = slipDoCaso(c);
        const QString codigo = t.CodigoBarra().Codigo;
        // The list starts with a line that no form prints, so the comparison after the call shows
        // that GerarPDF replaces the content instead of appending to it.
        QStringList instrucoes { u"antes"_s };
        const QString pdf = t.GerarPDF({}, u"A"_s, instrucoes);
        ASSERT_TRUE(QFileInfo::exists(pdf)) << qPrintable(pdf);
        EXPECT_EQ(pdfPages(pdf), 1);
        EXPECT_EQ(instrucoes, c.instrucoes);

        const QString text = pdfText(pdf);
        for (const QString &s : c.textos)
            EXPECT_TRUE(contemNaLinha(text, s)) << qPrintable(s) << "\n" << qPrintable(text);
        EXPECT_TRUE(text.contains(t.CodigoBarra().LinhaDigitavel()));
        // Neither of these may appear on any form, so the data of a new case must not contain
        // them, not even inside a longer word.
        EXPECT_FALSE(text.contains(u"txt"_s)) << qPrintable(text);
        EXPECT_FALSE(text.contains(u"000-0"_s));

        // Rendered at the default 300 dpi of pdfToPng, since zbar has to read the bars from the
        // pixels; the screenshots further down use only 110.
        const QStringList pngs = pdfToPng(pdf, tmp.path() + u"/pagina"_s);
        ASSERT_EQ(pngs.size(), 1);
        // The barcode once; the Pix QR code on the payer's receipt and the compensation slip.
        const QStringList simbolos = zbar(pngs[0]);
        EXPECT_EQ(simbolos.count(codigo), 1) << qPrintable(simbolos.join(u" | "_s));
        EXPECT_EQ(simbolos.count(brCodeEstatico()), c.pix ? 2 : 0)
            << qPrintable(simbolos.join(u" | "_s));
        // The two counts above look only for known contents. The total also catches a symbol that
        // was read with some other content: with Pix it is 1 barcode + 2 QR codes = 3.
        EXPECT_EQ(simbolos.size(), c.pix ? 3 : 1) << qPrintable(simbolos.join(u" | "_s));

        // A screenshot of every part of the form, for a person to look at.
        TbsTitulo todas = slipDoCaso(c);
        // Switches on the delivery receipt and the registration sheet, and fills the beneficiary's
        // address and the guarantor, which the first PDF was made without.
        todas.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        todas.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
        todas.Cedente().EnderecoCedente = u"Rua das Indústrias, 500 - Chapecó/SC"_s;
        todas.SacadoAvalista().Nome = u"Distribuidora Oeste S.A."_s;
        todas.SacadoAvalista().NumeroCPFCGC = u"11222333000181"_s;
        const QString pdf2 = todas.GerarPDF({}, u"A"_s, instrucoes);
        EXPECT_EQ(pdfPages(pdf2), 2); // the four parts do not fit one page
        const QString nome = QString::fromLatin1(c.label).replace(u' ', u'_').replace(u',', u'_');
        // An ordinary run ends the case here, after the page count has been checked, and writes
        // nothing to the screenshot folder.
        if (!screenshotsWanted()) continue;
        // pdftoppm writes one file per page, so pages left from an earlier run that had more of
        // them would otherwise stay among the new ones.
        for (const QString &f : QDir(screenshotDir()).entryList({ nome + u"*"_s }))
            QFile::remove(QDir(screenshotDir()).filePath(f));
        pdfToPng(pdf2, QDir(screenshotDir()).filePath(nome), 110);
    }
}

// While it lives, a preview that opens is handed to `check` and closed again.
class PreviewWatch {
public:
    // A modal preview keeps its caller waiting in the dialog's own event loop, so the test cannot
    // go on to inspect it. The timer fires inside that loop, finds the dialog, runs the check and
    // closes it, which lets the caller return. Create the watch before the call that opens the
    // preview.
    explicit PreviewWatch(std::function<void(QPrintPreviewDialog &)> check)
        : m_check(std::move(check))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stopped before the check, because a check may process events itself, and a tick
            // during that time would enter this handler again for the same dialog.
            m_timer.stop();
            shown = true;
            m_check(*dialog);
            // Reached even when an ASSERT in the check fails, since that returns only from the
            // check. Without it the call that opened the preview would never come back.
            dialog->reject();
        });
        m_timer.start();
    }
    // Stays false when no preview opened. Tests must look at it, because the checks inside the
    // callback do not run at all in that case.
    bool shown = false;

private:
    std::function<void(QPrintPreviewDialog &)> m_check;
    QTimer m_timer;
};

TEST(SlipPdf, FileNameIsSafeUniqueAndInTheTemporaryFolder)
{
    TempFolder tmp;
    TbsTitulo t = slipCompleto(u"422"_s);
    t.NossoNumero = u"12345"_s;
    // Holds both kinds of path separator. Each becomes an underscore while the dots stay, so
    // "../NF\4711" ends up as ".._NF_4711" in the name and the file cannot leave the temporary
    // folder.
    t.NumeroDocumento = u"../NF\\4711"_s;
    const QString nome = NomeArquivoPDF(t);
    const QFileInfo fi(nome);
    EXPECT_EQ(fi.absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression(u"^Tit12345\\.\\._NF_4711\\d{14}\\.pdf$"_s)
                    .match(fi.fileName())
                    .hasMatch())
        << qPrintable(fi.fileName());

    QStringList linhas;
    // Two calls in direct succession for the same slip must give two names and leave two files, so
    // the second PDF does not overwrite the first.
    const QString primeiro = t.GerarPDF({}, u"A"_s, linhas);
    const QString segundo = t.GerarPDF({}, u"A"_s, linhas);
    EXPECT_NE(primeiro, segundo);
    EXPECT_EQ(tmp.files().size(), 2) << qPrintable(tmp.files().join(u", "_s));
    for (const QString &f : { primeiro, segundo }) {
        EXPECT_EQ(QFileInfo(f).absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(f).fileName().startsWith(u"Tit12345.._NF_4711"_s));
        EXPECT_TRUE(f.endsWith(u".pdf"_s));
        EXPECT_EQ(pdfPages(f), 1);
        // pdfinfo adds the name of the paper to the page size when it recognises the format.
        EXPECT_TRUE(run(u"pdfinfo"_s, { f }).contains(u"(A4)"_s));
    }
}

// An empty NossoNumero makes the fill throw. The empty folder afterwards shows that the error
// leaves no partly written PDF behind.
TEST(SlipPdf, FailedFillLeavesNoFile)
{
    TempFolder tmp;
    TbsTitulo t = slipCompleto(u"341"_s);
    t.NossoNumero.clear();
    QStringList linhas { u"mantida"_s };
    EXPECT_EQ(messageOf([&] { t.GerarPDF({}, u"A"_s, linhas); }),
        u"Nosso Número em branco ou Inválido ()!"_s);
    EXPECT_TRUE(tmp.files().isEmpty());
}

// The PDF is written in every case, whatever the operation; the operation only decides what
// follows. The rows fix that "I" and "Imprimir" both print, that the letter's case matters, and
// that the origin chooses the printer: "B" takes the PDF printer, "A" the default one.
TEST(SlipPdf, OperationPrintsOrPreviewsAfterWriting)
{
    struct Case {
        const char *label;
        QString operacao, origem;
        QString impressora; // the printer the job goes to; empty: no print
        bool preview;
    };
    const Case cases[] = {
        { "I prints on the PDF printer", u"I"_s, u"B"_s, u"Microsoft Print to pdf"_s, false },
        { "I with origin A keeps the default printer", u"Imprimir"_s, u"A"_s, u"HP LaserJet"_s,
            false },
        { "V previews", u"V"_s, u"B"_s, {}, true },
        { "lower case does nothing", u"i"_s, u"B"_s, {}, false },
        { "empty does nothing", {}, u"B"_s, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder tmp;
        QTemporaryDir jobs;
        // Takes the print jobs in place of real printers. The rows with origin "A" expect the
        // first name of this list as the default printer.
        ui::PrintCapture printers(jobs.path(), { u"HP LaserJet"_s, u"Microsoft Print to pdf"_s });
        TbsTitulo t = slipCompleto(u"341"_s);
        QStringList linhas;
        bool pdfFirst = false;
        // Runs at the moment the preview is open, so it can tell whether the finished file was
        // already on disk by then. The watch is there for the printing cases too, where an
        // unexpected preview would otherwise block the run.
        PreviewWatch watch([&](QPrintPreviewDialog &) {
            pdfFirst = tmp.files().size() == 1
                && QFileInfo(QDir(tmp.path()).filePath(tmp.files()[0])).size() > 0;
        });
        const QString pdf = t.GerarPDF(c.operacao, c.origem, linhas);
        const bool shown = watch.shown;
        EXPECT_TRUE(QFileInfo(pdf).size() > 0);
        EXPECT_EQ(shown, c.preview);
        if (c.preview) {
            EXPECT_TRUE(pdfFirst);
        }
        // Stops the test on a wrong count, because the lines below read the first job without
        // asking whether there is one.
        ASSERT_EQ(printers.jobs.size(), c.impressora.isEmpty() ? 0u : 1u);
        if (!c.impressora.isEmpty()) {
            EXPECT_EQ(printers.jobs[0].printer, c.impressora);
            EXPECT_EQ(printers.jobs[0].copies, 1);
            EXPECT_TRUE(pdfText(printers.jobs[0].file).contains(u"Recibo do Pagador"_s));
        }
    }
}

TEST(SlipPrint, PrintsOnTheDefaultPrinterAndRefusesWithoutOne)
{
    {
        // This block ends the first capture before the one without printers is set up below.
        QTemporaryDir jobs;
        ui::PrintCapture printers(jobs.path(), { u"HP LaserJet"_s, u"PDF"_s });
        TbsTitulo t = slipCompleto(u"104"_s);
        t.Imprimir();
        ASSERT_EQ(printers.jobs.size(), 1u);
        EXPECT_EQ(printers.jobs[0].printer, u"HP LaserJet"_s);
        EXPECT_TRUE(pdfText(printers.jobs[0].file).contains(u"SAC CAIXA"_s));
    }
    QTemporaryDir jobs;
    ui::PrintCapture none(jobs.path(), {});
    TbsTitulo t = slipCompleto(u"104"_s);
    EXPECT_EQ(messageOf([&] { t.Imprimir(); }), u"Nenhuma impressora instalada."_s);
}

// All checks on the dialog run in the watch's callback while Visualizar is still waiting. With the
// two optional parts the slip takes two pages, and the preview and the saved PDF must both show
// that.
TEST(SlipPreview, OpensFittedWithEveryPage)
{
    TbsTitulo t = slipCompleto(u"341"_s);
    t.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
    t.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    QTemporaryDir dir;
    const QString salvo = dir.filePath(u"salvo.pdf"_s);
    PreviewWatch watch([&](QPrintPreviewDialog &preview) {
        QPrintPreviewDialog *dialog = &preview;
        auto *view = dialog->findChild<QPrintPreviewWidget *>();
        ASSERT_NE(view, nullptr);
        // The page count is valid only once the preview has been laid out, so the update is forced
        // and the pending events are handled before reading it.
        view->updatePreview();
        QApplication::processEvents();
        EXPECT_EQ(view->pageCount(), 2);
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitInView);
        // Saving proposes a PDF file and writes the pages there.
        auto *salvar = dialog->findChild<QAction *>(u"actSalvarPDF"_s);
        ASSERT_NE(salvar, nullptr);
        ui::DialogScript script;
        // The answer has to be in place before the action is triggered, since the save dialog
        // opens during trigger().
        script.answerFile(salvo);
        salvar->trigger();
        ASSERT_EQ(script.files.size(), 1);
        EXPECT_TRUE(script.files[0].save);
        EXPECT_TRUE(script.files[0].filter.contains(u"*.pdf"_s));
        EXPECT_EQ(pdfPages(salvo), 2);
        dialog->resize(900, 1000);
        QApplication::processEvents();
        if (screenshotsWanted())
            dialog->grab().save(QDir(screenshotDir()).filePath(u"preview.png"_s));
    });
    t.Visualizar();
    // Without this line the test would pass when no preview opened, as none of the checks above
    // would have run.
    EXPECT_TRUE(watch.shown);
}

TEST(SlipPictures, PageAndCompensationCrop)
{
    TbsTitulo t = slipCompleto(u"341"_s);
    t.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim; // puts the compensation slip below y 720
    const QImage pagina = t.ImagemBoleto();
    EXPECT_EQ(pagina.size(), QSize(794, 1123));
    EXPECT_EQ(pagina.format(), QImage::Format_Mono);
    const QImage ficha = t.ImagemFichaCompensacao();
    if (screenshotsWanted()) {
        pagina.save(QDir(screenshotDir()).filePath(u"ImagemBoleto.png"_s));
        ficha.save(QDir(screenshotDir()).filePath(u"ImagemFichaCompensacao.png"_s));
    }
    // The height is 1123 - 719 = 404, one row more than the 403 copied from the page, and the
    // width grows from 727 to 794. The sizes must agree before the loops below compare the
    // pictures pixel by pixel.
    ASSERT_EQ(ficha.size(), QSize(794, 1123 - 719));
    // The crop is x 35..762, y 720..1123 of the page, stretched to the picture.
    const QImage esperada = pagina.copy(35, 720, 727, 403)
                                .scaled(ficha.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    int diferentes = 0, pretos = 0;
    for (int y = 0; y < ficha.height(); ++y)
        for (int x = 0; x < ficha.width(); ++x) {
            // Both pictures are reduced to black or white at half grey, so their different pixel
            // formats do not count as a difference.
            const bool preto = qGray(ficha.pixel(x, y)) < 128;
            pretos += preto;
            diferentes += preto != (qGray(esperada.pixel(x, y)) < 128);
        }
    // Makes the next comparison meaningful: a picture that is almost blank fails here.
    EXPECT_GT(pretos, 20'000);          // the compensation slip with its barcode
    // Allows less than 5 percent of the black pixels to differ; with 20,001 black pixels that is
    // at most 999.
    EXPECT_LT(diferentes, pretos / 20); // nearest-pixel sampling may differ by one pixel
}

// The three texts are read, and the sum is written, with the decimal separator of the process:
// with a comma "1,5", "1" and "0" give "2,5", and with a point "0.25", "0.25" and "-1" give
// "-0.5". A text that is not a number raises an error that quotes it.
TEST(ModuloHsbc, SumsWithTheProcessSeparators)
{
    struct Case {
        const char *label;
        QChar decimal;
        QString a, b, c, soma;
    };
    const Case cases[] = {
        { "whole numbers", u',', u"1"_s, u"2"_s, u"3"_s, u"6"_s },
        { "comma decimals", u',', u"1,5"_s, u"1"_s, u"0"_s, u"2,5"_s },
        { "point decimals", u'.', u"0.25"_s, u"0.25"_s, u"-1"_s, u"-0.5"_s },
    };
    // The setting belongs to the whole process, so it is kept here and put back after the loop;
    // otherwise the tests that follow would run with the point of the last case.
    const QChar antes = text::formatSettings().decimalSeparator;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        text::formatSettings().decimalSeparator = c.decimal;
        EXPECT_EQ(TbsTitulo::ModuloHsbc(c.a, c.b, c.c), c.soma);
    }
    text::formatSettings().decimalSeparator = antes;
    EXPECT_EQ(messageOf([] { TbsTitulo::ModuloHsbc(u"1"_s, u"x"_s, u"3"_s); }),
        u"\"x\" não é um número válido"_s);
}

} // namespace
