#pragma once

// Small conversions from model field types to JSON values; an absent value becomes JSON null.

#include "utils/locale/date_format.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace vellumora::json_values {

using Json = nlohmann::ordered_json;

inline Json of(const QString& s)
{
    return s.toStdString();
}

inline Json of(const std::optional<QString>& s)
{
    return s ? of(*s) : Json(nullptr);
}

inline Json of(const std::optional<std::int64_t>& v)
{
    return v ? Json(*v) : Json(nullptr);
}

inline Json of(const std::optional<double>& v)
{
    return v ? Json(*v) : Json(nullptr);
}

inline Json of(const std::optional<bool>& v)
{
    return v ? Json(*v) : Json(nullptr);
}

inline Json of(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& s : list) {
        out.push_back(s.toStdString());
    }
    return out;
}

inline Json of(const std::optional<QStringList>& list)
{
    return list ? of(*list) : Json(nullptr);
}

inline Json dateOf(const std::optional<QDateTime>& d)
{
    return d ? Json(DateFormat::format(*d).toStdString()) : Json(nullptr);
}

} // namespace vellumora::json_values
