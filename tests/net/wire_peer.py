#!/usr/bin/python3
"""An independent peer of the game server's wire format.

It builds and checks wire packets on its own (struct, zlib, and AES from
python3-cryptography), so that a mistake made the same way in the client's
codec cannot pass the comparison tests.  Import it for its codec functions,
or run it:

  wire_peer.py selftest
  wire_peer.py encode <messages.txt> <wire.bin>
  wire_peer.py decode <wire.bin> <messages.txt> [expected reply sequence]

A messages file holds one message a line:
  kind sequence reply_wanted id cipher_mode zip_mode crc max_chunk hexdata
with hexdata "-" for no data.  decode writes one line per complete message:
  kind sequence reply_wanted id hexdata
and "error <reason>" for each bad packet.
"""

import struct
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

GAME_KEY = bytes.fromhex("5ab31c07e94d2f68a0c713be4d9952f1")

KIND_MESSAGE = 1
KIND_REPLY = 2
MODE_PLAIN = 0
MODE_AES = 0x100
MODE_ZLIB = 0x400
MAX_CHUNK = 4000
MAX_ASSEMBLED = 16 << 20

HEADER_WORDS = 13


class WireError(Exception):
    pass


# --- AES, ECB, whole blocks ------------------------------------------------

def _aes(key):
    return Cipher(algorithms.AES(key), modes.ECB())


def seal(key, plain):
    """Enciphers as the cipher stage stores it: a partial last block is
    zero-padded; a length of whole blocks gets one more block of zero bytes
    that is not enciphered."""
    whole = len(plain) // 16 * 16
    rest = plain[whole:]
    enc = _aes(key).encryptor()
    out = enc.update(plain[:whole])
    if rest:
        out += enc.update(rest + bytes(16 - len(rest)))
    else:
        out += bytes(16)
    return out + enc.finalize()


def unseal(key, stored, inner_length):
    if len(stored) % 16:
        raise WireError("enciphered length %d is not whole blocks" % len(stored))
    if inner_length > len(stored):
        raise WireError("inner length beyond the stored bytes")
    dec = _aes(key).decryptor()
    return (dec.update(stored) + dec.finalize())[:inner_length]


# --- zlib -------------------------------------------------------------------

def deflate_sync(data):
    """Deflate fed in 32768-byte pieces, each ended by a sync flush; the
    stream is never finished."""
    c = zlib.compressobj(-1)
    out = b""
    for at in range(0, len(data), 32768):
        out += c.compress(data[at:at + 32768]) + c.flush(zlib.Z_SYNC_FLUSH)
    return out


def inflate(data):
    """Takes a stream ended by a sync flush or by a finished stream."""
    d = zlib.decompressobj()
    try:
        out = d.decompress(data)
    except zlib.error as e:
        raise WireError("bad zlib stream: %s" % e)
    if d.unused_data:
        raise WireError("bytes after the end of the zlib stream")
    if not out:
        raise WireError("zlib stream gave nothing")
    return out


# --- message body -----------------------------------------------------------

def _stage(mode, inner_length, stored):
    return struct.pack("<5I", mode, inner_length, 0, 0, len(stored)) + stored


def build_body(message_id, data, cipher_mode=MODE_AES, zip_mode=MODE_PLAIN, key=GAME_KEY):
    """Request head, data length, data; then the compression stage, then the
    cipher stage around it."""
    body = struct.pack("<6I", 0, message_id, 0, 0, 0, 0) + struct.pack("<I", len(data)) + data
    zipped = deflate_sync(body) if zip_mode and body else b""
    if zip_mode and zipped:
        inner = _stage(zip_mode, len(body), zipped)
    else:
        inner = _stage(MODE_PLAIN, len(body), body)
    if cipher_mode:
        return _stage(cipher_mode, len(inner), seal(key, inner))
    return _stage(MODE_PLAIN, len(inner), inner)


def _take_stage(buf):
    if len(buf) < 20:
        raise WireError("stage shorter than its header")
    mode, inner_length, _, _, stored = struct.unpack_from("<5I", buf)
    return mode, inner_length, stored, buf[20:]


def _codec_takes(mode, codec_flag):
    """A stage's mode word goes to its codec with the decode direction (2)
    added; the codec wants its own flag and a low byte of 1 or 2."""
    flags = mode | 2
    return bool(flags & codec_flag) and (flags & 0xFF) in (1, 2)


