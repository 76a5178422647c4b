// A stack of plain values that keeps its first N entries inside itself and
// takes heap memory only beyond them: a writer that needs a few names and
// scopes per document then allocates nothing for them. The entries must be
// trivially copyable (they are copied as bytes when the stack grows), and the
// stack is neither copied nor moved, since its entries may live inside it.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace xml {

template <class T, std::size_t N>
class InPlaceStack {
    static_assert(std::is_trivially_copyable_v<T>, "entries are copied as bytes");
    static_assert(N > 0);

public:
    InPlaceStack() noexcept = default;
    InPlaceStack(const InPlaceStack&) = delete;
    InPlaceStack& operator=(const InPlaceStack&) = delete;

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    T& operator[](std::size_t i) noexcept { return m_data[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_data[i]; }
    T& back() noexcept { return m_data[m_size - 1]; }
    const T& back() const noexcept { return m_data[m_size - 1]; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_size; }

    // `item` and `items` may lie in the stack itself.
    void push_back(const T& item) {
        if (m_size < m_capacity) {
            m_data[m_size++] = item;
            return;
        }
        AppendGrowing(&item, 1);
    }
    void append(const T* items, std::size_t count) {
        if (count > m_capacity - m_size) {
            AppendGrowing(items, count);
            return;
        }
        if (count > 0) std::memcpy(m_data + m_size, items, count * sizeof(T));
        m_size += count;
    }
    void pop_back() noexcept { --m_size; }
    // Drops the entries from `size` on; a larger `size` changes nothing.
    void resize(std::size_t size) noexcept {
        if (size < m_size) m_size = size;
    }
    void clear() noexcept { m_size = 0; }

private:
    // The rare way, kept out of line so that every append stays small.
    [[gnu::noinline]] void AppendGrowing(const T* items, std::size_t count) {
        std::size_t capacity = m_capacity * 2;
        if (capacity < m_size + count) capacity = m_size + count;
        auto heap = std::make_unique_for_overwrite<T[]>(capacity);
        std::memcpy(heap.get(), m_data, m_size * sizeof(T));
        std::memcpy(heap.get() + m_size, items, count * sizeof(T));
        // The old room goes only now: `items` may have lain in it.
        std::swap(m_heap, heap);
        m_data = m_heap.get();
        m_capacity = capacity;
        m_size += count;
    }

    T m_inline[N];
    T* m_data = m_inline;
    std::size_t m_size = 0;
    std::size_t m_capacity = N;
    std::unique_ptr<T[]> m_heap;
};

}  // namespace xml
