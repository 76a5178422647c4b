// Bytes in one block taken from malloc, handed over whole: a writer grows its
// text where it lies (realloc) and passes the block on to the response that
// sends it, so that a large answer is never in memory twice.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace base {

class HeapBytes {
public:
    HeapBytes() noexcept = default;
    // Takes over `data`, a block from malloc (or null) whose first `size`
    // bytes are the text.
    HeapBytes(char* data, std::size_t size) noexcept : m_data(data), m_size(data ? size : 0) {}
    // Most buffers never hold a block: they pay no call to free.
    ~HeapBytes() {
        if (m_data) std::free(m_data);
    }
    HeapBytes(HeapBytes&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    HeapBytes& operator=(HeapBytes&& other) noexcept {
        if (this != &other) {
            if (m_data) std::free(m_data);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    HeapBytes(const HeapBytes&) = delete;
    HeapBytes& operator=(const HeapBytes&) = delete;

    // Holds a block (an empty text may hold none).
    bool HoldsBlock() const noexcept { return m_data != nullptr; }
    std::size_t Size() const noexcept { return m_size; }
    std::string_view View() const noexcept { return {m_data, m_size}; }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace base
