// The upload preparation of a picked photo, end to end: decode (orientation applied),
// resized(toHeight: 1280, scale: 1), jpegUploadData(quality 0.92).
//
//   image_prep --prepare DIR   writes the source photos (12 MP and 48 MP, JPEG and PNG)
//   image_prep --emit DIR      writes our upload JPEG of each source as DIR/ours_<name>.jpg
//   image_prep [benchmark flags]   times the pipeline; sources from LUMIVEX_BENCH_IMAGES,
//                                  or made in a temporary folder first
#include "components/imagepreparation.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

struct Source {
    const char* name;
    QSize size;
    const char* format;
};

const Source sources[] = {
    {"photo_12mp.jpg", {4000, 3000}, "jpeg"},
    {"photo_12mp.png", {4000, 3000}, "png"},
    {"photo_48mp.jpg", {8000, 6000}, "jpeg"},
    {"photo_48mp.png", {8000, 6000}, "png"},
};

QString imageDir;

// Photo-like content: a sky gradient, many soft shapes at every scale and sensor-like
// noise, so that both the scaler and the encoders have real detail to work on.
QImage makePhoto(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(110, 160, 230));
    sky.setColorAt(0.6, QColor(250, 220, 190));
    sky.setColorAt(1, QColor(90, 120, 70));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(42);
    const double scale = size.width() / 4000.0;
    for (int i = 0; i < 3000; ++i) {
        const double r = (4 + random.bounded(120.0) * random.bounded(1.0)) * scale;
        QColor colour =
            QColor::fromHsv(random.bounded(360), 40 + random.bounded(180), 60 + random.bounded(190));
        colour.setAlpha(90 + random.bounded(165));
        painter.setPen(QPen(colour.darker(130), scale));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(random.bounded(size.width()), random.bounded(size.height())), r, r * 0.7);
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.generate() % 13) - 6;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                           qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

bool prepare(const QString& dir)
{
    QDir().mkpath(dir);
    QImage photo12;
    QImage photo48;
    for (const Source& source : sources) {
        const QString path = QDir(dir).filePath(QLatin1String(source.name));
        if (QFile::exists(path))
            continue;
        QImage& photo = source.size.width() == 4000 ? photo12 : photo48;
        if (photo.isNull())
            photo = makePhoto(source.size);
        // Camera-like JPEG quality; the PNG at the encoder's default compression.
        const int quality = std::strcmp(source.format, "jpeg") == 0 ? 95 : -1;
        if (!photo.save(path, source.format, quality)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return true;
}

QByteArray readSource(const Source& source)
{
    QFile file(QDir(imageDir).filePath(QLatin1String(source.name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::optional<QByteArray> pipeline(const QByteArray& bytes, bool isJPEG)
{
    const Image picked = Image::fromData(bytes);
    const Image resized = ImagePreparation::resized(picked, 1280, 1);
    return ImagePreparation::jpegUploadData(resized, isJPEG, 0.92);
}

bool writeOurs(const QString& dir)
{
    imageDir = dir;
    for (const Source& source : sources) {
        const auto jpeg = pipeline(readSource(source), std::strcmp(source.format, "jpeg") == 0);
        const QString path =
            QDir(dir).filePath(QStringLiteral("ours_%1.jpg").arg(QLatin1String(source.name)));
        QFile out(path);
        if (!jpeg || !out.open(QIODevice::WriteOnly) || out.write(*jpeg) != jpeg->size()) {
            std::fprintf(stderr, "could not prepare %s\n", source.name);
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        // The resized pixels before JPEG, kept lossless, to tell scaling loss from encoding loss.
        const Image resized = ImagePreparation::resized(Image::fromData(readSource(source)), 1280, 1);
        resized.toQImage().save(
            QDir(dir).filePath(QStringLiteral("ours_%1.resized.png").arg(QLatin1String(source.name))));
    }
    return true;
}

// Decode, resize and encode: what the app does from the picked file to the upload bytes.
void BM_Pipeline(benchmark::State& state)
{
    const Source& source = sources[state.range(0)];
    const QByteArray bytes = readSource(source);
    const bool isJPEG = std::strcmp(source.format, "jpeg") == 0;
    if (bytes.isEmpty()) {
        state.SkipWithError("source missing");
        return;
    }
    for (auto _ : state) {
        auto jpeg = pipeline(bytes, isJPEG);
        if (!jpeg) {
            state.SkipWithError("the pipeline gave nothing");
            return;
        }
        benchmark::DoNotOptimize(jpeg);
    }
    state.SetLabel(source.name);
}

// resized + jpegUploadData alone, on a photo already decoded (as the picker hands it over).
void BM_ResizeAndEncode(benchmark::State& state)
{
    const Source& source = sources[state.range(0)];
    const Image picked = Image::fromData(readSource(source));
    const bool isJPEG = std::strcmp(source.format, "jpeg") == 0;
    if (picked.isNull()) {
        state.SkipWithError("source missing");
        return;
    }
    for (auto _ : state) {
        auto jpeg =
            ImagePreparation::jpegUploadData(ImagePreparation::resized(picked, 1280, 1), isJPEG, 0.92);
        benchmark::DoNotOptimize(jpeg);
    }
    state.SetLabel(source.name);
}

BENCHMARK(BM_Pipeline)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeAndEncode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char* argv[])
{
    // Image plugins (JPEG) need an application object; no window is opened.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0)
        return prepare(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--emit") == 0)
        return writeOurs(QString::fromLocal8Bit(argv[2])) ? 0 : 1;

    QTemporaryDir scratch;
    imageDir = qEnvironmentVariable("LUMIVEX_BENCH_IMAGES");
    if (imageDir.isEmpty()) {
        imageDir = scratch.path();
        if (!prepare(imageDir))
            return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
