#pragma once

#include "core/store/database.h"

#include <optional>
#include <string>

namespace vellumora::core::store {

// Installation settings as text values by key (library name, hub address, search sources).
// Settings are not user data: changing one does not move the change watermark.
class SettingsRepository
{
public:
    explicit SettingsRepository(Database& db) : db_(db) {}

    std::optional<std::string> get(const std::string& key) const;
    void set(const std::string& key, const std::string& value);

private:
    Database& db_;
};

} // namespace vellumora::core::store
