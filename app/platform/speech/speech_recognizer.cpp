/*
 * Hands out one shared recognizer, built on the first call.
 */
#include "platform/speech/speech_recognizer.h"

namespace vellumora {

UnavailableSpeechRecognizer& UnavailableSpeechRecognizer::instance()
{
    static UnavailableSpeechRecognizer none;
    return none;
}

} // namespace vellumora
