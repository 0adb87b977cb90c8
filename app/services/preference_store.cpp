/*
 * Keeps typed preferences in a sorted map in memory and mirrors them in one JSON file.
 * Construction fills the map through load; from then on reads answer from memory alone and the
 * file is not read again. A change builds a complete new map and hands it to commit, which writes
 * the file and only then adopts that map, so memory does not run ahead of the disk. The
 * process-wide instance lives in a single static slot that is filled on first use.
 */
#include "services/preference_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <cmath>

namespace vellumora {

namespace {

using Json = nlohmann::ordered_json;

std::unique_ptr<PreferenceStore>& preferenceStoreSlot()
{
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

// JSON keeps the distinction between integer and real numbers, so each type maps onto one JSON
// kind and reads back as itself.
Json preferenceJson(const PreferenceValue& value)
{
    // The explicit Json return type lets branches of different types share one lambda, and decay_t
    // strips the const reference so that the type comparisons match.
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return v.toStdString();
            } else if constexpr (std::is_same_v<T, QStringList>) {
                Json list = Json::array();
                for (const QString& item : v) {
                    list.push_back(item.toStdString());
                }
                return list;
            } else {
                return v;
            }
        },
        value);
}

// The inverse of preferenceJson. Null, objects and lists with a non-text item throw, and load then
// rejects the whole document, not just that entry.
PreferenceValue fromJson(const std::string& key, const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return json.get<qint64>();
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(json.get<std::string>());
    case Json::value_t::array: {
        QStringList list;
        for (const Json& item : json) {
            if (!item.is_string()) {
                throw std::invalid_argument("list under \"" + key + "\" holds a non-text item");
            }
            list.append(QString::fromStdString(item.get<std::string>()));
        }
        return list;
    }
    default:
        throw std::invalid_argument("unsupported value under \"" + key + "\"");
    }
}

// The names stand in the order of the alternatives of PreferenceValue, since index() selects one:
// a qint64 has index 1, "integer". A changed variant needs the same change here.
const char* typeNameOf(const PreferenceValue& value)
{
    static const char* const names[] = {"Boolean", "integer", "real", "text", "text list"};
    return names[value.index()];
}

} // namespace

PreferenceStore::PreferenceStore(QString filePath) : filePath_(std::move(filePath))
{
    load();
}

PreferenceStore& PreferenceStore::instance()
{
    auto& store = preferenceStoreSlot();
    // A constructor that throws leaves the slot empty, so the next call tries again. The reference
    // returned holds until setInstance or resetInstance destroys the store.
    if (!store) {
        store = std::make_unique<PreferenceStore>(defaultFilePath());
    }
    return *store;
}

void PreferenceStore::setInstance(std::unique_ptr<PreferenceStore> store)
{
    preferenceStoreSlot() = std::move(store);
}

void PreferenceStore::resetInstance()
{
    preferenceStoreSlot().reset();
}

QString PreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/preferences.json");
}

void PreferenceStore::load()
{
    QFile file(filePath_);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw PreferenceStoreError("Cannot read preferences file " + filePath_.toStdString() +
                                   ": " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (!document.is_object()) {
            throw std::invalid_argument("the document is not a JSON object");
        }
        // Entries gather in a local map first, so a bad one halfway through leaves values_ empty
        // rather than partly filled.
        Values loaded;
        for (const auto& [key, value] : document.items()) {
            loaded.emplace(QString::fromStdString(key), fromJson(key, value));
        }
        values_ = std::move(loaded);
    } catch (const std::exception& e) {
        const QString aside = filePath_ + QStringLiteral(".corrupt");
        // QFile::rename refuses to overwrite, so a file set aside earlier has to go first; only
        // the latest one is kept.
        QFile::remove(aside);
        QFile::rename(filePath_, aside);
        qDebug().noquote() << "PreferenceStore: unreadable preferences moved to" << aside << "("
                           << e.what() << ")";
    }
}

