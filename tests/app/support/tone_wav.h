/*
 * Builds the whole file in memory, a 44-byte header followed by the samples, with every number
 * little-endian whatever the machine.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstdint>

namespace vellumora::testing {

// A WAV file of a 440 Hz tone: 16-bit mono PCM at `rate` samples per second.
inline QByteArray toneWav(double seconds, int rate = 8000)
{
    // A fraction of a sample is dropped; 0.5 s at 8000 gives 4000 samples, 8000 data bytes.
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = samples * 2;
    QByteArray wav;
    const auto u32 = [&](std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&](std::uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // Counts what follows this field: 4 + 24 + 8 header bytes, then the data.
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / rate))));
    return wav;
}

} // namespace vellumora::testing
