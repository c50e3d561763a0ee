/*
 * Sets up the shared database connection, the grid colours and the translated grid texts that the
 * rest of the library draws on. Building the module fills the connection parameters from the
 * settings file, registers the connect handler and loads the translation file if there is one. On
 * connecting, the handler enables the application role, then sets the session's language settings
 * and company, so later queries run in a prepared session. SincronizaParametrosSessao and
 * executableFolder use no module object, while localizedGridText reaches the localizer through the
 * global pointer.
 */
#include "framework/U_Datamodule_Library.h"

#include "db/Query.h"
#include "framework/Exception.h"
#include "framework/LibrarySettings.h"
#include "text/Numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

// The constructor does not set this pointer; whoever creates the module assigns it. While it is
// null, localizedGridText returns its fallback.
TDataModule_Library *DataModule_Library = nullptr;

namespace {

// In LIKE only the % is a wildcard, so the asterisks match literally and the name must begin with
// *BDE*. The delete below has to keep the same condition, or it would remove other rows than those
// read here.
constexpr auto kSessionRows
    = R"(select name, c_value from velka.velka_session where name like '*BDE*%' order by n_value)";
constexpr auto kDeleteSessionRows = R"(delete from velka.velka_session where name like '*BDE*%')";

// Both sheets share every colour and differ only in name and band header. Without banded,
// bandHeader keeps invalid colours, and hasBandHeader tells the two cases apart.
GridStyleSheet makeSheet(const QString &name, bool banded)
{
    const QColor white(Qt::white), black(Qt::black), navy(0x0A, 0x24, 0x6A), face(0xD4, 0xD0, 0xC8);
    GridStyleSheet s;
    s.name = name;
    s.caption = QStringLiteral("Windows Standard");
    s.font = QFont(QStringLiteral("Verdana"), 8);
    s.content = { white, black };
    s.contentEven = { QColor(0xF1, 0xF0, 0xED), black };
    s.contentOdd = { white, black };
    s.selection = { navy, white };
    s.inactive = { navy, white };
    s.footer = { face, black };
    s.group = { QColor(0x80, 0x80, 0x80), face };
    s.groupByBox = { QColor(0x3A, 0x6E, 0xA5), white };
    // The text colour is left invalid on purpose: applyGridStyleSheet then writes no colour rule
    // for the header text.
    s.header = { QColor(0xDE, 0xDE, 0xBC), QColor() };
    s.indicator = { face, black };
    s.preview = { white, navy };
    s.hasBandHeader = banded;
    if (banded) s.bandHeader = { face, black };
    return s;
}

} // namespace

// Languages count from 1 while the list counts from 0. Falling back to 1 for 0 or 4, say, keeps
// m_active - 1 a valid index in activeLanguageName.
void TsiLangDispatcher::setActiveLanguage(int language)
{
    m_active = language >= 1 && language <= m_languages.size() ? language : 1;
}

// Each top-level group of the INI file counts as one language. The index already chosen is applied
// again, because the new file may hold fewer languages than the previous one.
void TcxLocalizer::loadFromFile(const QString &path)
{
    m_file = std::make_unique<QSettings>(path, QSettings::IniFormat);
    m_languages = m_file->childGroups();
    setLanguageIndex(m_index);
}

// With two languages an index of 5 becomes 1 and -1 becomes 0. The empty list is handled apart
// because its upper bound would be -1, below the lower bound, which std::clamp does not allow.
void TcxLocalizer::setLanguageIndex(int index)
{
    m_index = m_languages.isEmpty()
        ? 0
        : std::clamp(index, 0, static_cast<int>(m_languages.size()) - 1);
}

QString TcxLocalizer::text(const QString &id, const QString &fallback) const
{
    if (!m_active || !m_file || m_languages.isEmpty()) return fallback;
    // The key is "section/id"; an id the section lacks also ends in the fallback, through the
    // default value.
    return m_file->value(m_languages.at(m_index) + u'/' + id, fallback).toString();
}

