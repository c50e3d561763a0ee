#!/usr/bin/env bash
# Writes planner return files for the demo companies into DIR/returns, from their pending orders
# in the demo database (so the files always name orders that can be imported):
#   pathfind_14_6.txt  company 3 (PathFind with trip monitoring: version 14_6), three routes
#   roadnet.csv        company 5 (Roadnet), two routes
#   visilog.json       company 2 (Visilog): the routes its stand-in service answers with, two
#   scripts/demo-returns.sh DIR     (DIR: the demo cluster's folder, server running)
set -euo pipefail
dir=${1:?demo folder missing}
out=$dir/returns
mkdir -p "$out"
psql_demo() { psql -X -q -At -h "$dir/socket" -p 5432 -U postgres -d velka "$@"; }

# Orders of a company that a return may carry: not cancelled or refused, on no load list.
pending() {
    cat <<SQL
SELECT p.sequencial_pedido, p.codigo_cliente,
       row_number() OVER (ORDER BY p.sequencial_pedido) - 1 AS n
  FROM velka_ven.pedido p
 WHERE p.codigo_empresa = $1 AND COALESCE(p.situacao, ' ') NOT IN ('C', 'R')
   AND (p.sequencial_romaneio IS NULL
        OR NOT EXISTS (SELECT 1 FROM velka_ven.romaneio r WHERE r.sequencial_romaneio = p.sequencial_romaneio))
 ORDER BY p.sequencial_pedido
 LIMIT $2
SQL
}

# PathFind 14_6: a 90-character header per route, then one detail per order, the last loaded
# first in the file's sequence.
psql_demo >"$out/pathfind_14_6.txt" <<SQL
WITH o AS ($(pending 3 12)),
     r AS (SELECT n / 4 AS rota, (ARRAY['QRS-3A01', 'QRS-3B02', 'QRS-3C03'])[n / 4 + 1] AS placa,
                  count(*) AS entregas
             FROM o GROUP BY n / 4)
SELECT line || chr(13) FROM (
    SELECT r.rota, 0 AS k, 0 AS n,
           'HEADER ' || rpad(r.placa, 8) || repeat(' ', 9) || lpad(CAST(r.entregas AS text), 2, '0')
           || repeat(' ', 49) || lpad(to_char(38.5 + r.rota * 21.25, 'FM99990.00'), 8)
           || lpad(CASE r.rota WHEN 0 THEN '27.80' ELSE '0' END, 7) AS line
      FROM r
    UNION ALL
    SELECT o.n / 4, 1, o.n,
           rpad('DEMO' || (o.n / 4 + 1), 9) || rpad('DEMO-ROUTE-' || to_char(current_date, 'YYYYMMDD'), 25)
           || rpad((ARRAY['QRS-3A01', 'QRS-3B02', 'QRS-3C03'])[o.n / 4 + 1], 8) || ' '
           || lpad(CAST(4 - o.n % 4 AS text), 3, '0') || lpad(CAST(o.codigo_cliente AS text), 15, '0')
           || repeat(' ', 9) || lpad(CAST(o.sequencial_pedido AS text), 15, '0') || ' '
           || rpad('POI-' || o.codigo_cliente, 15) || repeat(' ', 3)
           || rpad(to_char(-23.5 - o.n * 0.0125, 'FM990.000000'), 10) || ' '
           || rpad(to_char(-46.6 - o.n * 0.0075, 'FM990.000000'), 10)
      FROM o
) x ORDER BY rota, k, n
SQL

# Roadnet: one order per line; the distance with a decimal comma as the planner writes it.
psql_demo >"$out/roadnet.csv" <<SQL
WITH o AS ($(pending 5 8))
SELECT (ARRAY['MNO5D01', 'MNO 5E02'])[o.n / 4 + 1] || ';'
       || replace(to_char(52.4 + (o.n / 4) * 13.1, 'FM9990.0'), '.', ',') || ';'
       || (o.n % 4 + 1) || ';' || to_char(current_date, 'YYYY-MM-DD') || ';'
       || o.sequencial_pedido || ';' || (o.n / 4 + 1) || chr(13)
  FROM o ORDER BY o.n
SQL
# Visilog: the routes as the service lists them, the first order loaded last.
psql_demo >"$out/visilog.json" <<SQL
WITH o AS ($(pending 2 6)),
     r AS (SELECT n / 3 AS rota, json_agg(json_build_object('PED_DOC', o.sequencial_pedido,
                  'PED_ROTA_SEQ', o.n % 3 + 1, 'PED_ROTA', 700 + o.n / 3) ORDER BY o.n) AS pedidos
             FROM o GROUP BY n / 3)
SELECT COALESCE(json_agg(json_build_object(
           'ROT_PLACA', (ARRAY['FRZ-3K21', 'FRZ 3L22'])[r.rota + 1],
           'ROT_CODROTA', 'VIS-' || to_char(current_date, 'YYYYMMDD') || '-' || (r.rota + 1),
           'ROT_LISTPED', r.pedidos) ORDER BY r.rota), '[]')
  FROM r
SQL
echo "demo: return files for the PathFind, Roadnet and Visilog companies in $out"
