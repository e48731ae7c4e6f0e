#!/usr/bin/env python3
"""Turns the model tables (*.tsv in this folder) into C++.

Writes <out>/common/core/item_ids.h (item ids, symbol keys and constants by
name), <out>/common/core/item_rules.h (the rule table of the private items)
and <out>/modeldb_tables.cpp (the static tables of the model database).
Refuses tables that break the rules of the model: ids contiguous in their two
runs, area 1 equal to the DEVMODE as it travels, every item inside its area,
no overlaps except bit items sharing their word, unique names and symbol
keys, every symbol's item present, value maps that end where they should,
and the identity defaults that the driver's own DEVMODEs must carry.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))  # the tables; --tables DIR reads another folder

# Area 1 is the DEVMODE as it travels and area 2 keeps the size every stored
# copy has; area 3 (work items, never travelling) is sized to hold its items.
AREA_SIZES = {1: 1236, 2: 5264, 3: 4608}
# Where each area begins in the store. Heap addresses are placed 8-byte aligned
# in the store, not merely in their area, so that they are read as whole words.
AREA_BASES = {1: 0, 2: AREA_SIZES[1], 3: AREA_SIZES[1] + AREA_SIZES[2]}
ID_RUNS = ()  # (first, last) of the two runs of item ids, from item_runs.tsv
PUBLIC_DEVMODE_SIZE = 220
TYPES = {  # name: (code, natural alignment)
    'raw': (0, 1), 'address': (0, 8), 'i8': (1, 1), 'i16': (2, 2), 'i32': (3, 4), 'u8': (4, 1),
    'u16': (5, 2), 'u32': (6, 4), 'ansi': (10, 1), 'utf16': (11, 2),
}
FIXED_WIDTH = {'i8': 1, 'u8': 1, 'i16': 2, 'u16': 2, 'i32': 4, 'u32': 4, 'address': 8}
# Codes 7, 8, 9 and 12-15 and 48-63 are not used by this model: text is 10 or 11,
# raw bytes are 0, and every reader treats an unknown code as raw bytes.
ALLOWED_CODES = {0, 1, 2, 3, 4, 5, 6, 10, 11} | set(range(16, 48))
LANDSCAPE_MAP_ITEMS = {92, 94, 120, 121}
# A page shows an option by the string whose id is the option id. Items whose options stand for the
# same things share those ids: the papers, the trays, the media, the colour-matching modes with the
# stored profiles, the presets, the orientations with the options page's tray orientation and the
# manual tray's orientation, the positions of the header and footer's date, page number and text,
# the resolutions with the locked resolution, the dither patterns with the text, line-art and
# image dither patterns, and the font styles of the copy guard and of the stamp's text. Any other
# two items that pages show keep their option ids apart.
OPTION_FAMILIES = (
    {8, 46, 1547},
    {13, 123, 125, 127, 342, 346, 408, 918, 1003, 1546},
    {29, 54, 1548},
    {133, 961, 962, 963},
    {37, 1544},
    {7, 403, 1549},
    {108, 110, 112},
    {152, 10434},
    {137, 967, 968, 969},
    {526, 951},
)
# The control types that show the options of their item: radio buttons, lists, combo boxes, the
# check list, the preset list, and the static texts whose text is an option's string as a format.
CHOICE_CONTROL_TYPES = {41, 42, 43, 47, 48, 49, 50, 1, 4, 5, 6, 44, 45, 46, 64, 65, 83, 101, 102}
STRINGS_DIR = None  # --strings DIR: the resource scripts whose string tables the options must have

errors = []


def fail(msg):
    errors.append(msg)


def read_tsv(name):
    rows = []
    header = None
    with open(os.path.join(HERE, name), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            if header is None:
                header = cells
                continue
            cells += [''] * (len(header) - len(cells))
            rows.append(dict(zip(header, cells)))
    return rows


def num(text):
    return int(text, 0)


def values_of(text):
    out = []
    for part in text.split(','):
        if '..' in part:
            a, b = part.split('..')
            out.extend(range(num(a), num(b) + 1))
        elif part:
            out.append(num(part))
    return out


def wide(text):
    return 'nullptr' if text is None or text == '' else 'u"' + text + '"'


def narrow(text):
    return 'nullptr' if text is None or text == '' else '"' + text + '"'


# ---- items ---------------------------------------------------------------

def load_items():
    items = []
    for r in read_tsv('items.tsv'):
        it = {
            'id': num(r['id']), 'name': r['name'], 'enum': r['enum'] or r['name'], 'area': num(r['area']),
            'type': r['type'], 'bytes': num(r['bytes']), 'offset': num(r['offset']) if r['offset'] else None,
            'bit': num(r['bit']) if r['bit'] else None, 'persist': num(r['persist']), 'section': r['section'],
            'key': r['key'], 'emit': num(r['emit']), 'state': num(r['state']),
        }
        items.append(it)
    return items


def check_ids(items):
    expected = [i for a, b in ID_RUNS for i in range(a, b + 1)]
    got = [it['id'] for it in items]
    if got != expected:
        for pos, (e, g) in enumerate(zip(expected, got)):
            if e != g:
                fail(f'items: position {pos} holds id {g}, the runs want {e}')
                break
        if len(got) != len(expected):
            fail(f'items: {len(got)} rows, the runs want {len(expected)}')


def check_names(items):
    seen = {}
    for it in items:
        for n in {it['name'], it['enum']} - {''}:
            if n in seen and seen[n] != it['id']:
                fail(f'items: name {n} used by {seen[n]} and {it["id"]}')
            seen[n] = it['id']


def type_code(it):
    if it['type'] == 'bit':
        return 16 + it['bit']
    if it['type'] not in TYPES:
        fail(f'item {it["id"]}: unknown type {it["type"]}')
        return 0
    return TYPES[it['type']][0]


def lay_out(items):
    """Gives every item of areas 2 and 3 without an offset the next free place."""
    cursor = {2: 0, 3: 0}
    family_word = {}
    for it in items:
        area = it['area']
        if it['type'] == 'bit':
            if it['bit'] is None or not 0 <= it['bit'] < 8 * it['bytes'] or it['bytes'] not in (1, 2, 4):
                fail(f'item {it["id"]}: bit {it["bit"]} does not fit a word of {it["bytes"]} bytes')
                it['bit'] = 0
        if area == 1:
            if it['offset'] is None:
                fail(f'item {it["id"]}: area-1 items need their DEVMODE offset')
            continue
        if it['offset'] is not None:
            cursor[area] = max(cursor[area], it['offset'] + it['bytes'])
            continue
        if it['type'] == 'bit':
            if it['bit'] == 0:
                align = it['bytes']
                off = (cursor[area] + align - 1) // align * align
                cursor[area] = off + it['bytes']
                family_word[area] = (off, it['bytes'])
            else:
                if area not in family_word or family_word[area][1] != it['bytes']:
                    fail(f'item {it["id"]}: bit item outside a family that starts with bit 0')
                    continue
                off = family_word[area][0]
            it['offset'] = off
            continue
        align = TYPES.get(it['type'], (0, 1))[1]
        base = AREA_BASES[area] % align
        off = (cursor[area] + base + align - 1) // align * align - base
        it['offset'] = off
        cursor[area] = off + it['bytes']
    return cursor


def check_widths(items):
    for it in items:
        t = it['type']
        if t in FIXED_WIDTH and it['bytes'] != FIXED_WIDTH[t]:
            fail(f'item {it["id"]}: type {t} is {FIXED_WIDTH[t]} bytes, not {it["bytes"]}')
        if it['bytes'] <= 0:
            fail(f'item {it["id"]}: no length')
        if t == 'utf16' and it['bytes'] % 2:
            fail(f'item {it["id"]}: UTF-16 text of odd length')
        if type_code(it) not in ALLOWED_CODES:
            fail(f'item {it["id"]}: type code {type_code(it)} is not used by this model')


def check_areas(items, runs):
    for it in items:
        i = it['id']
        want = area_of_id(runs, i)
        if want is not None and it['area'] != want:
            fail(f'item {i}: area {it["area"]}, the catalogue puts it in area {want}')
        if it['offset'] is None:
            continue
        if it['type'] == 'address' and (AREA_BASES[it['area']] + it['offset']) % 8:
            fail(f'item {i}: a heap address at store offset {AREA_BASES[it["area"]] + it["offset"]}, '
                 'not 8-byte aligned')
        if it['offset'] + it['bytes'] > AREA_SIZES[it['area']]:
            fail(f'item {i}: ends at {it["offset"] + it["bytes"]}, past area {it["area"]} '
                 f'({AREA_SIZES[it["area"]]} bytes)')


def check_overlaps(items):
    for area in (1, 2, 3):
        owner = {}
        for it in items:
            if it['area'] != area or it['offset'] is None:
                continue
            for b in range(it['offset'], it['offset'] + it['bytes']):
                prev = owner.get(b)
                if prev is None:
                    owner[b] = it
                    continue
                shared = (prev['type'] == 'bit' and it['type'] == 'bit' and prev['offset'] == it['offset']
                          and prev['bytes'] == it['bytes'])
                if not shared:
                    fail(f'items {prev["id"]} and {it["id"]} overlap at byte {b} of area {area}')
                    break
                if prev['bit'] == it['bit']:
                    fail(f'items {prev["id"]} and {it["id"]} are the same bit of one word')
                    break


LAYOUT_TYPES = {'u8': 'u8', 'u16': 'u16', 'u32': 'u32', 'i8': 'i8', 'i16': 'i16', 'ansi': 'ansi',
                'utf16': 'utf16'}


def check_devmode(items):
    """Area 1 must be exactly the DEVMODE as it travels."""
    by_id = {it['id']: it for it in items}
    rows = read_tsv('devmode_layout.tsv')
    pos = 0
    covered = set()
    for r in rows:
        off, width, kind, first, last = num(r['offset']), num(r['width']), r['kind'], num(r['first']), num(r['last'])
        if kind == 'tail':  # the tail's one-byte items follow as their own rows
            continue
        if off != pos:
            fail(f'DEVMODE layout: row at {off}, the previous one ends at {pos}')
        pos = off + width
        if kind in ('signature', 'header', 'reserved'):
            continue
        for i in range(first, last + 1):
            it = by_id.get(i)
            covered.add(i)
            if it is None:
                fail(f'DEVMODE layout: item {i} missing')
                continue
            if it['offset'] != off or it['bytes'] != width:
                fail(f'item {i}: at {it["offset"]} ({it["bytes"]} bytes), the DEVMODE has it at {off} ({width})')
            if kind in ('bit', 'bits'):
                if it['type'] != 'bit' or it['bit'] != i - first:
                    fail(f'item {i}: should be bit {i - first} of the word at {off}')
            elif it['type'] != LAYOUT_TYPES[kind]:
                fail(f'item {i}: type {it["type"]}, the DEVMODE has {kind}')
    if pos != AREA_SIZES[1]:
        fail(f'DEVMODE layout ends at {pos}, not {AREA_SIZES[1]}')
    for it in items:
        if it['area'] == 1 and it['id'] not in covered:
            fail(f'item {it["id"]}: in area 1 but not in the DEVMODE layout')


# ---- item runs -------------------------------------------------------------

def load_item_runs():
    """The runs of item ids (item_runs.tsv): the two that hold every id, and the groups the code names."""
    runs, names = [], set()
    for r in read_tsv('item_runs.tsv'):
        run = {'name': r['name'], 'first': num(r['first']), 'last': num(r['last']),
               'area': num(r['area']) if r['area'] else None}
        if run['name'] in names:
            fail(f'item runs: {run["name"]} twice')
        names.add(run['name'])
        if run['first'] > run['last']:
            fail(f'item runs: {run["name"]} ends before it begins')
        if run['area'] is not None and run['area'] not in AREA_SIZES:
            fail(f'item runs: {run["name"]} names area {run["area"]}, which does not exist')
        runs.append(run)
    return runs


def id_runs_of(runs):
    """The two runs that hold every item id, in order."""
    by_name = {r['name']: r for r in runs}
    if 'FirstItemRun' not in by_name or 'SecondItemRun' not in by_name:
        fail('item runs: FirstItemRun and SecondItemRun must both be given')
        return ID_RUNS
    ends = tuple((by_name[n]['first'], by_name[n]['last']) for n in ('FirstItemRun', 'SecondItemRun'))
    for r in runs:
        if not any(a <= r['first'] and r['last'] <= b for a, b in ends):
            fail(f'item runs: {r["name"]} ({r["first"]} to {r["last"]}) reaches past the item ids')
    return ends


def area_of_id(runs, item_id):
    """The area the runs put an item in; every item must lie in runs of one area."""
    areas = {r['area'] for r in runs if r['area'] is not None and r['first'] <= item_id <= r['last']}
    if len(areas) != 1:
        fail(f'item {item_id}: the item runs put it in areas {sorted(areas)}, not in one')
        return None
    return areas.pop()


def write_if_changed(path, text):
    """Writes the file only when its text changes, so that a table edit
    rebuilds only what reads the outputs that changed."""
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def write_item_layout(path, items, runs):
    """Where the code finds items without the table: the id runs it names, the
    header fields of the private DEVMODE that are no items, and each item's
    offset in the settings store."""
    o = ['// Generated from common/core/modeldb/item_runs.tsv, devmode_layout.tsv and items.tsv by generate.py.',
         '// Do not edit.', '#pragma once', '', '#include <cstdint>', '', 'namespace vexl {', '',
         '// A run of item ids; both ends belong to it.',
         'struct ItemIdRun {', '    std::uint16_t first;', '    std::uint16_t last;',
         '    constexpr bool Holds(std::uint32_t id) const { return id >= first && id <= last; }',
         '    constexpr int Count() const { return last - first + 1; }', '};', '']
    o += [f'inline constexpr ItemIdRun k{r["name"]} = {{{r["first"]}, {r["last"]}}};' for r in runs]
    o += ['', '// The fields of the private DEVMODE header that are no items, offsets from the DEVMODE start.']
    for r in read_tsv('devmode_layout.tsv'):
        if r['kind'] in ('signature', 'header') and r.get('field'):
            o.append(f'inline constexpr std::uint32_t kDevmode{r["field"]}Offset = {num(r["offset"])};')
    o += ['', '// Where each item begins in the settings store (its area\'s base plus its offset), by position.',
          'inline constexpr std::uint32_t kItemStoreOffsets[] = {']
    offsets = [AREA_BASES[it['area']] + (it['offset'] or 0) for it in items]
    o += ['    ' + ', '.join(str(v) for v in offsets[i:i + 16]) + ',' for i in range(0, len(offsets), 16)]
    o += ['};', '',
          '// The store offset of an item, for layouts the code spells out (an id outside the runs does not compile).',
          'consteval std::uint32_t ItemStoreOffset(std::uint16_t id) {',
          '    return kItemStoreOffsets[kFirstItemRun.Holds(id) ? id - kFirstItemRun.first',
          '                                                     : kFirstItemRun.Count() + (id - kSecondItemRun.first)];',
          '}', '', '}  // namespace vexl', '']
    write_if_changed(path, '\n'.join(o))


# ---- the other tables ------------------------------------------------------

def load_symbols(items):
    by_id = {it['id']: it for it in items}
    rows = read_tsv('symbols.tsv')
    keys, names = set(), set()
    for r in rows:
        k, item, name = num(r['key']), num(r['item']), r['name']
        if k in keys:
            fail(f'symbols: key {k} twice')
        if name in names:
            fail(f'symbols: name {name} twice')
        keys.add(k)
        names.add(name)
        if item and item not in by_id:
            fail(f'symbols: {name} names item {item}, which does not exist')
        if r['bound'] == '1':
            if not item:
                fail(f'symbols: {name} is bound but names no item')
            elif by_id[item].get('symbol'):
                fail(f'symbols: item {item} is bound to two symbols')
            else:
                by_id[item]['symbol'] = k
    return rows


def load_value_maps(items):
    by_id = {it['id']: it for it in items}
    maps = {}
    for r in read_tsv('value_maps.tsv'):
        item, lst, stored, option = num(r['item']), num(r['list']), num(r['stored']), num(r['option'])
        if item not in by_id:
            fail(f'value maps: item {item} does not exist')
            continue
        if lst not in (1, 2) or (lst == 2 and item not in LANDSCAPE_MAP_ITEMS):
            fail(f'value maps: item {item} has no list {lst}')
        if option == 0:
            fail(f'value maps: item {item} maps {stored} to option 0, which would end the list')
        if not 0 < option <= 0xFFFF:
            fail(f'value maps: option {option} of item {item} is not 16 bits')
        rows = maps.setdefault(item, {1: [], 2: []})[lst]
        if any(s == stored for s, _ in rows):
            fail(f'value maps: item {item} list {lst} maps {stored} twice')
        rows.append((stored, option))
    for item, lists in maps.items():
        if not lists[1]:
            fail(f'value maps: item {item} has no first list')
        if item in LANDSCAPE_MAP_ITEMS and not lists[2]:
            fail(f'value maps: item {item} needs its landscape list too')
    return maps


def shown_choice_items(items, symbols):
    """The items whose options a page or a settings summary shows: those bound to a choice
    control, and those a summary line names."""
    id_of = {it['enum']: it['id'] for it in items}
    sym_item = {r['name']: num(r['item']) for r in symbols}
    shown = {}
    for r in read_tsv('page_items.tsv'):
        if num(r['type']) not in CHOICE_CONTROL_TYPES:
            continue
        item = id_of.get(r['item']) or (num(r['item']) if r['item'].isdigit() else sym_item.get(r['symbol'], 0))
        if item:
            shown.setdefault(item, f'control {r["control"]} of page {r["page"]}')
    for r in read_tsv('summary_lines.tsv'):
        for column in ('switch', 'value'):
            item = sym_item.get(r[column], 0)
            if item:
                shown.setdefault(item, f'the {r["list"]} summary')
    return shown


def read_string_ids(path):
    """The ids of a resource script's string table."""
    ids = set()
    inside = False
    with open(path, encoding='utf-8') as f:
        for line in f:
            word = line.strip()
            if word == 'STRINGTABLE':
                inside = True
            elif inside and word == 'END':
                inside = False
            elif inside and re.match(r'\d+\s+"', word):
                ids.add(int(word.split()[0]))
    return ids


