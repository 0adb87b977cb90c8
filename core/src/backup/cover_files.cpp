#include "core/backup/cover_files.h"

#include "core/backup/file_ops.h"
#include "core/base/core_error.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace vellumora::core::backup {

std::vector<CoverFile> listCovers(const fs::path& folder)
{
    std::vector<CoverFile> covers;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return covers;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error))
            continue;
        auto name = it->path().lexically_relative(folder).generic_string();
        if (isSafeCoverName(name))
            covers.push_back({std::move(name), it->path()});
    }
    if (error)
        throw CoreError("Cannot list the covers in " + folder.string() + ": " + error.message());
    // A stable order: archives of the same library differ only where the library does.
    std::sort(covers.begin(), covers.end(),
              [](const CoverFile& a, const CoverFile& b) { return a.name < b.name; });
    return covers;
}

bool isSafeCoverName(const std::string& name)
{
    if (name.empty() || name.size() > 1024 || name.front() == '/')
        return false;
    for (const char c : name)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = std::min(name.find('/', start), name.size());
        const auto part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

CoverInstaller::CoverInstaller(fs::path coversDir, fs::path journal)
    : coversDir_(std::move(coversDir)), journal_(std::move(journal))
{
    const auto parent = coversDir_.parent_path();
    // Appended piece by piece: "." + text trips a false overflow warning of GCC 12 at -O3.
    std::string prefix = ".";
    prefix += coversDir_.filename().string();
    prefix += "-restore-";
    removeLeftovers(parent, prefix);
    const auto base = prefix + randomHex(6);
    staging_ = parent / (base + "-new");
    setAside_ = parent / (base + "-old");
}

CoverInstaller::~CoverInstaller()
{
    std::error_code ignored;
    // Ended on purpose, by commit() or undo() (a journal left here would undo a finished
    // restore at the next start).
    if (!journal_.empty())
        fs::remove(journal_, ignored);
    fs::remove_all(staging_, ignored);
    fs::remove_all(setAside_, ignored);
}

fs::path CoverInstaller::stage(const std::string& name)
{
    if (!isSafeCoverName(name))
        throw CoreError("The archive holds a cover outside the covers folder: " + name);
    // Our writer lists each cover once; a second copy would be moved over the first on install.
    if (!stagedNames_.insert(name).second)
        throw CoreError("The archive holds the cover " + name + " twice");
    const auto target = staging_ / fs::path(name);
    fs::create_directories(target.parent_path());
    staged_.push_back(name);
    return target;
}

std::int64_t CoverInstaller::install(bool overwrite)
{
    if (staged_.empty())
        return 0;
    if (!fs::exists(coversDir_)) {
        fs::create_directories(coversDir_);
        createdCoversDir_ = true;
    }
    // Each move is in the journal before it is made: a process that stops half-way leaves the
    // way back on the disk.
    std::ofstream journal;
    const auto note = [&](const std::string& line) {
        if (journal_.empty())
            return;
        journal << line << '\n';
        if (!journal.flush())
            throw CoreError("Cannot write the covers journal " + journal_.string());
    };
    if (!journal_.empty()) {
        journal.open(journal_, std::ios::trunc);
        note("covers\t" + fs::absolute(coversDir_).string());
        note("aside\t" + fs::absolute(setAside_).string());
    }
    std::int64_t written = 0;
    for (const auto& name : staged_) {
        const auto target = coversDir_ / fs::path(name);
        // A folder inside the covers folder that is a link could lead the cover elsewhere.
        for (auto p = target.parent_path(); p != coversDir_ && p.has_relative_path();
             p = p.parent_path())
            if (fs::is_symlink(p))
                throw CoreError("The covers folder holds a link where a cover goes: " + name);
        Move move{name, done_.size(), false};
        if (fs::exists(fs::symlink_status(target))) {
            if (!overwrite)
                continue;
            note("R\t" + std::to_string(move.index) + "\t" + name);
            // Each replaced file gets a place of its own, so that names the file system takes
            // for one ("A.jpg", "a.jpg") cannot put one set-aside file over another.
            const auto aside = setAsideOf(move);
            fs::create_directories(aside.parent_path());
            fs::rename(target, aside);
            move.replaced = true;
        } else {
            note("N\t" + std::to_string(move.index) + "\t" + name);
        }
        fs::create_directories(target.parent_path());
        done_.push_back(move);
        fs::rename(staging_ / fs::path(name), target);
        ++written;
    }
    syncFolder(coversDir_);
    return written;
}

fs::path CoverInstaller::setAsideOf(const Move& move) const
{
    return setAside_ / std::to_string(move.index) / fs::path(move.name);
}

void CoverInstaller::undo() noexcept
{
    std::error_code ignored;
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
        const auto target = coversDir_ / fs::path(it->name);
        fs::remove(target, ignored);
        if (it->replaced)
            fs::rename(setAsideOf(*it), target, ignored);
    }
    done_.clear();
    if (createdCoversDir_)
        fs::remove_all(coversDir_, ignored);
    if (!journal_.empty())
        fs::remove(journal_, ignored);
}

void CoverInstaller::commit() noexcept
{
    std::error_code ignored;
    done_.clear();
    if (!journal_.empty())
        fs::remove(journal_, ignored);
}

fs::path coverJournalFor(const fs::path& liveDb)
{
    auto journal = liveDb;
    journal += ".covers-journal";
    return journal;
}

void recoverCoverInstall(const fs::path& journal) noexcept
{
    std::error_code ignored;
    std::ifstream in(journal);
    if (!in)
        return;
    fs::path covers;
    fs::path aside;
    struct Entry
    {
        bool replaced;
        std::string index;
        std::string name;
    };
    std::vector<Entry> entries;
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        const auto kind = line.substr(0, tab);
        const auto rest = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        if (kind == "covers")
            covers = rest;
        else if (kind == "aside")
            aside = rest;
        else if ((kind == "R" || kind == "N") && rest.find('\t') != std::string::npos) {
            const auto second = rest.find('\t');
            Entry entry{kind == "R", rest.substr(0, second), rest.substr(second + 1)};
            if (isSafeCoverName(entry.name))
                entries.push_back(std::move(entry));
        }
    }
    in.close();
    if (!covers.empty() && !aside.empty()) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const auto target = covers / fs::path(it->name);
            if (!it->replaced) {
                fs::remove(target, ignored);
                continue;
            }
            // Put back only what is still aside: an undo that ran before did the rest.
            const auto kept = aside / it->index / fs::path(it->name);
            if (fs::exists(fs::symlink_status(kept, ignored))) {
                fs::remove(target, ignored);
                fs::rename(kept, target, ignored);
            }
        }
        fs::remove_all(aside, ignored);
    }
    fs::remove(journal, ignored);
}

} // namespace vellumora::core::backup
