#!/usr/bin/env python3
"""Checks the package's pages as data: every control of every page template (both languages) is
bound, and every page can be reached from the two property sheets.

A control is bound when it shows or changes a setting, carries a follow-up command that can run,
is linked to a control of its page, carries extra data its control type draws from, closes its
dialog, or is the label tied to its control (its id is the control's id plus 20000). A control
that a feature's page hook serves by its id counts as bound when that code names the id. A
picture needs a description entry to draw anything, a spin the setting it steps, and a button's
follow-up command runs only through the button's description entry.

A page is reached from the pages of the document and device sheets through the page actions of
the description (the transactions of a control's entry and of its alerts' answers), the
sub-sheets that open with a page, and the dialogs that the code opens for a control (the table
CODE_OPENS below, each row checked against the code that opens it). Pages opened in no way a
person starts from a control are named in OPENED_OTHERWISE with what opens them.

    check_page_data.py [source tree]    check the package of this (or that) source tree
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))


def use_tree(root):
    """Reads the package of that source tree."""
    global ROOT, MODELDB, RESOURCES, DESCRIPTION, CODE_FOLDERS
    ROOT = os.path.abspath(root)
    MODELDB = os.path.join(ROOT, 'common', 'core', 'modeldb')
    RESOURCES = os.path.join(ROOT, 'package', 'resources')
    DESCRIPTION = os.path.join(ROOT, 'package', 'TZ16E1MD.VXD')
    CODE_FOLDERS = [os.path.join(ROOT, 'ui', 'features'), os.path.join(ROOT, 'ui', 'pages'),
                    os.path.join(ROOT, 'ui', 'sheets')]
    # What serves controls by their ids: the page hooks of the feature pages,
    # the sheets, the settings-file dialogs' procedure, the page set-up's
    # fix-ups and the tray labels' painting; a caption table does not act.
    global SERVING
    SERVING = [os.path.join(ROOT, 'ui', 'features'), os.path.join(ROOT, 'ui', 'sheets'),
               os.path.join(ROOT, 'ui', 'pages', 'settings_file_dialog.cpp'),
               os.path.join(ROOT, 'ui', 'pages', 'page_fixups.cpp')]


use_tree(ROOT)
TEMPLATES = {'us': 'TZ16E1US_pages.rc', 'gm': 'TZ16E1GM_pages.rc'}
HAND_TEMPLATES = {'us': 'TZ16E1US.rc', 'gm': 'TZ16E1GM.rc'}

LABEL_ID_OFFSET = 20000
CLOSING_IDS = {1, 2, 6, 7, 8, 9}
PICTURE_TYPES = {2, 3}
SPIN_TYPES = {23, 81}
BUTTON_TYPES = {21, 24}
GROUP_BOX = 4
STATIC_TYPES = {1, 5, 6, 44, 45, 46, 64, 65, 83, 101, 102}
# The control ids of the common file dialogs' own controls (their templates extend them).
FILE_DIALOG_IDS = {1091, 1136, 1137, 1088, 1089, 1090, 1120, 1121, 1152, 1040, 1038}
SHEET_DOCUMENT, SHEET_DEVICE, SUB_SHEET_EDIT, SUB_SHEET_OWN = 0x1, 0x2, 0x10, 0x20
PRESET_SAVE_FLAG = 0x2000000

# Dialogs the code opens for a control a person uses: (page, control) -> pages, and the file whose
# code opens them (it must name each page id or the constant that holds it).
CODE_OPENS = {
    (1001, 2003): ([1003], 'ui/features/module_presets.cpp'),        # Change: the edit sub-sheet
    (1003, 2091): ([1022], 'ui/features/module_watermark.cpp'),      # new text stamp
    (1003, 2092): ([1023], 'ui/features/module_watermark.cpp'),      # new image stamp
    (1003, 2407): ([1037], 'ui/features/module_watermark.cpp'),      # new overlay
    (1003, 2090): ([1022, 1023, 1037], 'ui/features/module_watermark.cpp'),  # edit the stamp
    (1019, 1): ([4005], 'ui/features/module_job_options.cpp'),      # OK: the password is typed again
    (1027, 1): ([1028], 'ui/features/module_job_options.cpp'),      # OK: the user code is confirmed
    (1065, 1): ([4029], 'ui/features/module_job_options.cpp'),      # OK: the disk limit
    (4022, 1): ([4020], 'ui/features/module_job_options.cpp'),      # OK: the authentication password
    (4019, 0): ([4021], 'ui/features/module_job_options.cpp'),      # the sheet's apply: the network key
    (1025, 2361): ([1065], 'ui/features/module_job_options.cpp'),   # Ctrl+Shift+right double-click
}

# Pages that open without a control of the pages: what opens them.
OPENED_OTHERWISE = {
    4006: 'the busy dialog shown while device information is read from the printer',
}

# Controls that are bound to nothing on purpose: what they are.
UNBOUND = {
    (4023, 3011): "the printer's web page, which no program of this system opens",
}


def read_tsv(folder, name):
    rows = []
    header = None
    with open(os.path.join(folder, name), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line.startswith('#') or not line:
                continue
            fields = line.split('\t')
            if header is None:
                header = fields
                continue
            rows.append(dict(zip(header, fields + [''] * (len(header) - len(fields)))))
    return rows


def number(text):
    return int(text, 0) if text else 0


class Description:
    """The entries, definitions and exclusive records of the model description."""

    def __init__(self, text):
        self.entries = set(re.findall(r'^\*OpenUI \*(\S+?):', text, re.M))
        # *Kind N=Name: body (the body runs until the next line starting with '*')
        self.definitions = {}
        for m in re.finditer(r'^\*(\w+) \d+=(\w+):(.*?)(?=^\*|\Z)', text, re.M | re.S):
            self.definitions[m.group(2)] = (m.group(1), m.group(3))
        self.records = {}
        for m in re.finditer(r'^\*Exclusive:(.*?)(?=^\*|\Z)', text, re.M | re.S):
            for record in re.findall(r'\{\s*(KSD_\w+)([^{}]*)\}', m.group(1)):
                self.records.setdefault(record[0], []).append(record[1].split())

    def pages_opened(self, symbol, page_symbols):
        """The page symbols that the transactions of an entry's record (and of its alerts'
        answers) open."""
        seen, found = set(), set()
        todo = [name for record in self.records.get(symbol, []) for name in record]
        while todo:
            name = todo.pop()
            if name in seen or name not in self.definitions:
                continue
            seen.add(name)
            kind, body = self.definitions[name]
            tokens = re.findall(r'\w+', body)
            if kind == 'Action':
                found.update(t for t in tokens if t in page_symbols)
            elif kind in ('Transact', 'Alert', 'AlertAction'):
                todo.extend(tokens)
        return found


def template_controls(text):
    """page id -> control ids of each DIALOG of a resource script."""
    pages = {}
    for m in re.finditer(r'^(\d+) DIALOG(?:EX)? .*?^BEGIN$(.*?)^END$', text, re.M | re.S):
        ids = []
        for line in m.group(2).splitlines():
            found = re.match(r'\s*\w+\s+(?:"(?:[^"]|"")*",\s*)?(-?\d+)\s*,', line)
            if found:
                ids.append(int(found.group(1)))
        pages[int(m.group(1))] = ids
    return pages


def code_text():
    text = {}
    for folder in CODE_FOLDERS:
        for name in sorted(os.listdir(folder)):
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8') as f:
                    text[os.path.relpath(path, ROOT)] = f.read()
    return text


def tray_label_ids(text):
    """The controls of the tray label table of the page engine."""
    table = re.search(r'kTrayLabels\[\] = \{(.*?)\};', text, re.S)
    return {int(m) for m in re.findall(r'\{(\d+),', table.group(1))} if table else set()


def names_number(text, value):
    return re.search(r'(?<![\w.])' + str(value) + r'(?![\w.])', text) is not None


def check():
    faults = []
    pages = {int(r['id']): r for r in read_tsv(MODELDB, 'pages.tsv')}
    items = {}
    for r in read_tsv(MODELDB, 'page_items.tsv'):
        items.setdefault(int(r['page']), {})[int(r['control'])] = r
    symbols = {r['name']: r for r in read_tsv(MODELDB, 'symbols.tsv')}
    with open(DESCRIPTION, encoding='utf-8') as f:
        description = Description(f.read())
    code = code_text()
    all_code = '\n'.join(text for path, text in code.items()
                         if any(os.path.join(ROOT, path).startswith(place) for place in SERVING))
    tray_labels = tray_label_ids(code.get(os.path.join('ui', 'pages', 'button_controls.cpp'), ''))

    def has_entry(symbol):
        return symbol in description.entries

    def shows_setting(item):
        symbol = item['symbol']
        if item['item']:
            return True
        return bool(symbol) and (has_entry(symbol) or symbols.get(symbol, {}).get('item', '0') != '0')

    # ---- bound ----
    for language, name in TEMPLATES.items():
        with open(os.path.join(RESOURCES, name), encoding='utf-8') as f:
            templates = template_controls(f.read())
        with open(os.path.join(RESOURCES, HAND_TEMPLATES[language]), encoding='utf-8') as f:
            hand = {k: v for k, v in template_controls(f.read()).items() if k in pages and k not in templates}
            templates.update(hand)
        for page_id in pages:
            if page_id not in templates:
                faults.append(f'page {page_id} has no {language} template')
                continue
            page_items = items.get(page_id, {})
            for control in templates[page_id]:
                where = f'{language} page {page_id} control {control}'
                if control in CLOSING_IDS or control in FILE_DIALOG_IDS or control == -1:
                    continue
                if control > LABEL_ID_OFFSET:
                    if control - LABEL_ID_OFFSET not in page_items:
                        faults.append(f'{where}: a label of no control of the page')
                    continue
                item = page_items.get(control)
                if item is None and page_id in hand and control >= 1000 and names_number(all_code, control):
                    continue  # a control of a hand-written template that its dialog's code serves
                if item is None:
                    faults.append(f'{where}: in the template but not in the page table')
                    continue
                kind = number(item['type'])
                follow = number(item['follow'])
                linked = number(item['linked'])
                if kind in PICTURE_TYPES and not has_entry(item['symbol']):
                    faults.append(f'{where}: a picture without a description entry draws nothing')
                elif kind in SPIN_TYPES and (not shows_setting(item) or linked not in page_items):
                    faults.append(f'{where}: a spin without a setting and its linked edit steps nothing')
                elif kind in BUTTON_TYPES and follow and not has_entry(item['symbol']):
                    faults.append(f'{where}: follow-up command {follow} never runs (the button has no '
                                  'description entry)')
                elif shows_setting(item) or follow or item['extra'] or linked in page_items:
                    continue
                elif number(item['flags']) & PRESET_SAVE_FLAG or kind == GROUP_BOX:
                    continue  # a preset-save button; a group box frames the controls it holds
                elif (page_id, control) in UNBOUND:
                    continue
                elif control >= 1000 and names_number(all_code, control):
                    continue
                elif kind in STATIC_TYPES and control in tray_labels:
                    continue  # a tray label shows the name of its tray
                else:
                    faults.append(f'{where}: bound to nothing (no setting, command, link or code)')

    # ---- reachable ----
    page_symbols = {r['symbol']: page_id for page_id, r in pages.items()}
    reached = {p for p, r in pages.items() if number(r['sheets']) & (SHEET_DOCUMENT | SHEET_DEVICE)}
    for (host, control), (targets, path) in CODE_OPENS.items():
        for target in targets:
            if not names_number(code.get(path, ''), target) and \
                    not re.search(r'//\s*' + str(target) + r'\b', code.get(path, '')):
                faults.append(f'{path} does not open page {target} (CODE_OPENS of {host}/{control})')
        if control not in items.get(host, {}) and control not in CLOSING_IDS | {0}:
            faults.append(f'CODE_OPENS: page {host} has no control {control}')
    changed = True
    while changed:
        changed = False
        for page_id in sorted(reached):
            opened = set()
            for control, item in items.get(page_id, {}).items():
                if item['symbol']:
                    opened.update(page_symbols[s] for s in description.pages_opened(item['symbol'], page_symbols))
                if number(item['flags']) & PRESET_SAVE_FLAG:
                    opened.add(1032)
            for (host, _), (targets, _) in CODE_OPENS.items():
                if host == page_id:
                    opened.update(targets)
            for group in (SUB_SHEET_EDIT, SUB_SHEET_OWN):
                if any(number(pages[p]['sheets']) & group for p in opened | {page_id}):
                    opened.update(p for p, r in pages.items() if number(r['sheets']) & group)
            if not opened <= reached:
                reached |= opened
                changed = True
    for page_id in sorted(set(pages) - reached - set(OPENED_OTHERWISE)):
        faults.append(f'page {page_id} ({pages[page_id]["symbol"]}) is reached from neither sheet')
    return faults


def main():
    if len(sys.argv) > 2:
        sys.exit(__doc__)
    if len(sys.argv) == 2:
        use_tree(sys.argv[1])
    faults = check()
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(f'check_page_data.py: {len(faults)} faults')


if __name__ == '__main__':
    main()
