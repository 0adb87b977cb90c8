#pragma once

#include "platform/audio/microphone.h"
#include "platform/speech/speech_recognizer.h"

#include <QObject>
#include <QThreadPool>

#include <memory>
#include <string>

namespace vellumora {

class SpeechDecoder;

// Dictation in English: the microphone's sound goes to a SpeechDecoder on a worker thread of its
// own (the model is loaded there too, once), and each phrase ended by a pause comes back as a
// final result. Another interface language, a missing model or a machine without a microphone
// make initialising answer false.
class PocketSphinxRecognizer : public QObject, public SpeechRecognizer
{
    Q_OBJECT

public:
    PocketSphinxRecognizer(std::function<QString()> languageCode, MicrophoneFactory microphones,
                           std::string modelDir, QObject* parent = nullptr);
    ~PocketSphinxRecognizer() override;

    QCoro::Task<bool> initialize(std::function<void(QString message)> onError,
                                 std::function<void(QString status)> onStatus) override;
    // Only English ("en_…"); any other locale is reported as an error.
    void listen(QString localeId, std::function<void(bool final, QString words)> onResult) override;
    // Completes once the phrase being spoken was decoded and reported.
    QCoro::Task<void> stop() override;
    bool isListening() const override { return listening_; }

private:
    void decode(const QByteArray& pcm);
    void deliver(int session, const std::vector<std::string>& phrases);
    void fail(const QString& message);
    void dropMicrophone();
    void status(const QString& text);

    std::function<QString()> languageCode_;
    MicrophoneFactory microphones_;
    std::string modelDir_;
    // One thread: the decoder sees its blocks one at a time and in order.
    QThreadPool worker_;
    std::shared_ptr<SpeechDecoder> decoder_;
    std::unique_ptr<Microphone> microphone_;
    std::function<void(QString)> onError_;
    std::function<void(QString)> onStatus_;
    std::function<void(bool, QString)> onResult_;
    int session_ = 0;
    bool listening_ = false;
};

} // namespace vellumora
