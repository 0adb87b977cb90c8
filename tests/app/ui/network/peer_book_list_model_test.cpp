// The rows of a peer library page as its table grows and its search changes: every book in the
// order received, the typed search's sorted order and the books it finds.

#include "providers/network/peer_borrow_state.h"
#include "ui/network/peer_library/peer_book_list_model.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace vellumora;
using nlohmann::ordered_json;
using ::testing::ElementsAre;

namespace {

// Books of "title|author" texts, numbered from `firstId`.
PeerBookChunk booksOf(std::initializer_list<const char*> texts, int firstId)
{
    ordered_json list = ordered_json::array();
    for (const char* text : texts) {
        const std::string both(text);
        const auto bar = both.find('|');
        const int id = firstId++;
        list.push_back({{"id", id},
                        {"title", both.substr(0, bar)},
                        {"author", both.substr(bar + 1)},
                        {"isbn", "978000000000" + std::to_string(id)}});
    }
    return PeerBookChunk::fromJson(list);
}

std::vector<std::string> titlesOf(const PeerBookListModel& model)
{
    std::vector<std::string> out;
    for (int row = 0; row < model.count(); ++row)
        out.push_back(model.index(row).data(PeerBookListModel::TitleRole).toString().toStdString());
    return out;
}

// Types `text` and waits for the rows it finds.
void typeIn(PeerBookListModel& model, const QString& text)
{
    QSignalSpy searched(&model, &PeerBookListModel::searched);
    model.search(text);
    if (searched.isEmpty())
        ASSERT_TRUE(searched.wait(10000)) << text.toStdString();
}

} // namespace

TEST(PeerBookListModel, RowsFollowTheTableAndTheTypedSearch)
{
    PeerBookTable table;
    PeerBorrowState borrow;
    PeerBookListModel model(table, borrow, [] { return QDateTime::currentDateTimeUtc(); });
    table.replace(booksOf({"Persuasion|Jane Austen", "Dubliners|James Joyce"}, 1));
    model.tableReplaced({});
    EXPECT_THAT(titlesOf(model), ElementsAre("Persuasion", "Dubliners"));

    const std::size_t before = table.size();
    table.append(booksOf({"Emma|Jane Austen"}, 3));
    model.tableAppended(before, {});
    EXPECT_THAT(titlesOf(model), ElementsAre("Persuasion", "Dubliners", "Emma"));
    // With the open search's text, only the arriving books that hold it become rows.
    table.append(booksOf({"Walden|Henry Thoreau", "Ulysses|James Joyce"}, 4));
    model.tableAppended(3, QStringLiteral("JOYCE"));
    EXPECT_THAT(titlesOf(model), ElementsAre("Persuasion", "Dubliners", "Emma", "Ulysses"));
    EXPECT_EQ(model.positionAt(3), 4u);

    typeIn(model, QString());
    EXPECT_THAT(titlesOf(model),
                ElementsAre("Emma", "Persuasion", "Dubliners", "Ulysses", "Walden"));
    for (const auto& [typed, titles] :
         {std::pair{"j", std::vector<std::string>{"Emma", "Persuasion", "Dubliners", "Ulysses"}},
          std::pair{"ja", std::vector<std::string>{"Emma", "Persuasion", "Dubliners", "Ulysses"}},
          std::pair{"jam", std::vector<std::string>{"Dubliners", "Ulysses"}},
          std::pair{"0000002", std::vector<std::string>{"Dubliners"}},
          std::pair{"", std::vector<std::string>{"Emma", "Persuasion", "Dubliners", "Ulysses",
                                                 "Walden"}}}) {
        typeIn(model, QString::fromLatin1(typed));
        EXPECT_EQ(titlesOf(model), titles) << typed;
    }

    // A book arriving under a typed search: the rows start again from the table, and the next
    // search sorts the new book in.
    table.append(booksOf({"Finnegans Wake|James Joyce"}, 6));
    model.tableAppended(5, {});
    EXPECT_FALSE(model.sorted());
    EXPECT_THAT(titlesOf(model), ElementsAre("Persuasion", "Dubliners", "Emma", "Walden", "Ulysses",
                                             "Finnegans Wake"));
    typeIn(model, QStringLiteral("joyce"));
    EXPECT_THAT(titlesOf(model), ElementsAre("Dubliners", "Finnegans Wake", "Ulysses"));
}
