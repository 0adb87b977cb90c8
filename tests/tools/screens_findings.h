#pragma once

// What the pictures tool writes beside the pictures: the file name of a route's picture and the
// screen check's findings, and which shown texts are translation keys.

#include "check/screen_check.h"
#include "services/translation_service.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <cstdio>
#include <utility>

namespace vellumora::screens {

// A shown text that is a key of the translation files rather than a text of them.
inline bool isTranslationKey(const QString& text)
{
    static const QRegularExpression keyLike(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)+$"));
    if (keyLike.match(text).hasMatch())
        return true;
    const auto english = TranslationService::fileTables().value(QStringLiteral("en"));
    const auto known = english.constFind(text);
    return known != english.constEnd() && known.value() != text;
}

// Writes the findings, their keys and their totals beside the pictures ("check-findings.txt",
// or "check-findings-fr.txt" for one language of "--all") and prints the new ones and the
// totals; the count of new findings.
inline int reportFindings(const CheckTally& tally, const QString& outDir, const QString& suffix)
{
    const QString findings = tally.findingsText();
    const QString totals = tally.totalsText();
    for (const auto& [name, text] :
         {std::pair{"check-findings", findings}, std::pair{"check-keys", tally.keysText()},
          std::pair{"check-totals", totals}}) {
        QFile out(QDir(outDir).filePath(QLatin1String(name) + suffix + QStringLiteral(".txt")));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(text.toUtf8());
    }
    for (const QString& line : findings.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("NEW ")) || line.startsWith(QLatin1String("no longer")))
            std::printf("%s\n", qPrintable(line));
    std::printf("%s(every finding: %s)\n", qPrintable(totals),
                qPrintable(QDir(outDir).filePath("check-findings" + suffix + ".txt")));
    return tally.fresh();
}

inline QString fileNameOf(const QString& route)
{
    QString name = route.mid(1).section(QLatin1String("?d="), 0, 0); // not an invite's payload
    name.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
    name.truncate(80); // a long query would make too long a file name
    return name.isEmpty() ? QStringLiteral("root") : name;
}

} // namespace vellumora::screens
