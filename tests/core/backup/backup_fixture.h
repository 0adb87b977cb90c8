#pragma once

// A library in a temporary folder with a covers folder beside it, and the backup calls made
// through the C exports as the application makes them.

#include "support/core_fixture.h"

#include "protocol/calls/backup_calls.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vellumora::testing {

class BackupFixture : public CoreFixture
{
protected:
    static constexpr const char* kLibraryUuid = "6f1c1a56-2b1c-4f3e-9a55-0c4a8d5e7b21";
    static constexpr const char* kSecret = "correct horse battery staple";

    std::filesystem::path coversDir() const { return dir.path() / "covers"; }
    std::filesystem::path archivePath(const std::string& name = "library.vlbackup") const
    {
        return dir.path() / "backups" / name;
    }

    static protocol::Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

    protocol::CoreBackupSummary backup(const std::filesystem::path& out,
                                       const std::string& secret = kSecret,
                                       bool includeIdentity = false,
                                       const std::string& prefsJson = R"({"languageCode":"fr"})");
    protocol::CoreRestoreSummary restore(const std::filesystem::path& archive,
                                         const std::string& mode,
                                         const std::string& secret = kSecret,
                                         bool restoreIdentity = false,
                                         std::optional<std::string> current = kLibraryUuid);
    std::string restoreError(const std::filesystem::path& archive,
                             const std::string& secret = kSecret,
                             const std::string& mode = "replace");

    // Sorted titles of the live library, as the application lists them.
    std::vector<std::string> titles();
    void writeFile(const std::filesystem::path& file, const std::string& content);
    static std::string readFile(const std::filesystem::path& file);
    void writeCover(const std::string& name, const std::string& content)
    {
        writeFile(coversDir() / name, content);
    }
};

} // namespace vellumora::testing
