#!/usr/bin/env python3
"""Stand-in services of the demo, on 127.0.0.1 only: the Visilog route service (SOAP) and the
Ravex 2.0 platform (REST), just enough for the demo's Visilog route import and Ravex hand-off
to succeed.

  scripts/demo-services.py PORT_FILE VISILOG_ROUTES_JSON LOG_FILE

Listens on a free port, writes it to PORT_FILE and serves until it is killed. The Visilog
answer is the routes file as it stands when asked; Ravex's routes are the orders handed to it
during the run, on one route.
"""
import http.server
import json
import sys
import threading
import time
from urllib.parse import urlsplit
from xml.sax.saxutils import escape

port_file, visilog_routes, log_file = sys.argv[1:4]
lock = threading.Lock()
orders = []  # the Ravex orders received, by number
counter = [0]
route_id = "DEMO-%d" % int(time.time())  # a new route each run: an imported one is skipped


def log(line):
    with open(log_file, "a", encoding="utf-8") as f:
        f.write(line + "\n")


def next_id(prefix=""):
    """A new id of the platform; numbers only, as some of the host's id columns are numeric."""
    with lock:
        counter[0] += 1
        return "%s%d" % (prefix, 9000 + counter[0])


def ravex(method, path, body):
    """The answer of the Ravex stand-in to one request: (status, JSON object)."""
    parts = [p for p in path.split("/") if p]
    if method == "POST" and parts[-1] == "token":
        return 200, {"access_token": "demo-token", "token_type": "bearer", "expires_in": 3600}
    if method == "GET" and "estados" in parts:
        return 200, {"success": True, "data": {"id": "UF-" + parts[-1]}}
    if method == "GET" and "cidades" in parts:
        return 200, {"success": True, "data": {"id": next_id("CID")}}
    if method == "GET" and "pontos-referencia" in parts:
        return 200, {"success": True, "data": None}
    if method == "GET" and "transportadoras" in parts:
        return 200, {"success": True, "data": {"id": "TRANSP-1"}}
    if method == "GET" and parts[-1] == "itens":
        with lock:
            items = [{"sequencia": i + 1, "pedido": {"numero": n}} for i, n in enumerate(orders)]
        return 200, {"success": True, "data": items}
    if method == "GET" and parts[-1] == "rotas":
        with lock:
            known = bool(orders)
        routes = [{"id": route_id, "distanciaAjustadaemMetros": 48250,
                   "veiculo": {"Placa": "FRZ-3K21"}}] if known else []
        return 200, {"success": True, "id": "lote-demo", "data": routes}
    if method == "POST" and parts[-1] == "pedidos":
        numero = json.loads(body or b"{}").get("numero", "")
        with lock:
            if numero and numero not in orders:
                orders.append(int(numero) if str(numero).isdigit() else numero)
        return 200, {"success": True, "data": "PED" + str(numero)}
    if method in ("POST", "PUT"):
        return 200, {"success": True, "data": next_id()}
    return 404, {"success": False, "error": "recurso desconhecido do serviço de demonstração"}


def visilog():
    """The getRotasPer answer: "T;" and the routes, inside the SOAP envelope."""
    with open(visilog_routes, encoding="utf-8") as f:
        routes = f.read().strip() or "[]"
    result = escape("T;" + routes)
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
            '<getRotasPerResponse xmlns="http://tempuri.org/"><getRotasPerResult>%s'
            '</getRotasPerResult></getRotasPerResponse></soap:Body></soap:Envelope>' % result)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, status, content_type, text):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = urlsplit(self.path).path
        if path.startswith("/ravex/"):
            status, obj = ravex(self.command, path[len("/ravex"):], body)
            log("ravex %s %s -> %d" % (self.command, path, status))
            self.answer(status, "application/json; charset=utf-8", json.dumps(obj))
        elif path.startswith("/Visilog_Rotas_PR_G/") and self.command == "POST":
            log("visilog %s %s -> 200" % (self.command, path))
            self.answer(200, "text/xml; charset=utf-8", visilog())
        else:
            log("%s %s -> 404" % (self.command, path))
            self.answer(404, "text/plain; charset=utf-8", "não encontrado")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os  # noqa: E402  (the port file appears whole)
os.replace(port_file + ".tmp", port_file)
server.serve_forever()
