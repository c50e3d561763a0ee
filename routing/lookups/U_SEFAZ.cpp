#include "routing/lookups/U_SEFAZ.h"

#include "routing/lookups/U_CEP.h"

#include "db/Database.h"
#include "db/Query.h"
#include "framework/Exception.h"
#include "framework/U_FuncoesString.h"
#include "net/FailureText.h"
#include "net/HttpClient.h"
#include "nfe/RegistryQuery.h"
#include "text/Characters.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ErrorText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <optional>

namespace {

// clang-format off
// %1: the session's current company.
constexpr auto kEmpresa = R"(
    SELECT e.cgc, e.uf, p.edoc_host, p.edoc_porta, p.edoc_grupo, p.edoc_usuario, p.edoc_senha,
           p.mensageiro, p.caminho_certificado, p.senha_certificado
      FROM velka_fis.empresa e
      JOIN velka_nfe.parametros p ON p.codigo_empresa = e.codigo_empresa
     WHERE e.codigo_empresa = %1)";

// %1: a day before the server's clock.
constexpr auto kCacheLeitura = R"(
    SELECT xml FROM velka.cache_cadastro
     WHERE cnpj = :cnpj AND uf = :uf AND data >= %1
     ORDER BY data DESC)";

// The rows of a day of a run's CNPJs, newest first, with the server's clock. %1: the server's
// clock; %2: a day before it; %3: the markers :cnpj0, :cnpj1, ...
constexpr auto kCacheLeituraLote = R"(
    SELECT cnpj, uf, xml, data, %1 agora FROM velka.cache_cadastro
     WHERE cnpj IN (%3) AND data >= %2
     ORDER BY data DESC)";

// %1: midnight two days ago.
constexpr auto kCacheLimpa = R"(DELETE FROM velka.cache_cadastro WHERE data <= %1)";
// The reply takes the place of the CNPJ's earlier ones, at once. %1: the server's clock.
constexpr auto kCacheGravaOracle = R"(
    BEGIN
      DELETE FROM velka.cache_cadastro WHERE cnpj = :cnpj AND uf = :uf;
      INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES (:cnpj, :uf, :xml, %1);
    END;)";
// On PostgreSQL the delete goes first, in one unit of work with the insert: a data-modifying WITH
// would fail under psqlODBC's block reads, which declare a cursor for every statement that begins
// with WITH.
constexpr auto kCacheApaga = R"(
    DELETE FROM velka.cache_cadastro WHERE cnpj = :cnpj AND uf = :uf)";
constexpr auto kCacheGravaPostgreSQL = R"(
    INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES (:cnpj, :uf, :xml, %1))";

constexpr auto kCidade = R"(
    SELECT descricao FROM velka_fin.cidade
     WHERE CAST(codigo_municipio_ibge AS VARCHAR(10)) = :cmun AND uf = :uf ORDER BY id_cidade)";

// %1, %2, %3: the digits of the inscription, of the stored CNPJ and of the CNPJ asked about.
constexpr auto kInscricaoCliente = R"(
    SELECT %1 AS ie FROM velka_fin.cliente WHERE %2 = %3 ORDER BY codigo_cliente)";
// clang-format on

// The cache column's width, counted in bytes: UTF-8 is the widest encoding the database may
// use, so a reply that fits in UTF-8 fits in any.
constexpr int kMaxCacheBytes = 4000;
// Deeper than any registry reply: a hostile answer is refused before anything reads it.
constexpr int kMaxNesting = 256;
constexpr int kTimeoutMs = 12000;

const QStringList kUFs = {
    QStringLiteral("AC"),
    QStringLiteral("AL"),
    QStringLiteral("AM"),
    QStringLiteral("AP"),
    QStringLiteral("BA"),
    QStringLiteral("CE"),
    QStringLiteral("DF"),
    QStringLiteral("ES"),
    QStringLiteral("GO"),
    QStringLiteral("MA"),
    QStringLiteral("MG"),
    QStringLiteral("MS"),
    QStringLiteral("MT"),
    QStringLiteral("PA"),
    QStringLiteral("PB"),
    QStringLiteral("PE"),
    QStringLiteral("PI"),
    QStringLiteral("PR"),
    QStringLiteral("RJ"),
    QStringLiteral("RN"),
    QStringLiteral("RO"),
    QStringLiteral("RR"),
    QStringLiteral("RS"),
    QStringLiteral("SC"),
    QStringLiteral("SE"),
    QStringLiteral("SP"),
    QStringLiteral("TO"),
};

QMutex folderMutex;
QString configFolder;

// A registry reply worth keeping and reusing: one match (111) or several (112).
bool isRegistryAnswer(const QString &situacao)
{
    return situacao == u"111" || situacao == u"112";
}

// An answer that says the CNPJ (or, asked for one, the CPF) is not in the registry. Any other
// rejection (the service paused or busy, the request or the certificate refused) tells nothing
// about the customer.
bool isNotRegistered(const QString &situacao, TTipoDocumentoConsulta tipo)
{
    return situacao == u"259" || (tipo == tdCPF && situacao == u"264");
}

// A registration's situation as the registry writes it: "1" enabled, "0" not.
bool situacaoLegivel(const QString &cSit)
{
    return cSit == u"0" || cSit == u"1";
}

