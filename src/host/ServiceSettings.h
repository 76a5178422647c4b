// The operator's settings of the program: every HELLO_* variable, read once
// at start from the program's own environment (in a CGI run, the one the web
// server sets; a client can only add HTTP_* variables to it) and never from
// a request. A value that is not valid stops the program at start instead
// of being replaced by a default.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "web/RequestBodyLimit.h"

// A setting or option the program cannot run with. The message is one line
// (UTF-8) naming the setting, the value and what is allowed.
BASE_DECLARE_EXCEPTION(ESettingsError, base::Exception);

struct ServiceSettings {
    // HELLO_MAX_REQUEST_BODY: bytes of a request body.
    long long MaxRequestBody = web::kDefaultMaxRequestBody;
    // HELLO_FASTCGI_MAX_PARAMS: bytes of one request's FastCGI parameters.
    std::size_t MaxParameters = std::size_t{64} * 1024;
    // HELLO_FASTCGI_TIMEOUT: what a connection has, from its last answer, to
    // send its next request in full and take the answer.
    std::chrono::seconds Timeout{30};
    // HELLO_FASTCGI_FIRST_REQUEST_TIMEOUT: what a new connection has to send
    // its first request in full (web servers write it at once).
    std::chrono::seconds FirstRequestTimeout{5};
    // HELLO_FASTCGI_MAX_REQUESTS: requests a worker answers before it is
    // replaced; 0 for no limit.
    long long MaxRequests = 0;
    // HELLO_FASTCGI_MAX_MEMORY: bytes a worker holds at most for requests not
    // yet answered (their parameters, bodies and waiting answers).
    std::size_t MaxMemory = std::size_t{64} << 20;
    // HELLO_FASTCGI_STOP_TIMEOUT: how long a stopping worker goes on serving
    // the connections it holds before it ends anyway.
    std::chrono::seconds StopTimeout{60};
    // HELLO_FASTCGI_STATUS_PATH, HELLO_FASTCGI_PING_PATH: the script names
    // whose FastCGI requests get the service's status and the ping answer
    // instead of the program's; empty (the default) for none.
    std::string StatusPath;
    std::string PingPath;
    // HELLO_FASTCGI_ACCESS_LOG: where persistent mode writes a line per
    // request: "-" for standard error, or a file; empty for no access log.
    std::string AccessLog;
    // HELLO_LOG_FAULTS: each SOAP fault's code and text on the error log.
    bool LogFaults = false;
};

// One setting as the operator sees it, for the usage text and the README.
struct SettingDescription {
    std::string_view Name;
    std::string_view Default;
    // What is allowed, as the refusal says it (UTF-8).
    std::string_view Allowed;
};

// Every setting, in the order the usage text lists them.
const SettingDescription* SettingDescriptions(std::size_t& count) noexcept;

// Reads the settings from `environment` (NAME=value entries, null-ended);
// an absent or empty variable keeps its default. Throws ESettingsError for
// a value that is not valid. `persistent` adds the checks that concern only
// persistent mode (a worker's memory must hold the largest request).
ServiceSettings ReadServiceSettings(char** environment, bool persistent);
