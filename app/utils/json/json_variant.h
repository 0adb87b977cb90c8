#pragma once

#include <QVariant>

#include <nlohmann/json.hpp>

namespace vellumora::json_variant {

// JSON values as the views and the QVariant-based rules read them: objects as QVariantMap,
// arrays as QVariantList, integers as qint64 (quint64 above its range), null as a null QVariant.
QVariant toVariant(const nlohmann::ordered_json& value);
// The inverse for values that toVariant gave; other kinds become null.
nlohmann::ordered_json toJson(const QVariant& value);

} // namespace vellumora::json_variant
