#include "framework/U_Erro.h"

#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "db/Query.h"
#include "ui/Application.h"
#include "ui/ErrorText.h"
#include "ui/Glyphs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

TF_Erro *F_Erro = nullptr;

namespace {

constexpr auto kDatabase = "Data_Base";
constexpr auto kMarker = "CTB_ONLINE";
constexpr auto kTranslation = "velka.pkg_erro.mensagem_erro";
constexpr auto kRecordInconsistencies
    = "VELKA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia";
constexpr auto kResetInconsistencies = "VELKA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia";
constexpr auto kDeleteInconsistencies = "DELETE FROM VELKA_FIS.INCONSISTENCIA_CONTABILIZACAO";

void runProcedure(const char *name)
{
    db::Query q(QString::fromLatin1(kDatabase));
    q.setSql(q.database().dialect().procedureCall(QString::fromLatin1(name)));
    q.execSql();
}

// A white card with a thin navy frame and band, behind the message.
QPixmap background(QSize size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0, QColor(0x0A, 0x24, 0x6A));
    band.setColorAt(1, QColor(0xA6, 0xCA, 0xF0));
    p.fillRect(0, 0, size.width(), 26, band);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(10, 0, size.width() - 20, 26), Qt::AlignVCenter, QStringLiteral("Mensagem"));
    p.setPen(QColor(0x0A, 0x24, 0x6A));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return pm;
}

// The design's box, memo and button; a longer text makes the box and the memo taller, the button
// staying as far from the bottom.
constexpr QSize kBox(479, 208);
constexpr QRect kMemo(110, 45, 305, 90);
constexpr QRect kButton(360, 160, 75, 28);

// The height the memo needs to show the whole text, laid out as it lays it out.
int textHeight(const QPlainTextEdit &memo)
{
    const qreal margin = memo.document()->documentMargin();
    QTextOption option = memo.document()->defaultTextOption();
    option.setWrapMode(memo.wordWrapMode());
    // Laid out as wide as the memo is beside its scroll bar: the memo wraps at that width while
    // it shows the bar (its text set before it grew), and keeps the bar if the text does not
    // fit there.
    const int bar = memo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &memo);
    const qreal width
        = memo.width() - 2 * memo.frameWidth() - bar - 2 * margin - memo.cursorWidth();
    qreal height = 0;
    for (const QString &paragraph : memo.toPlainText().split(u'\n')) {
        QTextLayout layout(paragraph, memo.font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            height += line.height();
            if (line.leading() < 0) height += std::ceil(line.leading());
        }
        layout.endLayout();
    }
    return int(std::ceil(height + 2 * margin)) + 2 * memo.frameWidth() + 2;
}

} // namespace

TF_Erro::TF_Erro(QWidget *parent)
    : ui::Form(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kBox);
    setCentred(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setPixmap(background(size()));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(30, 60, 53, 57);
    Image2->setPixmap(ui::glyph(ui::Glyph::Warning).pixmap(48, 48));
    Image2->setAlignment(Qt::AlignCenter);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(kMemo);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new ui::SpeedButton(QStringLiteral("SpeedButton1"), QStringLiteral("&OK"), this);
    SpeedButton1->setGeometry(kButton);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcuts({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Fechar1);

    ui::on(Memo1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu1->popup(Memo1->mapToGlobal(at)); });
    ui::on(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    ui::on(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(); });
    ui::on(Copiarinformaestcnicas1, &QAction::triggered, this,
        [this] { Copiarinformaestcnicas1Click(); });
}

void TF_Erro::SpeedButton1Click()
{
    setModalResult(ui::mrOk);
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    const QStringList lines
        = { QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
              QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica };
    QApplication::clipboard()->setText(lines.join(u'\n'));
}

void TF_Erro::Translate(QObject *Sender, const std::exception &E)
{
    const QString message = QString::fromUtf8(E.what());
    if (message.contains(QLatin1String(kMarker), Qt::CaseSensitive)) {
        showInconsistencies();
        return;
    }
    const ui::ErrorText error = ui::errorText(E);
    sMensagemTecnica = error.detail;
    QString shown;
    bool translated = false;
    try {
        db::Query q(QString::fromLatin1(kDatabase));
        q.setSql(QStringLiteral("select %1 mensagem from dual")
                     .arg(q.database().dialect().functionCall(
                         QString::fromLatin1(kTranslation), { QStringLiteral(":1") })));
        q.param(QStringLiteral("1")).setString(message);
        q.open();
        shown = q.fieldByName(QStringLiteral("mensagem")).asString();
        translated = true;
    } catch (const std::exception &failure) {
        // Without a translation the user still sees the error itself, and the engineer why.
        shown = error.text;
        sMensagemTecnica += u'\n' + QStringLiteral("Falha ao traduzir a mensagem: ")
            + ui::technicalText(failure);
    }
    // A text the library did not word (a driver's, the runtime's) is shown only as the database
    // words it; left as it came, the user reads a Portuguese sentence and the original stays in
    // the technical text.
    const QString trimmed = shown.trimmed();
    if (!error.own && (!translated || trimmed.isEmpty() || message.contains(trimmed)))
        shown = ui::failedAction(Sender, error.text);
    Memo1->setPlainText(shown);
    fitToText();
    showModal();
}

void TF_Erro::fitToText()
{
    // A text longer than the design's five lines makes the box taller, up to the screen's height,
    // instead of hiding its last sentence (what to do) under a scroll bar.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    int memo = std::max(kMemo.height(), textHeight(*Memo1));
    int height = kBox.height() - kMemo.height() + memo;
    if (screen.isValid() && height > screen.height()) {
        height = screen.height();
        memo = height - (kBox.height() - kMemo.height());
    }
    if (height == this->height()) return;
    setFixedSize(kBox.width(), height);
    Memo1->setGeometry(kMemo.x(), kMemo.y(), kMemo.width(), memo);
    SpeedButton1->move(kButton.x(), height - (kBox.height() - kButton.y()));
    Image1->setGeometry(rect());
    Image1->setPixmap(background(size()));
    // A frameless box cannot be moved: it stays in the middle of the screen whatever its height.
    if (screen.isValid()) {
        QRect r = frameGeometry();
        r.moveCenter(screen.center());
        move(r.topLeft());
    }
}

void TF_Erro::showInconsistencies()
{
    runProcedure(kRecordInconsistencies);
    std::exception_ptr failure;
    try {
        // A new form opens its list as it is built, after the recording above.
        ui::createForm(F_ProcessarContabilizacaoInconsistencia, nullptr);
        if (!F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia->isEmpty())
            F_ProcessarContabilizacaoInconsistencia->showModal();
    } catch (...) {
        failure = std::current_exception();
    }
    delete std::exchange(F_ProcessarContabilizacaoInconsistencia, nullptr);
    runProcedure(kResetInconsistencies);
    {
        db::Query q(QString::fromLatin1(kDatabase));
        q.setSql(QString::fromLatin1(kDeleteInconsistencies));
        q.execSql();
    }
    if (failure) std::rethrow_exception(failure);
}
