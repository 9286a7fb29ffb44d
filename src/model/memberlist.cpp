#include "model/memberlist.h"

#include "platform/memory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace raffle {

namespace {

bool isLeadByte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

std::uint64_t load8(const char *bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

std::uint64_t load4(const char *bytes)
{
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// A multiply per eight bytes: cards are short, and loading a million of them hashes each.
// The last eight bytes are read as one word, overlapping the one before when the length
// is no multiple of eight; a card under eight bytes is read in at most two pieces.
std::uint64_t hashBytes(std::string_view bytes)
{
    constexpr std::uint64_t k0 = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t k1 = 0xBF58476D1CE4E5B9ull;
    const char *data = bytes.data();
    const std::size_t size = bytes.size();
    std::uint64_t hash = (size + 1) * k0;
    if (size >= 8) {
        for (std::size_t pos = 0; pos + 8 < size; pos += 8)
            hash = std::rotl((hash ^ load8(data + pos)) * k1, 29);
        hash ^= load8(data + size - 8);
    } else if (size >= 4) {
        hash ^= load4(data) | load4(data + size - 4) << 32;
    } else if (size > 0) {
        const auto byte = [&](std::size_t pos) { return std::uint64_t(static_cast<unsigned char>(data[pos])); };
        hash ^= byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
    }
    hash *= k1;
    hash ^= hash >> 31;
    hash *= k0;
    return hash ^ (hash >> 29);
}

// How many LF bytes the text holds: at least as many as it has elements, less one.
std::size_t lineFeeds(std::string_view text)
{
    std::size_t count = 0;
    std::size_t pos = 0;
#ifdef __SSE2__
    // Each LF adds one to its lane's byte, and the lanes are summed before one can overflow.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (pos + 16 <= text.size()) {
        __m128i lanes = zero;
        for (int round = 0; round < 255 && pos + 16 <= text.size(); ++round, pos += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + pos));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lf));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
#endif
    for (; pos < text.size(); ++pos)
        count += text[pos] == '\n' ? 1 : 0;
    return count;
}

std::uint64_t tagOf(std::uint64_t hash)
{
    return hash & 0xFFFFFFFF00000000ull;
}

} // namespace

MemberList::MemberList(std::initializer_list<std::string> elements) : MemberList(std::vector<std::string>(elements)) {}

MemberList::MemberList(const std::vector<std::string> &elements)
{
    for (const std::string &element : elements)
        push_back(element);
}

MemberList MemberList::fromText(std::string text)
{
    MemberList list;
    list.assign(std::move(text));
    return list;
}

void MemberList::assign(std::string text)
{
    if (holds(text))
        return;
    m_text = std::move(text);
    m_isText = true;
    cutText();
    buildIndex();
}

void MemberList::cutText()
{
    // A CR LF separates two elements only where a character begins: after a GBK lead byte
    // (0x81..0xFE) the CR is that character's second byte. The text is walked character by
    // character from its start, as splitText walks it, sixteen bytes at a time where they
    // hold no byte above 0x7F: there every byte is a character of its own.
    m_starts.clear();
    m_starts.reserve(lineFeeds(m_text) + 1);
    const char *text = m_text.data();
    const std::size_t size = m_text.size();
    std::size_t start = 0; // where the element being cut begins
    std::size_t pos = 0;   // where the next character begins
    const auto cutAt = [&](std::size_t cr) {
        m_starts.push_back(start);
        start = cr + 2;
    };
    // One character at `pos`; returns where the next one begins.
    const auto step = [&](std::size_t at) {
        if (text[at] == '\r' && at + 1 < size && text[at + 1] == '\n') {
            cutAt(at);
            return at + 2;
        }
        return at + (isLeadByte(text[at]) && at + 1 < size ? 2 : 1);
    };
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    for (std::size_t block = 0; block + 16 <= size; block += 16) {
        if (pos >= block + 16)
            continue; // the block's only byte was the second half of a character or line end
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + block));
        if (_mm_movemask_epi8(bytes) != 0) {
            while (pos < block + 16)
                pos = step(pos);
            continue;
        }
        // Every byte from `pos` on begins a character.
        unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
        crs &= ~0u << (pos - block);
        while (crs != 0) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(crs));
            crs &= crs - 1;
            if (at + 1 < size && text[at + 1] == '\n')
                cutAt(at);
        }
        pos = std::max(block + 16, start);
    }
#endif
    while (pos < size)
        pos = step(pos);
    if (start < size) {
        m_starts.push_back(start);
        m_lastEnd = size;
    } else {
        m_lastEnd = m_starts.empty() ? 0 : start - 2;
    }
}

