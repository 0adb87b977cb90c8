#pragma once

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>

namespace vellumora::testing {

// Records the addresses that passed the launcher's check instead of handing them to the system;
// `answer` is what the system would say.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    QList<QUrl> opened;
    bool answer = true;

protected:
    bool openChecked(const QUrl& url) override
    {
        opened.append(url);
        return answer;
    }
};

} // namespace vellumora::testing
