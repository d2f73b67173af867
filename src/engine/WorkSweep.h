#pragma once

#include <QStringList>

// The start-up sweep of the work folder (see WorkFolder::root).
//
// It removes what work that ended left behind, except kept results (see WorkFolder::keep) with
// their markers, folders another run still uses (their lock is held), loose files less than a
// day old (another run's result waiting to be placed) and interrupted jobs that can still be
// resumed: those whose record is less than 14 days old and whose source is still there. Nothing
// outside the work folder is touched. Blocks on the disk: worker threads only.
namespace WorkSweep {

// Lists and removes in one go.
void cleanStale();
// The two halves of cleanStale: listing is quick, removal may take long.
QStringList staleEntries();
void removeEntries(const QStringList& paths);
// Job folders in the work folder that no running Korvane holds and that have a job record.
QStringList idleJobFolders();

} // namespace WorkSweep
