#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class SettingsFile;

// The application's user defaults: small typed values by key, kept in an INI file in the
// app's data folder (SettingsFile: held in memory, written whole on a worker thread soon
// after a change). Missing integers read 0, missing Booleans false. Safe to call from any
// thread.
class UserDefaults {
public:
    // The store the app uses. Tests replace it with an isolated instance.
    static UserDefaults& standard();
    // Makes `defaults` the standard store (not owned); nullptr restores the real one.
    static void setStandardForTesting(UserDefaults* defaults);

    // A store kept in the given file (created when first written).
    explicit UserDefaults(const QString& filePath);
    // Writes what is still waiting.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    [[nodiscard]] QString filePath() const;

    // 64-bit integer; 0 when missing or not a number.
    [[nodiscard]] qint64 integer(const QString& key) const;
    void setInteger(qint64 value, const QString& key);

    // Boolean; false when missing. Numbers read true when not zero, texts "true"/"yes"/"1".
    [[nodiscard]] bool boolean(const QString& key) const;
    void setBool(bool value, const QString& key);

    // Text; nothing when missing or of another type.
    [[nodiscard]] std::optional<QString> string(const QString& key) const;
    void setString(const QString& value, const QString& key);

    // Date; nothing when missing or of another type.
    [[nodiscard]] std::optional<QDateTime> date(const QString& key) const;
    void setDate(const QDateTime& value, const QString& key);

    // Raw access for values of any type (and for tests that plant odd ones).
    [[nodiscard]] QVariant object(const QString& key) const;
    void setObject(const QVariant& value, const QString& key);
    void removeObject(const QString& key);
    [[nodiscard]] bool contains(const QString& key) const;

    // Writes pending changes to disk now, on the caller's thread; false when they could
    // not be written (they stay in memory and the next change tries again).
    bool synchronize();

private:
    std::shared_ptr<SettingsFile> m_file;
};
