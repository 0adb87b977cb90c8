// The facade's error policy, with the bridge not initialised: every call fails at once, so each
// method shows its branch (rethrow, fall back, no handler) and its log line.

#include "ffi_branch_table.h"
#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_books.h"

#include <functional>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using PolicyCase = BranchCase;

// Each row holds the method name as it appears in the log line, the expected branch, the call, and
// for fallbacks the answer as text. Rethrow and NoHandler rows have no fourth entry because those
// calls end in an exception. The difference between the two is the log: a rethrowing method writes
// a line first, one without a handler writes none. A facade method whose policy changes needs its
// row changed too.
const std::vector<PolicyCase>& policyCases()
{
    static const std::vector<PolicyCase> table = {
        {"getBooks", Branch::Rethrow, [](FfiService& f) { return shown(f.getBooks()); }},
        {"getBook", Branch::Rethrow, [](FfiService& f) { return shown(f.getBook(1)); }},
        {"deleteBook", Branch::Rethrow, [](FfiService& f) { return shown(f.deleteBook(1)); }},
        {"updateBookNote", Branch::Rethrow,
         [](FfiService& f) { return shown(f.updateBookNote("text", 7, std::nullopt)); }},
        {"createTag", Branch::Rethrow, [](FfiService& f) { return shown(f.createTag("Poetry")); }},
        {"updateLibraryName", Branch::Rethrow,
         [](FfiService& f) { return shown(f.updateLibraryName("Home")); }},
        {"countBooks", Branch::Fallback, [](FfiService& f) { return shown(f.countBooks()); }, "0"},
        {"enrichMissingCovers", Branch::Fallback,
         [](FfiService& f) { return shown(f.enrichMissingCovers()); }, "0"},
        {"getTags", Branch::Fallback, [](FfiService& f) { return shown(f.getTags()); },
         "list of 0"},
        {"getBookNotes", Branch::Fallback, [](FfiService& f) { return shown(f.getBookNotes(3)); },
         "list of 0"},
        {"searchAllCoversForBook", Branch::Fallback,
         [](FfiService& f) { return shown(f.searchAllCoversForBook("9780441013593")); },
         "list of 0"},
        {"searchAllCoversByTitle", Branch::Fallback,
         [](FfiService& f) { return shown(f.searchAllCoversByTitle("Dune", std::nullopt, true)); },
         "list of 0"},
        {"lookupBookMetadata", Branch::Fallback,
         [](FfiService& f) { return shown(f.lookupBookMetadata("9780441013593", "en")); }, "none"},
        {"getPublicKeys", Branch::Fallback, [](FfiService& f) { return shown(f.getPublicKeys()); },
         "none"},
        {"getLocalX25519PublicKey", Branch::Fallback,
         [](FfiService& f) { return shown(f.getLocalX25519PublicKey()); }, "none"},
        {"getLibraryViewStats", Branch::Fallback,
         [](FfiService& f) { return shown(f.getLibraryViewStats()); },
         R"({"total_peer":0,"total_follower":0,"total":0,"daily":[]})"},
        {"getSearchSettings", Branch::NoHandler,
         [](FfiService& f) { return shown(f.getSearchSettings()); }},
        {"openBlob", Branch::NoHandler, [](FfiService& f) { return shown(f.openBlob("x")); }},
        {"sealBlob", Branch::NoHandler, [](FfiService& f) { return shown(f.sealBlob("k", "x")); }},
    };
    return table;
}

} // namespace

TEST_F(FfiUninitialisedTest, EachMethodTakesItsBranchBeforeTheBridgeIsInitialised)
{
    // The name in the row is matched against the log, so a method that logs under another method's
    // name fails here.
    for (const PolicyCase& c : policyCases())
        expectBranchBeforeInit(c, ffi, log);
}

TEST_F(FfiUninitialisedTest, StartServerFailureLogsItsOwnLineAndAnswersNothing)
{
    EXPECT_EQ(awaitTask(ffi.startServer(8000)), std::nullopt);
    // startServer has its own log format instead of "FFI <name> error: ". Comparing the whole log
    // also proves that the usual line is not written in addition.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("❌ FfiService: Failed to start server: ") +
                                       kNotInitialised});
}

TEST_F(FfiUninitialisedTest, SwallowingLogsAndCompletesWithNoValue)
{
    // The label and the call are independent arguments: deleteBook merely supplies a call that
    // fails, while the log line carries the label. The task completes normally, so a caller cannot
    // learn of the failure from it.
    awaitTask(ffi_policy::swallowing("resetHangmanScores", [] { return native::deleteBook(1); }));
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("FFI resetHangmanScores error: ") + kNotInitialised});
}

TEST_F(FfiUninitialisedTest, ConversionFailureTakesTheBranchOfTheCall)
{
    // The call succeeds-or-fails and the conversion run in one guarded block.
    auto failingConversion = [](const auto&) -> int { throw std::runtime_error("bad record"); };
    // Calling this starts a coroutine that succeeds with 5, which leaves the conversion as the
    // only step that can fail. The inner lambda captures nothing, so its coroutine does not depend
    // on the closure object staying alive.
    auto value = [] { return []() -> QCoro::Task<std::int64_t> { co_return 5; }(); };
    // The fallback is -1 because the call itself gives 5: the answer shows that the result was
    // dropped when the conversion threw.
    EXPECT_EQ(awaitTask(ffi_policy::withFallback("countBooks", -1, value, failingConversion)), -1);
    EXPECT_THROW(awaitTask(ffi_policy::rethrowing("getBook", value, failingConversion)),
                 std::runtime_error);
    // Both helpers log the conversion error in the same form as a failed call, in the order the
    // calls were made.
    EXPECT_EQ(log.lines(),
              (QStringList{"FFI countBooks error: bad record", "FFI getBook error: bad record"}));
}

namespace {
// Overrides a single method. 42 cannot be mistaken for the fallback 0 that the plain facade gives
// without a bridge.
class CannedFfi : public FfiService
{
public:
    QCoro::Task<std::int64_t> countBooks() override { co_return 42; }
};
} // namespace

TEST(FfiServiceInstance, IsOneProcessWideInstanceThatTestsCanReplace)
{
    FfiService& first = FfiService::instance();
    EXPECT_EQ(&first, &FfiService::instance());

    FfiService::replaceInstanceForTests(std::make_unique<CannedFfi>());
    EXPECT_EQ(awaitTask(FfiService::instance().countBooks()), 42);

    // Null removes the replacement, and the next instance() call supplies a plain facade again.
    // Leaving this out would let later tests in the same process count 42 books.
    FfiService::replaceInstanceForTests(nullptr);
    FfiService& plain = FfiService::instance();
    EXPECT_EQ(&plain, &FfiService::instance());
    EXPECT_EQ(dynamic_cast<CannedFfi*>(&plain), nullptr);
}
