// The arranged sections of a page: the stored layout merged with what the page offers, moves,
// hiding, reset, sections that appear late, and stored values of the wrong form.

#include "app/services/app_services_fixture.h"

#include "ui/home/dashboard/section_layout_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Checks how a section model combines a saved order and a saved hidden list with the sections on
// offer, by writing raw preference values, building a model over them and reading back its order
// and visible ids. The model reads its preferences from the event loop, not in its constructor, so
// values must be written before make, which runs the loop. Changes made through move, toggle and
// reset are looked up through reopened() as well as on the model.
const QString kOrder = QStringLiteral("p_section_order");
const QString kHidden = QStringLiteral("p_hidden_sections");

class SectionLayoutModelTest : public AppServicesTest
{
protected:
    // The scheduled read runs inside processEvents, so the returned model is already loaded.
    // Without that call it would still show its defaults.
    std::unique_ptr<SectionLayoutModel> make(QStringList offered)
    {
        auto model = std::make_unique<SectionLayoutModel>(prefs(), kOrder, kHidden, offered);
        QCoreApplication::processEvents();
        return model;
    }
};

TEST_F(SectionLayoutModelTest, StoredOrderMergesWithTheOfferedSections)
{
    struct Case
    {
        const char* stored;
        QStringList offered;
        QStringList order;
    };
    // Saved ids come first, ids not on offer are dropped, and offered ids that were not saved
    // follow: ["x","a"] with a and b on offer loses x, keeps a and gains b.
    const Case cases[] = {
        {nullptr, {"a", "b", "c"}, {"a", "b", "c"}},
        {R"(["b","a"])", {"a", "b", "c"}, {"b", "a", "c"}},
        {R"(["x","a"])", {"a", "b"}, {"a", "b"}},
        {R"({"a":1})", {"a", "b"}, {"a", "b"}}, // not an array: ignored
        {R"(["a",2])", {"a", "b"}, {"a", "b"}}, // not all texts: ignored
        {"not json", {"a", "b"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        // The cases share one store, so the value of the previous case has to go first. A null
        // stored then means an absent key, unlike the unparsable text of the last case.
        prefs().remove(kOrder);
        if (c.stored)
            prefs().setString(kOrder, QString::fromUtf8(c.stored));
        const auto model = make(c.offered);
        EXPECT_TRUE(model->loaded());
        EXPECT_EQ(model->order(), c.order) << (c.stored ? c.stored : "nothing stored");
    }
    EXPECT_FALSE(reopened().contains(kHidden)) << "reading writes nothing";
}

TEST_F(SectionLayoutModelTest, MovesAndTogglesAreStored)
{
    const auto model = make({"a", "b", "c"});
    // The target is a gap counted before the item is taken out: a moved from 0 to gap 3 ends at
    // index 2, while the move from 2 to 0 needs no correction.
    model->move(0, 3);
    EXPECT_EQ(model->order(), (QStringList{"b", "c", "a"})) << "old < new lowers new by one";
    model->move(2, 0);
    EXPECT_EQ(model->order(), (QStringList{"a", "b", "c"}));
    model->move(1, 3);
    EXPECT_EQ(reopened().getString(kOrder), R"(["a","c","b"])");

    // Hidden ids are saved in the order they were toggled: after c, a, b the second toggle of a
    // takes it out and leaves c, b.
    for (const char* id : {"c", "a", "b"})
        model->toggle(id);
    EXPECT_TRUE(model->visibleIds().isEmpty());
    EXPECT_EQ(model->order().size(), 3) << "the edit list still lists every section";
    model->toggle("a");
    EXPECT_EQ(model->visibleIds(), QStringList{"a"});
    EXPECT_EQ(reopened().getString(kHidden), R"(["c","b"])");
}

TEST_F(SectionLayoutModelTest, ResetRemovesBothKeysAndKeepsEditing)
{
    prefs().setString(kOrder, R"(["c","b","a"])");
    prefs().setString(kHidden, R"(["b"])");
    const auto model = make({"a", "b", "c"});
    model->setEditing(true);
    // The spy must be connected before reset, or a signal emitted during the call would be missed.
    QSignalSpy resets(model.get(), &SectionLayoutModel::resetDone);
    model->reset();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->order(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(model->hidden().isEmpty());
    EXPECT_TRUE(model->editing());
    EXPECT_FALSE(reopened().contains(kOrder));
    EXPECT_FALSE(reopened().contains(kHidden));
}

TEST_F(SectionLayoutModelTest, ALateSectionTakesItsStoredPlace)
{
    struct Case
    {
        const char* order;
        const char* hidden;
        QStringList expected;
        bool shown;
    };
    // In the first case the saved place of "late" has to survive a merge in which it is not yet on
    // offer. Without a saved place it goes to the end, and a hidden one is in the order but not in
    // visibleIds.
    const Case cases[] = {
        {R"(["late","a","b"])", nullptr, {"late", "a", "b"}, true},
        {R"(["b","a"])", nullptr, {"b", "a", "late"}, true},
        {nullptr, nullptr, {"a", "b", "late"}, true},
        {nullptr, R"(["late"])", {"a", "b", "late"}, false},
    };
    for (const Case& c : cases) {
        prefs().remove(kOrder);
        prefs().remove(kHidden);
        if (c.order)
            prefs().setString(kOrder, QString::fromUtf8(c.order));
        if (c.hidden)
            prefs().setString(kHidden, QString::fromUtf8(c.hidden));
        const auto model = make({"a", "b"});
        // No events are processed after this call, so the new section has to be merged in at once.
        model->setOffered({"a", "b", "late"});
        EXPECT_EQ(model->order(), c.expected) << (c.order ? c.order : "-");
        EXPECT_EQ(model->visibleIds().contains("late"), c.shown);
    }
}

TEST_F(SectionLayoutModelTest, AModelGoneBeforeTheReadAppliesNothing)
{
    prefs().setString(kOrder, R"(["b","a"])");
    {
        // The inner block destroys the model before the loop runs, while its read is still
        // pending.
        SectionLayoutModel model(prefs(), kOrder, kHidden, {"a", "b"});
        EXPECT_FALSE(model.loaded());
        EXPECT_EQ(model.order(), (QStringList{"a", "b"})) << "defaults until the read";
    }
    QCoreApplication::processEvents(); // the scheduled read finds no model
    EXPECT_EQ(reopened().getString(kOrder), R"(["b","a"])");
}

} // namespace
