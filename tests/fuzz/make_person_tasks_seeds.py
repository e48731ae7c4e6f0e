#!/usr/bin/env python3
"""Writes the seed corpus of the person explorer (tests/fuzz/corpus/person_tasks):
the tasks a person does with the driver's sheets, each in both languages.

    tests/fuzz/make_person_tasks_seeds.py [--findings <folder>]

The bytes follow the road's language of tests/fuzz/person_explorer.h; each
task below reads as the person's steps. A control is named by its id, a
row by its place in its list; the replay prints a seed's road in words with
PERSON_TASKS_ROAD=1 (tests/fuzz/person_tasks_fuzz.cpp).
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "person_tasks")

# The texts of kTexts in person_explorer.cpp, by the index a seed names.
TEXTS = [
    "2", "0", "12", "-5", "+3", "12,5",
    "12.5", "999999999", "1,000.5", "0,01", "   ", "",
    '"', "%", "100%", 'say "hi"', "DRAFT ΑΒΓ", "極秘",
    "Ωmega", "COPY 極", "A5 handouts", "Two-sided", "My Set", "4711",
    "4712", "Abc", "CONFIDENTIAL", "1-3,5", "148", "210",
    "297", "105,5", "5.83", "8,27", "Geheim", "User 7",
]
LITERAL = 0x7F
BY_ID = 0x80

# ---- with no sheet open ----
def document():
    return bytes([0])

def handed_back():
    return bytes([1])

def application(orientation, paper, copies):
    """orientation 1 portrait, 2 landscape; paper: a place in kApplicationPapers."""
    return bytes([2, orientation - 1, paper, copies - 1])

def device():
    return bytes([3])

def print_job():
    return bytes([4])

# ---- on the sheet or dialog in front ----
def tab(index):
    return bytes([0, index])

def _by_id(action, control):
    return bytes([action | BY_ID]) + struct.pack("<H", control)

def click(control):
    return _by_id(1, control)

BY_KEYBOARD, UP, AT_MARK, BY_TEXT = 1, 2, 4, 8

def _literal(text):
    units = text.encode("utf-16-le")
    return bytes([len(units) // 2]) + units

def choose(control, row):
    """row: its place, or the start of its text (as the machine's language words it)."""
    if isinstance(row, str):
        return _by_id(2, control) + bytes([0, BY_TEXT]) + _literal(row)
    return _by_id(2, control) + bytes([row, 0])

def mark(control, row):
    """Clicks the mark (the check box) of a check list's row."""
    if isinstance(row, str):
        return _by_id(2, control) + bytes([0, AT_MARK | BY_TEXT]) + _literal(row)
    return _by_id(2, control) + bytes([row, AT_MARK])

def arrow(control, up=False):
    return _by_id(2, control) + bytes([0, BY_KEYBOARD | (UP if up else 0)])

def type_text(control, text, adding=False):
    out = _by_id(3, control)
    flag = 0x80 if adding else 0
    if text in TEXTS:
        return out + bytes([TEXTS.index(text) | flag])
    return out + bytes([LITERAL | flag]) + _literal(text)

KEYS = ["Tab", "Shift+Tab", "Enter", "Esc", "Up", "Down", "Left", "Right", "Space", "Home", "End", "Backspace"]
def key(name):
    return bytes([4, KEYS.index(name)])

CLOSINGS = ["OK", "Cancel", "Apply", "Enter", "Esc", "close box"]
def close(way="OK"):
    return bytes([5, CLOSINGS.index(way)])

def adjust(control, code):
    """A scroll bar or spin: 0 a line up, 1 a line down, 2 a page up, 3 a page down."""
    return _by_id(7, control) + bytes([code])

def look():
    return bytes([6])

ANSWERS = ["OK", "Cancel", "Yes", "No", "Enter", "Esc", "close box"]
def answer(way):
    """The answer to a message box the step before brings up (a box no
    answer is given for is answered by Enter)."""
    return bytes([0xA0 | ANSWERS.index(way)])

# Document sheet tabs in order: presets 1001, basic 1002, layout 1003,
# finishing 1004, quality 1005, more 1006. Device sheet: 1010, 1011, 1009,
# 1008, 1015, 4019.
PRESETS, BASIC, LAYOUT, FINISH, QUALITY, MORE = range(6)
INIT, OPTIONS, TRAY_NAMES, AUTHENTICATION = 0, 1, 4, 5

# The rows a task chooses, as each language words them.
WORDS = {
    "us": {"landscape": "Landscape", "short edge": "Short edge", "locked": "Locked print",
           "2 up": "2 pages per sheet", "4 up": "4 pages per sheet", "order": "Top to bottom, then right",
           "trays": "Paper trays 2 to 4", "memory": "Memory 96 MB", "bypass": "Bypass tray"},
    "gm": {"landscape": "Querformat", "short edge": "Kurze Kante", "locked": "Vertraulicher Druck",
           "2 up": "2 Seiten pro Blatt", "4 up": "4 Seiten pro Blatt", "order": "Von oben nach unten, dann rechts",
           "trays": "Papierfächer 2 bis 4", "memory": "Speicher 96 MB", "bypass": "Stapeleinzug"},
}


def tasks(w):
    """The person's tasks, with the rows of the language w."""
    return {
        "landscape_a5_two_copies": [
            document(), tab(BASIC), choose(2017, "A5"), choose(2009, w["landscape"]), type_text(2048, "2"), key("Tab"),
            close("OK"), print_job(), handed_back(), tab(BASIC), look(), close("Cancel"),
        ],
        "two_sided_short_edge": [
            document(), tab(LAYOUT), click(2086), choose(2087, w["short edge"]), close("OK"), print_job(),
        ],
        "stamp_new_text": [
            document(), tab(LAYOUT), click(2088), click(2091), type_text(2310, "Mine"),
            type_text(2312, "CONFIDENTIAL"), close("OK"), close("OK"), print_job(),
        ],
        "stamp_text_refused_by_enter": [
            document(), tab(LAYOUT), click(2088), click(2091), type_text(2312, "DRAFT ΑΒΓ"), key("Enter"),
            answer("OK"), answer("OK"), close("Cancel"), close("Cancel"),
        ],
        "n_up_with_order": [
            document(), tab(LAYOUT), click(2084), choose(2083, w["4 up"]), choose(2085, w["order"]), look(),
            close("OK"), print_job(),
        ],
        "booklet": [
            document(), tab(LAYOUT), click(2084), choose(2083, w["2 up"]), click(2086), choose(2087, w["short edge"]),
            close("OK"), print_job(),
        ],
        "custom_size": [
            document(), tab(BASIC), click(3301), type_text(2682, "148"), type_text(2689, "210"), key("Tab"),
            close("OK"), close("OK"), print_job(),
        ],
        "preset_saved_and_picked": [
            document(), tab(BASIC), choose(2017, "A5"), type_text(2048, "2"), key("Tab"), click(2038),
            type_text(2452, "A5 handouts"), close("OK"), tab(PRESETS), choose(2001, 0), choose(2001, 0),
            close("OK"),
        ],
        "preset_renamed_moved_deleted": [
            document(), tab(BASIC), click(2037), choose(2139, 1), type_text(2145, "My Set"), key("Tab"),
            click(2144), click(2140), answer("OK"), key("Esc"), close("Cancel"),
        ],
        "preset_saved_to_file_and_loaded": [
            document(), tab(BASIC), click(2037), choose(2139, 1), click(2705), type_text(1152, "My Set.rst"),
            close("OK"), click(2142), type_text(1152, "My Set.rst"), close("OK"), answer("OK"), close("Cancel"),
            key("Esc"), close("Cancel"),
        ],
        "tray_units_and_memory": [
            device(), tab(OPTIONS), mark(2164, w["trays"]), mark(2164, w["memory"]), close("OK"),
            document(), tab(BASIC), choose(2007, w["bypass"]), close("OK"), print_job(),
        ],
        "setting_locked": [
            device(), tab(INIT), click(3310), click(3141), click(3153), click(3157), close("OK"), close("OK"),
            close("OK"), document(), tab(BASIC), look(), close("Cancel"),
        ],
        "locked_print_with_password": [
            document(), tab(BASIC), choose(2041, w["locked"]), type_text(2241, "User 7"), type_text(2245, "4711"),
            close("OK"), type_text(2527, "4711"), close("OK"), close("OK"), print_job(),
        ],
        "locked_print_password_mistyped": [
            document(), tab(BASIC), choose(2041, w["locked"]), type_text(2241, "User 7"), type_text(2245, "4711"),
            close("Enter"), type_text(2527, "4712"), close("OK"), answer("OK"), close("OK"), close("OK"),
            print_job(),
        ],
        "locked_print_cancelled": [
            document(), tab(BASIC), choose(2041, w["locked"]), close("Cancel"), close("OK"), print_job(),
        ],
        "locked_print_kept_asks_for_its_password_at_ok": [
            document(), tab(BASIC), choose(2041, w["locked"]), type_text(2241, "User 7"), type_text(2245, "4711"),
            close("OK"), type_text(2527, "4711"), close("OK"), close("OK"), document(), tab(BASIC), close("OK"),
            type_text(2241, "User 7"), type_text(2245, "4711"), close("OK"), type_text(2527, "4711"), close("OK"),
            print_job(),
        ],
        "copy_guard_text_by_enter": [
            document(), tab(LAYOUT), click(2927), type_text(2928, "COPY 極"), key("Enter"), answer("OK"),
            close("Cancel"),
        ],
        "device_sheet_authentication_kept": [
            device(), tab(AUTHENTICATION), click(2989), close("OK"), device(), tab(AUTHENTICATION), look(),
            close("Cancel"),
        ],
        "network_key_greyed_with_secure_authentication": [
            device(), tab(AUTHENTICATION), click(2989), click(2990), type_text(2988, "4711"), click(2990),
            close("OK"), device(), tab(AUTHENTICATION), look(), close("Cancel"),
        ],
        "network_key_greyed_with_the_user_by_enter": [
            device(), tab(AUTHENTICATION), click(2989), click(2990), type_text(2988, "4711"), click(2989),
            key("Enter"), device(), tab(AUTHENTICATION), look(), close("Cancel"),
        ],
        "print_size_chosen_by_the_keyboard_prints_on_it": [
            document(), tab(PRESETS), arrow(2023), close("OK"), print_job(),
        ],
        "preset_name_typed_then_change_cancelled": [
            document(), type_text(2408, "12,5"), click(2003), close("Cancel"), close("Cancel"),
        ],
        "preset_name_typed_then_paper_type_chosen": [
            document(), type_text(2408, "Mein Satz"), choose(2013, 1), look(), close("OK"),
        ],
        "preset_name_typed_then_change_closed_by_its_box_then_ok": [
            document(), type_text(2408, "Mein Satz"), click(2003), close("close box"), close("OK"), document(),
            look(), close("Cancel"),
        ],
        "tray_name_of_blanks_refused_then_kept": [
            device(), tab(TRAY_NAMES), type_text(2193, "   "), key("Tab"), answer("OK"), type_text(2193, "Abc"),
            close("OK"), device(), tab(TRAY_NAMES), look(), close("Cancel"),
        ],
        "stamp_name_of_blanks_refused_by_enter": [
            document(), tab(LAYOUT), click(2088), click(2091), type_text(2310, "   "), key("Enter"), answer("OK"),
            type_text(2310, "Mine"), close("OK"), close("OK"), print_job(),
        ],
        "locks_in_force_listed": [
            device(), tab(INIT), click(3310), click(3141), click(3152), close("OK"), close("OK"),
            device(), tab(INIT), click(3310), click(3157), close("OK"), close("Cancel"), close("Cancel"),
            document(), tab(BASIC), look(), tab(LAYOUT), look(), close("Cancel"),
        ],
        "collate_with_memory_installed": [
            device(), tab(OPTIONS), mark(2164, w["memory"]), close("OK"),
            document(), tab(FINISH), click(3336), close("OK"), close("Cancel"),
        ],
        # German letters and a letter outside the code page typed into the
        # edits of the dialogs and pages that keep names and IDs.
        "user_id_with_german_letters": [
            device(), tab(INIT), type_text(2241, "Müller"), key("Tab"), close("OK"), device(), tab(INIT), look(),
            close("Cancel"),
        ],
        "stored_size_named_outside_the_code_page": [
            document(), tab(BASIC), click(3301), click(3302), type_text(2365, "Dvořák"), key("Tab"), close("OK"),
            close("Cancel"), close("Cancel"), close("Cancel"),
        ],
        "stored_size_stepped_by_its_spin": [
            document(), tab(BASIC), click(3301), click(3302), adjust(2393, 0), close("OK"), close("Cancel"),
            close("Cancel"),
        ],
        "preset_saved_with_german_letters_by_enter": [
            document(), tab(BASIC), click(2038), type_text(2452, "Größe Ä"), key("Enter"), close("Cancel"),
            document(), tab(PRESETS), look(), close("Cancel"),
        ],
        "copies_typed_in_the_other_form": [
            document(), tab(BASIC), type_text(2048, "2,5"), key("Tab"), type_text(2048, "1.5"), key("Tab"),
            close("OK"), handed_back(), tab(BASIC), look(), close("Cancel"),
        ],
        "application_landscape": [
            application(2, 2, 2), tab(BASIC), look(), close("OK"), print_job(),
        ],
    }


# Tasks whose road still meets a fault of the driver: written only with
# --findings <folder>, outside the corpus the tests replay, until the fault
# is mended.
FINDINGS = set()

MACHINES = {"us": 0, "gm": 1}
TERMINAL_SERVER = 2
ANSWERING = 4

# Tasks on a printer that answers the status library with its trays,
# options and memory.
def answering_tasks(w):
    return {
        "printer_information_got": [
            device(), tab(INIT), click(2160), answer("OK"), close("OK"), document(), tab(BASIC), look(),
            close("OK"), print_job(),
        ],
        "collate_with_the_memory_reported": [
            document(), tab(FINISH), click(3336), close("OK"), close("OK"), print_job(),
        ],
    }


def main():
    findings = sys.argv[2] if len(sys.argv) > 2 and sys.argv[1] == "--findings" else None
    # The corpus keeps the roads the explorer found beside these seeds.
    os.makedirs(CORPUS, exist_ok=True)
    written = 0
    for language, machine in MACHINES.items():
        for name, steps in tasks(WORDS[language]).items():
            folder = CORPUS
            if name in FINDINGS:
                if findings is None:
                    continue
                folder = findings
                os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"{language}-{name}"), "wb") as out:
                out.write(bytes([machine]) + b"".join(steps))
            written += folder == CORPUS
    for language, machine in MACHINES.items():
        for name, steps in answering_tasks(WORDS[language]).items():
            with open(os.path.join(CORPUS, f"{language}-{name}"), "wb") as out:
                out.write(bytes([machine | ANSWERING]) + b"".join(steps))
            written += 1
    # The terminal server's user: the presets merged for him at his first sheet.
    with open(os.path.join(CORPUS, "us-terminal-server-presets"), "wb") as out:
        out.write(bytes([TERMINAL_SERVER]) + b"".join([document(), tab(PRESETS), choose(2001, 1), close("OK")]))
    written += 1
    print(f"{written} seeds in {CORPUS}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
