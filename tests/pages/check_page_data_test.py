#!/usr/bin/env python3
"""Plants faults into a copy of the package's page data and expects the page check to name each:
a button whose follow-up command cannot run, a picture without a description entry, a control
bound to nothing, and a dialog whose only launcher lost its page action. The data as it stands
passes."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..'))
CHECK = os.path.join(HERE, 'check_page_data.py')
PARTS = ['common/core/modeldb', 'package/resources', 'package/TZ16E1MD.VXD', 'ui/features', 'ui/pages', 'ui/sheets']


def run(root):
    done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return done.returncode, done.stdout


def planted(edit):
    with tempfile.TemporaryDirectory() as root:
        for part in PARTS:
            source, target = os.path.join(ROOT, part), os.path.join(root, part)
            if os.path.isdir(source):
                shutil.copytree(source, target)
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy(source, target)
        edit(root)
        return run(root)


def replace(root, name, old, new):
    path = os.path.join(root, name)
    with open(path, encoding='utf-8') as f:
        text = f.read()
    if old not in text:
        sys.exit(f'{name}: no {old!r} to replace')
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text.replace(old, new, 1))


ITEMS = 'common/core/modeldb/page_items.tsv'
CASES = [
    ('a button whose follow-up command cannot run',
     lambda root: replace(root, ITEMS, '1044\t2792\t21\tKSD_IDC_CHAPTER_BUTTON_ADD\t', '1044\t2792\t21\t\t'),
     'page 1044 control 2792: follow-up command 300 never runs'),
    ('a picture without an entry',
     lambda root: replace(root, ITEMS, '4017\t2931\t2\tKSD_IDC_BASIC_BMP_PREVIEW\t', '4017\t2931\t2\t\t'),
     'page 4017 control 2931: a picture without a description entry'),
    ('a control bound to nothing',
     lambda root: replace(root, ITEMS, '1020\t2247\t1\tKSD_IDC_STATUS_STATIC_LIST\t\t\t\t\t\t2248\t',
                          '1020\t2247\t1\tKSD_IDC_STATUS_STATIC_LIST\t\t\t\t\t\t\t'),
     'page 1020 control 2247: bound to nothing'),
    ('a dialog without its launcher',
     lambda root: replace(root, 'package/TZ16E1MD.VXD',
                          '  {KSD_IDC_EDIT_BUTTON_COPYPROTECT NULL CopyProtectOff NULL NULL ToCopyProtect NULL NULL}\n', ''),
     'page 4017 (KSD_IDD_DIALOG_ILLEGALCOPY_PROTECT) is reached from neither sheet'),
]


def main():
    failures = []
    code, out = run(ROOT)
    if code != 0:
        failures.append('the package as it stands fails the check:\n' + out)
    for name, edit, expected in CASES:
        code, out = planted(edit)
        if code == 0 or expected not in out:
            failures.append(f'{name}: the check did not say "{expected}" (exit {code}):\n{out}')
    if failures:
        sys.exit('\n'.join(failures))


if __name__ == '__main__':
    main()
