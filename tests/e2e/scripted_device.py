"""A horn device on loopback for end-to-end tests: a raw socket server that records
every request as bytes and answers from a script.

A script is a list of steps, taken one per request in order (the last one repeats):
  bytes           sent as the whole answer
  callable        called with (index, request bytes); returns bytes, or HOLD
  HOLD            the request is read and never answered; the connection stays open
  RESET           the connection is reset (TCP RST) at once, nothing answered
  DROP            the request is taken (the device acts on it) and the connection
                  closed without an answer
  Stream(parts)   parts sent one by one: bytes are written, a number is a pause in
                  seconds; then the connection is closed (as when the device dies)
An answer whose head holds "Connection: close" closes the connection after it.
restart() closes the listener and every connection and listens again on the
same port, as a device that was switched off and on.

Relay puts a device at a distance: bytes and closes reach the other end a
fixed delay later.
"""
import inspect
import os
import queue
import select
import socket
import struct
import threading
import time

HOLD = object()
RESET = object()
DROP = object()


class Stream:
    """An answer written piece by piece: bytes are sent, numbers are pauses (s)."""

    def __init__(self, parts):
        self.parts = parts


def answer(status="200 OK", headers=(), body=b"", close=False):
    """The bytes of a plain HTTP/1.1 answer."""
    lines = [f"HTTP/1.1 {status}"]
    lines += [f"{k}: {v}" for k, v in headers]
    lines.append(f"Content-Length: {len(body)}")
    if close:
        lines.append("Connection: close")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


def header_names(request: bytes):
    """Header field names of a recorded request, in the order sent."""
    head = request.split(b"\r\n\r\n", 1)[0].split(b"\r\n")[1:]
    return [line.split(b":", 1)[0].decode("latin-1") for line in head]


def header_value(request: bytes, name: str):
    head = request.split(b"\r\n\r\n", 1)[0].split(b"\r\n")[1:]
    for line in head:
        k, _, v = line.partition(b":")
        if k.decode("latin-1").lower() == name.lower():
            return v.strip().decode("latin-1")
    return None


