#!/usr/bin/env python3
"""Writes the dialog templates of the property pages into a resource script
for each language, from the page table of the model database.

Every page of common/core/modeldb/pages.tsv gets a template with the page id
as its resource id; every page item of page_items.tsv becomes a control of
its page, of the window class and style that control_types.tsv gives its
type. The controls flow down the page in the page table's order, in one
column or, when one column would not fit the page, in two (unless the page keeps one): a choice, list,
edit or slider gets its label above it (or left of it in a wide column), with the
control's id plus LABEL_ID_OFFSET as the label's id, a spin sits right of the edit it is
linked to, buttons share a row. page_layout.tsv places the controls whose
behaviour depends on their geometry (a placed control whose style is
"label" has its label just above it; a style that starts with "text |" gives
an edit its page text as its own text) and names the pages written by hand.
Sheet pages are child dialogs (WS_CHILD | DS_CONTROL); modal pages are
popups with a caption and the closing buttons OK and Cancel. Texts come from
page_texts.tsv in the language asked for.

usage: generate_pages.py LANGUAGE OUT.rc   (LANGUAGE: us or gm)
       generate_pages.py --check           (the scripts in this folder are current)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MODELDB = os.path.join(HERE, '..', '..', 'common', 'core', 'modeldb')
sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, MODELDB)
import generate as modeldb  # noqa: E402  (the model database's generator and its table reader)
LANGUAGES = {'us': 'TZ16E1US_pages.rc', 'gm': 'TZ16E1GM_pages.rc'}

FONT = 'FONT 8, "DejaVu Sans"'
SHEET_SIZE = (252, 218)     # a property page
MARGIN = 7
LABEL_HEIGHT = 9
ROW_GAP = 2
COLUMN_GAP = 8
BUTTON_HEIGHT = 14
SIDE_LABELS = 150      # a column this wide puts a label left of its control
# Closing buttons of modal pages, right to left at the bottom.
CLOSING = {1007: (9, 8), 1020: (1,), 1028: (7, 6), 1032: (9, 2, 1), 1024: (9, 2, 1)}
DEFAULT_CLOSING = (2, 1)
CLOSING_WIDTH = 50
LABELLED = {42, 43, 47, 48, 49, 50, 61, 62, 63, 82, 84, 85, 104, 105, 106}
SPINS = {23, 81}
BUTTONS = {21, 24}
SHEET_MASKS = 0x1 | 0x2 | 0x10 | 0x20
# A label's id is its control's id plus this; the page refresh hides, shows,
# greys and enables the label with its control (ui/pages/page_refresh.cpp).
LABEL_ID_OFFSET = 20000


def read_tsv(folder, name):
    """The rows of a table in the model database's format (its generator reads them)."""
    modeldb.HERE = folder
    return modeldb.read_tsv(name)


def quote(text):
    return '"' + text.replace('"', '""') + '"'


def label_width_of(text):
    """The width a label needs in dialog units (a little more than its average characters)."""
    return (22 * len(text)) // 5 + 6


def text_width(text):
    """A generous estimate of the width of a push button for the text, in dialog units: the
    text and a margin beside it on each side."""
    return (47 * len(text)) // 10 + 12


class Texts:
    def __init__(self, language):
        self.language = language
        self.rows = {}
        for r in read_tsv(HERE, 'page_texts.tsv'):
            self.rows[(r['page'], int(r['control']))] = r[language]

    def get(self, page, control):
        text = self.rows.get((str(page), control))
        if text is None:
            text = self.rows.get(('*', control))
        if text is None:
            raise SystemExit(f'page_texts.tsv: no {self.language} text for control {control} of page {page}')
        return '' if text == '-' else text


class Page:
    def __init__(self, row):
        self.id = int(row['id'])
        self.mask = int(row['sheets'], 0)
        self.items = []
        self.placed = {}     # control -> (x, y, w, h)
        self.styles = {}     # control -> style names replacing the type's
        self.heights = {}    # control -> height replacing the type's, still flowing
        self.labelled = set()  # placed controls with their label above them
        self.own_text = set()  # edits that carry their page text as their own text
        self.flow = None     # (x, y, w) of the flow area
        self.one_column = False  # the flow stays one column however long it runs
        self.hand = False

    @property
    def is_sheet(self):
        return (self.mask & SHEET_MASKS) != 0


