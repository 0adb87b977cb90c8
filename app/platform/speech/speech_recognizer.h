#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace vellumora {

// The platform's speech-to-text service, one per process.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;

    // Answers whether recognition can be used. `onError` gets the message of an error while
    // listening, `onStatus` each status change of the service.
    virtual QCoro::Task<bool> initialize(std::function<void(QString message)> onError,
                                         std::function<void(QString status)> onStatus) = 0;
    // Dictation with partial results, in the language `localeId` ("fr_FR").
    virtual void listen(QString localeId,
                        std::function<void(bool final, QString words)> onResult) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual bool isListening() const = 0;
};

// This platform has no recognition engine: initialising answers false.
class UnavailableSpeechRecognizer : public SpeechRecognizer
{
public:
    static UnavailableSpeechRecognizer& instance();

    QCoro::Task<bool> initialize(std::function<void(QString)>,
                                 std::function<void(QString)>) override
    {
        co_return false;
    }
    void listen(QString, std::function<void(bool, QString)>) override {}
    QCoro::Task<void> stop() override { co_return; }
    bool isListening() const override { return false; }
};

} // namespace vellumora
