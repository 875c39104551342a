#!/usr/bin/env python3
"""A stand-in for the web workspace on loopback: sign-in, code exchange, directory and upload.

Started without arguments it listens on a free loopback port and prints one line, "listening <base address>".
It then serves a small demo world (one login, one organisation with two workspaces) until it is stopped.

Tests drive it through standard input, one JSON object a line, each acknowledged by the line "ok":
  {"cmd": "script", "method": "POST", "path": "/api/auth/login", "status": 401, "json": {...}}
      queues one scripted answer for that method and path (the path without its query); optional members:
      "body" (text), "bodyHex" (raw bytes), "headers" {name: value}, "delayMs", "times" (0: every time; default 1)
  {"cmd": "reset"}   forgets the scripted answers
  {"cmd": "sync"}    only answers "ok": every request line printed before it has been answered
Every request is printed as one line "request <JSON>" (method, target, path, headers in lower case, body text)
before it is answered.
"""

import argparse
import base64
import json
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs

DEMO_EMAIL = "demo@pavonet.test"
DEMO_PASSWORD = "demo"

output_lock = threading.Lock()
state_lock = threading.Lock()
scripts = {}  # (method, path) -> list of answers
access_tokens = set()
codes = set()
counters = {"account": 0, "chat": 0}


def emit(line):
    with output_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def session_token():
    claims = {"email": DEMO_EMAIL, "name": "Demo User", "workspaceId": "ws_demo_main",
              "organizationId": "org_demo"}
    header = b64url(json.dumps({"alg": "none", "typ": "JWT"}).encode())
    payload = b64url(json.dumps(claims, separators=(",", ":")).encode())
    return header + "." + payload + "." + b64url(secrets.token_bytes(12))


def integration(ident, kind, name, status, workspace=None):
    return {"id": ident, "type": kind, "provider": kind.lower(), "displayName": name, "username": None,
            "status": status, "avatarUrl": None, "workspaceId": workspace}


def demo_directory():
    return {"activeOrganizationId": "org_demo", "organizations": [{
        "id": "org_demo", "name": "Demo Org", "slug": "demo",
        "workspaces": [
            {"id": "ws_demo_main", "name": "Main", "slug": "main", "isDefault": True, "status": "ACTIVE",
             "integrations": [integration("int_wa", "WHATSAPP", "Demo phone", "CONNECTED", "ws_demo_main")]},
            {"id": "ws_demo_sales", "name": "Sales", "slug": "sales", "isDefault": False,
             "integrations": [integration("int_mail", "EMAIL", "sales@pavonet.test", "DISCONNECTED",
                                          "ws_demo_sales")]},
        ],
        "integrations": [integration("int_slack", "SLACK", "Demo team", "connected")],
    }]}


class Answer:
    def __init__(self, status, body=b"", headers=None, delay_ms=0):
        self.status = status
        self.body = body
        self.headers = headers or {}
        self.delay_ms = delay_ms


def json_answer(status, value, headers=None):
    merged = {"Content-Type": "application/json"}
    merged.update(headers or {})
    return Answer(status, json.dumps(value, separators=(",", ":")).encode(), merged)


def scripted(entry):
    if "json" in entry:
        answer = json_answer(entry.get("status", 200), entry["json"], entry.get("headers"))
    else:
        body = bytes.fromhex(entry["bodyHex"]) if "bodyHex" in entry else entry.get("body", "").encode()
        answer = Answer(entry.get("status", 200), body, entry.get("headers"))
    answer.delay_ms = entry.get("delayMs", 0)
    return answer


def take_script(method, path):
    with state_lock:
        queue = scripts.get((method, path))
        if not queue:
            return None
        entry = queue[0]
        if entry.get("times", 1) != 0:
            entry["times"] = entry.get("times", 1) - 1
            if entry["times"] <= 0:
                queue.pop(0)
        return scripted(entry)


def bearer(headers):
    value = headers.get("authorization", "")
    return value[7:] if value.startswith("Bearer ") else None


