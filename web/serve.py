#!/usr/bin/env python3
"""Serves the web page's folder on 127.0.0.1 with the headers it needs.

    serve.py [--port N] [--quiet] FOLDER

The program's threads share memory (SharedArrayBuffer), which a browser allows
only on a cross-origin isolated page: every answer carries COOP same-origin and
COEP require-corp and Cache-Control no-cache (unless --no-isolation). With --port 0 the port is chosen freely and printed.
"""
import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.webmanifest': 'application/manifest+json',
        '.bin': 'application/octet-stream',
    }
    quiet = False
    isolation = True

    def end_headers(self):
        if self.isolation:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
            self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
            # A plain static host sends Last-Modified alone and leaves
            # freshness to the browser's guess.
            self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--quiet', action='store_true')
    # As a plain static host that sends no headers of its own: the service
    # worker adds the isolation headers.
    parser.add_argument('--no-isolation', action='store_true')
    parser.add_argument('folder')
    options = parser.parse_args()
    Handler.quiet = options.quiet
    Handler.isolation = not options.no_isolation
    handler = functools.partial(Handler, directory=options.folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', options.port), handler)
    print(f'http://127.0.0.1:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
