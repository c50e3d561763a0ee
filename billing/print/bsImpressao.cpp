// The printed slip offered to callers: preview, print, PDF file and pictures.
#include "billing/print/bsImpressao_p.h"

#include "net/FailureText.h"

#include "text/Numbers.h"
#include "ui/Application.h"
#include "ui/Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace billing {
namespace {

// Characters that cannot stand in a file name here or on the Windows desktops the PDF is
// mailed to; a path separator in a slip number must not lead out of the temporary folder.
QString nomeSeguro(const QString &s)
{
    QString out = s;
    // Replaces one for one, so the length stays the same: "12/34" becomes "12_34". Accents and
    // spaces pass through.
    for (QChar &c : out)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c)) c = u'_';
    return out;
}

// Creates the file so that no other slip takes the same name: a name already there gets "-2",
// "-3", ... before its extension.
QString reservarArquivo(const QString &nome)
{
    const QString base = nome.chopped(4); // ".pdf"
    for (int n = 1; n < 10'000; ++n) {
        const QString candidato = n == 1 ? nome : base + u'-' + QString::number(n) + u".pdf"_s;
        QFile f(candidato);
        errno = 0;
        // NewOnly makes the test for the name and its creation one step: open fails if the file
        // exists, so two slips printed at once cannot both claim it. The empty file left behind
        // holds the name until the PDF is written over it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidato;
        // Saved at once, because the exists() call below may change errno.
        const int err = errno;
        // An existing file means the name is taken, and the loop tries the next number. If there
        // is no such file, open failed for another reason, such as a missing folder, which other
        // numbers would not cure.
        if (!f.exists())
            throw std::runtime_error(
                net::fileFailure(net::FileAction::Create, candidato, err).toStdString());
    }
    throw std::runtime_error(
        u"Não foi possível criar o arquivo %1: a pasta já tem arquivos com esse "
        u"nome até \"-9999\". Apague ou mova os antigos e tente novamente."_s
            .arg(QDir::toNativeSeparators(nome))
            .toStdString());
}

// The first installed printer whose name holds "PDF", in any case; none: the form's stays.
void SelecionarImpressoraPDF(ReportForm &form)
{
    for (const QString &nome : ui::installedPrinters())
        if (nome.toUpper().contains(u"PDF"_s)) {
            form.printerName = nome;
            return;
        }
}

void ExportarPaginasPDF(ReportForm &form, const QString &arquivo, const QString &OrigemGeracao)
{
    if (OrigemGeracao != u"A"_s) SelecionarImpressoraPDF(form);
    writePdf(form, arquivo);
}

// The filler is a template argument, so pairing a form with another form's filler does not
// compile.
template<typename Form, void (*Preencher)(TbsTitulo &, Form &)>
std::unique_ptr<FormularioBoleto> criar(TbsTitulo &titulo)
{
    auto form = std::make_unique<Form>();
    Preencher(titulo, *form);
    return form;
}

} // namespace

QString NomeArquivoPDF(const TbsTitulo &titulo)
{
    const text::FormatSettings &fs = text::formatSettings();
    const QString agora
        = text::formatDateTime(fs.shortDateFormat + u' ' + fs.longTimeFormat, text::now());
    QString digitos;
    // Keeps only the digits, in the order of the user's date format: 05/03/2024 14:07:09 gives
    // 05032024140709. Equal names remain possible, hence reservarArquivo in GerarPDF.
    for (QChar c : agora)
        if (c >= u'0' && c <= u'9') digitos += c;
    QString pasta = QDir::tempPath();
    if (!pasta.endsWith(u'/')) pasta += u'/';
    return pasta + u"Tit"_s + nomeSeguro(titulo.NossoNumero) + nomeSeguro(titulo.NumeroDocumento)
        + digitos + u".pdf"_s;
}

