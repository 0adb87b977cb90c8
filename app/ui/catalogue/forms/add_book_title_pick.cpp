// The add form's title completion: the typed title goes to the completion, and a picked result
// (or the edition chosen among its work's editions) fills the form.

#include "ui/catalogue/forms/add_book_controller.h"

#include "ui/catalogue/forms/author_field_controller.h"
#include "ui/catalogue/forms/edit_book_values.h"
#include "ui/catalogue/search/edition_style.h"
#include "utils/async/detached.h"

namespace vellumora {

using EditBookValues::jsonText;

void AddBookController::titleEdited()
{
    if (titles_ && !closed_)
        titles_->query(title_);
}

void AddBookController::chooseTitleOption(int index)
{
    if (!titles_ || closed_)
        return;
    const std::optional<nlohmann::ordered_json> option = titles_->option(index);
    if (!option)
        return;
    // The field shows the picked title before anything else happens.
    title_ = jsonText(*option, "title");
    if (!title_.isEmpty())
        titleError_.clear();
    emit fieldsChanged();
    runDetached(pickTitle(*option));
}

QCoro::Task<void> AddBookController::pickTitle(nlohmann::ordered_json option)
{
    QPointer self(this);
    std::optional<nlohmann::ordered_json> chosen =
        co_await titles_->pick(std::move(option), title_);
    if (!self || closed_ || !chosen)
        co_return;
    fillFromSelection(*chosen);
}

void AddBookController::fillFromSelection(const nlohmann::ordered_json& result)
{
    if (!result.is_object())
        return;
    const auto given = [&](const char* key) {
        const auto it = result.find(key);
        return it != result.end() && !it->is_null();
    };
    if (given("title")) {
        title_ = jsonText(result, "title");
        if (!title_.isEmpty())
            titleError_.clear();
    }
    if (given("authors") && result.at("authors").is_array()) {
        QStringList names;
        for (const auto& name : result.at("authors"))
            names << (name.is_string() ? QString::fromStdString(name.get<std::string>())
                                       : QString::fromStdString(name.dump()));
        authors_->setAuthors(names);
    } else if (given("author")) {
        authors_->setAuthors({jsonText(result, "author")});
    }
    if (given("isbn")) {
        isbn_ = jsonText(result, "isbn");
        lastIsbnText_ = isbn_;
    }
    if (given("publisher"))
        publisher_ = jsonText(result, "publisher");
    if (given("publication_year"))
        year_ = jsonText(result, "publication_year");
    if (given("summary"))
        summary_ = jsonText(result, "summary");
    if (given("cover_url"))
        coverAddress_ = jsonText(result, "cover_url");
    emit fieldsChanged();
    // The ISBN put in the field starts no look-up of its own.
    isbnTimer_.stop();
    if (given("isbn"))
        lastLookedUpIsbn_ = cleanedIsbn(isbn_);
}

} // namespace vellumora
