// The threads that read covers ahead of a backup and write them behind a restore: order, the
// bound on what waits, and a failure reported to the caller (never lost on the other thread).

#include "support/core_fixture.h"

#include "core/backup/cover_pipeline.h"
#include "core/base/core_error.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

std::string pipelineCoverText(int index)
{
    return std::string(static_cast<std::size_t>(100 + index * 37),
                       static_cast<char>('a' + index % 26));
}

std::string readPipelineFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(CoverPipeline, ReadAheadKeepsTheOrderAndStopsAtTheCoverItCouldNotRead)
{
    vellumora::testing::TempDir dir;
    std::vector<core::backup::CoverFile> covers;
    for (int i = 0; i < 60; ++i) {
        const auto file = dir.path() / (std::to_string(i) + ".jpg");
        if (i != 41) // listed, then gone before it was read
            std::ofstream(file, std::ios::binary) << pipelineCoverText(i);
        covers.push_back({file.filename().string(), file});
    }
    // A bound smaller than two covers: the reader waits for almost every one.
    core::backup::CoverReadAhead ahead(covers, 512);
    for (int i = 0; i < 41; ++i) {
        auto read = ahead.next();
        ASSERT_TRUE(read.has_value()) << i;
        EXPECT_EQ(read->cover, &covers[static_cast<std::size_t>(i)]);
        EXPECT_EQ(std::string(read->bytes.begin(), read->bytes.end()), pipelineCoverText(i));
    }
    EXPECT_THROW(ahead.next(), core::CoreError);

    // Given up half-way (a failed archive): the reader stops instead of holding the caller.
    core::backup::CoverReadAhead abandoned(covers, 512);
    EXPECT_TRUE(abandoned.next().has_value());
}

TEST(CoverPipeline, WriteBehindWritesEveryFileAndReportsTheOneThatFailed)
{
    vellumora::testing::TempDir dir;
    {
        core::backup::CoverWriteBehind writes(512, 2);
        for (int i = 0; i < 60; ++i) {
            const std::string text = pipelineCoverText(i);
            writes.write(dir.path() / (std::to_string(i) + ".jpg"), {text.begin(), text.end()});
        }
        writes.finish();
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(readPipelineFile(dir.path() / (std::to_string(i) + ".jpg")),
                      pipelineCoverText(i));
    }

    core::backup::CoverWriteBehind writes(512, 2);
    writes.write(dir.path() / "missing-folder" / "1.jpg", {1, 2, 3});
    EXPECT_THROW(writes.finish(), core::CoreError);
    EXPECT_THROW(writes.write(dir.path() / "after.jpg", {4}), core::CoreError);
    EXPECT_FALSE(fs::exists(dir.path() / "after.jpg"));
}
