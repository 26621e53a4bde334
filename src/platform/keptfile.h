#pragma once

#include "core/atomicfile.h"

#include <QByteArray>
#include <QString>

// Every file the app keeps in its data folders is written through here: replaced whole
// (AtomicFile), its folder made first. A failed write is said once on the console; the
// same file's next failures are quiet until one of its writes has gone through again.
namespace KeptFile {

bool replace(const QString& path, const QByteArray& content, AtomicFile::Access access);

} // namespace KeptFile
