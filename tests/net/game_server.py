#!/usr/bin/python3
"""A loopback game server for the channel tests, scripted through its input.

It binds 127.0.0.1 on an ephemeral port, prints "port N", and serves one
connection at a time (a new connection replaces the old one).  It checks the
client's hello (a raw [u32 length][bytes] block) and sends nothing raw back;
then it reads the client's requests with the independent wire peer and
answers them by rule.  It stops when its input ends.

Output lines (events):
  port N | accepted N | hello HEX | first counter N (the packet counter of
  the connection's first packet) | request SEQ WANT ID HEX (data over 4096
  bytes as "size=N crc=CRC-32 in hex") | error WHY | closed | ok (after
  each command)

Commands, one a line (HEX is "-" for no data):
  reply ID CODE HEX [DELAY_MS]  answer requests with ID (rule kept until replaced)
  reply ID CODE HEX hold         the same, each answer held until "release ID"
  release ID                     send the answers held for requests with ID
  silent ID                      never answer requests with ID
  stall MS                       stop reading for MS after the next read
  notify ID HEX                  push one notification now
  burst COUNT ID                 COUNT notifications in one write (coalesced)
  split PIECES ID HEX            one notification delivered in PIECES writes
  big ID SIZE                    one notification with SIZE bytes (several chunks)
  raw HEX [ID HEX]               raw bytes as they are (bad packets), optionally
                                 followed by a notification in the same write
  reply_seq SEQ CODE HEX         an unasked reply packet with that sequence
  match_reply ID CODE USER [NAME=VALUE ...]
                                 answer requests with ID by an enter-match
                                 reply: the own chair record (words 0-64, the
                                 user id in word 0) and the match record block
                                 (words 65-81), its words named as MATCH_WORDS
  close | reset                  end the connection (FIN, or RST)
  close_mid | reset_mid          send half of a notification, then close or reset
"""

import os
import socket
import struct
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wire_peer  # noqa: E402


# The match record block's word map, the one of shell/hall_records.h
# (MatchWord): the client reads these words by the same names.
MATCH_WORDS = {
    "state": 2,
    "seconds_left": 3,
    "fee_kind": 4,
    "fee_amount": 5,
    "round": 6,
    "value": 7,
    "next_grade_points": 9,
}
MATCH_RECORD_WORDS = 17
CHAIR_RECORD_WORDS = 65


def match_entered_reply(user_id, named):
    """The enter-match reply body: the own chair record, then the block."""
    block = [0] * MATCH_RECORD_WORDS
    for name, value in named.items():
        block[MATCH_WORDS[name]] = value
    chair = [user_id] + [0] * (CHAIR_RECORD_WORDS - 1)
    return struct.pack("<%di" % (CHAIR_RECORD_WORDS + MATCH_RECORD_WORDS), *(chair + block))