def check_shown_options(items, symbols, constants, maps):
    """Every option a page or a summary shows has an id of its own in the string space: no other
    shown item (outside its family) offers the same id, the id is no summary label, alert message,
    picture or control id, and each language's string table has its text."""
    shown = shown_choice_items(items, symbols)
    family_of = {item: n for n, family in enumerate(OPTION_FAMILIES) for item in family}
    options = {}  # item -> {option id: constant name or 'value map'}
    for r in constants:
        item = num(r['item'])
        if r['flag'] == '1' and item in shown:
            options.setdefault(item, {})[num(r['option'])] = r['name']
    for item in shown:
        for lst in maps.get(item, {}).values():
            for _, option in lst:
                if option != 0xFFFF:
                    options.setdefault(item, {}).setdefault(option, f'the value map of item {item}')
    taken = {}
    for r in read_tsv('summary_lines.tsv'):
        taken[num(r['label'])] = f'the label of a line of the {r["list"]} summary'
    for r in read_tsv('messages.tsv'):
        taken[num(r['string'])] = f'the text of the alert message {r["name"]}'
    for r in constants:
        if r['name'].startswith(('IDB_', 'IDC_')):
            taken.setdefault(num(r['option']), f'the picture or control {r["name"]}')
    owner = {}
    for item in sorted(options):
        for option, name in sorted(options[item].items()):
            if option in taken:
                fail(f'options: {name} of item {item}, shown by {shown[item]}, has the id {option}, '
                     f'which is {taken[option]}')
            other = owner.get(option)
            if other is not None and family_of.get(other, -1 - other) != family_of.get(item, -2 - item):
                fail(f'options: {name} of item {item}, shown by {shown[item]}, has the id {option}, '
                     f'which item {other} ({options[other][option]}) offers too; give it an id of its own')
            owner.setdefault(option, item)
    if STRINGS_DIR is None:
        return
    for script in sorted(os.listdir(STRINGS_DIR)):
        if not script.endswith('.rc') or script.endswith('_pages.rc'):
            continue
        ids = read_string_ids(os.path.join(STRINGS_DIR, script))
        for item in sorted(options):
            for option, name in sorted(options[item].items()):
                if option not in ids:
                    fail(f'options: {name} of item {item}, shown by {shown[item]}, has no string {option} in {script}')


