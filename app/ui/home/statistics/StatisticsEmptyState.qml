import QtQuick
import Vellumora.Ui

// What the statistics show for a library without books.
PremiumEmptyState {
    objectName: "statisticsEmptyState"
    icon: "analytics"
    accentColor: "#6366F1"
    title: Texts.tr("no_books_analyze", Texts.language)
    message: Texts.tr("add_books_for_stats", Texts.language)
}
