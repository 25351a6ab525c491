#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 for the tests. Prints its port on the first line, then, for
every request it receives, once it has read it whole and before answering it:
  REQUEST <method> <path>
  RECORD <json>     method, path, headers, body (base64) and, for a multipart/form-data body,
                    its parts (RFC 7578) with their name, file name, headers and bytes (base64)
and "CLOSED <method> <path>" when the client went away before the reply ended.

Built-in paths: /book.xlsx (Content-Length), /get.php?id=3 (the same, an address that names
no workbook), /chunked (chunked body), /missing (404), /redirect (302 to /book.xlsx), /slow
(chunked, one block of 100 bytes every 50 ms for 10 s, the first beginning with a compound
file's signature); any other path is a 404. The body of /book.xlsx,
/get.php?id=3 and /chunked is the file given as the first argument (none: empty).

Canned routes, one JSON object a line on standard input, each answered by "OK" on standard
output once it holds:
  {"route": "/v", "status": 200, "body": "2.1", "body_b64": "...", "headers": {"X": "y"},
   "delay": 0.0, "chunks": 0, "chunk_delay": 0.0, "redirect": "/other", "hold": false,
   "size": 0, "trickle": 0.0, "trickle_piece": 2}
      answers requests of that path (with its query, else without it) of any method: after
      "delay" seconds, held until released when "hold" (at most 60 s), a 302 to "redirect",
      else "status" with the body, in "chunks" chunked pieces when above 0. With "size" the
      body is followed by zero bytes up to that size (streamed, never held; chunked when
      "chunks" is above 0); with "trickle" (seconds) the body is sent chunked and then
      "trickle_piece" bytes of "x" every so many seconds, for at most 10 minutes
  {"release": "/v"}   lets the requests held on that path go on

Bounds: a request body above 16 MiB is refused with 413; a connection silent for 30 s is
closed. The server runs until its test stops it (by pid).
"""
import base64
import http.server
import json
import re
import sys
import threading
import time

BODY = open(sys.argv[1], "rb").read() if len(sys.argv) > 1 else b""
MAX_REQUEST_BODY = 16 * 1024 * 1024
MAX_HOLD_SECONDS = 60
MAX_TRICKLE_SECONDS = 600
COMPOUND_FILE_SIGNATURE = bytes.fromhex("d0cf11e0a1b11ae1")

ROUTES = {}
HOLDS = {}
LOCK = threading.Lock()
OUT = threading.Lock()


def say(line):
    with OUT:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def b64(data):
    return base64.b64encode(data).decode("ascii")


def header_params(value):
    """The parameters of a header value: 'form-data; name="a"; filename="b.jpg"'."""
    params = {}
    for m in re.finditer(r';\s*([A-Za-z0-9_*-]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^;\s]*))', value):
        params[m.group(1).lower()] = m.group(2) if m.group(2) is not None else m.group(3)
    return params


def multipart_parts(content_type, body):
    """The parts of a multipart/form-data body (RFC 7578, RFC 2046 delimiters)."""
    boundary = header_params(content_type).get("boundary")
    if not boundary:
        return []
    delimiter = b"--" + boundary.encode("latin-1")
    pieces = body.split(delimiter)
    parts = []
    for piece in pieces[1:]:
        if piece.startswith(b"--"):
            break  # the close delimiter
        if piece.startswith(b"\r\n"):
            piece = piece[2:]
        if piece.endswith(b"\r\n"):
            piece = piece[:-2]  # the line break before a delimiter belongs to it
        head, _, data = piece.partition(b"\r\n\r\n")
        headers = []
        for line in head.split(b"\r\n"):
            name, sep, value = line.partition(b":")
            if sep:
                headers.append([name.decode("latin-1").strip(), value.decode("utf-8", "replace").strip()])
        disposition = next((v for n, v in headers if n.lower() == "content-disposition"), "")
        params = header_params(disposition)
        parts.append({"name": params.get("name"), "filename": params.get("filename"),
                      "headers": headers, "data": b64(data)})
    return parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30

    def log_message(self, *args):
        pass

    def closed(self):
        say("CLOSED %s %s" % (self.command, self.path))

    def read_body(self):
        """The request's body, or None when it was refused (413 sent)."""
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            data = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return data
                if len(data) + size > MAX_REQUEST_BODY:
                    break
                data += self.rfile.read(size)
                self.rfile.readline()
        else:
            length = int(self.headers.get("Content-Length") or 0)
            if length <= MAX_REQUEST_BODY:
                return self.rfile.read(length) if length else b""
        self.send_response(413)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        return None

    def record(self, body):
        say("REQUEST %s %s" % (self.command, self.path))
        content_type = self.headers.get("Content-Type", "")
        say("RECORD " + json.dumps({
            "method": self.command, "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": b64(body),
            "parts": multipart_parts(content_type, body) if content_type.lower().startswith("multipart/") else [],
        }))

    def send_body(self, status, body, headers=None):
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def chunks(self, blocks, delay=0.0, status=200, headers=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            for b in blocks:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(b), b))
                self.wfile.flush()
                if delay:
                    time.sleep(delay)
            self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            self.closed()

    @staticmethod
    def trickled(body, every, piece):
        if body:
            yield body
        end = time.time() + MAX_TRICKLE_SECONDS
        while time.time() < end:
            time.sleep(every)
            yield b"x" * piece

    def sized(self, body, size, chunked, status, headers):
        """The body, then zero bytes up to size, in blocks of 64 KiB."""
        def blocks():
            if body:
                yield body[:size]
            left = size - min(len(body), size)
            zeros = b"\0" * 65536
            while left > 0:
                yield zeros[:min(left, 65536)]
                left -= 65536
        if chunked:
            self.chunks(blocks(), 0.0, status, headers)
            return
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            for b in blocks():
                self.wfile.write(b)
        except (BrokenPipeError, ConnectionResetError):
            self.closed()

    def canned(self, route):
        path = self.path.split("?", 1)[0]
        if route.get("hold"):
            with LOCK:
                released = HOLDS.setdefault(path, threading.Event())
            released.wait(MAX_HOLD_SECONDS)
        if route.get("delay"):
            time.sleep(route["delay"])
        try:
            if route.get("redirect"):
                self.send_body(302, b"", {"Location": route["redirect"]})
                return
            body = base64.b64decode(route["body_b64"]) if "body_b64" in route else route.get("body", "").encode("utf-8")
            status = route.get("status", 200)
            pieces = route.get("chunks", 0)
            if route.get("trickle"):
                self.chunks(self.trickled(body, route["trickle"], route.get("trickle_piece", 2)), 0.0, status,
                            route.get("headers"))
            elif route.get("size"):
                self.sized(body, route["size"], pieces > 0, status, route.get("headers"))
            elif pieces:
                size = max(1, -(-len(body) // pieces))
                self.chunks([body[i:i + size] for i in range(0, len(body), size)], route.get("chunk_delay", 0.0),
                            status, route.get("headers"))
            else:
                self.send_body(status, body, route.get("headers"))
        except (BrokenPipeError, ConnectionResetError):
            self.closed()

    def answer(self):
        body = self.read_body()
        if body is None:
            return
        self.record(body)
        with LOCK:
            route = ROUTES.get(self.path) or ROUTES.get(self.path.split("?", 1)[0])
        if route is not None:
            self.canned(route)
        elif self.command == "GET" and self.path in ("/book.xlsx", "/get.php?id=3"):
            self.send_body(200, BODY)
        elif self.command == "GET" and self.path == "/chunked":
            self.chunks([BODY[i:i + 512] for i in range(0, len(BODY), 512)])
        elif self.command == "GET" and self.path == "/redirect":
            self.send_body(302, b"", {"Location": "/book.xlsx"})
        elif self.command == "GET" and self.path == "/slow":
            # A compound file's signature first: a download takes it for a workbook.
            self.chunks([COMPOUND_FILE_SIGNATURE + b"x" * 92] + [b"x" * 100] * 199, 0.05)
        else:
            self.send_body(404, b"<html>not here</html>")

    do_GET = answer
    do_POST = answer
    do_PUT = answer
    do_HEAD = answer


def commands():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        command = json.loads(line)
        with LOCK:
            if "route" in command:
                ROUTES[command["route"]] = command
                HOLDS.pop(command["route"], None)
            elif "release" in command:
                HOLDS.setdefault(command["release"], threading.Event()).set()
        say("OK")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
say(str(server.server_address[1]))
threading.Thread(target=commands, daemon=True).start()
server.serve_forever()
