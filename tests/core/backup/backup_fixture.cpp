#include "backup/backup_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vellumora::testing {

protocol::CoreBackupSummary BackupFixture::backup(const std::filesystem::path& out,
                                                  const std::string& secret, bool includeIdentity,
                                                  const std::string& prefsJson)
{
    return core.call<protocol::WriteBackupFfi>(out.string(), bytesOf(secret),
                                               std::string("passphrase"), std::string(kLibraryUuid),
                                               includeIdentity, prefsJson, coversDir().string());
}

protocol::CoreRestoreSummary BackupFixture::restore(const std::filesystem::path& archive,
                                                    const std::string& mode,
                                                    const std::string& secret, bool restoreIdentity,
                                                    std::optional<std::string> current)
{
    return core.call<protocol::RestoreBackupFfi>(archive.string(), bytesOf(secret), mode,
                                                 restoreIdentity, std::move(current),
                                                 dbPath().string(), coversDir().string());
}

std::string BackupFixture::restoreError(const std::filesystem::path& archive,
                                        const std::string& secret, const std::string& mode)
{
    return errorOf<protocol::RestoreBackupFfi>(archive.string(), bytesOf(secret), mode, false,
                                               std::optional<std::string>(kLibraryUuid),
                                               dbPath().string(), coversDir().string());
}

std::vector<std::string> BackupFixture::titles()
{
    std::vector<std::string> list;
    for (const auto& book : core.call<protocol::GetAllBooks>(
             protocol::Unset{}, std::optional<std::string>(), std::optional<std::string>()))
        list.push_back(book.title);
    std::sort(list.begin(), list.end());
    return list;
}

void BackupFixture::writeFile(const std::filesystem::path& file, const std::string& content)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::string BackupFixture::readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace vellumora::testing
