#!/usr/bin/env python3
"""Serves the built site as any static host should (README, "Serving the page"):

- a file with a Brotli (.br) or gzip (.gz) copy beside it is sent as that copy, with its
  Content-Encoding, to a browser that takes it (Vary: Accept-Encoding);
- names that carry their content's hash (ninelives-<hash>.js) may be kept for a year and never
  asked for again; everything else (index.html, sw.js, the manifest, the icons) is checked
  with the server on each use (no-cache, with an ETag so that an unchanged file costs a 304);
- only files inside the site folder are served.

    web/serve.py SITE [--port N] [--log]   (port 0: a free one; the first line says which)
With --log each request is printed as one JSON line (path, status, encoding, bytes sent), which
the page's tests and measurements read.
"""
import argparse
import hashlib
import http.server
import json
import os
import re
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".ogg": "audio/ogg",
    ".wav": "audio/wav",
}
LOG_LOCK = threading.Lock()  # one whole line at a time from the serving threads
HASHED = re.compile(r"-[0-9a-f]{10,}\.[a-z0-9]+$")
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings a request's Accept-Encoding allows (q=0 refuses one)."""
    out = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = re.search(r"q\s*=\s*([0-9.]+)", params)
        if name and not (q and float(q.group(1)) == 0):
            out.add(name.strip().lower())
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    site = "."
    log = False
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        self.respond(body=False)

    def do_GET(self):
        self.respond(body=True)

    def respond(self, body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        root = os.path.realpath(self.site)
        file = os.path.realpath(os.path.join(root, path.lstrip("/")))
        # Only files inside the site folder, and never the compressed copies by their own names.
        if (not file.startswith(root + os.sep) or not os.path.isfile(file)
                or file.endswith((".br", ".gz"))):
            return self.finish_with(404, b"not found\n", {"Content-Type": "text/plain"}, body)
        headers = {"Content-Type": TYPES.get(os.path.splitext(file)[1], "application/octet-stream"),
                   "Vary": "Accept-Encoding"}
        if HASHED.search(file):
            headers["Cache-Control"] = "public, max-age=31536000, immutable"
        else:
            headers["Cache-Control"] = "no-cache"
        sent, encoding = file, None
        ok = accepted(self.headers.get("Accept-Encoding"))
        for name, suffix in ENCODINGS:
            if name in ok and os.path.isfile(file + suffix):
                sent, encoding = file + suffix, name
                headers["Content-Encoding"] = name
                break
        stat = os.stat(sent)
        etag = '"%s"' % hashlib.sha1(f"{sent}:{stat.st_size}:{stat.st_mtime_ns}".encode()).hexdigest()[:16]
        headers["ETag"] = etag
        if etag in [t.strip() for t in (self.headers.get("If-None-Match") or "").split(",")]:
            return self.finish_with(304, b"", headers, False, encoding)
        with open(sent, "rb") as f:
            data = f.read()
        self.finish_with(200, data, headers, body, encoding)

    def finish_with(self, status, data, headers, body, encoding=None):
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)) if status != 304 else "0")
        self.end_headers()
        if body and status != 304:
            self.wfile.write(data)
        if self.log:
            line = json.dumps({"path": urllib.parse.urlsplit(self.path).path, "status": status,
                               "encoding": encoding, "bytes": len(data) if body else 0})
            with LOG_LOCK:
                sys.stdout.write(line + "\n")
                sys.stdout.flush()

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description="Serves the built site with compression.")
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--log", action="store_true")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit(f"serve.py: no site in {args.site} (build it with scripts/web)")
    Handler.site = args.site
    Handler.log = args.log
    server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    server.daemon_threads = True
    print(f"serving http://{args.bind}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