def parse_body(body, key=GAME_KEY):
    """Undoes the stages, each by its own header's mode; gives (id, data)."""
    mode, inner_length, stored, rest = _take_stage(body)
    if mode != MODE_PLAIN:
        if not _codec_takes(mode, MODE_AES):
            raise WireError("unknown cipher mode 0x%x" % mode)
        if len(rest) != stored:
            raise WireError("cipher stage stored length %d, %d bytes" % (stored, len(rest)))
        rest = unseal(key, rest, inner_length)
    mode, inner_length, stored, rest = _take_stage(rest)
    if mode != MODE_PLAIN:
        if not _codec_takes(mode, MODE_ZLIB):
            raise WireError("unknown compression mode 0x%x" % mode)
        if len(rest) != stored:
            raise WireError("compression stage stored length %d, %d bytes" % (stored, len(rest)))
        rest = inflate(rest)
    if len(rest) < 28:
        raise WireError("body shorter than its head")
    message_id = struct.unpack_from("<I", rest, 4)[0]
    (length,) = struct.unpack_from("<i", rest, 24)
    if length < 0 or length > len(rest) - 28:
        raise WireError("data length %d beyond the body" % length)
    return message_id, rest[28:28 + length]


# --- chunks and wire packets ------------------------------------------------

def split_chunks(body, max_chunk=MAX_CHUNK):
    return [body[at:at + max_chunk] for at in range(0, len(body), max_chunk)]


def packet_crc(packet):
    """CRC-32 of the whole packet, length word included, with the CRC flag
    and CRC words as zero."""
    return zlib.crc32(packet[:12] + bytes(8) + packet[20:]) & 0xFFFFFFFF


def wire_packet(kind, counter, sequence, index, last, reply_wanted, chunk, crc=True):
    header = [kind, counter, 0, 0, 0, 0, sequence, index, 1 if last else 0, 0,
              1 if reply_wanted else 0, 0, 0]
    packet = bytearray(struct.pack("<I", 56 + len(chunk)) + struct.pack("<13I", *header)
                       + struct.pack("<I", len(chunk)) + chunk)
    if crc:
        struct.pack_into("<2I", packet, 12, 1, packet_crc(bytes(packet)))
    return bytes(packet)


def encode_message(message_id, data, sequence, first_counter, kind=KIND_MESSAGE,
                   reply_wanted=False, cipher_mode=MODE_AES, zip_mode=MODE_PLAIN,
                   crc=True, max_chunk=MAX_CHUNK, key=GAME_KEY):
    """The wire packets of one message; packet counters from first_counter."""
    chunks = split_chunks(build_body(message_id, data, cipher_mode, zip_mode, key), max_chunk)
    return [wire_packet(kind, first_counter + i, sequence, i + 1, i == len(chunks) - 1,
                        reply_wanted, c, crc)
            for i, c in enumerate(chunks)]


class Reassembler:
    """The receive rules for one connection: length, CRC and header checks,
    then message and reply reassembly.  feed() gives a list of events:
    ("message" | "reply", sequence, reply_wanted, id, data) or ("error", why)."""

    def __init__(self, key=GAME_KEY, max_chunk=MAX_CHUNK):
        self.key = key
        self.max_chunk = max_chunk
        self.buffer = b""
        self.lost = False
        self.message = None  # [sequence, reply_wanted, last index, chunks]
        self.expected_reply = 0
        self.reply = None    # [last index, chunks, reply_wanted]

    def expect_reply(self, sequence):
        self.expected_reply = sequence
        self.reply = None

    def feed(self, data):
        events = []
        if self.lost:
            return events
        self.buffer += data
        while len(self.buffer) >= 4:
            (length,) = struct.unpack_from("<I", self.buffer)
            if not 57 <= length <= self.max_chunk + 56:
                events.append(("error", "length %d" % length))
                self.buffer = b""
                self.lost = True
                break
            if len(self.buffer) < length + 4:
                break
            packet, self.buffer = self.buffer[:length + 4], self.buffer[length + 4:]
            why = self._packet(packet, events)
            if why:
                events.append(("error", why))
                break  # the rest waits for the next read
        return events

    def _packet(self, packet, events):
        words = struct.unpack_from("<13I", packet, 4)
        kind, crc_flag, crc = words[0], words[2], words[3]
        sequence, index, last, reply_wanted = words[6], words[7], words[8], words[10]
        (n,) = struct.unpack_from("<I", packet, 56)
        if crc_flag and packet_crc(packet) != crc:
            return "bad CRC"
        if kind not in (KIND_MESSAGE, KIND_REPLY):
            return "kind %d" % kind
        if not 0 < sequence < 0x80000000 or not 0 < index < 0x80000000:
            return "sequence %d index %d" % (sequence, index)
        if n != len(packet) - 60:
            return "chunk length %d" % n
        chunk = packet[60:]
        if kind == KIND_MESSAGE:
            return self._message_chunk(sequence, index, last, reply_wanted, chunk, events)
        return self._reply_chunk(sequence, index, last, reply_wanted, chunk, events)

    def _message_chunk(self, sequence, index, last, reply_wanted, chunk, events):
        m = self.message
        if m is None:
            if index != 1:
                return None
            m = self.message = [sequence, reply_wanted, 0, []]
        elif sequence != m[0] or index != m[2] + 1:
            self.message = None
            return None
        if sum(len(c) for c in m[3]) + len(chunk) > MAX_ASSEMBLED:
            self.message = None
            return "message over 16 MiB"
        m[2] = index
        m[3].append(chunk)
        if last:
            self.message = None
            self._deliver("message", m[0], m[1], m[3], events)
        return None

    def _reply_chunk(self, sequence, index, last, reply_wanted, chunk, events):
        if not self.expected_reply:
            return "no reply expected"
        if sequence < self.expected_reply:
            return None
        if sequence > self.expected_reply:
            self.expect_reply(0)
            return "reply ahead"
        r = self.reply or [0, [], reply_wanted]
        if index <= r[0]:
            return None
        if index > r[0] + 1:
            self.expect_reply(0)
            return "reply chunk skipped"
        if sum(len(c) for c in r[1]) + len(chunk) > MAX_ASSEMBLED:
            self.expect_reply(0)
            return "reply over 16 MiB"
        r[0] = index
        r[1].append(chunk)
        self.reply = r
        if last:
            self.expect_reply(0)
            self._deliver("reply", sequence, r[2], r[1], events)
        return None

    def _deliver(self, what, sequence, reply_wanted, chunks, events):
        try:
            message_id, data = parse_body(b"".join(chunks), self.key)
        except WireError:
            return  # nothing is delivered
        events.append((what, sequence, reply_wanted, message_id, data))