void applyGridStyleSheet(QTableView &grid, const GridStyleSheet &sheet)
{
    grid.setFont(sheet.font);
    grid.horizontalHeader()->setFont(sheet.font);
    QPalette p = grid.palette();
    // Sets a role for both the active and the inactive window state, so that rows look the same in
    // each. An invalid colour leaves the grid's current one in place.
    const auto both = [&](QPalette::ColorRole role, const QColor &colour) {
        if (!colour.isValid()) return;
        p.setColor(QPalette::Active, role, colour);
        p.setColor(QPalette::Inactive, role, colour);
    };
    // The view counts rows from 0 and paints row 0 with Base, which is the user's row 1; that is
    // why Base takes the odd colour and AlternateBase the even one.
    both(QPalette::Base, sheet.contentOdd.background);
    both(QPalette::Text, sheet.content.text);
    both(QPalette::AlternateBase, sheet.contentEven.background);
    p.setColor(QPalette::Active, QPalette::Highlight, sheet.selection.background);
    p.setColor(QPalette::Active, QPalette::HighlightedText, sheet.selection.text);
    p.setColor(QPalette::Inactive, QPalette::Highlight, sheet.inactive.background);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, sheet.inactive.text);
    grid.setPalette(p);
    grid.setAlternatingRowColors(true);

    QString header = QStringLiteral("QHeaderView::section { background-color: %1;")
                         .arg(sheet.header.background.name());
    // An invalid QColor still gives "#000000" as its name, so without this test the header text
    // would be forced to black.
    if (sheet.header.text.isValid())
        header += QStringLiteral(" color: %1;").arg(sheet.header.text.name());
    grid.horizontalHeader()->setStyleSheet(header + QStringLiteral(" }"));

    // The footer is found by object name alone, so the grid must be named before this call and the
    // footer must be its descendant. A grid without one skips this part.
    if (QWidget *footer = grid.findChild<QWidget *>(grid.objectName() + QStringLiteral("Footer"))) {
        QPalette f = footer->palette();
        f.setColor(QPalette::Window, sheet.footer.background);
        f.setColor(QPalette::WindowText, sheet.footer.text);
        footer->setPalette(f);
        footer->setFont(sheet.font);
        for (QWidget *label : footer->findChildren<QWidget *>()) {
            label->setPalette(f);
            label->setFont(sheet.font);
        }
    }
}

QString localizedGridText(const QString &id, const QString &fallback)
{
    return DataModule_Library ? DataModule_Library->cxLocalizer.text(id, fallback) : fallback;
}

db::Params designTimeParams()
{
    db::Params p;
    // The three values go in through a single arg call, which replaces all the markers in one
    // pass. A password containing "%1" therefore stays as it is instead of being filled in again.
    p.setText(QStringLiteral("SERVER NAME=%1\n"
                             "NET PROTOCOL=TNS\n"
                             "OPEN MODE=READ/WRITE\n"
                             "SCHEMA CACHE SIZE=8\n"
                             "LANGDRIVER=BLLT1PT0\n"
                             "SQLQRYMODE=SERVER\n"
                             "SQLPASSTHRU MODE=SHARED AUTOCOMMIT\n"
                             "SCHEMA CACHE TIME=-1\n"
                             "MAX ROWS=-1\n"
                             "BATCH COUNT=200\n"
                             "ENABLE SCHEMA CACHE=FALSE\n"
                             "SCHEMA CACHE DIR=\n"
                             "ENABLE BCD=FALSE\n"
                             "ENABLE INTEGERS=FALSE\n"
                             "LIST SYNONYMS=NONE\n"
                             "ROWSET SIZE=20\n"
                             "BLOBS TO CACHE=6144\n"
                             "BLOB SIZE=8192\n"
                             "USER NAME=%2\n"
                             "PASSWORD=%3\n"
                             "DEFAULT COMPANY=1")
                  .arg(LibrarySettings::value(QStringLiteral("database/serverName")),
                      LibrarySettings::value(QStringLiteral("database/userName")),
                      LibrarySettings::value(QStringLiteral("database/password"))));
    return p;
}

TDataModule_Library::TDataModule_Library(QObject *owner)
    : QObject(owner)
    , m_default(makeSheet(QStringLiteral("Default"), false))
    , m_default2(makeSheet(QStringLiteral("Default2"), true))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.setObjectName(QStringLiteral("Database1"));
    Database1.params() = designTimeParams();
    // The handler is a static method that receives the database as its argument, so it needs no
    // module object. It must be registered before the first connect, or that session would get no
    // role or company.
    Database1.setAfterConnect(&TDataModule_Library::Database1AfterConnect);
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() = default;

const GridStyleSheet &TDataModule_Library::styleSheet(const QString &name) const
{
    // Any name other than "Default2" selects the default sheet, so an unknown name is no error.
    // The reference points into the module and is valid only as long as the module lives.
    return name == u"Default2" ? m_default2 : m_default;
}

