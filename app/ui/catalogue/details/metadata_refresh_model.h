#pragma once

#include "models/books/book.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vellumora {

// The metadata refresh dialog: a book compared field by field with what the outside catalogues
// found for its ISBN. Fields the book lacks are ticked at first; a different stored value waits
// for the user. The dialog answers the ticked fields with their found values.
class MetadataRefreshModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the book details page")
    // {key, label, kind ("compare", "cover", "identical"), current, found, currentShort,
    //  foundShort, selected}
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(QString applyText READ applyText NOTIFY changed)

public:
    static constexpr int kShortLength = 80;
    static const QStringList& fieldOrder();
    using Translate = std::function<QString(const QString&)>;

    MetadataRefreshModel(const Book& book, const nlohmann::ordered_json& fetched,
                         Translate translate, QObject* parent = nullptr);

    Q_INVOKABLE void setSelected(const QString& key, bool selected);
    // The fields to store: found texts as found, the year as a number (null when it is none).
    Q_INVOKABLE QVariantMap result() const;

    QVariantList rows() const;
    int selectedCount() const;
    QString applyText() const;

    std::optional<QString> currentValue(const QString& key) const;
    std::optional<QString> fetchedValue(const QString& key) const;
    static bool valuesEqual(const QString& key, const std::optional<QString>& current,
                            const std::optional<QString>& fetched);
    static QString shorten(const QString& text);

signals:
    void changed();

private:
    QString tr(const QString& key) const { return translate_(key); }

    std::optional<Book> book_;
    nlohmann::ordered_json fetched_;
    QList<std::pair<QString, bool>> selected_; // insertion order
    Translate translate_;
};

} // namespace vellumora
