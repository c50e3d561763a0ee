#pragma once
// What the PathFind and Roadnet planner files share: the field builder of their fixed-width
// records (FormataCampo), the file names with their "_n" numbering, the progress they show, the
// orders an order file carried, the whole-or-nothing write in the workstation's code page, and
// the report of a writer that failed.

#include "routing/plannerfiles/RunList.h"
#include "text/FixedWidth.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {
class DataSet;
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
// files in their folder (".gerar_*.lista", locked while the run lives), with the machine and
// process that run it and which file each staged name is; prepareCommit() puts on it what each
// file holds and the run's mark, which tells from the bookkeeping whether its commit went
// through. publishStagedFiles() then finishes such a run, or removes the files of one that never
// committed.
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
    // After the content of `path` is written: which file its temporary name now holds (a writer
    // may have put a new one there).
    void written(const QString &path);
    // Gives every file its name, never replacing another's (unless Existing::Replace); raises
    // (PublishFailure) naming each file that could not take its name, whose content then stays
    // under its temporary name.
    void publish();
    // Just before the commit of the run's bookkeeping: every file on the disk, and on the run's
    // list what each file holds and `mark`, what shows in the bookkeeping whether the commit went
    // through (publishStagedFiles hands it back). Raises naming the file that could not be
    // flushed; nothing is then to be committed.
    void prepareCommit(const QString &mark);
    // The run open now; nullptr when none.
    static FileRun *current();

private:
    struct File {
        QString temporary, name;
        Existing existing;
        QString id; // which file the temporary name held at prepareCommit(); empty before
        qint64 size = 0;
        QString birth, digest; // when it was made (where kept) and what it held (SHA-256)
    };
    struct List {
        QString folder, path;
        int fd;
    };
    const File *find(const QString &path) const;
    int makeList(const QString &folder);
    void note(const QString &folder, const QByteArray &line);
    void syncFiles();
    // Unlinked (kept: only closed, for the next opening) before closed.
    void dropList(bool keep = false);
    bool stillFlushed(const File &f) const;

    FileRun *m_previous;
    std::vector<File> m_files;
    bool m_published = false;
    bool m_synced = false;
    bool m_marked = false;     // the list holds the run's mark
    std::vector<List> m_lists; // one per folder, each locked through its fd
};

// This station's id in the runs' lists: its machine id, and the station file IT made for it
// (the first of `stores` there is; one is made in the first that takes it only on a machine
// without a machine id), followed by the host name, so that two stations cloned from one image
// do not share it. A station file is kept as it is written; one that cannot be used (unreadable,
// empty, more than one line, too long, control characters) is refused, never replaced, and
// `refused` says so for the user. stationId() reads /etc/machine-id and keeps the station file
// beside the library's settings (docs/settings.md), else in the user's config folder.
struct StationId {
    QString id;
    QString refused; // what the user reads of a station file refused; empty when none is
};
StationId stationId(
    const QStringList &machineIdFiles, const QStringList &stores, const QString &hostName);
const StationId &stationId();

// What the bookkeeping shows of a killed run's commit, by its mark.
enum class Commit {
    Through,    // the commit went through
    NotThrough, // it did not
    Unknown,    // the bookkeeping reads the same either way (or the mark is lost)
    Absent,     // none of the rows the run inserted is there: not committed, or removed since
    Damaged     // not a mark a run writes (more ranges than a run writes, keys out of order)
};