class Server:
    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # A small receive buffer (the connections take it over), so that a
        # stalled reader soon makes the client's send wait for room.
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.lock = threading.RLock()
        self.conn = None
        self.accepted = 0
        self.rules = {}
        self.held = {}
        self.sequence = 0
        self.counter = 1
        self.stall = 0
        self.out_lock = threading.Lock()

    def say(self, line):
        with self.out_lock:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    # --- connections ------------------------------------------------------

    def accept_loop(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                if self.conn:
                    self.conn.close()
                self.conn = conn
                self.accepted += 1
                self.sequence = 0
                self.counter = 1
                number = self.accepted
            self.say("accepted %d" % number)
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def read_exact(self, conn, n):
        data = b""
        while len(data) < n:
            piece = conn.recv(n - len(data))
            if not piece:
                return None
            data += piece
        return data

    def serve(self, conn):
        try:
            head = self.read_exact(conn, 4)
            if head is None:
                self.say("closed")
                return
            (length,) = struct.unpack("<I", head)
            hello = self.read_exact(conn, length) if length < 4096 else None
            if hello is None:
                self.say("error bad hello")
                return
            self.say("hello %s" % (head + hello).hex())
            peer = wire_peer.Reassembler()
            first = b""  # the length word and the first two header words
            while True:
                data = conn.recv(65536)
                if not data:
                    break
                with self.lock:
                    pause, self.stall = self.stall, 0
                if pause:
                    time.sleep(pause / 1000.0)
                if len(first) < 12:
                    first += data[:12 - len(first)]
                    if len(first) == 12:
                        self.say("first counter %d" % struct.unpack_from("<I", first, 8))
                for event in peer.feed(data):
                    if event[0] == "error":
                        self.say("error %s" % event[1])
                    elif event[0] == "message":
                        self.on_request(conn, event[1], event[2], event[3], event[4])
        except OSError:
            pass
        self.say("closed")

    def on_request(self, conn, sequence, wanted, request_id, data):
        if len(data) > 4096:
            shown = "size=%d crc=%08x" % (len(data), zlib.crc32(data))
        else:
            shown = data.hex() or "-"
        self.say("request %d %d %d %s" % (sequence, wanted, request_id, shown))
        with self.lock:
            rule = self.rules.get(request_id, ("reply", 10, b"", 0))
        if rule[0] == "silent" or not wanted:
            return
        _, code, body, delay = rule

        def answer():
            self.send(conn, self.reply_packets(sequence, code, body))

        if delay == "hold":
            with self.lock:
                self.held.setdefault(request_id, []).append(answer)
        elif delay:
            threading.Timer(delay / 1000.0, answer).start()
        else:
            answer()

    # --- building ---------------------------------------------------------

    def packets(self, message_id, data, kind=wire_peer.KIND_MESSAGE, sequence=None):
        with self.lock:
            if sequence is None:
                self.sequence += 1
                sequence = self.sequence
            packets = wire_peer.encode_message(message_id, data, sequence, self.counter, kind=kind)
            self.counter += len(packets)
        return b"".join(packets)

    def reply_packets(self, sequence, code, body):
        return self.packets(code, body, kind=wire_peer.KIND_REPLY, sequence=sequence)

    def send(self, conn, data):
        try:
            with self.out_lock:
                conn.sendall(data)
        except OSError:
            pass

    def current(self):
        with self.lock:
            return self.conn

    def end(self, reset, data=b""):
        conn = self.current()
        if not conn:
            return
        if data:
            self.send(conn, data)
            time.sleep(0.05)
        # The serving thread sits in recv on this socket, which keeps it alive
        # past close(): a shutdown wakes it.  Shutting down only the reading
        # half sends nothing, so a linger of 0 then turns close() into a reset.
        try:
            if reset:
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                conn.shutdown(socket.SHUT_RD)
            else:
                conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()

    # --- commands ---------------------------------------------------------

    def command(self, words):
        op = words[0]
        hexdata = lambda w: b"" if w == "-" else bytes.fromhex(w)  # noqa: E731
        if op == "reply":
            delay = 0
            if len(words) > 4:
                delay = "hold" if words[4] == "hold" else int(words[4])
            with self.lock:
                self.rules[int(words[1])] = ("reply", int(words[2]), hexdata(words[3]), delay)
        elif op == "release":
            with self.lock:
                answers = self.held.pop(int(words[1]), [])
            for answer in answers:
                answer()
        elif op == "match_reply":
            named = dict((w.split("=")[0], int(w.split("=")[1])) for w in words[4:])
            body = match_entered_reply(int(words[3]), named)
            with self.lock:
                self.rules[int(words[1])] = ("reply", int(words[2]), body, 0)
        elif op == "stall":
            with self.lock:
                self.stall = int(words[1])
        elif op == "silent":
            with self.lock:
                self.rules[int(words[1])] = ("silent",)
        elif op == "notify":
            self.send(self.current(), self.packets(int(words[1]), hexdata(words[2])))
        elif op == "burst":
            data = b"".join(self.packets(int(words[2]), struct.pack("<I", i))
                            for i in range(int(words[1])))
            self.send(self.current(), data)
        elif op == "split":
            data = self.packets(int(words[2]), hexdata(words[3]))
            pieces = int(words[1])
            step = max(1, (len(data) + pieces - 1) // pieces)
            for at in range(0, len(data), step):
                self.send(self.current(), data[at:at + step])
                time.sleep(0.03)
        elif op == "big":
            size = int(words[2])
            self.send(self.current(), self.packets(int(words[1]), bytes(i % 251 for i in range(size))))
        elif op == "raw":
            data = hexdata(words[1])
            if len(words) > 3:
                data += self.packets(int(words[2]), hexdata(words[3]))
            self.send(self.current(), data)
        elif op == "reply_seq":
            self.send(self.current(), self.reply_packets(int(words[1]), int(words[2]), hexdata(words[3])))
        elif op in ("close", "reset"):
            self.end(op == "reset")
        elif op in ("close_mid", "reset_mid"):
            data = self.packets(7, bytes(100))
            self.end(op == "reset_mid", data[:len(data) // 2])
        self.say("ok")


def main():
    # The cipher library sets itself up on first use, which takes long enough
    # to spoil the tests' short time-outs: do it before taking connections.
    wire_peer.parse_body(wire_peer.build_body(1, b"warm up"))
    server = Server()
    server.say("port %d" % server.listener.getsockname()[1])
    threading.Thread(target=server.accept_loop, daemon=True).start()
    for line in sys.stdin:
        words = line.split()
        if words:
            server.command(words)
    server.listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
