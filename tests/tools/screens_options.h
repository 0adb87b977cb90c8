#pragma once

// The command line of the screens tool: what the pictures show besides the routes. Test tooling.

#include "utils/locale/language_tags.h"

#include <QStringList>

#include <algorithm>

namespace vellumora::screens {

inline constexpr int kDefaultHeight = 800;

struct RenderOptions
{
    QString theme; // empty: the stored (default) theme; otherwise pictures named with it
    QString language;
    // Every route in every theme and interface language.
    bool all = false;
    // Each picture's item tree looked over for cut, faint or raw texts and elements out of the
    // window (check/screen_check.h).
    bool check = false;
    // The pictures looked over but not written (a check alone).
    bool noPictures = false;
    // A list of findings already known (CheckTally): only others fail the check.
    QString known;
    bool flashes = false;
    bool peers = false;
    bool camera = false;
    bool commerce = false;
    bool network = false;
    // Sample archives (sample_backups.h); every restore held on its progress step.
    bool backups = false;
    bool holdRestore = false;
    bool noLoans = false;
    bool loansOff = false;
    bool devices = false;
    QString audioState;
    QString collections; // "": the module as stored; "filled" or "empty": on, with or without
    // The sample's yearly reading goal: "reached", a number, or empty for the default.
    QString goal;
    // The window's height: a tall window shows a long page whole.
    int height = kDefaultHeight;
    // A copy of the database as a restore 90 minutes ago left it (the settings' rollback tile).
    bool rollbackPoint = false;
    // The last acknowledged version far behind the running one: the dashboard's backup reminder.
    bool reminder = false;
    // The settings' text size ("1.4", the largest): pictures named with "-text1.4"; empty: the
    // default size.
    QString textScale;
};

// Takes the options out of `args`, leaving the routes.
inline RenderOptions takeOptions(QStringList& args)
{
    RenderOptions options;
    const auto flag = [](const QString& arg) -> bool RenderOptions::* {
        static const std::pair<const char*, bool RenderOptions::*> flags[] = {
            {"--all", &RenderOptions::all},
            {"--check", &RenderOptions::check},
            {"--no-pictures", &RenderOptions::noPictures},
            {"--flashes", &RenderOptions::flashes},
            {"--peers", &RenderOptions::peers},
            {"--camera", &RenderOptions::camera},
            {"--commerce", &RenderOptions::commerce},
            {"--network", &RenderOptions::network},
            {"--backups", &RenderOptions::backups},
            {"--hold-restore", &RenderOptions::holdRestore},
            {"--rollback-point", &RenderOptions::rollbackPoint},
            {"--reminder", &RenderOptions::reminder},
            {"--no-loans", &RenderOptions::noLoans},
            {"--devices", &RenderOptions::devices},
            {"--loans-off", &RenderOptions::loansOff},
        };
        for (const auto& [name, member] : flags)
            if (arg == QLatin1String(name))
                return member;
        return nullptr;
    };
    const auto valued = [](const QString& arg) -> QString RenderOptions::* {
        static const std::pair<const char*, QString RenderOptions::*> values[] = {
            {"--audio=", &RenderOptions::audioState}, {"--goal=", &RenderOptions::goal},
            {"--theme=", &RenderOptions::theme},      {"--lang=", &RenderOptions::language},
            {"--known=", &RenderOptions::known},      {"--text-scale=", &RenderOptions::textScale},
        };
        for (const auto& [prefix, member] : values)
            if (arg.startsWith(QLatin1String(prefix)))
                return member;
        return nullptr;
    };
    for (auto it = args.begin(); it != args.end();) {
        if (const auto member = flag(*it)) {
            options.*member = true;
        } else if (const auto member = valued(*it)) {
            options.*member = it->section(QLatin1Char('='), 1);
        } else if (*it == QLatin1String("--collections") ||
                   it->startsWith(QLatin1String("--collections="))) {
            options.collections = it->contains(QLatin1Char('=')) ? it->section(QLatin1Char('='), 1)
                                                                 : QStringLiteral("filled");
        } else if (it->startsWith(QLatin1String("--height="))) {
            options.height = std::max(200, it->mid(9).toInt());
        } else {
            ++it;
            continue;
        }
        it = args.erase(it);
    }
    return options;
}

// A theme and interface language the pictures are taken in, and what their file names add.
struct Look
{
    QString theme;
    QString language;
    QString suffix;
};

// The looks of a run: every theme × every interface language for "--all" (the default theme and
// English without a suffix; "--theme" or "--lang" beside it keeps to that one), else the one
// asked for.
inline QList<Look> looksOf(const RenderOptions& options, const QStringList& themes)
{
    const auto suffix = [](const QString& part) { return part.isEmpty() ? part : "-" + part; };
    const QString text = options.textScale.isEmpty() ? QString() : "-text" + options.textScale;
    if (!options.all)
        return {{options.theme, options.language,
                 suffix(options.theme) + suffix(options.language) + text +
                     (options.goal.isEmpty() ? QString() : "-goal-" + options.goal)}};
    const QStringList& everyTheme = options.theme.isEmpty() ? themes : QStringList{options.theme};
    const QStringList& everyLanguage =
        options.language.isEmpty() ? supportedUiLanguages() : QStringList{options.language};
    QList<Look> looks;
    for (const QString& theme : everyTheme)
        for (const QString& language : everyLanguage)
            looks.append({theme, language,
                          suffix(theme == QLatin1String("default") ? QString() : theme) +
                              suffix(language == QLatin1String("en") ? QString() : language) +
                              text});
    return looks;
}

} // namespace vellumora::screens
