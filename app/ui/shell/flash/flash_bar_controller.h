#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class AppRouter;
class FlashMessageProvider;
class PreferenceStore;
class SnackBarHost;
class ThemeProvider;

// The column of banners above the pages: the registered flashes to show on the current location,
// the three newest peer notices and the count of the others, and what their bodies do (name the
// library, pick a profile preset, review connection requests).
class FlashBarController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(QVariantList flashes READ flashes NOTIFY flashesChanged)
    Q_PROPERTY(QVariantList peerRows READ peerRows NOTIFY peersChanged)
    Q_PROPERTY(QVariantList allPeers READ allPeers NOTIFY peersChanged)
    Q_PROPERTY(int morePeers READ morePeers NOTIFY peersChanged)
    Q_PROPERTY(QString currentLibraryName READ currentLibraryName NOTIFY nameChanged)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)

public:
    static constexpr const char* kNameFlash = "flash_customize_library_name";
    static constexpr const char* kPresetFlash = "flash_discover_presets";
    static constexpr const char* kNamePreference = "ffi_library_name";
    static constexpr int kNameMaxLength = 30;
    static constexpr int kCoreRetryDelayMs = 500;

    // Tells the core the library's new name.
    using CoreNameUpdate = std::function<QCoro::Task<void>(QString)>;

    FlashBarController(FlashMessageProvider& flashes, ThemeProvider& settings,
                       PreferenceStore& prefs, SnackBarHost& snackBars, AppRouter& router,
                       CoreNameUpdate updateCoreName, QObject* parent = nullptr);

    // Changes only when the shown flashes change, so that a shown body (and what is typed in
    // it) survives unrelated updates.
    QVariantList flashes() const { return shownFlashes_; }
    QVariantList peerRows() const;
    QVariantList allPeers() const;
    int morePeers() const;
    // The settings' name, or the default name without a device name.
    QString currentLibraryName() const;
    // {key, labelKey, legendKey, color, icon} of the three presets.
    QVariantList presets() const;

    Q_INVOKABLE void dismiss(const QString& id);
    Q_INVOKABLE void dismissPeer(qint64 peerId);
    Q_INVOKABLE void dismissAllPeers();
    // The requests page, on top of the current page.
    Q_INVOKABLE void reviewPeers();

    // The name editor: each editor takes a number and saves at most once.
    Q_INVOKABLE int newNameEditor() { return ++editorSerial_; }
    // The trimmed text is a new, non-blank name.
    Q_INVOKABLE bool isNameDirty(const QString& text) const;
    // The user typed in the editor. Only typed names are saved: a long default name cut to the
    // field's length is no new name.
    Q_INVOKABLE void nameEdited(int editor) { editedEditors_.insert(editor); }
    // Enter saves a changed name quietly; an editor going away with a changed name saves it and
    // says so.
    Q_INVOKABLE void submitName(int editor, const QString& text);
    Q_INVOKABLE void editorClosing(int editor, const QString& text);
    QCoro::Task<void> saveName(int editor, QString text, bool showFeedback);

    Q_INVOKABLE void applyPreset(const QString& key);
    QCoro::Task<void> applyPresetNow(QString key);

signals:
    void flashesChanged();
    void peersChanged();
    void nameChanged();

private:
    QString path() const;
    void updateFlashes();

    FlashMessageProvider& flashes_;
    ThemeProvider& settings_;
    PreferenceStore& prefs_;
    QPointer<SnackBarHost> snackBars_;
    QPointer<AppRouter> router_;
    CoreNameUpdate updateCoreName_;
    int editorSerial_ = 0;
    QSet<int> savingEditors_;
    QSet<int> editedEditors_;
    QVariantList shownFlashes_;
};

// After the first frame: registers the name and preset flashes, starts reading their stored
// dismissals, and turns libraries newly asking to connect into peer notices.
class PendingPeersProvider;
void registerFlashMessages(FlashMessageProvider& flashes, ThemeProvider& settings,
                           PendingPeersProvider& pendingPeers);

} // namespace vellumora
