#pragma once

#include <QDateTime>
#include <QString>

// What runs that were killed left behind, removed at launch (once this launch holds its
// data folder, SingleInstance): the temporary files of interrupted writes in the data
// folder, those that earlier versions wrote through QSettings and QSaveFile with their lock
// files, and the hidden pictures of an interrupted save. Only what was last changed before
// `launch` goes: nothing this run has begun.
namespace LaunchCleanup {

// Returns how many files were removed.
int removeLeftovers(const QString& dataFolder, const QString& picturesFolder, const QDateTime& launch);

// The same on a worker thread, for the app's own folders.
void startForThisLaunch();

} // namespace LaunchCleanup