def load_model():
    return {r['key']: r['value'] for r in read_tsv('model.tsv')}


def check_identity(items, model, symbols):
    by_name = {it['enum']: it for it in items}
    family = num(model['machineFamily'])
    sub = num(model['machineSubCode'])
    if num(model['default.rdmMachineID']) != family:
        fail('model: the default of rdmMachineID must be the machine family code')
    if sub in (0, 1) and num(model['default.rdmDriverType']) != sub:
        fail('model: the default of rdmDriverType must agree with the machine sub-code, '
             'or the driver refuses its own DEVMODEs')
    if not by_name['rdmDriverType'].get('symbol'):
        fail('model: rdmDriverType must carry its UI symbol so that its default comes from the description')
    if len(model['modelTag']) != 4:
        fail('model: the model tag is four characters')


def item_query_rows():
    rows = read_tsv('item_query.tsv')
    skip = {num(r['first']) for r in rows if r['kind'] == 'skip'}
    out = []
    code = 10000
    for r in rows:
        if r['kind'] != 'run':
            continue
        for item in range(num(r['first']), num(r['last']) + 1):
            while code in skip:
                code += 1
            out.append((code, item))
            code += 1
    return out


# ---- page items --------------------------------------------------------------

# Columns of page_items.tsv that are plain 16-bit numbers, in the record's order.
PAGE_ITEM_WORDS = ('alt', 'help', 'hover', 'restrict', 'linked', 'follow')
# Extra data kinds a page item may carry (the array's first word), and the
# plain word lists of the check lists.
EXTRA_KINDS = {'1': 1, '3': 3, '4': 4, '5': 5, '8': 8, '9': 9, 'list': None, 'summary': 'summary'}
EXTRA_LENGTHS = {1: 9, 3: 4, 4: 6, 8: 15, 9: 5}


