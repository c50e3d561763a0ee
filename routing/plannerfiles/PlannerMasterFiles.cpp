/*
 * Builds a master-data file whole in memory, one record per source row, and saves it only after
 * the last row, so a row that fails stops the run before savePlannerFile is reached. The values
 * are read in the order of file.fields, and recordOf turns them into a fixed-width record or a
 * separated line.
 */
#include "routing/plannerfiles/PlannerMasterFiles.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "text/Characters.h"

using namespace Qt::StringLiterals;

namespace routing {
namespace {

QString recordOf(const MasterFile &file, const QStringList &values)
{
    if (!file.layout) return file.line(values);
    text::RecordWriter r(*file.layout);
    try {
        for (const QString &v : values)
            r << v;
        return r.finish();
    } catch (const text::RecordError &e) {
        // The first value tells which row failed: for customers it is CODIGO_CLIENTE. The field
        // list must therefore not be empty.
        recordFailed(QString::fromUtf16(file.record) + values[0], e);
    }
}

} // namespace

QString writeMasterFile(const MasterFile &file, const QString &folder, int company,
    bool initialLoad, db::Query &source, const PlannerProgress &progress)
{
    QString name;
    runWriter(
        QString::fromUtf16(file.what),
        [&] {
            // Closing first makes open run the statement anew with the page's parameters; company
            // is not used here.
            if (initialLoad && file.initialLoadOpensAsSet) {
                source.close();
                source.open();
            } else {
                openSource(source, company);
            }
            createFolder(folder);
            name = plannerFilePath(folder, QString::fromUtf16(file.prefix), DataHoraServidor());
            ProgressSteps steps(
                progress, source.recordCount(), u"Gerando arquivo "_s + name + u"..."_s);
            // Looked up once, before the walk; the pointers serve every row.
            std::vector<const db::Field *> fields;
            for (const char *f : file.fields)
                fields.push_back(&source.fieldByName(QString::fromLatin1(f)));
            QString out;
            QStringList values;
            int i = 0;
            for (source.first(); !source.eof(); source.next(), ++i) {
                steps.step(i);
                values.clear();
                for (const db::Field *f : fields)
                    values << fieldText(*f);
                out += recordOf(file, values);
                out += u"\r\n"_s;
            }
            savePlannerFile(name, out);
            if (file.hidesProgress && progress.hide) progress.hide();
        },
        [&] {
            // A failure to close is swallowed so that it cannot hide the outcome of the writing.
            try {
                source.close();
            } catch (...) {
            }
        });
    return name;
}

} // namespace routing
