#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace raffle {

// The member file's cards: its text, held once, cut into elements at every CR LF that begins
// on a GBK character boundary (the rule of splitText), with an index of the elements built
// when the text is taken. A card is looked up by its exact bytes, no trimming, no case
// folding; the empty element matches no card. A kiosk's member file may hold a million
// cards, and a card reader's swipe waits for the answer: a lookup hashes the card once
// instead of comparing it with every element.
class MemberList {
public:
    MemberList() = default;
    // The elements as given, each one card (a CR LF inside an element stays in it).
    MemberList(std::initializer_list<std::string> elements);
    explicit MemberList(const std::vector<std::string> &elements);

    // The list of the member text `text`; taking the text the list already holds keeps its
    // index, so a reload of an unchanged file costs a comparison.
    void assign(std::string text);
    static MemberList fromText(std::string text);
    // Whether the list is the one of the member text `text`.
    bool holds(std::string_view text) const { return m_isText && text == m_text; }

    bool contains(std::string_view card) const;

    std::size_t size() const { return m_starts.size(); }
    bool empty() const { return m_starts.empty(); }
    std::string_view operator[](std::size_t index) const
    {
        const std::size_t end = index + 1 < m_starts.size() ? m_starts[index + 1] - 2 : m_lastEnd;
        return std::string_view(m_text).substr(m_starts[index], end - m_starts[index]);
    }
    void push_back(const std::string &element);

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const MemberList *list, std::size_t index) : m_list(list), m_index(index) {}
        std::string_view operator*() const { return (*m_list)[m_index]; }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_index;
            return before;
        }
        difference_type operator-(const const_iterator &other) const
        {
            return static_cast<difference_type>(m_index) - static_cast<difference_type>(other.m_index);
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const MemberList *m_list = nullptr;
        std::size_t m_index = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_starts.size()}; }

    friend bool operator==(const MemberList &list, const std::vector<std::string> &elements);

private:
    // Memory for the index's large arrays, in pages of 2 MiB where the system has them: a
    // million cards fill megabytes that the index visits in no order, and small pages would
    // cost a fault to map each and a miss in the address cache at most visits.
    template <typename T> struct LargePages {
        using value_type = T;
        LargePages() = default;
        template <typename U> LargePages(const LargePages<U> &) {}
        T *allocate(std::size_t count) { return static_cast<T *>(allocateLarge(count * sizeof(T))); }
        void deallocate(T *pointer, std::size_t count) { freeLarge(pointer, count * sizeof(T)); }
        friend bool operator==(const LargePages &, const LargePages &) { return true; }
    };
    static constexpr std::size_t largePage = 2 * 1024 * 1024;
    static void *allocateLarge(std::size_t bytes);
    static void freeLarge(void *pointer, std::size_t bytes);

    // Lists of this many elements and more are indexed by up to maxIndexThreads threads.
    static constexpr std::size_t parallelFrom = 200'000;
    static constexpr std::size_t maxIndexThreads = 4;

    void cutText();
    void buildIndex();
    // Indexes elements from..to-1; shared: other threads index other elements meanwhile.
    // Returns how many took a slot.
    std::size_t indexRun(std::size_t from, std::size_t to, bool shared);
    // False when the element is already in the index.
    bool insert(std::uint32_t element, std::uint64_t hash, bool shared);

    // The elements' bytes: the member text itself, or (isText false) the elements given one
    // by one, each but the last followed by CR LF. Element i runs from its start to two
    // bytes before the next one's, the last one to lastEnd.
    std::string m_text;
    bool m_isText = false;
    std::vector<std::size_t, LargePages<std::size_t>> m_starts;
    std::size_t m_lastEnd = 0;
    // Open addressing with linear probing, at most half full. A slot is 0 when free, else
    // the high half of the element's hash above its number plus one (so fewer than 2^32
    // elements). Each distinct non-empty element has one slot.
    std::vector<std::uint64_t, LargePages<std::uint64_t>> m_slots;
    std::size_t m_indexed = 0;
};

} // namespace raffle
