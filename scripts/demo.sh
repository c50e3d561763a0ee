#!/usr/bin/env bash
# ./dev demo: the stand-in host on a local demo database.
#   scripts/demo.sh BUILD_DIR [host arguments...]   e.g. --param LANGUAGE=2 --calls DBSync,modal,LibExit
# The cluster lives in .demo/ of the checkout and is kept between runs; the database "velka"
# gets each schema file of hostdb/schema once (new files on later runs too) and the demo data
# when it is created. The server runs only while the demo runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder missing}
shift
dir=${VK_DEMO_DIR:-$root/.demo}
pgcluster=$root/scripts/pgcluster.sh
psql_demo() { psql -X -q -At -h "$dir/socket" -p 5432 -U postgres "$@"; }

"$pgcluster" start "$dir"
trap '"$pgcluster" stop "$dir"' EXIT

new=no
if [ "$(psql_demo -d postgres -c "SELECT count(*) FROM pg_database WHERE datname = 'velka'")" = 0 ]; then
    psql_demo -d postgres -c 'CREATE DATABASE velka'
    new=yes
    : >"$dir/loaded.txt"
fi
touch "$dir/loaded.txt"
for f in "$root"/hostdb/schema/*.sql "$root"/hostdb/upgrade/*.postgresql.sql; do
    name=$(basename "$f")
    grep -qxF "$name" "$dir/loaded.txt" && continue
    echo "demo: loading $name"
    PGOPTIONS='-c client_min_messages=warning' "$pgcluster" load "$dir" velka "$f"
    echo "$name" >>"$dir/loaded.txt"
done
if [ $new = yes ]; then
    for f in "$root"/hostdb/demo/*.sql; do
        echo "demo: loading demo data $(basename "$f")"
        "$pgcluster" load "$dir" velka "$f"
    done
    psql_demo -d velka -c "DO \$\$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'demo') THEN
                                CREATE ROLE demo LOGIN; END IF; END \$\$; GRANT velka_user TO demo"
fi

# The planner files of the demo companies go to a folder of the demo.
mkdir -p "$dir/export"
echo "UPDATE velka_ven.parametros SET caminho_gravacao_arquivo_exp = :'folder';" \
    | psql_demo -d velka -v folder="$dir/export"

# Stand-ins of the Visilog route service and of the Ravex platform on 127.0.0.1
# (scripts/demo-services.py), and the demo's settings rows pointed at them for this run.
start_services() {
    local ports=$dir/services.port
    rm -f "$ports"
    : >"$dir/services.log"
    python3 "$root/scripts/demo-services.py" "$ports" "$dir/returns/visilog.json" \
        "$dir/services.log" &
    services_pid=$!
    for _ in $(seq 50); do [ -s "$ports" ] && break; sleep 0.1; done
    [ -s "$ports" ] || { echo "demo: the stand-in services did not start" >&2; exit 1; }
    local base="http://127.0.0.1:$(cat "$ports")"
    psql_demo -d velka -v base="$base" <<'SQL'
UPDATE velka.config_velka SET url_ws_visilog = :'base';
UPDATE velka_mat.integracao_api SET url = :'base' || '/ravex/' WHERE id_integracao_api = 1;
SQL
    echo "demo: stand-in Visilog and Ravex services at $base (requests in $dir/services.log)"
}
services_pid=
trap '[ -n "$services_pid" ] && kill "$services_pid" 2>/dev/null; "$pgcluster" stop "$dir"' EXIT

# Return files of the demo's planners, from the orders still pending, for the imports.
"$root/scripts/demo-returns.sh" "$dir"
start_services

# The demo opens the route-planning form modally unless the arguments say otherwise. With no
# display it runs offscreen and the library saves a picture of each form it opens;
# VK_DEMO_DRIVEN=1 drives it the same way in a real window (under xvfb-run, say). The driver is
# the stand-in host's (host/DemoRun.cpp); the library holds none of it.
calls=(--calls DBSync,modal,LibExit)
for a in "$@"; do [ "$a" = --calls ] && calls=(); done
driven=${VK_DEMO_DRIVEN:-}
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    driven=1
fi
if [ -n "$driven" ]; then
    pictures=${VK_DEMO_SCREENSHOTS:-$dir/screenshots}
    rm -rf "$pictures"
    if [ ${#calls[@]} -gt 0 ]; then
        # The route-planning form is driven: listed, ticked, Gerar, a picture of each page.
        export R40718_KP63925_DEMO_RUN=$pictures
        export R40718_KP63925_DEMO_RETURNS=$dir/returns
        export R40718_KP63925_DEMO_EXPORT=$dir/export
        echo "demo: the form is driven and its pages saved to $pictures"
    else
        export R40718_KP63925_DEMO_SCREENSHOTS=$pictures
        echo "demo: pictures of the forms go to $pictures"
    fi
fi

"$build/host/velka_host" --library "$build/R40718_KP63925.so" \
    --connect "DRIVER={PostgreSQL Unicode};Servername=$dir/socket;Port=5432;Database=velka;CommLog=0" \
    --user demo --param "LANGUAGE=1" --param "DEFAULT COMPANY=1" "${calls[@]}" "$@"
