#include "userdefaults.h"

#include "bundleinfo.h"
#include "settingsfile.h"

#include <QDir>
#include <QStandardPaths>

#include <atomic>

namespace {

// Keys go into the INI file under a fixed group so that names such as "General" or ones
// with slashes cannot collide with the file's own structure.
QString storedKey(const QString& key)
{
    // "/" and "\" separate groups in the file; keep each key one flat entry.
    QString escaped = key;
    escaped.replace(QLatin1Char('%'), QLatin1String("%25"));
    escaped.replace(QLatin1Char('/'), QLatin1String("%2F"));
    escaped.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return QStringLiteral("defaults/") + escaped;
}

std::atomic<UserDefaults*>& overrideInstance()
{
    static std::atomic<UserDefaults*> instance{nullptr};
    return instance;
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    if (UserDefaults* replaced = overrideInstance().load())
        return *replaced;
    static UserDefaults real([] {
        const QString folder = BundleInfo::dataFolder();
        QDir().mkpath(folder);
        return folder + QStringLiteral("/defaults.ini");
    }());
    return real;
}

void UserDefaults::setStandardForTesting(UserDefaults* defaults)
{
    overrideInstance().store(defaults);
}

UserDefaults::UserDefaults(const QString& filePath)
    : m_file(SettingsFile::open(filePath))
{}

UserDefaults::~UserDefaults()
{
    // Also waits for a write under way on a worker, so the file is whole once this returns.
    m_file->sync();
}

QString UserDefaults::filePath() const
{
    return m_file->path();
}

QVariant UserDefaults::object(const QString& key) const
{
    return m_file->value(storedKey(key));
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    m_file->setValue(storedKey(key), value);
}

void UserDefaults::removeObject(const QString& key)
{
    m_file->remove(storedKey(key));
}

bool UserDefaults::contains(const QString& key) const
{
    return m_file->contains(storedKey(key));
}

qint64 UserDefaults::integer(const QString& key) const
{
    const QVariant value = object(key);
    if (!value.isValid())
        return 0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (ok)
        return number;
    // A stored decimal such as "2.7" reads as its whole part, as a number store would.
    const double real = value.toDouble(&ok);
    if (ok && real >= -9.2e18 && real <= 9.2e18)
        return static_cast<qint64>(real);
    return 0;
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    setObject(QVariant::fromValue(value), key);
}

bool UserDefaults::boolean(const QString& key) const
{
    const QVariant value = object(key);
    if (!value.isValid())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes"))
            return true;
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && number != 0.0;
    }
    return value.toBool();
}

void UserDefaults::setBool(bool value, const QString& key)
{
    setObject(value, key);
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant value = object(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void UserDefaults::setString(const QString& value, const QString& key)
{
    setObject(value, key);
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    const QVariant value = object(key);
    if (!value.isValid() || value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime stored = value.toDateTime();
    if (!stored.isValid())
        return std::nullopt;
    return stored;
}

void UserDefaults::setDate(const QDateTime& value, const QString& key)
{
    setObject(value.toUTC(), key);
}

bool UserDefaults::synchronize()
{
    return m_file->sync();
}
