// The card check against large files: 100,000 and 1,000,000 members, 100,000 daily records.
// Goal: at most 20 ms per check (read the daily file, look for the card, look it up as
// member), and an append to a daily file of that size.
#include "core/filepath.h"
#include "model/memberfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace raffle;

namespace {

constexpr int cardCount = 100000;

struct Fixture {
    QTemporaryDir dir;
    ProgramState state;

    explicit Fixture(int memberCount = cardCount)
    {
        state.dataDirectory = pathFromQt(dir.path());
        QByteArray members;
        QByteArray daily;
        for (int i = 0; i < memberCount; ++i)
            members += QByteArray::number(100000000 + i) + "\r\n";
        for (int i = 0; i < cardCount; ++i)
            daily += QByteArray::number(200000000 + i) + "\r\n";
        write(dir.path() + QStringLiteral("/会员资料.txt"), members);
        write(dir.path() + QStringLiteral("/当天会员.txt"), daily);
        OpenFiles files;
        loadMemberList(state, files);
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

// The worst case: a member whose card is the last of the member list and not yet recorded.
void BM_CardCheck(benchmark::State &bench)
{
    const int memberCount = static_cast<int>(bench.range(0));
    Fixture fixture(memberCount);
    const std::string card = std::to_string(100000000 + memberCount - 1);
    bool member = false;
    for (auto _ : bench) {
        OpenFiles files;
        readTodayRecord(fixture.state, files);
        const bool refused = hasTakenPartToday(fixture.state, card);
        member = isMember(fixture.state, card);
        benchmark::DoNotOptimize(refused);
        benchmark::DoNotOptimize(member);
        closeAllFiles(files);
    }
    if (!member)
        bench.SkipWithError("the last card was not found");
    bench.counters["members"] = double(memberCount);
    bench.counters["records"] = double(cardCount);
}
BENCHMARK(BM_CardCheck)->Arg(cardCount)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Recording one card after the check's read; the file grows by one record per iteration.
void BM_RecordParticipation(benchmark::State &bench)
{
    Fixture fixture;
    OpenFiles files;
    readTodayRecord(fixture.state, files);
    for (auto _ : bench) {
        recordParticipation(fixture.state, files, "300000000");
        closeAllFiles(files);
    }
}
BENCHMARK(BM_RecordParticipation)->Unit(benchmark::kMicrosecond);

// Loading 1,000,000 members: the read of the member file and the list's index, the work
// of the click on 会员 when the file changed since the last load.
void BM_LoadMemberList(benchmark::State &bench)
{
    Fixture fixture(1000000);
    for (auto _ : bench) {
        bench.PauseTiming();
        fixture.state.memberList = {};
        bench.ResumeTiming();
        OpenFiles files;
        loadMemberList(fixture.state, files);
    }
    bench.counters["members"] = double(fixture.state.memberList.size());
}
BENCHMARK(BM_LoadMemberList)->Unit(benchmark::kMillisecond);

// The index alone: the member text of 1,000,000 cards cut and indexed.
void BM_MemberListFromText(benchmark::State &bench)
{
    std::string text;
    for (int i = 0; i < 1000000; ++i)
        text += std::to_string(100000000 + i) + "\r\n";
    for (auto _ : bench) {
        MemberList list = MemberList::fromText(text);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_MemberListFromText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
