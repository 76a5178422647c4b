#!/usr/bin/env bash
# The service's own answers and logs through nginx: the status and ping
# paths (fastcgi_pass of a location of their own) after a known load, in
# plain text and JSON, across a reload; the access log's line for each
# request, exact apart from time and duration; each fault's line in nginx's
# error log; the supervisor's line for the reload.
#   status_test.sh HELLO_CGI SAYHELLO_ENVELOPE
set -euo pipefail

cgi=$1
envelope=$2
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work status-test
mkdir -p "$work/temp"

# The service on a loopback port of its own.
service=""
for _ in $(seq 1 10); do
    backend=$(free_port)
    HELLO_FASTCGI_STATUS_PATH=/hello-status HELLO_FASTCGI_PING_PATH=/hello-ping \
        HELLO_FASTCGI_ACCESS_LOG=$work/access.log HELLO_LOG_FAULTS=1 \
        "$cgi" --fastcgi "127.0.0.1:$backend" --workers 2 </dev/null >"$work/service.log" 2>&1 &
    service=$!
    started+=("$service")
    sleep 0.2
    kill -0 "$service" 2>/dev/null && break
    wait "$service" 2>/dev/null || true
    forget "$service"
    service=""
done
[[ -n $service ]] || { echo "status_test.sh: the service did not start" >&2; cat "$work/service.log" >&2; exit 1; }

user=""
if ((EUID == 0)); then
    user="user nobody nogroup;"
    chown -R nobody:nogroup "$work/temp"
    chmod 755 "$work"
fi
params='
      fastcgi_param REQUEST_METHOD  $request_method;
      fastcgi_param SCRIPT_NAME     $fastcgi_script_name;
      fastcgi_param PATH_INFO       $fastcgi_path_info;
      fastcgi_param QUERY_STRING    $query_string;
      fastcgi_param CONTENT_TYPE    $content_type;
      fastcgi_param CONTENT_LENGTH  $content_length;
      fastcgi_param SERVER_PROTOCOL $server_protocol;
      fastcgi_param SERVER_NAME     $server_name;
      fastcgi_param SERVER_PORT     $server_port;'
nginx_conf() {  # nginx_conf PORT
    cat >"$work/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log info;
$user
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/temp/body;
  fastcgi_temp_path $work/temp/fastcgi;
  proxy_temp_path $work/temp/proxy;
  scgi_temp_path $work/temp/scgi;
  uwsgi_temp_path $work/temp/uwsgi;
  server {
    listen 127.0.0.1:$1;
    # The service's figures, for the machine's own monitoring only.
    location = /hello-status {
      allow 127.0.0.1;
      deny all;
      fastcgi_pass 127.0.0.1:$backend;$params
    }
    location = /hello-ping {
      fastcgi_pass 127.0.0.1:$backend;$params
    }
    location ~ ^/Hello\.cgi(/|$) {
      fastcgi_split_path_info ^(/Hello\.cgi)(/.*)?$;
      fastcgi_pass 127.0.0.1:$backend;$params
    }
    location / { return 404; }
  }
}
EOF
}
start_front nginx_conf nginx -e "$work/error.log" -p "$work" -c "$work/nginx.conf" ||
    { echo "status_test.sh: nginx did not start" >&2; cat "$work/front.log" "$work/error.log" >&2; exit 1; }
url=http://127.0.0.1:$port

# The known load, one request at a time; each answer's body size as the
# client got it, for the log lines.
expected=()
call() {  # call EXPECTED_STATUS OPERATION FAULT PATH [curl arguments]
    local status=$1 operation=$2 fault=$3 path=$4 out
    shift 4
    out=$(curl -s -o /dev/null -w '%{http_code} %{size_download}' "$@" "$url$path")
    [[ ${out%% *} == "$status" ]] || fail "$path: status ${out%% *}, not $status"
    expected+=("$status ${method:-GET} ${logged_path:-$path} $operation $fault ${out##* }")
}
action='SOAPAction: "urn:HelloIntf-IHello#SayHello"'
method=POST
for _ in $(seq 1 12); do
    call 200 SayHello - /Hello.cgi/soap/IHello -H 'Content-Type: text/xml' -H "$action" --data-binary "@$envelope"
done
for _ in $(seq 1 3); do
    call 500 SayHello SOAP-ENV:Server /Hello.cgi/soap/IHello -H 'Content-Type: text/xml' -H "$action" --data-binary 'abcde'
done
call 400 SayHello env:Sender /Hello.cgi/soap/IHello \
    -H 'Content-Type: application/soap+xml; charset=utf-8; action="urn:HelloIntf-IHello#SayHello"' --data-binary 'oops'
method=GET
for _ in $(seq 1 6); do call 200 - - /Hello.cgi/wsdl/IHello; done
call 200 - - '/Hello.cgi/?a=b%20c'
# nginx hands the path over decoded: what would break the line is escaped.
logged_path='/Hello.cgi/a\x0Ab\x20c' call 200 - - '/Hello.cgi/a%0Ab%20c'

# Ping: the short answer, counted nowhere.
ping=$(curl -s -D "$work/ping.headers" "$url/hello-ping")
[[ $ping == pong ]] || fail "ping answered '$ping'"
grep -qi '^Content-Type: text/plain; charset=utf-8' "$work/ping.headers" || fail "ping's content type: $(cat "$work/ping.headers")"
expected+=("200 GET /hello-ping - - 5")

