// One FastCGI connection seen from the responder's side, as a state machine
// with no socket in it: bytes from the web server go in, requests ready for
// the application come out, and the answers become bytes for the web server.
// It holds no more than one request's parameters (up to a budget, as they
// came: a pair costs its bytes) and the body the application will read,
// whatever the lengths on the wire say, and asks the host before it takes
// more memory for a request.
//
// One request at a time: a second request id while one is under way is
// refused (FCGI_CANT_MPX_CONN); pipelined requests on a kept connection wait
// in the input and are read once the one before is answered. Records of a
// request that is over (a late end of input, say) are read and ignored. A
// record that breaks the protocol ends the connection, and that connection
// only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "fastcgi/Records.h"

namespace fastcgi {

// What a body being received may hold beyond its own bytes: one whole
// record, header and padding included, that the input holds until it has
// arrived.
inline constexpr std::size_t kBodyReceiveSlack = kHeaderSize + kMaxContent + 255;

struct ConnectionSettings {
    // Bytes of one request's parameter stream, as sent (lengths included).
    std::size_t ParameterBudget = 64 * 1024;
    // What FCGI_GET_VALUES reports for FCGI_MAX_CONNS and FCGI_MAX_REQS.
    unsigned MaxConnections = 1;
    // How many body bytes the application reads for a request with these
    // parameters (encoded, as received): the request is ready once that many
    // have arrived (or the body's stream ended), and no more than that many
    // are held.
    std::function<std::size_t(std::string_view encodedParameters)> BodyBytesWanted;
    // Whether the host can give a request `bytes` more of its memory (its
    // parameters as they arrive, then the room of its body at once, with
    // kBodyReceiveSlack). When
    // it cannot, the request is ready at once, refused (RefusedForMemory()),
    // and the rest of it is read and dropped once it is answered. Unset:
    // always.
    std::function<bool(std::size_t bytes)> MayHold;
};

class ResponderConnection {
public:
    explicit ResponderConnection(ConnectionSettings settings);

    // Back to the state of a new connection, for the next one the host
    // takes: nothing of the last stays but the room of its buffers, and of
    // those no more than between two requests.
    void Reset() noexcept;

    // Bytes from the web server; the records they complete are read, up to
    // the first request that is ready for the application.
    void Receive(std::string_view bytes);
    // The web server closed its side: nothing more will arrive.
    void ReceiveEnd();

    // A request waits for the application's answer.
    bool HasRequest() const noexcept { return m_ready; }
    // The waiting request's parameters (empty when over budget), decoded.
    NameValuePairs Parameters() const;
    // The same, handed over: the request keeps none.
    NameValuePairs TakeParameters();
    bool ParametersOverBudget() const noexcept { return m_overBudget; }
    // The host could not give the request the memory it needed.
    bool RefusedForMemory() const noexcept { return m_refusedForMemory; }
    std::string_view Body() const noexcept { return m_body; }
    // A request's body is being received into room already granted.
    bool ReceivingBody() const noexcept { return m_active && m_parametersEnded && !m_ready; }
    // What the connection holds in memory: the room of its buffers (input,
    // parameters, body, output), and for a body being received the whole
    // room granted to it, with one record's slack.
    std::size_t HeldBytes() const noexcept {
        const std::size_t body =
            ReceivingBody() ? std::max(m_body.capacity(), m_bodyWanted) + kBodyReceiveSlack : m_body.capacity();
        return m_input.capacity() + m_output.capacity() + m_parameterBytes.capacity() + body;
    }

    // The answer to the waiting request: its output and error streams and
    // the application's exit status. Reading goes on with the input that
    // waited meanwhile. A request under way that is not ready yet may be
    // answered too (the host could not hold it): the rest of it is read
    // and ignored.
    void Answer(std::string_view output, std::string_view errors, std::uint32_t applicationStatus);

    // The host's memory is at its budget and this request, still being
    // read before its body, holds some of it: refused now (RefusedForMemory),
    // its input dropped, and the connection closes once it is answered,
    // since where its records end is no longer known. False when there is
    // no such request.
    bool RefuseForMemoryNow();

    // Bytes for the web server; the caller erases what it has written.
    std::string& Output() noexcept { return m_output; }
    bool OutputEmpty() const noexcept { return m_output.empty(); }
    // No more records will be read: once Output() is written, the
    // connection is over (the request was not kept, the peer closed, or it
    // broke the protocol).
    bool Closing() const noexcept { return m_closing; }
    // The web server has sent all it will on this connection: the answered
    // request was not kept, and its input ended with nothing after it. The
    // connection can then close as soon as Output() is written, without
    // reading on until the web server closes: no input is left for the
    // close to reset the connection over.
    bool PeerFinished() const noexcept { return m_peerFinished; }
    bool BrokeProtocol() const noexcept { return m_brokeProtocol; }
    // A request has begun and is not answered yet.
    bool InRequest() const noexcept { return m_active; }

private:
    // Reads the whole records at the start of `input`, up to the first
    // request that is ready; answers how many bytes they took.
    std::size_t ReadRecords(std::string_view input);
    void Process();
    void Handle(const RecordHeader& header, std::string_view content);
    void HandleManagement(const RecordHeader& header, std::string_view content);
    void Begin(std::uint16_t id, std::string_view content);
    void EndParameters();
    void CheckReady();
    void RefuseForMemory();
    void Forget();
    void Break();

    ConnectionSettings m_settings;
    std::string m_input;
    std::size_t m_inputAt = 0;
    std::string m_output;
    bool m_closing = false;
    bool m_brokeProtocol = false;
    bool m_peerFinished = false;

    // The request under way.
    bool m_active = false;
    std::uint16_t m_id = 0;
    bool m_keepConnection = false;
    bool m_parametersEnded = false;
    bool m_overBudget = false;
    bool m_refusedForMemory = false;
    bool m_inputEnded = false;
    bool m_ready = false;
    // The parameters as they came, checked whole once their stream ended.
    std::string m_parameterBytes;
    std::string m_body;
    std::size_t m_bodyWanted = 0;
};

}  // namespace fastcgi