std::unique_ptr<FormularioBoleto> formularioPreenchido(TbsTitulo &titulo)
{
    ui::ensureApplication();
    const Banco *banco = bancoDoCodigo(titulo.Cedente().ContaBancaria().Banco.Codigo());
    const ImpressaoBanco impressao = banco ? banco->impressao : ImpressaoBanco();
    // Tested before the bank's own form, so an unregistered slip of such a bank gets this form
    // even where the bank has one.
    if (impressao.naoRegistrada == NaoRegistrada::FormularioSemRegistro
        && titulo.CobrancaRegistrada == 0)
        return criar<TBoletoSemRegistro, PreencherBoletoSemRegistro>(titulo);
    switch (impressao.formulario) {
    case Formulario::Caixa:
        return criar<TBoleto104, PreencherBoleto104>(titulo);
    case Formulario::Banestes:
        return criar<TBoleto021, PreencherBoleto021>(titulo);
    case Formulario::Generico:
        break;
    }
    return criar<TBoleto, PreencherBoleto>(titulo);
}

} // namespace billing

using namespace billing;

void TbsTitulo::Visualizar()
{
    preview(*formularioPreenchido(*this));
}

void TbsTitulo::Imprimir()
{
    const auto form = formularioPreenchido(*this);
    form->copies = 1;
    print(*form);
}

// Reserves the name, fills one form, and uses that form for the file and for any print or preview.
// Returns the path actually reserved, which may carry a "-2" style suffix.
QString TbsTitulo::GerarPDF(
    const QString &Operacao, const QString &OrigemGeracao, QStringList &MensagemInstrucao)
{
    const QString arquivo = reservarArquivo(NomeArquivoPDF(*this));
    try {
        const auto form = formularioPreenchido(*this);
        // Read from the filled form, so the caller gets the instruction lines as they stand on the
        // slip.
        MensagemInstrucao = (*form)[u"txtInstrucoes"_s].lines;
        ExportarPaginasPDF(*form, arquivo, OrigemGeracao);
        if (Operacao.startsWith(u'I'))
            print(*form);
        else if (Operacao.startsWith(u'V'))
            preview(*form);
        return arquivo;
    } catch (...) {
        // No empty or half-written file is left under the reserved name.
        if (QFileInfo(arquivo).size() == 0) QFile::remove(arquivo);
        throw;
    }
}

QImage TbsTitulo::ImagemBoleto()
{
    ui::ensureApplication();
    // The picture uses the generic form whatever the bank, unlike formularioPreenchido.
    TBoleto form;
    PreencherBoleto(*this, form);
    form.prepare();
    const QImage pagina = form.pagePicture(0);
    form.releasePages();
    // Thresholding turns each pixel fully black or white; dithering would scatter dots along the
    // edges of bars and text.
    return pagina.convertToFormat(
        QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither | Qt::AvoidDither);
}

QImage TbsTitulo::ImagemFichaCompensacao()
{
    const QImage inteira = ImagemBoleto();
    const int w = inteira.width(), h = inteira.height();
    QImage ficha(w, std::max(0, h - 719), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels.
    ficha.fill(Qt::white);
    QPainter p(&ficha);
    // Cuts the page from row 720 down, 727 pixels wide from column 35, and stretches it to the
    // full page width.
    p.drawImage(QRect(0, 0, ficha.width(), ficha.height()), inteira, QRect(35, 720, 727, h - 720));
    p.end();
    return ficha;
}

QString TbsTitulo::ModuloHsbc(const QString &Valor1, const QString &Valor2, const QString &Valor3)
{
    double soma = 0;
    // Sums the three numbers and does no modulus: "10", "20" and "5" give "35". The first text
    // that is not a number ends the call with its value in the message.
    for (const QString *v : { &Valor1, &Valor2, &Valor3 }) {
        const auto n = text::tryStrToFloat(*v);
        if (!n) throw text::ConvertError(u"\"%1\" não é um número válido"_s.arg(*v).toStdString());
        soma += *n;
    }
    return text::floatToStr(soma);
}