def load():
    types = {int(r['type']): r for r in read_tsv(MODELDB, 'control_types.tsv')}
    pages = [Page(r) for r in read_tsv(MODELDB, 'pages.tsv')]
    by_id = {p.id: p for p in pages}
    for r in read_tsv(MODELDB, 'page_items.tsv'):
        by_id[int(r['page'])].items.append(r)
    for r in read_tsv(HERE, 'page_layout.tsv'):
        page = by_id[int(r['page'])]
        control = int(r['control'])
        if r['style'] == 'hand':
            page.hand = True
        elif control == 0:
            page.flow = (int(r['x']), int(r['y']), int(r['w']))
            page.one_column = r['style'] == 'one column'
        else:
            if r['x']:
                page.placed[control] = tuple(int(r[k]) for k in ('x', 'y', 'w', 'h'))
            elif r['h']:
                page.heights[control] = int(r['h'])
            style = r['style']
            if style.startswith('text |'):
                page.own_text.add(control)
                style = style[len('text |'):].strip()
            if style == 'label':
                page.labelled.add(control)
            elif style:
                page.styles[control] = style
    return types, pages


def control_line(page, item, types, texts, rect):
    control = int(item['control'])
    kind = types[int(item['type'])]
    style = page.styles.get(control)
    if style and kind['class'] == 'BUTTON':
        style = f'{style} | WS_TABSTOP'
    style = style or kind['style']
    shows_text = int(item['type']) not in LABELLED | SPINS or control in page.own_text
    text = texts.get(page.id, control) if shows_text else ''
    x, y, w, h = rect
    return f'    CONTROL         {quote(text)}, {control}, "{kind["class"]}", {style}, {x}, {y}, {w}, {h}'


def flow_cells(page, types, texts):
    """The page's flowing controls as cells: (height, [(item or label, dx, dy, w, h)])."""
    cells = []
    links = {item['linked']: item for item in page.items if int(item['type']) in SPINS and item['linked']}
    buttons = []

    def flush_buttons():
        if buttons:
            cells.append(('buttons', list(buttons)))
            buttons.clear()

    for item in page.items:
        control, kind = int(item['control']), int(item['type'])
        if control in page.placed or control in (1, 2, 6, 7, 8, 9) and kind in BUTTONS:
            continue
        if kind in SPINS and item['linked'] and any(i['control'] == item['linked'] for i in page.items):
            continue
        if kind in BUTTONS:
            buttons.append(item)
            continue
        flush_buttons()
        default = types[kind]
        w, h = int(default['width']), page.heights.get(control, int(default['height']))
        parts = []
        if kind in LABELLED:
            parts.append(('label', item, 0, 0, None, LABEL_HEIGHT))
            parts.append(('control', item, 0, LABEL_HEIGHT + 1, w, h))
            spin = links.get(item['control'])
            if spin is not None:
                parts.append(('spin', spin, w, LABEL_HEIGHT + 1, int(types[int(spin['type'])]['width']), h))
            height = LABEL_HEIGHT + 1 + (min(h, 14) if kind in (43, 48) else h)
        else:
            parts.append(('control', item, 0, 0, w, h))
            height = h
        cells.append(('cell', parts, height))
    flush_buttons()
    return cells