def load_control_types():
    types = {}
    for r in read_tsv('control_types.tsv'):
        t = num(r['type'])
        if t in types:
            fail(f'control types: type {t} twice')
        if not r['class']:
            fail(f'control types: type {t} has no window class')
        types[t] = r
    return types


def extra_word(token, id_of, sym_key, where):
    """A word of an extra data row: a number, an item name (its id) or a
    symbol name (its key)."""
    if re.fullmatch(r'-?(0[xX][0-9A-Fa-f]+|\d+)', token):
        value = num(token)
    elif token in id_of:
        value = id_of[token]
    elif token in sym_key:
        value = sym_key[token]
    else:
        fail(f'page extras: {where} names {token}, which is no item and no symbol')
        return 0
    if not -0x8000 <= value <= 0xFFFF:
        fail(f'page extras: {where} word {token} is not 16 bits')
    return value & 0xFFFF


def load_summary_lines(sym_key):
    """The line lists of the settings summaries by name: (label, switch key,
    value key) in list order; '-' is no setting."""
    lists = {}
    for r in read_tsv('summary_lines.tsv'):
        keys = []
        for column in ('switch', 'value'):
            symbol = r[column]
            if symbol in ('', '-'):
                keys.append(0)
            elif symbol in sym_key:
                keys.append(sym_key[symbol])
            else:
                fail(f'summary lines: {r["list"]} names the symbol {symbol}, which does not exist')
                keys.append(0)
        if not 0 < num(r['label']) <= 0xFFFF:
            fail(f'summary lines: {r["list"]} has the label {r["label"]}, not a string id')
        lists.setdefault(r['list'], []).append((num(r['label']), keys[0], keys[1]))
    return lists


def load_page_extras(items, sym_key):
    """Extra data rows by name: (kind, words) for the word arrays and
    (5, [(control, step)]) for the step entries of a stepping button."""
    id_of = {it['enum']: it['id'] for it in items}
    summary_lists = load_summary_lines(sym_key)
    out = {}
    for r in read_tsv('page_extras.tsv'):
        name = r['name']
        if name in out:
            fail(f'page extras: {name} twice')
        if r['kind'] not in EXTRA_KINDS:
            fail(f'page extras: {name} has the unknown kind {r["kind"]}')
            continue
        kind = EXTRA_KINDS[r['kind']]
        tokens = r['words'].split()
        if kind == 'summary':
            # Kind 4 with the line list of summary_lines.tsv named by the one word.
            if len(tokens) != 1 or tokens[0] not in summary_lists:
                fail(f'page extras: {name} names no list of summary_lines.tsv')
                continue
            out[name] = ('summary', summary_lists[tokens[0]])
            continue
        if kind == 5:
            steps = []
            for t in tokens:
                control, _, step = t.partition(':')
                steps.append((num(control), num(step)))
            if not steps:
                fail(f'page extras: {name} steps nothing')
            out[name] = (5, steps)
            continue
        words = [extra_word(t, id_of, sym_key, name) for t in tokens]
        if kind is None:
            if not words:
                fail(f'page extras: the list {name} is empty')
        else:
            words = [kind] + words
            if len(words) != EXTRA_LENGTHS[kind]:
                fail(f'page extras: {name} of kind {kind} has {len(words)} words, the kind has {EXTRA_LENGTHS[kind]}')
        out[name] = (kind, words)
    return out


def page_items_by_page(items, pages, symbols=None, extras=None):
    pos_of = {it['id']: p for p, it in enumerate(items)}
    id_of = {it['enum']: it['id'] for it in items}
    page_ids = {num(r['id']) for r in pages}
    symbols = symbols if symbols is not None else read_tsv('symbols.tsv')
    sym_rows = {r['name']: r for r in symbols}
    # The symbol that binds an item: the one its descriptor carries, else the first naming it.
    item_symbol = {}
    for r in symbols:
        item = num(r['item'])
        if item and (item not in item_symbol or r['bound'] == '1'):
            item_symbol[item] = r['name']
    types = load_control_types()
    extras = extras if extras is not None else {}
    used_extras = set()
    # Hover strings by the item a control binds, or by the id of an unbound control.
    hover_of = {}
    for r in read_tsv('page_hover.tsv'):
        if r['control'] in hover_of:
            fail(f'page hover: {r["control"]} twice')
        hover_of[r['control']] = r['hover']
    out = {}
    for r in read_tsv('page_items.tsv'):
        page = num(r['page'])
        control = r['control']
        if not r.get('hover'):
            r['hover'] = hover_of.get(r['item'] if r['item'] else f'control {num(control)}', '')
        if page not in page_ids:
            fail(f'page items: page {page} does not exist')
            continue
        if num(r['type']) not in types:
            fail(f'page items: control {control} of page {page} has the type {r["type"]}, which has no window class')
        r['bound'] = 'nullptr'
        item = None
        if r['item']:
            # An item by its name, or by its id where the item table gives it none.
            if r['item'].isdigit() and num(r['item']) in pos_of:
                item = num(r['item'])
            elif r['item'] in id_of:
                item = id_of[r['item']]
            else:
                fail(f'page items: control {control} binds {r["item"]}, which is no item')
            if item is not None:
                r['bound'] = f'&items[{pos_of[item]}]'
        if r['symbol'] and r['symbol'] not in sym_rows:
            fail(f'page items: control {control} names the symbol {r["symbol"]}, which does not exist')
        elif r['symbol'] and item is not None and num(sym_rows[r['symbol']]['item']) != item:
            fail(f'page items: control {control} binds {r["item"]} but its symbol {r["symbol"]} names '
                 f'item {sym_rows[r["symbol"]]["item"]}')
        elif not r['symbol'] and item is not None:
            # The pages bind a control to its item through the symbol key.
            if item in item_symbol:
                r['symbol'] = item_symbol[item]
            else:
                fail(f'page items: control {control} binds {r["item"]}, which has no UI symbol to bind it by')
        for column in PAGE_ITEM_WORDS:
            if r.get(column) and not 0 <= num(r[column]) <= 0xFFFF:
                fail(f'page items: control {control} of page {page} has {column} {r[column]}, not 16 bits')
        if r.get('extra'):
            if r['extra'] not in extras:
                fail(f'page items: control {control} of page {page} names the extra data {r["extra"]}, '
                     'which does not exist')
            used_extras.add(r['extra'])
        if r.get('lockitem') and r['lockitem'] not in id_of:
            fail(f'page items: control {control} names the lock setting {r["lockitem"]}, which is no item')
        rows = out.setdefault(page, [])
        if any(num(x['control']) == num(control) for x in rows):
            fail(f'page items: control {control} twice on page {page}')
        rows.append(r)
    for name in sorted(set(extras) - used_extras):
        fail(f'page extras: {name} is used by no control')
    return out


