#include "base/Stream.h"

#include <algorithm>
#include <cstring>

namespace base {

std::size_t ByteBuffer::Read(char* buffer, std::size_t count) {
    const std::string_view bytes = View();
    std::size_t available = m_position < bytes.size() ? bytes.size() - m_position : 0;
    std::size_t n = std::min(count, available);
    if (n) std::memcpy(buffer, bytes.data() + m_position, n);
    m_position += n;
    return n;
}

void ByteBuffer::SetPosition(long long position) { m_position = position < 0 ? 0 : static_cast<std::size_t>(position); }

std::string& ByteBuffer::Bytes() {
    if (m_held.HoldsBlock()) {
        m_bytes.assign(m_held.View());
        m_held = HeapBytes();
    }
    return m_bytes;
}

void ByteBuffer::Write(std::string_view bytes) {
    // `bytes` may lie in the block held: it is freed once they are written.
    const HeapBytes held = std::move(m_held);
    if (held.HoldsBlock()) m_bytes.assign(held.View());
    if (m_position > m_bytes.size()) m_bytes.resize(m_position);
    m_bytes.replace(m_position, std::min(bytes.size(), m_bytes.size() - m_position), bytes);
    m_position += bytes.size();
}

}  // namespace base
