#!/usr/bin/env bash
# A private PostgreSQL 15 cluster on a Unix socket, for the tests and the demo.
#   pgcluster.sh start DIR [--fast]   create the cluster in DIR when missing, start it when stopped
#   pgcluster.sh stop DIR             stop the server by the pid in its pid file
#   pgcluster.sh fresh DIR [--fast]   stop, wipe, create and start
#   pgcluster.sh load DIR DATABASE FILE...   run SQL files (stop at the first error)
# DIR/data holds the cluster and DIR/socket the socket (port 5432 names the socket file only; no
# TCP). The superuser is "postgres" without password. Members of the role "password_login" must
# log in with their password (scram-sha-256); every other role is trusted.
# As root the server runs as the "postgres" user (initdb refuses root).
set -euo pipefail

bindir=/usr/lib/postgresql/15/bin
cmd=${1:?usage: pgcluster.sh start|stop|fresh|load DIR ...}
dir=${2:?cluster folder missing}
shift 2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
data=$dir/data
socket=$dir/socket
log=$dir/server.log

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

server_pid() {
    [ -f "$data/postmaster.pid" ] || return 1
    local pid
    pid=$(head -n1 "$data/postmaster.pid")
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

create() {
    local fast=${1:-}
    mkdir -p "$data" "$socket"
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$dir" "$data" "$socket"
        if ! runuser -u postgres -- test -x "$dir"; then
            echo "pgcluster: the postgres user cannot reach $dir; use a folder it can enter" >&2
            exit 1
        fi
    fi
    chmod 700 "$data"
    as_owner "$bindir/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }
    cat >>"$data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$socket'
port = 5432
max_connections = 200
datestyle = 'iso, dmy'
CONF
    if [ "$fast" = --fast ]; then
        printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n' >>"$data/postgresql.conf"
    fi
    cat >"$data/pg_hba.conf" <<HBA
local all +password_login scram-sha-256
local all all trust
HBA
}

start() {
    server_pid >/dev/null && return 0
    local new=no
    [ -f "$data/PG_VERSION" ] || { create "${1:-}"; new=yes; }
    rm -f "$data/postmaster.pid"
    as_owner "$bindir/pg_ctl" -D "$data" -l "$log" -w -t 60 start >/dev/null \
        || { tail -n 20 "$log" >&2; exit 1; }
    if [ $new = yes ]; then
        psql -X -q -h "$socket" -p 5432 -U postgres -d postgres -c 'CREATE ROLE password_login NOLOGIN'
    fi
}

stop() {
    local pid
    pid=$(server_pid) || return 0
    kill -INT "$pid" 2>/dev/null || true   # fast shutdown
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

case "$cmd" in
    start) start "${1:-}" ;;
    stop) stop ;;
    fresh)
        stop
        rm -rf "$data" "$socket"
        start "${1:-}"
        ;;
    load)
        database=${1:?database missing}
        shift
        for f in "$@"; do
            psql -X -q -h "$socket" -p 5432 -U postgres -d "$database" -v ON_ERROR_STOP=1 -f "$f" >/dev/null
        done
        ;;
    *)
        echo "usage: pgcluster.sh start|stop|fresh|load DIR ..." >&2
        exit 2
        ;;
esac
