// MP3 decoding speed as a multiple of real time: the decoder must stay far ahead of the
// sound device so the player's thread is idle almost all the time.
//
//   bench_decoder [benchmark flags] [file.mp3]
//
// Without a file it encodes 10 s of 44.1 kHz stereo at 128 kbit/s (sox and lame): a chord
// over pink noise, so every granule carries a full load of coefficients.
#include "presentation/mp3decoder.h"
#include "presentation/mp3fixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

QString mp3Path;

bool makeBenchmarkMp3(const QString &path)
{
    const QString wav = path + QStringLiteral(".wav");
    QString log;
    const QStringList synth = QStringLiteral("synth 10 sine 262 sine 330 sine 392 pinknoise "
                                             "remix 1,2,3,4 1,2,3,4 vol 0.2")
                                  .split(u' ');
    const bool ok = raffle::testing::runTool(QStringLiteral("sox"),
                                             QStringList{"-n", "-r", "44100", "-c", "2", wav} + synth, &log) &&
                    raffle::testing::runTool(QStringLiteral("lame"), {"--quiet", "-b", "128", wav, path}, &log);
    QFile::remove(wav);
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(log));
    return ok;
}

void decodeWholeFile(benchmark::State &state)
{
    raffle::Mp3Decoder decoder;
    std::vector<std::int16_t> buffer(8192);
    qint64 frames = 0;
    int rate = 0;
    std::chrono::duration<double> wall{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!decoder.open(mp3Path)) {
            state.SkipWithError("cannot decode the file");
            return;
        }
        frames = 0;
        while (const qsizetype read = decoder.read(buffer))
            frames += read;
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        rate = decoder.format().sampleRate;
        wall += std::chrono::steady_clock::now() - start;
    }
    const double audioSeconds = rate > 0 ? double(frames) / rate : 0;
    state.counters["audio_s"] = audioSeconds;
    // Seconds of audio decoded per second of wall time, opening the file included.
    state.counters["x_realtime"] = wall.count() > 0 ? audioSeconds * double(state.iterations()) / wall.count() : 0;
}
BENCHMARK(decodeWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (argc > 1) {
        mp3Path = QString::fromLocal8Bit(argv[1]);
    } else {
        mp3Path = dir.filePath(QStringLiteral("bench.mp3"));
        if (!dir.isValid() || !makeBenchmarkMp3(mp3Path))
            return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
