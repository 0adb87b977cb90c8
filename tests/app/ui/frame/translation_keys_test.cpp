#include "services/translation_service.h"
#include "utils/book_status.h"

#include "app/support/build_paths.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// Every key the sources ask the translation service for: in views Texts.tr("key") or
// Texts.trSystem("key"), in C++ the
// text key passed to translate() (after the locale), translateByLocale() or a controller's text()
// helper.
QSet<QString> keysUsedInSources()
{
    const QRegularExpression qml(QString::fromLatin1(R"re(Texts\.tr(?:System)?\(\s*"([a-z0-9_]+)")re"));
    const QRegularExpression cpp(QString::fromLatin1(
        R"re((?:translate|translateByLocale|text)\(\s*(?:[\w.]+(?:\(\))?,\s*)?(?:QStringLiteral\()?"([a-z0-9_]+)")re"));
    QSet<QString> keys;
    QDirIterator it(vellumora::testing::sourcePath("app"), {"*.qml", "*.cpp"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        const auto& pattern = file.endsWith(".qml") ? qml : cpp;
        for (auto m = pattern.globalMatch(text); m.hasNext();)
            keys.insert(m.next().captured(1));
    }
    // Keys reached through tables rather than literals at the call.
    for (const BookStatus& status : inventoryStatuses() + readingStatuses())
        keys.insert(status.label);
    return keys;
}

TEST(TranslationFiles, EveryKeyInUseExistsInEveryLanguage)
{
    const QSet<QString> keys = keysUsedInSources();
    ASSERT_GT(keys.size(), 20) << "the source scan found too little: is the pattern still right?";
    ASSERT_TRUE(keys.contains("page_not_found_title"));
    ASSERT_TRUE(keys.contains("login_local_password_subtitle")) << "keys split over lines count";

    for (const QString& language : supportedUiLanguages()) {
        QFile file(vellumora::testing::sourcePath("app/assets/i18n/" + language + ".po"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
        const QHash<QString, QString> table =
            TranslationService::parsePo(QString::fromUtf8(file.readAll()));
        for (const QString& key : keys) {
            EXPECT_FALSE(table.value(key).trimmed().isEmpty())
                << "\"" << key.toStdString() << "\" has no text in " << language.toStdString();
        }
    }
}

} // namespace
