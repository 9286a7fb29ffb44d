// Runs the fuzz target without libFuzzer (g++ builds): first every file given on the
// command line (the corpus of inputs that once broke something), then a number of
// random inputs from a fixed seed, so a run finds the same things every time.
//   fuzz_inputs [--runs N] [--seed S] [file or folder...]
// An input that breaks a rule or trips a sanitizer ends the run; it is written to
// fuzz-crash in the working folder on the way out, to be replayed by name.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// Bytes the routines treat specially: digits and the parts of a number, line ends, GBK
// lead bytes and full-width forms, the bitmap signature, NUL and 0x1A.
const char interesting[] = "0123456789.eE+- \t\r\n\x1a\xa3\xa1\xb0\x81\xfe\xff\x80\x7f"
                           "BM";

std::vector<std::uint8_t> randomInput(std::mt19937_64 &random, const std::vector<QByteArray> &seeds)
{
    auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };
    auto anyByte = [&] { return std::uint8_t(pick(4) ? interesting[pick(sizeof interesting - 1)] : random()); };
    std::vector<std::uint8_t> input;
    if (!seeds.empty() && pick(4) == 0) {
        const QByteArray &seed = seeds[pick(seeds.size())];
        input.assign(seed.begin(), seed.end());
    } else {
        // The routine's number, then runs of one byte each: mostly short, now and then
        // hundreds long (long numbers, long texts, far-away fields).
        input.push_back(std::uint8_t(random()));
        for (std::size_t runs = 1 + pick(12); runs > 0; --runs)
            input.insert(input.end(), pick(8) ? 1 + pick(4) : 1 + pick(600), anyByte());
    }
    // A few edits anywhere: a byte in, a byte out, a byte changed.
    for (std::size_t edits = pick(4); edits > 0; --edits) {
        const std::size_t at = pick(input.size() + 1);
        switch (pick(3)) {
        case 0:
            input.insert(input.begin() + std::ptrdiff_t(at), anyByte());
            break;
        case 1:
            if (at < input.size())
                input.erase(input.begin() + std::ptrdiff_t(at));
            break;
        case 2:
            if (at < input.size())
                input[at] = anyByte();
            break;
        }
    }
    if (input.size() > 4096)
        input.resize(4096);
    return input;
}

const std::vector<std::uint8_t> *current = nullptr;

void writeAll(int fd, const void *data, std::size_t size)
{
    const char *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written <= 0)
            return;
        at += written;
        size -= std::size_t(written);
    }
}

// Runs from the abort that ends a sanitizer's report or a broken rule: only calls safe in
// a signal handler.
void onAbort(int)
{
    if (!current)
        return;
    const int fd = ::open("fuzz-crash", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    writeAll(fd, current->data(), current->size());
    ::close(fd);
    static const char note[] = "the input is kept in fuzz-crash\n";
    writeAll(2, note, sizeof note - 1);
}

void run(const std::vector<std::uint8_t> &input)
{
    current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    current = nullptr;
}

} // namespace

// A sanitizer's report ends in an abort, which keeps the input (see onAbort).
extern "C" const char *__asan_default_options()
{
    return "abort_on_error=1";
}

extern "C" const char *__ubsan_default_options()
{
    return "abort_on_error=1:halt_on_error=1:print_stacktrace=1";
}

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    std::signal(SIGABRT, onAbort);
    std::uint64_t runs = 10000;
    std::uint64_t seed = 20240601;
    std::vector<QByteArray> seeds;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::strtoull(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            const QFileInfo info(QFile::decodeName(argv[i]));
            const QStringList names =
                info.isDir() ? QDir(info.filePath()).entryList(QDir::Files, QDir::Name) : QStringList{info.fileName()};
            for (const QString &name : names) {
                QFile file(info.isDir() ? QDir(info.filePath()).filePath(name) : info.filePath());
                if (!file.open(QIODevice::ReadOnly)) {
                    std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                    return 2;
                }
                seeds.push_back(file.readAll());
            }
        }
    }
    for (const QByteArray &input : seeds)
        run(std::vector<std::uint8_t>(input.begin(), input.end()));
    std::mt19937_64 random(seed);
    for (std::uint64_t i = 0; i < runs; ++i)
        run(randomInput(random, seeds));
    std::printf("%zu corpus inputs and %llu random inputs (seed %llu): no rule broken\n", seeds.size(),
                static_cast<unsigned long long>(runs), static_cast<unsigned long long>(seed));
    return 0;
}
