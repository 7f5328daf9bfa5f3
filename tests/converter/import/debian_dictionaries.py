#!/usr/bin/python3
"""Seven dictionaries Debian ships, imported with sendaki's default options and
read back with sendalo-lookup against the programs made for their formats:
a dictd of our own on a loopback port for the dictionary-server ones (asked
in its protocol), sdcv for the .ifo ones.

  debian_dictionaries.py check SENDAKI LOOKUP OUT_DIR [--samples N] [--seed S] [--only PACKAGE]
  debian_dictionaries.py fetch OUT_DIR      (prints: name, format, base path)

The packages are fetched with `apt-get download` into OUT_DIR/debs (kept there
for the next run) and unpacked with `dpkg -x`; nothing of them is committed.
For each dictionary, N entries sampled with a fixed seed, its named accented
and IPA headwords and a few more sampled from those that are not ASCII are
looked up in both. Exit 0: every dictionary matched; 1: some did not (a
summary per dictionary says which and shows the first differences); 77: apt
could not download a package or a tool is missing (a skip).
"""
import argparse
import collections
import concurrent.futures
import json
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import unicodedata

SKIP = 77


class Dictionary:
    def __init__(self, name, package, form, base, named):
        self.name, self.package, self.form, self.base, self.named = name, package, form, base, named


# The base path is the source without its extensions, inside the package.
DICTIONARIES = [
    Dictionary("English-Japanese", "dict-freedict-eng-jpn", "dictd", "usr/share/dictd/freedict-eng-jpn",
               ["père davids tit", "salé", "alfvén wave", "częstochowa", "dvořák", "a coruña"]),
    Dictionary("Japanese-English", "dict-freedict-jpn-eng", "dictd", "usr/share/dictd/freedict-jpn-eng",
               ["αヘリックス", "あいがけカレー"]),
    Dictionary("English-German", "dict-freedict-eng-deu", "dictd", "usr/share/dictd/freedict-eng-deu",
               ["père davids tit", "abacá"]),
    Dictionary("English (large)", "dict-gcide", "dictd", "usr/share/dictd/gcide", []),
    Dictionary("hacker's glossary", "dict-jargon", "dictd", "usr/share/dictd/jargon", []),
    Dictionary("Czech", "stardict-czech", "ifo", "usr/share/stardict/dic/czech-cizi",
               ["abbé", "abuzéř", "absorpční"]),
    # Typed in lower case: its headwords are capitals.
    Dictionary("French", "stardict-xmlittre", "ifo", "usr/share/stardict/dic/XMLittre", ["salé", "abaissé"]),
]

NON_ASCII_SAMPLES = 20
SHOWN_DIFFERENCES = 3
REFERENCE_TOOLS = ["apt-get", "dpkg", "dictd", "sdcv"]


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


# ---- fetching ----------------------------------------------------------------

def fetch(out, dictionaries):
    """Unpacks each package into OUT/root/PACKAGE; returns {package: root}."""
    debs = os.path.join(out, "debs")
    os.makedirs(debs, exist_ok=True)
    roots = {}
    for d in dictionaries:
        have = [f for f in os.listdir(debs) if f.startswith(d.package + "_") and f.endswith(".deb")]
        if not have:
            run = subprocess.run(["apt-get", "download", "-q", d.package], cwd=debs,
                                 capture_output=True, text=True)
            have = [f for f in os.listdir(debs) if f.startswith(d.package + "_") and f.endswith(".deb")]
            if run.returncode != 0 or not have:
                skip("apt-get download %s failed: %s" % (d.package, (run.stderr or run.stdout).strip()[-300:]))
        root = os.path.join(out, "root", d.package)
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        subprocess.run(["dpkg", "-x", os.path.join(debs, sorted(have)[-1]), root], check=True)
        roots[d.package] = root
    return roots


def source_file(root, d):
    base = os.path.join(root, d.base)
    main = base + (".index" if d.form == "dictd" else ".ifo")
    data = base + ".dict.dz" if os.path.exists(base + ".dict.dz") else base + ".dict"
    return main, data


# ---- the headwords of a source ------------------------------------------------

# Each source entry as (headword, where its definition is).

