#!/usr/bin/env python3
"""Scripted HTTP server for the network tests, on 127.0.0.1 only.

Usage: loopback_server.py CAPTURE_FOLDER [CERT KEY]
Prints the port it listens on, then serves until its standard input closes.
Every request is saved whole (request line, headers, body) as
CAPTURE_FOLDER/<n>.req, numbered from 1 in arrival order.

Paths:
  /status/<code>      that status with its usual reason phrase
  /body/<n>           200 with n bytes, byte i being i % 251
  /empty              200 with no body
  /delay/<ms>/<code>  that status after a delay
  /hang               reads the request and never answers
  /stall              200 promising 100 bytes, sends 10, then goes quiet
  /redirect/<path>    302 to /<path>
  /text?<text>        200 with the percent-decoded text
  any path with a file CAPTURE_FOLDER/serve/<path> ("index" for a path
  ending in "/"): 200 with that file
anything else is 404.
"""
import http
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

CAPTURE = sys.argv[1]
counter_lock = threading.Lock()
counter = [0]


def save(raw):
    with counter_lock:
        counter[0] += 1
        number = counter[0]
    path = os.path.join(CAPTURE, "%d.req" % number)
    with open(path + ".tmp", "wb") as out:
        out.write(raw)
    os.rename(path + ".tmp", path)


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = conn.recv(65536)
        if not piece:
            return None
        data += piece
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        piece = conn.recv(65536)
        if not piece:
            break
        body += piece
    return head + b"\r\n\r\n" + body, head.split(b"\r\n")[0].decode("latin-1")


def reason(code):
    try:
        return http.HTTPStatus(code).phrase
    except ValueError:
        return "Custom"


def head(code, length):
    return ("HTTP/1.1 %d %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
            % (code, reason(code), length)).encode("latin-1")


def wait_for_close(conn, seconds):
    conn.settimeout(seconds)
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


def served_file(path):
    parts = [p for p in path.split("/") if p]
    if any(p in (".", "..") for p in parts):
        return None
    if path.endswith("/"):
        parts.append("index")
    name = os.path.join(CAPTURE, "serve", *parts)
    return name if parts and os.path.isfile(name) else None


def respond(conn, target):
    path = target.split("?", 1)[0]
    served = served_file(path)
    if served:
        with open(served, "rb") as source:
            text = source.read()
        conn.sendall(head(200, len(text)) + text)
        return
    parts = [p for p in path.split("/") if p]
    kind = parts[0] if parts else ""
    if kind == "status" and len(parts) == 2:
        code = int(parts[1])
        text = ("status %d" % code).encode()
        conn.sendall(head(code, len(text)) + text)
    elif kind == "body" and len(parts) == 2:
        size = int(parts[1])
        conn.sendall(head(200, size))
        pattern = bytes(i % 251 for i in range(251 * 261))  # 65511 bytes, a whole number of periods
        sent = 0
        while sent < size:
            piece = pattern[: min(len(pattern), size - sent)]
            conn.sendall(piece)
            sent += len(piece)
    elif kind == "empty":
        conn.sendall(head(200, 0))
    elif kind == "delay" and len(parts) == 3:
        time.sleep(int(parts[1]) / 1000.0)
        code = int(parts[2])
        text = b"late"
        conn.sendall(head(code, len(text)) + text)
    elif kind == "hang":
        wait_for_close(conn, 60)
    elif kind == "stall":
        conn.sendall(head(200, 100) + b"0123456789")
        wait_for_close(conn, 60)
    elif kind == "redirect" and len(parts) >= 2:
        location = "/" + "/".join(parts[1:])
        conn.sendall(("HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n" % location).encode("latin-1"))
    elif kind == "text":
        text = urllib.parse.unquote_to_bytes(target.split("?", 1)[1] if "?" in target else "")
        conn.sendall(head(200, len(text)) + text)
    else:
        text = b"not found"
        conn.sendall(head(404, len(text)) + text)


def serve(conn):
    try:
        request = read_request(conn)
        if request is None:
            return
        raw, line = request
        save(raw)
        fields = line.split(" ")
        respond(conn, fields[1] if len(fields) > 1 else "/")
    except (OSError, ValueError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    context = None
    if len(sys.argv) >= 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
    print(listener.getsockname()[1], flush=True)

    def watch_parent():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    while True:
        conn, _ = listener.accept()
        if context is not None:
            def handshake_then_serve(plain):
                try:
                    secured = context.wrap_socket(plain, server_side=True)
                except (OSError, ssl.SSLError):
                    plain.close()
                    return
                serve(secured)
            threading.Thread(target=handshake_then_serve, args=(conn,), daemon=True).start()
        else:
            threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
