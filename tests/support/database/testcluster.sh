#!/usr/bin/env bash
# The test run's PostgreSQL cluster, with the host's schema in the template database
# "vk_template" from which each test executable makes its own database.
#   testcluster.sh start BUILD_DIR   start a fresh cluster unless one is running; prints
#                                    "started" or "running"
#   testcluster.sh stop BUILD_DIR    stop it by its pid, once no other run uses it
# The cluster lives in BUILD_DIR/pgtest when the postgres user can reach it and the socket path
# fits, else in /tmp; BUILD_DIR/pgtest.location names the folder.
# Concurrent runs in one build folder share the cluster: each start records its caller (the
# ctest process) in BUILD_DIR/pgtest.users, each stop takes its own out, and the server stops
# with the last one. A caller that died without stopping is dropped at the next start or stop.
# Each test executable works in a database of its own (t_NAME_PID); what a test holds or watches
# cluster-wide (an advisory lock in pg_locks, a backend in pg_stat_activity) it filters by that
# database, so that concurrent runs do not see each other's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
pgcluster=$root/scripts/pgcluster.sh
cmd=${1:?usage: testcluster.sh start|stop BUILD_DIR}
build=$(cd "${2:?build folder missing}" && pwd)

choose_dir() {
    local dir=$build/pgtest
    local reachable=yes
    if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$build"; then
        reachable=no
    fi
    if [ $reachable = no ] || [ $(( ${#dir} + 24 )) -gt 100 ]; then
        dir=/tmp/vk-pgtest-$(printf '%s' "$build" | md5sum | cut -c1-12)
    fi
    echo "$dir"
}

exec 9>"$build/pgtest.lock"
flock 9
dir=$(choose_dir)
echo "$dir" >"$build/pgtest.location"

users=$build/pgtest.users
caller=$PPID

# "pid start-time": a pid that the system gave to another process since is not the same caller.
identity() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    echo "$1 $(echo "$stat" | awk '{print $20}')"
}

# The recorded callers that still live, without `1` when given.
live_users() {
    local line pid
    [ -f "$users" ] || return 0
    while read -r line; do
        pid=${line%% *}
        [ -n "$pid" ] || continue
        [ "$line" = "${1:-}" ] && continue
        if [ "$(identity "$pid" 2>/dev/null)" = "$line" ]; then echo "$line"; fi
    done <"$users"
    return 0
}

running() {
    [ -f "$dir/data/postmaster.pid" ] && kill -0 "$(head -n1 "$dir/data/postmaster.pid")" 2>/dev/null
}

case "$cmd" in
    start)
        me=$(identity "$caller")
        others=$(live_users "$me")
        { if [ -n "$others" ]; then echo "$others"; fi; echo "$me"; } >"$users.new"
        mv "$users.new" "$users"
        if running; then
            echo running
            exit 0
        fi
        "$pgcluster" fresh "$dir" --fast 9>&-   # the server must not inherit the lock
        psql -X -q -h "$dir/socket" -p 5432 -U postgres -d postgres -c 'CREATE DATABASE vk_template'
        PGOPTIONS='-c client_min_messages=warning' "$pgcluster" load "$dir" vk_template "$root"/hostdb/schema/*.sql \
            "$root"/hostdb/upgrade/*.postgresql.sql
        echo started
        ;;
    stop)
        others=$(live_users "$(identity "$caller")")
        if [ -n "$others" ]; then
            echo "$others" >"$users"
            exit 0 # another run still uses it
        fi
        rm -f "$users"
        "$pgcluster" stop "$dir" 9>&-
        ;;
    *)
        echo "usage: testcluster.sh start|stop BUILD_DIR" >&2
        exit 2
        ;;
esac
