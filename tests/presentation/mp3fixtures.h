#pragma once

// MP3 files made at test time: sox synthesises a sine tone to WAV, lame encodes it. Neither
// tool exists for Windows, so there the tones are made on the host before the tests run
// (scripts/windows/tones.sh, from the list in tests/presentation/tones.txt) and copied from
// the folder RAFFLE_TEST_TONES names.

#include "support/files.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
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

// A tone's line in tones.txt: seconds, sample rate, channels and lame's options, separated by
// single spaces. An option naming a file (an ID3v2 picture) is kept by its file name, since
// the test's folder differs at each run.
inline QString toneKey(double seconds, int sampleRate, int channels, const QStringList &lameOptions)
{
    QStringList words{QString::number(seconds), QString::number(sampleRate), QString::number(channels)};
    for (const QString &option : lameOptions) {
        const QFileInfo file(option);
        words << (file.isAbsolute() && file.exists() ? file.fileName() : option);
    }
    return words.join(u' ');
}

// The tone's file in the made folder: the key's UTF-8 bytes, each one but a letter, a digit,
// '.' and '-' replaced by '_' (as tones.sh does byte by byte), then ".mp3".
inline QString toneFileName(const QString &key)
{
    QByteArray name = key.toUtf8();
    for (char &byte : name) {
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '.' || byte == '-';
        if (!kept)
            byte = '_';
    }
    return QString::fromLatin1(name) + QStringLiteral(".mp3");
}

#ifdef _WIN32

// The tone made on the host for these parameters, copied to `path`. A tone nobody listed
// fails with the line to add to tones.txt (in `log`, else as a warning).
inline bool makeToneMp3(const QString &path, double seconds, int sampleRate, int channels,
                        const QStringList &lameOptions = {}, QString *log = nullptr)
{
    const QString key = toneKey(seconds, sampleRate, channels, lameOptions);
    const QString folder = qEnvironmentVariable("RAFFLE_TEST_TONES");
    const QString made = folder + u'/' + toneFileName(key);
    QString problem;
    if (folder.isEmpty())
        problem = QStringLiteral("RAFFLE_TEST_TONES names no folder of made tones: run the tests with "
                                 "scripts/windows/test.sh, which makes them");
    else if (!QFileInfo(made).isFile())
        problem = QStringLiteral("no tone \"%1\" in %2: add the line \"%1\" to tests/presentation/tones.txt")
                      .arg(key, folder);
    else {
        QFile::remove(path); // lame replaces a file already there; a copy would not
        if (!QFile::copy(made, path))
            problem = QStringLiteral("cannot copy %1 to %2").arg(made, path);
    }
    if (problem.isEmpty())
        return true;
    if (log)
        *log = problem;
    else
        qWarning("%s", qPrintable(problem));
    return false;
}

#else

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

#endif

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
