#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/.

The seeds are tiny dictionaries, texts and settings files made here; run it
again after changing the input layout of a target."""
import gzip
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def cp949(s):
    return s.encode("cp949")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def headword_offsets(text):
    """(offset, key) of every headword line: LF-ended, first non-blank after blanks."""
    out, pos, expect = [], 0, True
    for line in text.splitlines(keepends=True):
        if not line.endswith(b"\n"):
            break
        blank = all(b in b"\t\n\x0b\x0c\r " for b in line)
        if blank:
            expect = True
        elif expect:
            out.append((pos, line.rstrip(b"\t\n\x0b\x0c\r ")))
            expect = False
        pos += len(line)
    return out


def index_of(offsets):
    return b"".join(struct.pack("<I", o) for o in offsets)


def reader_seed(flags, word, text, index):
    return bytes([flags]) + struct.pack("<H", len(text)) + bytes([len(word)]) + word + text + index


DICT = cp949("apple\nfruit\n\nBanana\nyellow\r\n\r\n가나\n첫 낱말\n\n\n한글\n글자\n\n")
LONG = cp949("긴항목\n" + "가나다라마바사 " * 150 + "\n\nnext\n")


def sorted_index(text):
    entries = headword_offsets(text)
    entries.sort(key=lambda e: e[1].lower())
    return index_of(o for o, _ in entries)


def main():
    # reader: [flags][data length LE16][word length][word][text][index]
    write("reader", "sound-dictionary", reader_seed(2, b"banana", DICT, sorted_index(DICT)))
    write("reader", "index-past-the-end", reader_seed(0, cp949("한글"), DICT, index_of([5, 900, 0xFFFFFFFF, 40])))
    write("reader", "no-line-feed-one-byte-index", reader_seed(0, b"x", b"one line without an end", b"\x01"))
    write("reader", "all-at-last-byte", reader_seed(0, b"z", DICT, index_of([len(DICT) - 1] * 6) + b"\x02\x03"))
    write("reader", "long-entry", reader_seed(1, cp949("긴항목"), LONG, index_of([0, 19, 3000])))
    write("reader", "empty", b"")
    # an entry without an end mark, longer than the bounds the target reads with
    no_end = b"a" + cp949("가") * 2600
    write("reader", "no-end-mark-long", reader_seed(0, b"a", no_end, index_of([0, 1, 4000])))
    # an index longer than one block of the whole-index check, some records past the end
    write("reader", "index-of-many-blocks", reader_seed(1, b"m", DICT, index_of(i * 7 for i in range(17000))))

    # converter: the source text itself
    write("converter", "dictionary", DICT)
    write("converter", "crlf-and-long-headword", b"\r\n  lead spaces\r\n" + b"w" * 40 + b"\r\nbody\r\n \t\r\nlast line")
    write("converter", "no-line-feed", b"just one line")
    write("converter", "hangul-and-zero", cp949("가\x00나\n뜻\n\nA\nb\n\na\n"))
    write("converter", "empty", b"")
    # a headword line across the 4096-byte read blocks
    write("converter", "across-a-block", b"a\n" + b"b" * 4080 + b"\n\nhead across the block\nbody\n\nend\n")
    # a headword line longer than the converter's 30000-byte line buffer
    write("converter", "longer-than-the-line-buffer", b"\n" + cp949("가") * 15010 + b" \r\nbody\n\nnext\n")

    # settings: the settings file itself (UTF-16 LE)
    def u16(s):
        return s.encode("utf-16-le")
    write("settings", "dictionaries", u16("[DIC_INFO]\nDIC_COUNT=2\nDIC0=영어,/home/me/dic,english.sdx,english.sdd\n"
                                         "DIC1=국어,/home/me/dic,korean.sdx,korean.sdd\n[FONT_INFO]\nFACE=나눔고딕\nSIZE=12\n"))
    write("settings", "bom-crlf-odd", b"\xff\xfe" + u16("[a]\r\nk = v \r\n\r\n[b]\r\nno value\r\n[a]\r\nk2=x=y\r\n") + b"\x00")
    write("settings", "before-any-section", u16("stray=1\n[]\nlost=2\n[ s ]\n=empty key\n"))
    write("settings", "empty", b"")

    # lookup: [argument bytes LE16][arguments, NUL-separated][data length LE16][text][index]
    # "@D" is the data file, "@M" a missing file, "@F" a folder.
    def lookup_seed(args, text, index):
        a = b"\0".join(args)
        return struct.pack("<H", len(a)) + a + struct.pack("<H", len(text)) + text + index
    good = sorted_index(DICT)
    write("lookup", "found", lookup_seed(["가나".encode(), b"@D"], DICT, good))
    write("lookup", "found-json-list", lookup_seed([b"--json", b"--list", b"3", b"apple", b"@D"], DICT, good))
    write("lookup", "absent-json", lookup_seed([b"--json", b"cherry", b"@D"], DICT, good))
    write("lookup", "list-equals", lookup_seed([b"--list=2", b"--", b"--json", b"@D"], DICT, good))
    write("lookup", "damaged-index", lookup_seed([b"--json", b"apple", b"@D"], DICT, index_of([0, 9999]) + b"\x00"))
    write("lookup", "not-utf8-word", lookup_seed([b"\xff\xfe", b"@D"], DICT, good))
    write("lookup", "missing-and-folder", lookup_seed([b"--json", b"a", b"@M"], DICT, good))
    write("lookup", "folder", lookup_seed([b"a", b"@F"], DICT, good))
    write("lookup", "usage", lookup_seed([b"--list", b"x", b"--bogus"], b"", b""))
    # damage met part way through a list: the last entry points past the end,
    # or at bytes that are no code page 949 text
    past_last = good[:-4] + index_of([9999])
    write("lookup", "list-damaged-part-way-json",
          lookup_seed([b"--json", b"--list", b"100", b"apple", b"@D"], DICT, past_last))
    write("lookup", "list-damaged-part-way", lookup_seed([b"--list", b"100", b"apple", b"@D"], DICT, past_last))
    not_text = DICT + b"\xff\xff\n\n"
    write("lookup", "list-not-text-part-way-json",
          lookup_seed([b"--json", b"--list", b"100", b"apple", b"@D"], not_text, good[:-4] + index_of([len(DICT)])))
    # several entries of one headword, prefixes, words from standard input,
    # and the registered dictionaries (none are)
    twice = DICT + cp949("apple\nagain\n\n")
    write("lookup", "matches-json", lookup_seed([b"--json", b"APPLE", b"@D"], twice, sorted_index(twice)))
    write("lookup", "prefix-json", lookup_seed([b"--json", b"--list", b"1", b"a*", b"@D"], twice, sorted_index(twice)))
    write("lookup", "prefix-absent", lookup_seed([cp949("나*").decode("cp949").encode(), b"@D"], DICT, good))
    write("lookup", "words-from-input", lookup_seed([b"-", b"@D"], DICT, good))
    write("lookup", "use-unregistered-json", lookup_seed([b"--json", b"-u", cp949("국어").decode("cp949").encode(), b"a"], b"", b""))
    write("lookup", "list-dicts-json", lookup_seed([b"-l", b"--json"], b"", b""))

    # import: [format byte][files cut at "@@@@"]: a list; .ifo, .idx, .dict;
    # .index, .dict (a .dict starting as gzip does is a .dict.dz)
    def be32(n):
        return struct.pack(">I", n)

    def ifo_seed(entries, sequence="m", flags=1, bits64=False, packing=None):
        idx, dict_ = b"", b""
        for head, field in entries:
            idx += head.encode() + b"\0" + (be32(0) if bits64 else b"") + be32(len(dict_)) + be32(len(field))
            dict_ += field
        ifo = "signature\nversion=%s\nwordcount=%d\nidxfilesize=%d\n" % ("3.0.0" if bits64 else "2.4.2", len(entries), len(idx))
        if bits64:
            ifo += "idxoffsetbits=64\n"
        if sequence:
            ifo += "sametypesequence=%s\n" % sequence
        return bytes([flags]) + ifo.encode() + b"@@@@" + idx + b"@@@@" + (packing(dict_) if packing else dict_)

    def b64(n):
        digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
        out = ""
        while True:
            out = digits[n % 64] + out
            n //= 64
            if n == 0:
                return out

    def index_seed(entries, flags=2, packing=None):
        index, dict_ = "", b""
        for head, definition in [("00-database-info", b"about\n")] + entries:
            index += "%s\t%s\t%s\n" % (head, b64(len(dict_)), b64(len(definition)))
            dict_ += definition
        return bytes([flags]) + index.encode() + b"@@@@" + (packing(dict_) if packing else dict_)

    def chunked_gzip(data, chunk=16):
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        pieces = []
        for at in range(0, max(len(data), 1), chunk):
            last = at + chunk >= len(data)
            pieces.append(c.compress(data[at:at + chunk]) + c.flush(zlib.Z_FINISH if last else zlib.Z_FULL_FLUSH))
        extra = b"RA" + struct.pack("<HHHH", 6 + 2 * len(pieces), 1, chunk, len(pieces))
        extra += b"".join(struct.pack("<H", len(p)) for p in pieces)
        head = b"\x1f\x8b\x08\x04\0\0\0\0\x02\x03" + struct.pack("<H", len(extra)) + extra
        return head + b"".join(pieces) + struct.pack("<II", zlib.crc32(data), len(data))

    words = [("나무", "tree\nwood".encode()), ("漢字", "한자 😀".encode()), ("apple", b"a fruit\n\nred")]
    write("import", "list", b"\0" + "나무\ttree\\nwood\n漢字\t한자\\t\\\\ 😀\n\napple\ta fruit\n".encode())
    write("import", "list-cp949", b"\x80" + cp949("나무\t나무\\n뜻\n") + b"no tab\n")
    write("import", "ifo-plain", ifo_seed(words))
    write("import", "ifo-markup-64-chunked",
          ifo_seed([("a", b"t\0<b>bold</b><br>&lt;&#xD55C;&gt;"), ("b\nc", b"x\0y")], "th", 4, True, chunked_gzip))
    write("import", "ifo-kinds-in-fields", ifo_seed([("w", b"mtext\0Wabc"), ("v", b"hx<i>y</i>\0")], ""))
    write("import", "index-plain", index_seed(words))
    write("import", "index-chunked", index_seed(words, 2, chunked_gzip))
    write("import", "index-gzip", index_seed(words, 0x82, lambda d: gzip.compress(d, mtime=0)))
    write("import", "index-bad-offset", b"\2word\tZZZZ\tB\n@@@@x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
