#include "app/services/app_services_fixture.h"

#include <QFile>

#include <cmath>
#include <limits>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using PreferenceStoreTest = AppServicesTest;

TEST_F(PreferenceStoreTest, EveryTypeReadsBackAsWrittenAfterReopening)
{
    const std::vector<std::pair<QString, PreferenceValue>> cases{
        {"flag", true},
        {"off", false},
        {"zero", qint64{0}},
        {"negative", qint64{-42}},
        {"colour", qint64{0xFF2196F3}},
        {"largest", std::numeric_limits<qint64>::max()},
        {"smallest", std::numeric_limits<qint64>::min()},
        {"wholeReal", 1.0},
        {"scale", 1.05},
        {"tiny", 1e-300},
        {"text", QStringLiteral("Bibliothèque « 中文 »")},
        {"numericText", QStringLiteral("42")},
        {"boolText", QStringLiteral("true")},
        {"emptyText", QString()},
        {"list", QStringList{"fr", "", "pt-BR"}},
        {"emptyList", QStringList{}},
    };
    for (const auto& [key, value] : cases) {
        prefs().set(key, value);
    }

    const PreferenceStore again = reopened();
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key.toStdString());
        const auto read = again.get(key);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->index(), value.index()) << "type changed";
        EXPECT_EQ(*read, value);
    }
    EXPECT_EQ(again.getDouble("wholeReal"), 1.0);
    EXPECT_EQ(again.getInt("colour"), qint64{0xFF2196F3});
}

TEST_F(PreferenceStoreTest, TypedReadsRejectAnotherTypeAndAnswerNoneWhenAbsent)
{
    prefs().setString("n", "1");
    prefs().setInt("i", 1);
    prefs().setDouble("d", 1.0);
    EXPECT_THROW(prefs().getInt("n"), PreferenceTypeError);
    EXPECT_THROW(prefs().getBool("i"), PreferenceTypeError);
    EXPECT_THROW(prefs().getDouble("i"), PreferenceTypeError);
    EXPECT_THROW(prefs().getInt("d"), PreferenceTypeError);
    EXPECT_THROW(prefs().getStringList("n"), PreferenceTypeError);
    EXPECT_EQ(prefs().getBool("missing"), std::nullopt);
    EXPECT_FALSE(prefs().contains("missing"));
}

TEST_F(PreferenceStoreTest, OverwriteRemoveAndClearPersist)
{
    prefs().setString("a", "text");
    prefs().setBool("a", true); // a key may change its type
    prefs().setInt("b", 2);
    prefs().setInt("c", 3);
    prefs().remove("b");
    prefs().remove("never-there");
    EXPECT_EQ(reopened().getBool("a"), true);
    EXPECT_EQ(reopened().keys(), (QStringList{"a", "c"}));

    prefs().clear();
    EXPECT_TRUE(prefs().keys().isEmpty());
    EXPECT_TRUE(reopened().keys().isEmpty());
}

TEST_F(PreferenceStoreTest, FailedWriteThrowsAndLeavesMemoryUnchanged)
{
    // A regular file where the folder should be: nothing can be written below it.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferenceStore store(path("blocker/preferences.json"));

    EXPECT_THROW(store.setInt("a", 1), PreferenceStoreError);
    EXPECT_FALSE(store.contains("a"));
}

TEST_F(PreferenceStoreTest, NonFiniteRealIsRejected)
{
    EXPECT_THROW(prefs().setDouble("x", std::nan("")), std::invalid_argument);
    EXPECT_THROW(prefs().setDouble("x", std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
    EXPECT_FALSE(prefs().contains("x"));
}

TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideNotOverwritten)
{
    const QByteArray damaged = "{\"libraryName\": \"Mine\", ";
    {
        QFile file(path("damaged.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    LogCapture log;
    PreferenceStore store(path("damaged.json"));
    EXPECT_TRUE(store.keys().isEmpty());
    store.setBool("fresh", true);

    QFile aside(path("damaged.json.corrupt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_EQ(log.count("PreferenceStore: unreadable preferences moved to"), 1);
    EXPECT_EQ(PreferenceStore(path("damaged.json")).getBool("fresh"), true);
}

TEST_F(PreferenceStoreTest, ReplacedInstanceIsTheOneEveryoneSees)
{
    auto other = std::make_unique<PreferenceStore>(path("other.json"));
    PreferenceStore* raw = other.get();
    PreferenceStore::setInstance(std::move(other));
    EXPECT_EQ(&PreferenceStore::instance(), raw);
}

} // namespace
