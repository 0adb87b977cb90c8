#pragma once

#include "models/books/cover_candidate.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The state of the cover picker dialog: the candidates one per page, the page shown, its dots
// and counter, and the address the use button answers.
class CoverPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Each candidate as {coverUrl, source, label, color}.
    Q_PROPERTY(QVariantList candidates READ candidates WRITE setCandidates NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool showDots READ showDots NOTIFY changed)
    Q_PROPERTY(int dotCount READ dotCount NOTIFY changed)
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    Q_PROPERTY(QString chosenAddress READ chosenAddress NOTIFY changed)

public:
    static constexpr int kMaxDots = 10;

    using QObject::QObject;

    // The badge of a catalogue name; the tests are case-sensitive, the first match wins.
    static QString sourceLabel(const QString& source);
    static QColor sourceColor(const QString& source);
    static QVariantList toVariant(const QList<CoverCandidate>& candidates);

    const QVariantList& candidates() const { return candidates_; }
    void setCandidates(const QVariantList& candidates);
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index);
    int count() const { return int(candidates_.size()); }
    bool showDots() const { return count() >= 2; }
    int dotCount() const { return showDots() ? std::min(count(), kMaxDots) : 0; }
    QString counterText() const;
    QString chosenAddress() const;

signals:
    void changed();

private:
    QVariantList candidates_;
    int currentIndex_ = 0;
};

} // namespace vellumora