# --- command line -----------------------------------------------------------

def _selftest():
    key = bytes(range(16))
    enc = _aes(key).encryptor()
    block = enc.update(bytes.fromhex("00112233445566778899aabbccddeeff")) + enc.finalize()
    assert block.hex() == "69c4e0d86a7b0430d8cdb78070b4c55a", block.hex()
    assert zlib.crc32(b"123456789") == 0xCBF43926
    assert len(seal(GAME_KEY, bytes(32))) == 48 and len(seal(GAME_KEY, bytes(33))) == 48
    assert seal(GAME_KEY, bytes(32))[32:] == bytes(16)
    for zip_mode in (MODE_PLAIN, MODE_ZLIB):
        for cipher_mode in (MODE_PLAIN, MODE_AES):
            data = bytes(range(256)) * 40
            wire = b"".join(encode_message(7, data, 3, 1, cipher_mode=cipher_mode,
                                           zip_mode=zip_mode))
            events = Reassembler().feed(wire)
            assert events == [("message", 3, 0, 7, data)], events
    return 0


def _encode(spec_path, out_path):
    counter = 1
    wire = b""
    with open(spec_path) as spec:
        for line in spec:
            fields = line.split()
            if not fields:
                continue
            kind, sequence, reply_wanted, message_id, cipher, zipm, crc, max_chunk = (
                int(f, 0) for f in fields[:8])
            data = b"" if fields[8] == "-" else bytes.fromhex(fields[8])
            packets = encode_message(message_id, data, sequence, counter, kind=kind,
                                     reply_wanted=bool(reply_wanted), cipher_mode=cipher,
                                     zip_mode=zipm, crc=bool(crc), max_chunk=max_chunk)
            counter += len(packets)
            wire += b"".join(packets)
    with open(out_path, "wb") as out:
        out.write(wire)
    return 0


def _decode(in_path, out_path, expected_reply=0):
    with open(in_path, "rb") as f:
        wire = f.read()
    peer = Reassembler()
    peer.expect_reply(expected_reply)
    lines = []
    rest = wire
    while True:
        events = peer.feed(rest)
        rest = b""
        for e in events:
            if e[0] == "error":
                lines.append("error %s" % e[1])
            else:
                what, sequence, reply_wanted, message_id, data = e
                kind = KIND_MESSAGE if what == "message" else KIND_REPLY
                lines.append("%d %d %d %d %s" % (kind, sequence, reply_wanted, message_id,
                                                 data.hex() or "-"))
        # After a bad packet the next read goes on with what is buffered.
        if not events or events[-1][0] != "error" or peer.lost or not peer.buffer:
            break
    with open(out_path, "w") as out:
        out.write("".join(line + "\n" for line in lines))
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "selftest":
        return _selftest()
    if len(argv) == 4 and argv[1] == "encode":
        return _encode(argv[2], argv[3])
    if len(argv) in (4, 5) and argv[1] == "decode":
        return _decode(argv[2], argv[3], int(argv[4]) if len(argv) == 5 else 0)
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
