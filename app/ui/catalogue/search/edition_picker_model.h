#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace vellumora {

// The edition picker sheet: the editions of one work, one per page, best shown first (cover and
// publisher, then cover, publisher, ISBN), with the page shown, its dots and counter. It ends
// with the edition of the page shown (`select`) or with none (`dismiss`) and changes nothing
// itself; whoever opened it reads `result` on `closed`.
class EditionPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the add form")
    Q_PROPERTY(QString title READ title CONSTANT)
    // The work's author in capitals; "" for none.
    Q_PROPERTY(QString author READ author CONSTANT)
    // The letter tile under every cover: {tileColor, letter}.
    Q_PROPERTY(QColor tileColor READ tileColor CONSTANT)
    Q_PROPERTY(QString tileLetter READ tileLetter CONSTANT)
    // Each edition as {publisher, year, hasYear, language, isbn, coverUrl, sourceLabel,
    // sourceColor, hasSource}.
    Q_PROPERTY(QVariantList editions READ editions CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool showDots READ showDots CONSTANT)
    Q_PROPERTY(int dotCount READ dotCount CONSTANT)
    // The dot drawn wide: the page shown among the first ten, else -1.
    Q_PROPERTY(int highlightedDot READ highlightedDot NOTIFY currentIndexChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY currentIndexChanged)

public:
    static constexpr int kMaxDots = 10;

    // `editionsWord` is the translated word the counter ends with.
    EditionPickerModel(QList<nlohmann::ordered_json> editions, QString title,
                       std::optional<QString> author, QString editionsWord,
                       QObject* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& author() const { return author_; }
    QColor tileColor() const;
    QString tileLetter() const;
    const QVariantList& editions() const { return shown_; }
    // The editions in the order shown.
    const QList<nlohmann::ordered_json>& sorted() const { return editions_; }
    int count() const { return int(editions_.size()); }
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index);
    bool showDots() const { return count() >= 2; }
    int dotCount() const { return showDots() ? std::min(count(), kMaxDots) : 0; }
    int highlightedDot() const { return currentIndex_ < kMaxDots ? currentIndex_ : -1; }
    QString counterText() const;

    bool isClosed() const { return closed_; }
    const std::optional<nlohmann::ordered_json>& result() const { return result_; }

    Q_INVOKABLE void select();
    Q_INVOKABLE void dismiss();

signals:
    void currentIndexChanged();
    void closed();

private:
    void finish(std::optional<nlohmann::ordered_json> result);

    QList<nlohmann::ordered_json> editions_;
    QVariantList shown_;
    QString title_;
    QString author_;
    QString editionsWord_;
    int currentIndex_ = 0;
    bool closed_ = false;
    std::optional<nlohmann::ordered_json> result_;
};

} // namespace vellumora
