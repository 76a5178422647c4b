#include "fastcgi/ResponderConnection.h"

#include <algorithm>
#include <utility>

namespace fastcgi {

ResponderConnection::ResponderConnection(ConnectionSettings settings) : m_settings(std::move(settings)) {}

void ResponderConnection::Receive(std::string_view bytes) {
    if (m_closing) return;
    if (m_input.empty()) {
        // Nothing waits: the records are read where they arrived, and only
        // what is left (a part record, or requests pipelined behind the one
        // now ready) is kept.
        m_input.append(bytes.substr(ReadRecords(bytes)));
        return;
    }
    m_input.append(bytes);
    Process();
}

void ResponderConnection::ReceiveEnd() {
    m_closing = true;
    if (!m_ready) Forget();
}

std::size_t ResponderConnection::ReadRecords(std::string_view input) {
    std::size_t at = 0;
    while (!m_ready && !m_closing) {
        std::string_view rest = input.substr(at);
        if (rest.size() < kHeaderSize) break;
        const RecordHeader header = ReadHeader(rest);
        if (header.Version != kVersion) {
            Break();
            break;
        }
        const std::size_t total = kHeaderSize + header.ContentLength + header.PaddingLength;
        if (rest.size() < total) break;
        Handle(header, rest.substr(kHeaderSize, header.ContentLength));
        at += total;
    }
    return at;
}

void ResponderConnection::Process() {
    m_inputAt += ReadRecords(std::string_view(m_input).substr(m_inputAt));
    // What was read goes; a part record stays for the next bytes.
    if (m_inputAt > 0 && (m_inputAt == m_input.size() || m_inputAt >= 65536)) {
        m_input.erase(0, m_inputAt);
        m_inputAt = 0;
    }
}

void ResponderConnection::Handle(const RecordHeader& header, std::string_view content) {
    if (header.RequestId == 0) {
        HandleManagement(header, content);
        return;
    }
    const bool current = m_active && header.RequestId == m_id;
    switch (static_cast<RecordType>(header.Type)) {
        case RecordType::BeginRequest: Begin(header.RequestId, content); return;
        case RecordType::AbortRequest:
            if (!current) return;
            AppendEndRequest(m_output, m_id, 0, ProtocolStatus::RequestComplete);
            if (!m_keepConnection) m_closing = true;
            Forget();
            return;
        case RecordType::Params:
            if (!current || m_parametersEnded) return;
            if (content.empty()) {
                EndParameters();
                return;
            }
            // Refused before it is held: past the budget, the rest of the
            // stream is read and dropped.
            if (m_overBudget) return;
            if (content.size() > m_settings.ParameterBudget - m_parameterBytes.size()) {
                m_overBudget = true;
                std::string().swap(m_parameterBytes);
                return;
            }
            if (m_settings.MayHold && !m_settings.MayHold(content.size())) {
                RefuseForMemory();
                return;
            }
            m_parameterBytes.append(content);
            return;
        case RecordType::Stdin:
            if (!current) return;
            if (!m_parametersEnded) {
                Break();
                return;
            }
            if (m_inputEnded) return;
            if (content.empty()) {
                m_inputEnded = true;
            } else {
                m_body.append(content.substr(0, m_bodyWanted - m_body.size()));
            }
            CheckReady();
            return;
        case RecordType::Data:
            // A responder has no data stream: read and ignored.
            return;
        default: Break(); return;
    }
}

void ResponderConnection::HandleManagement(const RecordHeader& header, std::string_view content) {
    if (static_cast<RecordType>(header.Type) != RecordType::GetValues) {
        const char body[8] = {static_cast<char>(header.Type), 0, 0, 0, 0, 0, 0, 0};
        AppendRecord(m_output, RecordType::UnknownType, 0, std::string_view(body, sizeof body));
        return;
    }
    // Each variable known here once, whatever the asking repeats, and only
    // whole pairs: a record cut in a pair would not decode.
    const std::string connections = std::to_string(m_settings.MaxConnections);
    const std::pair<std::string_view, std::string_view> known[] = {
        {"FCGI_MAX_CONNS", connections}, {"FCGI_MAX_REQS", connections}, {"FCGI_MPXS_CONNS", "0"}};
    bool answered[std::size(known)] = {};
    std::string values;
    NameValueReader asked(content);
    for (std::string_view name, value; asked.Next(name, value);) {
        for (std::size_t i = 0; i < std::size(known); ++i) {
            if (answered[i] || name != known[i].first) continue;
            answered[i] = true;
            std::string pair;
            AppendNameValue(pair, known[i].first, known[i].second);
            if (values.size() + pair.size() <= kMaxContent) values += pair;
        }
    }
    AppendRecord(m_output, RecordType::GetValuesResult, 0, values);
}

void ResponderConnection::Begin(std::uint16_t id, std::string_view content) {
    if (content.size() < 8) {
        Break();
        return;
    }
    if (m_active) {
        if (id == m_id)
            Break();
        else
            AppendEndRequest(m_output, id, 0, ProtocolStatus::CantMultiplex);
        return;
    }
    const auto role = static_cast<std::uint16_t>((static_cast<std::uint8_t>(content[0]) << 8) |
                                                 static_cast<std::uint8_t>(content[1]));
    const bool keep = (static_cast<std::uint8_t>(content[2]) & kKeepConnection) != 0;
    if (role != static_cast<std::uint16_t>(Role::Responder)) {
        AppendEndRequest(m_output, id, 0, ProtocolStatus::UnknownRole);
        if (!keep) m_closing = true;
        return;
    }
    m_active = true;
    m_id = id;
    m_keepConnection = keep;
}

void ResponderConnection::EndParameters() {
    m_parametersEnded = true;
    if (!m_overBudget) {
        NameValueReader pairs(m_parameterBytes);
        std::string_view name, value;
        while (pairs.Next(name, value)) {
        }
        if (!pairs.AtEnd()) {
            Break();
            return;
        }
        m_bodyWanted = m_settings.BodyBytesWanted ? m_settings.BodyBytesWanted(m_parameterBytes) : 0;
        if (m_bodyWanted > 0) {
            // The body's room is taken at once, so that a body that is let
            // in can always be received in full.
            if (m_settings.MayHold && !m_settings.MayHold(m_bodyWanted + kBodyReceiveSlack)) {
                RefuseForMemory();
                return;
            }
            m_body.reserve(m_bodyWanted);
        }
    }
    CheckReady();
}

void ResponderConnection::RefuseForMemory() {
    m_refusedForMemory = true;
    std::string().swap(m_parameterBytes);
    m_bodyWanted = 0;
    m_parametersEnded = true;
    m_ready = true;
}

bool ResponderConnection::RefuseForMemoryNow() {
    if (!m_active || m_ready || m_parametersEnded) return false;
    RefuseForMemory();
    m_closing = true;
    std::string().swap(m_input);
    m_inputAt = 0;
    return true;
}

NameValuePairs ResponderConnection::Parameters() const {
    NameValuePairs pairs;
    if (!m_overBudget && !m_refusedForMemory) ParseNameValuePairs(m_parameterBytes, pairs);
    return pairs;
}

NameValuePairs ResponderConnection::TakeParameters() {
    NameValuePairs pairs = Parameters();
    m_parameterBytes.clear();
    return pairs;
}

void ResponderConnection::CheckReady() {
    if (m_parametersEnded && (m_inputEnded || m_body.size() >= m_bodyWanted)) m_ready = true;
}

namespace {

// Whether `bytes` are exactly the record that ends request `id`'s input.
bool IsEndOfInput(std::string_view bytes, std::uint16_t id) noexcept {
    if (bytes.size() < kHeaderSize) return false;
    const RecordHeader header = ReadHeader(bytes);
    return header.Version == kVersion && header.Type == static_cast<std::uint8_t>(RecordType::Stdin) &&
           header.RequestId == id && header.ContentLength == 0 && bytes.size() == kHeaderSize + header.PaddingLength;
}

}  // namespace

void ResponderConnection::Answer(std::string_view output, std::string_view errors, std::uint32_t applicationStatus) {
    if (!m_active) return;
    // Room for the records at once: a stream takes a header for each
    // 64 KiB of it and one to close it, and the end of the request two.
    const auto recordsOf = [](std::string_view bytes) { return bytes.size() / kMaxContent + 2; };
    m_output.reserve(m_output.size() + output.size() + errors.size() +
                     kHeaderSize * (recordsOf(output) + recordsOf(errors) + 2));
    AppendStream(m_output, RecordType::Stdout, m_id, output, true);
    if (!errors.empty()) AppendStream(m_output, RecordType::Stderr, m_id, errors, true);
    AppendEndRequest(m_output, m_id, applicationStatus, ProtocolStatus::RequestComplete);
    if (!m_keepConnection) m_closing = true;
    // A web server that does not keep the connection sends nothing after
    // the end of the request's input, which often waits unread behind the
    // body the request needed.
    const std::string_view unread = std::string_view(m_input).substr(m_inputAt);
    m_peerFinished = !m_keepConnection && (m_inputEnded ? unread.empty() : IsEndOfInput(unread, m_id));
    Forget();
    Process();
}

namespace {

// The room a buffer keeps from one request (or connection) to the next:
// enough for a common request, little for a thousand idle connections.
constexpr std::size_t kKeptRoom = std::size_t{4} * 1024;

void Empty(std::string& buffer) noexcept {
    buffer.clear();
    if (buffer.capacity() > kKeptRoom) std::string().swap(buffer);
}

}  // namespace

void ResponderConnection::Reset() noexcept {
    Forget();
    m_id = 0;
    m_keepConnection = false;
    Empty(m_input);
    m_inputAt = 0;
    Empty(m_output);
    m_closing = m_brokeProtocol = m_peerFinished = false;
}

void ResponderConnection::Forget() {
    m_active = false;
    m_parametersEnded = m_overBudget = m_refusedForMemory = m_inputEnded = m_ready = false;
    // The next request on the connection starts empty; the room of the
    // last stays, unless it was large.
    m_parameterBytes.clear();
    if (m_parameterBytes.capacity() > kKeptRoom) std::string().swap(m_parameterBytes);
    m_body.clear();
    if (m_body.capacity() > kKeptRoom) std::string().swap(m_body);
    m_bodyWanted = 0;
}

void ResponderConnection::Break() {
    m_brokeProtocol = true;
    m_closing = true;
    Forget();
}

}  // namespace fastcgi