# figure FILE NAME: a line "NAME: VALUE" of the plain status.
figure() { sed -n "s/^$2: //p" "$1"; }
check_counts() {  # check_counts FILE WHEN
    local file=$1 when=$2 name want
    for pair in requests=24 answers_200=20 answers_500=3 answers_400=1 answers_other=0 faults=4 \
        refused_body_too_large=0 refused_parameters_too_large=0 refused_out_of_memory=0 workers=2; do
        name=${pair%%=*} want=${pair#*=}
        [[ $(figure "$file" "$name") == "$want" ]] || fail "$when: $name is '$(figure "$file" "$name")', not $want"
    done
    local p50 p99 max
    p50=$(figure "$file" latency_p50_us) p99=$(figure "$file" latency_p99_us) max=$(figure "$file" latency_max_us)
    ((p50 > 0 && p50 <= p99 && p99 <= max)) || fail "$when: latency percentiles $p50 $p99 $max"
}
curl -s -D "$work/status.headers" -o "$work/status.txt" "$url/hello-status"
grep -qi '^Content-Type: text/plain; charset=utf-8' "$work/status.headers" || fail "status's content type"
check_counts "$work/status.txt" "status"
[[ $(figure "$work/status.txt" service) == Hello.cgi ]] || fail "status names '$(figure "$work/status.txt" service)'"
[[ $(figure "$work/status.txt" supervisor) == "$service" ]] || fail "status names another supervisor"
# One line per worker, their requests adding up to the service's.
workers_sum=$(sed -nE 's/^worker [0-9]+: state serving, requests ([0-9]+), .*/\1/p' "$work/status.txt" | paste -sd+ | bc)
[[ $workers_sum == 24 ]] || fail "the workers' requests add up to $workers_sum: $(cat "$work/status.txt")"
[[ $(grep -c '^worker [0-9]*: ' "$work/status.txt") == 2 ]] || fail "not two worker lines"
expected+=("200 GET /hello-status - - $(stat -c %s "$work/status.txt")")

# JSON, by the query and by the Accept header: the same figures.
for how in query accept; do
    if [[ $how == query ]]; then
        curl -s -o "$work/status.json" "$url/hello-status?json"
        expected+=("200 GET /hello-status?json - - $(stat -c %s "$work/status.json")")
    else
        curl -s -H 'Accept: application/json' -o "$work/status.json" "$url/hello-status"
        expected+=("200 GET /hello-status - - $(stat -c %s "$work/status.json")")
    fi
    /usr/bin/python3 - "$work/status.json" <<'PY' || fail "JSON status ($how)"
import json, sys
s = json.load(open(sys.argv[1]))
want = {"requests": 24, "answers_200": 20, "answers_500": 3, "answers_400": 1, "faults": 4, "workers": 2,
        "stopping_workers": 0, "service": "Hello.cgi"}
bad = {k: (s.get(k), v) for k, v in want.items() if s.get(k) != v}
assert not bad, bad
assert len(s["worker_list"]) == 2 and sum(w["requests"] for w in s["worker_list"]) == 24, s["worker_list"]
PY
done

# Each request's line, exact apart from time and duration.
sleep 0.2
mapfile -t logged < <(cut -d' ' -f2-7 "$work/access.log")
((${#logged[@]} == ${#expected[@]})) || fail "the access log has ${#logged[@]} lines, not ${#expected[@]}"
for i in "${!expected[@]}"; do
    [[ ${logged[$i]:-} == "${expected[$i]}" ]] || fail "access log line $((i + 1)): '${logged[$i]:-}', not '${expected[$i]}'"
done
grep -vqE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z [0-9]{3} .* [0-9]+\.[0-9]{6}$' "$work/access.log" &&
    fail "a line of the access log is not of the form: $(grep -vE '^[0-9]{4}-.*[0-9]+\.[0-9]{6}$' "$work/access.log" | head -1)"

# Each fault's code and text reached nginx's error log, once.
for text in 'SOAP fault SOAP-ENV:Server: syntax error' 'SOAP fault env:Sender: '; do
    n=$(grep -c "FastCGI sent in stderr: \"Hello.cgi: $text" "$work/error.log" || true)
    want=3
    [[ $text == *Sender* ]] && want=1
    [[ $n == "$want" ]] || fail "'$text' is $n times in nginx's error log, not $want"
done

# A reload: new workers, the figures of the old ones kept in the totals.
kill -HUP "$service"
for _ in $(seq 1 100); do
    curl -s -o "$work/after.txt" "$url/hello-status"
    [[ $(figure "$work/after.txt" stopping_workers) == 0 ]] && ! grep -q "state serving, requests [1-9]" "$work/after.txt" && break
    sleep 0.1
done
check_counts "$work/after.txt" "after the reload"
grep -q "^Hello.cgi: reload (SIGHUP): workers [0-9]* [0-9]* started, workers [0-9]* [0-9]* stopping$" "$work/service.log" ||
    fail "no reload line from the supervisor: $(cat "$work/service.log")"

stop_front
kill -TERM "$service"
wait "$service" || fail "the service did not exit 0"
forget "$service"
((failures == 0)) || { echo "status_test.sh: $failures failure(s)" >&2; exit 1; }
echo "status_test.sh: ok"