// What publishStagedFiles did with the files of runs killed before their names. Every file is
// named as it is on the disk.
struct StagedFiles {
    QStringList published; // the full names given
    // Per file that could not take its name: why, and where its content stays.
    QStringList failed;
    QStringList removed;    // staged files removed (their run did not commit)
    QStringList notRemoved; // per staged file that could not be removed: which, and why
    // Staged files a run named that are no longer what it wrote (changed, replaced, a link, not
    // to be read): kept.
    QStringList untouched;
    // Lists not read, set aside under another name: their files are left as they are.
    struct SetAside {
        enum class Why {
            TooLarge,  // past kListLimit: read only as far as that
            OldFormat, // of an earlier version of this form
            Damaged,   // its mark is none a run writes
        } why;
        QString list;                    // its name now
        QStringList files;               // the staged files it names that are there
        Commit commit = Commit::Unknown; // what the bookkeeping tells of its run's commit
    };
    std::vector<SetAside> setAside;
    // Runs whose files were left as they are.
    struct Left {
        enum class Why {
            Going,        // it may still be going on this station
            OtherStation, // another station's, less than a day old, its commit not seen
            Uncertain,    // gone, its commit cannot be told
            NotRecorded,  // gone, its orders not recorded (not committed, or rows removed since)
            Unwritten,    // what was decided could not be written on its list (`reason`)
        } why;
        QString station;          // the workstation's name, as the run gave it
        bool thisStation = false; // the run is this station's
        QStringList files;        // the staged files, by the names they have
        QString reason;           // Unwritten: why
    };
    std::vector<Left> left;
    // Runs whose settling an earlier opening began (and wrote on their list) and this one
    // finished, the same way.
    struct Resumed {
        Settle settle;         // Publish or Remove
        bool asked = false;    // as the user answered (else as the recovery decided)
        QStringList done, now; // settled before this opening, and now, by the names they have
    };
    std::vector<Resumed> resumed;
    QString stationRefused; // stationId().refused
};

// What the recovery knows of a killed run, and what it does with its files.
struct RunState {
    bool locked = false;  // its list is locked: it is going on
    bool here = false;    // it is this station's
    bool gone = false;    // it cannot be going on (its process ended; another station's list
                          // unchanged for a day)
    bool damaged = false; // its list is past its bound: read only as far as that
    Commit commit = Commit::Unknown; // what its list or its bookkeeping tells of its commit
    // What was decided for its files before (written on its list), or the user's answer.
    std::optional<Settle> answer;
};
struct Recovery {
    enum class Do {
        Publish,  // its files take their names
        Remove,   // they are removed
        Leave,    // they stay as they are (`why`)
        Ask,      // the user is asked (`why`); then decided again with the answer
        SetAside, // the list is set aside, its files left and said
    } what;
    StagedFiles::Left::Why why = StagedFiles::Left::Why::Going;
};
// A live run is never touched; a damaged list is set aside; a decision taken before, or the
// user's answer, stands; else a run whose commit went through is published, one gone whose
// commit did not is removed, and any other is asked about (this station's live one left).
Recovery decideRecovery(const RunState &run);

// What runs killed before publish() left in `folder`. A list is read only for plain files
// directly in its folder (and only a list of up to kListLimit: a larger one is set aside, its
// files named), and only a staged file that is still the one the run staged (a plain file, not a
// link, with what the run wrote) is touched. What decideRecovery decides is written on the list
// before a file is touched, so that a settling cut short is finished the same way at the next
// opening. A run whose commit went through (`commit` of its mark) has its files take their
// names, never over another's; one that did not, or never reached it, has them removed, once it
// is gone (its process on this station ended; another station's, its list unchanged for a day).
// A run that may still be going (its list locked; this station's process alive) is left alone.
// Any other (another station's run less than a day old; a gone run whose commit cannot be told,
// or whose rows are all gone) is left unless `ask` settles it. A list is removed only once none
// of its files is left.
StagedFiles publishStagedFiles(const QString &folder,
    const std::function<Commit(const QString &mark)> &commit,
    const std::function<Settle(const StagedFiles::Left &)> &ask = {});

// FileRun::publish's failure: some files did not take their names.
struct PublishFailure : std::runtime_error {
    PublishFailure(const QString &text, qsizetype files)
        : std::runtime_error(text.toStdString())
        , files(files)
    {
    }
    qsizetype files; // how many
};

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

// The rows of an order's items in `items`, whose rows come ordered by their order
// (SEQUENCIAL_PEDIDO): each order's rows are one run, {its first row, its count}, by the order's
// number as text.
QHash<QString, std::pair<int, int>> rowsByOrder(db::DataSet &items);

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
