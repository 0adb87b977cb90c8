// The facade's error policy, with the bridge not initialised: every call fails at once, so each
// method shows its branch (rethrow, fall back, no handler) and its log line.

#include "ffi_service_fixture.h"
#include "services/ffi_service_policy.h"
#include "src/native/api/core_books.h"

#include <functional>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

const QString kNotInitialised = QStringLiteral(
    "The bridge has not been initialised: await NativeLib.init() before any core call");

enum class Branch { Rethrow, Fallback, NoHandler };

// A method's answer as a short text, so that one table covers every result type.
std::string show(std::int64_t v)
{
    return std::to_string(v);
}
std::string show(const nlohmann::ordered_json& v)
{
    return v.dump();
}
template <class T> std::string show(const QList<T>& v)
{
    return "list of " + std::to_string(v.size());
}
template <class T> std::string show(const std::vector<T>& v)
{
    return "list of " + std::to_string(v.size());
}
template <class T> std::string show(const std::optional<T>& v)
{
    return v ? "some" : "none";
}
std::string show(const QString& v)
{
    return v.toStdString();
}
template <class T> std::string show(const T&)
{
    return "a record";
}

struct PolicyCase
{
    const char* method;
    Branch branch;
    std::function<QCoro::Task<std::string>(FfiService&)> run;
    std::string fallback = {};
};

template <class T> QCoro::Task<std::string> shown(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        co_return "done";
    } else {
        co_return show(co_await std::move(task));
    }
}

const std::vector<PolicyCase>& cases()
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
    for (const PolicyCase& c : cases()) {
        SCOPED_TRACE(c.method);
        log.clear();
        const QString expectedLine =
            QStringLiteral("FFI ") + c.method + QStringLiteral(" error: ") + kNotInitialised;
        switch (c.branch) {
        case Branch::Rethrow:
            try {
                awaitTask(c.run(ffi));
                ADD_FAILURE() << "no error reached the caller";
            } catch (const native::NativeStateError& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), kNotInitialised); // raised unchanged
            }
            EXPECT_EQ(log.startingWith("FFI "), QStringList{expectedLine});
            break;
        case Branch::Fallback:
            EXPECT_EQ(awaitTask(c.run(ffi)), c.fallback);
            EXPECT_EQ(log.startingWith("FFI "), QStringList{expectedLine});
            break;
        case Branch::NoHandler:
            EXPECT_THROW(awaitTask(c.run(ffi)), native::NativeStateError);
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
            break;
        }
    }
}

TEST_F(FfiUninitialisedTest, StartServerFailureLogsItsOwnLineAndAnswersNothing)
{
    EXPECT_EQ(awaitTask(ffi.startServer(8000)), std::nullopt);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("❌ FfiService: Failed to start server: ") +
                                       kNotInitialised});
}

TEST_F(FfiUninitialisedTest, SwallowingLogsAndCompletesWithNoValue)
{
    awaitTask(ffi_policy::swallowing("resetHangmanScores", [] { return native::deleteBook(1); }));
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("FFI resetHangmanScores error: ") + kNotInitialised});
}

TEST_F(FfiUninitialisedTest, ConversionFailureTakesTheBranchOfTheCall)
{
    // The call succeeds-or-fails and the conversion run in one guarded block.
    auto failingConversion = [](const auto&) -> int { throw std::runtime_error("bad record"); };
    auto value = [] { return []() -> QCoro::Task<std::int64_t> { co_return 5; }(); };
    EXPECT_EQ(awaitTask(ffi_policy::withFallback("countBooks", -1, value, failingConversion)), -1);
    EXPECT_THROW(awaitTask(ffi_policy::rethrowing("getBook", value, failingConversion)),
                 std::runtime_error);
    EXPECT_EQ(log.lines(),
              (QStringList{"FFI countBooks error: bad record", "FFI getBook error: bad record"}));
}

namespace {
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

    FfiService::replaceInstanceForTests(nullptr);
    FfiService& plain = FfiService::instance();
    EXPECT_EQ(&plain, &FfiService::instance());
    EXPECT_EQ(dynamic_cast<CannedFfi*>(&plain), nullptr);
}
