#!/usr/bin/python3
"""An SMTP server on 127.0.0.1 for the tests of the e-mail action, in one of the ways a server
can answer that the program must cope with. Run: smtp_test_server.py MODE LOG; it prints its
port on the first line of standard output, then serves until its test stops it (by pid), at
most MAX_LIFE_SECONDS.

Every connection is recorded in LOG, one line each, as it happens: "CONNECT" when a client
comes, "C: <line>" for every line the client sends (bytes that are no UTF-8 as \\xNN), "A:
<line>" for a line inside an AUTH exchange (the credentials), "CLOSED" when the client goes.

MODE:
  record          EHLO offers 8BITMIME, SMTPUTF8 and AUTH PLAIN LOGIN; everything is accepted
  plain           the same (a server that offers no STARTTLS, where a password goes in clear)
  nosmtputf8      as record, but EHLO does not offer SMTPUTF8 (RFC 6531): an address that is not
                  ASCII before its "@" must not be sent to it
  rcpt550         as record, but RCPT TO of an address whose part before the "@" is "nobody" is
                  answered "550 5.1.1 No such user"
  starttls454     EHLO offers STARTTLS too; STARTTLS is answered "454 4.7.0 TLS not available"
  starttls502     the same, answered "502 5.5.1 Command not implemented"
  stallafterdata  answers DATA with 354, then reads the message and answers nothing more
  silent          accepts the connection and never greets
A stalled or silent connection is closed after MAX_STALL_SECONDS.
"""
import socket
import sys
import threading
import time

MAX_LIFE_SECONDS = 1200
MAX_STALL_SECONDS = 600
MODES = ("record", "plain", "nosmtputf8", "rcpt550", "starttls454", "starttls502", "stallafterdata", "silent")

MODE, LOG = sys.argv[1], sys.argv[2]
if MODE not in MODES:
    sys.exit("smtp_test_server.py: unknown mode " + MODE)
LOCK = threading.Lock()


def record(text):
    with LOCK:
        with open(LOG, "a", encoding="utf-8") as f:
            f.write(text + "\n")


def shown(line):
    return line.rstrip(b"\r\n").decode("utf-8", "backslashreplace")


def stall(conn):
    conn.settimeout(MAX_STALL_SECONDS)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def serve(conn):
    conn.settimeout(MAX_STALL_SECONDS)
    f = conn.makefile("rwb", buffering=0)

    def say(text):
        f.write(text.encode("ascii") + b"\r\n")

    def read():
        line = f.readline(65536)
        return line

    if MODE == "silent":
        stall(conn)
        return
    say("220 smtp-test ESMTP")
    while True:
        line = read()
        if not line:
            return
        record("C: " + shown(line))
        word = line.split(b" ", 1)[0].strip().upper()
        if word in (b"EHLO", b"HELO"):
            caps = ["smtp-test", "8BITMIME"] + ([] if MODE == "nosmtputf8" else ["SMTPUTF8"])
            if MODE.startswith("starttls"):
                caps.append("STARTTLS")
            caps.append("AUTH PLAIN LOGIN")
            for i, cap in enumerate(caps):
                say(("250 " if i == len(caps) - 1 else "250-") + cap)
        elif word == b"STARTTLS":
            say("454 4.7.0 TLS not available" if MODE == "starttls454" else "502 5.5.1 Command not implemented")
        elif word == b"AUTH":
            parts = line.split()
            if len(parts) >= 3:
                record("A: " + shown(parts[2]))
            else:
                say("334 ")
                record("A: " + shown(read()))
            if parts[1:2] == [b"LOGIN"]:
                say("334 UGFzc3dvcmQ6")
                record("A: " + shown(read()))
            say("235 2.7.0 Authentication successful")
        elif word == b"DATA":
            say("354 End data with <CR><LF>.<CR><LF>")
            while True:
                data = read()
                if not data:
                    return
                record("C: " + shown(data))
                if data in (b".\r\n", b".\n"):
                    break
            if MODE == "stallafterdata":
                stall(conn)
                return
            say("250 2.0.0 Ok: queued")
        elif word == b"RCPT" and MODE == "rcpt550" and b"<nobody@" in line.lower():
            say("550 5.1.1 No such user")
        elif word == b"QUIT":
            say("221 2.0.0 Bye")
            return
        else:
            say("250 2.0.0 Ok")


def client(conn):
    record("CONNECT")
    try:
        serve(conn)
    except OSError:
        pass
    finally:
        record("CLOSED")
        conn.close()


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    open(LOG, "a").close()
    sys.stdout.write("%d\n" % server.getsockname()[1])
    sys.stdout.flush()
    server.settimeout(1)
    end = time.monotonic() + MAX_LIFE_SECONDS
    while time.monotonic() < end:
        try:
            conn, _ = server.accept()
        except socket.timeout:
            continue
        threading.Thread(target=client, args=(conn,), daemon=True).start()


main()
