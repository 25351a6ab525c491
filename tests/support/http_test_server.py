#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 for the tests. Prints its port on the first line, then
"REQUEST <method> <path>" for every request it receives, before answering it.

Paths: /book.xlsx (Content-Length), /get.php?id=3 (the same, an address that names no
workbook), /chunked (chunked body), /missing (404), /redirect (302 to /book.xlsx), /slow
(chunked, one block every 50 ms for 10 s); any other path is a 404. The body of /book.xlsx,
/get.php?id=3 and /chunked is the file given as the first argument (none: empty).
"""
import http.server
import sys
import time

BODY = open(sys.argv[1], "rb").read() if len(sys.argv) > 1 else b""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def chunks(self, blocks, delay=0.0):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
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
            pass

    def do_GET(self):
        print("REQUEST GET " + self.path, flush=True)
        if self.path in ("/book.xlsx", "/get.php?id=3"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(BODY)))
            self.end_headers()
            self.wfile.write(BODY)
        elif self.path == "/chunked":
            self.chunks([BODY[i:i + 512] for i in range(0, len(BODY), 512)])
        elif self.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/book.xlsx")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/slow":
            self.chunks([b"x" * 100] * 200, 0.05)
        else:
            body = b"<html>not here</html>"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
