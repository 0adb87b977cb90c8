#include "platform/speech/pocketsphinx_recognizer.h"

#include "platform/speech/speech_decoder.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>

namespace vellumora {

namespace {

using LoadedDecoder = std::pair<std::shared_ptr<SpeechDecoder>, QString>;

} // namespace

PocketSphinxRecognizer::PocketSphinxRecognizer(std::function<QString()> languageCode,
                                               MicrophoneFactory microphones, std::string modelDir,
                                               QObject* parent)
    : QObject(parent), languageCode_(std::move(languageCode)), microphones_(std::move(microphones)),
      modelDir_(std::move(modelDir))
{
    worker_.setMaxThreadCount(1);
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    if (microphone_)
        microphone_->stop();
    microphone_.reset();
    // The tasks post back to this object: none may still run once it is gone.
    worker_.clear();
    worker_.waitForDone();
}

QCoro::Task<bool> PocketSphinxRecognizer::initialize(std::function<void(QString)> onError,
                                                     std::function<void(QString)> onStatus)
{
    onError_ = std::move(onError);
    onStatus_ = std::move(onStatus);
    if (languageCode_() != QStringLiteral("en"))
        co_return false;
    const std::unique_ptr<Microphone> probe = microphones_ ? microphones_() : nullptr;
    if (!probe || !probe->isAvailable())
        co_return false;
    if (decoder_)
        co_return true;
    QPointer self(this);
    // Bound first: GCC 12 may destroy a temporary co_await operand twice.
    QFuture<LoadedDecoder> loading = QtConcurrent::run(&worker_, [dir = modelDir_] {
        try {
            return LoadedDecoder{std::make_shared<SpeechDecoder>(dir), {}};
        } catch (const std::exception& e) {
            return LoadedDecoder{nullptr, QString::fromStdString(e.what())};
        }
    });
    LoadedDecoder loaded = co_await loading;
    if (!self)
        co_return false;
    if (!loaded.first) {
        qDebug().noquote() << "Speech recognition unavailable: " + loaded.second;
        co_return false;
    }
    if (!decoder_)
        decoder_ = std::move(loaded.first);
    co_return true;
}

void PocketSphinxRecognizer::listen(QString localeId, std::function<void(bool, QString)> onResult)
{
    if (listening_)
        return;
    if (!decoder_) {
        fail(QStringLiteral("Dictation was not initialised"));
        return;
    }
    if (!localeId.startsWith(QStringLiteral("en_"))) {
        fail(QStringLiteral("Dictation understands English only, not ") + localeId);
        return;
    }
    try {
        microphone_ = microphones_();
        if (!microphone_)
            throw std::runtime_error("No microphone on this device");
        connect(microphone_.get(), &Microphone::samples, this, &PocketSphinxRecognizer::decode);
        connect(microphone_.get(), &Microphone::failed, this, &PocketSphinxRecognizer::fail);
        onResult_ = std::move(onResult);
        ++session_;
        listening_ = true;
        microphone_->start();
    } catch (const std::exception& e) {
        fail(QString::fromStdString(e.what()));
        return;
    }
    status(QStringLiteral("listening"));
}

void PocketSphinxRecognizer::decode(const QByteArray& pcm)
{
    if (!listening_)
        return;
    const int session = session_;
    worker_.start([this, decoder = decoder_, pcm, session] {
        std::vector<std::string> phrases;
        try {
            phrases = decoder->feed(reinterpret_cast<const std::int16_t*>(pcm.constData()),
                                    std::size_t(pcm.size()) / 2);
        } catch (const std::exception& e) {
            const QString message = QString::fromStdString(e.what());
            QMetaObject::invokeMethod(this, [this, message] { fail(message); });
            return;
        }
        if (!phrases.empty())
            QMetaObject::invokeMethod(this,
                                      [this, session, phrases] { deliver(session, phrases); });
    });
}

void PocketSphinxRecognizer::deliver(int session, const std::vector<std::string>& phrases)
{
    if (session != session_ || !onResult_)
        return;
    // The callback may stop the dictation, which replaces it: a copy calls it.
    const auto onResult = onResult_;
    for (const std::string& words : phrases)
        onResult(true, QString::fromStdString(words));
}

QCoro::Task<void> PocketSphinxRecognizer::stop()
{
    if (!listening_)
        co_return;
    listening_ = false;
    dropMicrophone();
    const int session = session_;
    QPointer self(this);
    // What was said up to now is still decoded, behind the blocks already sent.
    QFuture<std::optional<std::string>> flushing =
        QtConcurrent::run(&worker_, [decoder = decoder_]() -> std::optional<std::string> {
            try {
                return decoder->finish();
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
    const std::optional<std::string> last = co_await flushing;
    if (!self)
        co_return;
    if (last)
        deliver(session, {*last});
    status(QStringLiteral("notListening"));
}

void PocketSphinxRecognizer::fail(const QString& message)
{
    const bool wasListening = listening_;
    listening_ = false;
    dropMicrophone();
    if (wasListening && decoder_)
        worker_.start([decoder = decoder_] {
            try {
                decoder->finish();
            } catch (const std::exception&) {
            }
        });
    if (onError_)
        onError_(message);
    status(QStringLiteral("notListening"));
}

void PocketSphinxRecognizer::dropMicrophone()
{
    if (!microphone_)
        return;
    microphone_->stop();
    disconnect(microphone_.get(), nullptr, this, nullptr);
    // It may be the one reporting right now.
    microphone_.release()->deleteLater();
}

void PocketSphinxRecognizer::status(const QString& text)
{
    if (onStatus_)
        onStatus_(text);
}

} // namespace vellumora
