#include "platform/speech/speech_decoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vellumora {

namespace {

struct ModelFiles
{
    std::string acoustic;
    std::string language;
    std::string dictionary;
};

ModelFiles filesIn(const std::string& dir)
{
    return {dir + "/en-us", dir + "/en-us.lm.bin", dir + "/cmudict-en-us.dict"};
}

} // namespace

SpeechDecoder::SpeechDecoder(const std::string& modelDir)
{
    if (!modelPresent(modelDir))
        throw std::runtime_error("No English speech model in " + modelDir);
    // The library writes its progress to the standard error stream unless told otherwise.
    err_set_logfp(nullptr);
    const ModelFiles files = filesIn(modelDir);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", files.acoustic.c_str(), "-lm",
                                   files.language.c_str(), "-dict", files.dictionary.c_str(),
                                   static_cast<const char*>(nullptr));
    if (!config)
        throw std::runtime_error("The speech model settings were refused");
    decoder_ = ps_init(config);
    cmd_ln_free_r(config); // the decoder holds its own reference
    if (!decoder_)
        throw std::runtime_error("The speech model in " + modelDir + " could not be loaded");
}

SpeechDecoder::~SpeechDecoder()
{
    if (inPhrase_)
        ps_end_utt(decoder_);
    ps_free(decoder_);
}

std::vector<std::string> SpeechDecoder::feed(const std::int16_t* samples, std::size_t count)
{
    std::vector<std::string> phrases;
    if (!inPhrase_) {
        if (ps_start_utt(decoder_) < 0)
            throw std::runtime_error("The speech decoder could not start");
        inPhrase_ = true;
        speechHeard_ = false;
    }
    if (ps_process_raw(decoder_, samples, count, FALSE, FALSE) < 0)
        throw std::runtime_error("The speech decoder refused the samples");
    const bool speaking = ps_get_in_speech(decoder_);
    if (speaking)
        speechHeard_ = true;
    else if (speechHeard_)
        if (auto words = finish())
            phrases.push_back(std::move(*words));
    return phrases;
}

std::optional<std::string> SpeechDecoder::finish()
{
    if (!inPhrase_)
        return std::nullopt;
    inPhrase_ = false;
    speechHeard_ = false;
    ps_end_utt(decoder_);
    const char* hypothesis = ps_get_hyp(decoder_, nullptr);
    if (!hypothesis || !*hypothesis)
        return std::nullopt;
    return std::string(hypothesis);
}

std::string SpeechDecoder::defaultModelDir()
{
    if (const char* dir = std::getenv("VELLUMORA_SPEECH_MODEL_DIR"); dir && *dir)
        return dir;
    return VELLUMORA_SPEECH_MODEL_DIR;
}

bool SpeechDecoder::modelPresent(const std::string& modelDir)
{
    namespace fs = std::filesystem;
    const ModelFiles files = filesIn(modelDir);
    std::error_code error;
    return fs::is_directory(files.acoustic, error) && fs::is_regular_file(files.language, error) &&
           fs::is_regular_file(files.dictionary, error);
}

} // namespace vellumora
