/*
 * Paints a cover, stores it as a JPEG in the covers folder, then updates book 1 through the API,
 * adds a copy, creates a contact and lends that contact a copy. The small builders return the JSON
 * bodies and one coroutine sends them in turn, since the loan needs ids from the earlier answers.
 * Book 1 has to exist beforehand, because it is updated and not created. An exception ends the
 * sequence but keeps the steps already done.
 */
#pragma once

// The first sample book made complete for the pictures of its page: a cover file, summary,
// publisher, shelves, a rating, a reading status, two copies with prices and one of them lent
// to a contact with notes. Test tooling only.

#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/covers/cover_image_pipeline.h"
#include "utils/covers/cover_source.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace vellumora::screens {

// A cover as a designer would draw one: a deep gradient, a pale disc, the title and the author.
inline QImage sampleCover()
{
    // Twice the 300 by 450 size that gets stored, so the smooth shrink in addSampleBookDetails
    // softens the edges of the text and discs.
    QImage image(600, 900, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 900);
    sky.setColorAt(0, QColor("#0B1D3A"));
    sky.setColorAt(0.6, QColor("#27496D"));
    sky.setColorAt(1, QColor("#DCE6F0"));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(300, 380), 210, 210);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(300, 380), 120, 120);
    // This dark disc sits 45 right of and 30 above the pale one and is slightly smaller, so it
    // leaves a bright crescent at the lower left.
    p.setBrush(QColor("#0B1D3A"));
    p.drawEllipse(QPointF(345, 350), 110, 110);
    p.setPen(QColor("#F4F1EA"));
    QFont title(QStringLiteral("Inter"), 44, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(40, 620, 520, 180), Qt::AlignHCenter | Qt::TextWordWrap,
               QStringLiteral("The Left Hand of Darkness"));
    QFont author(QStringLiteral("Inter"), 24);
    p.setFont(author);
    // The foot of the gradient is pale, so the author needs dark ink where the title above used
    // light.
    p.setPen(QColor("#0B1D3A"));
    p.drawText(QRect(40, 820, 520, 50), Qt::AlignHCenter, QStringLiteral("URSULA K. LE GUIN"));
    return image;
}

// The book's fields (built outside the coroutine: GCC 12 mishandles braced lists in one).
inline nlohmann::ordered_json sampleBook(const QString& cover)
{
    // A braced list made up of pairs that start with a string becomes a JSON object; the two
    // subjects are plain strings, so they become an array.
    return {{"title", "The Left Hand of Darkness"},
            {"author", "Ursula K. Le Guin"},
            {"isbn", "9780441478125"},
            {"publisher", "Ace Books"},
            {"publication_year", 1969},
            {"page_count", 304},
            {"owned", true},
            {"user_rating", 9},
            {"reading_status", "reading"},
            {"started_reading_at",
             QDate::currentDate().addDays(-12).toString(Qt::ISODate).toStdString() + "T20:00:00"},
            {"cover_url", cover.toStdString()},
            {"subjects", {"Science Fiction", "Science Fiction > Classics"}},
            {"summary",
             "Genly Ai is sent to the ice world of Gethen to invite its nations into a union of "
             "worlds. Alone among a people who are neither man nor woman, he must learn whom to "
             "trust before the winter, and the politics of two rival states, close in."}};
}

inline nlohmann::ordered_json sampleCopy()
{
    return {{"book_id", 1}, {"status", "available"}, {"price", 14.5}};
}

inline nlohmann::ordered_json sampleContact()
{
    return {{"name", "Okafor"},
            {"first_name", "Amara"},
            {"type", "borrower"},
            {"notes", "Reads on the train; prefers paperbacks."}};
}

inline nlohmann::ordered_json sampleLoan(const nlohmann::ordered_json& copyId,
                                         const nlohmann::ordered_json& contactId)
{
    // Read once so both dates count from the same day: on 20 March the loan began on 4 March and
    // is due on 25 March, so it is not overdue.
    const QDate today = QDate::currentDate();
    return {{"copy_id", copyId},
            {"contact_id", contactId},
            {"loan_date", today.addDays(-16).toString(Qt::ISODate).toStdString()},
            {"due_date", today.addDays(5).toString(Qt::ISODate).toStdString()}};
}

inline QCoro::Task<void> addSampleBookDetails()
{
    try {
        ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        co_await api.setup(QStringLiteral("Sample Library"));
        const QString folder = CoverSource::coversFolder();
        // Creates missing parent folders too and accepts an existing one; without the folder the
        // open below would fail.
        QDir().mkpath(folder);
        const QString cover = folder + QStringLiteral("/1.jpg");
        QFile file(cover);
        // Ignoring the aspect ratio distorts nothing, as both sizes are 2:3.
        if (file.open(QIODevice::WriteOnly))
            file.write(CoverImagePipeline::encodeCoverJpeg(
                sampleCover().scaled(300, 450, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        file.close();
        const auto book = sampleBook(cover);
        co_await api.updateBook(1, book);
        const auto copy = sampleCopy();
        co_await api.createCopy(copy);
        const auto person = sampleContact();
        const ApiResponse contact = co_await api.createContact(person);
        const ApiResponse copies = co_await api.getBookCopies(1);
        const auto& list = copies.data["copies"];
        // A loan needs both ids, so an empty copy list or an answer without a contact skips it
        // without a message.
        if (!list.empty() && contact.data.contains("contact")) {
            const auto loan = sampleLoan(list[0]["id"], contact.data["contact"]["id"]);
            co_await api.createLoan(loan);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample book details: %s\n", e.what());
    }
}

} // namespace vellumora::screens
