#pragma once

// A fresh core per test: an empty temporary folder, the core's state forgotten, and initBackend
// called through the C exports with "vellumora.db" in that folder.

#include "support/core_harness.h"

#include "protocol/calls/book_calls.h"
#include "protocol/calls/note_calls.h"
#include "protocol/calls/system_calls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vellumora::testing {

// A folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class CoreFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dbPath() const { return dir.path() / "vellumora.db"; }
    // Forgets the core's state and opens the same file again, like a restart of the application.
    void restartCore();

    // A book with only a title (and subjects when given), as the application sends it to
    // createBook.
    static protocol::CoreBook bookNamed(const std::string& title,
                                        std::optional<std::string> subjects = std::nullopt);
    protocol::CoreBook createBook(const std::string& title,
                                  std::optional<std::string> subjects = std::nullopt);

    // The error reply text of a call that must fail with an error reply (action 1).
    template <class C, class... A> std::string errorOf(A&&... args)
    {
        try {
            core.call<C>(std::forward<A>(args)...);
        } catch (const CoreReplyError& e) {
            EXPECT_EQ(e.action, 1) << e.what();
            return e.what();
        }
        ADD_FAILURE() << "the call succeeded";
        return {};
    }

    TempDir dir;
    CoreHarness core;
};

} // namespace vellumora::testing
