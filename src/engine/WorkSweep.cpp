#include "engine/WorkSweep.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "engine/JobJournal.h"
#include "engine/WorkFolder.h"

namespace {

// A job's record that was last written this long ago is not resumed any more.
constexpr qint64 kInterruptedDays = 14;

bool outlivedResume(const QString& folder)
{
    const QFileInfo record(folder + QLatin1Char('/') + QLatin1String(JobJournal::kFileName));
    return record.lastModified().daysTo(QDateTime::currentDateTime()) >= kInterruptedDays;
}

} // namespace

namespace WorkSweep {

void cleanStale()
{
    removeEntries(staleEntries());
}

QStringList idleJobFolders()
{
    const QDir root(WorkFolder::root());
    QStringList folders;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString folder = root.filePath(name);
        if (!QFileInfo(folder).isSymLink() && !WorkFolder::inUse(folder) &&
            QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(JobJournal::kFileName)))
            folders.append(folder);
    }
    return folders;
}

QStringList staleEntries()
{
    const QDir root(WorkFolder::root());
    const QStringList names =
        root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QStringList jobs = idleJobFolders();
    QStringList paths;
    for (const QString& name : names) {
        const QString path = root.filePath(name);
        const QFileInfo entry(path);
        // A finished result that could not be saved stays until the user has dealt with it.
        if (WorkFolder::isKept(path))
            continue;
        if (entry.isDir() && !entry.isSymLink() && WorkFolder::inUse(path))
            continue;
        // A loose file may be the result another running Korvane is about to place: only one
        // left for a day is stale.
        if (!entry.isDir() && !entry.isSymLink() && !path.endsWith(QLatin1String(".kept")) &&
            entry.lastModified().secsTo(QDateTime::currentDateTime()) < 24 * 60 * 60)
            continue;
        if (jobs.contains(path)) {
            // An interrupted job waits for its resume unless it is old or its source is gone.
            const JobJournal::Decoded record = JobJournal::read(path);
            const bool sourceGone = record.manifest && !QFileInfo(record.manifest->source).isFile();
            if (!sourceGone && !outlivedResume(path))
                continue;
        }
        paths.append(path);
    }
    return paths;
}

void removeEntries(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo entry(path);
        // A link is removed itself; its target is never followed.
        if (entry.isDir() && !entry.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

} // namespace WorkSweep
