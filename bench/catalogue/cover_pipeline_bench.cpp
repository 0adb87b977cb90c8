// links: vellumora_data
// Covers picked by the user: a 12-megapixel photo (JPEG) and a 4000 x 3000 PNG through the cover
// pipeline (decode upright, fit within 300 x 450, JPEG at the first quality under 50 KiB), the
// header backdrop of a stored cover (blur and veil), and the longest stretch the event loop is
// held while a whole cover is stored and its backdrop made on the thread pool.

#include "fixtures/stall_meter.h"

#include "platform/camera/camera.h"
#include "platform/camera/image_file_picker.h"
#include "services/covers/cover_camera_helper.h"
#include "services/covers/cover_header_blur.h"
#include "services/covers/cover_image_pipeline.h"
#include "utils/covers/cover_source.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace vellumora;

namespace {

// A photo-like picture: gradients with noise, so the encoders do real work.
QByteArray photo(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(rng.bounded(24));
            line[x] =
                qRgb((x * 255 / size.width() + n) & 0xFF, (y * 255 / size.height() + n) & 0xFF,
                     ((x + y) * 127 / (size.width() + size.height()) + n) & 0xFF);
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.write(image);
    return out;
}

const QByteArray& jpeg12Mp()
{
    static const QByteArray bytes = photo({4000, 3000}, "jpeg");
    return bytes;
}

const QByteArray& png4000()
{
    static const QByteArray bytes = photo({4000, 3000}, "png");
    return bytes;
}

void BM_Pipeline_Jpeg12Mp(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CoverImagePipeline::process(jpeg12Mp()));
    state.counters["input_MB"] = double(jpeg12Mp().size()) / 1e6;
}
BENCHMARK(BM_Pipeline_Jpeg12Mp)->Unit(benchmark::kMillisecond);

void BM_Pipeline_Png4000x3000(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CoverImagePipeline::process(png4000()));
    state.counters["input_MB"] = double(png4000().size()) / 1e6;
}
BENCHMARK(BM_Pipeline_Png4000x3000)->Unit(benchmark::kMillisecond);

void BM_HeaderBackdrop(benchmark::State& state)
{
    const QByteArray cover = CoverImagePipeline::process(jpeg12Mp());
    for (auto _ : state) {
        QImage image;
        image.loadFromData(cover);
        benchmark::DoNotOptimize(CoverHeaderBlur::render(image));
    }
}
BENCHMARK(BM_HeaderBackdrop)->Unit(benchmark::kMillisecond);

class FixedFile : public ImageFilePicker
{
public:
    QString path;
    QCoro::Task<std::optional<QString>> pickImageFile() override
    {
        std::optional<QString> answer = path;
        co_return answer;
    }
};

// A cover stored end to end (read, decode, fit, encode, write) and its backdrop made, while a
// 1 ms timer on the event loop records the longest gap between its ticks.
void BM_EventLoopWhileStoringACover(benchmark::State& state)
{
    QTemporaryDir dir;
    FixedFile files;
    files.path = dir.filePath("photo.jpg");
    {
        QFile f(files.path);
        f.open(QIODevice::WriteOnly);
        f.write(state.range(0) ? png4000() : jpeg12Mp());
    }
    CoverSource::setCoversFolder(dir.filePath("covers"));
    CoverCameraHelper helper(NoCamera::instance(), files);
    CoverHeaderBlur backdrops(dir.filePath("backdrops"));
    double worstMs = 0;
    int round = 0;
    for (auto _ : state) {
        bool done = false;
        [](CoverCameraHelper& h, CoverHeaderBlur& b, int n, bool& finished) -> QCoro::Task<void> {
            const auto path = co_await h.pickFromGalleryAndSave(n);
            co_await b.backdropFor(*path, QString::number(n));
            finished = true;
        }(helper, backdrops, ++round, done);
        const bench::StallMeter meter;
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worstMs = std::max(worstMs, meter.longestUntilNowMs());
    }
    state.counters["worst_event_loop_block_ms"] = worstMs;
}
BENCHMARK(BM_EventLoopWhileStoringACover)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same measure on an idle event loop for 100 ms: the noise of this machine's scheduler.
void BM_EventLoopIdle(benchmark::State& state)
{
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        const bench::StallMeter meter;
        while (total.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worstMs = std::max(worstMs, meter.longestMs());
    }
    state.counters["worst_event_loop_block_ms"] = worstMs;
}
BENCHMARK(BM_EventLoopIdle)->Iterations(20)->Unit(benchmark::kMillisecond);

// The same while a worker decodes the PNG alone (no cover written): separates the decoder's own
// effect on the event loop from the rest of storing a cover.
void BM_EventLoopWhileDecodingPng(benchmark::State& state)
{
    double worstMs = 0;
    for (auto _ : state) {
        QFuture<QImage> decoding =
            QtConcurrent::run([] { return CoverImagePipeline::decodeFitted(png4000()); });
        const bench::StallMeter meter;
        while (!decoding.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worstMs = std::max(worstMs, meter.longestMs());
    }
    state.counters["worst_event_loop_block_ms"] = worstMs;
}
BENCHMARK(BM_EventLoopWhileDecodingPng)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The sample pictures are made before any measure (painting a 4000 x 3000 PNG takes long).
    jpeg12Mp();
    png4000();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