def page_extra_arrays(extras):
    """The extra data arrays: u16 word arrays, and a step record with its
    entries for the stepping buttons."""
    o = []
    for name, (kind, words) in extras.items():
        if kind == 'summary':
            lines = ', '.join(f'{{{label}, {sw}, {value}}}' for label, sw, value in words)
            o.append(f'static const SummaryLine kSummaryLines_{name}[] = {{{lines}}};')
            o.append(f'static SummaryListData kExtra_{name} = {{4, 0, 0, 0, 0, {len(words)}, 10, 0, 0, '
                     f'kSummaryLines_{name}}};')
        elif kind == 5:
            entries = ', '.join(f'{{{c}, {s}}}' for c, s in words)
            o.append(f'static const PageStepEntry kSteps_{name}[] = {{{entries}}};')
            o.append(f'static PageStepData kExtra_{name} = {{5, {len(words)}, kSteps_{name}}};')
        else:
            o.append(f'static std::uint16_t kExtra_{name}[{len(words)}] = {{' + ', '.join(str(w) for w in words) + '};')
    return o


# ---- PJL option tables ---------------------------------------------------------

PJL_SOURCES = {'own': 0, 'model': 1}
PJL_KINDS = {'enum': 1, 'numeric': 8, 'string': 0x10}
PJL_FLAGS = {'': 0, 'neutral': 1, 'alias': 0x10, 'never': 0x100}
WATERMARK_SELECTORS = {'text': 0, 'image': 1, 'any': 0xFFFF}
WATERMARK_FORMATS = {'string': 1, 'boolean': 2, 'numeric': 3, 'enumeration': 4, 'literal': 5}


def picture_layout_rows():
    """The picture layout table: one row a picture of each run of picture_layout.tsv."""
    o = ['const PictureLayoutRow pictureLayoutRows[] = {']
    seen = set()
    for r in read_tsv('picture_layout.tsv'):
        first, last = num(r['first']), num(r['last'])
        if not 0 < first <= last <= 0xFFFF:
            fail(f'picture layout: bad run {r["first"]}..{r["last"]}')
            continue
        width, height, flags = num(r['width']), num(r['height']), num(r['flags'])
        x, y = num(r['x']), num(r['y'])
        if not (0 < width <= 0xFFFF and 0 < height <= 0xFFFF and -0x8000 <= x < 0x8000 and -0x8000 <= y < 0x8000):
            fail(f'picture layout: {first}: size or offset out of range')
        for picture in range(first, last + 1):
            if picture in seen:
                fail(f'picture layout: picture {picture} given twice')
            seen.add(picture)
            o.append(f'    {{{picture}, 0, {x}, {y}, 0x{flags:X}u, {width}, {height}, 0, 0}},')
    o += ['    {0, 0, 0, 0, 0, 0, 0, 0, 0},', '};', '']
    return o


def item_by_name(items, name, where):
    for it in items:
        if it['enum'] == name:
            return it['id']
    fail(f'{where}: {name} is no item')
    return 0


def parse_condition(items, text, where):
    """item=v|v & item=v: the nodes of one OR group are joined by 0, a group ends with 1."""
    nodes = []
    for group in (g.strip() for g in text.split('&') if g.strip()):
        if '=' not in group:
            fail(f'{where}: condition {group} is not item=value')
            continue
        name, values = group.split('=', 1)
        item = item_by_name(items, name.strip(), where)
        vals = [num(v) for v in values.split('|')]
        for k, v in enumerate(vals):
            nodes.append((1 if k == len(vals) - 1 else 0, item, v))
    return nodes


def parse_sides(items, text, where):
    sides = []
    for part in (p.strip() for p in text.split(',') if p.strip()):
        if ':=' not in part:
            fail(f'{where}: side setting {part} is not item:=value')
            continue
        name, value = part.split(':=', 1)
        sides.append((item_by_name(items, name.strip(), where), num(value)))
    return sides


def pjl_tables(items):
    o = []
    counter = [0]

    def emit_condition(nodes):
        if not nodes:
            return 'nullptr'
        counter[0] += 1
        name = f'kCondition{counter[0]}'
        body = []
        for k, (conn, item, value) in enumerate(nodes):
            nxt = f'&{name}[{k + 1}]' if k + 1 < len(nodes) else 'nullptr'
            body.append(f'{{{nxt}, {conn}, {item}, {value}}}')
        o.append(f'static const SettingCondition {name}[{len(nodes)}] = {{' + ', '.join(body) + '};')
        return name

    lists = {}
    for r in read_tsv('pjl_options.tsv'):
        where = f'PJL option {r["list"]} {r["word"]}'
        if r['flags'] not in PJL_FLAGS:
            fail(f'{where}: unknown flags {r["flags"]}')
        lists.setdefault(r['list'], []).append(r)
    list_names = {}
    for lst, rows in lists.items():
        cells = []
        for r in rows:
            where = f'PJL option {lst} {r["word"]}'
            sides = parse_sides(items, r['sides'], where)
            side_name = 'nullptr'
            if sides:
                counter[0] += 1
                side_name = f'kSides{counter[0]}'
                o.append(f'static const PjlSideSetting {side_name}[{len(sides)}] = {{'
                         + ', '.join(f'{{{i}, {v}}}' for i, v in sides) + '};')
            cond = emit_condition(parse_condition(items, r['condition'], where))
            cells.append(f'{{0x{PJL_FLAGS.get(r["flags"], 0):X}, {num(r["value"])}u, "{r["word"]}", '
                         f'{len(sides)}, {side_name}, {cond}}}')
        counter[0] += 1
        list_names[lst] = (f'kPjlOptions{counter[0]}', len(rows))
        o.append(f'static const PjlOption kPjlOptions{counter[0]}[{len(rows)}] = {{')
        o += [f'    {c},' for c in cells]
        o.append('};')

    variables = read_tsv('pjl_variables.tsv')
    rows = []
    names = set()
    used_lists = set()
    for r in variables:
        where = f'PJL variable {r["name"]}'
        if r['name'] in names:
            fail(f'{where}: named twice')
        names.add(r['name'])
        item = item_by_name(items, r['item'], where)
        if r['source'] not in PJL_SOURCES or r['kind'] not in PJL_KINDS:
            fail(f'{where}: unknown source {r["source"]} or kind {r["kind"]}')
        access = num(r['access'])
        if access == 0 or access & ~7:
            fail(f'{where}: access {access} is not a mask of 1, 2 and 4')
        opts, count = 'nullptr', 0
        if r['source'] == 'own':
            if r['options'] not in list_names:
                fail(f'{where}: option list {r["options"]} does not exist')
            else:
                opts, count = list_names[r['options']]
                used_lists.add(r['options'])
        elif r['options']:
            fail(f'{where}: a model-defined variable takes its options from the model')
        listing = emit_condition(parse_condition(items, r['listing'], where))
        rows.append(f'    {{{item}, 0, {PJL_SOURCES.get(r["source"], 0)}, {access}, {PJL_KINDS.get(r["kind"], 0)}, '
                    f'"{r["name"]}", {count}, {opts}, {listing}}},')
    for lst in set(list_names) - used_lists:
        fail(f'PJL options: list {lst} belongs to no variable')
    o.append(f'const PjlVariable pjlVariables[{len(rows)}] = {{')
    o += rows
    o += ['};', f'const std::int16_t pjlVariableCount = {len(rows)};', '']

    fields = read_tsv('watermark_fields.tsv')
    o.append(f'const WatermarkField watermarkFields[{len(fields)}] = {{')
    for r in fields:
        where = f'watermark field {r["item"] or r["format"]}'
        if r['selector'] not in WATERMARK_SELECTORS or r['format'] not in WATERMARK_FORMATS:
            fail(f'{where}: unknown selector {r["selector"]} or format {r["format"]}')
        if (r['format'] == 'literal') != (r['item'] == ''):
            fail(f'{where}: only the literal line has no item')
        item = item_by_name(items, r['item'], where) if r['item'] else 0
        o.append(f'    {{{WATERMARK_SELECTORS.get(r["selector"], 0)}, {num(r["skip"])}, '
                 f'{WATERMARK_FORMATS.get(r["format"], 0)}, {item}}},')
    o += ['};', f'const int watermarkFieldCount = {len(fields)};', '']
    return o


