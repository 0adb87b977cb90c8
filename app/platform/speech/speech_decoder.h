#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ps_decoder_s;

namespace vellumora {

// English speech recognition over PocketSphinx: 16 kHz mono 16-bit samples in, phrases out. A
// phrase ends at a pause in the speech. Loading the model takes a while and the decoding is CPU
// work: keep both off the event loop. Not thread-safe; one thread at a time.
class SpeechDecoder
{
public:
    static constexpr int kSampleRate = 16000;

    // Loads the model from `modelDir` (the acoustic model "en-us/", the language model
    // "en-us.lm.bin" and the dictionary "cmudict-en-us.dict"). Raises when it cannot.
    explicit SpeechDecoder(const std::string& modelDir);
    ~SpeechDecoder();
    SpeechDecoder(const SpeechDecoder&) = delete;
    SpeechDecoder& operator=(const SpeechDecoder&) = delete;

    // The phrases that the samples completed, in order.
    std::vector<std::string> feed(const std::int16_t* samples, std::size_t count);
    // Ends the phrase being spoken; its words, when it had any.
    std::optional<std::string> finish();

    // VELLUMORA_SPEECH_MODEL_DIR when set, else the folder this build was configured with.
    static std::string defaultModelDir();
    // Whether `modelDir` holds the three parts of the model.
    static bool modelPresent(const std::string& modelDir);

private:
    ps_decoder_s* decoder_ = nullptr;
    bool inPhrase_ = false;
    bool speechHeard_ = false;
};

} // namespace vellumora
