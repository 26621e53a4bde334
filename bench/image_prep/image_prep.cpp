// The stages of the upload preparation of a picked photo, one at a time, in one process:
// the picker's load (decoding at the reduced size the 1280-point upload allows, EXIF
// orientation, conversion to sRGB), resized(toHeight: 1280, scale: 1) and
// jpegUploadData(quality 0.92). For finding where the time goes; the whole process is
// measured against other tools by bench/image_prep_compare.sh with bench/prepare_upload.
//
//   image_prep [benchmark flags]          sources: the photo_* files in LUMIVEX_BENCH_IMAGES
//                                         (bench/image_prep_compare.sh makes them)
//   image_prep --write-profile NAME FILE  writes the ICC profile Qt builds for NAME
//                                         (display-p3, adobe-rgb, prophoto-rgb, srgb)
#include "components/imagepreparation.h"
#include "core/picturefile.h"

#include <benchmark/benchmark.h>

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

constexpr qreal uploadHeight = 1280;

ImageDecoder::Reduction uploadReduction()
{
    ImageDecoder::Reduction reduction;
    reduction.height = int(uploadHeight);
    return reduction;
}

std::optional<Image> load(const QString& path)
{
    QString error;
    std::optional<Image> image = PictureFile::decode(path, &error, uploadReduction());
    if (!image)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return image;
}

// Times the whole decode on every iteration; a refused file marks the benchmark as skipped on the
// first iteration and the return ends the loop, so no time is reported for it.
void BM_PickerLoad(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        std::optional<Image> image = load(path);
        if (!image) {
            state.SkipWithError("the picker refused the file");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
}

// Decodes once before the loop, so only the redraw to the upload height is timed, always from the
// same decoded picture.
void BM_Resized(benchmark::State& state, const QString& path)
{
    const std::optional<Image> picked = load(path);
    if (!picked) {
        state.SkipWithError("the picker refused the file");
        return;
    }
    for (auto _ : state) {
        Image resized = ImagePreparation::resized(*picked, uploadHeight, 1);
        benchmark::DoNotOptimize(resized);
    }
}

// Decodes and resizes before the loop, so only the JPEG encoding is timed.
void BM_JpegUploadData(benchmark::State& state, const QString& path)
{
    const std::optional<Image> picked = load(path);
    if (!picked) {
        state.SkipWithError("the picker refused the file");
        return;
    }
    const Image resized = ImagePreparation::resized(*picked, uploadHeight, 1);
    // Taken from the source file, so a PNG source passes false here even though the output is JPEG
    // either way.
    const bool isJpeg = PictureFile::readFormat(path) == PictureFile::Format::Jpeg;
    for (auto _ : state) {
        std::optional<QByteArray> upload = ImagePreparation::jpegUploadData(resized, isJpeg, 0.92);
        benchmark::DoNotOptimize(upload);
    }
}

// Looks the name up in the table by exact, case-sensitive match; returns 0 when the profile is
// written, and 1 when the name is unknown, Qt gives an empty profile, the file cannot be opened or
// fewer bytes are written than the profile holds.
int writeProfile(const char* name, const char* file)
{
    const struct {
        const char* name;
        QColorSpace::NamedColorSpace space;
    } spaces[] = {{"display-p3", QColorSpace::DisplayP3},
                  {"adobe-rgb", QColorSpace::AdobeRgb},
                  {"prophoto-rgb", QColorSpace::ProPhotoRgb},
                  {"srgb", QColorSpace::SRgb}};
    for (const auto& space : spaces) {
        if (std::strcmp(space.name, name) != 0)
            continue;
        QFile out(QString::fromLocal8Bit(file));
        const QByteArray profile = QColorSpace(space.space).iccProfile();
        // The empty-profile check comes first, so no output file is opened or truncated when Qt
        // builds no profile for the space.
        if (profile.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(profile) != profile.size()) {
            std::fprintf(stderr, "could not write %s\n", file);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "unknown colour space %s\n", name);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Checked before the environment is read, so writing a profile needs no folder of photos.
    if (argc == 4 && std::strcmp(argv[1], "--write-profile") == 0)
        return writeProfile(argv[2], argv[3]);

    const QDir dir(qEnvironmentVariable("LUMIVEX_BENCH_IMAGES"));
    // Sorted by name, so the benchmarks register and run in the same order on every run.
    const QStringList photos = dir.entryList({QStringLiteral("photo_*")}, QDir::Files, QDir::Name);
    // The variable is checked on its own because an unset one gives a QDir of the current
    // directory, whose photo_* files would otherwise be picked up.
    if (qEnvironmentVariableIsEmpty("LUMIVEX_BENCH_IMAGES") || photos.isEmpty()) {
        std::fprintf(stderr, "set LUMIVEX_BENCH_IMAGES to a folder of photo_* files "
                             "(bench/image_prep_compare.sh makes them)\n");
        return 1;
    }
    for (const QString& photo : photos) {
        const QString path = dir.filePath(photo);
        const std::string name = photo.toStdString();
        // Each photo gets three benchmarks named stage/file name, so a benchmark filter can pick
        // one stage or one photo.
        benchmark::RegisterBenchmark(("BM_PickerLoad/" + name).c_str(), BM_PickerLoad, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Resized/" + name).c_str(), BM_Resized, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_JpegUploadData/" + name).c_str(), BM_JpegUploadData, path)
            ->Unit(benchmark::kMillisecond);
    }
    // Runs after registration so the filter flags can match the per-photo names; any flag it does
    // not recognise ends the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