def layout_flow(page, cells, area, column_count):
    """Places the cells in column_count columns of the area; returns the lines' rectangles and the bottom."""
    x0, y0, width = area
    column_width = (width - COLUMN_GAP * (column_count - 1)) // column_count
    side = column_width >= SIDE_LABELS
    # Labels left of their controls are as wide as the longest needs, within
    # a third and a half of the column.
    labels = [TEXTS.get(page.id, int(cell[1][0][1]['control'])) for cell in cells
              if cell[0] == 'cell' and cell[1][0][0] == 'label']
    longest = max((label_width_of(text) for text in labels), default=0)
    label_width = min(max(longest, column_width // 3), column_width // 2)
    heights = []
    for cell in cells:
        if cell[0] == 'cell' and side and cell[1][0][0] == 'label':
            heights.append(max(14 if int(cell[1][1][1]['type']) in (43, 48) else cell[1][1][5], LABEL_HEIGHT))
        elif cell[0] == 'buttons':
            rows, used = 1, 0
            for item in cell[1]:
                w = max(50, text_width(TEXTS.get(page.id, int(item['control']))))
                if used and used + w > column_width:
                    rows, used = rows + 1, 0
                used += w + 4
            heights.append(rows * (BUTTON_HEIGHT + 2))
        else:
            heights.append(cell[2])
    total = sum(h + ROW_GAP for h in heights)
    placed, column, y, bottom = [], 0, y0, y0
    for cell, h in zip(cells, heights):
        if column + 1 < column_count and y > y0 and y - y0 + h > total / column_count:
            column, y = column + 1, y0
        x = x0 + column * (column_width + COLUMN_GAP)
        if cell[0] == 'buttons':
            bx, by = x, y
            for item in cell[1]:
                w = max(50, text_width(TEXTS.get(page.id, int(item['control']))))
                w = min(w, column_width)
                if bx > x and bx + w > x + column_width:
                    bx, by = x, by + BUTTON_HEIGHT + 2
                placed.append(('control', item, (bx, by, w, BUTTON_HEIGHT)))
                bx += w + 4
        elif side and cell[1][0][0] == 'label':
            has_spin = any(p[0] == 'spin' for p in cell[1])
            for part, item, dx, dy, w, ph in cell[1]:
                right = column_width - label_width
                if part == 'label':
                    placed.append(('label', item, (x, y + 2, label_width - 2, ph)))
                elif part == 'spin':
                    placed.append(('control', item, (x + label_width + min(dx, right - w), y, w, ph)))
                else:
                    cw = right if int(item['type']) not in (61, 62, 63) else min(w, right)
                    if has_spin:
                        cw = min(cw, right - 10)
                    placed.append(('control', item, (x + label_width, y, cw, ph)))
        else:
            for part, item, dx, dy, w, ph in cell[1]:
                if part == 'label':
                    placed.append(('label', item, (x, y + dy, column_width, ph)))
                elif part == 'spin':
                    cw = min(w, column_width)
                    placed.append(('control', item, (x + min(dx, column_width - cw), y + dy, cw, ph)))
                else:
                    cw = column_width if int(item['type']) not in (61, 62, 63) else min(w, column_width)
                    if any(p[0] == 'spin' for p in cell[1]):
                        cw = min(cw, column_width - 12)
                    placed.append(('control', item, (x, y + dy, cw, ph)))
        y += h + ROW_GAP
        bottom = max(bottom, y)
    return placed, bottom


def widen_choice(part, item, rect, page, classes):
    """A choice of a narrowed flow reaches on to the right, up to the placed controls beside its field
    or the page's margin, so that its field shows its longest rows."""
    control = int(item['control'])
    x, y, w, h = rect
    # Only a choice with its label left of it, in a flow narrower than the page.
    if part != 'control' or classes.get(control) != 'COMBOBOX' or x <= page.flow[0]:
        return part, item, rect
    field = (y, y + min(h, BUTTON_HEIGHT))
    right = SHEET_SIZE[0] - MARGIN
    for other, (px, py, pw, ph) in page.placed.items():
        shown = min(ph, BUTTON_HEIGHT) if classes.get(other) == 'COMBOBOX' else ph
        if px >= x + w and py < field[1] and field[0] < py + shown:
            right = min(right, px - ROW_GAP)
    return part, item, (x, y, max(w, right - x), h)


def page_template(page, types, texts):
    width = SHEET_SIZE[0]
    area = page.flow or (MARGIN, MARGIN, width - 2 * MARGIN)
    cells = flow_cells(page, types, texts)
    placed, bottom = layout_flow(page, cells, area, 1)
    limit = SHEET_SIZE[1] - MARGIN - (0 if page.is_sheet else BUTTON_HEIGHT + MARGIN)
    if bottom > limit and area[2] >= 200 and not page.one_column:
        placed, bottom = layout_flow(page, cells, area, 2)
    classes = {int(item['control']): types[int(item['type'])]['class'] for item in page.items}
    if page.flow is not None:
        placed = [widen_choice(part, item, rect, page, classes) for part, item, rect in placed]
    for control, rect in page.placed.items():
        # A combo's height holds its drop-down list; its field is a row high.
        shown = min(rect[3], BUTTON_HEIGHT) if classes.get(control) == 'COMBOBOX' else rect[3]
        bottom = max(bottom, rect[1] + shown + ROW_GAP)
    lines = []
    for part, item, rect in placed:
        if part == 'label':
            label_id = int(item['control']) + LABEL_ID_OFFSET
            lines.append(f'    LTEXT           {quote(texts.get(page.id, int(item["control"])))}, {label_id}, '
                         f'{rect[0]}, {rect[1]}, {rect[2]}, {rect[3]}')
        else:
            lines.append(control_line(page, item, types, texts, rect))
    for item in page.items:
        control = int(item['control'])
        if control in page.placed:
            x, y, w, h = page.placed[control]
            if control in page.labelled:
                # A placed control whose row asks for it keeps its label, just above it,
                # as wide as the control, or as a column when the control is narrower.
                label_width = max(w, min(115, SHEET_SIZE[0] - MARGIN - x))
                lines.append(f'    LTEXT           {quote(texts.get(page.id, control))}, {control + LABEL_ID_OFFSET}, '
                             f'{x}, {y - LABEL_HEIGHT - 1}, {label_width}, {LABEL_HEIGHT}')
            lines.append(control_line(page, item, types, texts, page.placed[control]))
    if page.is_sheet:
        height = max(SHEET_SIZE[1], bottom + MARGIN)
        head = [f'{page.id} DIALOG 0, 0, {width}, {height}',
                'STYLE DS_SETFONT | DS_CONTROL | WS_CHILD | NOT WS_VISIBLE']
    else:
        height = bottom + MARGIN + BUTTON_HEIGHT + MARGIN - ROW_GAP
        x = width - MARGIN
        closing = CLOSING.get(page.id, DEFAULT_CLOSING)
        # The closing buttons are as wide as one another, with room for the longest caption.
        button_width = max([CLOSING_WIDTH] + [text_width(texts.get(page.id, c)) for c in closing])
        for control in closing:
            x -= button_width
            statement = 'DEFPUSHBUTTON' if control in (1, 6) else 'PUSHBUTTON'
            lines.append(f'    {statement:<15} {quote(texts.get(page.id, control))}, {control}, '
                         f'{x}, {height - MARGIN - BUTTON_HEIGHT}, {button_width}, {BUTTON_HEIGHT}')
            x -= 4
        head = [f'{page.id} DIALOG 0, 0, {width}, {height}',
                'STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU']
    head += [f'CAPTION {quote(texts.get(page.id, 0))}', FONT, 'BEGIN']
    return head + lines + ['END', '']


def generate(language):
    global TEXTS
    types, pages = load()
    TEXTS = texts = Texts(language)
    out = [f'// Generated from the page table (common/core/modeldb) and page_texts.tsv by',
           '// generate_pages.py. Do not edit: the templates of every property page.', '']
    for page in pages:
        if page.hand:
            continue
        out += page_template(page, types, texts)
    return '\n'.join(out)


def main():
    args = sys.argv[1:]
    if args == ['--check']:
        stale = [name for language, name in LANGUAGES.items()
                 if open(os.path.join(HERE, name), encoding='utf-8').read() != generate(language)]
        if stale:
            sys.exit('generate_pages.py: ' + ', '.join(stale) + ' must be generated again')
        return
    if len(args) != 2 or args[0] not in LANGUAGES:
        sys.exit(__doc__)
    with open(args[1], 'w', encoding='utf-8') as f:
        f.write(generate(args[0]))


if __name__ == '__main__':
    main()