# ---- the default and validation rules of the private items -----------------------

RULES_WITH_LIST = {'KeepAllowedOrDefault', 'KeepAllowedOrModelDefault', 'KeepResolutionOrDefault'}


def check_item_rules(items):
    """A rule that keeps allowed values needs the item's list, and the list its default;
    a rule runs only for an item without a UI symbol."""
    by_id = {it['id']: it for it in items}
    lists = {num(r['item']): set(values_of(r['values'])) for r in read_tsv('value_lists.tsv')}
    previous = 0
    for r in read_tsv('item_rules.tsv'):
        i = num(r['item'])
        if i <= previous:
            fail(f'item rules: {r["name"]} is out of item order, or named twice')
        previous = i
        it = by_id.get(i)
        if it is None or it['enum'] != r['name']:
            fail(f'item rules: item {i} is not {r["name"]}')
            continue
        if not 35 <= i <= 615:
            fail(f'item rules: {r["name"]} is not a private item of the rules')
        if r['rule'] in RULES_WITH_LIST:
            if i not in lists:
                fail(f'item rules: {r["name"]} keeps allowed values but has no value list, '
                     'so every merge would reset it')
            elif r['default'] and num(r['default']) not in lists[i]:
                fail(f'item rules: the default {r["default"]} of {r["name"]} is not in its value list')
        governed = r['model'] == '1'
        if governed and not it.get('symbol'):
            fail(f'item rules: {r["name"]} is governed by the description but carries no UI symbol')
        if not governed and it.get('symbol'):
            fail(f'item rules: {r["name"]} carries a UI symbol, so its rule would never run')


def write_item_rules(path):
    """The rule table of the private items: a rule id per rule name (item_handlers.cpp
    pairs each id with its handler) and one row per item that carries a rule."""
    rows = read_tsv('item_rules.tsv')
    rules = sorted({r['rule'] for r in rows})
    o = ['// Generated from common/core/modeldb/item_rules.tsv by generate.py. Do not edit.',
         '#pragma once', '', '#include <cstdint>', '', 'namespace vexl {', '',
         '// The rules of the private items, in name order.',
         'enum class ItemRule : std::uint8_t {']
    o += [f'    {rule},' for rule in rules]
    o += ['};', f'inline constexpr int kItemRuleCount = {len(rules)};', '',
          'struct ItemRuleRow {', '    std::uint16_t item;', '    ItemRule rule;', '    std::uint32_t defaultValue;', '};',
          '', '// The items that carry a rule, in item order, with the rule\'s default.',
          'inline constexpr ItemRuleRow kItemRuleRows[] = {']
    o += [f'    {{{num(r["item"])}, ItemRule::{r["rule"]}, {num(r["default"]) if r["default"] else 0}u}},  // {r["name"]}'
          for r in rows]
    o += ['};', '', '}  // namespace vexl', '']
    write_if_changed(path, '\n'.join(o))


# ---- output ----------------------------------------------------------------

def page_id_name(symbol):
    """kPage and the page's symbol in words: KSD_IDD_DIALOG_FREESIZE gives
    kPageDialogFreesize."""
    words = [w for w in symbol.split('_') if w not in ('KSD', 'IDD')]
    return 'kPage' + ''.join(w.capitalize() for w in words)


def write_header(path, items, symbols, constants, model):
    lines = [
        '// Generated from common/core/modeldb/*.tsv by generate.py. Do not edit.',
        '#pragma once',
        '',
        '#include <cstdint>',
        '',
        'namespace vexl {',
        '',
        '// Item ids by name.',
        'enum ItemId : std::uint16_t {',
    ]
    for it in items:
        if it['enum']:
            lines.append(f'    {it["enum"]} = {it["id"]},')
    lines += ['};', '', '// UI symbol keys by name.', 'enum SymbolKey : std::uint16_t {']
    for r in symbols:
        lines.append(f'    {r["name"]} = {num(r["key"])},')
    lines += ['};', '', '// Property pages (dialog templates) by name.', 'enum PageId : std::int16_t {']
    for r in read_tsv('pages.tsv'):
        lines.append(f'    {page_id_name(r["symbol"])} = {num(r["id"])},')
    lines += ['};', '', '// Option and string constants by name: the value an item stores.']
    seen = set()
    for r in constants:
        if r['name'] in seen:
            continue
        seen.add(r['name'])
        lines.append(f'inline constexpr std::uint32_t {r["name"]} = {num(r["value"])};')
    lines += ['', '// The option ids of the option constants by name: what pages, judges and the',
              '// description compare (an item with a value map stores another value).', 'namespace option_ids {']
    seen = set()
    for r in constants:
        if r['flag'] != '1' or num(r['item']) == 0 or r['name'] in seen:
            continue
        seen.add(r['name'])
        lines.append(f'inline constexpr std::uint16_t {r["name"]} = {num(r["option"])};')
    lines += ['}  // namespace option_ids']
    addresses = [it['enum'] for it in items if it['type'] == 'address']
    lines += [
        '',
        '// Identity of the model.',
        f'inline constexpr std::uint8_t kModelMachineFamily = {num(model["machineFamily"])};',
        f'inline constexpr std::uint8_t kModelMachineSubCode = {num(model["machineSubCode"])};',
        f'inline constexpr std::uint32_t kModelPrivateVersion = {num(model["privateVersion"])};',
        f'inline constexpr char kModelTag[5] = "{model["modelTag"]}";',
        f'inline constexpr std::uint32_t kDefaultDriverType = {num(model["default.rdmDriverType"])};',
        '',
        '// Sizes of the areas of the settings store.',
        f'inline constexpr std::uint32_t kModelArea1Size = {AREA_SIZES[1]};',
        f'inline constexpr std::uint32_t kModelArea2Size = {AREA_SIZES[2]};',
        f'inline constexpr std::uint32_t kModelArea3Size = {AREA_SIZES[3]};',
        '',
        '// Items whose value is a heap address of this process: never written out, never trusted when read.',
        'inline constexpr std::uint16_t kHeapAddressItems[] = {' + ', '.join(addresses) + '};',
        '',
        f'inline constexpr int kModelItemCount = {len(items)};',
        '',
        '}  // namespace vexl',
        '',
    ]
    write_if_changed(path, '\n'.join(lines))


