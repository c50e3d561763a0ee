#pragma once
// The library's single data module: the database component "Data_Base" through which every
// query runs, the language dispatcher, the grid toolkit's localizer and the shared grid style
// sheets.

#include "db/Database.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

class QTableView;

// Keeps the active language of the host's session (1 Portuguese, 2 Spanish, 3 English). No form
// of the library carries translations, so it changes no text.
class TsiLangDispatcher {
public:
    const QStringList &languages() const { return m_languages; }
    int activeLanguage() const { return m_active; }
    // A number outside 1..3 selects 1.
    void setActiveLanguage(int language);
    QString activeLanguageName() const { return m_languages.at(m_active - 1); }

private:
    QStringList m_languages { QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
        QStringLiteral("English") };
    int m_active = 1;
};

// Translations of the grid toolkit's own texts, from "traducaodevexpress.ini" beside the host's
// executable: one section per language, key = the toolkit's text id.
class TcxLocalizer {
public:
    void loadFromFile(const QString &path);
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // Clamped to the languages the file holds.
    void setLanguageIndex(int index);
    int languageIndex() const { return m_index; }
    // The translation of a text id in the selected language; fallback when there is none.
    QString text(const QString &id, const QString &fallback) const;

private:
    std::unique_ptr<QSettings> m_file;
    QStringList m_languages;
    int m_index = 0;
    bool m_active = false;
};

// One element's colours of a grid style sheet.
struct GridStyle {
    QColor background;
    QColor text; // invalid: the window text colour
};

// A grid style sheet ("Default" for table views, "Default2" for banded ones).
struct GridStyleSheet {
    QString name;
    QString caption;
    QFont font;
    GridStyle content, contentEven, contentOdd, selection, inactive, footer, group, groupByBox,
        header, indicator, preview, bandHeader;
    bool hasBandHeader = false;
};

// A style sheet on a grid: the font; the rows (as the user counts them from 1: odd ones in the
// content colours, even ones in the even-row colours); the selection with and without the focus;
// the header; and the footer of a ui::DataGrid (its child "<grid name>Footer"). Indicator, group
// rows, group-by box, preview and band headers have no counterpart in our grids. A grid with
// onCustomDrawCell paints every row in the content colours unless its callback picks the
// sheet's contentEven itself.
void applyGridStyleSheet(QTableView &grid, const GridStyleSheet &sheet);

// The grid toolkit's text of that id in the localizer's language, or the fallback when the
// translation file has none (or the data module is gone).
QString localizedGridText(const QString &id, const QString &fallback);

class TDataModule_Library;
// The main block's data module (made and freed by U_Library's load and LibExit).
extern TDataModule_Library *DataModule_Library;

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *owner = nullptr);
    ~TDataModule_Library() override;

    TsiLangDispatcher siLangDispatcher_Main;
    db::Database Database1 { QStringLiteral("Data_Base") };
    TcxLocalizer cxLocalizer;
    const GridStyleSheet &styleSheet(const QString &name) const; // "Default" or "Default2"
    // Gives a grid the look of the style sheet of that name (see applyGridStyleSheet).
    void applyStyleSheet(QTableView &grid, const QString &name = QStringLiteral("Default")) const;

    // The user's message for a failure of Database1 to connect by itself (the host has handed
    // it no connection, no DBSync yet): the settings file and key it read, the driver's text.
    static QString FalhaConexaoPropria(const db::Error &error);

    // Makes the company the session's current company.
    void SetEmpresa(double codigo_empresa);

    // The connect handler of Database1: the application role, the session's language settings
    // and the company from "DEFAULT COMPANY" (1 when missing or not a number).
    static void Database1AfterConnect(db::Database &database);

private:
    void DataModuleCreate();
    GridStyleSheet m_default, m_default2;
};

// The design-time parameters of Database1 (before DBSync replaces them).
db::Params designTimeParams();

// The host's connection parameters from its session table as "name=value" lines, each followed
// by CR LF, in the order of n_value; deletes exactly the rows it read. Runs on "Data_Base".
QString SincronizaParametrosSessao();

// The folder of the running executable, with a trailing slash.
QString executableFolder();
