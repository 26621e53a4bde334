#pragma once

#include "core/atomicfile.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <memory>
#include <sys/types.h>

// A small INI file of values by key ("group/key"), in the form QSettings reads and writes,
// held in memory. It is read on first use (and again when something else has replaced
// the file while nothing here waited to be written); reads never wait for a write. A
// change is written out whole (KeptFile) soon after, on a worker thread, or at once by
// sync(). A write that fails keeps the values in memory and the next change tries again.
// Safe to use from any thread: every value, and the decision of what goes to the disk,
// is taken under one lock; the disk is written outside it, one write at a time, always
// with the newest values.
class SettingsFile : public std::enable_shared_from_this<SettingsFile> {
public:
    // A file of its own for `path`.
    static std::shared_ptr<SettingsFile> open(const QString& path,
                                              AtomicFile::Access access = AtomicFile::Access::Shared);
    // The one instance for `path` in this process, kept for its life: for a file that
    // several clients share (the platform layer's own file).
    static std::shared_ptr<SettingsFile> at(const QString& path);

    // Writes what is still waiting.
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    [[nodiscard]] const QString& path() const { return m_path; }

    [[nodiscard]] QVariant value(const QString& key, const QVariant& fallback = {}) const;
    [[nodiscard]] bool contains(const QString& key) const;
    // Both write the file soon after, on a worker thread.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes waiting changes now, on the caller's thread. True when the file on the disk
    // holds every value set before the call.
    bool sync();

    // INI text that QSettings reads back as `values`, and the values of INI text as
    // QSettings reads them (its own files of earlier versions included). The file is not
    // read through QSettings: it takes a file as unchanged when size and time (to the
    // millisecond) are the same, and would then give what it read before.
    static QByteArray iniText(const QMap<QString, QVariant>& values);
    static QMap<QString, QVariant> parseIniText(QByteArrayView text);

private:
    SettingsFile(QString path, AtomicFile::Access access);

    struct Signature {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0; // nanoseconds
        bool operator==(const Signature&) const = default;
    };
    static Signature signatureOf(const QString& path);

    void loadIfStale() const; // with m_mutex held
    void changed();           // with m_mutex held

    const QString m_path;
    const AtomicFile::Access m_access;

    mutable QMutex m_mutex;
    mutable QMap<QString, QVariant> m_values;
    mutable std::optional<Signature> m_onDisk; // the file as last read or written
    bool m_dirty = false;
    quint64 m_generation = 0; // counts changes, so a write knows whether it caught the last one
    bool m_writeScheduled = false;

    QMutex m_writeMutex; // one write at a time
};