def lookup_indexes(symbols, consts_a, consts_b):
    """Sorted indexes of the symbol and constant tables, so that a lookup by
    key or name is a binary search. Equal keys keep table order, so the
    first match is the one a scan of the tables would find."""
    def int16(v):
        return ((v + 0x8000) & 0xFFFF) - 0x8000

    def name_key(text):
        return text.encode('utf-8')

    o = []
    by_key = sorted(range(len(symbols)), key=lambda i: num(symbols[i]['key']) & 0xFFFF)
    o.append('const std::int16_t symbolsByKey[] = {' + ', '.join(str(i) for i in by_key) + '};')
    named = [i for i in range(len(symbols)) if symbols[i]['name']]
    by_name = sorted(named, key=lambda i: name_key(symbols[i]['name']))
    o.append('const std::int16_t symbolsByName[] = {' + ', '.join(str(i) for i in by_name) + '};')
    o.append(f'const std::int16_t symbolsByNameCount = {len(by_name)};')

    rows = [('constantsA', i, r) for i, r in enumerate(consts_a)] + [('constantsB', i, r) for i, r in enumerate(consts_b)]
    by_option = sorted(rows, key=lambda t: (int16(num(t[2]['item'])), num(t[2]['option']) & 0xFFFF))
    o.append('const ConstantEntry* const constantsByOption[] = {'
             + ', '.join(f'&{t}[{i}]' for t, i, _ in by_option) + '};')
    by_cname = sorted([t for t in rows if t[2]['name']], key=lambda t: name_key(t[2]['name']))
    o.append('const ConstantEntry* const constantsByName[] = {'
             + ', '.join(f'&{t}[{i}]' for t, i, _ in by_cname) + '};')
    o += [f'const std::int16_t constantsByNameCount = {len(by_cname)};', '']
    return o


# The names the description compiler resolves, hashed at build time into
# tables of open addressing, so that a process reads them as they are and
# builds nothing. HASH_MULTIPLIER and name_hash must stay as the lookup in
# modeldb.cpp computes them.
HASH_MULTIPLIER = 0x9E3779B97F4A7C15
LONGEST_HASHED_NAME = 51  # kLongestHashedName: a slot of 64 bytes holds the name


def name_hash(data):
    """The hash of a name's bytes: eight little-endian bytes at a time, the
    last ones padded with zeros; never 0, which marks a free slot."""
    mask = (1 << 64) - 1
    value = (len(data) * HASH_MULTIPLIER) & mask
    for at in range(0, len(data), 8):
        word = int.from_bytes(data[at:at + 8].ljust(8, b'\0'), 'little')
        value = ((value ^ word) * HASH_MULTIPLIER) & mask
        value ^= value >> 29
    folded = (value ^ (value >> 32)) & 0xFFFFFFFF
    return folded or 1


def hashed_name_slots(entries, table):
    """Slots for (name, answer, key, control) rows; the first row of a name
    wins, as the database's own lookups find it. A table holds at most two
    thirds of its slots, a power of two of them."""
    first = {}
    for name, *answers in entries:
        if name and name not in first:
            first[name] = answers
    capacity = 16
    while capacity < len(first) + len(first) // 2:
        capacity *= 2
    slots = [None] * capacity
    for name, (answer, key, control) in first.items():
        data = name.encode('utf-8')
        if len(data) > LONGEST_HASHED_NAME or not re.fullmatch(r'[\x20-\x7e]*', name) or '"' in name or '\\' in name:
            fail(f'{table}: the name {name!r} cannot be hashed (printable ASCII without quotes or backslashes, '
                 f'at most {LONGEST_HASHED_NAME} bytes)')
            continue
        value = name_hash(data)
        at = value & (capacity - 1)
        while slots[at] is not None:
            at = (at + 1) & (capacity - 1)
        has_control = control is not None
        slots[at] = f'{{{value}u, {len(data)}, {int(has_control)}, {answer & 0xFFFF}, {key & 0xFFFF}, ' \
                    f'{(control or 0) & 0xFFFF}, "{name}"}}'
    return slots


def hashed_names(symbols, consts_a, consts_b, msgs, pages, controls):
    """The hashed tables of symbols (item id, key and the first page control
    of the key), constants (option id), messages (key) and pages (page id)."""
    sym_key = {r['name']: num(r['key']) for r in symbols}
    control_of_key = {}
    for r in pages:
        for row in controls.get(num(r['id']), []):
            control_of_key.setdefault(sym_key.get(row['symbol'], 0) & 0xFFFF, num(row['control']))
    tables = [
        ('symbolNames', [(r['name'], num(r['item']), num(r['key']), control_of_key.get(num(r['key']) & 0xFFFF))
                         for r in symbols]),
        ('constantNames', [(r['name'], num(r['option']), 0, None) for r in consts_a + consts_b]),
        ('messageNames', [(r['name'], num(r['key']), 0, None) for r in msgs]),
        ('pageNames', [(r['symbol'], num(r['id']), 0, None) for r in pages]),
    ]
    o = []
    for table, entries in tables:
        slots = hashed_name_slots(entries, table)
        o.append(f'const HashedName {table}[] = {{')
        o += [f'    {slot or "{}"},' for slot in slots]
        o += ['};', f'const std::uint32_t {table}Count = {len(slots)};', '']
    return o


