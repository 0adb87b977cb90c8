#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace vellumora {

class SnackBarHost;
class TagRepository;
class ThemeProvider;

// What the shelf screens use: the shared shelves, the settings (language, theme style), the
// window's messages, whether shelves may nest (read when a dialog opens) and the way to other
// pages.
struct ShelfScreenDeps
{
    struct Navigation
    {
        // Opens a page on top; completes when it is closed, with its result.
        std::function<QCoro::Task<QVariant>(QString location, QVariant extra)> push;
        // Replaces the current location.
        std::function<void(QString location)> replace;
    };

    TagRepository& tags;
    ThemeProvider& settings;
    SnackBarHost& snackBars;
    std::function<bool()> hierarchical;
    Navigation navigation;

    // A text of the interface in the language of the settings.
    QString text(const char* key) const;
    // The translated error a name gets in the shelf dialogs, "" when it is fine.
    QString nameError(const QString& name) const;
};

// The name checks and answers of the shelf dialogs, shared by the shelves tab and the manager.
namespace shelf_form {

// The key of the error a name gets: "field_required" when it is empty or blank, else "".
QString nameErrorKey(const QString& name);
// The trimmed "name" of a dialog's answer; empty when the answer holds no usable name.
QString nameOf(const QVariant& answer);
// The "parent" index of a dialog's answer (0: none), or -1 when it holds none.
int parentIndexOf(const QVariant& answer);

} // namespace shelf_form

} // namespace vellumora
