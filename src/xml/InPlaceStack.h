// A stack of plain values that keeps its first N entries inside itself and
// takes heap memory only beyond them: a writer that needs a few names and
// scopes per document then allocates nothing for them. The entries must be
// trivially copyable (they are copied as bytes when the stack grows), and the
// stack is neither copied nor moved, since its entries may live inside it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace xml {

template <class T, std::size_t N>
class InPlaceStack {
    static_assert(std::is_trivially_copyable_v<T>, "entries are copied as bytes");
    static_assert(N > 0);

public:
    InPlaceStack() noexcept = default;
    ~InPlaceStack() {
        if (m_heap) std::free(m_heap);
    }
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
    // Hands the entries over as a block from malloc that the caller frees
    // (the heap room itself, not a copy of it, once they have left the
    // stack's own room), and leaves the stack empty; null when empty.
    T* Release() {
        if (m_size == 0) return nullptr;
        T* block = m_heap;
        if (!block) {
            block = static_cast<T*>(std::malloc(m_size * sizeof(T)));
            if (!block) throw std::bad_alloc();
            std::memcpy(block, m_data, m_size * sizeof(T));
        }
        m_heap = nullptr;
        m_data = m_inline;
        m_capacity = N;
        m_size = 0;
        return block;
    }

private:
    // The rare way, kept out of line so that every append stays small. The
    // heap room grows where it lies when it can (a large one without being
    // copied at all): the entries are plain bytes.
    [[gnu::noinline]] void AppendGrowing(const T* items, std::size_t count) {
        std::size_t capacity = m_capacity * 2;
        if (capacity < m_size + count) capacity = m_size + count;
        // `items` may lie in the room that moves.
        const bool own = items >= m_data && items < m_data + m_size;
        const std::size_t ownAt = own ? static_cast<std::size_t>(items - m_data) : 0;
        T* heap = nullptr;
        if (m_heap) {
            heap = static_cast<T*>(std::realloc(m_heap, capacity * sizeof(T)));
            if (!heap) throw std::bad_alloc();
        } else {
            heap = static_cast<T*>(std::malloc(capacity * sizeof(T)));
            if (!heap) throw std::bad_alloc();
            std::memcpy(heap, m_data, m_size * sizeof(T));
        }
        if (own) items = heap + ownAt;
        if (count > 0) std::memcpy(heap + m_size, items, count * sizeof(T));
        m_heap = heap;
        m_data = heap;
        m_capacity = capacity;
        m_size += count;
    }

    T m_inline[N];
    T* m_data = m_inline;
    std::size_t m_size = 0;
    std::size_t m_capacity = N;
    T* m_heap = nullptr;  // malloc'ed
};

}  // namespace xml
