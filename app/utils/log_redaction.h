#pragma once

#include <nlohmann/json.hpp>

#include <QString>

namespace vellumora {

// The one way a log line shows a body or a link: credentials in it (write and read tokens,
// secrets, passwords, bearer tokens, token query parameters) read "***".
QString redactForLog(const QString& text);
// A JSON body as compact text, with the value of every credential key (at any depth) "***".
QString redactForLog(const nlohmann::ordered_json& body);

} // namespace vellumora
