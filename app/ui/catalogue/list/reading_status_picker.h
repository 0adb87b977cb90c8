#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

class ThemeProvider;

// The reading-status picker sheet as its opener sees it: `show` fills the entries (the statuses
// in use, the current one marked) and completes with the chosen value, or none when the sheet is
// dismissed. The view (ReadingStatusPickerSheet) opens while `open` is true and answers through
// choose() or dismiss(). A new show() dismisses one still open.
class ReadingStatusPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pickers are made by their screen")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // {value, label, icon, color, selected} per status.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    explicit ReadingStatusPicker(const ThemeProvider& settings, QObject* parent = nullptr);

    QCoro::Task<std::optional<QString>> show(std::optional<QString> current);

    Q_INVOKABLE void choose(const QString& value);
    Q_INVOKABLE void dismiss();

    bool isOpen() const { return open_; }
    const QString& title() const { return title_; }
    const QVariantList& entries() const { return entries_; }

signals:
    void changed();
    void answered(int serial, bool chosen, const QString& value);

private:
    void answer(bool chosen, const QString& value);

    const ThemeProvider& settings_;
    bool open_ = false;
    int serial_ = 0;
    QString title_;
    QVariantList entries_;
};

// Opens the picker with the current status; the chosen status, or none.
QCoro::Task<std::optional<QString>> showReadingStatusPicker(ReadingStatusPicker& picker,
                                                            std::optional<QString> current);

} // namespace vellumora
