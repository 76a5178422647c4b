# shellcheck shell=bash
# Sourced by the measuring scripts: the environment and standard input of
# one CGI request, as a web server gives them.
#   cgi_request ROOT METHOD PATH_INFO [BODY_FILE [SOAPACTION]]
# sets `request_vars` (for env -i) and `request_input` (the body, relative
# to ROOT, or /dev/null). A SOAPACTION given, even empty, is sent. The body's
# content type is REQUEST_CONTENT_TYPE when set (a SOAP 1.2 request's
# application/soap+xml with its action), text/xml otherwise.
cgi_request() {
    local root=$1 method=$2 path=$3 body=${4:-} action=${5-}
    request_input=/dev/null
    request_vars=(SERVER_PROTOCOL=HTTP/1.1 GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD="$method"
                  PATH_INFO="$path" SCRIPT_NAME=/Hello.cgi SERVER_NAME=localhost SERVER_PORT=80
                  HTTP_HOST=localhost REMOTE_ADDR=127.0.0.1)
    if [[ -n $body ]]; then
        request_input=$root/$body
        request_vars+=(CONTENT_TYPE="${REQUEST_CONTENT_TYPE:-text/xml}" CONTENT_LENGTH="$(stat -c %s "$request_input")")
        [[ -n ${5+set} ]] && request_vars+=("HTTP_SOAPACTION=$action")
    fi
    return 0
}