// Why the question cannot be asked (empty when it can): a CNPJ is its 14 digits, punctuation
// aside, and the state one of the 27.
QString pedidoInvalido(const QString &cnpj, const QString &uf)
{
    QString digits;
    bool other = false;
    for (QChar c : cnpj) {
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (c != u'.' && c != u'/' && c != u'-' && c != u' ')
            other = true;
    }
    if (other || digits.size() != 14)
        return QStringLiteral("CNPJ inválido para a consulta ao cadastro da Sefaz: \"%1\" (o CNPJ "
                              "deve ter 14 dígitos). A consulta não foi enviada; corrija o CNPJ "
                              "no cadastro do cliente.")
            .arg(cnpj);
    if (!kUFs.contains(uf))
        return QStringLiteral("UF inválida para a consulta ao cadastro da Sefaz: \"%1\". A "
                              "consulta não foi enviada; corrija a UF no cadastro do cliente.")
            .arg(uf);
    return {};
}

// Whether the reply can be read as a registry document: well-formed XML no deeper than
// kMaxNesting. Raises with the service's name when it nests deeper.
bool legivel(const QString &reply, const QString &servico)
{
    QXmlStreamReader xml(reply);
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxNesting)
                throw Exception(QStringLiteral("A resposta do serviço %1 foi recusada: tem mais de "
                                               "%2 níveis de elementos (formato inesperado).")
                                    .arg(servico)
                                    .arg(kMaxNesting));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return !xml.hasError();
}

// "00000-000" for eight digits; other texts as they are.
QString comHifen(const QString &cep)
{
    if (cep.isEmpty() || cep.size() < 6) return cep;
    return cep.left(5) + u'-' + cep.mid(5);
}

db::Database &dataBase()
{
    db::Database *d = db::Database::find(QStringLiteral("Data_Base"));
    if (!d) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
    return *d;
}

struct Empresa {
    QString cgc, uf, host, porta, grupo, usuario, senha, mensageiro, certificado, senhaCertificado;
};

// The session company's row with its NF-e parameters; none when it has no parameters.
std::optional<Empresa> leEmpresa(db::Database &database)
{
    db::Query q(database);
    q.setSql(QString::fromLatin1(kEmpresa).arg(
        database.dialect().functionCall(QStringLiteral("VELKA.PKG_VELKA.GET_EMPRESA"))));
    q.open();
    if (q.isEmpty()) return std::nullopt;
    const auto s = [&](int i) { return q.field(i).asString(); };
    return Empresa { s(0), s(1), s(2).trimmed(), s(3).trimmed(), s(4), s(5), s(6), s(7).trimmed(),
        s(8), s(9) };
}

// The cache's statements, prepared at their first run and kept for the look-ups that follow.
struct Cache {
    std::unique_ptr<db::Query> leitura, apaga, grava, lote;
    bool limpo = false; // the rows of two days ago removed once already
};

// The CNPJs a run's read of the cache takes in one statement: the most an IN list holds in
// Oracle. The last markers of a shorter list repeat its last CNPJ, so one text serves every read.
constexpr int kCacheLote = 1000;

// The HTML 4 Latin-1 entity names, for the code points 160 to 255 in order.
const char *const kLatin1Entities[] = { "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar",
    "sect", "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2",
    "sup3", "acute", "micro", "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14",
    "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig",
    "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml", "ETH",
    "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave", "Uacute",
    "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml",
    "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc",
    "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash",
    "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml" };

const QHash<QString, char32_t> &namedEntities()
{
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t {
            { QStringLiteral("amp"), U'&' },
            { QStringLiteral("lt"), U'<' },
            { QStringLiteral("gt"), U'>' },
            { QStringLiteral("quot"), U'"' },
            { QStringLiteral("apos"), U'\'' },
        };
        char32_t code = 160;
        for (const char *name : kLatin1Entities)
            t.insert(QString::fromLatin1(name), code++);
        return t;
    }();
    return table;
}

// Why the query failed, for the reason of the result: the library's own message, or a Portuguese
// sentence followed by the original text (a driver's, the runtime's) as its detail.
QString motivoFalha(const std::exception &error)
{
    const ui::ErrorText t = ui::errorText(error);
    return t.own
        ? t.text
        : QStringLiteral("A consulta ao cadastro não pôde ser feita. %1 Detalhe técnico: %2")
              .arg(t.text, QString::fromUtf8(error.what()));
}

} // namespace

struct TF_SEFAZ::Lote {
    // The company's row as first read; an empty one when the company has no NF-e parameters.
    std::optional<std::optional<Empresa>> empresa;
    // nfeConfig.ini as first read (a file that cannot be read is read again, and fails, at each
    // look-up).
    std::optional<nfe::Settings> settings;
    Cache cache;
    // The cache's rows read ahead for the run's CNPJs (leCache): each CNPJ read, and its rows
    // still within their day, newest first, with the moment of the run's clock their day ends.
    struct Linha {
        QString uf, xml;
        qint64 validaAte;
    };
    QSet<QString> lidos;
    QHash<QString, QList<Linha>> linhas;
    QElapsedTimer relogio;
    // A reply to keep that the caller writes with its own statement (respostaAGuardar).
    std::optional<TF_SEFAZ::RespostaAGuardar> aGuardar;
    // The manager's request as the company makes it (its headers, credentials and authorities)
    // and the service's name, made at the first look-up: only the question changes per order.
    std::optional<net::Request> pedido;
    QString servico;
};

void setNfeConfigFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex);
    configFolder = folder;
}