class ScriptedDevice:
    """Listens on `host` (an IPv4 address, or an IPv6 one such as "::1"). With
    `tls` (an ssl.SSLContext for the server side) a connection that opens
    with a TLS handshake is served over TLS, any other in plain text, both on
    the one port (`https_url` and `url`). With `idle_timeout` (seconds) a
    connection that brings no request within that long of its opening or of
    the last answer is closed, as small devices do; with `idle_answer` as well,
    that answer (a 408, say) is sent first, and the connection is kept open
    (and served) unless the answer's head says "Connection: close". With
    `max_connections`, a connection beyond that many open ones is reset at once;
    one the client has closed counts as closed from then on, as the device's
    TCP stack sees it. `most_open` counts the connections open at a time."""

    def __init__(self, script, host="127.0.0.1", tls=None, idle_timeout=None, idle_answer=None,
                 max_connections=None):
        self.script = list(script)
        self.tls = tls
        self.idle_timeout = idle_timeout
        self.idle_answer = idle_answer
        self.max_connections = max_connections
        self._open = {}             # the connections open, by number (raw sockets)
        self.most_open = 0
        self.refused_beyond = 0     # connections reset for being one too many
        self.dropped = 0            # requests taken and left unanswered (DROP)
        self.requests = []          # bytes of each request, in arrival order
        self.arrivals = []          # time.time() at which each request was read
        self.request_connections = []  # the connection (from 1) each request came on
        self.accepted = []          # time.time() at which each connection was accepted
        self.idle_closed = 0        # connections closed for bringing no request in time
        self.connections = 0
        self._cond = threading.Condition()
        self._stopping = False
        self._socks = []
        self.host = host
        self.port = 0
        self._listen()
        self.url = (f"http://[{host}]:{self.port}" if ":" in host
                    else f"http://{host}:{self.port}")
        self.https_url = "https" + self.url[len("http"):]

    def _listen(self):
        family = socket.AF_INET6 if ":" in self.host else socket.AF_INET
        self.listener = socket.socket(family, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((self.host, self.port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, args=(self.listener,), daemon=True).start()

    def restart(self):
        """Drops the listener and every connection, then listens on the same port again."""
        with self._cond:
            socks, self._socks = self._socks, []
        self._close_listener()
        self._shut_down(socks)
        self._listen()

    def _accept(self, listener):
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            with self._cond:
                if self._stopping or listener is not self.listener:
                    conn.close()
                    return
                still_open = sum(1 for s in self._open.values() if not _closed_by_peer(s))
                if self.max_connections is not None and still_open >= self.max_connections:
                    self.refused_beyond += 1
                    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    conn.close()
                    continue
                self.most_open = max(self.most_open, still_open + 1)
                self.connections += 1
                self.accepted.append(time.time())
                number = self.connections
                self._open[number] = conn
                self._socks.append(conn)
            threading.Thread(target=self._serve, args=(conn, number), daemon=True).start()

    def _read_request(self, conn, buf):
        while b"\r\n\r\n" not in buf:
            chunk = conn.recv(65536)
            if not chunk:
                return None, buf
            buf += chunk
        head, _, rest = buf.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            k, _, v = line.partition(b":")
            if k.strip().lower() == b"content-length":
                length = int(v.strip())
        while len(rest) < length:
            chunk = conn.recv(65536)
            if not chunk:
                break
            rest += chunk
        return head + b"\r\n\r\n" + rest[:length], rest[length:]

    def _serve(self, conn, number):
        buf = b""
        used = False
        try:
            if self.tls is not None and conn.recv(1, socket.MSG_PEEK) == b"\x16":
                conn = self.tls.wrap_socket(conn, server_side=True)
                with self._cond:
                    self._socks.append(conn)
                    self._open[number] = conn
            idle = self.idle_timeout
            while True:
                conn.settimeout(idle)
                try:
                    request, buf = self._read_request(conn, buf)
                except socket.timeout:
                    with self._cond:
                        self.idle_closed += 1
                    if self.idle_answer is None:
                        return
                    conn.settimeout(None)
                    conn.sendall(self.idle_answer)
                    if b"connection: close" in self.idle_answer.lower():
                        return
                    idle = None  # said once; the connection stays open
                    continue
                conn.settimeout(None)
                if request is None:
                    return
                with self._cond:
                    index = len(self.requests)
                    self.requests.append(request)
                    self.arrivals.append(time.time())
                    self.request_connections.append(number)
                    self._cond.notify_all()
                step = self.script[min(index, len(self.script) - 1)]
                if callable(step):
                    step = step(index, request, used) if _takes_used(step) else step(index, request)
                used = True
                if step is DROP:
                    with self._cond:
                        self.dropped += 1
                    return
                if step is HOLD:
                    while not self._stopping:
                        time.sleep(0.05)
                    return
                if step is RESET:
                    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    return
                if isinstance(step, Stream):
                    self._stream(conn, step)
                    return
                conn.sendall(step)
                if b"connection: close" in step.split(b"\r\n\r\n", 1)[0].lower():
                    return
        except OSError:
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass
            with self._cond:
                self._open.pop(number, None)

    def _stream(self, conn, stream):
        for part in stream.parts:
            if self._stopping:
                return
            if isinstance(part, (int, float)):
                end = time.monotonic() + part
                while not self._stopping and time.monotonic() < end:
                    time.sleep(min(0.05, max(0.0, end - time.monotonic())))
            else:
                conn.sendall(part)

    def wait_requests(self, count, timeout):
        """Waits until `count` requests have come; returns all recorded so far."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while len(self.requests) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"{count} requests expected within {timeout}s, "
                                         f"got {len(self.requests)}: {self.requests!r}")
                self._cond.wait(left)
            return list(self.requests)

    @staticmethod
    def _shut_down(socks):
        for s in socks:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _close_listener(self):
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        try:
            self.listener.close()
        except OSError:
            pass

    def close(self):
        with self._cond:
            self._stopping = True
            socks = list(self._socks)
        self._close_listener()
        self._shut_down(socks)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _closed_by_peer(sock):
    """Whether the other end closed or reset a connection (what is unread stays)."""
    try:
        fd = sock.fileno()
        if fd < 0:
            return True
        readable, _, _ = select.select([fd], [], [], 0)
        if not readable:
            return False
        probe = socket.socket(fileno=os.dup(fd))  # under TLS too: the bytes as sent
        try:
            return probe.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
        finally:
            probe.close()
    except (OSError, ValueError):
        return True


def _takes_used(step):
    """Whether a script step takes a third argument: whether the connection
    carried a request before."""
    try:
        return len(inspect.signature(step).parameters) >= 3
    except (TypeError, ValueError):
        return False


class Relay:
    """A device `delay` seconds away: listens on loopback, and for every
    connection opens one to `port` on `host`, passing bytes and closes on in
    each direction `delay` seconds late. `url` is its own address."""

    def __init__(self, port, delay, host="127.0.0.1"):
        self.delay = delay
        self.target = (host, port)
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self._socks = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                near, _ = self.listener.accept()
            except OSError:
                return
            try:
                far = socket.create_connection(self.target)
            except OSError:
                near.close()
                continue
            self._socks += [near, far]
            for source, sink in ((near, far), (far, near)):
                pending = queue.Queue()
                threading.Thread(target=self._read, args=(source, pending), daemon=True).start()
                threading.Thread(target=self._write, args=(sink, pending), daemon=True).start()

    def _read(self, source, pending):
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            pending.put((time.monotonic() + self.delay, data))
            if not data:
                return

    @staticmethod
    def _write(sink, pending):
        while True:
            due, data = pending.get()
            time.sleep(max(0.0, due - time.monotonic()))
            try:
                if data:
                    sink.sendall(data)
                    continue
                sink.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            return

    def close(self):
        try:
            self.listener.close()
        except OSError:
            pass
        for s in self._socks:
            try:
                s.close()
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