void PreferenceStore::commit(Values next)
{
    // Starts as an object because a default Json is null: an empty map has to be written as {} for
    // load to accept it.
    Json document = Json::object();
    for (const auto& [key, value] : next) {
        document[key.toStdString()] = preferenceJson(value);
    }
    const std::string text = document.dump(2);

    // QSaveFile does not create missing folders, so a first write could fail without this step.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    // The three steps short-circuit, and an uncommitted QSaveFile discards its temporary file, so
    // a failure at any of them leaves the former file in place.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        throw PreferenceStoreError("Cannot write preferences file " + filePath_.toStdString() +
                                   ": " + file.errorString().toStdString());
    }
    values_ = std::move(next);
}

bool PreferenceStore::contains(const QString& key) const
{
    return values_.count(key) != 0;
}

QStringList PreferenceStore::keys() const
{
    QStringList result;
    for (const auto& entry : values_) {
        result.append(entry.first);
    }
    return result;
}

std::optional<PreferenceValue> PreferenceStore::get(const QString& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

template <class T>
std::optional<T> PreferenceStore::getAs(const QString& key, const char* typeName) const
{
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    // get_if matches the exact alternative without converting: getDouble on a stored integer 3
    // throws, while 3.0 written by setDouble is saved as 3.0 and reads back as a real.
    if (const T* value = std::get_if<T>(&it->second)) {
        return *value;
    }
    throw PreferenceTypeError("Preference \"" + key.toStdString() + "\" holds a " +
                              typeNameOf(it->second) + ", not a " + typeName);
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const
{
    return getAs<bool>(key, "Boolean");
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const
{
    return getAs<qint64>(key, "integer");
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const
{
    return getAs<double>(key, "real");
}

std::optional<QString> PreferenceStore::getString(const QString& key) const
{
    return getAs<QString>(key, "text");
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const
{
    return getAs<QStringList>(key, "text list");
}

void PreferenceStore::set(const QString& key, const PreferenceValue& value)
{
    // Checked before anything is copied or written, because the JSON library would dump NaN or
    // infinity as null, which fromJson refuses on the next load.
    if (const double* real = std::get_if<double>(&value); real && !std::isfinite(*real)) {
        throw std::invalid_argument("Preference \"" + key.toStdString() +
                                    "\": a real value must be finite");
    }
    Values next = values_;
    next.insert_or_assign(key, value);
    commit(std::move(next));
}

void PreferenceStore::setAll(const std::vector<std::pair<QString, PreferenceValue>>& values)
{
    // One copy takes the whole batch, so a non-finite value in the middle throws with neither
    // memory nor file touched. A key given twice ends with its last value.
    Values next = values_;
    for (const auto& [key, value] : values) {
        if (const double* real = std::get_if<double>(&value); real && !std::isfinite(*real)) {
            throw std::invalid_argument("Preference \"" + key.toStdString() +
                                        "\": a real value must be finite");
        }
        next.insert_or_assign(key, value);
    }
    commit(std::move(next));
}

void PreferenceStore::setBool(const QString& key, bool value)
{
    set(key, value);
}

void PreferenceStore::setInt(const QString& key, qint64 value)
{
    set(key, value);
}

void PreferenceStore::setDouble(const QString& key, double value)
{
    set(key, value);
}

void PreferenceStore::setString(const QString& key, const QString& value)
{
    set(key, value);
}

void PreferenceStore::setStringList(const QString& key, const QStringList& value)
{
    set(key, value);
}

void PreferenceStore::remove(const QString& key)
{
    // An absent key returns early, which spares a rewrite of the file.
    if (!contains(key)) {
        return;
    }
    Values next = values_;
    next.erase(key);
    commit(std::move(next));
}

void PreferenceStore::clear()
{
    // The file stays, holding an empty object.
    commit({});
}

} // namespace vellumora