void MemberList::buildIndex()
{
    m_indexed = 0;
    m_slots.assign(std::max<std::size_t>(16, std::bit_ceil(m_starts.size() * 2)), 0);
    const std::size_t count = m_starts.size();
    // A million cards make a table far larger than the processor's caches, and each card
    // lands in a slot of its own: waits for memory dominate. Large lists are indexed by a
    // few threads at once, each over its own run of elements into the one table, so that
    // their waits overlap too.
    const std::size_t threads =
        count < parallelFrom ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, maxIndexThreads);
    if (threads == 1) {
        m_indexed = indexRun(0, count, false);
        return;
    }
    std::vector<std::size_t> indexed(threads, 0);
    std::vector<std::thread> workers;
    const std::size_t share = (count + threads - 1) / threads;
    for (std::size_t part = 1; part < threads; ++part) {
        const std::size_t from = std::min(count, part * share);
        const std::size_t to = std::min(count, from + share);
        workers.emplace_back([this, from, to, &indexed, part] { indexed[part] = indexRun(from, to, true); });
    }
    indexed[0] = indexRun(0, std::min(count, share), true);
    for (std::thread &worker : workers)
        worker.join();
    for (const std::size_t part : indexed)
        m_indexed += part;
}

std::size_t MemberList::indexRun(std::size_t from, std::size_t to, bool shared)
{
    // The slot of a card some places ahead is fetched while this one is inserted, so the
    // waits for memory overlap.
    constexpr std::size_t ahead = 16;
    std::array<std::uint64_t, ahead> hashes{};
    const std::size_t mask = m_slots.size() - 1;
    const auto fetch = [&](std::size_t number) {
        const std::uint64_t hash = hashBytes((*this)[number]);
        hashes[number % ahead] = hash;
        __builtin_prefetch(&m_slots[hash & mask], 1);
    };
    for (std::size_t number = from; number < std::min(from + ahead, to); ++number)
        fetch(number);
    std::size_t indexed = 0;
    for (std::size_t number = from; number < to; ++number) {
        const std::uint64_t hash = hashes[number % ahead];
        if (number + ahead < to)
            fetch(number + ahead);
        if (!(*this)[number].empty())
            indexed += insert(static_cast<std::uint32_t>(number), hash, shared) ? 1 : 0;
    }
    return indexed;
}

bool MemberList::insert(std::uint32_t element, std::uint64_t hash, bool shared)
{
    // A card listed again takes no slot of its own: a file of one card repeated a million
    // times would otherwise be one run of slots that every lookup walks. With other threads
    // filling the table (shared), a free slot is taken only if it is still free; otherwise
    // the card that took it is compared like any other.
    const std::uint64_t tag = tagOf(hash);
    const std::string_view bytes = (*this)[element];
    const std::uint64_t mine = tag | (std::uint64_t(element) + 1);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        // Relaxed loads and stores are plain moves; only the shared take needs the swap.
        std::atomic_ref<std::uint64_t> place(m_slots[slot]);
        std::uint64_t entry = place.load(std::memory_order_relaxed);
        if (entry == 0) {
            if (!shared) {
                place.store(mine, std::memory_order_relaxed);
                return true;
            }
            if (place.compare_exchange_strong(entry, mine, std::memory_order_relaxed))
                return true;
        }
        if (tagOf(entry) == tag && (*this)[(entry & 0xFFFFFFFFull) - 1] == bytes)
            return false;
    }
}

bool MemberList::contains(std::string_view card) const
{
    if (card.empty() || m_slots.empty())
        return false;
    const std::uint64_t hash = hashBytes(card);
    const std::uint64_t tag = tagOf(hash);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint64_t entry = m_slots[slot];
        if (tagOf(entry) == tag && (*this)[(entry & 0xFFFFFFFFull) - 1] == card)
            return true;
    }
    return false;
}

void MemberList::push_back(const std::string &element)
{
    if (m_starts.empty()) {
        m_text.clear();
    } else {
        m_text.resize(m_lastEnd);
        m_text += "\r\n";
    }
    m_isText = false;
    m_starts.push_back(m_text.size());
    m_text += element;
    m_lastEnd = m_text.size();
    if (element.empty())
        return;
    if ((m_indexed + 1) * 2 > m_slots.size())
        buildIndex();
    else
        m_indexed += insert(static_cast<std::uint32_t>(m_starts.size() - 1), hashBytes(element), false) ? 1 : 0;
}

void *MemberList::allocateLarge(std::size_t bytes)
{
    if (bytes < largePage)
        return ::operator new(bytes);
    const std::size_t whole = (bytes + largePage - 1) / largePage * largePage;
    void *pointer = platform::allocateAligned(largePage, whole);
    if (!pointer)
        throw std::bad_alloc();
    platform::adviseHugePages(pointer, whole);
    return pointer;
}

void MemberList::freeLarge(void *pointer, std::size_t bytes)
{
    if (bytes < largePage)
        ::operator delete(pointer);
    else
        platform::freeAligned(pointer);
}

bool operator==(const MemberList &list, const std::vector<std::string> &elements)
{
    if (list.size() != elements.size())
        return false;
    for (std::size_t index = 0; index < elements.size(); ++index) {
        if (list[index] != elements[index])
            return false;
    }
    return true;
}

} // namespace raffle
