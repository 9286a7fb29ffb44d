// The audio outputs the program starts with, before its Qt Multimedia outputs are loaded.

#include "recordingaudiooutput.h"

#include "presentation/lateaudiooutputs.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <memory>

using namespace std::chrono_literals;

namespace raffle {

using testing::HoldAt;
using testing::OutputEvent;
using testing::RecordingOutputFactory;

// Runs LateAudioOutputFactory and the outputs it hands out before and after their real factory
// arrives. A call expected to block runs on a std::async thread, while the test thread supplies
// the factory or interrupts and then watches the future. The recording factory is moved into the
// late one, so each test that needs its records keeps a raw pointer to it first.
class TestLateAudioOutputs : public QObject {
    Q_OBJECT

private slots:
    void anOutputMadeEarlyPlaysOnceTheOutputsCome();
    void withoutOutputsEveryOutputIsSilent();
    void anInterruptionEndsTheWaitForTheOutputs();
    void anInterruptionReachesTheRealOutput();
};

namespace {

const PcmFormat stereo{44100, 2};

} // namespace

void TestLateAudioOutputs::anOutputMadeEarlyPlaysOnceTheOutputsCome()
{
    LateAudioOutputFactory late;
    auto recording = std::make_unique<RecordingOutputFactory>();
    RecordingOutputFactory *real = recording.get();
    const std::unique_ptr<AudioOutput> output = late.create();
    // The future is declared after output and so is destroyed first. Its destructor waits for the
    // task, which keeps the output captured by reference alive for as long as open() runs.
    std::future<bool> opened = std::async(std::launch::async, [&] { return output->open(stereo); });
    // A timeout is the wanted result: open() must not return, not even with false, while it is
    // undecided whether outputs will come.
    QCOMPARE(opened.wait_for(100ms), std::future_status::timeout);

    late.setFactory(std::move(recording));
    QCOMPARE(opened.wait_for(5s), std::future_status::ready);
    QVERIFY(opened.get());
    // Eight bytes are two stereo frames of 16-bit samples, 4 bytes each.
    const char frames[8] = {};
    QVERIFY(output->write(frames, sizeof frames));
    QVERIFY(output->drain());
    output->close();
    const std::vector<testing::PlayedFile> played = real->playedFiles();
    QCOMPARE(played.size(), std::size_t(1));
    QCOMPARE(played[0].format, stereo);
    QCOMPARE(played[0].bytes, qsizetype(sizeof frames));
    QVERIFY(played[0].closed);
    // Later outputs go straight to the real ones.
    const std::unique_ptr<AudioOutput> next = late.create();
    QVERIFY(next->open(stereo));
    QCOMPARE(real->playedFiles().size(), std::size_t(2));
}

void TestLateAudioOutputs::withoutOutputsEveryOutputIsSilent()
{
    LateAudioOutputFactory late;
    const std::unique_ptr<AudioOutput> early = late.create();
    std::future<bool> opened = std::async(std::launch::async, [&] { return early->open(stereo); });
    // A null factory is an answer too: it ends the wait with false instead of leaving open()
    // blocked.
    late.setFactory(nullptr);
    QCOMPARE(opened.wait_for(5s), std::future_status::ready);
    QVERIFY(!opened.get());
    const char frames[4] = {};
    QVERIFY(!early->write(frames, sizeof frames));
    QVERIFY(!early->drain());
    early->close();
    const std::unique_ptr<AudioOutput> late2 = late.create();
    // This open() runs on the test thread itself, so it has to fail without waiting now that the
    // answer is known.
    QVERIFY(!late2->open(stereo));
}

void TestLateAudioOutputs::anInterruptionEndsTheWaitForTheOutputs()
{
    LateAudioOutputFactory late;
    auto recording = std::make_unique<RecordingOutputFactory>();
    RecordingOutputFactory *real = recording.get();
    const std::unique_ptr<AudioOutput> output = late.create();
    std::future<bool> opened = std::async(std::launch::async, [&] { return output->open(stereo); });
    QCOMPARE(opened.wait_for(50ms), std::future_status::timeout);
    output->interrupt();
    QCOMPARE(opened.wait_for(5s), std::future_status::ready);
    QVERIFY(!opened.get());
    // The outputs that come afterwards never hear from the interrupted one.
    late.setFactory(std::move(recording));
    // The interruption is lasting: the same output still refuses to open when a factory is there,
    // and the empty event list shows that the refusal never touched a real output.
    QVERIFY(!output->open(stereo));
    QVERIFY(real->events().empty());
}

void TestLateAudioOutputs::anInterruptionReachesTheRealOutput()
{
    LateAudioOutputFactory late;
    auto recording = std::make_unique<RecordingOutputFactory>();
    RecordingOutputFactory *real = recording.get();
    // Set before write() is called, so that the real output blocks inside it.
    real->holdAt = HoldAt::Write;
    late.setFactory(std::move(recording));
    const std::unique_ptr<AudioOutput> output = late.create();
    QVERIFY(output->open(stereo));
    const char frames[8] = {};
    std::future<bool> written = std::async(std::launch::async, [&] { return output->write(frames, sizeof frames); });
    QCOMPARE(written.wait_for(50ms), std::future_status::timeout);
    // The late output has to pass this on to the recording one, whose held write then returns
    // false.
    output->interrupt();
    QCOMPARE(written.wait_for(5s), std::future_status::ready);
    QVERIFY(!written.get());
}

} // namespace raffle

QTEST_GUILESS_MAIN(raffle::TestLateAudioOutputs)
#include "tst_lateaudiooutputs.moc"