def demo_answer(method, path, query, headers, body):
    token = bearer(headers)
    if method == "POST" and path == "/api/auth/login":
        try:
            sent = json.loads(body or b"{}")
        except ValueError:
            sent = {}
        if sent.get("email") == DEMO_EMAIL and sent.get("password") == DEMO_PASSWORD:
            access = "access-" + secrets.token_hex(8)
            with state_lock:
                access_tokens.add(access)
            return json_answer(200, {"data": {"accessToken": access}})
        return json_answer(401, {"error": "Invalid credentials"})
    if method == "GET" and path == "/api/auth/companion-login":
        code = "code-" + secrets.token_hex(8)
        if token is not None:
            with state_lock:
                known = token in access_tokens
                if known:
                    codes.add(code)
            if not known:
                return json_answer(401, {"error": "Unknown access token"})
            return Answer(302, b"", {"Location": "/companion/done?code=" + code})
        callback = query.get("callback", [""])[0]
        if not callback:
            return json_answer(400, {"error": "callback missing"})
        with state_lock:
            codes.add(code)
        link = callback + "?code=" + code
        page = ("<!doctype html><title>Workspace sign-in</title><h1>Demo workspace</h1>"
                "<p><a href=\"%s\">Sign in as %s</a></p>" % (link, DEMO_EMAIL)).encode()
        return Answer(200, page, {"Content-Type": "text/html; charset=utf-8"})
    if method == "POST" and path == "/api/auth/companion-exchange":
        try:
            code = json.loads(body or b"{}").get("code")
        except (ValueError, AttributeError):
            code = None
        with state_lock:
            known = code in codes
            codes.discard(code)
            token = session_token() if known else None
        if not known:
            return json_answer(400, {"error": "Unknown or used code"})
        return json_answer(200, {"success": True, "data": {"token": token, "deviceId": "device-demo",
                                                           "expiresInSeconds": 3600}})
    # Any bearer token is taken for a session here, so tests and a hand-made token can use the directory and the
    # upload without signing in first.
    signed_in = bool(token)
    if method == "GET" and path == "/api/auth/companion/bootstrap":
        if not signed_in:
            return json_answer(401, {"error": "Unauthorized"})
        return json_answer(200, {"data": demo_directory()})
    if method == "POST" and path.startswith("/pavonet/api/v1/"):
        if not signed_in:
            return json_answer(401, {"error": "Unauthorized"})
        if path == "/pavonet/api/v1/accounts":
            with state_lock:
                counters["account"] += 1
                ident = "acc-%d" % counters["account"]
            return json_answer(200, {"data": {"id": ident}})
        if path == "/pavonet/api/v1/chats":
            with state_lock:
                counters["chat"] += 1
                ident = "chat-%d" % counters["chat"]
            return json_answer(201, {"id": ident})
        if path.endswith("/messages"):
            return json_answer(200, {"ok": True})
    return json_answer(404, {"error": "Not found"})


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        # The target as sent: the library folds a leading "//" into "/", and urlsplit would read it as a host.
        target = self.raw_requestline.decode("latin-1").split(" ")[1]
        path, _, query = target.partition("?")
        headers = {name.lower(): value for name, value in self.headers.items()}
        emit("request " + json.dumps({"method": self.command, "target": target, "path": path,
                                      "headers": headers, "body": body.decode("utf-8", "replace")}))
        answer = take_script(self.command, path)
        if answer is None:
            answer = demo_answer(self.command, path, parse_qs(query), headers, body)
        if answer.delay_ms:
            time.sleep(answer.delay_ms / 1000.0)
        try:
            self.send_response(answer.status)
            for name, value in answer.headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(answer.body)))
            self.end_headers()
            self.wfile.write(answer.body)
        except OSError:
            pass

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


def read_commands():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        command = json.loads(line)
        kind = command.get("cmd")
        with state_lock:
            if kind == "script":
                scripts.setdefault((command["method"], command["path"]), []).append(command)
            elif kind == "reset":
                scripts.clear()
        emit("ok")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="loopback port (default: a free one)")
    parser.add_argument("--forever", action="store_true", help="serve until stopped, ignoring standard input")
    arguments = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    server.daemon_threads = True
    emit("listening http://127.0.0.1:%d" % server.server_address[1])
    threading.Thread(target=server.serve_forever, daemon=True).start()
    if arguments.forever or sys.stdin.isatty():
        emit("demo login: %s / %s" % (DEMO_EMAIL, DEMO_PASSWORD))
        threading.Event().wait()
    read_commands()
    # Standard input closed: the test that started the server is done with it, and the serving thread ends with the
    # process (shutting it down would wait for its next poll). From a terminal, Ctrl+C stops it.


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
