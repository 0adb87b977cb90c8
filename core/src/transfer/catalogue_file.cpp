#include "core/transfer/catalogue_import.h"

#include <simdjson.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Reading a catalogue file given by its path: measured as opened, held to the upload cap.

namespace vellumora::core::transfer {

std::string CatalogueImport::readFile(const std::filesystem::path& file)
{
    if (!file.is_absolute())
        throw ImportRejected("The catalogue file must be given by its full path");
    const auto unreadable = [&](const std::string& reason) {
        throw ImportRejected("The catalogue file cannot be read: " + reason);
    };
    const auto notAFile = [] { throw ImportRejected("The catalogue file is not a regular file"); };
    const auto tooLarge = [] {
        throw ImportTooLarge("The catalogue file is larger than " +
                             std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " MiB");
    };
    std::string document;
#if defined(_WIN32)
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        notAFile();
    std::ifstream in(file, std::ios::binary);
    const auto size = std::filesystem::file_size(file, error);
    if (!in || error)
        unreadable(error ? error.message() : "it cannot be opened");
    if (size > kMaxDocumentBytes)
        tooLarge();
    document.reserve(static_cast<std::size_t>(size) + simdjson::SIMDJSON_PADDING);
    document.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        unreadable("a read failed");
#else
    // Opened without waiting (a named pipe would block the worker until a writer came) and
    // checked as opened, so that what is read is the file that was checked.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        unreadable(std::strerror(errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat facts
    {
    };
    if (::fstat(fd, &facts) != 0)
        unreadable(std::strerror(errno));
    if (!S_ISREG(facts.st_mode))
        notAFile();
    // The file opened (a link followed to its target) is the one measured.
    if (static_cast<std::uint64_t>(facts.st_size) > kMaxDocumentBytes)
        tooLarge();
    document.reserve(static_cast<std::size_t>(facts.st_size) + simdjson::SIMDJSON_PADDING);
    char chunk[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            unreadable(std::strerror(errno));
        if (got == 0)
            break;
        // A file that grows while it is read is held to the cap all the same.
        if (document.size() + static_cast<std::size_t>(got) > kMaxDocumentBytes)
            tooLarge();
        document.append(chunk, static_cast<std::size_t>(got));
    }
#endif
    return document;
}

} // namespace vellumora::core::transfer
