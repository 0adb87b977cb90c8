#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace vellumora {

// A stored value keeps the type it was written with: Boolean, integer, real, text or text list.
using PreferenceValue = std::variant<bool, qint64, double, QString, QStringList>;

// The file could not be read or written.
class PreferenceStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A key was read as one type while it holds another.
class PreferenceTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The application's key-value preferences, kept in one JSON file in the application data folder.
// Every write replaces the file atomically (temporary file, then rename), so a crash never leaves
// it half-written. Used on the event loop only.
class PreferenceStore
{
public:
    // Loads `filePath` when it exists. A file that is not a valid preferences document is moved
    // aside (suffix ".corrupt") so that the next write cannot destroy it, and the store starts
    // empty; a file that exists but cannot be read throws PreferenceStoreError.
    explicit PreferenceStore(QString filePath);

    // The process-wide store over the default file; tests replace it with one in a temporary
    // folder.
    static PreferenceStore& instance();
    static void setInstance(std::unique_ptr<PreferenceStore> store);
    static void resetInstance();
    static QString defaultFilePath();

    const QString& filePath() const { return filePath_; }

    bool contains(const QString& key) const;
    QStringList keys() const;
    std::optional<PreferenceValue> get(const QString& key) const;

    // Typed reads: none when the key is absent; PreferenceTypeError when it holds another type.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Writes persist before they return and throw PreferenceStoreError when the file cannot be
    // written (the value in memory is then unchanged).
    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    // A value that is not finite throws std::invalid_argument: JSON cannot keep it.
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void set(const QString& key, const PreferenceValue& value);
    // Several values in one write of the file: all of them persist, or none.
    void setAll(const std::vector<std::pair<QString, PreferenceValue>>& values);

    void remove(const QString& key);
    // Removes every key.
    void clear();

private:
    using Values = std::map<QString, PreferenceValue>;

    void load();
    void commit(Values next);
    template <class T> std::optional<T> getAs(const QString& key, const char* typeName) const;

    QString filePath_;
    Values values_;
};

} // namespace vellumora
