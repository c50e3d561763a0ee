#pragma once
// What the PathFind and Roadnet planner files share: the field builder of their fixed-width
// records (FormataCampo), the file names with their "_n" numbering, the progress they show, the
// orders an order file carried, the whole-or-nothing write in the workstation's code page, and
// the report of a writer that failed.

#include "text/FixedWidth.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace db {
class Field;
class Query;
} // namespace db

namespace routing {

// A planner field: kind 'A' is text, left-aligned and filled with blanks, a longer value keeping
// its first `width` characters; kind 'N' is a number, right-aligned and filled with zeros, whose
// decimals give way first when it is too wide (120.00 in 5 positions is 120.0); a number whose
// integer part does not fit is an error naming the record and the field. Blanks and control
// characters at both ends are removed first.
constexpr text::Field FormataCampo(
    const char *name, char kind, int width, text::FieldFormat format = nullptr)
{
    return kind == 'N' ? text::numeric(name, width, text::Overflow::DecimalsFirst, format)
                       : text::alpha(name, width, text::Overflow::KeepLeft, format);
}

// Text passed through RemoveAcentos with the symbols removed ("folded" fields), then without the
// blanks and control characters at its ends.
QString folded(QStringView value);

// The route-planning form's progress panel as the writers drive it. Empty functions do nothing.
struct PlannerProgress {
    // Sets the bar (position, maximum; -1 keeps either) and the label (a null text keeps it)
    // and lets pending events through.
    std::function<void(int position, int maximum, const QString &label)> show;
    std::function<void()> hide;
};

// Moves the bar to `position` and lets events through now and then (every 50 ms at most), so a
// long file is written in about the time its bytes take and the bar still moves.
class ProgressSteps {
public:
    ProgressSteps(const PlannerProgress &progress, int count, const QString &label);
    void step(int position);

private:
    const PlannerProgress &m_progress;
    qint64 m_last = 0;
};

// An order that an order file carried: its key and its situation when it was written.
struct SentOrder {
    QString pedido;
    QString situacao;
};
struct OrderFileResult {
    QString fileName; // the full name: folder and name
    std::vector<SentOrder> orders;
};

// The files of one Gerar run. While one is open, every planner file is written under a
// temporary name beside its own (name + ".gerando") and takes its name only at publish(), after
// the run's bookkeeping is committed; a run that ends without publish() removes them, so a run
// that fails leaves none of its files. Runs nest: the innermost one holds the files.
//
// A name is the run's once claimed: its temporary file is created only when neither it nor the
// name exists, so two runs sharing the folder (two workstations) never draw one name, and
// publish() never replaces a file the run did not write.
//
// A run killed between its commit and publish() must lose nothing: the run keeps a list of its
// files beside the first one (".gerar_*.lista", locked while the run lives), and
// prepareCommit() puts on it the name its bookkeeping records; publishStagedFiles() then
// finishes such a run, or removes the files of one that never committed.
class FileRun {
public:
    FileRun();
    ~FileRun();
    FileRun(const FileRun &) = delete;
    FileRun &operator=(const FileRun &) = delete;

    // May the published file replace one of its name? Only when the user said so.
    enum class Existing { Keep, Replace };

    // Claims `path` for this run; false when the name is taken (a file of that name, or another
    // run writing it). Raises naming the file when its folder cannot be written.
    bool claim(const QString &path, Existing existing = Existing::Keep);
    // The temporary name `path` is written under, claimed first; raises naming the file when the
    // name is taken.
    QString stage(const QString &path, Existing existing = Existing::Keep);
    // Gives every file its name, never replacing another's (unless Existing::Replace); raises
    // naming each file that could not take its name, whose content then stays under its
    // temporary name.
    void publish();
    // Just before the commit of the run's bookkeeping: every file on the disk, and `recorded`
    // (the file name the bookkeeping records) on the run's list. Raises naming the file that
    // could not be flushed; nothing is then to be committed.
    void prepareCommit(const QString &recorded);
    // The run open now; nullptr when none.
    static FileRun *current();

private:
    struct File {
        QString temporary, name;
        Existing existing;
    };
    const File *find(const QString &path) const;
    void note(const QString &folder, const QString &line);
    void syncFiles();
    void dropList();

    FileRun *m_previous;
    std::vector<File> m_files;
    bool m_published = false;
    bool m_synced = false;
    QString m_list; // the run's list of files, locked through m_listFd
    int m_listFd = -1;
};

// What runs killed before publish() left in `folder`: the files of a run whose bookkeeping
// `recorded` finds (its commit went through) take their names, never over another's; those of a
// run that did not commit are removed. A run still going is left alone. The names given.
QStringList publishStagedFiles(
    const QString &folder, const std::function<bool(const QString &recorded)> &recorded);

// Writes the file `path` through `write`, given the name to write it under: staged in the open
// FileRun, else published at once the same way.
void writeStaged(const QString &path, FileRun::Existing existing,
    const std::function<void(const QString &written)> &write);

// Writes the bytes as the file `path`: staged in the open FileRun, else published at once the
// same way; the file appears whole or not at all and never over another's. Raises naming the
// file.
void writeWholeFile(const QString &path, const QByteArray &bytes);

// folder/PREFIX-dd-mm-yyyy.txt of the server's day, or with "_1", "_2", ... before ".txt": the
// first name whose file does not exist and that no run is writing; claimed by the open FileRun.
QString plannerFilePath(const QString &folder, const QString &prefix, text::DayCount serverDay);

// Creates the folder with every missing parent; raises naming it when that fails (an empty
// folder fails too).
void createFolder(const QString &folder);

// Writes the text as the file in the workstation's code page (Windows-1252, "?" for what it
// lacks) through writeWholeFile. Raises naming the file when it cannot be written.
void savePlannerFile(const QString &path, const QString &text);

// A field's value as text: "" for null, whole numbers in decimal digits, other numbers with a
// point; never with the process's separators.
QString fieldText(const db::Field &field);
QString valueText(const QVariant &value);
// The field's number, 0 for null.
double fieldNumber(const db::Field &field);

// Closes the query, binds :CODIGO_EMPRESA as a float when its text has that parameter (the
// other parameters keep the values the caller bound) and opens it.
void openSource(db::Query &query, int codigoEmpresa);

// Runs a writer's body. On a failure it shows "Não foi possível gerar o arquivo de remessa
// para " + what + "! " + CR + "Ocorreu o seguinte erro: " + the error (error box), runs
// `cleanup` and ends the run silently, so the caller records nothing; a silent abort passes
// as it is (after `cleanup`).
void runWriter(
    const QString &what, const std::function<void()> &body, const std::function<void()> &cleanup);

// A record error with the record named in front ("Pedido 1001: Registro ...").
[[noreturn]] void recordFailed(const QString &record, const text::RecordError &e);

} // namespace routing
