#include "support/core_fixture.h"

#include "core/core_context.h"

#include <cstdlib>
#include <stdexcept>

namespace vellumora::testing {

TempDir::TempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vellumora-core-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void CoreFixture::SetUp()
{
    core::CoreContext::instance().reset();
    core.call<protocol::InitBackend>(dbPath().string());
}

void CoreFixture::TearDown()
{
    core::CoreContext::instance().reset();
}

void CoreFixture::restartCore()
{
    core::CoreContext::instance().reset();
    core.call<protocol::InitBackend>(dbPath().string());
}

protocol::CoreBook CoreFixture::bookNamed(const std::string& title,
                                          std::optional<std::string> subjects)
{
    protocol::CoreBook book;
    book.title = title;
    book.subjects = std::move(subjects);
    return book;
}

protocol::CoreBook CoreFixture::createBook(const std::string& title,
                                           std::optional<std::string> subjects)
{
    return core.call<protocol::CreateBook>(bookNamed(title, std::move(subjects)));
}

} // namespace vellumora::testing
