#include "utils/log_redaction.h"

#include <QRegularExpression>

namespace vellumora {

namespace {

// Key names whose values are credentials.
bool isSecretKey(const std::string& key)
{
    static const char* const kParts[] = {"token",         "secret",        "password",
                                         "authorization", "recovery_code", "api_key"};
    std::string lower;
    for (const char c : key)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const char* part : kParts)
        if (lower.find(part) != std::string::npos)
            return true;
    return false;
}

void redactIn(nlohmann::ordered_json& value)
{
    if (value.is_object()) {
        for (auto& [key, item] : value.items()) {
            if (isSecretKey(key) && !item.is_null())
                item = "***";
            else
                redactIn(item);
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            redactIn(item);
    }
}

} // namespace

QString redactForLog(const QString& text)
{
    static const QRegularExpression jsonValue(
        QString::fromLatin1(
            R"re(("[A-Za-z_]*(?:token|secret|password|recovery_code|api_key)[A-Za-z_]*"\s*:\s*)"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    // The map of API keys ("api_keys": {"source": "key"}) goes whole.
    static const QRegularExpression keyMap(
        QString::fromLatin1(R"re(("[A-Za-z_]*api_keys?"\s*:\s*)\{[^{}]*\})re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression queryValue(
        QString::fromLatin1(
            R"re(([?&](?:[A-Za-z_]*(?:token|secret|password|api_key)[A-Za-z_]*|key)=)[^&#\s]*)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QString::fromLatin1(R"re((Bearer\s+)[^\s"',]+)re"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(keyMap, QStringLiteral("\\1\"***\""));
    out.replace(jsonValue, QStringLiteral("\\1\"***\""));
    out.replace(queryValue, QStringLiteral("\\1***"));
    out.replace(bearer, QStringLiteral("\\1***"));
    return out;
}

QString redactForLog(const nlohmann::ordered_json& body)
{
    nlohmann::ordered_json copy = body;
    redactIn(copy);
    return QString::fromStdString(
        copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace vellumora
