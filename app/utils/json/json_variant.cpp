#include "utils/json/json_variant.h"

#include <QVariantList>
#include <QVariantMap>

#include <limits>

namespace vellumora::json_variant {

using nlohmann::ordered_json;

QVariant toVariant(const ordered_json& value)
{
    switch (value.type()) {
    case ordered_json::value_t::object: {
        QVariantMap map;
        for (const auto& [key, item] : value.items())
            map.insert(QString::fromStdString(key), toVariant(item));
        return map;
    }
    case ordered_json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const ordered_json& item : value)
            list.append(toVariant(item));
        return list;
    }
    case ordered_json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case ordered_json::value_t::boolean:
        return value.get<bool>();
    case ordered_json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case ordered_json::value_t::number_unsigned: {
        const std::uint64_t n = value.get<std::uint64_t>();
        return n <= std::uint64_t(std::numeric_limits<qint64>::max()) ? QVariant(qint64(n))
                                                                      : QVariant(quint64(n));
    }
    case ordered_json::value_t::number_float:
        return value.get<double>();
    default:
        return QVariant::fromValue(nullptr);
    }
}

ordered_json toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        ordered_json object = ordered_json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    case QMetaType::QVariantList: {
        ordered_json array = ordered_json::array();
        for (const QVariant& item : value.toList())
            array.push_back(toJson(item));
        return array;
    }
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return nullptr;
    }
}

} // namespace vellumora::json_variant
