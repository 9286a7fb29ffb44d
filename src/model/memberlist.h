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

    bool contains(std::string_view card) const;

    std::size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }
    std::string_view operator[](std::size_t index) const
    {
        const Element &element = m_elements[index];
        return std::string_view(m_text).substr(element.offset, element.length);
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
    const_iterator end() const { return {this, m_elements.size()}; }

    friend bool operator==(const MemberList &list, const std::vector<std::string> &elements);

private:
    struct Element {
        std::size_t offset;
        std::size_t length;
    };

    void cutText();
    void buildIndex();
    void insert(std::uint32_t element, std::uint64_t hash);

    // The elements' bytes one after the other: the member text itself, or (isText false)
    // the elements given one by one.
    std::string m_text;
    bool m_isText = false;
    std::vector<Element> m_elements;
    // Open addressing with linear probing, at most half full. A slot is 0 when free, else
    // the high half of the element's hash above its number plus one (so fewer than 2^32
    // elements). Each distinct non-empty element has one slot.
    std::vector<std::uint64_t> m_slots;
    std::size_t m_indexed = 0;
};

} // namespace raffle