QString nfeConfigPath()
{
    QString folder;
    {
        QMutexLocker lock(&folderMutex);
        folder = configFolder;
    }
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QStringLiteral("nfeConfig.ini"));
}

QString DecodificaReferencias(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype end = text.indexOf(u';', i + 1);
        if (end < 0 || end - i > 12) {
            out += c;
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, end - i - 1);
        char32_t code = 0;
        bool ok = false;
        if (name.startsWith(u'#')) {
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            ok = ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
            code = value;
        } else if (const auto it = namedEntities().find(name); it != namedEntities().end()) {
            code = *it;
            ok = true;
        }
        if (!ok) {
            out += c;
            ++i;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        i = end + 1;
    }
    return out;
}

TF_SEFAZ::TF_SEFAZ(QWidget *parent)
    : ui::Form(parent)
{
    setObjectName(QStringLiteral("F_SEFAZ"));
    setWindowTitle(QStringLiteral("Consulta Cadastro"));
    setCentred(true);
    setStyleSheet(QStringLiteral("TF_SEFAZ { background: white; }"));
    resize(550, 323);

    auto *top = new QWidget(this);
    auto *grid = new QGridLayout(top);
    grid->addWidget(new QLabel(QStringLiteral("UF"), top), 0, 0);
    cmbUF = new QComboBox(top);
    cmbUF->setObjectName(QStringLiteral("cmbUF"));
    cmbUF->addItems(kUFs);
    cmbUF->setEditable(false);
    // Typed characters are discarded (cmbUFKeyPress): the state is chosen from the list, so a
    // stray letter never picks another state.
    cmbUF->installEventFilter(this);
    cmbUF->view()->installEventFilter(this);
    grid->addWidget(cmbUF, 0, 1);
    LTipoDocumento = new QLabel(top);
    LTipoDocumento->setObjectName(QStringLiteral("LTipoDocumento"));
    grid->addWidget(LTipoDocumento, 0, 2);
    edDocumento = new QLineEdit(top);
    edDocumento->setObjectName(QStringLiteral("edDocumento"));
    edDocumento->setReadOnly(true);
    grid->addWidget(edDocumento, 0, 3);
    cxButton1 = new QPushButton(QStringLiteral("&Prosseguir"), top);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    grid->addWidget(cxButton1, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Progresso da Consulta:"), top), 1, 0, 1, 2);
    LProgresso = new QLabel(top);
    LProgresso->setObjectName(QStringLiteral("LProgresso"));
    LProgresso->setWordWrap(true);
    LProgresso->setText(QStringLiteral(
        "Selecione a UF do cadastro que deseja consultar e clique em \"Prosseguir\"."));
    grid->addWidget(LProgresso, 2, 0, 1, 5);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(211);
    auto *bottom = new QGridLayout(Panel1);
    bottom->addWidget(new QLabel(QStringLiteral("Nome:"), Panel1), 0, 0);
    L_nome = new QLabel(Panel1);
    L_nome->setObjectName(QStringLiteral("L_nome"));
    bottom->addWidget(L_nome, 0, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Endereço:"), Panel1), 1, 0);
    R_endereco1 = new QRadioButton(Panel1);
    R_endereco1->setObjectName(QStringLiteral("R_endereco1"));
    R_endereco1->setChecked(true);
    bottom->addWidget(R_endereco1, 1, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Endereço referente ao CEP:"), Panel1), 2, 0);
    R_endereco2 = new QRadioButton(Panel1);
    R_endereco2->setObjectName(QStringLiteral("R_endereco2"));
    bottom->addWidget(R_endereco2, 2, 1);
    L_cep = new QLabel(Panel1);
    L_cep->setObjectName(QStringLiteral("L_cep"));
    bottom->addWidget(L_cep, 3, 1);
    b_confirmar = new QPushButton(QStringLiteral("C&onfirmar"), Panel1);
    b_confirmar->setObjectName(QStringLiteral("b_confirmar"));
    bottom->addWidget(b_confirmar, 4, 1, Qt::AlignRight);
    Panel1->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(Panel1);
    layout->addStretch(1);

    ui::on(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    ui::on(b_confirmar, &QPushButton::clicked, this, [this] { b_confirmarClick(); });
}

TF_SEFAZ::~TF_SEFAZ()
{
    runDestroy();
}

bool TF_SEFAZ::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == cmbUF || watched == cmbUF->view())
        && cmbUFKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return ui::Form::eventFilter(watched, event);
}

bool TF_SEFAZ::cmbUFKeyPress(QKeyEvent *event)
{
    const QString typed = event->text();
    return !typed.isEmpty() && typed.at(0).isPrint();
}

void TF_SEFAZ::FormCreate()
{
    v_Height = 323;
    _F_CEP = new TF_CEP(nullptr);
}

void TF_SEFAZ::FormDestroy()
{
    delete std::exchange(_F_CEP, nullptr);
}

void TF_SEFAZ::FormShow()
{
    LTipoDocumento->setText(NomeDocumento());
    edDocumento->setText(_Documento);
    Panel1->hide();
    resize(width(), v_Height - Panel1->height());
}

QString TF_SEFAZ::NomeDocumento() const
{
    switch (_TipoDocumento) {
    case tdCNPJ:
        return QStringLiteral("CNPJ");
    case tdIE:
        return QStringLiteral("IE");
    case tdCPF:
        return QStringLiteral("CPF");
    }
    return {};
}

bool TF_SEFAZ::FindString(const QString &sSubString, const QString &sString)
{
    return sString.contains(sSubString, Qt::CaseSensitive);
}

QString TF_SEFAZ::GetValueTag(const QString &sTag, const QString &sXML)
{
    const QString open = u'<' + sTag + u'>';
    const QString close = QStringLiteral("</") + sTag + u'>';
    const qsizetype start = sXML.indexOf(open);
    const qsizetype end = sXML.indexOf(close);
    if (start < 0 || end < 0 || end < start + open.size()) return {};
    return sXML.mid(start + open.size(), end - start - open.size());
}

void TF_SEFAZ::Inicializa(double)
{
    XMLCadastro = TXMLCadastro {};
    _Resultado = -1;
}

void TF_SEFAZ::progresso(const QString &text)
{
    // Hidden inside the registry check, which shows its own line at its own pace: there each
    // text set had the hidden form lay itself out again, four times an order, for no one.
    if (lote_ && !isVisible()) return;
    LProgresso->setText(text);
    if (isVisible()) ui::processMessages();
}

namespace {

// The registration data of one infCad block (or of the whole reply) into the record.
void leCadastro(const QString &block, const QString &reply, TXMLCadastro &c, bool endereco,
    db::Database &database)
{
    const auto tag
        = [&](const char *name) { return TF_SEFAZ::GetValueTag(QString::fromLatin1(name), block); };
    c.SituacaoCadastro = tag("cSit");
    c.Nome = DecodificaReferencias(tag("xNome"));
    c.Fantasia = DecodificaReferencias(tag("xFant"));
    c.CNPJ = tag("CNPJ");
    c.IE = tag("IE");
    c.UF = tag("UF");
    c.RegimeApuracao = tag("xRegApur");
    c.CNAE = tag("CNAE");
    if (!endereco) return;
    c.Endereco = DecodificaReferencias(tag("xLgr"));
    const QString complemento = DecodificaReferencias(tag("xCpl"));
    if (!complemento.isEmpty()) c.Endereco += QStringLiteral(", ") + complemento;
    c.Numero = tag("nro");
    c.Bairro = DecodificaReferencias(tag("xBairro"));
    c.CEP = SomenteNumeros(tag("CEP"));
    c.Cidade.clear();
    if (TF_SEFAZ::FindString(QStringLiteral("<xMun>"), block))
        c.Cidade = DecodificaReferencias(tag("xMun"));
    if ((c.Cidade.isEmpty() || c.Cidade == u"-")
        && TF_SEFAZ::FindString(QStringLiteral("<cMun>"), block)) {
        const QString cMun = SomenteNumeros(tag("cMun"));
        if (!cMun.isEmpty()) {
            db::Query q(database);
            q.setSql(QString::fromLatin1(kCidade));
            q.param(QStringLiteral("cmun")).setString(cMun);
            q.param(QStringLiteral("uf")).setString(c.UF);
            q.open();
            if (!q.isEmpty()) c.Cidade = q.field(0).asString();
        }
    }
    Q_UNUSED(reply);
}

QString limpaErro(QString text)
{
    static const QRegularExpression words(
        QStringLiteral("EspdManNFeException|EXCEPTION"), QRegularExpression::CaseInsensitiveOption);
    text.remove(words);
    text.remove(u'|');
    text.remove(u';');
    return text;
}

// The rows of two days ago removed, once in a run of look-ups: later in the run only a midnight
// could make more of them, and those are never read again anyway. A failure leaves them.
void limpaCache(db::Database &database, Cache &cache)
{
    if (cache.limpo) return;
    const db::Dialect &dialect = database.dialect();
    try {
        db::Query clean(database);
        clean.setSql(
            QString::fromLatin1(kCacheLimpa)
                .arg(dialect.truncDate(dialect.addDays(dialect.now(), QStringLiteral("-2")))));
        clean.execSql();
        cache.limpo = true;
    } catch (const std::exception &) {
        // Removed at the next reply kept.
    }
}

// Keeps a good reply for a day. The cache only saves a question: a failure here (a full or
// narrower column, a lock) leaves the answer as it is. True when it was kept.
bool guardaCache(db::Database &database, Cache &cache, const QString &cnpj, const QString &uf,
    const QString &xml)
{
    const db::Dialect &dialect = database.dialect();
    limpaCache(database, cache);
    try {
        const QStringList sql = cacheWriteSql(dialect);
        std::optional<db::UnitOfWork> unit;
        if (sql.size() > 1) {
            // The delete first, in one unit of work with the insert.
            unit.emplace(database);
            db::Query &del = db::prepared(cache.apaga, database, sql.first());
            del.param(QStringLiteral("cnpj")).setString(cnpj);
            del.param(QStringLiteral("uf")).setString(uf);
            del.execSql();
        }
        db::Query &ins = db::prepared(cache.grava, database, sql.last());
        ins.param(QStringLiteral("cnpj")).setString(cnpj);
        ins.param(QStringLiteral("uf")).setString(uf);
        ins.param(QStringLiteral("xml")).setString(xml);
        ins.execSql();
        if (unit) unit->commit();
        return true;
    } catch (const std::exception &) {
        // Not kept: the next question asks the registry again.
        return false;
    }
}

} // namespace

QStringList cacheWriteSql(const db::Dialect &dialect)
{
    return dialect.choose(
        QStringList { QString::fromLatin1(kCacheGravaOracle).arg(db::Dialect::oracle().now()) },
        QStringList { QString::fromLatin1(kCacheApaga),
            QString::fromLatin1(kCacheGravaPostgreSQL).arg(dialect.now()) });
}

void TF_SEFAZ::iniciaLote()
{
    lote_ = std::make_unique<Lote>();
    lote_->relogio.start();
}

void TF_SEFAZ::encerraLote()
{
    if (lote_ && lote_->aGuardar) {
        try {
            respostaGuardada(false);
        } catch (const std::exception &) {
            // No connection left to keep it in: the next question asks the registry again.
        }
    }
    lote_.reset();
}

void TF_SEFAZ::leCache(const QStringList &cnpjs)
{
    if (!lote_) return;
    // Only this read's rows are kept: a CNPJ of an earlier one is looked up in the table again.
    lote_->lidos.clear();
    lote_->linhas.clear();
    QStringList distintos;
    QSet<QString> vistos;
    for (const QString &c : cnpjs) {
        const qsizetype antes = vistos.size();
        vistos.insert(c);
        if (vistos.size() != antes) distintos << c;
    }
    db::Database &database = dataBase();
    const db::Dialect &dialect = database.dialect();
    for (qsizetype de = 0; de < distintos.size(); de += kCacheLote) {
        const QStringList parte = distintos.mid(de, kCacheLote);
        try {
            // A thousand markers: the text is built for the run's first read only.
            db::Query &q = db::prepared(lote_->cache.lote, database, [&] {
                QStringList markers;
                for (int i = 0; i < kCacheLote; ++i)
                    markers << QStringLiteral(":cnpj%1").arg(i);
                return QString::fromLatin1(kCacheLeituraLote)
                    .arg(dialect.now(), dialect.addDays(dialect.now(), QStringLiteral("-1")),
                        markers.join(QStringLiteral(", ")));
            });
            for (int i = 0; i < kCacheLote; ++i)
                q.param(QStringLiteral("cnpj%1").arg(i))
                    .setString(parte.at(std::min<qsizetype>(i, parte.size() - 1)));
            q.open();
            const qint64 lidoEm = lote_->relogio.elapsed();
            for (q.first(); !q.eof(); q.next()) {
                // The row serves until a day after it was written, by the server's clock.
                const double resta = q.field(3).asDateTime() + 1 - q.field(4).asDateTime();
                lote_->linhas[q.field(0).asString()].append({ q.field(1).asString(),
                    q.field(2).asString(), lidoEm + qint64(resta * 86'400'000.0) });
            }
            for (const QString &c : parte)
                lote_->lidos.insert(c);
        } catch (const std::exception &) {
            // Not read ahead: each of these look-ups reads the cache itself.
        }
    }
}

std::optional<TF_SEFAZ::RespostaAGuardar> TF_SEFAZ::respostaAGuardar() const
{
    return lote_ ? lote_->aGuardar : std::nullopt;
}

bool TF_SEFAZ::respostaGuardada(bool comOPedido)
{
    if (!lote_ || !lote_->aGuardar) return false;
    const RespostaAGuardar r = *std::exchange(lote_->aGuardar, std::nullopt);
    const bool kept = comOPedido || guardaCache(dataBase(), lote_->cache, r.cnpj, r.uf, r.xml);
    // Asked again within the run, the CNPJ is answered from the row kept, as from the table.
    if (kept && lote_->lidos.contains(r.cnpj))
        lote_->linhas[r.cnpj].prepend(
            { r.uf, r.xml, lote_->relogio.elapsed() + qint64(86'400'000) });
    return kept;
}

namespace {

// No registry answer: nothing is known about the customer, and `motivo` says why.
void semResposta(TXMLCadastro &cad, const QString &motivo)
{
    cad.SituacaoCadastro.clear();
    cad.SituacaoRetorno.clear();
    cad.MotivoRetorno = motivo;
    cad.FalhaComunicacao = true;
}

// The manager's own error page: it could not ask the registry.
bool respostaDeErro(const QString &reply)
{
    return TF_SEFAZ::FindString(QStringLiteral("EXCEPTION"), reply)
        || TF_SEFAZ::FindString(QStringLiteral("EspdManNFeException"), reply);
}

// Why the manager's answer did not arrive.
QString semRespostaDoManager(const net::Response &r, const QString &servico, bool semEsquema)
{
    QString motivo = r.failure == net::Response::Failure::Timeout
        ? QStringLiteral("O serviço %1 não respondeu em %2 segundos. Tente "
                         "novamente mais tarde.")
              .arg(servico)
              .arg(kTimeoutMs / 1000)
        : QStringLiteral("Falha na comunicação com o serviço %1: %2.")
              .arg(servico, net::failureReason(r));
    // A manager that speaks only plain http fails here: the setting must say so.
    if (semEsquema)
        motivo += QStringLiteral(" O endereço edoc_host dos parâmetros da NF-e não informa o "
                                 "protocolo e foi acessado por https; se o Manager eDoc atende "
                                 "somente por http, peça ao suporte que informe \"http://\" no "
                                 "início de edoc_host.");
    return motivo;
}

} // namespace

// One look-up, a step a function: the company, the reply kept in the cache, the question to the
// manager or to the registry, and the reading of the reply. Within a run (lote) what the run
// keeps is read and left there; outside one, each look-up reads its own.
struct TF_SEFAZ::Consulta {
    Consulta(Lote *lote, const QString &cnpj, const QString &uf, TXMLCadastro &cad)
        : lote(lote)
        , cnpj(cnpj)
        , uf(uf)
        , cad(cad)
        , database(dataBase())
        , cache(lote ? lote->cache : avulsa)
    {
    }

    void executa()
    {
        const std::optional<Empresa> e = empresa();
        if (!e) {
            // Nothing was asked: the customer is not consulted, not found unregistered.
            semResposta(cad, QStringLiteral("Parametros NFE não configurado para a empresa"));
            return;
        }
        QString reply = guardada();
        const bool fresh = reply.isEmpty();
        if (fresh) reply = e->mensageiro != u"N" ? perguntaAoManager(*e) : perguntaAoRegistro(*e);
        leResposta(reply, fresh);
    }

    const nfe::Settings &settings()
    {
        std::optional<nfe::Settings> &kept = lote ? lote->settings : lidas;
        if (!kept) kept = nfe::Settings::fromFile(nfeConfigPath());
        return *kept;
    }

    std::optional<Empresa> empresa()
    {
        if (lote && lote->empresa) return *lote->empresa;
        std::optional<Empresa> lida = leEmpresa(database);
        if (lote) lote->empresa = lida;
        return lida;
    }

    // A registry answer of the last day for the CNPJ and state; empty when there is none.
    QString guardada()
    {
        if (lote && lote->lidos.contains(cnpj)) {
            for (const Lote::Linha &l : lote->linhas.value(cnpj))
                if (l.uf == uf && l.validaAte > lote->relogio.elapsed()
                    && isRegistryAnswer(GetValueTag(QStringLiteral("cStat"), l.xml)))
                    return l.xml;
            return {};
        }
        const db::Dialect &dialect = database.dialect();
        db::Query &q = db::prepared(cache.leitura, database,
            QString::fromLatin1(kCacheLeitura)
                .arg(dialect.addDays(dialect.now(), QStringLiteral("-1"))));
        q.param(QStringLiteral("cnpj")).setString(cnpj);
        q.param(QStringLiteral("uf")).setString(uf);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString cached = q.field(0).asString();
            if (isRegistryAnswer(GetValueTag(QStringLiteral("cStat"), cached))) return cached;
        }
        return {};
    }

    // The manager's request as the company makes it, made at the run's first question.
    net::Request &pedidoDoManager(const Empresa &e, const QUrl &url)
    {
        std::optional<net::Request> &modelo = lote ? lote->pedido : pedidoAvulso;
        QString &nome = lote ? lote->servico : servicoAvulso;
        if (!modelo) {
            net::Request &m = modelo.emplace();
            m.timeoutMs = kTimeoutMs;
            if (e.mensageiro == u"M") {
                m.setHeader("encode", "true");
                m.setHeader("cnpj", e.cgc.toUtf8());
                m.setHeader("grupo", e.grupo.toUtf8());
                m.setBasicAuth(e.usuario, e.senha);
            }
            m.caCertificates = settings().authorities;
            nome = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        }
        servico = nome;
        return *modelo;
    }

    QString perguntaAoManager(const Empresa &e)
    {
        // The manager's address: a host without a scheme is reached over https, so its
        // password goes over plain http only where the setting names http itself.
        const bool semEsquema = !e.host.startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
        QString base = semEsquema ? QStringLiteral("https://") + e.host : e.host;
        if (!e.porta.isEmpty()) base += u':' + e.porta;
        QUrl url(base + QStringLiteral("/ManagerAPIWeb/nfe/conscad"));
        net::Request &request = pedidoDoManager(e, url);
        const auto enc
            = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
        url.setQuery(QStringLiteral("grupo=") + enc(e.grupo) + QStringLiteral("&cnpj=") + enc(e.cgc)
                + QStringLiteral("&CNPJConsCad=") + enc(cnpj) + QStringLiteral("&UF=") + enc(uf),
            QUrl::StrictMode);
        request.url = url;
        const net::Response r = net::send(request);
        if (!r.arrived()) {
            cad.FalhaComunicacao = true;
            throw Exception(semRespostaDoManager(r, servico, semEsquema));
        }
        QString reply = r.text();
        if ((r.status < 200 || r.status >= 300) && !respostaDeErro(reply)) {
            cad.FalhaComunicacao = true;
            throw Exception(QStringLiteral("O serviço %1 não atendeu a solicitação (erro HTTP %2). "
                                           "Tente novamente mais tarde; se continuar, contate o "
                                           "suporte.")
                                .arg(servico)
                                .arg(r.status));
        }
        return reply;
    }

    QString perguntaAoRegistro(const Empresa &e)
    {
        try {
            const net::ClientCertificate certificate
                = net::ClientCertificate::fromPfxFile(e.certificado, e.senhaCertificado.toUtf8());
            return nfe::queryRegistry(settings(), uf, cnpj, certificate);
        } catch (const std::exception &error) {
            cad.FalhaComunicacao = true;
            throw Exception(QStringLiteral("Falha ao Consultar Cliente ") + motivoFalha(error));
        }
    }

    // The reply read into the record; a fresh registry answer kept for a day.
    void leResposta(const QString &reply, bool fresh)
    {
        cad.XML = reply;
        if (respostaDeErro(reply)) {
            // The manager could not ask the registry: nothing is known about the customer.
            semResposta(cad, limpaErro(reply));
            return;
        }
        if (!legivel(reply, servico)) {
            // Cut short or not XML: whatever it seems to say cannot be trusted.
            cad.FalhaComunicacao = true;
            throw Exception(
                QStringLiteral("A resposta do serviço %1 não está no formato XML esperado.")
                    .arg(servico));
        }
        cad.SituacaoRetorno = GetValueTag(QStringLiteral("cStat"), reply);
        cad.MotivoRetorno = GetValueTag(QStringLiteral("xMotivo"), reply);
        if (cad.SituacaoRetorno.isEmpty()) {
            // Not a registry reply (an error page, another service's answer).
            cad.FalhaComunicacao = true;
            if (cad.MotivoRetorno.isEmpty())
                cad.MotivoRetorno
                    = QStringLiteral("A resposta da consulta não traz a situação (cStat).");
            return;
        }
        if (fresh && isRegistryAnswer(cad.SituacaoRetorno)
            && reply.toUtf8().size() <= kMaxCacheBytes)
            guarda(reply);
        leCadastro(GetValueTag(QStringLiteral("infCad"), reply), reply, cad, true, database);
    }

    void guarda(const QString &reply)
    {
        if (lote) {
            // Within a run the caller keeps it with its own writes (respostaAGuardar).
            limpaCache(database, cache);
            lote->aGuardar = RespostaAGuardar { cnpj, uf, reply };
        } else {
            guardaCache(database, cache, cnpj, uf, reply);
        }
    }

    Lote *lote;
    const QString &cnpj, &uf;
    TXMLCadastro &cad;
    db::Database &database;
    Cache avulsa;
    Cache &cache;
    std::optional<nfe::Settings> lidas;
    std::optional<net::Request> pedidoAvulso;
    QString servicoAvulso;
    QString servico = QStringLiteral("Consulta Cadastro"); // the one that gave the reply
};

void TF_SEFAZ::consultaCadastroSefaz(const QString &cnpj, const QString &uf, TXMLCadastro &cad)
{
    cad.FalhaComunicacao = false;
    // A request the registry's schema refuses would come back as a rejection that says nothing
    // about the customer: it is not sent.
    if (const QString invalido = pedidoInvalido(cnpj, uf); !invalido.isEmpty()) {
        semResposta(cad, invalido);
        return;
    }
    try {
        Consulta consulta(lote_.get(), cnpj, uf, cad);
        // A reply the caller left unkept is kept now, before this look-up leaves its own.
        if (lote_ && lote_->aGuardar) respostaGuardada(false);
        consulta.executa();
    } catch (const std::exception &error) {
        // A failure of the network, the service or the database: the customer was not
        // consulted.
        semResposta(cad, motivoFalha(error));
    }
}

void TF_SEFAZ::mostraCadastro()
{
    // Inside the registry check the record is read, not shown (progresso()).
    if (lote_ && !isVisible()) return;
    L_nome->setText(XMLCadastro.Nome);
    R_endereco1->setText(XMLCadastro.Endereco + u' ' + XMLCadastro.Numero + u' '
        + XMLCadastro.Bairro + u' ' + XMLCadastro.Cidade + u'-' + XMLCadastro.UF);
    L_cep->setText(XMLCadastro.CEP);
}

int TF_SEFAZ::ConsultaCNPJ(double CodigoEmpresa, const QString &CNPJ, const QString &UF)
{
    progresso(QStringLiteral("Incializando variáveis de ambiente"));
    Inicializa(CodigoEmpresa);
    _TipoDocumento = tdCNPJ;
    _Documento = CNPJ;
    progresso(QStringLiteral("Manager eDoc Consultando Sefaz"));

    TXMLCadastro work;
    int result = -1;
    try {
        consultaCadastroSefaz(CNPJ, UF.trimmed().toUpper(), work);
        XMLCadastro.XML = work.XML;
        progresso(QStringLiteral("Analisando retorno"));
        XMLCadastro.SituacaoRetorno = work.SituacaoRetorno;
        XMLCadastro.MotivoRetorno = work.MotivoRetorno;
        XMLCadastro.FalhaComunicacao = work.FalhaComunicacao;
        progresso(QStringLiteral("Retorno: ") + work.SituacaoRetorno + QStringLiteral(" - ")
            + work.MotivoRetorno);

        if (work.SituacaoRetorno == u"111") {
            XMLCadastro = work;
            XMLCadastro.CEP = comHifen(XMLCadastro.CEP);
            mostraCadastro();
            result = XMLCadastro.SituacaoCadastro == u"1" ? 0 : 1;
        } else if (work.SituacaoRetorno == u"112") {
            db::Database &database = dataBase();
            const db::Dialect &d = database.dialect();
            QString ieCliente;
            {
                db::Query q(database);
                q.setSql(QString::fromLatin1(kInscricaoCliente)
                             .arg(d.functionCall(QStringLiteral("VELKA.SO_NUMERO"),
                                      { QStringLiteral("inscricao_estadual") }),
                                 d.functionCall(
                                     QStringLiteral("VELKA.SO_NUMERO"), { QStringLiteral("cgc") }),
                                 d.functionCall(QStringLiteral("VELKA.SO_NUMERO"),
                                     { QStringLiteral(":cnpj") })));
                q.param(QStringLiteral("cnpj")).setString(CNPJ);
                q.open();
                if (!q.isEmpty()) ieCliente = q.field(0).asString().trimmed();
            }
            // The complete infCad blocks, in order.
            QStringList blocks;
            const QString open = QStringLiteral("<infCad>");
            const QString close = QStringLiteral("</infCad>");
            for (qsizetype at = work.XML.indexOf(open); at >= 0;) {
                const qsizetype end = work.XML.indexOf(close, at);
                if (end < 0) break;
                const QString block = work.XML.mid(at + open.size(), end - at - open.size());
                // A block without its situation cannot judge the customer.
                if (situacaoLegivel(GetValueTag(QStringLiteral("cSit"), block))) blocks << block;
                at = work.XML.indexOf(open, end);
            }
            // The block of the customer's own state registration decides; without one, the
            // first enabled block, else the last one.
            qsizetype chosen = -1, enabled = -1;
            for (qsizetype i = 0; i < blocks.size(); ++i) {
                const QString ie = SomenteNumeros(GetValueTag(QStringLiteral("IE"), blocks[i]));
                if (!ieCliente.isEmpty() && ie == ieCliente) {
                    chosen = i;
                    break;
                }
                if (enabled < 0 && GetValueTag(QStringLiteral("cSit"), blocks[i]) == u"1")
                    enabled = i;
            }
            if (chosen < 0) chosen = enabled >= 0 ? enabled : blocks.size() - 1;
            if (chosen < 0) {
                // No complete block: nothing to judge the customer by.
                XMLCadastro.FalhaComunicacao = true;
                XMLCadastro.MotivoRetorno
                    = QStringLiteral("A resposta da consulta não traz o cadastro (infCad).");
            } else {
                const QString &block = blocks[chosen];
                leCadastro(block, XMLCadastro.XML, XMLCadastro,
                    FindString(QStringLiteral("<ender>"), block), database);
                XMLCadastro.CEP = comHifen(XMLCadastro.CEP);
                mostraCadastro();
                result = XMLCadastro.SituacaoCadastro == u"1" ? 0 : 1;
            }
        } else if (isNotRegistered(work.SituacaoRetorno, _TipoDocumento)) {
            result = -1;
        } else if (!work.SituacaoRetorno.isEmpty()) {
            // The registry refused or could not answer the question: not consulted.
            XMLCadastro.FalhaComunicacao = true;
            if (XMLCadastro.MotivoRetorno.isEmpty())
                XMLCadastro.MotivoRetorno
                    = QStringLiteral("A Sefaz respondeu com a situação \"%1\", que não diz se o "
                                     "contribuinte está cadastrado.")
                          .arg(text::cutToLength(work.SituacaoRetorno, 20));
        }
        if ((result == 0 || result == 1) && !situacaoLegivel(XMLCadastro.SituacaoCadastro)) {
            XMLCadastro.FalhaComunicacao = true;
            XMLCadastro.MotivoRetorno
                = QStringLiteral("A resposta da consulta não traz a situação do cadastro (cSit).");
        }
    } catch (const std::exception &) {
        XMLCadastro.SituacaoRetorno.clear();
        XMLCadastro.FalhaComunicacao = true;
        progresso(QStringLiteral("Conexão com eDoc falhou"));
    }
    if (XMLCadastro.FalhaComunicacao) result = 9;
    return result;
}

int TF_SEFAZ::ConsultaNovoCNPJ(double CodigoEmpresa, const QString &CNPJ)
{
    _CodigoEmpresa = CodigoEmpresa;
    _TipoDocumento = tdCNPJ;
    _Documento = CNPJ;
    showModal();
    return _Resultado;
}

void TF_SEFAZ::cxButton1Click()
{
    _Resultado = ConsultaCNPJ(_CodigoEmpresa, _Documento, cmbUF->currentText());
    if (_Resultado < 2 && !XMLCadastro.CEP.isEmpty()) {
        progresso(QStringLiteral("Validando CEP..."));
        switch (_F_CEP->Consulta(XMLCadastro.CEP)) {
        case -1:
            LProgresso->setText(QStringLiteral("CEP não encontrado!"));
            R_endereco2->setText(QStringLiteral("CEP não encontrado!"));
            R_endereco2->setEnabled(false);
            _Resultado = 3;
            break;
        case 0: {
            LProgresso->setText(QStringLiteral("Escolha o endereço e clique em \"Confirmar\"."));
            const TDadosCEP &d = _F_CEP->Dados;
            R_endereco2->setEnabled(true);
            R_endereco2->setText(d.Endereco + u' ' + d.Bairro + u' ' + d.Municipio + u'-' + d.UF);
            _Resultado = 0;
            break;
        }
        default:
            // Not asked because another step of the library runs: its text, not the service's.
            LProgresso->setText(!_F_CEP->recusa().isEmpty()
                    ? _F_CEP->recusa()
                    : QStringLiteral("Problema de comunicação com WebService CEP. Verifique sua "
                                     "conexão com a Internet e tente consultar novamente."));
            _Resultado = 9;
            break;
        }
    }
    if (_Resultado == 0 || _Resultado == 1 || _Resultado == 3) {
        resize(width(), v_Height);
        Panel1->show();
        b_confirmar->setEnabled(true);
        return;
    }
    if (ui::Dialogs::confirm(QStringLiteral("Deseja efetuar nova consulta?"))) {
        cmbUF->setFocus();
        ui::silentAbort();
    }
    setModalResult(ui::mrCancel);
}

void TF_SEFAZ::b_confirmarClick()
{
    if (R_endereco2->isChecked()) {
        const TDadosCEP &d = _F_CEP->Dados;
        XMLCadastro.Endereco = d.Endereco;
        XMLCadastro.Numero.clear();
        XMLCadastro.Bairro = d.Bairro;
        XMLCadastro.Cidade = d.Municipio;
        XMLCadastro.UF = d.UF;
    }
    setModalResult(ui::mrOk);
}
