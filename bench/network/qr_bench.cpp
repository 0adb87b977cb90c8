// links: vellumora_data
// QR codes of invites: encoding the longest invite link (modules and the picture at three pixels a
// module), and reading a 1280x720 grey camera frame with ZXing, with the code in it and without.

#include "../tests/app/support/invite_samples.h"
#include "utils/qr_code.h"

#include <QPainter>

#include <benchmark/benchmark.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// A grey camera frame: a mid-grey scene with the code shown at `pixels` a module in its middle.
QImage cameraFrame(const QString& text, int pixels)
{
    QImage frame(1280, 720, QImage::Format_Grayscale8);
    frame.fill(150);
    if (!text.isEmpty()) {
        const QImage code = QrCode::encode(text).render(pixels);
        QPainter painter(&frame);
        painter.drawImage((frame.width() - code.width()) / 2, (frame.height() - code.height()) / 2,
                          code);
    }
    return frame;
}

void BM_EncodeLongestInviteLink(benchmark::State& state)
{
    const QString link = longestInviteLink();
    for (auto _ : state) {
        const QrCode code = QrCode::encode(link);
        benchmark::DoNotOptimize(code.render(QrCode::kMinModulePixels));
    }
    state.counters["link_chars"] = double(link.size());
    state.counters["modules"] = double(QrCode::encode(link).size());
}
BENCHMARK(BM_EncodeLongestInviteLink)->Unit(benchmark::kMillisecond);

void BM_DecodeCameraFrame(benchmark::State& state)
{
    const bool withCode = state.range(0) != 0;
    const QImage frame = cameraFrame(withCode ? longestInviteLink() : QString(), 4);
    for (auto _ : state) {
        const QStringList codes = QrCode::decode(frame);
        if (withCode && codes.size() != 1)
            state.SkipWithError("the code was not read");
        benchmark::DoNotOptimize(codes);
    }
    state.SetLabel(withCode ? "1280x720 grey, longest invite code" : "1280x720 grey, no code");
}
BENCHMARK(BM_DecodeCameraFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