void TDataModule_Library::applyStyleSheet(QTableView &grid, const QString &name) const
{
    applyGridStyleSheet(grid, styleSheet(name));
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = executableFolder() + QStringLiteral("traducaodevexpress.ini");
    if (!QFileInfo::exists(path)) return; // the toolkit keeps its own texts
    cxLocalizer.loadFromFile(path);
    // Index 1 is the second section of the file; a file with a single section is clamped to 0.
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

// Runs the role first, then the language settings, then the company, so both procedure calls
// execute with the role enabled. An exception from any step leaves the handler at once and the
// remaining steps do not run.
void TDataModule_Library::Database1AfterConnect(db::Database &database)
{
    const db::Dialect &dialect = database.dialect();
    db::Query query(database);

    QString setRole;
    const QString password = LibrarySettings::value(QStringLiteral("database/rolePassword"));
    try {
        setRole = dialect.setRole(QStringLiteral("VELKA_USER"), password);
    } catch (const std::invalid_argument &) {
        // The dialect refuses an empty password and one with forbidden characters by the same
        // exception type; testing for empty here picks the message that tells the user which of
        // the two to correct.
        if (password.isEmpty())
            throw Exception(
                QStringLiteral("A senha do papel VELKA_USER não está configurada (chave "
                               "rolePassword da seção [database] de %1). Contate o suporte.")
                    .arg(LibrarySettings::filePath()));
        throw Exception(QStringLiteral("A senha do papel VELKA_USER (chave rolePassword da seção "
                                       "[database] de %1) tem aspas duplas ou caracteres de "
                                       "controle, que o banco de dados não aceita numa senha.")
                            .arg(LibrarySettings::filePath()));
    }
    query.setSensitive(true); // the Oracle text holds the role's password
    query.setSql(setRole);
    query.execSql();
    // Cleared only after the role statement has run, since the same query object goes on to carry
    // statements without a password. If execSql throws, the mark stays on.
    query.setSensitive(false);

    query.setSql(dialect.procedureCall(QStringLiteral("VELKA.SET_NLS_PARAMETERS")));
    query.execSql();

    query.setSql(dialect.procedureCall(
        QStringLiteral("VELKA.PKG_VELKA.SET_EMPRESA"), { QStringLiteral(":empresa") }));
    // Read from the parameters at each connect. SetEmpresa does not write its code back to them,
    // so a new connect selects this company again.
    const auto company
        = text::tryStrToFloat(database.params().value(QStringLiteral("DEFAULT COMPANY")));
    query.param(QStringLiteral("empresa")).setKey(company.value_or(1.0));
    query.execSql();
}

// The source part is completed first and then inserted together with the driver's text in one
// pass, so a percent marker inside either is not replaced. A server name of blanks only counts as
// empty.
QString TDataModule_Library::FalhaConexaoPropria(const db::Error &error)
{
    const QString server = LibrarySettings::value(QStringLiteral("database/serverName"));
    const QString fonte = server.trimmed().isEmpty()
        ? QStringLiteral("e a chave serverName da seção [database] de %1 está vazia")
              .arg(LibrarySettings::filePath())
        : QStringLiteral("e a conexão pela fonte de dados ODBC \"%1\" (chave serverName da seção "
                         "[database] de %2) também falhou")
              .arg(server, LibrarySettings::filePath());
    return QStringLiteral("Não foi possível conectar ao banco de dados. O sistema não repassou a "
                          "conexão dele à biblioteca (DBSync) %1. Mensagem do driver ODBC: %2. "
                          "Contate o suporte.")
        .arg(fonte, error.message());
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    // Connecting first lets the connect handler set its default company before the call below
    // replaces it with the requested one.
    Database1.ensureConnected();
    db::Query query(Database1);
    query.setSql(Database1.dialect().procedureCall(
        QStringLiteral("VELKA.PKG_VELKA.SET_EMPRESA"), { QStringLiteral(":empresa") }));
    query.param(QStringLiteral("empresa")).setKey(codigo_empresa);
    query.execSql();
}

QString SincronizaParametrosSessao()
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql(QString::fromUtf8(kSessionRows));
    query.open();
    QStringList lines;
    for (query.first(); !query.eof(); query.next()) {
        QString name = query.fieldByName(QStringLiteral("name")).asString();
        // A row named "*BDE*SERVER NAME" with the value "X" becomes the line "SERVER NAME=X".
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        lines << name + u'=' + query.fieldByName(QStringLiteral("c_value")).asString();
    }
    // The query object is reused, so the rows must already be copied into lines before its
    // statement changes. If reading fails, the delete is not reached and the rows remain.
    query.setSql(QString::fromUtf8(kDeleteSessionRows));
    query.execSql();
    return db::Params(lines).text();
}

QString executableFolder()
{
    // On Linux this link points to the running program, so the result is the host's folder even
    // when this code sits in a library. The link is resolved and the file name dropped:
    // "/opt/app/host" gives "/opt/app". A program in the root folder already gives "/", hence the
    // test before adding the slash.
    QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!path.endsWith(u'/')) path += u'/';
    return path;
}