def dictd_headwords(index_path):
    words = []
    with open(index_path, "rb") as f:
        for line in f:
            word, _, place = line.rstrip(b"\r\n").partition(b"\t")
            if word.startswith(b"00-database-") or word.startswith(b"00database"):
                continue
            words.append((word, place))
    return words


def ifo_headwords(ifo_path):
    idx = ifo_path[:-4] + ".idx"
    offset_bytes = 4
    with open(ifo_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.strip() == "idxoffsetbits=64":
                offset_bytes = 8
    data = open(idx, "rb").read()
    words, i = [], 0
    while i < len(data):
        end = data.index(b"\0", i)
        words.append((data[i:end], data[end + 1:end + 1 + offset_bytes + 4]))
        i = end + 1 + offset_bytes + 4
    return words


def base_form(word):
    """The word without its accents: decomposed, the nonspacing marks dropped."""
    return unicodedata.normalize("NFC", "".join(
        c for c in unicodedata.normalize("NFD", word) if unicodedata.category(c) != "Mn"))


def lookup_key(word):
    """The look-up's rule for one headword: trailing blanks dropped, NFC,
    full case folding (accents count)."""
    return unicodedata.normalize("NFC", unicodedata.normalize("NFC", word.rstrip(" \t\r\n\v\f")).casefold())


# ---- the references -------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Dictd:
    """A dictd of the test's own: its own configuration, a loopback port, ended at exit."""

    def __init__(self, out, bases):
        self.dir = os.path.join(out, "dictd")
        os.makedirs(self.dir, exist_ok=True)
        self.port = free_port()
        conf = os.path.join(self.dir, "dictd.conf")
        with open(conf, "w") as f:
            f.write("global {\n  listen_to 127.0.0.1\n  port %d\n}\n" % self.port)
            f.write("access {\n  allow 127.0.0.1\n}\n")
            for name, (index, data) in bases.items():
                f.write('database %s {\n  data "%s"\n  index "%s"\n}\n' % (name, data, index))
        self.log = open(os.path.join(self.dir, "dictd.log"), "w")
        # Root's dictd reads the files as user dictd: they must be readable by all.
        self.process = subprocess.Popen(["dictd", "-c", conf, "--locale", "C.UTF-8", "-d", "nodetach"],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("dictd ended at start (exit %s), see %s" % (self.process.returncode, self.log.name))
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("dictd does not answer on port %d" % self.port)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def dictd_definitions(port, database, word):
    """What dictd gives for the word, one string per definition, asked in its
    own protocol (DEFINE). The dict client is not used: it breaks lines over
    about 4 KB (the German dictionary's lists of see-also words)."""
    quoted = '"%s"' % word.replace("\\", "\\\\").replace('"', '\\"')
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        # Both commands at once: waiting for each answer costs a delayed
        # acknowledgement (some 40 ms) a word.
        s.sendall(("DEFINE %s %s\r\nQUIT\r\n" % (database, quoted)).encode())
        reply = s.makefile("rb")

        def line():
            got = reply.readline()
            if not got:
                raise RuntimeError("dictd closed the connection asking for %r" % word)
            return got[:-2] if got.endswith(b"\r\n") else got.rstrip(b"\n")

        if not line().startswith(b"220"):
            raise RuntimeError("dictd did not greet")
        status = line()
        definitions = []
        if status.startswith(b"150"):
            while True:
                status = line()
                if status.startswith(b"250"):
                    break
                if not status.startswith(b"151"):
                    raise RuntimeError("dictd %r: %r" % (word, status))
                text = []
                while (got := line()) != b".":
                    text.append((got[1:] if got.startswith(b"..") else got).decode("utf-8", errors="replace"))
                definitions.append("\n".join(text))
        elif not status.startswith(b"552"):  # 552: no match
            raise RuntimeError("dictd %r: %r" % (word, status))
    return definitions


def sdcv_definitions(data_dir, spellings, env):
    """What sdcv prints for each exact spelling of the word (its search is
    exact per spelling); its Pango markup is already plain text."""
    definitions = []
    decoder = json.JSONDecoder()
    for spelling in spellings:
        # After "--" it may also answer for "--" itself: every answer is read.
        words = ["--", spelling] if spelling.startswith("-") else [spelling]
        run = subprocess.run(["sdcv", "-n", "-x", "-e", "-j", "-2", data_dir, *words],
                             capture_output=True, env=env)
        if run.returncode not in (0, 2):
            raise RuntimeError("sdcv %r: exit %d" % (spelling, run.returncode))
        text, at = run.stdout.decode("utf-8", errors="replace"), 0
        while True:
            while at < len(text) and text[at].isspace():
                at += 1
            if at == len(text):
                break
            items, at = decoder.raw_decode(text, at)
            definitions += [item.get("definition", "") for item in items if item.get("word") == spelling]
    return definitions


# ---- the documented clean-ups ------------------------------------------------
# As the README states them for dictionary-server definitions, written here
# afresh from its words so that the import is held to what it says.

# Blanks are spaces and tabs: a no-break space is part of the text, and of
# the word it stands in.
BLANKS = " \t"


def is_blank(line):
    return line.strip(BLANKS) == ""


def indent(line):
    return len(line) - len(line.lstrip(BLANKS))


def letters_and_digits(text):
    return "".join(c for c in text.casefold() if c.isalnum())


def repeated_headword_lines(lines, headword):
    """How many first lines (up to a blank one) only repeat the headword,
    compared by their letters and digits, small and capital alike."""
    wanted, have = letters_and_digits(headword), ""
    if not wanted:
        return 0
    for n, line in enumerate(lines):
        if is_blank(line):
            return 0
        have += letters_and_digits(line)
        if have == wanted:
            return n + 1
        if not wanted.startswith(have):
            return 0
    return 0


def starts_item(line):
    """A list marker: 1. 2) (a) [3] - * • #."""
    s = line.lstrip(" \t")
    if s.startswith("•"):
        return True
    if s[:1] in ("-", "*", "#"):
        return s[1:2] in ("", " ")
    for opening, closing in (("(", ")"), ("[", "]")):
        if s.startswith(opening):
            end = s.find(closing)
            return 1 < end <= 4 and all(c.isascii() and c.isalnum() for c in s[1:end])
    digits = len(s) - len(s.lstrip("0123456789"))
    return 0 < digits <= 4 and s[digits:digits + 1] in (".", ")") and s[digits + 1:digits + 2] in ("", " ")


def in_columns(line):
    """A run of three spaces between words, as in tables and diagrams, other
    than before a closing attribution --Name."""
    text = line.strip(BLANKS)
    runs = list(re.finditer(r"(?<=\S) {3,}(?=\S)", text))
    if not runs:
        return False
    last = runs[-1]
    return len(runs) > 1 or not text[last.end():].startswith("--")


def begins_with_headword(line, headword):
    """The headword's words, by their letters and digits, begin the line."""
    words = lambda t: [w for w in (letters_and_digits(x) for x in re.split("[" + BLANKS + "]+", t)) if w]
    wanted = words(headword)
    return bool(wanted) and words(line)[:len(wanted)] == wanted


def joined_lines(lines, headword=""):
    """A line joins the line before it, with one space, where the source broke
    a paragraph at its width: the definition has a line of 60 characters or
    more (its width is its longest line); the line before is more than half
    that width; the line's first word would not have fitted after it within
    the width; the line begins with no list marker; neither line is laid out in
    columns; and it has the indentation of the line before, or one at most 8
    columns more or less when the line before begins a block (at the start,
    after a blank line, with a list marker, or indented otherwise than the line
    before it) and was not itself joined to the line before it; the first line,
    when it begins with the headword, only by a line indented under it."""
    lines = [l.rstrip(BLANKS + "\r") for l in lines]
    width = max((len(l) for l in lines), default=0)
    out, joined_before = [], False
    for n, line in enumerate(lines):
        before = lines[n - 1] if n > 0 else None
        joins = False
        if width >= 60 and before is not None and not is_blank(before) and not is_blank(line) \
                and not starts_item(line) and not in_columns(line) and not in_columns(before):
            first_word = re.split("[ \t]", line.lstrip(BLANKS))[0]
            begins = not joined_before and (n == 1 or is_blank(lines[n - 2]) or starts_item(before)
                                            or indent(before) != indent(lines[n - 2]))
            joins = (2 * len(before) > width and len(before) + 1 + len(first_word) > width and
                     (indent(line) == indent(before) or (begins and abs(indent(line) - indent(before)) <= 8)) and
                     not (n == 1 and begins_with_headword(before, headword) and indent(line) <= indent(before)))
        if joins:
            out[-1] = out[-1] + " " + line.lstrip(BLANKS)
        else:
            out.append(line)
        joined_before = joins
    return out


def trimmed(lines):
    lines = [l.rstrip(BLANKS + "\r") for l in lines]
    while lines and lines[0] == "":
        lines.pop(0)
    while lines and lines[-1] == "":
        lines.pop()
    return "\n".join(lines)


def cleaned_dictd(headword, text):
    lines = text.split("\n")
    while lines and is_blank(lines[0]):
        lines.pop(0)
    del lines[:repeated_headword_lines(lines, headword)]
    return trimmed(joined_lines(lines, headword))


def cleaned_ifo(text):
    return trimmed(text.split("\n"))


def lookup_definition(text):
    """The look-up's entry without its headword line, compared as the
    references are (trailing blanks of a line and outer blank lines aside)."""
    return trimmed(text.split("\n")[1:])


# ---- one dictionary ---------------------------------------------------------------

class Result:
    def __init__(self, d):
        self.d = d
        self.source_entries = 0
        self.imported = False
        self.import_message = ""
        self.entries = None
        self.checked = 0
        self.matched = 0
        self.named = []        # (word, verdict)
        self.unaccented = []   # (word typed without its accents, verdict)
        self.non_ascii = [0, 0]  # checked, matched
        self.differences = []  # (word, reason, reference, lookup)

    @property
    def ok(self):
        return (self.imported and self.checked > 0 and self.matched == self.checked
                and all(v == "same" for _, v in self.named)
                and all(v.startswith("finds") for _, v in self.unaccented)
                and self.non_ascii[0] == self.non_ascii[1])


def sample_words(d, words, samples, seed):
    rng = random.Random("%s/%s" % (seed, d.package))
    usable = sorted({w for w in words if w.strip()})
    decoded = []
    for w in usable:
        try:
            decoded.append(w.decode("utf-8"))
        except UnicodeDecodeError:
            pass
    chosen = rng.sample(decoded, min(samples, len(decoded)))
    others = sorted(set(decoded) - set(chosen))
    non_ascii = [w for w in others if not w.isascii()]
    extra = rng.sample(non_ascii, min(NON_ASCII_SAMPLES, len(non_ascii)))
    return chosen, extra


def lookup_all(lookup, data, words, env, options=()):
    """sendalo-lookup's JSON answer for each word, the words read from a pipe."""
    feed = "".join(w + "\n" for w in words).encode()
    run = subprocess.run([lookup, "--json", *options, "-", data], input=feed, capture_output=True, env=env)
    answers = [json.loads(line) for line in run.stdout.decode("utf-8", errors="replace").splitlines() if line]
    if len(answers) != len(words):
        said = [l for l in run.stderr.decode(errors="replace").splitlines() if l.strip()]
        raise RuntimeError("sendalo-lookup %s gave %d answers for %d words (exit %d): %s" %
                           (" ".join(options), len(answers), len(words), run.returncode, said[0] if said else ""))
    return answers


def lookup_printed(lookup, data, words, env):
    """What sendalo-lookup prints for each word read from a pipe: the part
    after its `== WORD ==` line."""
    feed = "".join(w + "\n" for w in words).encode()
    run = subprocess.run([lookup, "-", data], input=feed, capture_output=True, env=env)
    text = run.stdout.decode("utf-8", errors="replace")
    heads = ["== %s ==\n" % w for w in words]
    starts, at = [], 0
    for head in heads:
        at = text.find(head, at)
        if at < 0:
            raise RuntimeError("sendalo-lookup printed no line %r" % head.strip())
        starts.append(at)
        at += len(head)
    ends = starts[1:] + [len(text)]
    return [text[start + len(head):end] for head, start, end in zip(heads, starts, ends)]


def check_dictionary(d, root, programs, out, dictd, env, samples, seed, import_options):
    r = Result(d)
    main, data = source_file(root, d)
    entries = dictd_headwords(main) if d.form == "dictd" else ifo_headwords(main)
    words = [w for w, _ in entries]
    r.source_entries = len(entries)
    # The entries that one look-up finds: their number, their spellings, and
    # how many of them point at the definition of another, which dictd gives
    # once.
    groups = {}
    for w, place in entries:
        try:
            text = w.decode("utf-8")
        except UnicodeDecodeError:
            continue
        group = groups.setdefault(lookup_key(text), [0, set(), set()])
        group[0] += 1
        group[1].add(text)
        group[2].add(place)

    target = os.path.join(out, "imported", d.package)
    os.makedirs(target, exist_ok=True)
    sdd, sdx = os.path.join(target, "dict.sdd"), os.path.join(target, "dict.sdx")
    for f in (sdd, sdx):
        if os.path.exists(f):
            os.remove(f)
    run = subprocess.run([programs[0], "import", main, "--data", sdd, "--index", sdx] + import_options,
                         capture_output=True, env=env)
    message = [l for l in (run.stdout + run.stderr).decode("utf-8", errors="replace").strip().splitlines()
               if l.strip() and l != "파일변환을 시작합니다."]
    r.imported = run.returncode == 0 and os.path.exists(sdd) and os.path.exists(sdx)
    r.import_message = (message[-1] if r.imported else " / ".join(message[:3]))[:300] if message else ""
    if not r.imported:
        return r

    chosen, extra = sample_words(d, words, samples, seed)
    named = [w for w in d.named]
    # Typed as a user types them: without the blanks a source leaves after some.
    chosen = [w.rstrip(BLANKS) for w in chosen]
    extra = [w.rstrip(BLANKS) for w in extra]
    queries = chosen + extra + named
    answers = lookup_all(programs[1], sdd, queries, env)
    printed = lookup_printed(programs[1], sdd, queries, env)
    if answers:
        r.entries = answers[0].get("entries")

    def reference(word):
        spellings = sorted(groups.get(lookup_key(word), [0, {word}])[1])
        if d.form == "dictd":
            # Each spelling asked for (dictd may not take "Word" for "word "),
            # a definition that several give counted once.
            merged = collections.Counter()
            for spelling in spellings:
                merged |= collections.Counter(cleaned_dictd(spelling, t)
                                              for t in dictd_definitions(dictd.port, d.package, spelling))
            return list(merged.elements())
        return [cleaned_ifo(t) for t in sdcv_definitions(os.path.dirname(main), spellings, env)]

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        references = list(pool.map(reference, queries))

    for i, (word, answer, ref, shown) in enumerate(zip(queries, answers, references, printed)):
        matches = answer.get("matches") or ([answer] if answer.get("found") else [])
        got = [lookup_definition(m.get("text", "")) for m in matches]
        # The JSON is compared; the printed entries, a blank line between them, must be the same.
        as_printed = "\n\n".join(m.get("text", "").rstrip("\n") for m in matches)
        group = groups.get(lookup_key(word), [0, set(), set()])
        expected_count, repeated = group[0], group[0] - len(group[2])
        reason = None
        if not ref:
            reason = "the reference finds nothing"
        elif not got:
            reason = "not found"
        else:
            left, surplus = list(ref), []
            for g in got:
                if g in left:
                    left.remove(g)
                else:
                    surplus.append(g)
            if len(surplus) > repeated or any(g not in ref for g in surplus):
                reason = "text differs"
            if reason is None and len(got) != expected_count:
                reason = "%d entries, the source has %d" % (len(got), expected_count)
            if reason is None and shown.rstrip("\n") != as_printed:
                reason = "printed otherwise than in its JSON"
        same = reason is None
        if i < len(chosen):
            r.checked += 1
            r.matched += same
        elif i < len(chosen) + len(extra):
            r.non_ascii[0] += 1
            r.non_ascii[1] += same
        else:
            r.named.append((word, "same" if same else reason))
        if not same and len(r.differences) < SHOWN_DIFFERENCES:
            r.differences.append((word, reason, ref, got))

    # The accent-insensitive option: the named headwords typed without their accents.
    accented = [w for w in named if base_form(w) != w]
    if accented:
        try:
            answers = lookup_all(programs[1], sdd, [base_form(w) for w in accented], env, ["--ignore-accents"])
        except RuntimeError as e:
            answers = [{"error": str(e)}] * len(accented)
        for word, answer in zip(accented, answers):
            matches = answer.get("matches") or ([answer] if answer.get("found") else [])
            found = any(lookup_key(m.get("headword", "")) == lookup_key(word) for m in matches)
            r.unaccented.append((base_form(word), "finds %r" % word if found else
                                 "does not find %r%s" % (word, ": " + answer["error"][:200] if "error" in answer else "")))
    return r


# ---- the report ---------------------------------------------------------------------

def first_difference(a, b):
    """The first line where the two differ, with a stretch around the first
    differing character of it."""
    la, lb = a.split("\n"), b.split("\n")
    for n in range(max(len(la), len(lb))):
        x = la[n] if n < len(la) else "(end)"
        y = lb[n] if n < len(lb) else "(end)"
        if x != y:
            c = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
            start = max(0, c - 40)
            return n + 1, c + 1, x[start:c + 80], y[start:c + 80]
    return None


def report(r):
    d = r.d
    print("== %s (%s, %s): %d source entries" % (d.name, d.package, os.path.basename(d.base), r.source_entries))
    if not r.imported:
        print("   import: FAILED: %s" % r.import_message)
        print("   verdict: NOT IMPORTED")
        return
    print("   import: done, %s entries in the dictionary; sendaki: %s" % (r.entries, r.import_message))
    print("   sample: %d of %d entries as the reference prints them" % (r.matched, r.checked))
    print("   non-ASCII headwords: %d of %d as the reference" % (r.non_ascii[1], r.non_ascii[0]))
    for word, verdict in r.named:
        print("   named %r: %s" % (word, verdict))
    for word, verdict in r.unaccented:
        print("   --ignore-accents %r: %s" % (word, verdict))
    for word, reason, ref, got in r.differences:
        print("   - %r: %s" % (word, reason))
        if ref and got:
            diff = first_difference(ref[0], got[0])
            if diff:
                print("       line %d, column %d, reference: %r" % diff[:3])
                print("       line %d, column %d, look-up:   %r" % (diff[0], diff[1], diff[3]))
    print("   verdict: %s" % ("as the reference" if r.ok else "DIFFERS"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["check", "fetch"])
    parser.add_argument("dirs", nargs="+", metavar="PATH")
    parser.add_argument("--samples", type=int, default=300)
    parser.add_argument("--seed", default="24")
    parser.add_argument("--only", action="append", help="a package name; may be repeated")
    parser.add_argument("--import-option", action="append", default=[],
                        help="an option added to sendaki import, to try the checks on an older build")
    args = parser.parse_args()
    chosen = [d for d in DICTIONARIES if not args.only or d.package in args.only]
    tools = ["apt-get", "dpkg"] if args.mode == "fetch" else REFERENCE_TOOLS
    for tool in tools:
        if shutil.which(tool) is None:
            skip("%s is not installed" % tool)

    if args.mode == "fetch":
        out = os.path.abspath(args.dirs[0])
        roots = fetch(out, chosen)
        for d in chosen:
            main_file, data = source_file(roots[d.package], d)
            print("%s\t%s\t%s\t%s" % (d.name, d.form, main_file, data))
        return 0

    if len(args.dirs) != 3:
        parser.error("check needs SENDAKI LOOKUP OUT_DIR")
    programs = [os.path.abspath(p) for p in args.dirs[:2]]
    out = os.path.abspath(args.dirs[2])
    os.makedirs(out, exist_ok=True)
    os.chmod(out, 0o755)
    roots = fetch(out, chosen)
    home = os.path.join(out, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, LC_ALL="C.UTF-8", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), SENDALO_INI=os.path.join(home, "sendalo.ini"))
    bases = {d.package: source_file(roots[d.package], d) for d in chosen if d.form == "dictd"}
    dictd = Dictd(out, bases) if bases else None
    started = time.time()
    try:
        results = [check_dictionary(d, roots[d.package], programs, out, dictd, env, args.samples, args.seed,
                                   args.import_option)
                   for d in chosen]
    finally:
        if dictd:
            dictd.stop()
    for r in results:
        report(r)
    good = sum(r.ok for r in results)
    print("summary: %d of %d dictionaries as their references (%d s)" % (good, len(results), time.time() - started))
    return 0 if good == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