def write_tables(path, items, symbols, consts_a, consts_b, maps, model):
    o = ['// Generated from common/core/modeldb/*.tsv by generate.py. Do not edit.',
         '#include "common/core/modeldb_tables.h"', '', 'namespace vexl::modeldata {', '']
    for item, lists in sorted(maps.items()):
        rows = lists[1] + [(0, 0)]
        if lists[2]:
            rows += lists[2] + [(0, 0)]
        body = ', '.join(f'{{{s}u, 0x{op:X}}}' for s, op in rows)
        o.append(f'static const ValueMapEntry kValueMap{item}[] = {{{body}}};')
    o += ['', f'ItemSideBlock itemSides[{len(items)}] = {{']
    for it in items:
        vm = f'kValueMap{it["id"]}' if it['id'] in maps else 'nullptr'
        o.append(f'    {{{vm}, {wide(it["name"])}}},')
    o += ['};', '', f'SettingItemDescriptor items[{len(items)}] = {{']
    for pos, it in enumerate(items):
        tw = (it['area'] << 30) | (type_code(it) << 24) | it['bytes']
        o.append(f'    {{{it["id"]}, {it.get("symbol", 0)}, 0x{tw:08X}u, {it["offset"]}, {it["persist"]}, '
                 f'{wide(it["section"])}, {wide(it["key"])}, {it["emit"]}, {it["state"]}, &itemSides[{pos}], 0}},')
    o += ['};', f'const std::int16_t itemCount = {len(items)};', '']

    o.append(f'const SymbolEntry symbols[] = {{')
    for r in symbols:
        o.append(f'    {{{num(r["item"])}, {num(r["key"])}, {narrow(r["name"])}}},')
    o += ['};', f'const std::int16_t symbolCount = {len(symbols)};', '']
    for name, rows in (('constantsA', consts_a), ('constantsB', consts_b)):
        o.append(f'const ConstantEntry {name}[] = {{')
        for r in rows:
            o.append(f'    {{{num(r["item"])}, {num(r["control"])}, {num(r["option"])}, 0, {num(r["flag"])}, '
                     f'{narrow(r["name"])}, {num(r["value"])}u}},')
        o += ['};', f'const std::int16_t {name}Count = {len(rows)};', '']
    o += lookup_indexes(symbols, consts_a, consts_b)

    msgs = read_tsv('messages.tsv')
    o.append('const MessageEntry messages[] = {')
    for r in msgs:
        o.append(f'    {{{num(r["key"])}, {num(r["string"])}, 0, 0, {narrow(r["name"])}, 0}},')
    o += ['};', f'const std::int16_t messageCount = {len(msgs)};', '']

    pages = read_tsv('pages.tsv')
    sym_key = {r['name']: num(r['key']) for r in symbols}
    extras = load_page_extras(items, sym_key)
    controls = page_items_by_page(items, pages, symbols, extras)
    o += page_extra_arrays(extras)
    id_of = {it['enum']: it['id'] for it in items}
    for page, rows in controls.items():
        o.append(f'static PageItem kPageItems{page}[{len(rows)}] = {{')
        for r in rows:
            # symbol, control, type, alternate, help, hover, restriction, linked, reserved, follow-up,
            # option node, item, old procedure, extra data, flags, state, window, flags2, lock ids
            words = ', '.join(str(num(r[c]) if r.get(c) else 0) for c in PAGE_ITEM_WORDS[:5])
            extra = 'nullptr'
            if r.get('extra') in extras:
                by_address = extras[r['extra']][0] in (5, 'summary')
                extra = f'&kExtra_{r["extra"]}' if by_address else f'kExtra_{r["extra"]}'
            flags = num(r['flags']) if r.get('flags') else 0
            lock = num(r['lockmsg']) if r.get('lockmsg') else 0
            lock_item = id_of.get(r['lockitem'], 0) if r.get('lockitem') else 0
            o.append(f'    {{{sym_key.get(r["symbol"], 0)}, {num(r["control"])}, {num(r["type"])}, {words}, 0, '
                     f'{num(r["follow"]) if r.get("follow") else 0}, nullptr, {r["bound"]}, nullptr, {extra}, '
                     f'0x{flags:X}u, 0, nullptr, 0, {lock}, {lock_item}}},')
        o.append('};')
    o.append('PageDesc pages[] = {')
    for r in pages:
        if r['symbol'] not in sym_key:
            fail(f'pages: {r["symbol"]} has no symbol')
        page = num(r['id'])
        its, count = (f'kPageItems{page}', len(controls[page])) if page in controls else ('nullptr', 0)
        o.append(f'    {{{page}, {sym_key.get(r["symbol"], 0)}, {num(r["sheets"])}, 0, '
                 f'{narrow(r["symbol"])}, {num(r["help"])}u, {its}, 0, {count}, nullptr, 0}},')
    o += ['};', f'const std::int16_t pageCount = {len(pages)};', '']
    o += hashed_names(symbols, consts_a, consts_b, msgs, pages, controls)

    langs = read_tsv('languages.tsv')
    o.append('const LanguageEntry languages[] = {')
    for r in langs:
        o.append(f'    {{{num(r["id"])}, {num(r["primary"])}, {num(r["sub"])}, {num(r["class"])}, '
                 f'{wide(r["code"])}}},')
    o += ['    {0xFFFF, 0, 0, 0, nullptr},', '};', '']

    o.append('const ResolutionEntry resolutions[] = {')
    for r in read_tsv('resolutions.tsv'):
        o.append(f'    {{{num(r["code"])}, {num(r["x"])}, {num(r["y"])}}},')
    o += ['    {0, 0, 0},', '};', '']

    vlists = read_tsv('value_lists.tsv')
    by_id = {it['id'] for it in items}
    item_of = {it['id']: it for it in items}
    listed = set()
    for r in vlists:
        n = num(r['item'])
        if n not in by_id:
            fail(f'value lists: item {r["item"]} does not exist')
        elif r.get('name') and r['name'] != item_of[n]['enum']:
            fail(f'value lists: item {n} is {item_of[n]["enum"]}, not {r["name"]}')
        if n in listed:
            fail(f'value lists: item {n} listed twice')
        listed.add(n)
        o.append(f'static const std::uint32_t kValues{num(r["item"])}[] = {{'
                 + ', '.join(f'{v}u' for v in values_of(r['values'])) + '};')
    o.append('const ValueList itemValueLists[] = {')
    for r in vlists:
        n = num(r['item'])
        o.append(f'    {{{n}, {len(values_of(r["values"]))}, kValues{n}}},')
    o += ['    {0, 0, nullptr},', '};', '']

    nlists = read_tsv('numbered_lists.tsv')
    for r in nlists:
        o.append(f'static const std::uint32_t kNumbered{num(r["index"])}[] = {{'
                 + ', '.join(f'{v}u' for v in values_of(r['values'])) + '};')
    o.append('const ValueList numberedValueLists[] = {')
    for pos, r in enumerate(nlists):
        if num(r['index']) != pos:
            fail(f'numbered lists: row {pos} has index {r["index"]}')
        o.append(f'    {{0xFFFF, {len(values_of(r["values"]))}, kNumbered{pos}}},')
    o += ['    {0, 0, nullptr},', '};', f'const std::int16_t numberedValueListCount = {len(nlists) + 1};', '']

    o += pjl_tables(items)

    o += picture_layout_rows()

    queries = item_query_rows()
    o.append('const ItemQueryEntry itemQueries[] = {')
    for code, item in queries:
        if item not in by_id:
            fail(f'item queries: item {item} does not exist')
        o.append(f'    {{{code}, {item}}},')
    o += ['    {0, 0},', '};', '', '}  // namespace vexl::modeldata', '']
    write_if_changed(path, '\n'.join(o))
    return len(pages), len(msgs), len(langs), len(queries)


def main():
    global HERE, ID_RUNS, STRINGS_DIR
    args = sys.argv[1:]
    while len(args) >= 3 and args[0] in ('--tables', '--strings'):
        if args[0] == '--tables':
            HERE = args[1]
        else:
            STRINGS_DIR = args[1]
        args = args[2:]
    if len(args) != 1:
        sys.exit('usage: generate.py [--tables DIR] [--strings DIR] OUTDIR')
    out = args[0]
    runs = load_item_runs()
    ID_RUNS = id_runs_of(runs)
    items = load_items()
    check_ids(items)
    check_names(items)
    check_widths(items)
    ends = lay_out(items)
    check_areas(items, runs)
    check_overlaps(items)
    check_devmode(items)
    symbols = load_symbols(items)
    consts_a = read_tsv('constants_a.tsv')
    consts_b = read_tsv('constants_b.tsv')
    maps = load_value_maps(items)
    model = load_model()
    check_identity(items, model, symbols)
    check_item_rules(items)
    const_names = set()
    for r in consts_a + consts_b:
        if r['name'] in const_names:
            fail(f'constants: {r["name"]} twice')
        const_names.add(r['name'])
        if num(r['item']) and num(r['item']) not in {it['id'] for it in items}:
            fail(f'constants: {r["name"]} names item {r["item"]}, which does not exist')
    check_shown_options(items, symbols, consts_a + consts_b, maps)
    os.makedirs(os.path.join(out, 'common', 'core'), exist_ok=True)
    counts = write_tables(os.path.join(out, 'modeldb_tables.cpp'), items, symbols, consts_a, consts_b, maps, model)
    if errors:
        for e in errors:
            print('modeldb: ' + e, file=sys.stderr)
        sys.exit(1)
    write_header(os.path.join(out, 'common', 'core', 'item_ids.h'), items, symbols, consts_a + consts_b, model)
    write_item_rules(os.path.join(out, 'common', 'core', 'item_rules.h'))
    write_item_layout(os.path.join(out, 'common', 'core', 'item_layout.h'), items, runs)
    print(f'modeldb: {len(items)} items, {counts[0]} pages, {counts[1]} messages, {counts[2]} languages, '
          f'{len(symbols)} symbols, {len(consts_a)} + {len(consts_b)} constants, {counts[3]} item queries; '
          f'area 2 uses {ends[2]} of {AREA_SIZES[2]} bytes, area 3 {ends[3]} of {AREA_SIZES[3]}')


if __name__ == '__main__':
    main()
