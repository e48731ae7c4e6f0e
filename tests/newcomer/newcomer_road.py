#!/usr/bin/env python3
"""The road a newcomer takes with the three programs, played in a folder of its own.

vexl-print makes a machine in a fresh folder and refuses folders it did not
make without removing anything, prints a job, and vexl-dump draws the job's
pages as PNGs that are white where the page is empty and dark where the
document drew. vexl-sheet opens the document sheet as an application does,
changes settings through its controls, and hands back a DEVMODE that
vexl-print prints with. Every bad input gets one line on standard error and
a non-zero exit.

    newcomer_road.py VEXL_PRINT VEXL_DUMP VEXL_SHEET
"""
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

VEXL_PRINT = VEXL_DUMP = VEXL_SHEET = ""


def run(*args, stdin=subprocess.DEVNULL, env=None):
    return subprocess.run(list(args), stdin=stdin, capture_output=True, text=True, env=env, timeout=100)


def read_png(path):
    """Width, height and rows of an 8-bit RGB PNG, each row its bytes r, g, b, r, ... (see pixel)."""
    data = read(path, "rb")
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour_type, interlace) == (8, 2, 0), "an 8-bit RGB picture"
        elif kind == b"IDAT":
            idat += body
    raw, stride, rows, previous, at = zlib.decompress(idat), width * 3, [], bytearray(width * 3), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if kind == 2:
            # Most rows repeat the row above: only the bytes that differ are added.
            changes, line = line, bytearray(previous)
            for run in re.finditer(rb"[^\x00]+", changes):
                for x in range(run.start(), run.end()):
                    line[x] = (line[x] + changes[x]) & 255
            kind = 0
        for x in range(stride if kind else 0):
            a = line[x - 3] if x >= 3 else 0
            b = previous[x]
            c = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def pixel(rows, x, y):
    """The (r, g, b) of the pixel at column x of row y."""
    return tuple(rows[y][3 * x:3 * x + 3])


def read(path, mode="r"):
    with open(path, mode) as file:
        return file.read()


def luminance(pixel):
    r, g, b = pixel
    return (299 * r + 587 * g + 114 * b) // 1000


class NewcomerRoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vexl-newcomer-")
        cls.machine = os.path.join(cls.folder, "machine")
        setup = run(VEXL_PRINT, "setup", cls.machine)
        assert setup.returncode == 0, setup.stderr
        printed = run(VEXL_PRINT, "print", cls.machine, "1", "vector")
        assert printed.returncode == 0, printed.stdout + printed.stderr
        cls.job = printed.stdout.splitlines()[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def refused(self, result, words, code=None):
        """One line on standard error holding the words, and a non-zero exit."""
        self.assertNotEqual(result.returncode, 0, result.stdout)
        if code is not None:
            self.assertEqual(result.returncode, code, result.stderr)
        lines = result.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        for word in words:
            self.assertIn(word, lines[0])

    # ---- vexl-print ----

    def test_setup_makes_a_machine_in_a_fresh_folder_and_again_in_its_own(self):
        self.assertTrue(os.path.isfile(os.path.join(self.machine, "machine.profile")))
        self.assertTrue(os.path.isfile(self.job), self.job)
        again = run(VEXL_PRINT, "setup", self.machine)
        self.assertEqual(again.returncode, 0, again.stderr)

    def test_setup_refuses_what_it_did_not_make_and_removes_nothing(self):
        full = os.path.join(self.folder, "full")
        os.makedirs(os.path.join(full, "kept"))
        with open(os.path.join(full, "letter.txt"), "w") as letter:
            letter.write("mine")
        plain = os.path.join(self.folder, "plain.txt")
        with open(plain, "w") as text:
            text.write("mine too")
        for target, words in ((full, ["not empty", "nothing was removed"]), (plain, ["not a folder"])):
            with self.subTest(target=os.path.basename(target)):
                self.refused(run(VEXL_PRINT, "setup", target), words, code=2)
        self.assertEqual(read(os.path.join(full, "letter.txt")), "mine")
        self.assertTrue(os.path.isdir(os.path.join(full, "kept")))
        self.assertEqual(read(plain), "mine too")
        # The current folder, when it is not empty, is refused as well.
        self.refused(subprocess.run([VEXL_PRINT, "setup", "."], cwd=full, capture_output=True, text=True), ["not empty"])
        self.assertTrue(os.path.isfile(os.path.join(full, "letter.txt")))

    def user_files(self, machine):
        """Files a person keeps in a machine: beside the drive, among their documents, in a folder of their
        own on the drive, and in the folders setup made (Windows, the driver folder and the spool folder)."""
        return {os.path.join(machine, *parts): "mine " + "/".join(parts) for parts in (
            ("notes.txt",), ("C", "Users", "user", "Documents", "letter.txt"), ("C", "photos", "cat.txt"),
            ("C", "WINDOWS", "picture.bmp"), ("C", "WINDOWS", "system32", "spool", "drivers", "w32x86", "3", "my.ini"),
            ("C", "standin", "spool", "kept-job.bin"))}

    def put(self, files):
        for path, text in files.items():
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)

    def assert_kept(self, files):
        for path, text in files.items():
            self.assertTrue(os.path.isfile(path), path)
            self.assertEqual(read(path), text, path)

    def test_setup_of_its_own_machine_keeps_the_users_files(self):
        own = os.path.join(self.folder, "own")
        self.assertEqual(run(VEXL_PRINT, "setup", own).returncode, 0)
        files = self.user_files(own)
        self.put(files)
        printed = run(VEXL_PRINT, "print", own, "5")
        self.assertEqual(printed.returncode, 0, printed.stderr)
        again = run(VEXL_PRINT, "setup", own)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assert_kept(files)
        # A job that print wrote is the user's too; the printer is made anew.
        self.assertTrue(os.path.isfile(printed.stdout.splitlines()[0]))
        self.assertEqual(run(VEXL_PRINT, "capabilities", own).returncode, 0)
        # What setup made is listed file by file, never a whole folder.
        marker = read(os.path.join(own, ".vexl-print-machine"))
        self.assertIn("file: C/WINDOWS/system32/spool/drivers/w32x86/3/TZ16E100.DLL", marker)
        self.assertNotIn("file: C/WINDOWS\n", marker)
        self.assertTrue(marker.endswith("done\n"), marker)
        # The markers of earlier vexl-prints (the first listed whole trees,
        # the one before nothing) and one of a setup cut short (its title
        # alone, or nothing at all): the machine is made anew, every file of
        # the user stays.
        for text in ("A machine made by vexl-print setup; setup may empty this folder again.\n",
                     "A machine made by vexl-print setup; setup may remove again what it lists below.\n"
                     "made: C/WINDOWS\nmade: C/standin\nmade: registry\n",
                     "A machine made by vexl-print setup; setup may remove again what it lists below.\n",
                     ""):
            with self.subTest(marker=text[:60]):
                with open(os.path.join(own, ".vexl-print-machine"), "w") as out:
                    out.write(text)
                result = run(VEXL_PRINT, "setup", own)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assert_kept(files)
                self.assertEqual(run(VEXL_PRINT, "capabilities", own).returncode, 0)
        # A marker that is not setup's is refused, and nothing goes.
        with open(os.path.join(own, ".vexl-print-machine"), "w") as out:
            out.write("my own notes\n")
        self.refused(run(VEXL_PRINT, "setup", own), ["nothing was removed", "start afresh"], code=2)
        self.assertTrue(os.path.isfile(os.path.join(own, "machine.profile")))
        self.assert_kept(files)

    def test_a_setup_cut_short_at_any_moment_is_followed_by_one_that_works(self):
        cut = os.path.join(self.folder, "cut")
        self.assertEqual(run(VEXL_PRINT, "setup", cut).returncode, 0)
        files = self.user_files(cut)
        self.put(files)
        for delay in (0.02, 0.08, 0.12, 0.15, 0.18, 0.3, 0.6):
            with self.subTest(delay=delay):
                setup = subprocess.Popen([VEXL_PRINT, "setup", cut], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                try:
                    setup.wait(timeout=delay)
                except subprocess.TimeoutExpired:
                    setup.send_signal(2)
                    setup.wait(timeout=60)
                again = run(VEXL_PRINT, "setup", cut)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assert_kept(files)
                self.assertEqual(run(VEXL_PRINT, "capabilities", cut).returncode, 0)

    def test_setups_of_one_machine_at_once_take_turns(self):
        shared = os.path.join(self.folder, "shared")
        for round in range(2):
            with self.subTest(round=round):
                setups = [subprocess.Popen([VEXL_PRINT, "setup", shared], stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, text=True) for _ in range(2)]
                results = [setup.communicate(timeout=200) for setup in setups]
                for setup, (out, err) in zip(setups, results):
                    self.assertEqual(setup.returncode, 0, err)
                    self.assertNotIn("vexl-print:", err)
                    self.assertNotIn("cut short", out)
                printed = run(VEXL_PRINT, "print", shared, "1", "vector")
                self.assertEqual(printed.returncode, 0, printed.stdout + printed.stderr)

    def test_the_commands_of_a_machine_take_turns_with_its_setup(self):
        busy = os.path.join(self.folder, "busy")
        self.assertEqual(run(VEXL_PRINT, "setup", busy).returncode, 0)
        commands = [["capabilities", busy], ["print", busy, "1", "vector"]]
        for round in range(3):
            for command in commands:
                with self.subTest(round=round, command=command[0]):
                    setup = subprocess.Popen([VEXL_PRINT, "setup", busy], stdout=subprocess.PIPE,
                                             stderr=subprocess.PIPE, text=True)
                    other = subprocess.Popen([VEXL_PRINT] + command, stdout=subprocess.PIPE,
                                             stderr=subprocess.PIPE, text=True)
                    other_out, other_err = other.communicate(timeout=200)
                    setup_out, setup_err = setup.communicate(timeout=200)
                    self.assertEqual(setup.returncode, 0, setup_err)
                    self.assertEqual(other.returncode, 0, other_out + other_err)
                    self.assertNotIn("vexl-print:", other_err)

    def test_one_job_id_is_one_job(self):
        busy = os.path.join(self.folder, "jobs")
        self.assertEqual(run(VEXL_PRINT, "setup", busy).returncode, 0)
        job = os.path.join(busy, "C", "standin", "spool", "job-5.bin")
        for round in range(3):
            with self.subTest(round=round):
                prints = [subprocess.Popen([VEXL_PRINT, "print", busy, "5", "raster"], stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, text=True) for _ in range(2)]
                results = [(p, *p.communicate(timeout=300)) for p in prints]
                done = [r for r in results if r[0].returncode == 0]
                refused = [r for r in results if r[0].returncode != 0]
                self.assertGreaterEqual(len(done), 1, [r[2] for r in results])
                for _, _, err in refused:
                    self.assertIn("being printed by another print", err)
                    self.assertEqual(len(err.strip().splitlines()), 1, err)
                checked = run(VEXL_DUMP, "--summary", job)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                self.assertFalse(os.path.exists(job + ".part"))

        # A print of the id cut short keeps the earlier job and leaves nothing aside.
        earlier = read(job, "rb")
        for delay in (0.05, 0.3, 0.8):
            with self.subTest(delay=delay):
                cut = subprocess.Popen([VEXL_PRINT, "print", busy, "5", "vector"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
                try:
                    cut.wait(timeout=delay)
                except subprocess.TimeoutExpired:
                    cut.send_signal(2)
                    cut.wait(timeout=60)
                now = read(job, "rb")
                # The signal may come just after the new job took its name: then the job is the new
                # one, whole; otherwise it is the earlier one, untouched.
                self.assertTrue(now == earlier or len(now) > 0, "the earlier job was lost")
                self.assertEqual(run(VEXL_DUMP, "--summary", job).returncode, 0)
                self.assertFalse(os.path.exists(job + ".part"))
                earlier = now

    def test_capabilities_without_the_interface_library_say_so(self):
        broken = os.path.join(self.folder, "no-interface")
        self.assertEqual(run(VEXL_PRINT, "setup", broken).returncode, 0)
        os.remove(os.path.join(broken, "C", "WINDOWS", "system32", "spool", "drivers", "w32x86", "3",
                               "TZ16E130.DLL"))
        self.refused(run(VEXL_PRINT, "capabilities", broken), ["answered no capabilities"], code=3)

    def test_setup_makes_a_german_machine_whose_printer_is_a_german_install(self):
        german = os.path.join(self.folder, "german")
        setup = run(VEXL_PRINT, "setup", german, "--language", "gm")
        self.assertEqual(setup.returncode, 0, setup.stderr)
        self.assertIn("German", setup.stdout)
        listing = run(VEXL_SHEET, german, "--controls", "1003")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        rows = {line.split("\t")[0].strip(): line for line in listing.stdout.splitlines()}
        self.assertIn('"Entwurf"', rows.get("2078", ""), listing.stdout)
        self.assertIn('"Vertraulich"', rows.get("2089", ""), listing.stdout)
        printed = run(VEXL_PRINT, "print", german, "1", "vector")
        self.assertEqual(printed.returncode, 0, printed.stdout + printed.stderr)
        self.refused(run(VEXL_PRINT, "setup", os.path.join(self.folder, "klingon"), "--language", "kl"),
                     ['"kl"', "us", "gm"], code=2)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "klingon")))

    def test_print_names_what_it_cannot_find(self):
        missing = os.path.join(self.folder, "no-such-machine")
        bare = os.path.join(self.folder, "bare")
        self.assertEqual(run(VEXL_PRINT, "setup", bare).returncode, 0)
        shutil.rmtree(os.path.join(bare, "spooler", "printers"))
        cases = [
            ("print on a missing machine", ["print", missing, "1"], ["no machine", missing]),
            ("capabilities on a missing machine", ["capabilities", missing], ["no machine", missing]),
            ("print without the printer", ["print", bare, "1"], ["no printer", "VEXL Demo"]),
            ("capabilities without the printer", ["capabilities", bare], ["no printer", "VEXL Demo"]),
            ("a job id that is not a number", ["print", self.machine, "abc"], ["job id", "abc"]),
            ("a mode that does not exist", ["print", self.machine, "1", "colour"], ["colour"]),
            ("an unknown command", ["erase", self.machine], ["unknown command"]),
            ("a DEVMODE file of random bytes", ["print", self.machine, "8", "vector", self.random_devmode()],
             ["was not taken", "nothing was printed"]),
            ("job id 0", ["print", self.machine, "0"], ["job id", "from 1"]),
            ("a folder for a DEVMODE file", ["print", self.machine, "8", "vector", self.folder], ["is a folder"]),
            ("a file for the machine", ["capabilities", self.random_devmode()], ["is a file"]),
        ]
        for name, args, words in cases:
            with self.subTest(name):
                self.refused(run(VEXL_PRINT, *args), words, code=2)
        self.assertIn("setup", run(VEXL_PRINT, "--help").stdout)

    def random_devmode(self):
        path = os.path.join(self.folder, "random.devmode")
        with open(path, "wb") as out:
            out.write(bytes((i * 97 + 13) & 255 for i in range(1236)))
        return path

    # ---- vexl-sheet ----

    def test_sheet_refuses_to_overwrite_or_misuse_a_file(self):
        letter = os.path.join(self.folder, "letter.txt")
        with open(letter, "w") as out:
            out.write("not a DEVMODE")
        session = os.path.join(self.folder, "session")
        cases = [
            ("a file that is no DEVMODE", ["--sheet", session, letter, "page", "1002", "ok"],
             ["not a DEVMODE", "--replace"]),
            ("a file for the pictures' folder", ["--document-sheet", letter], ["is a file"]),
            ("a file for the session's folder", ["--sheet", letter, os.path.join(self.folder, "y.devmode"), "ok"],
             ["is a file"]),
        ]
        for name, args, words in cases:
            with self.subTest(name):
                result = run(VEXL_SHEET, self.machine, *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                for word in words:
                    self.assertIn(word, result.stderr)
        self.assertEqual(read(letter), "not a DEVMODE")

    def test_every_page_of_all_pages_is_pictured_as_it_opens_alone(self):
        # The preset save dialog proposes a name when it opens; the pages after it in one run show
        # the printer's settings, not that name.
        folder = os.path.join(self.folder, "all-pages")
        result = run(VEXL_SHEET, self.machine, "--all-pages", folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        for page in ("4016", "4030"):
            with self.subTest(page=page):
                alone = os.path.join(self.folder, "alone-%s.png" % page)
                self.assertEqual(run(VEXL_SHEET, self.machine, page, alone).returncode, 0)
                self.assertEqual(read_png(os.path.join(folder, "page-%s.png" % page)), read_png(alone))

    def test_file_pages_are_pictured_as_their_open_or_save_dialogs(self):
        for page in ("4001", "4002", "4003", "4007", "4008", "4009"):
            with self.subTest(page=page):
                picture = os.path.join(self.folder, "file-page-%s.png" % page)
                result = run(VEXL_SHEET, self.machine, page, picture)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertGreater(read_png(picture)[0], 200)

    def test_sheet_lists_a_pages_controls_and_the_rows_a_select_can_take(self):
        listing = run(VEXL_SHEET, self.machine, "--controls", "1002")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        paper = next((line for line in listing.stdout.splitlines() if line.strip().startswith("2017\t")), "")
        self.assertIn("ComboBox", paper, listing.stdout)
        self.assertIn("dmPaperSize", paper, listing.stdout)
        copies = next((line for line in listing.stdout.splitlines() if line.strip().startswith("2048\t")), "")
        self.assertIn("Edit", copies, listing.stdout)
        # The custom size dialog keeps an edit of each size in each unit; those of the unit not
        # shown are marked, and typing into one fails.
        sizes = run(VEXL_SHEET, self.machine, "--controls", "1041")
        marks = {line.split("\t")[0].strip(): line.split("\t")[-1] for line in sizes.stdout.splitlines()[1:]}
        self.assertEqual([marks.get(edit) for edit in ("2682", "2683", "2684")].count("hidden"), 2, sizes.stdout)
        hidden = next(edit for edit in ("2682", "2683", "2684") if marks.get(edit) == "hidden")
        typed = run(VEXL_SHEET, self.machine, "1041", os.path.join(self.folder, "x.png"), "type", hidden, "20")
        self.assertEqual(typed.returncode, 1, typed.stderr)
        self.assertIn(hidden + " is hidden", typed.stderr)

        missed = run(VEXL_SHEET, self.machine, "1002", os.path.join(self.folder, "x.png"), "select", "2017", "Z9")
        self.assertEqual(missed.returncode, 1, missed.stderr)
        for word in ('no row "Z9"', '"A5"', '"Letter"'):
            self.assertIn(word, missed.stderr)

    def test_choices_made_in_the_document_sheet_reach_the_printed_job(self):
        session = os.path.join(self.folder, "session")
        chosen = os.path.join(self.folder, "chosen.devmode")
        sheet = run(VEXL_SHEET, self.machine, "--sheet", session, chosen, "page", "1002", "select", "2017", "A5",
                    "type", "2048", "3", "ok")
        self.assertEqual(sheet.returncode, 0, sheet.stderr)
        self.assertIn("paper 11", sheet.stdout)
        self.assertIn("copies 3", sheet.stdout)
        self.assertGreater(read_png(os.path.join(session, "page-1002.png"))[0], 0)
        printed = run(VEXL_PRINT, "print", self.machine, "7", "vector", chosen)
        self.assertEqual(printed.returncode, 0, printed.stdout + printed.stderr)
        job = read(printed.stdout.splitlines()[0], "rb")
        self.assertIn(b"@PJL SET PAPER=A5", job)
        self.assertIn(b"@PJL SET COPIES=3", job)
        # The document is laid out on the A5 page: all of it is on the paper,
        # none of it at the paper's right or bottom edge.
        pictures = os.path.join(self.folder, "a5-pages")
        self.assertEqual(run(VEXL_DUMP, "--png", pictures, printed.stdout.splitlines()[0]).returncode, 0)
        width, height, rows = read_png(os.path.join(pictures, "job-7-page-1.png"))
        edge = [pixel(rows, x, y) for y in range(height) for x in range(width - width // 30, width)]
        edge += [pixel(rows, x, y) for y in range(height - height // 30, height) for x in range(0, width, 4)]
        self.assertTrue(all(p == (255, 255, 255) for p in edge), "the document runs off the A5 page")
        self.assertTrue(any(luminance(pixel(rows, x, y)) < 128 for y in range(height)
                            for x in range(width * 3 // 4, width - width // 30, 4)), "the document fills the page")

        # The same DEVMODE printed in raster mode goes out in bands.
        banded = run(VEXL_PRINT, "print", self.machine, "8", "raster", chosen)
        self.assertEqual(banded.returncode, 0, banded.stdout + banded.stderr)
        self.assertIn("mode: raster", banded.stdout)
        self.assertIn(b"@PJL SET PAPER=A5", read(banded.stdout.splitlines()[0], "rb"))

        # A DEVMODE file the program wrote is replaced without asking, and
        # the sheet starts from the settings it holds, not the printer's.
        again = run(VEXL_SHEET, self.machine, "--sheet", session, chosen, "page", "1002", "ok")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("starts from the DEVMODE of " + chosen, again.stdout)
        self.assertIn("paper 11", again.stdout)
        self.assertIn("copies 3", again.stdout)

        # Cancel writes no DEVMODE file.
        cancelled = os.path.join(self.folder, "cancelled.devmode")
        sheet = run(VEXL_SHEET, self.machine, "--sheet", session, cancelled, "page", "1002", "type", "2048", "9",
                    "cancel")
        self.assertEqual(sheet.returncode, 0, sheet.stderr)
        self.assertFalse(os.path.exists(cancelled))

    def test_a_sheet_session_names_what_it_cannot_do(self):
        session = os.path.join(self.folder, "session")
        out = os.path.join(self.folder, "x.devmode")
        cases = [
            ("an action before a page", ["select", "2017", "A5"], ["before the first"], 2),
            ("ok before the end", ["page", "1002", "ok", "page", "1003"], ["last word"], 2),
            ("a page the sheet lacks", ["page", "1999", "cancel"], ["no page 1999"], 1),
            ("typing into a drop-down list", ["page", "1002", "type", "2017", "A5", "ok"], ["takes no typing"], 1),
            ("a dialog answered when none is open", ["page", "1002", "dialog-ok", "ok"], ["no dialog is open"], 1),
            ("typing into a size of a scaling that is off",
             ["page", "1002", "click", "3327", "type", "3356", "50", "dialog-ok", "ok"], ["3356 is greyed"], 1),
            ("typing into the size of the other way of scaling",
             ["page", "1002", "click", "3327", "click", "3354", "select", "3355", "Proportional",
              "type", "3357", "50", "dialog-ok", "ok"], ["3357 is greyed"], 1),
        ]
        for name, words, expected, code in cases:
            with self.subTest(name):
                result = run(VEXL_SHEET, self.machine, "--sheet", session, out, *words)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(expected[0], result.stderr)
                self.assertFalse(os.path.exists(out), "a run that fails writes no DEVMODE file")
        # A refusal of an input is one line; only words that are no form repeat the usage.
        notes = os.path.join(self.folder, "notes.txt")
        with open(notes, "w") as text:
            text.write("mine")
        for name, args, words in (
                ("a missing folder", ["--sheet", session, "/nonexistent/dir/x.devmode", "ok"], ["does not exist"]),
                ("a path through a file", ["--sheet", session, os.path.join(notes, "x.devmode"), "ok"],
                 ["not a folder"]),
                ("a file for the pictures of every page", ["--all-pages", notes], ["is a file"])):
            with self.subTest(name):
                self.refused(run(VEXL_SHEET, self.machine, *args), words, code=2)
        self.assertEqual(read(notes), "mine")

    def test_an_option_selected_on_the_device_sheet_is_installed(self):
        machine = os.path.join(self.folder, "options")
        self.assertEqual(run(VEXL_PRINT, "setup", machine).returncode, 0)
        self.assertNotIn("Tray 3", run(VEXL_PRINT, "capabilities", machine).stdout)
        sheet = run(VEXL_SHEET, machine, "--device-sheet", os.path.join(self.folder, "options-pictures"),
                    "page", "1011", "select", "2164", "Paper trays 2 and 3", "ok")
        self.assertEqual(sheet.returncode, 0, sheet.stderr)
        self.assertIn("Tray 3", run(VEXL_PRINT, "capabilities", machine).stdout)

    def test_a_dialog_a_choice_opens_is_answered_and_a_failed_run_stores_nothing(self):
        machine = os.path.join(self.folder, "dialogs")
        self.assertEqual(run(VEXL_PRINT, "setup", machine).returncode, 0)
        session = os.path.join(self.folder, "dialog-session")
        out = os.path.join(self.folder, "locked.devmode")
        settings = os.path.join(machine, "C", "_vexl", "TZ16E170.ini")
        stored = read(settings)
        # Left unanswered, the dialog is cancelled, and so is the sheet: nothing is stored.
        result = run(VEXL_SHEET, machine, "--sheet", session, out, "page", "1002", "select", "2041", "Locked print",
                     "ok")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("Print Type", result.stderr)
        self.assertIn("dialog-ok or dialog-cancel", result.stderr)
        self.assertFalse(os.path.exists(out))
        self.assertEqual(read(settings), stored)
        # A dialog that refuses its OK says why in a message box: its text
        # follows the box's picture.
        result = run(VEXL_SHEET, machine, "--sheet", session, out, "page", "1002", "select", "2041", "Proof print",
                     "dialog-ok", "ok")
        self.assertIn('page-1002-box-1.png\n  message box "VEXL Demo": Enter a user ID', result.stdout)
        self.assertFalse(os.path.exists(out))
        # Answered with what the print type needs (a proof print is filed
        # under the user ID), the choice holds and the sheet closes with OK.
        result = run(VEXL_SHEET, machine, "--sheet", session, out, "page", "1002", "select", "2041", "Proof print",
                     "type", "2241", "ann77", "dialog-ok", "ok")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.isfile(out))
        # The readme's locked print: the print type's OK asks to confirm the
        # password, that dialog takes the actions after it, and the job
        # printed with the DEVMODE is held under the user ID and password.
        result = run(VEXL_SHEET, machine, "--sheet", session, out, "page", "1002", "select", "2041", "Locked print",
                     "type", "2241", "ann77", "type", "2245", "4711", "dialog-ok", "type", "2527", "4711", "dialog-ok",
                     "ok")
        self.assertEqual(result.returncode, 0, result.stderr)
        printed = run(VEXL_PRINT, "print", machine, "7", "vector", out)
        self.assertEqual(printed.returncode, 0, printed.stderr)
        listing = run(VEXL_DUMP, os.path.join(machine, "C", "standin", "spool", "job-7.bin"))
        self.assertEqual(listing.returncode, 0, listing.stderr)
        for line in ("@PJL SET HOLDTYPE=PRIVATE\\r\\n", "@PJL SET JOBPASSWORD = 4711 \\r\\n",
                     "@PJL SET USERID = \\\"ann77\\\" \\r\\n"):
            self.assertIn(line, listing.stdout)
        # The device sheet closes with OK after choices too.
        device = run(VEXL_SHEET, machine, "--device-sheet", session, "page", "1011", "select", "2164", "Paper tray 2",
                     "ok")
        self.assertEqual(device.returncode, 0, device.stderr)
        self.assertIn("closed with OK", device.stdout)

    # ---- vexl-dump ----

    def test_pages_are_drawn_white_where_empty_and_dark_where_drawn(self):
        pictures = os.path.join(self.folder, "pictures")
        dumped = run(VEXL_DUMP, "--summary", "--png", pictures, "--dpi", "150", self.job)
        self.assertEqual(dumped.returncode, 0, dumped.stderr)
        pages = int(next(line for line in dumped.stdout.splitlines() if line.startswith("pages: ")).split()[1])
        files = sorted(os.listdir(pictures))
        stem = os.path.splitext(os.path.basename(self.job))[0]
        self.assertEqual(files, ["%s-page-%d.png" % (stem, n) for n in range(1, pages + 1)])
        self.assertEqual(pages, 2)

        # 600-dpi device pixels of the demonstration document, a quarter of them at 150 dpi.
        def at(rows, x, y):
            return pixel(rows, x // 4, y // 4)

        width, height, first = read_png(os.path.join(pictures, files[0]))
        self.assertGreater(width, 1000)
        self.assertGreater(height, width)
        for name, x, y in (("red rectangle", 900, 900), ("green rectangle", 2300, 900), ("blue rectangle", 3700, 900),
                           ("grey rectangle under its clip", 1300, 4300)):
            with self.subTest(name):
                self.assertLess(luminance(at(first, x, y)), 160, at(first, x, y))
        # The printer's defaults print black and white: the red rectangle is its grey.
        red = at(first, 900, 900)
        self.assertTrue(red[0] == red[1] == red[2], red)
        for name, x, y in (("between the rectangles", 1600, 900), ("outside the clip", 150, 4300),
                           ("right of the drawings", 4500, 2000)):
            with self.subTest(name):
                self.assertEqual(at(first, x, y), (255, 255, 255))
        # The title's glyphs: ink on its line, paper above it.
        ink = sum(1 for y in range(230, 340, 4) for x in range(300, 1800, 4) if luminance(at(first, x, y)) < 128)
        self.assertGreater(ink, 200)
        self.assertTrue(all(at(first, x, y) == (255, 255, 255) for y in range(120, 180, 4) for x in range(300, 1800, 4)))

        _, _, second = read_png(os.path.join(pictures, files[1]))
        self.assertLess(luminance(at(second, 2000, 650)), 64, "the black bar of page two")
        self.assertEqual(at(second, 2000, 3000), (255, 255, 255))

    def test_bad_inputs_get_one_line_and_a_non_zero_exit(self):
        empty = os.path.join(self.folder, "empty.bin")
        open(empty, "wb").close()
        job = read(self.job, "rb")
        truncated = os.path.join(self.folder, "truncated.bin")
        with open(truncated, "wb") as out:
            out.write(job[:len(job) // 2])
        foreign = os.path.join(self.folder, "foreign.bin")
        with open(foreign, "wb") as out:
            out.write(b"%PDF-1.4\n" + bytes(range(256)))
        cases = [
            ("a folder", [self.folder], ["folder"], 2),
            ("a missing file", [os.path.join(self.folder, "none.bin")], ["no such file"], 2),
            ("a truncated job", [truncated], ["malformed", "offset"], 1),
            ("a foreign file", [foreign], ["not a job"], 1),
            ("a resolution that is not a number", ["--dpi", "high", self.job], ["--dpi"], 2),
            ("a resolution without pictures", ["--dpi", "300", self.job], ["--dpi", "--png"], 2),
            ("a font without pictures", ["--font", empty, self.job], ["--font", "--png"], 2),
            ("a missing font", ["--png", self.folder, "--font", os.path.join(self.folder, "none.ttf"), self.job],
             ["--font", "none.ttf", "no such file"], 2),
            ("an empty font", ["--png", self.folder, "--font", empty, self.job], ["--font", "empty"], 2),
            ("a font that is no font", ["--summary", "--png", self.folder, "--font", foreign, self.job],
             ["foreign.bin", "no font"], 1),
        ]
        for name, args, words, code in cases:
            with self.subTest(name):
                self.refused(run(VEXL_DUMP, *args), words, code=code)
        self.assertIn("--png", run(VEXL_DUMP, "--help").stdout)
        # An empty stream is the job of a document without pages.
        nothing = run(VEXL_DUMP, "--summary", empty)
        self.assertEqual(nothing.returncode, 0, nothing.stderr)
        self.assertIn("pages: 0", nothing.stdout)

    def test_output_that_cannot_be_written_is_a_failure(self):
        for name, args in (("vexl-dump", [VEXL_DUMP, "--summary", self.job]),
                           ("vexl-print capabilities", [VEXL_PRINT, "capabilities", self.machine]),
                           ("vexl-sheet --controls", [VEXL_SHEET, self.machine, "--controls", "1002"])):
            with self.subTest(name):
                with open("/dev/full", "w") as full:
                    result = subprocess.run(args, stdout=full, stderr=subprocess.PIPE, text=True, timeout=100)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                self.assertIn("standard output", result.stderr)

    def test_standard_input_at_a_terminal_is_refused_at_once(self):
        main, terminal = pty.openpty()
        try:
            result = run(VEXL_DUMP, stdin=terminal)
        finally:
            os.close(main)
            os.close(terminal)
        self.refused(result, ["terminal"], code=2)

    def test_a_long_job_goes_through_in_bounded_memory(self):
        # The demonstration job's pages repeated into streams of 4 MB and of
        # 48 MB, written into a pipe: the decoder's peak memory must not grow
        # with the stream (reading it whole would add 44 MB).
        job = read(self.job, "rb")
        at, pages = 0, []
        while at < len(job):
            kind, length = job[at], struct.unpack("<I", job[at + 4:at + 8])[0]
            if kind == 0xF4:
                pages.append(at)
            at += 8 + length
        head, body = job[:pages[0]], job[pages[0]:]

        def peak(megabytes):
            repeats = megabytes * 1024 * 1024 // len(body)
            env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=4")
            child = subprocess.Popen([VEXL_DUMP, "--summary", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)

            def feed():
                try:
                    child.stdin.write(head)
                    for _ in range(repeats):
                        child.stdin.write(body)
                finally:
                    child.stdin.close()

            writer = threading.Thread(target=feed)
            writer.start()
            with child.stdout, child.stderr:
                out = child.stdout.read().decode()
                err = child.stderr.read().decode()
            _, status, usage = os.wait4(child.pid, 0)
            writer.join()
            self.assertEqual(os.waitstatus_to_exitcode(status), 0, err)
            self.assertIn("pages: %d" % (2 * repeats), out)
            return usage.ru_maxrss * 1024

        small, large = peak(4), peak(48)
        self.assertLess(large - small, 16 * 1024 * 1024, "growth of the decoder's peak memory from 4 MB to 48 MB")


if __name__ == "__main__":
    VEXL_PRINT, VEXL_DUMP, VEXL_SHEET = (os.path.abspath(path) for path in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
