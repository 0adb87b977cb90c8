#pragma once

// The covers folder in an archive: listed for writing, and put back on restore through a staging
// folder so that a failed restore leaves the folder as it was.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vellumora::core::backup {

struct CoverFile
{
    std::string name; // relative, "/"-separated
    std::filesystem::path file;
};

// Regular files under `folder` (symbolic links are not followed: they could point anywhere).
// An absent folder has no covers.
std::vector<CoverFile> listCovers(const std::filesystem::path& folder);

// A name that stays inside the covers folder: relative, "/"-separated, without empty, "." or
// ".." parts, backslashes, drive colons or control characters.
bool isSafeCoverName(const std::string& name);

// Receives covers into a staging folder beside the covers folder (same file system), then moves
// them in. Files it replaces are kept aside until the restore is over, so undo() puts the folder
// back exactly; the staging and set-aside folders go away with the object.
//
// With a `journal`, every move is written there before it is made, until commit() or undo(): a
// restore that stops half-way (the process killed between the covers and the library) leaves the
// journal, and recoverCoverInstall() puts the covers folder back from it.
class CoverInstaller
{
public:
    explicit CoverInstaller(std::filesystem::path coversDir, std::filesystem::path journal = {});
    ~CoverInstaller();
    CoverInstaller(const CoverInstaller&) = delete;
    CoverInstaller& operator=(const CoverInstaller&) = delete;

    // Where to write the staged cover `name`; throws CoreError for an unsafe name or one staged
    // before.
    std::filesystem::path stage(const std::string& name);
    // Moves the staged covers in; with `overwrite` false a cover already there is kept. Answers
    // how many covers were written.
    std::int64_t install(bool overwrite);
    // Puts the covers folder back as it was before install().
    void undo() noexcept;
    // The library took what the covers belong to: they stay, and the journal goes.
    void commit() noexcept;

private:
    std::filesystem::path coversDir_;
    std::filesystem::path staging_;
    std::filesystem::path setAside_;
    std::vector<std::string> staged_;
    std::set<std::string> stagedNames_;
    struct Move
    {
        std::string name;
        std::size_t index = 0; // its place in done_
        bool replaced = false;
    };
    std::filesystem::path setAsideOf(const Move& move) const;
    std::vector<Move> done_;
    bool createdCoversDir_ = false;
    std::filesystem::path journal_;
};

// Where a restore into `liveDb` keeps the journal of its covers: beside the library, so that the
// core finds it when it opens the library again.
std::filesystem::path coverJournalFor(const std::filesystem::path& liveDb);

// Puts the covers folder back as the journal of an install that never ended left it (covers it
// moved in removed, those it replaced moved back), then removes the journal. Nothing to do
// without a journal.
void recoverCoverInstall(const std::filesystem::path& journal) noexcept;

} // namespace vellumora::core::backup
