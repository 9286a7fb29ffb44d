#pragma once

// MP3 files made at test time: sox synthesises a sine tone to WAV, lame encodes it.

#include "support/files.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace raffle::testing {

constexpr double toneHz = 440;

// Runs a tool; false (with its output in `log`) when it cannot start or fails.
inline bool runTool(const QString &program, const QStringList &arguments, QString *log = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && log)
        *log = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()) + process.errorString();
    return ok;
}

// A `seconds` long 440 Hz sine at half scale. `lameOptions` go before the file names
// (for example an ID3v2 title).
inline bool makeToneMp3(const QString &path, double seconds, int sampleRate, int channels,
                        const QStringList &lameOptions = {}, QString *log = nullptr)
{
    const QString wav = path + QStringLiteral(".wav");
    const bool synthesised =
        runTool(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(sampleRate), QStringLiteral("-c"),
                 QString::number(channels), QStringLiteral("-b"), QStringLiteral("16"), wav, QStringLiteral("synth"),
                 QString::number(seconds), QStringLiteral("sine"), QString::number(toneHz), QStringLiteral("vol"),
                 QStringLiteral("0.5")},
                log);
    const bool encoded =
        synthesised && runTool(QStringLiteral("lame"),
                               QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wav, path}, log);
    QFile::remove(wav);
    return encoded;
}

// Bytes from a fixed seed, so a failure can be repeated.
inline QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// A PNG of coloured noise: a real picture file, mostly high-entropy bytes.
inline QByteArray noisePng()
{
    QImage image(96, 96, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace raffle::testing
